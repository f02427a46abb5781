/*
 * Keeps a settings file from replacing a registration file or a workspace. WriteSettingsLines
 * hands NotOverAToolFile to the atomic writer as its check of the existing file, and that check
 * judges the file's head through LooksLikeToolFile.
 */
#include "tabfile/tool_file.h"

#include "core/text.h"
#include "tabfile/header_test.h"

namespace planset {

bool LooksLikeToolFile(ReadableFile& file) {
  std::string head(4096, '\0');
  size_t have = 0;
  while (have < head.size()) {
    Result<size_t> got = file.Read(head.data() + have, head.size() - have);
    // A read may return less than asked for, hence the loop. After an error the bytes read so far
    // are still judged.
    if (!got.ok() || got.value() == 0) break;
    have += got.value();
  }
  head.resize(have);
  std::vector<std::string> lines;
  for (size_t at = 0; at < head.size() && lines.size() < 6;) {
    size_t end = head.find_first_of("\r\n", at);
    if (end == std::string::npos) end = head.size();
    lines.push_back(head.substr(at, end - at));
    // CR LF must count as one line end, or the extra empty lines would shift the header's lines.
    at = end + (head.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  if (RasterHeaderTest(lines, HeaderForm::kSixLines)) return true;
  if (lines.empty()) return false;
  std::string first(Trim(lines[0]));
  for (char& c : first) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return first == "!workspace";
}

Status NotOverAToolFile(ReadableFile& file) {
  if (!LooksLikeToolFile(file)) return Status::Ok();
  return Status::InvalidInput("\"" + file.path() +
                              "\" - файл регистрации или рабочий набор; он не будет перезаписан");
}

Status WriteSettingsLines(FileSystem& fs, const std::string& path,
                          const std::vector<std::string>& lines) {
  ReplaceOptions options;
  options.existing = NotOverAToolFile;
  return WriteLinesAtomically(fs, path, lines, options);
}

}  // namespace planset
