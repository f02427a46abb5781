/*
 * Pairs leftover temporary files in one directory with the files they were made for, and deletes
 * them one at a time. The search works from a single listing and goes by names, opening a file
 * only where its name is not enough evidence. Its result is a snapshot, so the removal takes the
 * target's lock and looks at the copy again before deleting it.
 */
#include "tools/stray_copies.h"

#include <algorithm>
#include <set>

#include "core/textfile.h"
#include "tabfile/header_test.h"

namespace planset {
namespace {

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// An empty token is turned away first because all_of is true for an empty range: "a..tmp" would
// otherwise pass as a counter. Six lower-case letters or digits can also be an ordinary word, so
// the caller also requires the file named before the dot.
bool IsCounterOrRandom(const std::string& token) {
  if (token.empty()) return false;
  const bool digits =
      std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
  const bool random = token.size() == 6 && std::all_of(token.begin(), token.end(), [](char c) {
                        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
                      });
  return digits || random;
}

// A registration file by its first six lines (the copy of `list.TAB` that
// took the name `list.tmp`).
bool IsRegistrationCopy(FileSystem& files, const std::string& path) {
  auto opened = files.OpenForReading(path);
  if (!opened.ok()) return false;
  LineReader reader;
  reader.Attach(*opened.value());
  std::vector<std::string> head;
  std::string line;
  while (head.size() < 6 && reader.Next(line)) head.push_back(line);
  return RasterHeaderTest(head, HeaderForm::kSixLines);
}

}  // namespace

Result<std::vector<StrayCopy>> FindStrayCopies(FileSystem& files, const std::string& directory) {
  Result<std::vector<DirectoryEntry>> listed = files.List(directory);
  if (!listed.ok()) return listed.status();
  // Sorted, which gives the result its order; directories and other kinds count neither as copies
  // nor as targets.
  std::set<std::string> regular;
  for (const auto& e : listed.value()) {
    if (e.kind == FileKind::kRegular) regular.insert(e.name);
  }
  std::vector<StrayCopy> out;
  const std::string kTmp = ".tmp";
  for (const auto& name : regular) {
    if (name.size() <= kTmp.size() || !name.ends_with(kTmp)) continue;
    const std::string base = name.substr(0, name.size() - kTmp.size());
    std::string target;
    // name.N.tmp, name.xxxxxx.tmp
    const size_t dot = base.find_last_of('.');
    // "list.TAB.12.tmp" has the base "list.TAB.12" and the token "12", so its target is "list.TAB"
    // if that is listed.
    if (dot != std::string::npos && dot > 0 && IsCounterOrRandom(base.substr(dot + 1)) &&
        regular.count(base.substr(0, dot)) != 0) {
      target = base.substr(0, dot);
    } else if (regular.count(base) != 0) {
      target = base;  // a catalog's cat.txt.tmp
    } else {
      // The registration file's own name: its last three characters "tmp".
      const std::string stem = name.substr(0, name.size() - 3);
      // The temporary name has lost the extension's case, so each spelling is tried. Any program
      // may leave a "list.tmp", hence the header test.
      for (const char* ext : {"TAB", "tab", "Tab"}) {
        if (regular.count(stem + ext) != 0 && IsRegistrationCopy(files, Join(directory, name))) {
          target = stem + ext;
          break;
        }
      }
    }
    if (!target.empty() && target != name)
      out.push_back({Join(directory, name), Join(directory, target)});
  }
  return out;
}

Status RemoveStrayCopy(FileSystem& files, const StrayCopy& copy) {
  ReplaceOptions hold;
  // No waiting: a held target means the copy may be in use.
  hold.lockWaitMs = 0;
  auto held = files.BeginReplace(copy.target, hold);
  if (!held.ok()) return held.status();
  // Checked only under the lock, which is kept until after the removal.
  Result<FileInfo> info = files.Stat(copy.path);
  if (!info.ok()) return info.status();
  if (info.value().kind != FileKind::kRegular) {
    return Status::Changed("\"" + copy.path + "\" больше нет");
  }
  Status st = files.Remove(copy.path);
  held.value()->Abandon();
  return st;
}

}  // namespace planset
