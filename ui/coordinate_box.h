// A text box of the coordinate entry (X, Y, Dx, Dy): a line edit that takes
// nothing but the characters its keystroke filter lets pass, typed or
// committed by an input method (a "," as the decimal point "."); a paste
// from the context menu, by its shortcut (Ctrl+V, Shift+Insert) or by the
// middle button is taken only as a whole plain number (PastedNumber) and
// refused otherwise; nothing can be dropped. A click selects its text from
// the first character. Up, Down, Page Up and Page Down are handed to the
// window (stepKeyPressed), in a read-only box too, and so is Enter
// (enterPressed).
//
// The other shortcuts the context menu names (cut, copy, undo, redo, select
// all) do what its entries do.
#pragma once

#include <QLineEdit>

#include "forms/coordinate_entry.h"

namespace planset::ui {

class CoordinateBox : public QLineEdit {
  Q_OBJECT

 public:
  explicit CoordinateBox(QWidget* parent = nullptr);

  // Which box this is; X until set.
  void SetBox(EntryBox box) { box_ = box; }
  EntryBox box() const { return box_; }

  // Keeps the selection shown when the box loses the focus (Dx).
  void SetKeepsSelection(bool keep) { keepsSelection_ = keep; }

  // Makes the box take typing or not, and look so: a read-only box has the
  // window's background instead of the white of a box that can be typed
  // into (and, being read-only, no text cursor).
  void SetEditable(bool editable);

  // A paste of `text`: its plain number (PastedNumber) replaces the
  // selection, or is inserted at the cursor; any other text changes nothing.
  // Nothing in a read-only box. True when the number was taken.
  bool Paste(const QString& text);

 signals:
  // A step key was pressed without modifiers; the window decides what it
  // steps (StepForKey).
  void stepKeyPressed(planset::StepKey key);
  // Enter was pressed without modifiers (the main window presses
  // Регистрация).
  void enterPressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  EntryBox box_ = EntryBox::kX;
  bool keepsSelection_ = false;
};

}  // namespace planset::ui
