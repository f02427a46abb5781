/*
 * Builds the fixed texts that bulk runs show through the prompter; the answers are ignored, so no
 * message here changes the course of a run.
 */
#include "forms/run_messages.h"

#include "core/file/file.h"
#include "core/numbers.h"

namespace planset {

std::string UnrecognisedFileText(std::string_view path) {
  return std::string(path) + " - неизвестный тип файла!";
}

void ShowReplaceFailure(Prompter& prompter) {
  prompter.Show("Ошибка записи на диск!", "Снимите с файлов атрибут < Только чтение >",
                Icon::kError, Buttons::kOk);
}

// Unlike ShowReplaceFailure, this names the file and takes the reason from `failure`, so the
// status must be the one that stopped the run.
void ShowMachineFault(Prompter& prompter, std::string_view path, const Status& failure) {
  prompter.Show("Ошибка записи на диск!",
                std::string(path) + " - не записан: " + MachineFaultText(failure), Icon::kError,
                Buttons::kOk);
}

void ShowEndOfRun(Prompter& prompter, int rewritten) {
  prompter.Show("Окончание работы!", "Перезаписано файлов - " + IntText(rewritten),
                Icon::kInformation, Buttons::kOk);
}

}  // namespace planset
