// The platform's open and save dialogs (the main window's CommonDialog1),
// as the FileDialog of the logic.
//
// The system's filter text ("Файлы MapInfo(*.Tab) |*.Tab") becomes the
// dialog's list of file types; names match their pattern whatever the letter
// case, so "*.Tab" also offers A.TAB and a.tab.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/prompter.h"

namespace planset::ui {

class QtFileDialog : public FileDialog {
 public:
  explicit QtFileDialog(QWidget* parent = nullptr) : parent_(parent) {}

  std::vector<std::string> Open(const std::string& title, const std::string& filter,
                                bool multiSelect) override;
  std::string Save(const std::string& title, const std::string& filter) override;

  // The filter text in the dialog's form: "description (patterns)" per
  // pair, joined by ";;"; the patterns are separated by blanks.
  static QString NameFilters(const std::string& filter);

 private:
  QPointer<QWidget> parent_;
};

}  // namespace planset::ui
