// The toolkit's own texts in Russian: the translation is found and loaded as
// the program does at start, and the standard texts of a message box, of the
// open dialog and of a coordinate box's context menu are Russian.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "forms/data_file.h"
#include "tests/support/when_shown.h"
#include "ui/coordinate_box.h"
#include "ui/program_start.h"
#include "ui/qt_file_dialog.h"

using planset::testsupport::kStateWait;

namespace {

// Looks again on each turn of the event loop until a QFileDialog is the active modal widget, then
// hands it to `act`. Queue it before Open, which returns only once the dialog is closed; the cast
// gives null both for no modal widget and for one of another type.
void WhenOpen(std::function<void(QFileDialog&)> act) {
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      WhenOpen(act);
      return;
    }
    act(*dialog);
  });
}

}  // namespace

class QtTranslationTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this once, ahead of the other slots, and skips them if it fails: they all need
  // the translation installed here.
  void initTestCase() {
    const std::string path = planset::ui::InstallQtTranslation(
        planset::FileSystem::Default(), planset::ui::TranslationDirectories(""));
    QVERIFY2(!path.empty(), "qtbase_ru.qm not found (Debian: qt6-translations-l10n)");
    QVERIFY(QString::fromStdString(path).endsWith(QLatin1String(planset::kQtTranslationFileName)));
  }

  void standardButtonIsRussian() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Cancel | QMessageBox::Ok);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
  }

  void openDialogIsRussianAndSaysWhatItWants() {
    planset::ui::QtFileDialog dialogs;
    QString title, lookIn, cancel, fileType;
    WhenOpen([&](QFileDialog& d) {
      title = d.windowTitle();
      // The labels and the button box are found by the object names of Qt's own widget dialog. One
      // not found leaves its string empty, so the comparison after Open fails with both values
      // printed.
      if (auto* l = d.findChild<QLabel*>(QStringLiteral("lookInLabel"))) lookIn = l->text();
      if (auto* l = d.findChild<QLabel*>(QStringLiteral("fileTypeLabel"))) fileType = l->text();
      if (auto* box = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
        if (QPushButton* b = box->button(QDialogButtonBox::Cancel)) cancel = b->text();
      }
      // Ends Open with nothing chosen, hence the empty result expected below. The texts are copied
      // first because the dialog need not outlive the call.
      d.reject();
    });
    QVERIFY(dialogs.Open("Файлы регистрации для перепривязки", "Файлы MapInfo(*.Tab) |*.Tab", true)
                .empty());
    QCOMPARE(title, QStringLiteral("Файлы регистрации для перепривязки"));
    QCOMPARE(cancel, QStringLiteral("Отмена"));
    QCOMPARE(lookIn, QStringLiteral("Перейти к:"));
    QCOMPARE(fileType, QStringLiteral("Типы файлов:"));
  }

  // The translated Paste must still go through the box's own reading of numbers: "6 123 000,75"
  // loses its blanks, its comma becomes a point, and "6123000.75" is left.
  void contextMenuIsRussianAndItsPasteStillTakesTheNumber() {
    planset::ui::CoordinateBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QGuiApplication::clipboard()->setText(QStringLiteral("6 123 000,75"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), box.mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(&box, &event);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr,
                             kStateWait);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QStringList texts;
    QAction* paste = nullptr;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      // Drops the shortcut after the tab and the mnemonic mark, so that "&Вставить\tCtrl+V"
      // compares as "Вставить".
      texts << a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
      if (texts.back() == QStringLiteral("Вставить")) paste = a;
    }
    QVERIFY2(texts.contains(QStringLiteral("Копировать")), qPrintable(texts.join(", ")));
    QVERIFY2(paste != nullptr, qPrintable(texts.join(", ")));
    // Triggered while the menu is still open, since closing it may take its actions along;
    // trigger() by itself does not close it.
    paste->trigger();
    menu->close();
    QCOMPARE(box.text(), QStringLiteral("6123000.75"));
  }
};

QTEST_MAIN(QtTranslationTest)
#include "qt_translation_test.moc"
