#include "tools/run_batch.h"

namespace planset {

bool RunBatch::Add(const std::string& path, std::unique_ptr<Replacement> pending) {
  out_.files.push_back({path, FileOutcome::kRewritten, Status::Ok(), {}});
  reports_.push_back(out_.files.size() - 1);
  batch_.Add(std::move(pending));
  return !batch_.full() || Commit();
}

bool RunBatch::Commit() {
  while (!batch_.empty()) {
    ReplaceBatch::Committed c = batch_.Commit();
    for (size_t i = 0; i < c.installed; ++i) out_.files[reports_[i]].warnings = std::move(c.warnings[i]);
    if (c.syncFailed) {
      // Nothing was installed: every file of the batch is as it was.
      for (size_t at : reports_) {
        out_.files[at].outcome = FileOutcome::kFailed;
        out_.files[at].status = c.status;
      }
      reports_.clear();
      batch_.Abandon();
      failedWhole_ = true;
      return false;
    }
    for (size_t k : c.notDurable) {
      FileReport& report = out_.files[reports_[k]];
      report.outcome = FileOutcome::kNotDurable;
      report.status = c.directoryStatus;
    }
    bool goOn = true;
    if (c.copyFailed) goOn = onFailure_(out_.files[reports_[c.installed]], c.status);
    reports_.erase(reports_.begin(),
                   reports_.begin() + static_cast<long>(c.installed + (c.copyFailed ? 1 : 0)));
    if (!c.notDurable.empty()) {
      // The run cannot vouch for what it did: it stops, the copies not yet
      // installed stay old.
      failedWhole_ = true;
      goOn = false;
    }
    if (!goOn) {
      DropQueued();
      return false;
    }
    if (!c.copyFailed) break;
  }
  reports_.clear();
  return true;
}

void RunBatch::Abandon() { DropQueued(); }

void RunBatch::DropQueued() {
  batch_.Abandon();
  // Reports of files the run took up meanwhile without queueing them (a
  // refused file) stay; only the queued ones are taken back.
  for (size_t at : reports_) dropped_.push_back(out_.files[at].path);
  for (auto it = reports_.rbegin(); it != reports_.rend(); ++it) {
    out_.files.erase(out_.files.begin() + static_cast<long>(*it));
  }
  reports_.clear();
}

}  // namespace planset
