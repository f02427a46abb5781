// The main window's and frmRash's conversation around the shift and the
// raster type change: the questions that fill the run's policy, the
// messages that tell its outcome, the once-a-program-run instructions. The
// runs themselves are the library's (RunShift, RunRasterTypeChange).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/prompter.h"
#include "core/run_context.h"
#include "core/run_outcome.h"
#include "tools/file_picker.h"
#include "tools/raster_type.h"
#include "tools/shift.h"
#include "tools/tab_run.h"
#include "tools/tool_flags.h"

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
                        std::string_view yText, Prompter& prompter,
                        RegistrationFilePicker& picker);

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

}  // namespace planset
