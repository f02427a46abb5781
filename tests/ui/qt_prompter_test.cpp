// The message box of the window program: buttons, icon, text, and the
// answer for each way of closing it.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "ui/qt_prompter.h"

using planset::Answer;
using planset::Buttons;
using planset::Icon;
using planset::ui::QtPrompter;

namespace {

// Runs `act` on the message box once it is open.
void WhenOpen(std::function<void(QMessageBox&)> act) {
  QTimer::singleShot(0, [act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      WhenOpen(act);  // not shown yet: look again on the next turn
      return;
    }
    act(*box);
  });
}

QAbstractButton* ButtonNamed(QMessageBox& box, const QString& caption) {
  for (QAbstractButton* b : box.buttons()) {
    if (b->text() == caption) return b;
  }
  return nullptr;
}

}  // namespace

class QtPrompterTest : public QObject {
  Q_OBJECT

 private slots:
  void buttonSetsInOrderWithTheLastAsEscape() {
    struct Case {
      Buttons buttons;
      QStringList captions;
      Answer escape;
      QString defaultCaption;
    } cases[] = {
        {Buttons::kOk, {"OK"}, Answer::kOk, "OK"},
        {Buttons::kYesNo, {"Да", "Нет"}, Answer::kNo, "Да"},
        {Buttons::kYesNoCancel, {"Да", "Нет", "Отмена"}, Answer::kCancel, "Да"},
        {Buttons::kYesNoDefaultNo, {"Да", "Нет"}, Answer::kNo, "Нет"},
    };
    for (const auto& c : cases) {
      std::unique_ptr<QMessageBox> box(
          QtPrompter::Build("t", "x", Icon::kNone, c.buttons, nullptr));
      box->show();  // lays the buttons out in their final order
      QStringList shown;
      QList<QAbstractButton*> ordered = box->buttons();
      std::sort(ordered.begin(), ordered.end(),
                [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
      for (QAbstractButton* b : ordered) shown << b->text();
      QCOMPARE(shown, c.captions);
      QCOMPARE(box->defaultButton()->text(), c.defaultCaption);
      QCOMPARE(box->escapeButton()->property("answer").toInt(), static_cast<int>(c.escape));
      box->hide();
    }
  }

  void titleIconAndText() {
    struct Case {
      Icon icon;
      QMessageBox::Icon shown;
    } cases[] = {
        {Icon::kNone, QMessageBox::NoIcon},       {Icon::kInformation, QMessageBox::Information},
        {Icon::kQuestion, QMessageBox::Question}, {Icon::kExclamation, QMessageBox::Warning},
        {Icon::kError, QMessageBox::Critical},
    };
    for (const auto& c : cases) {
      std::unique_ptr<QMessageBox> box(
          QtPrompter::Build("Конец регистрации!", "a", c.icon, Buttons::kOk, nullptr));
      QCOMPARE(box->icon(), c.shown);
      QCOMPARE(box->windowTitle(), QStringLiteral("Конец регистрации!"));
    }
    // CR alone and CR LF break lines; indents and runs of blanks stay; the
    // text is plain, so markup shows as written.
    std::unique_ptr<QMessageBox> box(
        QtPrompter::Build("t", "<b>Версия</b>\r        Первая\r\n         Вторая  строка",
                          Icon::kNone, Buttons::kOk, nullptr));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    const QString nbsp(QChar(0xA0));
    QCOMPARE(box->text(), QStringLiteral("<b>Версия</b>\n") + nbsp.repeated(8) +
                              QStringLiteral("Первая\n") + nbsp.repeated(9) +
                              QStringLiteral("Вторая") + nbsp.repeated(2) +
                              QStringLiteral("строка"));
  }

  void longIndentedMessageKeepsItsLines() {
    const std::string text =
        "В РЕГИОНАЛЬНЫХ настройках WINDOWS разделителем целой\r\n"
        "и дробной  части  чисел установлена запятая.    Измените на\r\n" +
        std::string(30, ' ') + "десятичную точку!";
    std::unique_ptr<QMessageBox> box(
        QtPrompter::Build("Измените установки!", text, Icon::kError, Buttons::kOk, nullptr));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label != nullptr);
    // Three lines as written, none wrapped: the label is three lines high
    // (the last line without the leading below it, which some fonts have).
    const QFontMetrics fm = label->fontMetrics();
    const int lineHeight = fm.lineSpacing();
    QVERIFY2(label->height() >= 2 * lineHeight + fm.height(),
             qPrintable(QString::number(label->height())));
    QVERIFY(label->height() < 4 * lineHeight);
    QTemporaryDir shots;  // the picture is this run's own
    QVERIFY(shots.isValid());
    QVERIFY(box->grab().save(shots.filePath("planset-message.png")));
  }

  void eachLineAndTheTitleShownWhole() {
    struct Case {
      const char* title;
      const char* text;
      int lines;
    } cases[] = {
        // Wider than the toolkit's own limit, with tokens it broke inside.
        {"Сообщение о совпадении координат!",
         "Совпадение координат у разных растров! Регистрировать? "
         "(Да/Нет->Пропустить/Отмена->Изменить)",
         1},
        // Titles longer than their texts.
        {"Окончание работы!", "Перезаписано файлов - 3", 1},
        {"Сообщение о завершении!", "Перезаписано - 2 файлов,\rпропущено - 0 файлов.", 2},
    };
    for (const auto& c : cases) {
      std::unique_ptr<QMessageBox> box(
          QtPrompter::Build(c.title, c.text, Icon::kQuestion, Buttons::kYesNoCancel, nullptr));
      box->show();
      QVERIFY(QTest::qWaitForWindowExposed(box.get()));
      auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      QVERIFY(label != nullptr);
      const QFontMetrics fm = label->fontMetrics();
      // As many lines as written, even where a wrapping label would break.
      const QRect used = fm.boundingRect(label->contentsRect(), Qt::TextWordWrap, label->text());
      // n lines are n line spacings high less one leading.
      QCOMPARE((used.height() + fm.leading()) / fm.lineSpacing(), c.lines);
      for (const QString& line : label->text().split(QLatin1Char('\n'))) {
        QVERIFY2(label->contentsRect().width() >= fm.horizontalAdvance(line), qPrintable(line));
      }
      // The title, in a bold title-bar font, beside the window's icon and
      // its three buttons.
      QFont bold = QApplication::font("QMdiSubWindowTitleBar");
      bold.setBold(true);
      QVERIFY(box->width() >=
              QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(c.title)) + 120);
      box->hide();
    }
  }

  void answersByButtonEnterEscapeAndCloseBox() {
    QtPrompter prompter;
    WhenOpen([](QMessageBox& box) { ButtonNamed(box, QStringLiteral("Нет"))->click(); });
    QCOMPARE(prompter.Show("t", "x", Icon::kQuestion, Buttons::kYesNoCancel), Answer::kNo);

    WhenOpen([](QMessageBox& box) { ButtonNamed(box, QStringLiteral("Отмена"))->click(); });
    QCOMPARE(prompter.Show("t", "x", Icon::kQuestion, Buttons::kYesNoCancel), Answer::kCancel);

    WhenOpen([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    QCOMPARE(prompter.Show("t", "x", Icon::kQuestion, Buttons::kYesNoCancel), Answer::kYes);

    WhenOpen([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    QCOMPARE(prompter.Show("t", "x", Icon::kNone, Buttons::kYesNo), Answer::kNo);

    // A run's question: Enter answers Нет.
    WhenOpen([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    QCOMPARE(prompter.Show("t", "x", Icon::kQuestion, Buttons::kYesNoDefaultNo), Answer::kNo);
    WhenOpen([](QMessageBox& box) { ButtonNamed(box, QStringLiteral("Да"))->click(); });
    QCOMPARE(prompter.Show("t", "x", Icon::kQuestion, Buttons::kYesNoDefaultNo), Answer::kYes);

    WhenOpen([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    QCOMPARE(prompter.Show("t", "x", Icon::kQuestion, Buttons::kYesNoCancel), Answer::kCancel);

    WhenOpen([](QMessageBox& box) { box.close(); });
    QCOMPARE(prompter.Show("t", "x", Icon::kQuestion, Buttons::kYesNoCancel), Answer::kCancel);

    WhenOpen([](QMessageBox& box) { box.close(); });
    QCOMPARE(prompter.Show("t", "x", Icon::kInformation, Buttons::kOk), Answer::kOk);
  }

  void centredOverItsParent() {
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QtPrompter prompter(&parent);
    QWidget* seenParent = nullptr;
    WhenOpen([&seenParent](QMessageBox& box) {
      seenParent = box.parentWidget();
      box.close();
    });
    prompter.Show("t", "x", Icon::kNone, Buttons::kOk);
    QCOMPARE(seenParent, &parent);
  }
};

QTEST_MAIN(QtPrompterTest)
#include "qt_prompter_test.moc"
