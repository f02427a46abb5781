// The main window's and frmRash's conversation around the registration-file
// tools (the shift, the raster type change, the re-registration and the
// catalog export): the questions that fill the run's policy, the messages
// that tell its outcome, the once-a-program-run instructions and flags
// (ToolFlags). The runs themselves are the library's (RunShift,
// RunRasterTypeChange, RunReregister, ExportCatalogFiles).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/prompter.h"
#include "core/run_context.h"
#include "core/run_outcome.h"
#include "forms/tool_flags.h"
#include "tools/catalog_export.h"
#include "tools/file_picker.h"
#include "tools/raster_type.h"
#include "tools/reregister.h"
#include "tools/shift.h"
#include "tools/tab_run.h"

namespace planset {

// The shift over `paths` (UTF-8), in order, with its messages:
// - a file refused by the header test or failing before its replacement:
//   the question "Сообщение об ошибке!" (error icon, Yes/No) with the path,
//   " - неизвестный тип файла!", CR, CR, "                     Продолжить?";
//   Yes goes on with the next path; No ends the run, after the end-of-run
//   message when at least one file was rewritten;
// - a file whose copy cannot take its place (read-only): the
//   replacement-failure message, and the run ends without end-of-run message;
// - after the last path: the end-of-run message with the count, also 0.
RunOutcome ShiftFiles(RunContext& context, const std::vector<std::string>& paths,
                      ShiftOffsets offsets, Prompter& prompter);

// Whether the shift's end-of-run message follows `result`: after the last
// file, and after a stop at a file the run could not take (No to the
// question, or the command line's --stop-on-refusal) when files were
// rewritten before it; never after the replacement failure.
bool ShiftEndsWithSummary(const TabRunResult& result);

// The shift with the offsets of the X and Y box texts: both 0: the
// no-offset message, and end; otherwise `picker` asks for the files (the
// window hides itself meanwhile), cancelled: end; then ShiftFiles over the
// chosen paths. The result's `end` is kNotStarted when it ended before
// ShiftFiles.
RunOutcome ShiftPickedFiles(RunContext& context, std::string_view xText, std::string_view yText,
                            Prompter& prompter, RegistrationFilePicker& picker);

// The whole operation behind the menu entry `Sist` (the main window's
// Sist_Sist): on the first call of the program run (flags.shiftHintShown
// false) the instructions message, shiftHintShown becomes true, and nothing
// else (end kNotStarted); on every later call ShiftPickedFiles.
RunOutcome ShiftRasters(RunContext& context, ToolFlags& flags, std::string_view xText,
                        std::string_view yText, Prompter& prompter, RegistrationFilePicker& picker);

// Calls around the run's end-of-run message: frmRash hides itself before it,
// the main window shows itself after it. Either may be empty.
struct RunHooks {
  std::function<void()> beforeSummary;
  std::function<void()> afterSummary;
};

// The run behind "Установить" over `paths` (UTF-8), in order:
// - a file refused by the header test: "Сообщение об ошибке!", exclamation
//   icon, OK, the path and " - неизвестный тип файла!"; the run goes on;
// - any other failure (a file that cannot be read, shorter than six lines, a
//   copy that cannot be written, a read-only file): the replacement-failure
//   message, and the run ends at once (end kStopped, no hooks called, no
//   end-of-run message; frmRash stays open);
// - after the last path: beforeSummary, the end-of-run message with the
//   count, afterSummary (end kCompleted).
RunOutcome ChangeRasterType(RunContext& context, const std::vector<std::string>& paths,
                            RasterTypeChoice choice, Prompter& prompter,
                            const RunHooks& hooks = {});

// The re-registration over `registrationPaths` and the catalog at
// `catalogPath` (all UTF-8), once both have been chosen (RunReregister with
// the window's rules: a file that is no raster table, cannot be read or is
// read-only is passed over; a catalog error or a copy that cannot be
// written ends the run), with its messages:
// - the catalog cannot be read: "Сообщение об ошибке!" (error icon) with
//   the path and " - не удалось прочитать каталог координат!", Flag1 set,
//   end;
// - a catalog format error: "Сообщение об ошибке!", error icon,
//   "Не правильный формат каталога координат!", CR,
//   "Формат: №/Назв    X1    Y1    X2    Y2"; no temporary file can be
//   written: "Ошибка записи на диск!", error icon, the path and
//   " - не удалось записать временный файл!"; either sets Flag1 and ends the
//   run, unless it was the last file;
// - after the last file: "Сообщение о завершении!", "Перезаписано - N
//   файлов,", CR, "пропущено - M файлов."; Flag2 becomes true.
RunOutcome ReregisterFiles(RunContext& context, const std::vector<std::string>& registrationPaths,
                           const std::string& catalogPath, ToolFlags& flags, Prompter& prompter);

// Whether the re-registration's completion message follows `result`: after
// the last file, also when the run stopped at it (a catalog error, a copy
// that could not be written); never after an unreadable catalog, a batch
// that could not be made durable or a stop request.
bool ReregisterEndsWithSummary(const ReregisterResult& result);

// The titles of the re-registration's two open dialogs.
inline constexpr std::string_view kReregisterOpenTitle = "Файлы регистрации для перепривязки";
inline constexpr std::string_view kReregisterCatalogTitle =
    "Каталог координат для перепривязки (старые и новые координаты)";

// The operation behind the menu entry `Iz_Text`: Flag1 becomes false; while
// Flag2 is false the information message "Информация!"; the open dialog for
// the registration files (kReregisterOpenTitle, kTabFilter, multiple
// choice), then for the catalog (kReregisterCatalogTitle, kTextFilter, one
// file); either cancelled: end with nothing changed; then the run's
// question (forms/run_questions.h: the number of files and the catalog, Нет
// the default), Нет: end with nothing changed; then `beforeRun` with the
// catalog's path (the run's journal is started there; false: end with
// nothing changed), then ReregisterFiles.
RunOutcome ReregisterFromCatalog(RunContext& context, ToolFlags& flags, Prompter& prompter,
                                 FileDialog& dialog,
                                 const std::function<bool(const std::string&)>& beforeRun = {});

// The end message of a successful export: "Сообщение об успешном
// завершении!", information icon, OK, "Усё!".
void ShowExportDone(Prompter& prompter);

// The operation behind the menu entry `Priv_Text`:
// 1. while flags.Flag1 is false, the information message "Информация!";
// 2. the open dialog (kExportOpenTitle, kTabFilter, multiple choice);
//    cancelled: end;
// 3. one file: it is opened first (a fault ends the operation silently),
//    then the save dialog (kExportSaveTitle, kTextFilter); several files: the save dialog
//    first; cancelled: end;
// 4. `beforeRun` with the catalog's path (the run's journal is started
//    there; false: end, nothing written); the catalog is written
//    (ExportCatalogFiles; a fault ends the operation silently, Flag1 as it
//    was);
// 5. "Сообщение об успешном завершении!" / "Усё!", and Flag1 becomes true.
ExportOutcome ExportCatalog(RunContext& context, ToolFlags& flags, Prompter& prompter,
                            FileDialog& dialog,
                            const std::function<bool(const std::string&)>& beforeRun = {});

}  // namespace planset
