// The whole road into the workspace editor and back through the real windows:
// the main window's Reg_Wor, the file selection dialog in workspace mode, the
// editor, and the way back to the main window. Messages are answered by a
// scripted prompter.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <memory>

#include "forms/settings_file.h"
#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"
#include "tests/support/undo_menu.h"
#include "tests/support/when_shown.h"
#include "tests/workspace/workspace_sample.h"
#include "ui/directory_tree_model.h"
#include "ui/frm_fil_dial.h"
#include "ui/frm_main.h"

using planset::DialogMode;
using planset::Icon;
using planset::testsupport::CrLf;
using planset::testsupport::kStateWait;
using planset::testsupport::ReadBytes;
using planset::testsupport::ScriptedPrompter;
using planset::testsupport::TempDir;
using planset::testsupport::WorkspaceLines;
using planset::testsupport::WriteBytes;
using planset::ui::FrmFilDial;
using planset::ui::FrmMain;

namespace {

const QString kSetCaption = "Установить: \"Показывать в пределах.\"";
const QString kUnsetCaption = "Отменить: \"Показывать в пределах.\"";

template <typename T>
T* Get(QWidget* window, const char* name) {
  T* w = window->findChild<T*>(QString::fromLatin1(name));
  if (!w) qFatal("no control %s", name);
  return w;
}

void Click(QWidget* window, const char* name) {
  QTest::mouseClick(Get<QPushButton>(window, name), Qt::LeftButton);
}

// In the file selection dialog: moves to `directory` and clicks the file
// `name` in the list, as the operator does.
void Pick(FrmFilDial* dialog, const std::string& directory, const QString& name) {
  auto* tree = Get<QTreeView>(dialog, "dirDir");
  auto* model = qobject_cast<planset::ui::DirectoryTreeModel*>(tree->model());
  QModelIndex index = model->IndexOf(QDir::fromNativeSeparators(QString::fromStdString(directory)));
  QVERIFY(index.isValid());
  tree->setCurrentIndex(index);
  auto* list = Get<QListWidget>(dialog, "filfile");
  QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
  QCOMPARE(found.size(), 1);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(found.front()).center());
}

std::vector<std::string> ZoomLinesOf(const std::string& path) {
  std::vector<std::string> out;
  std::string bytes = ReadBytes(path);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (line.find("Zoom (") != std::string::npos) out.push_back(line);
    start = end + 2;
  }
  return out;
}

}  // namespace

class RegWorTest : public QObject {
  Q_OBJECT

 private slots:
  void RoadThroughTheRealWindows();
};

void RegWorTest::RoadThroughTheRealWindows() {
  TempDir dir;
  std::string city = dir.Path("city.wor");
  std::string town = dir.Path("town.wor");
  WriteBytes(
      city,
      CrLf(WorkspaceLines({"    Zoom (0, 5) Units \"km\"", "    Zoom (0, 2000) Units \"m\" Off"})));
  WriteBytes(town, CrLf(WorkspaceLines({"    Zoom (100, 300) Units \"m\""})));
  const std::string townBefore = ReadBytes(town);

  ScriptedPrompter prompter;
  FrmMain main(prompter, planset::FileSystem::Default(), planset::DirProgFor(dir.path()));
  QCOMPARE(main.LoadSettings("3.75"), planset::LoadOutcome::kReady);
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  // The settings as written at start; the scale is then changed, so that a
  // writing of the settings would show.
  const std::string settingsAtStart = ReadBytes(main.dirProg());
  QVERIFY(!settingsAtStart.empty());
  QTest::mouseClick(Get<QRadioButton>(&main, "M1"), Qt::LeftButton);
  QVERIFY(Get<QRadioButton>(&main, "M1")->isChecked());
  Get<QCheckBox>(&main, "Podsk")->setChecked(true);
  QAction* regWor = main.findChild<QAction*>("Reg_Wor");
  QVERIFY(regWor);

  // Reg_Wor: the hint once, the main window hidden, the dialog in workspace
  // mode shown without waiting.
  regWor->trigger();
  QCOMPARE(prompter.calls.size(), size_t(1));
  QCOMPARE(prompter.calls[0].title, std::string("Редактирование рабочиего набора."));
  QCOMPARE(prompter.calls[0].text,
           std::string("Для снятия\\установки опции \"Показывать в пределах.\"\r\n"
                       "        Можно выбрать только один рабочий набор."));
  QCOMPARE(prompter.calls[0].icon, Icon::kInformation);
  QVERIFY(main.workspaceHintShown);
  QVERIFY(!main.isVisible());
  QCOMPARE(main.Wub, DialogMode::kWorkspace);
  FrmFilDial* dialog = main.findChild<FrmFilDial*>();
  QVERIFY(dialog);
  QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kStateWait);
  QVERIFY(!dialog->isModal());
  QCOMPARE(Get<QComboBox>(dialog, "cboFilFilter")->currentText(), QString("*.wor"));

  // OK on city.wor: the editor shows the file's last zoom range.
  Pick(dialog, dir.path(), "city.wor");
  Click(dialog, "cmdOK");
  QVERIFY(!dialog->isVisible());
  QWidget* editor = main.findChild<QWidget*>("frmEdit");
  QVERIFY(editor);
  QTRY_VERIFY_WITH_TIMEOUT(editor->isVisible(), kStateWait);
  QVERIFY(!main.isVisible());
  QCOMPARE(Get<QLineEdit>(editor, "Text1")->text(), QString("0"));
  QCOMPARE(Get<QLineEdit>(editor, "Text2")->text(), QString("2000"));
  QCOMPARE(Get<QLabel>(editor, "lb1")->text(), QString::fromStdString(city));
  QCOMPARE(Get<QLabel>(editor, "lb2")->text(), QString::fromStdString(dir.Path("city_.wor")));
  QCOMPARE(Get<QPushButton>(editor, "Command3")->text(), kSetCaption);

  // Command3 rewrites every zoom line, switched on.
  Click(editor, "Command3");
  QCOMPARE(ZoomLinesOf(city), std::vector<std::string>(2, "    Zoom (0, 2000) Units \"m\""));
  QCOMPARE(prompter.calls.back().text,
           std::string("Рабочий набор перезаписан! В наборе -2 растров."));
  QCOMPARE(Get<QPushButton>(editor, "Command3")->text(), kUnsetCaption);

  // "Открыть набор ": the dialog modal in workspace mode; OK on town.wor
  // brings the editor back with that workspace.
  QTimer::singleShot(0, this, [&] {
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kStateWait);
    QVERIFY(dialog->isModal());
    QCOMPARE(main.Wub, DialogMode::kWorkspace);
    QVERIFY(!editor->isVisible());
    Pick(dialog, dir.path(), "town.wor");
    Click(dialog, "cmdOK");
  });
  Click(editor, "Command1");
  QVERIFY(!dialog->isVisible());
  QVERIFY(editor->isVisible());
  QVERIFY(!main.isVisible());
  QCOMPARE(Get<QLabel>(editor, "lb1")->text(), QString::fromStdString(town));
  QCOMPARE(Get<QLineEdit>(editor, "Text1")->text(), QString("100"));
  QCOMPARE(Get<QLineEdit>(editor, "Text2")->text(), QString("300"));
  QCOMPARE(Get<QPushButton>(editor, "Command3")->text(), kUnsetCaption);
  Click(editor, "Command3");
  QCOMPARE(ZoomLinesOf(town), std::vector<std::string>{"    Zoom (100, 300) Units \"m\" Off"});

  // "В главное меню": the main window back, Wub 0.
  Click(editor, "Command2");
  QVERIFY(!editor->isVisible());
  QVERIFY(main.isVisible());
  QCOMPARE(main.Wub, DialogMode::kNone);

  // Each rewrite was journalled: the undo of the last gives town.wor its
  // bytes back.
  QCOMPARE(planset::testsupport::UndoThroughTheMenu(main, prompter),
           std::string("Восстановлено файлов - 1\rОставлено файлов - 0"));
  QCOMPARE(ReadBytes(town), townBefore);

  // The second use shows no hint; Cancel in the dialog brings the main
  // window back and leaves the editor hidden.
  size_t messages = prompter.calls.size();
  regWor->trigger();
  QCOMPARE(prompter.calls.size(), messages);
  QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kStateWait);
  Click(dialog, "cmdCancel");
  QVERIFY(main.isVisible());
  QVERIFY(!editor->isVisible());

  // Cancel from the editor's "Открыть набор " also brings the main window
  // back, not the editor.
  regWor->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kStateWait);
  Pick(dialog, dir.path(), "city.wor");
  Click(dialog, "cmdOK");
  QTRY_VERIFY_WITH_TIMEOUT(editor->isVisible(), kStateWait);
  QTimer::singleShot(0, this, [&] {
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kStateWait);
    Click(dialog, "cmdCancel");
  });
  Click(editor, "Command1");
  QVERIFY(main.isVisible());
  QVERIFY(!editor->isVisible());
  QVERIFY(!dialog->isVisible());

  // A comma in the minimum box is its decimal point: nothing ends, and the
  // scale chosen at the start is still written by Exit.
  regWor->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kStateWait);
  Click(dialog, "cmdOK");
  QTRY_VERIFY_WITH_TIMEOUT(editor->isVisible(), kStateWait);
  QSignalSpy ending(&main, &FrmMain::programEnding);
  auto* minimum = Get<QLineEdit>(editor, "Text1");
  minimum->selectAll();
  QTest::keyClicks(minimum, "0,5");
  QCOMPARE(minimum->text(), QStringLiteral("0.5"));
  QCOMPARE(ending.count(), 0);
  QVERIFY(editor->isVisible());
  Click(editor, "Command2");
  QVERIFY(main.isVisible());
  Click(&main, "Exit");
  QCOMPARE(ending.count(), 1);
  QVERIFY(ReadBytes(main.dirProg()) != settingsAtStart);
  QCOMPARE(ReadBytes(main.dirProg()).substr(0, 14), std::string("Scale   =500\r\n"));
}

QTEST_MAIN(RegWorTest)
#include "reg_wor_test.moc"
