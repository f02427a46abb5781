// The one question asked before a bulk run starts, after its files are
// chosen: what the run will do, to how many files, with "Нет" the default
// answer ("Сдвинуть 6 файлов на X = +6125000, Y = +1458000?"). It stands
// beside each tool's own messages, which stay as they are; Нет ends the
// operation before anything is read or written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/prompter.h"
#include "tools/file_picker.h"
#include "tools/raster_type.h"
#include "tools/shift.h"
#include "workspace/zoom_action.h"

namespace planset {

inline constexpr std::string_view kRunQuestionTitle = "Подтверждение";

// "файл", "файла" or "файлов" after `count` (1 файл, 3 файла, 11 файлов,
// 21 файл): the accusative of "Сдвинуть N ...".
std::string FilesAccusative(size_t count);
// "файла" or "файлов" after "у" (у 1 файла, у 3 файлов, у 21 файла).
std::string FilesGenitive(size_t count);
// An offset with its sign: "+6125000", "-50.5", "0".
std::string SignedOffsetText(double value);

// "Сдвинуть 6 файлов на X = +6125000, Y = +1458000?"
std::string ShiftQuestionText(size_t files, ShiftOffsets offsets);
// "Установить у 6 файлов тип растра: TIF, прозрачный?" ("прежний" when the
// File lines stay, "непрозрачный" without the transparency lines).
std::string RasterTypeQuestionText(size_t files, RasterTypeChoice choice);
// "Перерегистрировать 6 файлов по каталогу C:\cat.txt?"
std::string ReregisterQuestionText(size_t files, std::string_view catalogPath);

// "Установить у 12 слоёв диапазон масштабов от 100 до 5000 (включён)?" for
// the zoom lines (layers) of a workspace; "(выключен)" for kTurnOff, nothing
// for kNone. The range as the boxes hold it.
std::string ZoomQuestionText(size_t layers, std::string_view minimumText,
                             std::string_view maximumText, ZoomAction action);

// Shows `text` as the run's question (question icon, Да/Нет, Нет the
// default): true for Да.
bool ConfirmRun(Prompter& prompter, const std::string& text);

// The shift's file selection followed by its question: the files `inner`
// picks, once the operator answers Да to ShiftQuestionText for them and
// `offsets`; Нет counts as a cancelled selection (the shift then reads and
// writes nothing).
class ConfirmedShiftPicker : public RegistrationFilePicker {
 public:
  ConfirmedShiftPicker(RegistrationFilePicker& inner, Prompter& prompter, ShiftOffsets offsets)
      : inner_(inner), prompter_(prompter), offsets_(offsets) {}
  std::optional<std::vector<std::string>> Pick() override;

 private:
  RegistrationFilePicker& inner_;
  Prompter& prompter_;
  ShiftOffsets offsets_;
};

}  // namespace planset
