/*
 * Wraps the objects that change files so that each change leaves a note in a run journal. A
 * replacement's original is read through a wrapper that keeps the bytes, and the new bytes are
 * hashed as they are written; finishing the copy turns both into a note, which must be on the disk
 * before the install. A removal reads the file, notes it and flushes before it deletes. All of
 * them hold the one journal by reference, so it must outlive the file system and the replacements
 * begun through it.
 */
#include "journal/journalled_files.h"

#include <ctime>
#include <utility>

#include "core/fs.h"

namespace planset {
namespace {

// The original as it is read, its bytes kept for the journal.
class KeptReader final : public ReadableFile {
 public:
  explicit KeptReader(ReadableFile& real) : real_(real) {}
  Result<size_t> Read(char* buf, size_t n) override {
    Result<size_t> got = real_.Read(buf, n);
    if (got.ok()) {
      if (got.value() == 0) ended_ = true;
      // Sequential reads arrive in file order, so kept_ is a prefix of the file until ended_ is
      // set.
      kept_.append(buf, got.value());
    }
    return got;
  }
  Result<size_t> ReadAt(uint64_t offset, char* buf, size_t n) override {
    // Bytes read at an offset stay out of kept_, where they would appear twice or out of order.
    return real_.ReadAt(offset, buf, n);
  }
  const std::string& path() const override { return real_.path(); }

  // Everything the file holds: what was read, and the rest read now.
  Result<std::string> All() {
    char buf[1 << 16];
    // Reading through Read above adds the rest to kept_, so a caller that stopped after the first
    // lines still leaves the whole content here.
    while (!ended_) {
      Result<size_t> got = Read(buf, sizeof buf);
      if (!got.ok()) return got.status();
    }
    return kept_;
  }

 private:
  ReadableFile& real_;
  std::string kept_;
  bool ended_ = false;
};

Status JournalFailure(const Status& st) {
  return Status::IoError("журнал операции не записан: " + st.message(), st.systemError());
}

class JournalledReplacement final : public Replacement {
 public:
  JournalledReplacement(std::unique_ptr<Replacement> real, RunJournal& journal, std::string path)
      : real_(std::move(real)), journal_(journal), path_(std::move(path)) {}

  const std::string& target() const override { return real_->target(); }
  const std::string& tempPath() const override { return real_->tempPath(); }
  const FileInfo& targetInfo() const override { return real_->targetInfo(); }
  const std::string& directory() const override { return real_->directory(); }
  ReadableFile* original() override {
    // One wrapper serves every call: a second one would start with an empty kept_ and miss what
    // the first had already read.
    if (!reader_) {
      ReadableFile* real = real_->original();
      if (real == nullptr) return nullptr;
      reader_ = std::make_unique<KeptReader>(*real);
    }
    return reader_.get();
  }
  Status CreateTemporary() override { return real_->CreateTemporary(); }
  Status Write(std::string_view bytes) override {
    Status st = real_->Write(bytes);
    // Bytes count only once the real write has taken them, so a failed write leaves the size and
    // the hash as they were.
    if (st.ok()) {
      hash_.Add(bytes);
      written_ += bytes.size();
    }
    return st;
  }
  Status Finish(bool sync) override {
    Status st = real_->Finish(sync);
    // The note is taken after the real copy is finished, and once: a second Finish adds no second
    // entry.
    if (!st.ok() || noted_) return st;
    JournalEntry e;
    e.path = path_;
    e.writtenSize = written_;
    e.writtenHash = hash_.value();
    // A created file had no content before, so its entry leaves the id and the held bytes at their
    // defaults.
    if (targetInfo().kind == FileKind::kMissing) {
      e.kind = EntryKind::kCreated;
    } else {
      e.kind = EntryKind::kReplaced;
      e.id = targetInfo().id;
      if (original() == nullptr) return JournalFailure(Status::IoError("файл не прочитать"));
      Result<std::string> held = reader_->All();
      if (!held.ok()) return held.status();
      e.held = std::move(held.value());
    }
    // The note is only queued in memory here; Install sees to it that it reaches the disk.
    note_ = journal_.Note(e);
    noted_ = true;
    return st;
  }
  Status Install(bool syncDirectory) override {
    // Its own note on the disk first (a batch's first install flushes the
    // notes of them all; the notes of copies made meanwhile wait).
    if (noted_ && !journal_.Flushed(note_)) {
      Status st = journal_.Flush();
      if (!st.ok()) return JournalFailure(st);
    }
    return real_->Install(syncDirectory);
  }
  void Abandon() override { real_->Abandon(); }
  void LeaveCopy() override { real_->LeaveCopy(); }
  const std::vector<std::string>& warnings() const override { return real_->warnings(); }
  std::optional<FileId> heldDirectory() const override { return real_->heldDirectory(); }

 private:
  std::unique_ptr<Replacement> real_;
  RunJournal& journal_;
  std::string path_;
  std::unique_ptr<KeptReader> reader_;
  ContentHash hash_;
  uint64_t written_ = 0;
  bool noted_ = false;
  uint64_t note_ = 0;  // its note's number, once noted_
};

}  // namespace

Result<std::unique_ptr<Replacement>> JournalledFiles::BeginReplace(const std::string& target,
                                                                   const ReplaceOptions& options) {
  auto begun = real_.BeginReplace(target, options);
  if (!begun.ok()) return begun.status();
  // The path is taken from the begun replacement, not from the argument, and made absolute so that
  // the entry does not depend on the working directory.
  std::string path = AbsolutePath(begun.value()->target(), workingDirectory_);
  return std::unique_ptr<Replacement>(
      std::make_unique<JournalledReplacement>(std::move(begun.value()), journal_, std::move(path)));
}

Status JournalledFiles::Remove(const std::string& path) {
  Result<FileInfo> info = real_.Stat(path);
  if (!info.ok()) return info.status();
  // Links and anything that is no regular file are removed without a note, as there is no content
  // of their own to hold.
  if (info.value().kind == FileKind::kRegular && !info.value().isLink) {
    auto opened = real_.OpenForReading(path);
    if (!opened.ok()) return opened.status();
    Result<std::string> held = ReadToEnd(*opened.value());
    if (!held.ok()) return held.status();
    JournalEntry e;
    e.kind = EntryKind::kRemoved;
    e.path = AbsolutePath(path, workingDirectory_);
    e.id = info.value().id;
    e.held = std::move(held.value());
    journal_.Note(e);
    // The flush has to succeed before the removal below, or the only copy of the bytes would be
    // the one in memory.
    Status st = journal_.Flush();
    if (!st.ok()) return JournalFailure(st);
  }
  return real_.Remove(path);
}

Status JournalledRun::Start(const std::string& directory, const std::string& tool,
                            std::vector<std::string> options, int undoes) {
  RunHead head;
  head.tool = tool;
  head.options = std::move(options);
  head.time = static_cast<int64_t>(std::time(nullptr));
  head.workingDirectory = real_.CurrentDirectory();
  head.undoes = undoes;
  auto started = RunJournal::Start(real_, directory, head);
  if (!started.ok()) return started.status();
  journal_ = std::move(started.value());
  // The file system keeps a reference to the journal, so the journal must be in place first.
  files_ = std::make_unique<JournalledFiles>(real_, *journal_);
  return Status::Ok();
}

void JournalledRun::End() {
  // Reset in the reverse order of Start, so the reference to the journal never dangles.
  files_.reset();
  journal_.reset();
}

void JournalledRun::EndForgettingIfNothingNoted() {
  if (!journal_ || journal_->noted() > 0) return End();
  // The path is copied because End destroys the journal that owns it, and the journal's file is
  // closed before it is removed.
  const std::string path = journal_->path();
  End();
  // A journal that cannot be removed stays: an empty run, which undo takes
  // back to nothing.
  (void)real_.Remove(path);
}

}  // namespace planset
