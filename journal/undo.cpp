/*
 * Folds a run's journal entries into one history per path, then compares what is on the disk now
 * with that history to choose between putting bytes back, deleting and leaving alone. UndoRun
 * builds the histories and hands them to Undoer::Take, which picks one of three routes by the
 * kinds of the first and last entry. Removals and recreations act at once, while restored copies
 * wait in a batch beside a parallel list of paths until Commit installs them. Commit must
 * therefore follow the last Take, or the waiting files get no outcome.
 */
#include "journal/undo.h"

#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "core/file/replace_batch.h"
#include "core/fs.h"

namespace planset {
namespace {

// Both pointers refer into RunRecord::entries, so the record must outlive the undo. They are equal
// for a file with a single entry.
struct FileHistory {
  const JournalEntry* first = nullptr;
  const JournalEntry* last = nullptr;
};

// The size is compared first, so a file of another length is not hashed. Take keeps a last entry
// of kRemoved away from here, as it has no written bytes to match.
bool IsWritten(const std::string& bytes, const JournalEntry& last) {
  return bytes.size() == last.writtenSize && ContentHash::Of(bytes) == last.writtenHash;
}

const char* ChangeText(UndoChange change) {
  switch (change) {
    case UndoChange::kRemoved:
      return "was removed";
    case UndoChange::kMadeAgain:
      return "was made again";
    case UndoChange::kContent:
      break;
  }
  return "was changed";
}

class Undoer {
 public:
  Undoer(RunContext& context, UndoOutcome& out)
      : context_(context), out_(out), batch_(context.files) {}

  // The last entry is tested first because it says whether the run left a file at all. A file
  // created and then replaced goes to RemoveMade, which expects the replacement's bytes; one
  // created and then removed goes to Recreate.
  void Take(const FileHistory& h) {
    const std::string& path = h.first->path;
    const bool madeByRun = h.first->kind == EntryKind::kCreated;
    if (h.last->kind == EntryKind::kRemoved) {
      Recreate(path, *h.first, madeByRun);
    } else if (madeByRun) {
      RemoveMade(path, *h.last);
    } else {
      Restore(path, *h.first, *h.last);
    }
  }

  // With five copies queued, two installed and copyFailed set, the first two are restored, the
  // third fails and the last two go into the next pass. After a sync failure the rest fail without
  // another try.
  void Commit() {
    while (!batch_.empty()) {
      ReplaceBatch::Committed c = batch_.Commit();
      for (size_t i = 0; i < c.installed; ++i) Settle(queued_[i], UndoResult::kRestored, {});
      queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(c.installed));
      if (c.syncFailed) {
        for (const auto& path : queued_) Settle(path, UndoResult::kFailed, c.status);
        queued_.clear();
        batch_.Abandon();
      } else if (c.copyFailed) {
        Settle(queued_.front(), UndoResult::kFailed, c.status);
        queued_.erase(queued_.begin());
      }
    }
  }

 private:
  void Settle(const std::string& path, UndoResult result, Status status) {
    FileOutcome told = FileOutcome::kFailed;
    if (result == UndoResult::kRestored || result == UndoResult::kRemoved ||
        result == UndoResult::kRecreated) {
      told = FileOutcome::kRewritten;
    } else if (result == UndoResult::kAsBefore) {
      told = FileOutcome::kSkipped;
    }
    context_.Tell({path, told, status, {}});
    out_.files.push_back({path, result, std::move(status)});
  }
  // A file changed since the run: left, and told how.
  void SettleChanged(const std::string& path, UndoChange change) {
    Settle(path, UndoResult::kChangedSince,
           Status::Changed("\"" + path + "\" " + ChangeText(change) + " since the run"));
    out_.files.back().change = change;
  }

  void Restore(const std::string& path, const JournalEntry& first, const JournalEntry& last) {
    auto begun = context_.files.BeginReplace(path, ReplaceOptions{});
    if (!begun.ok()) return Settle(path, UndoResult::kFailed, begun.status());
    std::unique_ptr<Replacement> r = std::move(begun.value());
    if (r->targetInfo().kind == FileKind::kMissing || r->original() == nullptr) {
      r->Abandon();
      return SettleChanged(path, UndoChange::kRemoved);
    }
    Result<std::string> present = ReadToEnd(*r->original());
    if (!present.ok()) return Settle(path, UndoResult::kFailed, present.status());
    // Tested before the held bytes: if the run wrote exactly what the file held, the file is
    // restored, not reported as before.
    if (!IsWritten(present.value(), last)) {
      r->Abandon();
      if (present.value() == first.held) return Settle(path, UndoResult::kAsBefore, {});
      return SettleChanged(path, UndoChange::kContent);
    }
    if (r->targetInfo().readOnly) {
      r->Abandon();
      return Settle(path, UndoResult::kFailed, Status::ReadOnly("\"" + path + "\" is read-only"));
    }
    Status st = r->CreateTemporary();
    if (st.ok()) st = r->Write(first.held);
    // Not synced alone, since the copy joins a batch whose commit reports sync failures for the
    // group.
    if (st.ok()) st = r->Finish(/*sync=*/false);
    if (!st.ok()) {
      r->Abandon();
      return Settle(path, UndoResult::kFailed, st);
    }
    batch_.Add(std::move(r));
    queued_.push_back(path);
    if (batch_.full()) Commit();
  }

  void RemoveMade(const std::string& path, const JournalEntry& last) {
    Result<FileInfo> info = context_.files.Stat(path);
    if (!info.ok()) return Settle(path, UndoResult::kFailed, info.status());
    if (info.value().kind == FileKind::kMissing) return Settle(path, UndoResult::kAsBefore, {});
    auto opened = context_.files.OpenForReading(path);
    if (!opened.ok()) return Settle(path, UndoResult::kFailed, opened.status());
    Result<std::string> present = ReadToEnd(*opened.value());
    if (!present.ok()) return Settle(path, UndoResult::kFailed, present.status());
    if (!IsWritten(present.value(), last)) {
      return SettleChanged(path, UndoChange::kContent);
    }
    Status st = context_.files.Remove(path);
    if (!st.ok()) return Settle(path, UndoResult::kFailed, st);
    Settle(path, UndoResult::kRemoved, {});
  }

  void Recreate(const std::string& path, const JournalEntry& first, bool madeByRun) {
    auto begun = context_.files.BeginReplace(path, ReplaceOptions{});
    if (!begun.ok()) return Settle(path, UndoResult::kFailed, begun.status());
    std::unique_ptr<Replacement> r = std::move(begun.value());
    if (r->targetInfo().kind != FileKind::kMissing) {
      Result<std::string> present =
          r->original() ? ReadToEnd(*r->original()) : Result<std::string>(std::string());
      r->Abandon();
      // For a file the run itself made there are no earlier bytes to match, so whatever stands
      // there now counts as made again.
      if (!madeByRun && present.ok() && present.value() == first.held) {
        return Settle(path, UndoResult::kAsBefore, {});
      }
      return SettleChanged(path, UndoChange::kMadeAgain);
    }
    if (madeByRun) {
      r->Abandon();
      return Settle(path, UndoResult::kAsBefore, {});
    }
    Status st = r->CreateTemporary();
    if (st.ok()) st = r->Write(first.held);
    // This copy is installed by itself, outside the batch, so it asks for its own syncs.
    if (st.ok()) st = r->Finish(/*sync=*/true);
    if (st.ok()) st = r->Install(/*syncDirectory=*/true);
    if (!st.ok()) {
      r->Abandon();
      return Settle(path, UndoResult::kFailed, st);
    }
    Settle(path, UndoResult::kRecreated, {});
  }

  RunContext& context_;
  UndoOutcome& out_;
  ReplaceBatch batch_;
  // queued_[i] names the i-th copy still in batch_; Commit relies on this to match results to
  // paths.
  std::vector<std::string> queued_;
};

}  // namespace

size_t UndoOutcome::restored() const {
  size_t n = 0;
  for (const auto& f : files) {
    n += f.result == UndoResult::kRestored || f.result == UndoResult::kRemoved ||
         f.result == UndoResult::kRecreated;
  }
  return n;
}

// Files as before count neither here nor in restored(), so the two sums can fall short of
// files.size().
size_t UndoOutcome::left() const {
  size_t n = 0;
  for (const auto& f : files)
    n += f.result == UndoResult::kChangedSince || f.result == UndoResult::kFailed;
  return n;
}

size_t UndoFileCount(const RunRecord& run) {
  std::set<std::string_view> paths;
  for (const auto& e : run.entries) paths.insert(e.path);
  return paths.size();
}

UndoOutcome UndoRun(RunContext& context, const RunRecord& run) {
  UndoOutcome out;
  // Each path once: its first and its last entry, taken up the last first.
  std::map<std::string, size_t> at;
  std::vector<FileHistory> histories;
  for (const auto& e : run.entries) {
    // An index is kept because histories may reallocate as it grows. Entries a, b, a give two
    // histories, a then b, and b is taken up first.
    auto [it, added] = at.emplace(e.path, histories.size());
    if (added) histories.push_back({&e, &e});
    histories[it->second].last = &e;
  }
  Undoer undoer(context, out);
  for (size_t i = histories.size(); i-- > 0;) {
    if (context.stop.requested()) {
      out.interrupted = true;
      break;
    }
    undoer.Take(histories[i]);
  }
  // Runs after a stop request too, so copies already queued are still installed and settled.
  undoer.Commit();
  return out;
}

}  // namespace planset
