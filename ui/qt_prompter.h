// The Prompter of the window program: a modal message box with the given
// title, text, icon and buttons ("Да", "Нет", "Отмена", "OK").
//
// The text is shown as plain text: CR alone and CR LF both break the line,
// and indents and runs of blanks show as written. The box is as wide as its
// longest line and its title (with the title bar's buttons) need, so that
// neither is wrapped or cut; only a line wider than the screen wraps. The first button is the
// default (Enter); Esc and the close box answer with the last button of the
// set (OK, Нет, Отмена).
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/prompter.h"

class QMessageBox;

namespace planset::ui {

class QtPrompter : public Prompter {
 public:
  // Boxes are centred over `parent` (may be nullptr, or set later).
  explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  Answer Show(const std::string& title, const std::string& text, Icon icon,
              Buttons buttons) override;

  // The box Show would open, not yet shown, with each button's answer held
  // in its "answer" property (an int of Answer). For tests of the look.
  static QMessageBox* Build(const std::string& title, const std::string& text, Icon icon,
                            Buttons buttons, QWidget* parent);

 private:
  QPointer<QWidget> parent_;
};

}  // namespace planset::ui
