// The one way in which an operation shows a modal message and receives the
// answer, and the platform's open and save dialogs.
//
// Texts are UTF-8 and passed exactly as the system words them, leading and
// trailing blanks included; lines are joined by CR alone or by CR LF as each
// message has it. The window shows both as line breaks.
#pragma once

#include <string>
#include <vector>

namespace planset {

enum class Icon { kNone, kInformation, kQuestion, kExclamation, kError };
// kYesNoDefaultNo: Да and Нет with Нет the default (Enter answers Нет): a
// question before a run that rewrites many files.
enum class Buttons { kOk, kYesNo, kYesNoCancel, kYesNoDefaultNo };
enum class Answer { kOk, kYes, kNo, kCancel };

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Shows the message modally and returns the button pressed. Closing the
  // box without a button counts as the last button of the set (OK, No,
  // Cancel).
  virtual Answer Show(const std::string& title, const std::string& text, Icon icon,
                      Buttons buttons) = 0;
};

class FileDialog {
 public:
  virtual ~FileDialog() = default;
  // The open dialog, with `title` saying which files it wants. `filter` is
  // the system's filter text: pairs of a description and a pattern joined by
  // "|", the pairs joined by "|" too ("Файлы MapInfo(*.Tab) |*.Tab"). Returns
  // the chosen full paths in the order of the selection; none when the
  // operator cancelled. Without `multiSelect` at most one path.
  virtual std::vector<std::string> Open(const std::string& title, const std::string& filter,
                                        bool multiSelect) = 0;
  // The save dialog, with `title` saying what is saved: the chosen path, or
  // an empty text when cancelled. It asks no question before an existing
  // file is replaced.
  virtual std::string Save(const std::string& title, const std::string& filter) = 0;
};

}  // namespace planset
