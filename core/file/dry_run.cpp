/*
 * Plays through file replacements and removals without carrying them out, noting each as a planned
 * change. BeginReplace examines the target through the file system beneath and hands out a
 * DryReplacement, which gathers the new content in memory. Its Finish must precede Install, and
 * Install passes the old and new bytes to the owner's list; Remove adds to that list directly. A
 * replacement holds references to both file systems, so it must not outlive them. ChangedLines is
 * independent of this and turns two texts into removed and added lines.
 */
#include "core/file/dry_run.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace planset {
namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The directory part of a path: everything before its last separator ("."
// for a bare name, "/" for a name in the root).
std::string DirectoryPart(const std::string& path) {
#ifdef _WIN32
  size_t at = path.find_last_of("/\\");
#else
  size_t at = path.rfind('/');
#endif
  if (at == std::string::npos) return ".";
  if (at == 0) return path.substr(0, 1);
  return path.substr(0, at);
}

// A read of zero bytes marks the end. An error midway discards what was gathered, so the caller
// gets the whole content or a status, never a part.
Result<std::string> ReadAll(FileSystem& files, const std::string& path) {
  Result<std::unique_ptr<ReadableFile>> opened = files.OpenForReading(path);
  if (!opened.ok()) return opened.status();
  std::string bytes;
  char buf[16384];
  for (;;) {
    Result<size_t> n = opened.value()->Read(buf, sizeof buf);
    if (!n.ok()) return n.status();
    if (n.value() == 0) break;
    bytes.append(buf, n.value());
  }
  return bytes;
}

// One replacement in progress. The new content grows in after_ until Finish closes it, and reaches
// the owner only through Install; one that is never installed leaves no planned change.
class DryReplacement final : public Replacement {
 public:
  DryReplacement(DryRunFileSystem& owner, FileSystem& beneath, std::string target,
                 std::string preferredTemp, FileInfo info, std::unique_ptr<ReadableFile> original)
      : owner_(owner),
        beneath_(beneath),
        target_(std::move(target)),
        preferredTemp_(std::move(preferredTemp)),
        directory_(DirectoryPart(target_)),
        info_(info),
        original_(std::move(original)) {}

  const std::string& target() const override { return target_; }
  const std::string& tempPath() const override { return tempPath_; }
  const FileInfo& targetInfo() const override { return info_; }
  const std::string& directory() const override { return directory_; }
  ReadableFile* original() override { return original_.get(); }
  const std::vector<std::string>& warnings() const override { return warnings_; }

  // No file is made: the name is only what the copy would have been called.
  Status CreateTemporary() override {
    // The name is settled once, so the repeated call from Finish keeps it. Without a preferred
    // name, "a.WOR" gets "a.WOR.tmp".
    if (tempPath_.empty()) tempPath_ = preferredTemp_.empty() ? target_ + ".tmp" : preferredTemp_;
    return Status::Ok();
  }
  Status Write(std::string_view bytes) override {
    // Content is fixed by Finish: bytes that come later do not enter the plan, though the call
    // still reports success.
    if (!finished_) after_.append(bytes);
    return Status::Ok();
  }
  Status Finish(bool) override {
    (void)CreateTemporary();
    // Install refuses to go on until this is set.
    finished_ = true;
    return Status::Ok();
  }
  // The read-only test at the moment the real replace makes it; the file's
  // present bytes are kept beside what would replace them.
  Status Install(bool) override {
    // A repeated call succeeds without noting the same change twice.
    if (installed_) return Status::Ok();
    if (!finished_) return Status::IoError("копия " + Quoted(target_) + " не закончена");
    // The target is looked up afresh, since it may have become read-only after BeginReplace.
    Result<FileInfo> now = beneath_.Stat(target_);
    if (!now.ok()) return now.status();
    if (now.value().readOnly) return Status::ReadOnly(Quoted(target_) + " - только для чтения");
    PlannedChange change;
    change.path = target_;
    change.after = std::move(after_);
    // Whether this counts as a creation follows from what BeginReplace saw, not from the fresh
    // lookup. A new file has no earlier bytes to read.
    if (info_.kind == FileKind::kMissing) {
      change.kind = PlannedChange::Kind::kCreate;
    } else {
      Result<std::string> before = ReadAll(beneath_, target_);
      if (!before.ok()) return before.status();
      change.before = std::move(before.value());
    }
    owner_.Keep(std::move(change));
    installed_ = true;
    return Status::Ok();
  }
  // After Install this has no effect on the plan, whose bytes have already moved to the owner.
  void Abandon() override { after_.clear(); }

 private:
  DryRunFileSystem& owner_;
  FileSystem& beneath_;
  // Must stay declared ahead of directory_, whose initialiser reads it: members are initialised in
  // the order of declaration.
  std::string target_;
  std::string preferredTemp_;
  std::string directory_;
  FileInfo info_;
  std::unique_ptr<ReadableFile> original_;
  std::string tempPath_;
  std::string after_;
  bool finished_ = false;
  bool installed_ = false;
  std::vector<std::string> warnings_;
};

// The views point into the given text, which must outlive them. "\n", "\r" and "\r\n" each end one
// line and are not part of it. "a\r\nb" gives "a" and "b", and "a\n" gives the same as "a", so
// texts that differ only in line endings show no changed lines.
std::vector<std::string_view> SplitLines(const std::string& text) {
  std::vector<std::string_view> lines;
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.data() + from, i - from);
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    from = i + 1;
  }
  if (from < text.size()) lines.emplace_back(text.data() + from, text.size() - from);
  return lines;
}

// The largest middle part (old lines times new lines) compared line by
// line; a larger one is given as removed and added whole.
constexpr size_t kLargestComparison = size_t{4} << 20;

}  // namespace

// Every refusal comes before a replacement is made, so a failed call leaves nothing to abandon.
Result<std::unique_ptr<Replacement>> DryRunFileSystem::BeginReplace(const std::string& target,
                                                                    const ReplaceOptions& options) {
  Result<FileInfo> info = beneath_.Stat(target);
  if (!info.ok()) return info.status();
  if (info.value().kind == FileKind::kDirectory) {
    return Status::IoError(Quoted(target) + " - каталог, а не файл");
  }
  // What the real replace would find changed since the run's start.
  if (options.start.known) {
    // Only a link that has appeared since the start is refused; a target that was a link from the
    // beginning goes through.
    if (!options.start.wasLink && info.value().isLink) {
      return Status::Changed(Quoted(target) +
                             " заменён ссылкой во время работы; ничего не записано");
    }
    // The directory's identity is compared, not its name, so another directory put under the same
    // path is noticed. For a link, or when the directory cannot be looked up, the comparison is
    // skipped.
    Result<FileInfo> dir = beneath_.Stat(DirectoryPart(target));
    if (dir.ok() && dir.value().kind == FileKind::kDirectory && !info.value().isLink &&
        !(dir.value().id == options.start.directory)) {
      return Status::Changed(Quoted(target) +
                             ": его каталог заменён во время работы; ничего не записано");
    }
  }
  // Stays null for a target that does not exist yet, and original() then returns null.
  std::unique_ptr<ReadableFile> original;
  if (info.value().kind != FileKind::kMissing) {
    Result<std::unique_ptr<ReadableFile>> opened = beneath_.OpenForReading(target);
    if (!opened.ok()) return opened.status();
    original = std::move(opened.value());
  }
  return std::unique_ptr<Replacement>(std::make_unique<DryReplacement>(
      *this, beneath_, target, options.preferredTemp, info.value(), std::move(original)));
}

Status DryRunFileSystem::Remove(const std::string& path) {
  Result<FileInfo> info = beneath_.Stat(path);
  if (!info.ok()) return info.status();
  // Removing what is not there succeeds and plans nothing. A link whose target is missing still
  // exists itself, so it is noted.
  if (info.value().kind == FileKind::kMissing && !info.value().isLink) return Status::Ok();
  PlannedChange change;
  change.kind = PlannedChange::Kind::kRemove;
  change.path = path;
  if (info.value().kind == FileKind::kRegular) {
    Result<std::string> before = ReadAll(beneath_, path);
    // Unlike in Install, a failed read does not stop the operation: the removal is noted without
    // its earlier content.
    if (before.ok()) change.before = std::move(before.value());
  }
  changes_.push_back(std::move(change));
  return Status::Ok();
}

std::vector<LineChange> ChangedLines(const std::string& before, const std::string& after) {
  const std::vector<std::string_view> a = SplitLines(before);
  const std::vector<std::string_view> b = SplitLines(after);
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  const size_t n = a.size() - head - tail;
  const size_t m = b.size() - head - tail;
  std::vector<LineChange> out;
  std::vector<LineChange> removed;
  std::vector<LineChange> added;
  // Within a block of changes the removed lines come out ahead of the added ones, however the walk
  // alternated between them.
  auto flush = [&] {
    for (auto& c : removed) out.push_back(std::move(c));
    for (auto& c : added) out.push_back(std::move(c));
    removed.clear();
    added.clear();
  };
  auto remove = [&](size_t i) {
    // Numbers start at 1 and refer to the old text for removed lines, to the new text for added
    // ones.
    removed.push_back({false, head + i + 1, std::string(a[head + i])});
  };
  auto add = [&](size_t j) { added.push_back({true, head + j + 1, std::string(b[head + j])}); };
  // The limit bounds the table below, which needs four bytes per cell: 2048 by 2048 lines is
  // exactly the limit and is still compared, at about 16 MiB.
  if (n == 0 || m == 0 || n * m > kLargestComparison) {
    for (size_t i = 0; i < n; ++i) remove(i);
    for (size_t j = 0; j < m; ++j) add(j);
    flush();
    return out;
  }
  // The longest common run of lines, from the end: common[i][j] for the
  // old lines from i and the new ones from j.
  std::vector<uint32_t> common((n + 1) * (m + 1), 0);
  // One flat array with rows of m + 1 cells. The extra last row and column stay 0 and serve as the
  // end of either text.
  auto at = [&](size_t i, size_t j) -> uint32_t& { return common[i * (m + 1) + j]; };
  // Runs backwards because each cell is built from those after it in both directions.
  for (size_t i = n; i-- > 0;) {
    for (size_t j = m; j-- > 0;) {
      at(i, j) =
          a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  size_t i = 0;
  size_t j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[head + i] == b[head + j]) {
      // A matching line closes the block before it, which keeps separate changes apart in the
      // output.
      flush();
      ++i;
      ++j;
    } else if (j == m || (i < n && at(i + 1, j) >= at(i, j + 1))) {
      remove(i++);
    } else {
      add(j++);
    }
  }
  // Changes after the last matching line are still waiting here.
  flush();
  return out;
}

}  // namespace planset
