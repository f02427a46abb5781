#include "registration/registration_session.h"

#include "core/numbers.h"
#include "core/paths.h"
#include "tabfile/registration_file.h"

namespace planset {

void RegistrationSession::SelectRasters(FileSelectionDialog& dialog, FileSelection& selection,
                                        Prompter& prompter, bool podsk) {
  if (podsk && !selectionHintShown_) {
    prompter.Show("Выбор растров",
                  "          Для регистрации растров укажите директорию. \r\n"
                  "Выбор растров производите используя клавиши Shift и Ctrl.",
                  Icon::kInformation, Buttons::kOk);
    selectionHintShown_ = true;
  }
  dialog.Run(DialogMode::kRasters, selection);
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
  return false;
}

PressResult RegistrationSession::RegisterNext(const SheetSettings& settings, bool transparent,
                                              Prompter& prompter, std::optional<RasterPixels> pixels) {
  if (!currentIndex_) return {PressOutcome::kNoRaster, {}, {}};

  // What a failed write takes back, so that a retry is not asked about a
  // file that was never written.
  const int32_t countBefore = registeredCount_;
  const bool stayBefore = stayOnRaster_;
  const std::vector<ProcessedRaster> processedBefore = processed_;

  if (!stayOnRaster_) {
    ++registeredCount_;
  } else {
    stayOnRaster_ = false;
  }

  const std::string cY = CoordText(ReadNumber(settings.Y()));
  const std::string cX = CoordText(ReadNumber(settings.X()));

  enum class Step { kWrite, kSkip, kStay };
  std::optional<Step> step;
  for (const auto& e : processed_) {
    if (e.cornerY != cY || e.cornerX != cX) continue;
    if (e.tabPath == Filreg_) {
      Answer a = prompter.Show("Повторная регистрация!",
                               "Повтор растра с прежними координатами! Регистрировать? "
                               "(Да/Нет->Пропустить)",
                               Icon::kNone, Buttons::kYesNo);
      step = a == Answer::kYes ? Step::kWrite : Step::kSkip;
    } else {
      // The other raster is named, so that the operator knows which sheet
      // holds the corner already.
      Answer a = prompter.Show("Сообщение о совпадении координат!",
                               std::string("Совпадение координат у разных растров! Регистрировать? "
                                           "(Да/Нет->Пропустить/Отмена->Изменить)") +
                                   "\r\nЭтот угол уже у растра " + (e.rasterPath.empty() ? e.tabPath : e.rasterPath),
                               Icon::kQuestion, Buttons::kYesNoCancel);
      step = a == Answer::kYes ? Step::kWrite : a == Answer::kNo ? Step::kSkip : Step::kStay;
    }
    break;
  }
  if (!step) {
    for (auto& e : processed_) {
      if (e.tabPath != Filreg_) continue;
      Answer a = prompter.Show("Повторная регистрация растра!",
                               "Изменить координаты? (Да/Нет->Пропустить/Отмена->Изменить)",
                               Icon::kQuestion, Buttons::kYesNoCancel);
      if (a == Answer::kYes) {
        e.cornerY = cY;
        e.cornerX = cX;
      }
      step = a == Answer::kYes ? Step::kWrite : a == Answer::kNo ? Step::kSkip : Step::kStay;
      break;
    }
  }
  if (!step) {
    processed_.push_back({Filreg_, cY, cX, lblFileName_});
    step = Step::kWrite;
  }

  PressResult result{PressOutcome::kWritten, {}, {}};
  if (*step == Step::kStay) {
    stayOnRaster_ = true;
    return {PressOutcome::kStayed, {}, {}};
  }
  if (*step == Step::kWrite) {
    RegistrationFileData data;
    data.rasterName = RasterNameForFile(Filreg_, workPattern_);
    data.X = ReadNumber(settings.X());
    data.Y = ReadNumber(settings.Y());
    data.Dx = ReadNumber(settings.Dx());
    data.Dy = ReadNumber(settings.Dy());
    data.W = pixels ? static_cast<double>(pixels->width) : ReadNumber(settings.YDpi());
    data.H = pixels ? static_cast<double>(pixels->height) : ReadNumber(settings.XDpi());
    data.transparent = transparent;
    Status st = WriteRegistrationFile(Filreg_, data, &result.warnings);
    if (!st.ok()) {
      registeredCount_ = countBefore;
      stayOnRaster_ = stayBefore;
      processed_ = processedBefore;
      if (st.code() == Status::Code::kInvalidInput) {
        prompter.Show("Сообщение об ошибке!",
                      "Имя растра " + data.rasterName +
                          " содержит знаки, которых нет в кодировке Windows-1251.\r"
                          "Файл регистрации не записан: переименуйте растр.",
                      Icon::kError, Buttons::kOk);
      } else if (st.code() == Status::Code::kBusy) {
        // Held open by another program, or rewritten by another run.
        prompter.Show("Ошибка записи на диск!", Filreg_ + " - занят другой программой", Icon::kError,
                      Buttons::kOk);
      } else {
        prompter.Show("Ошибка записи на диск!",
                      "Невозможно записать файл по указаному пути. Или это CD-диск,\r"
                      "или диск защищен от записи",
                      Icon::kError, Buttons::kOk);
      }
      return {PressOutcome::kWriteFailed, st, {}};
    }
  } else {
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
  EndRun(prompter);
  return result;
}

void RegistrationSession::EndRun(Prompter& prompter) {
  cmdOkEnabled_ = false;
  prompter.Show("Конец регистрации!",
                "Зарегистрировано - " + IntText(registeredCount_) + " растров.",
                Icon::kInformation, Buttons::kOk);
  currentIndex_.reset();
  lblFileName_ = kNoRasters;
  lblFilRegName_ = kNoRaster;
}

void RegistrationSession::ResetProcessedList() {
  processed_.clear();
  command3Enabled_ = false;
}

void RegistrationSession::CornerChanged(bool fileYes) {
  if (fileYes) cmdOkEnabled_ = true;
}

}  // namespace planset
