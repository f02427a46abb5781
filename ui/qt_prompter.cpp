#include "ui/qt_prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <memory>

#include "forms/message_text.h"

namespace planset::ui {
namespace {

QMessageBox::Icon BoxIcon(Icon icon) {
  switch (icon) {
    case Icon::kInformation:
      return QMessageBox::Information;
    case Icon::kQuestion:
      return QMessageBox::Question;
    case Icon::kExclamation:
      return QMessageBox::Warning;
    case Icon::kError:
      return QMessageBox::Critical;
    case Icon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

struct ButtonSpec {
  const char* caption;
  QMessageBox::ButtonRole role;
  Answer answer;
};

std::vector<ButtonSpec> ButtonsOf(Buttons buttons) {
  switch (buttons) {
    case Buttons::kYesNo:
    case Buttons::kYesNoDefaultNo:
      return {{"Да", QMessageBox::YesRole, Answer::kYes},
              {"Нет", QMessageBox::NoRole, Answer::kNo}};
    case Buttons::kYesNoCancel:
      return {{"Да", QMessageBox::YesRole, Answer::kYes},
              {"Нет", QMessageBox::NoRole, Answer::kNo},
              {"Отмена", QMessageBox::RejectRole, Answer::kCancel}};
    case Buttons::kOk:
      break;
  }
  return {{"OK", QMessageBox::AcceptRole, Answer::kOk}};
}

// Room a window manager's title bar takes beside the title: the window's
// icon and its close, minimize and maximize buttons, with margins.
constexpr int kTitleBarExtras = 150;

// A message box as wide as its longest line and its title need. The
// toolkit's own box wraps a text wider than about 500 pixels, and then
// breaks inside a token such as "(Да/Нет->Пропустить)", and it leaves only
// some 50 pixels beside the title, so that a title bar with its buttons
// cuts the title short.
class FittedMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  // The toolkit sizes the box when it is shown and at each layout request;
  // each time, this sizing follows.
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    Fit();
  }
  bool event(QEvent* event) override {
    const bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible()) Fit();
    return handled;
  }

 private:
  void Fit() {
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr || layout() == nullptr) return;
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const int screenWidth = s != nullptr ? s->availableGeometry().width() : 1920;
    // Every line whole; only a line wider than the screen is wrapped.
    label->setWordWrap(false);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->activate();
    int width = layout()->totalMinimumSize().width();
    if (width > screenWidth) {
      label->setWordWrap(true);
      width = screenWidth;
    }
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int titleWidth =
        QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarExtras;
    width = std::min(std::max(width, titleWidth), screenWidth);
    layout()->activate();
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : layout()->totalMinimumSize().height();
    setFixedSize(width, height);
    // The requests these changes raised are answered already.
    QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
  }
};

}  // namespace

QMessageBox* QtPrompter::Build(const std::string& title, const std::string& text, Icon icon,
                               Buttons buttons, QWidget* parent) {
  auto* box = new FittedMessageBox(parent);
  box->setWindowTitle(QString::fromStdString(title));
  box->setTextFormat(Qt::PlainText);
  box->setText(QString::fromStdString(MessageDisplayText(text)));
  box->setIcon(BoxIcon(icon));
  QPushButton* first = nullptr;
  QPushButton* last = nullptr;
  for (const ButtonSpec& spec : ButtonsOf(buttons)) {
    QPushButton* b = box->addButton(QString::fromUtf8(spec.caption), spec.role);
    b->setProperty("answer", static_cast<int>(spec.answer));
    if (first == nullptr) first = b;
    last = b;
  }
  box->setDefaultButton(buttons == Buttons::kYesNoDefaultNo ? last : first);
  box->setEscapeButton(last);
  return box;
}

Answer QtPrompter::Show(const std::string& title, const std::string& text, Icon icon,
                        Buttons buttons) {
  std::unique_ptr<QMessageBox> box(Build(title, text, icon, buttons, parent_.data()));
  box->exec();
  QAbstractButton* clicked = box->clickedButton();
  if (clicked == nullptr) clicked = box->escapeButton();
  return static_cast<Answer>(clicked->property("answer").toInt());
}

}  // namespace planset::ui
