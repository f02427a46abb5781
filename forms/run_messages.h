// The windows' messages shared by the runs of the shift and the raster type
// change (forms/tool_runs.h).
#pragma once

#include <string>
#include <string_view>

#include "core/prompter.h"
#include "core/status.h"

namespace planset {

inline constexpr std::string_view kErrorTitle = "Сообщение об ошибке!";
inline constexpr std::string_view kInformationTitle = "Информация!";

// The file's full path directly followed by " - неизвестный тип файла!".
std::string UnrecognisedFileText(std::string_view path);

// "Ошибка записи на диск!", error icon, OK:
// "Снимите с файлов атрибут < Только чтение >".
void ShowReplaceFailure(Prompter& prompter);

// "Ошибка записи на диск!", error icon, OK: the file's full path, " - не
// записан: " and what the machine lacks (MachineFaultText), for a run that
// ends because the disk is full, the file system is read-only or no
// descriptor or memory is left.
void ShowMachineFault(Prompter& prompter, std::string_view path, const Status& failure);

// "Окончание работы!", information icon, OK: "Перезаписано файлов - " and
// the count.
void ShowEndOfRun(Prompter& prompter, int rewritten);

}  // namespace planset
