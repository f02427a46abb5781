#include "ui/qt_prompter.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "core/message_text.h"

namespace planset::ui {
namespace {

QMessageBox::Icon BoxIcon(Icon icon) {
  switch (icon) {
    case Icon::kInformation: return QMessageBox::Information;
    case Icon::kQuestion: return QMessageBox::Question;
    case Icon::kExclamation: return QMessageBox::Warning;
    case Icon::kError: return QMessageBox::Critical;
    case Icon::kNone: break;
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
      return {{"Да", QMessageBox::YesRole, Answer::kYes}, {"Нет", QMessageBox::NoRole, Answer::kNo}};
    case Buttons::kYesNoCancel:
      return {{"Да", QMessageBox::YesRole, Answer::kYes},
              {"Нет", QMessageBox::NoRole, Answer::kNo},
              {"Отмена", QMessageBox::RejectRole, Answer::kCancel}};
    case Buttons::kOk: break;
  }
  return {{"OK", QMessageBox::AcceptRole, Answer::kOk}};
}

}  // namespace

QMessageBox* QtPrompter::Build(const std::string& title, const std::string& text, Icon icon,
                               Buttons buttons, QWidget* parent) {
  auto* box = new QMessageBox(parent);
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
  box->setDefaultButton(first);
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
