/*
 * Builds a command's list of files in a fixed order: the arguments, then each directory tree, then
 * the names of a list. GatherFiles drives the work: Walk appends a tree's names to the shared
 * vector, ListedFileNames splits a list's text, and Normal gives the key by which repeats are
 * found. Stop requests are polled between the steps and leave as Interrupted, while an unusable
 * source leaves as UsageError, so in neither case does the caller receive a partial list.
 */
#include "cli/file_sources.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <unordered_set>

#include "cli/commands.h"
#include "cli/platform.h"
#include "cli/wildcards.h"
#include "core/charset.h"
#include "core/file/file.h"
#include "core/fs.h"
#include "core/paths.h"
#include "core/stop_request.h"
#include "forms/file_dialog_rules.h"

namespace planset::cli {
namespace {

// A stop request (Ctrl+C) while the names are gathered: nothing has been
// touched yet, so the command ends there.
void EndIfStopped() {
  if (StopRequested()) throw Interrupted{};
}

bool MatchesAny(const std::string& name, const std::vector<std::string>& patterns) {
  for (const auto& p : patterns) {
    if (MatchesPattern(name, p)) return true;
  }
  return false;
}

// The files of `dir` that `patterns` match, then those below it.
void Walk(const std::string& dir, const std::vector<std::string>& patterns,
          std::vector<std::string>& out) {
  FileSystem& files = FileSystem::Default();
  EndIfStopped();
  Result<std::vector<DirectoryEntry>> listed = files.List(dir);
  // A directory that cannot be listed adds no names and does not end the gathering.
  if (!listed.ok()) return;
  std::vector<std::string> names, subdirs;
  for (DirectoryEntry& e : listed.value()) {
    // This holds for directories as well, so nothing below a hidden one is taken.
    if (e.name.empty() || e.name.front() == '.') continue;
    if (e.kind == FileKind::kRegular) {
      if (MatchesAny(e.name, patterns)) names.push_back(std::move(e.name));
    } else if (e.kind == FileKind::kDirectory) {
      EndIfStopped();
      // The listing's kind does not settle whether a directory is a link, so each one is asked
      // about separately. Entering links could lead the recursion round in a circle. A directory
      // whose Stat fails is left out.
      Result<FileInfo> info = files.Stat(JoinNativePath(dir, e.name));
      if (info.ok() && !info.value().isLink) subdirs.push_back(std::move(e.name));
    }
  }
  auto before = [](const std::string& a, const std::string& b) { return FileListBefore(a, b); };
  std::sort(names.begin(), names.end(), before);
  std::sort(subdirs.begin(), subdirs.end(), before);
  // Files go out before any subdirectory is entered: with matching b.tab, a.tab and sub/0.tab the
  // result is a.tab, b.tab, sub/0.tab.
  for (const auto& n : names) out.push_back(JoinNativePath(dir, n));
  for (const auto& s : subdirs) Walk(JoinNativePath(dir, s), patterns, out);
}

// The normal form of a name, for telling a repeat: "." and ".." parts
// taken out and separators made one kind, by the text alone.
std::string Normal(const std::string& path) {
  std::string p = path;
  // Only on Windows, because on POSIX systems a backslash can be part of a name.
  if (kProgramExpandsWildcards) std::replace(p.begin(), p.end(), '\\', '/');
  // Most of the cost is in building a path object, so a name with nothing to take out is returned
  // early. "a/b.tab" comes back as it is, while "a/./b.tab" and "a/x/../b.tab" both become
  // "a/b.tab".
  const bool plain = p.find("/.") == std::string::npos && p.find("//") == std::string::npos &&
                     p.rfind("./", 0) != 0 && p.rfind("../", 0) != 0;
  if (plain) return p;
  return std::filesystem::path(p).lexically_normal().generic_string();
}

}  // namespace

void AddFileSourceOptions(CLI::App* cmd, FileSources& sources, const std::string& what) {
  // The parser keeps references to the fields and fills them while parsing, so `sources` must
  // outlive the parse.
  cmd->add_option("--recursive", sources.recursive,
                  "Каталоги, из которых берутся " + what +
                      " вместе со всеми каталогами внутри них, "
                      "в порядке окна выбора файлов");
  cmd->add_option(
      "--files-from", sources.filesFrom,
      "Список файлов, по одному в строке (UTF-8, как пишет --done-list); - для стандартного ввода");
}

std::vector<std::string> ListedFileNames(std::string text, int ansiCodePage) {
  bool bom = text.rfind("\xEF\xBB\xBF", 0) == 0;
  if (bom) text.erase(0, 3);
  // A mark at the start settles the encoding, so such a text is never converted. When a conversion
  // fails, the bytes are kept as they came.
  if (!bom && ansiCodePage != 0 && !IsValidUtf8(text)) {
    Result<std::string> converted = CodePageToUtf8(ansiCodePage, text);
    if (converted.ok()) text = std::move(converted).value();
  }
  // One NUL anywhere changes the separator for the whole text, and LF and CR then stay inside the
  // names: "a\nb" followed by NUL is one name.
  const char end = text.find('\0') != std::string::npos ? '\0' : '\n';
  std::vector<std::string> names;
  size_t from = 0;
  while (from < text.size()) {
    size_t to = text.find(end, from);
    // The last name needs no separator after it; `from` then passes the end and the loop stops.
    if (to == std::string::npos) to = text.size();
    std::string name = text.substr(from, to - from);
    if (end == '\n' && !name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) names.push_back(std::move(name));
    from = to + 1;
  }
  return names;
}

std::vector<std::string> GatherFiles(const std::vector<std::string>& args,
                                     const FileSources& sources,
                                     const std::vector<std::string>& patterns,
                                     std::istream& standardInput, bool required) {
  std::vector<std::string> all = FileArguments(args);
  for (const auto& dir : sources.recursive) {
    EndIfStopped();
    Result<FileInfo> info = FileSystem::Default().Stat(dir);
    if (!info.ok()) throw UsageError{"--recursive: " + info.status().message()};
    if (info.value().kind != FileKind::kDirectory)
      throw UsageError{"--recursive: нет такого каталога: " + dir};
    Walk(dir, patterns, all);
  }
  if (!sources.filesFrom.empty()) {
    std::string text;
    if (sources.filesFrom == "-") {
      // A stop request while the list is awaited ends the reading (the
      // wait returns); what was read is not used.
      text.assign(std::istreambuf_iterator<char>(standardInput), std::istreambuf_iterator<char>());
      // Comes before the check of the stream, so that a reading cut short by a stop is reported as
      // a stop and not as a bad list.
      EndIfStopped();
      if (standardInput.bad()) throw UsageError{"--files-from: стандартный ввод не прочитан"};
    } else {
      EndIfStopped();
      Result<std::string> read = ReadWholeFile(FileSystem::Default(), sources.filesFrom);
      // As with standard input, a stop takes precedence over a failed read.
      EndIfStopped();
      if (!read.ok())
        throw UsageError{"--files-from: список не прочитан: " + read.status().message()};
      text = std::move(read).value();
    }
    std::vector<std::string> listed = ListedFileNames(std::move(text), AnsiCodePage());
    EndIfStopped();
    all.insert(all.end(), std::make_move_iterator(listed.begin()),
               std::make_move_iterator(listed.end()));
  }
  // Arguments on their own stay as FileArguments returned them; names are compared only when a
  // directory or a list was given.
  if (!sources.recursive.empty() || !sources.filesFrom.empty()) {
    std::unordered_set<std::string> seen;
    seen.reserve(all.size());
    std::vector<std::string> once;
    once.reserve(all.size());
    size_t taken = 0;
    for (auto& f : all) {
      if (++taken % 4096 == 0) EndIfStopped();
      // The first spelling is the one kept: after "a.tab", the name "./a.tab" has the same key and
      // is dropped. The key is made before the name is moved from.
      if (seen.insert(Normal(f)).second) once.push_back(std::move(f));
    }
    all = std::move(once);
  }
  // With `required` false an empty list is a valid result, and the caller has to handle it.
  if (required && all.empty()) throw UsageError{"не названо ни одного файла"};
  return all;
}

}  // namespace planset::cli
