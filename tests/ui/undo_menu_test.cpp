// Задачи → "Отменить последнюю операцию…" in the real main window: the
// raster type change through the menu is journalled, the undo entry shows
// the run and asks first (Нет the default, and Нет changes nothing), Да
// restores every file the run wrote and leaves the one changed since, and
// the end message counts both.
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "tests/support/scripted.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/when_shown.h"
#include "ui/frm_main.h"

using planset::Answer;
using planset::Buttons;
using planset::DialogMode;
using planset::Icon;
using planset::testsupport::CrLf;
using planset::testsupport::kStateWait;
using planset::testsupport::ReadBytes;
using planset::testsupport::ScriptedPrompter;
using planset::testsupport::TempDir;
using planset::testsupport::WriteBytes;
using planset::ui::FrmMain;

namespace {

// Gives the lines of WrittenTab() with the sixth one naming the given raster, so TabFor("a.tif")
// carries File "a.tif". The undo test writes its tables from this and later compares against it,
// so both sides come from one source.
std::vector<std::string> TabFor(const std::string& raster) {
  std::vector<std::string> lines = planset::testsupport::WrittenTab();
  lines[5] = "File \"" + raster + "\"";
  return lines;
}

}  // namespace

// Qt Test runs init() before each test slot and cleanup() after it, so no window, answer or file
// passes from one test to the next.
class UndoMenuTest : public QObject {
  Q_OBJECT

 private:
  // dir_ is the program's directory and holds the tables; state_ is what the state environment
  // variable points to in init().
  std::unique_ptr<TempDir> dir_, state_;
  std::unique_ptr<ScriptedPrompter> prompter_;
  std::unique_ptr<planset::testsupport::ScriptedSelectionDialog> dialog_;
  std::unique_ptr<FrmMain> w_;

  // Stops with qFatal because a QVERIFY here would return only from this helper, and the test
  // would go on.
  void Trigger(const char* entry) {
    QAction* action = w_->findChild<QAction*>(QString::fromLatin1(entry));
    if (action == nullptr) qFatal("no menu entry %s", entry);
    action->trigger();
  }
  QDialog* Rash() { return w_->findChild<QDialog*>(QStringLiteral("frmRash")); }
  // Needs the window already open, since Rash() is used without a null check; callers wait for it
  // first.
  void ClickInRash(const char* name) {
    auto* button = Rash()->findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (button == nullptr) qFatal("no control %s", name);
    QTest::mouseClick(button, Qt::LeftButton);
  }

 private slots:
  void init() {
    dir_ = std::make_unique<TempDir>();
    state_ = std::make_unique<TempDir>();
#ifdef _WIN32
    // Set before the main window is built, so that it starts with this test's own empty state
    // directory.
    _putenv_s("LOCALAPPDATA", state_->path().c_str());
#else
    ::setenv("XDG_STATE_HOME", state_->path().c_str(), 1);
#endif
    prompter_ = std::make_unique<ScriptedPrompter>();
    dialog_ = std::make_unique<planset::testsupport::ScriptedSelectionDialog>();
    w_ = std::make_unique<FrmMain>(*prompter_, planset::FileSystem::Default(),
                                   planset::DirProgFor(dir_->path()));
    w_->SetSelectionDialog(dialog_.get());
    QCOMPARE(w_->LoadSettings("3.75"), planset::LoadOutcome::kReady);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }
  // The window goes first, as it was given the prompter and the dialog without owning them; the
  // directories go last.
  void cleanup() {
    w_.reset();
    dialog_.reset();
    prompter_.reset();
    state_.reset();
    dir_.reset();
  }

  void NothingToUndoSaysSo();
  void RasterTypeChangeTakenBackThroughTheMenu();
};

void UndoMenuTest::NothingToUndoSaysSo() {
  QAction* entry = w_->findChild<QAction*>(QStringLiteral("Otmena"));
  QVERIFY(entry != nullptr);
  QCOMPARE(entry->text(), QString("Отменить последнюю операцию…"));
  Trigger("Otmena");
  QCOMPARE(prompter_->calls.size(), size_t(1));
  QCOMPARE(prompter_->calls[0].title, std::string("Отмена операции"));
  QCOMPARE(prompter_->calls[0].text, std::string("Нет операции, которую можно отменить."));
}

void UndoMenuTest::RasterTypeChangeTakenBackThroughTheMenu() {
  const std::string a = dir_->Path("a.TAB"), b = dir_->Path("b.TAB"), c = dir_->Path("c.TAB");
  // Only the first element spells out std::pair: the list's type is deduced from it, and the other
  // braces convert to that type.
  for (const auto& [path, raster] : {std::pair{a, "a.tif"}, {b, "b.tif"}, {c, "c.tif"}}) {
    WriteBytes(path, CrLf(TabFor(raster)));
  }
  dialog_->next.directory = dir_->path();
  dialog_->next.entries = {{"a.TAB", true}, {"b.TAB", true}, {"c.TAB", true}};
  Trigger("Tip_R");
  QTRY_VERIFY_WITH_TIMEOUT(Rash() != nullptr && Rash()->isVisible(), kStateWait);
  // These two choices give the run the description the undo question must repeat below: тип JPG,
  // непрозрачный.
  ClickInRash("Option3");
  ClickInRash("Ch1");  // not transparent
  // Queued before the click, because the run's question comes up while the click is being handled.
  prompter_->Then(Answer::kYes);
  ClickInRash("Command1");
  QTRY_VERIFY_WITH_TIMEOUT(w_->isVisible(), kStateWait);
  const std::string changedC = ReadBytes(c) + "Units \"m\"\r\n";
  // Proves that the run did change a; otherwise the comparison after the undo would hold even if
  // nothing had been restored.
  QVERIFY(ReadBytes(a) != CrLf(TabFor("a.tif")));
  WriteBytes(c, changedC);  // changed by someone after the run

  // The question names the run; Нет is the default and leaves every file.
  prompter_->calls.clear();
  prompter_->Then(Answer::kNo);
  Trigger("Otmena");
  QCOMPARE(prompter_->calls.size(), size_t(1));
  const std::string question = prompter_->calls[0].text;
  QCOMPARE(prompter_->calls[0].buttons, Buttons::kYesNoDefaultNo);
  QCOMPARE(prompter_->calls[0].icon, Icon::kQuestion);
  // Only the beginning and the end of the question are compared; what follows "от " is left open.
  QVERIFY2(question.rfind("Отменить операцию 1 от ", 0) == 0, question.c_str());
  // The count is of the files the run wrote, so it stays 3 although c has changed since.
  const std::string rest =
      "?\r\rИзменение типа растра: тип JPG, непрозрачный\rФайлов - 3\r\r"
      "Файлы, изменённые после неё, останутся как есть.";
  // The size is checked first because the subtraction is unsigned: for a shorter question it would
  // wrap round and substr would throw.
  QVERIFY2(question.size() > rest.size() && question.substr(question.size() - rest.size()) == rest,
           question.c_str());
  QCOMPARE(ReadBytes(c), changedC);
  QVERIFY(ReadBytes(a) != CrLf(TabFor("a.tif")));

  // Да: a and b back, c left and named; the end message counts both.
  prompter_->calls.clear();
  prompter_->Then(Answer::kYes);
  Trigger("Otmena");
  // One call is the question and the other the end message, checked below as calls[1].
  QCOMPARE(prompter_->calls.size(), size_t(2));
  QCOMPARE(ReadBytes(a), CrLf(TabFor("a.tif")));
  QCOMPARE(ReadBytes(b), CrLf(TabFor("b.tif")));
  QCOMPARE(ReadBytes(c), changedC);
  // The three files of the run split into a and b restored and c left, with c's full path in the
  // message.
  QCOMPARE(prompter_->calls[1].text, "Восстановлено файлов - 2\rОставлено файлов - 1\r" + c +
                                         " - изменён после операции");
  QCOMPARE(prompter_->calls[1].icon, Icon::kExclamation);
  QTRY_VERIFY_WITH_TIMEOUT(w_->isVisible(), kStateWait);

  // The next undo offered is that of the undo itself.
  prompter_->calls.clear();
  prompter_->Then(Answer::kNo);
  Trigger("Otmena");
  // The undo wrote back only a and b, hence 2 files here against 3 for the run itself.
  QVERIFY2(prompter_->calls[0].text.find("Отмена операции 1\rФайлов - 2") != std::string::npos,
           prompter_->calls[0].text.c_str());
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(UndoMenuTest)
#include "undo_menu_test.moc"
