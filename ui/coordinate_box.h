// A text box of the coordinate entry (X, Y, Dx, Dy): a line edit that takes
// nothing but the characters its keystroke filter lets pass, however they
// arrive — typed, pasted from the context menu or by the middle button,
// dropped, or committed by an input method — and that selects its text from
// the first character when clicked.
//
// The clipboard shortcuts (paste, cut, copy, undo, redo, select all) are
// discarded like every other control code.
#pragma once

#include <QLineEdit>

#include "core/coordinate_entry.h"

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

  // Inserts `text` at the cursor as a paste does: only the characters that
  // the filter lets pass, replacing the selection. Nothing in a read-only box.
  void InsertAccepted(const QString& text);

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
