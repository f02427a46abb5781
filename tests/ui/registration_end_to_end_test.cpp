// The whole road of a registration run through the real windows: the main
// window opens its own file selection window, the rasters are picked in it
// with the mouse, and the registration button writes one file per raster.
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "core/fs.h"
#include "forms/settings_file.h"
#include "tests/support/real_files.h"
#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"
#include "tests/support/undo_menu.h"
#include "tests/support/when_shown.h"
#include "ui/directory_tree_model.h"
#include "ui/frm_fil_dial.h"
#include "ui/frm_main.h"

using planset::testsupport::CrLf;
using planset::testsupport::ReadBytes;
using planset::testsupport::ScriptedPrompter;
using planset::testsupport::TempDir;
using planset::testsupport::WriteBytes;
using planset::ui::FrmFilDial;
using planset::ui::FrmMain;

namespace {

// Acts in the file selection window once the main window has opened it.
void WhenDialogOpen(FrmMain& main, std::function<void(FrmFilDial&)> act) {
  planset::testsupport::WhenShown<FrmFilDial>(
      [&main]() -> FrmFilDial* {
        auto* dialog = main.findChild<FrmFilDial*>();
        return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
      },
      std::move(act));
}

// Moves the dialog's directory tree to `path`, as a click in the tree does.
void GoTo(FrmFilDial& dialog, const std::string& path) {
  auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("dirDir"));
  auto* model = qobject_cast<planset::ui::DirectoryTreeModel*>(tree->model());
  tree->setCurrentIndex(model->IndexOf(QDir::fromNativeSeparators(QString::fromStdString(path))));
}

void ClickFile(FrmFilDial& dialog, int row, Qt::KeyboardModifiers mods = {}) {
  auto* list = dialog.findChild<QListWidget*>(QStringLiteral("filfile"));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, mods,
                    list->visualItemRect(list->item(row)).center());
}

QStringList ListedFiles(FrmFilDial& dialog) {
  auto* list = dialog.findChild<QListWidget*>(QStringLiteral("filfile"));
  QStringList names;
  for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
  return names;
}

}  // namespace

class RegistrationEndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void threeRastersPickedAndRegistered() {
    TempDir dir;
    for (const char* name : {"a.tif", "b.TIF", "c.tif", "d.tif", "scan.jpg"})
      WriteBytes(dir.Path(name), "x");
    WriteBytes(dir.Path("planset.cfg"),
               CrLf({"Scale   =2000", "Dpi     =600", "6123000", "1456000"}));
    ScriptedPrompter prompter;
    FrmMain w(prompter, planset::FileSystem::Default(), planset::DirProgFor(dir.path()));
    QCOMPARE(w.LoadSettings("3.75"), planset::LoadOutcome::kReady);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The dialog is created at its first use, not before.
    QCOMPARE(w.findChild<FrmFilDial*>(), nullptr);

    QStringList listed;
    bool mainVisibleMeanwhile = false;
    WhenDialogOpen(w, [&](FrmFilDial& dialog) {
      mainVisibleMeanwhile = w.isVisible();
      GoTo(dialog, dir.path());
      QTRY_COMPARE_WITH_TIMEOUT(ListedFiles(dialog).size(), 4, planset::testsupport::kStateWait);
      listed = ListedFiles(dialog);
      // a, c and d picked with Ctrl, in another order than the list's.
      ClickFile(dialog, 3);
      ClickFile(dialog, 0, Qt::ControlModifier);
      ClickFile(dialog, 2, Qt::ControlModifier);
      QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("cmdShowFilDial")), Qt::LeftButton);
    QCOMPARE(listed, (QStringList{"a.tif", "b.TIF", "c.tif", "d.tif"}));
    QVERIFY(mainVisibleMeanwhile);
    QCOMPARE(w.Wub, planset::DialogMode::kRasters);
    QVERIFY(w.selection().FileYes);

    auto* ok = w.findChild<QPushButton*>(QStringLiteral("CmdOk"));
    auto* fileName = w.findChild<QLabel*>(QStringLiteral("lblFileName"));
    auto* regName = w.findChild<QLabel*>(QStringLiteral("lblFilRegName"));
    auto* vs1 = w.findChild<QScrollBar*>(QStringLiteral("VS1"));
    QVERIFY(ok->isEnabled());
    QCOMPARE(fileName->text().toStdString(), dir.Path("a.tif"));
    QCOMPARE(regName->text().toStdString(), dir.Path("a.TAB"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(fileName->text().toStdString(), dir.Path("c.tif"));
    vs1->triggerAction(QScrollBar::SliderSingleStepSub);  // the upper arrow: one sheet north
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(regName->text().toStdString(), dir.Path("d.TAB"));
    vs1->triggerAction(QScrollBar::SliderSingleStepSub);
    QTest::mouseClick(ok, Qt::LeftButton);

    std::string said;
    for (const auto& c : prompter.calls) said += c.title + ": " + c.text + "\n";
    QVERIFY2(prompter.calls.size() == 1, said.c_str());
    QCOMPARE(prompter.calls[0].title, std::string("Конец регистрации!"));
    QCOMPARE(prompter.calls[0].text, std::string("Зарегистрировано - 3 растров."));
    QCOMPARE(fileName->text(), QStringLiteral("Нет выбранных растров!"));
    QCOMPARE(regName->text(), QStringLiteral("Не выбран растр!"));
    QVERIFY(!ok->isEnabled());
    QVERIFY(ReadBytes(dir.Path("a.TAB")).find("(1456000,6123000) (0,11811)") != std::string::npos);
    QVERIFY(ReadBytes(dir.Path("c.TAB")).find("(1456000,6124000) (0,11811)") != std::string::npos);
    QVERIFY(ReadBytes(dir.Path("d.TAB")).find("(1456000,6125000) (0,11811)") != std::string::npos);
    QVERIFY(ReadBytes(dir.Path("d.TAB")).find("File \"d.tif\"") != std::string::npos);
    QVERIFY(!planset::PathExists(dir.Path("b.TAB")));

    // The same window again, still in that directory with its selection; a
    // Cancel leaves no raster to register.
    WhenDialogOpen(w, [&](FrmFilDial& dialog) {
      listed = ListedFiles(dialog);
      QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel")),
                        Qt::LeftButton);
    });
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("cmdShowFilDial")), Qt::LeftButton);
    QCOMPARE(listed.size(), 4);
    QCOMPARE(w.findChildren<FrmFilDial*>().size(), 1);
    QVERIFY(!ok->isEnabled());
    QCOMPARE(fileName->text(), QStringLiteral("Нет выбранных растров!"));
    QVERIFY(w.isVisible());

    // The three presses were one journalled run: the undo removes the
    // registration files it made and nothing else.
    QCOMPARE(planset::testsupport::UndoThroughTheMenu(w, prompter),
             std::string("Восстановлено файлов - 3\rОставлено файлов - 0"));
    for (const char* tab : {"a.TAB", "b.TAB", "c.TAB", "d.TAB"})
      QVERIFY2(!planset::PathExists(dir.Path(tab)), tab);
    for (const char* raster : {"a.tif", "b.TIF", "c.tif", "d.tif", "scan.jpg"}) {
      QVERIFY2(ReadBytes(dir.Path(raster)) == "x", raster);
    }
  }
};

QTEST_MAIN(RegistrationEndToEndTest)
#include "registration_end_to_end_test.moc"
