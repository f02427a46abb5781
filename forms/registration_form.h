// The main window's conversation around sheet registration: the hint before
// the raster selection, the questions about a raster or corner met again,
// the messages after a failed write and at the end of the run. The session
// (registration/registration_session.h) holds the run and asks no one; this
// turns the operator's answers into its decisions and its outcomes into the
// window's messages.
#pragma once

#include <optional>

#include "core/file/file.h"
#include "core/file_selection.h"
#include "core/prompter.h"
#include "registration/raster_press.h"
#include "registration/registration_session.h"
#include "registration/sheet_settings.h"

namespace planset {

// The operator's answer to a repeat's question, as the press's decision:
// Yes registers, No passes over, Cancel keeps the raster current. The
// questions, in the window's words:
// - kSameCorner: "Повторная регистрация!", no icon, Yes/No: "Повтор растра с
//   прежними координатами! Регистрировать? (Да/Нет->Пропустить)";
// - kCornerOfAnother: "Сообщение о совпадении координат!", question icon,
//   Yes/No/Cancel: "Совпадение координат у разных растров! Регистрировать?
//   (Да/Нет->Пропустить/Отмена->Изменить)", CR LF, "Этот угол уже у растра "
//   and the other raster's path;
// - kNewCorner: "Повторная регистрация растра!", question icon,
//   Yes/No/Cancel: "Изменить координаты? (Да/Нет->Пропустить/Отмена->Изменить)".
RepeatDecision AskAboutRepeat(const CornerRepeat& repeat, Prompter& prompter);

class RegistrationForm {
 public:
  // `session` and `files` must outlive the form.
  RegistrationForm(RegistrationSession& session, FileSystem& files)
      : session_(session), files_(files) {}

  // The raster selection (cmdShowFilDial): the hint "Выбор растров" (when
  // `podsk`, once a program run), the dialog in raster mode, its outcome
  // taken by the session.
  void SelectRasters(FileSelectionDialog& dialog, FileSelection& selection, Prompter& prompter,
                     bool podsk);
  // The press of the registration button (CmdOk), its questions and
  // messages through `prompter`: a failed write "Ошибка записи на диск!"
  // (or, for a raster name outside Windows-1251, "Сообщение об ошибке!");
  // after the run's last raster "Конец регистрации!" with the count.
  PressResult RegisterNext(const SheetSettings& settings, bool transparent, Prompter& prompter,
                           std::optional<RasterPixels> pixels = std::nullopt);
  // The same with the raster check's plan for the current raster: a raster
  // the plan refuses is not pressed (kNoRaster, the session unchanged).
  PressResult RegisterNext(const SheetSettings& settings, bool transparent, Prompter& prompter,
                           const raster::RasterPressPlan& plan);

  bool selectionHintShown() const { return selectionHintShown_; }

 private:
  RegistrationSession& session_;
  FileSystem& files_;
  bool selectionHintShown_ = false;
};

}  // namespace planset
