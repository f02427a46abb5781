/*
 * Walks through the selected rasters of a run and writes at most one registration file a press.
 * BeginRun makes the first selected raster current, RegisterNext registers or skips it and moves
 * on, PassOverCurrent moves on without registering, and EndRun clears the current raster. Presses
 * are compared with processed_, the corners and files recorded so far; BeginRun leaves it alone,
 * so repeats are found across runs until ResetProcessedList.
 */
#include "registration/registration_session.h"

#include "core/numbers.h"
#include "core/paths.h"
#include "tabfile/registration_file.h"

namespace planset {

void RegistrationSession::TakeSelection(const FileSelection& selection) {
  if (selection.confirmedPath.empty()) {
    lblFileName_ = kNoRasters;
    cmdOkEnabled_ = false;
    currentIndex_.reset();
    return;
  }
  BeginRun(selection.directory, selection.entries, selection.A);
}

void RegistrationSession::BeginRun(std::string directory, std::vector<FileEntry> entries,
                                   std::string pattern) {
  workDirectory_ = std::move(directory);
  workEntries_ = std::move(entries);
  workPattern_ = std::move(pattern);
  registeredCount_ = 0;
  SelectFirst();
}

void RegistrationSession::SelectFirst() {
  for (size_t i = 0; i < workEntries_.size(); ++i) {
    if (workEntries_[i].selected) {
      SetCurrentRaster(i);
      cmdOkEnabled_ = true;
      return;
    }
  }
  currentIndex_.reset();
  cmdOkEnabled_ = false;
}

// `p` must be an index into workEntries_. The registration file's path is derived from the
// raster's, so that one is set first.
void RegistrationSession::SetCurrentRaster(size_t p) {
  currentIndex_ = p;
  lblFileName_ = RasterPath(workDirectory_, workEntries_[p].name);
  Filreg_ = TabPathFor(lblFileName_);
  lblFilRegName_ = Filreg_;
}

bool RegistrationSession::PassOverCurrent() {
  if (!currentIndex_) return false;
  // A press answered Cancel counted its raster already, for the press that
  // was to follow it; the raster passed over is not registered.
  if (stayOnRaster_) {
    stayOnRaster_ = false;
    --registeredCount_;
  }
  for (size_t i = *currentIndex_ + 1; i < workEntries_.size(); ++i) {
    if (workEntries_[i].selected) {
      SetCurrentRaster(i);
      return true;
    }
  }
  // The last raster stays current, so the caller has to end its loop on false.
  return false;
}

PressResult RegistrationSession::RegisterNext(FileSystem& files, const SheetSettings& settings,
                                              bool transparent, const RepeatDecider& decide,
                                              std::optional<RasterPixels> pixels) {
  if (!currentIndex_) return {PressOutcome::kNoRaster, {}, {}};

  // What a failed write takes back, so that a retry is not asked about a
  // file that was never written.
  const int32_t countBefore = registeredCount_;
  const bool stayBefore = stayOnRaster_;
  const std::vector<ProcessedRaster> processedBefore = processed_;

  // A press answered kKeepCurrent has already counted this raster: from 4 it made 5, and the press
  // after it leaves 5.
  if (!stayOnRaster_) {
    ++registeredCount_;
  } else {
    stayOnRaster_ = false;
  }

  // The corner is compared as text made from the read numbers, the form in which processed_ stores
  // it.
  const std::string cY = CoordText(ReadNumber(settings.Y()));
  const std::string cX = CoordText(ReadNumber(settings.X()));

  auto decision = [&](CornerRepeat::Kind kind, std::string other) {
    CornerRepeat repeat{kind, lblFileName_, std::move(other)};
    RepeatDecision d = decide ? decide(repeat) : RepeatDecision::kSkip;
    // The same raster on its recorded corner has no third way.
    if (kind == CornerRepeat::Kind::kSameCorner && d == RepeatDecision::kKeepCurrent)
      d = RepeatDecision::kSkip;
    return d;
  };
  std::optional<RepeatDecision> step;
  // The corner is looked for first, the registration file only when no record holds the corner. So
  // this method adds no second record for a corner or for a file.
  for (const auto& e : processed_) {
    if (e.cornerY != cY || e.cornerX != cX) continue;
    if (e.tabPath == Filreg_) {
      step = decision(CornerRepeat::Kind::kSameCorner, {});
    } else {
      step = decision(CornerRepeat::Kind::kCornerOfAnother,
                      e.rasterPath.empty() ? e.tabPath : e.rasterPath);
    }
    break;
  }
  if (!step) {
    for (auto& e : processed_) {
      if (e.tabPath != Filreg_) continue;
      step = decision(CornerRepeat::Kind::kNewCorner, {});
      // On any other answer the record keeps its old corner, as the file is not rewritten.
      if (*step == RepeatDecision::kRegister) {
        e.cornerY = cY;
        e.cornerX = cX;
      }
      break;
    }
  }
  if (!step) {
    processed_.push_back({Filreg_, cY, cX, lblFileName_});
    step = RepeatDecision::kRegister;
  }

  PressResult result{PressOutcome::kWritten, {}, {}};
  if (*step == RepeatDecision::kKeepCurrent) {
    // Returns before the index moves, with the count left raised for the next press.
    stayOnRaster_ = true;
    return {PressOutcome::kStayed, {}, {}};
  }
  if (*step == RepeatDecision::kRegister) {
    RegistrationFileData data;
    data.rasterName = RasterNameForFile(Filreg_, workPattern_);
    data.X = ReadNumber(settings.X());
    data.Y = ReadNumber(settings.Y());
    data.Dx = ReadNumber(settings.Dx());
    data.Dy = ReadNumber(settings.Dy());
    data.W = pixels ? static_cast<double>(pixels->width) : ReadNumber(settings.YDpi());
    data.H = pixels ? static_cast<double>(pixels->height) : ReadNumber(settings.XDpi());
    data.transparent = transparent;
    Status st = WriteRegistrationFile(files, Filreg_, data, &result.warnings, &result.notDurable);
    if (!st.ok()) {
      registeredCount_ = countBefore;
      stayOnRaster_ = stayBefore;
      processed_ = processedBefore;
      // The index has not moved, so the same raster can be pressed again or passed over.
      return {PressOutcome::kWriteFailed, st, {}};
    }
  } else {
    // Takes back the count raised for this raster, by this press or by an earlier one answered
    // kKeepCurrent.
    --registeredCount_;
    result.outcome = PressOutcome::kSkipped;
  }

  command3Enabled_ = true;
  for (size_t i = *currentIndex_ + 1; i < workEntries_.size(); ++i) {
    if (workEntries_[i].selected) {
      SetCurrentRaster(i);
      return result;
    }
  }
  // The index still stands on the last raster; endsRun tells the caller to call EndRun, which
  // clears it.
  cmdOkEnabled_ = false;
  result.endsRun = true;
  return result;
}

// registeredCount_ and processed_ outlive the run, so the count can still be read afterwards.
void RegistrationSession::EndRun() {
  cmdOkEnabled_ = false;
  currentIndex_.reset();
  lblFileName_ = kNoRasters;
  lblFilRegName_ = kNoRaster;
}

void RegistrationSession::ResetProcessedList() {
  processed_.clear();
  command3Enabled_ = false;
}

void RegistrationSession::CornerChanged(bool fileYes) {
  // Only enables the button; false leaves it as it is.
  if (fileYes) cmdOkEnabled_ = true;
}

}  // namespace planset
