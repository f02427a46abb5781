#include "ui/coordinate_box.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>

namespace planset::ui {
namespace {

// The shortcuts the box's context menu names beside its entries (and
// Shift+Insert, Ctrl+Insert, Shift+Delete, which the platform binds to the
// same): they do what the entries do. Paste follows the paste rule; the
// others are the line edit's own and never bring in text that was not typed.
constexpr QKeySequence::StandardKey kOwnShortcuts[] = {
    QKeySequence::Cut,  QKeySequence::Copy,      QKeySequence::Undo,
    QKeySequence::Redo, QKeySequence::SelectAll,
};

// The paste entry of a line edit's standard context menu.
QAction* PasteAction(QMenu& menu) {
  const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
  for (QAction* action : menu.actions()) {
    if (action->objectName() == QLatin1String("edit-paste") ||
        (!pasteText.isEmpty() && action->text().startsWith(pasteText))) {
      return action;
    }
  }
  return nullptr;
}

}  // namespace

CoordinateBox::CoordinateBox(QWidget* parent) : QLineEdit(parent) {
  setAcceptDrops(false);
  setDragEnabled(false);
  SetEditable(!isReadOnly());
}

void CoordinateBox::SetEditable(bool editable) {
  setReadOnly(!editable);
  QPalette p = palette();
  const QPalette standard = QApplication::palette(this);
  p.setColor(QPalette::Base,
             editable ? standard.color(QPalette::Base) : standard.color(QPalette::Window));
  setPalette(p);
}

bool CoordinateBox::Paste(const QString& text) {
  if (isReadOnly()) return false;
  const std::optional<std::string> number = PastedNumber(box_, text.toStdString());
  // A refused paste leaves the box as it was, selection included.
  if (!number) return false;
  insert(QString::fromStdString(*number));
  return true;
}

void CoordinateBox::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->accept();
      emit enterPressed();
      return;
    }
    std::optional<StepKey> key;
    switch (event->key()) {
      case Qt::Key_Up:
        key = StepKey::kUp;
        break;
      case Qt::Key_Down:
        key = StepKey::kDown;
        break;
      case Qt::Key_PageUp:
        key = StepKey::kPageUp;
        break;
      case Qt::Key_PageDown:
        key = StepKey::kPageDown;
        break;
      default:
        break;
    }
    if (key) {
      event->accept();
      emit stepKeyPressed(*key);
      return;
    }
  }
  if (event->matches(QKeySequence::Paste)) {
    event->accept();
    Paste(QGuiApplication::clipboard()->text());
    return;
  }
  for (auto key : kOwnShortcuts) {
    if (event->matches(key)) {
      QLineEdit::keyPressEvent(event);
      return;
    }
  }
  // Delete is an editing key like the arrows, whatever character code the
  // platform attaches to it.
  if (event->key() != Qt::Key_Delete) {
    QString taken;
    bool changed = false;
    for (char32_t code : event->text().toUcs4()) {
      const std::optional<char32_t> c = TypedCharacter(box_, code);
      if (!c) {
        event->accept();
        return;
      }
      changed = changed || *c != code;
      taken += QString::fromUcs4(&*c, 1);
    }
    if (changed) {
      // A comma typed is the decimal point: the box gets the key of ".".
      QKeyEvent point(event->type(), Qt::Key_Period, event->modifiers(), taken,
                      event->isAutoRepeat(), static_cast<quint16>(event->count()));
      QLineEdit::keyPressEvent(&point);
      event->setAccepted(point.isAccepted());
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void CoordinateBox::mouseReleaseEvent(QMouseEvent* event) {
  const bool inside = rect().contains(event->position().toPoint());
  if (event->button() == Qt::MiddleButton) {
    // The middle button pastes the selection clipboard where there is one.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (inside && clipboard->supportsSelection()) {
      Paste(clipboard->text(QClipboard::Selection));
    }
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && inside) {
    setSelection(0, ClickSelectionLength(box_, static_cast<int>(text().size())));
  }
}

void CoordinateBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (QAction* paste = PasteAction(*menu)) {
    disconnect(paste, &QAction::triggered, nullptr, nullptr);
    connect(paste, &QAction::triggered, this,
            [this] { Paste(QGuiApplication::clipboard()->text()); });
  }
  menu->popup(event->globalPos());
}

void CoordinateBox::inputMethodEvent(QInputMethodEvent* event) {
  // An input method's text is taken as typed; its unfinished text is not shown.
  QInputMethodEvent filtered;
  filtered.setCommitString(
      QString::fromStdString(AcceptedPart(box_, event->commitString().toStdString())),
      event->replacementStart(), event->replacementLength());
  QLineEdit::inputMethodEvent(&filtered);
  event->accept();
}

void CoordinateBox::dragEnterEvent(QDragEnterEvent* event) { event->ignore(); }
void CoordinateBox::dragMoveEvent(QDragMoveEvent* event) { event->ignore(); }
void CoordinateBox::dropEvent(QDropEvent* event) { event->ignore(); }

void CoordinateBox::focusOutEvent(QFocusEvent* event) {
  const int start = selectionStart();
  const int length = static_cast<int>(selectedText().size());
  QLineEdit::focusOutEvent(event);
  if (keepsSelection_ && start >= 0 && length > 0 && !hasSelectedText()) {
    setSelection(start, length);
  }
}

}  // namespace planset::ui
