/*
 * Puts the operator's side of registration around the session: it shows the boxes, turns the
 * answers into decisions and reports how each press ended. SelectRasters fills the session, then
 * each RegisterNext handles one press, with AskAboutRepeat called back from inside it when a
 * raster or corner is met again. The run's state stays in the session; the form itself keeps only
 * whether the hint was shown.
 */
#include "forms/registration_form.h"

#include <string>

#include "core/numbers.h"
#include "tabfile/registration_file.h"

namespace planset {

RepeatDecision AskAboutRepeat(const CornerRepeat& repeat, Prompter& prompter) {
  // Serves the three-button boxes: whatever is neither Yes nor No becomes kKeepCurrent, so the
  // raster is not passed over without a clear No.
  auto of = [](Answer a) {
    return a == Answer::kYes  ? RepeatDecision::kRegister
           : a == Answer::kNo ? RepeatDecision::kSkip
                              : RepeatDecision::kKeepCurrent;
  };
  switch (repeat.kind) {
    // This box has no Cancel, so it cannot go through `of`: an answer other than Yes has to mean
    // skip here, not keep the raster current.
    case CornerRepeat::Kind::kSameCorner:
      return prompter.Show("Повторная регистрация!",
                           "Повтор растра с прежними координатами! Регистрировать? "
                           "(Да/Нет->Пропустить)",
                           Icon::kNone, Buttons::kYesNo) == Answer::kYes
                 ? RepeatDecision::kRegister
                 : RepeatDecision::kSkip;
    case CornerRepeat::Kind::kCornerOfAnother:
      // The other raster is named, so that the operator knows which sheet
      // holds the corner already.
      return of(prompter.Show("Сообщение о совпадении координат!",
                              std::string("Совпадение координат у разных растров! Регистрировать? "
                                          "(Да/Нет->Пропустить/Отмена->Изменить)") +
                                  "\r\nЭтот угол уже у растра " + repeat.otherRaster,
                              Icon::kQuestion, Buttons::kYesNoCancel));
    case CornerRepeat::Kind::kNewCorner:
      return of(prompter.Show("Повторная регистрация растра!",
                              "Изменить координаты? (Да/Нет->Пропустить/Отмена->Изменить)",
                              Icon::kQuestion, Buttons::kYesNoCancel));
  }
  // Reached only when `kind` holds none of the values above; the raster is then skipped rather
  // than registered unasked.
  return RepeatDecision::kSkip;
}

void RegistrationForm::SelectRasters(FileSelectionDialog& dialog, FileSelection& selection,
                                     Prompter& prompter, bool podsk) {
  // The flag is set only when the box was really shown, so a first call without `podsk` still
  // leaves the hint for a later one.
  if (podsk && !selectionHintShown_) {
    prompter.Show("Выбор растров",
                  "          Для регистрации растров укажите директорию. \r\n"
                  "Выбор растров производите используя клавиши Shift и Ctrl.",
                  Icon::kInformation, Buttons::kOk);
    selectionHintShown_ = true;
  }
  // The selection goes to the session however the dialog ended; nothing here looks for a cancel,
  // so that has to be read from `selection` itself.
  dialog.Run(DialogMode::kRasters, selection);
  session_.TakeSelection(selection);
}

PressResult RegistrationForm::RegisterNext(const SheetSettings& settings, bool transparent,
                                           Prompter& prompter, std::optional<RasterPixels> pixels) {
  // Taken before the press, so that the message names the raster this press was about. Filreg is
  // asked only while there is a current raster; otherwise the name stays empty.
  const std::string rasterName =
      session_.currentIndex() ? RasterNameForFile(session_.Filreg(), session_.workPattern()) : "";
  // The callback holds `prompter` by reference, so it must not be kept beyond this call.
  PressResult pressed = session_.RegisterNext(
      files_, settings, transparent,
      [&prompter](const CornerRepeat& repeat) { return AskAboutRepeat(repeat, prompter); }, pixels);
  // The status code picks the advice: a name the code page cannot hold calls for renaming, a busy
  // file is named in full, and other failures get the general text about the disk.
  if (pressed.outcome == PressOutcome::kWriteFailed) {
    if (pressed.status.code() == Status::Code::kInvalidInput) {
      prompter.Show("Сообщение об ошибке!",
                    "Имя растра " + rasterName +
                        " содержит знаки, которых нет в кодировке Windows-1251.\r"
                        "Файл регистрации не записан: переименуйте растр.",
                    Icon::kError, Buttons::kOk);
    } else if (pressed.status.code() == Status::Code::kBusy) {
      // Held open by another program, or rewritten by another run.
      prompter.Show("Ошибка записи на диск!", session_.Filreg() + " - занят другой программой",
                    Icon::kError, Buttons::kOk);
    } else {
      prompter.Show("Ошибка записи на диск!",
                    "Невозможно записать файл по указаному пути. Или это CD-диск,\r"
                    "или диск защищен от записи",
                    Icon::kError, Buttons::kOk);
    }
  }
  // Tested apart from the write failure, so a press that both fails and ends the run shows two
  // boxes, the error first. The count is read for the message before EndRun closes the run.
  if (pressed.endsRun) {
    prompter.Show("Конец регистрации!",
                  "Зарегистрировано - " + IntText(session_.registeredCount()) + " растров.",
                  Icon::kInformation, Buttons::kOk);
    session_.EndRun();
  }
  return pressed;
}

PressResult RegistrationForm::RegisterNext(const SheetSettings& settings, bool transparent,
                                           Prompter& prompter,
                                           const raster::RasterPressPlan& plan) {
  // Returns before the session is asked anything and without a box, so the caller has to tell the
  // operator why the raster was refused.
  if (plan.refused) return {PressOutcome::kNoRaster, {}, {}};
  return RegisterNext(settings, transparent, prompter, plan.pixels);
}

}  // namespace planset
