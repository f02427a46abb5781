/*
 * Stores each run as one append-only file: magic bytes, a head record, then files records, each
 * framed with a length and a check so that a torn end can be told from whole records. Starting a
 * run installs the file with its head and opens it for appending; notes then gather in memory
 * until a flush writes them as one record and syncs it. Reading walks the same frames, so each
 * encoder and its decoder must agree on field order and widths. Runs are numbered by file name,
 * and that number orders them for undo and for pruning.
 */
#include "journal/run_journal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/paths.h"

namespace planset {
namespace {

// The file's first bytes, and the record types.
constexpr std::string_view kMagic = "PLANSET-RUN\n";
// DecodeHead refuses any other value, and ReadRun then reports the file as no run journal, so a
// change here shuts out the journals already on the disk.
constexpr uint32_t kVersion = 1;
constexpr char kHeadRecord = 'H';
constexpr char kFilesRecord = 'F';
constexpr std::string_view kSuffix = ".run";
// A record longer than this is taken for damage, not read.
constexpr uint32_t kMaxRecord = 1u << 30;

// The low byte goes first whatever the machine's own order: 258 is written as 02 01 00 00.
// Cursor::Get puts the bytes together the same way.
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutText(std::string& out, std::string_view text) {
  Put32(out, static_cast<uint32_t>(text.size()));
  out.append(text);
}

// Guards against torn or damaged records. Changing the constants, or the order of xor and
// multiply, would make every existing record read as torn.
uint32_t Check(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// A record: its payload's length, its type, the payload, the check of type
// and payload.
std::string Framed(char type, std::string_view payload) {
  std::string out;
  // The 9 bytes beside the payload are the length (4), the type (1) and the check (4).
  out.reserve(payload.size() + 9);
  Put32(out, static_cast<uint32_t>(payload.size()));
  out.push_back(type);
  out.append(payload);
  // Skipping the first 4 bytes leaves the length out of the check; the length itself counts the
  // payload without the type byte.
  Put32(out, Check(std::string_view(out).substr(4)));
  return out;
}

// Reads fields off a byte view with a failure that sticks: after one read past the end every later
// read gives zero or an empty view, so a decoder may read several fields and test ok() once. The
// views returned point into the caller's bytes and live no longer than those do.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  // Says nothing of failure: a failed read does not move at_, so a loop on done() alone would not
  // end.
  bool done() const { return at_ >= bytes_.size(); }
  uint64_t Get(int n) {
    if (!Need(static_cast<size_t>(n))) return 0;
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
      v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes_[at_ + static_cast<size_t>(i)]))
           << (8 * i);
    }
    at_ += static_cast<size_t>(n);
    return v;
  }
  uint32_t Get32() { return static_cast<uint32_t>(Get(4)); }
  uint64_t Get64() { return Get(8); }
  std::string_view GetBytes(size_t n) {
    if (!Need(n)) return {};
    std::string_view v = bytes_.substr(at_, n);
    at_ += n;
    return v;
  }
  // When the length itself cannot be read, Get32 gives 0 and GetBytes still fails, because ok_ is
  // already false.
  std::string_view GetText() { return GetBytes(Get32()); }

 private:
  bool Need(size_t n) {
    // at_ never passes the size, so the subtraction cannot wrap; comparing at_ + n instead could
    // overflow for a huge n.
    if (!ok_ || bytes_.size() - at_ < n) ok_ = false;
    return ok_;
  }
  std::string_view bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

// The field order is the file format: DecodeHead reads the same fields in the same order, with the
// version first so that it can refuse before it reads the rest.
std::string EncodeHead(const RunHead& head) {
  std::string p;
  Put32(p, kVersion);
  Put64(p, static_cast<uint64_t>(head.time));
  Put32(p, static_cast<uint32_t>(head.undoes));
  PutText(p, head.tool);
  PutText(p, head.workingDirectory);
  Put32(p, static_cast<uint32_t>(head.options.size()));
  for (const auto& o : head.options) PutText(p, o);
  return p;
}

bool DecodeHead(std::string_view payload, RunHead& head) {
  Cursor c(payload);
  if (c.Get32() != kVersion) return false;
  head.time = static_cast<int64_t>(c.Get64());
  head.undoes = static_cast<int>(c.Get32());
  head.tool = std::string(c.GetText());
  head.workingDirectory = std::string(c.GetText());
  const uint32_t n = c.Get32();
  // The test of ok() ends the loop at the first missing option, however large a count a damaged
  // payload gives.
  for (uint32_t i = 0; i < n && c.ok(); ++i) head.options.emplace_back(c.GetText());
  return c.ok();
}

// The entries of a files record: each path after the first given as the
// length it shares with the one before and the rest.
bool DecodeEntries(std::string_view payload, RunRecord& run, bool keep) {
  Cursor c(payload);
  const uint32_t n = c.Get32();
  std::string path;
  // After "/a/b1.tab", the path "/a/b2.tab" comes as shared length 4 and the rest "2.tab". The
  // path variable carries over from entry to entry and is rebuilt even when entries are not kept.
  for (uint32_t i = 0; i < n && c.ok(); ++i) {
    JournalEntry e;
    e.kind = static_cast<EntryKind>(c.Get(1));
    const uint32_t shared = static_cast<uint32_t>(c.Get(2));
    std::string_view rest = c.GetText();
    // Checked before the resize, which would otherwise lengthen the path with zero bytes.
    if (shared > path.size()) return false;
    path.resize(shared);
    path.append(rest);
    e.id.device = c.Get64();
    e.id.inode = c.Get64();
    e.writtenSize = c.Get64();
    e.writtenHash = c.Get64();
    std::string_view held = c.GetText();
    if (!c.ok()) return false;
    // Entries are counted even when they are not kept, so a listing knows the number of files
    // without holding their contents. Those decoded before a damaged one stay counted.
    ++run.files;
    if (keep) {
      e.path = path;
      e.held = std::string(held);
      run.entries.push_back(std::move(e));
    }
  }
  // Bytes left over after the last entry count as damage too.
  return c.ok() && c.done();
}

Result<std::string> ReadAll(FileSystem& files, const std::string& path) {
  auto opened = files.OpenForReading(path);
  if (!opened.ok()) return opened.status();
  std::string bytes;
  char buf[1 << 16];
  for (;;) {
    Result<size_t> n = opened.value()->Read(buf, sizeof buf);
    if (!n.ok()) return n.status();
    if (n.value() == 0) break;
    bytes.append(buf, n.value());
  }
  return bytes;
}

// The run's number from its journal's name ("000042.run"), or 0.
int NumberOf(std::string_view name) {
  if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) return 0;
  name.remove_suffix(kSuffix.size());
  // Nine digits at most keep n within a 32-bit int: the largest is 999999999.
  if (name.size() > 9) return 0;
  int n = 0;
  for (char ch : name) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + (ch - '0');
  }
  return n;
}

// 42 gives "000042.run", while 1234567 keeps its seven digits. Names of different lengths do not
// sort by number as text, which is why ListRuns compares the numbers.
std::string NameFor(int number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return digits + std::string(kSuffix);
}

struct Listed {
  int number;
  std::string path;
};

Result<std::vector<Listed>> ListRuns(FileSystem& files, const std::string& directory) {
  std::vector<Listed> out;
  Result<FileInfo> info = files.Stat(directory);
  if (!info.ok()) return info.status();
  // A directory not made yet is an empty list, not an error: no run has been journalled there.
  if (info.value().kind == FileKind::kMissing) return out;
  auto listed = files.List(directory);
  if (!listed.ok()) return listed.status();
  for (const auto& e : listed.value()) {
    if (e.kind != FileKind::kRegular) continue;
    // Files whose names are no run number give 0 and are passed over, as is number 0 itself.
    const int n = NumberOf(e.name);
    if (n > 0) out.push_back({n, JoinPath(directory, e.name)});
  }
  // The callers rely on ascending numbers: Start takes the last one, PruneRuns removes from the
  // front and ReadRuns looks backwards for the run an undo names.
  std::sort(out.begin(), out.end(),
            [](const Listed& a, const Listed& b) { return a.number < b.number; });
  return out;
}

bool IsAbsolute(const std::string& path) {
#ifdef _WIN32
  // "C:\x" and "\\host\x" are absolute; "C:x" and "\x" are not, since both still depend on the
  // current drive or directory.
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return true;
  return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
#else
  return !path.empty() && path[0] == '/';
#endif
}

}  // namespace

// An empty result means that the environment names no place for journals; RunJournal::Start turns
// it into a NotFound status.
std::string RunsDirectory() {
#ifdef _WIN32
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || *local == L'\0') return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, local, -1, nullptr, 0, nullptr, nullptr);
  // The length counts the terminating zero, so 1 is an empty text and 0 a failed conversion.
  if (n <= 1) return {};
  std::string utf8(static_cast<size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, local, -1, utf8.data(), n, nullptr, nullptr);
  return utf8 + "\\planset\\runs";
#else
  const char* xdg = std::getenv("XDG_STATE_HOME");
  // A relative value is ignored and HOME is tried instead, so the journals do not move with the
  // working directory.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/planset/runs";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::string(home) + "/.local/state/planset/runs";
  return {};
#endif
}

// With the working directory "/work", "./maps/a.tab" loses its "./" and is joined as "maps/a.tab".
// A ".." is not resolved, and without a working directory the path comes back unchanged.
std::string AbsolutePath(const std::string& path, const std::string& workingDirectory) {
  if (IsAbsolute(path) || workingDirectory.empty()) return path;
  std::string_view rest = path;
  while (rest.size() >= 2 && rest[0] == '.' && IsSeparator(rest[1])) rest.remove_prefix(2);
  return JoinPath(workingDirectory, rest);
}

// The state carries over between calls, so the value depends on the bytes alone and not on how the
// writes were cut.
void ContentHash::Add(std::string_view bytes) {
  uint64_t h = h_;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    h ^= c;
    h *= 0x100000001b3ull;
  }
  h_ = h;
}

Result<std::unique_ptr<RunJournal>> RunJournal::Start(FileSystem& files,
                                                      const std::string& directory,
                                                      const RunHead& head, JournalBound bound) {
  if (directory.empty()) {
    return Status::NotFound(
        "нет каталога для журналов операций (не заданы ни XDG_STATE_HOME, ни HOME)");
  }
  Status made = MakePrivateDirectories(directory);
  if (!made.ok()) return made;
  Result<std::vector<Listed>> runs = ListRuns(files, directory);
  if (!runs.ok()) return runs.status();
  // One past the highest number present; gaps left by removed journals are not filled.
  int number = runs.value().empty() ? 1 : runs.value().back().number + 1;
  const std::string head_ = std::string(kMagic) + Framed(kHeadRecord, EncodeHead(head));
  // Another run may take the same number meanwhile: the name is taken only
  // while it is free (the replace of a new name holds it until installed).
  for (int tries = 0;; ++tries, ++number) {
    const std::string path = JoinPath(directory, NameFor(number));
    auto begun = files.BeginReplace(path, ReplaceOptions{});
    if (!begun.ok()) return begun.status();
    Replacement& r = *begun.value();
    // An existing target means that the number is taken. The replacement is given up, so that
    // journal is never overwritten, and the next number is tried, up to 1001 names in all.
    if (r.targetInfo().kind != FileKind::kMissing) {
      r.Abandon();
      if (tries < 1000) continue;
      return Status::IoError("нет свободного имени для журнала операции в \"" + directory + "\"");
    }
    Status st = r.CreateTemporary();
    if (st.ok()) st = r.Write(head_);
    // The head is synced and installed before the run may go on, so a journal under its final name
    // starts with a whole head record.
    if (st.ok()) st = r.Finish(/*sync=*/true);
    if (st.ok()) st = r.Install(/*syncDirectory=*/true);
    if (!st.ok()) {
      r.Abandon();
      return st;
    }
    auto appending = files.OpenForAppend(path);
    if (!appending.ok()) return appending.status();
    // The bound is kept as far as it can be: a journal that cannot be
    // removed is no reason not to run.
    (void)PruneRuns(files, directory, bound, number);
    return std::unique_ptr<RunJournal>(new RunJournal(number, path, std::move(appending.value())));
  }
}

// Appends one entry to pending_ in the layout DecodeEntries reads, and returns its number for
// Flushed. Nothing reaches the disk before Flush.
uint64_t RunJournal::Note(const JournalEntry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t shared = 0;
  // The shared length is stored in two bytes, hence the cap; a longer common start is simply
  // written out again in the rest.
  const size_t most = std::min<size_t>({entry.path.size(), lastPath_.size(), 0xffff});
  while (shared < most && entry.path[shared] == lastPath_[shared]) ++shared;
  pending_.push_back(static_cast<char>(entry.kind));
  pending_.push_back(static_cast<char>(shared & 0xff));
  pending_.push_back(static_cast<char>(shared >> 8));
  PutText(pending_, std::string_view(entry.path).substr(shared));
  Put64(pending_, entry.id.device);
  Put64(pending_, entry.id.inode);
  Put64(pending_, entry.writtenSize);
  Put64(pending_, entry.writtenHash);
  PutText(pending_, entry.held);
  lastPath_ = entry.path;
  ++count_;
  // noted_ runs on through the whole run, while count_ covers only the record being gathered and
  // returns to 0 at each flush.
  return ++noted_;
}

uint64_t RunJournal::noted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return noted_;
}

bool RunJournal::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_ > 0;
}

bool RunJournal::Flushed(uint64_t note) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Notes are written in the order of their numbers, so one high mark answers for all of them.
  return note <= flushed_;
}

Status RunJournal::Flush() {
  // flushing_ is held throughout, so records are appended one at a time; mutex_ is held only
  // briefly, so Note never waits for the disk. flushing_ is always taken before mutex_. A second
  // caller waits here, and then finds its notes written or the failure recorded.
  std::lock_guard<std::mutex> one(flushing_);
  std::string payload;
  uint64_t through = 0;
  {
    // The notes so far make the record; notes taken while it is written
    // go into the next one.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_.ok()) return failed_;
    if (count_ == 0) return Status::Ok();
    payload.reserve(pending_.size() + 4);
    Put32(payload, count_);
    payload += pending_;
    pending_.clear();
    count_ = 0;
    // If notes 1 to 3 are in the payload and note 4 arrives during the write, flushed_ becomes 3
    // and note 4 still needs its own flush.
    through = noted_;
    // The next record's first path is given whole.
    lastPath_.clear();
  }
  Status st = file_->Append(Framed(kFilesRecord, payload));
  if (st.ok()) st = file_->Sync();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!st.ok()) {
    // The failure is kept for good: the notes have left pending_ and the file may end in half a
    // record, so each later Flush returns this status instead of appending after it.
    failed_ = st;
    return st;
  }
  flushed_ = through;
  return Status::Ok();
}

// Reads frames until the end or the first damage. Damage after the head is no error: torn is set
// and the entries decoded so far are returned. Without a readable head the result is a Format
// status.
Result<RunRecord> ReadRun(FileSystem& files, const std::string& journalPath, bool withEntries) {
  Result<std::string> read = ReadAll(files, journalPath);
  if (!read.ok()) return read.status();
  const std::string& bytes = read.value();
  RunRecord run;
  run.path = journalPath;
  run.bytes = bytes.size();
  run.number = NumberOf(FileNamePart(journalPath));
  if (!std::string_view(bytes).starts_with(kMagic)) {
    return Status::Format("\"" + journalPath + "\" is not a run journal");
  }
  Cursor c(std::string_view(bytes).substr(kMagic.size()));
  bool headSeen = false;
  while (!c.done()) {
    const uint32_t length = c.Get32();
    if (!c.ok() || length > kMaxRecord) {
      run.torn = true;
      break;
    }
    // The extra byte is the type, so body is never empty and body[0] exists once the check has
    // passed.
    std::string_view body = c.GetBytes(size_t{length} + 1);
    const uint32_t check = c.Get32();
    if (!c.ok() || check != Check(body)) {
      run.torn = true;
      break;
    }
    const char type = body[0];
    body.remove_prefix(1);
    // A record of another type, a second head or a files record before the head is stepped over
    // when its check is right.
    if (type == kHeadRecord && !headSeen) {
      if (!DecodeHead(body, run.head)) break;
      headSeen = true;
    } else if (type == kFilesRecord && headSeen) {
      if (!DecodeEntries(body, run, withEntries)) {
        run.torn = true;
        break;
      }
    }
  }
  if (!headSeen) return Status::Format("\"" + journalPath + "\" is not a run journal");
  return run;
}

Result<std::vector<RunRecord>> ReadRuns(FileSystem& files, const std::string& directory,
                                        bool withEntries) {
  Result<std::vector<Listed>> listed = ListRuns(files, directory);
  if (!listed.ok()) return listed.status();
  std::vector<RunRecord> runs;
  for (const auto& l : listed.value()) {
    Result<RunRecord> run = ReadRun(files, l.path, withEntries);
    // A journal that cannot be read is left out, so one bad file does not hide the other runs.
    if (run.ok()) runs.push_back(std::move(run.value()));
  }
  // A run is undone when a later undo that is not undone itself takes it
  // back: from the last run to the first, each undo's own state is known
  // before that of the run it names.
  for (size_t i = runs.size(); i-- > 0;) {
    // If run 6 undoes 5 and run 7 undoes 6, then 7 marks 6 as undone, 6 is skipped here, and 5
    // counts as in force again. An undoes of 0 marks a run that is no undo.
    if (runs[i].undone || runs[i].head.undoes == 0) continue;
    for (size_t j = i; j-- > 0;) {
      if (runs[j].number == runs[i].head.undoes) {
        runs[j].undone = true;
        break;
      }
    }
  }
  return runs;
}

// Removes the oldest runs first until both the count and the total size are within the bound, and
// returns how many went. The run numbered keep is never removed but still counts towards both, so
// the bound may stay exceeded.
Result<size_t> PruneRuns(FileSystem& files, const std::string& directory, JournalBound bound,
                         int keep) {
  Result<std::vector<Listed>> listed = ListRuns(files, directory);
  if (!listed.ok()) return listed.status();
  const std::vector<Listed>& runs = listed.value();
  std::vector<uint64_t> sizes;
  uint64_t total = 0;
  for (const auto& r : runs) {
    Result<FileInfo> info = files.Stat(r.path);
    // A size that cannot be learned counts as 0, which keeps sizes in step with runs by index and
    // the subtraction below from wrapping.
    sizes.push_back(info.ok() ? info.value().size : 0);
    total += sizes.back();
  }
  size_t left = runs.size();
  size_t removed = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    // With a bound of 3 runs and five small ones listed, the first two go and the loop stops at
    // the third.
    if (left <= bound.runs && total <= bound.bytes) break;
    if (runs[i].number == keep) continue;
    // One that cannot be removed (another program holds it) stays; the
    // next run tries again.
    if (!files.Remove(runs[i].path).ok()) continue;
    --left;
    total -= sizes[i];
    ++removed;
  }
  return removed;
}

}  // namespace planset
