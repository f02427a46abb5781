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
    if (c.status.ok()) break;
    if (!c.copyFailed) {
      // The batch could not be made durable, or a directory not synced
      // after its renames: the run cannot vouch for what it did and stops.
      // Copies not yet installed stay old.
      size_t at = c.installed < reports_.size() ? c.installed : reports_.size() - 1;
      (void)onFailure_(out_.files[reports_[at]], c.status);
      reports_.erase(reports_.begin(), reports_.begin() + static_cast<long>(at + 1));
      DropQueued();
      return false;
    }
    bool goOn = onFailure_(out_.files[reports_[c.installed]], c.status);
    reports_.erase(reports_.begin(), reports_.begin() + static_cast<long>(c.installed + 1));
    if (!goOn) {
      DropQueued();
      return false;
    }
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
