// Задачи → "Отменить последнюю операцию…" in the real main window: the
// raster type change through the menu is journalled, the undo entry shows
// the run and asks first (Нет the default, and Нет changes nothing), Да
// restores every file the run wrote and leaves the one changed since, and
// the end message counts both. The undo runs on a worker thread under a
// progress window whose stop button ends it at the file it is at.
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "forms/run_undo.h"
#include "journal/journalled_files.h"
#include "tools/shift.h"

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

// The platform's file system, with a gate before every replace of a
// registration file: while the gate is closed a replace waits there, and
// waiting() counts the replaces that came to it.
class GatedFiles final : public planset::FileSystem {
 public:
  explicit GatedFiles(planset::FileSystem& real) : real_(real) {}
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = false;
    }
    opened_.notify_all();
  }
  int waiting() const { return waiting_.load(); }

  planset::Result<std::unique_ptr<planset::Replacement>> BeginReplace(
      const std::string& target, const planset::ReplaceOptions& options) override {
    if (target.ends_with(".TAB")) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (closed_) {
        ++waiting_;
        opened_.wait(lock, [this] { return !closed_; });
      }
    }
    return real_.BeginReplace(target, options);
  }
  planset::Result<planset::FileInfo> Stat(const std::string& path) override {
    return real_.Stat(path);
  }
  planset::Result<std::unique_ptr<planset::ReadableFile>> OpenForReading(
      const std::string& path) override {
    return real_.OpenForReading(path);
  }
  planset::Status SyncFileSystemOf(const std::string& path) override {
    return real_.SyncFileSystemOf(path);
  }
  planset::Status SyncDirectory(const std::string& directory) override {
    return real_.SyncDirectory(directory);
  }
  planset::Status Remove(const std::string& path) override { return real_.Remove(path); }
  planset::Result<std::vector<planset::DirectoryEntry>> List(
      const std::string& directory) override {
    return real_.List(directory);
  }
  std::string CurrentDirectory() override { return real_.CurrentDirectory(); }
  planset::Result<std::unique_ptr<planset::AppendableFile>> OpenForAppend(
      const std::string& path) override {
    return real_.OpenForAppend(path);
  }

 private:
  planset::FileSystem& real_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool closed_ = false;
  std::atomic<int> waiting_{0};
};

}  // namespace

class UndoMenuTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TempDir> dir_, state_;
  std::unique_ptr<ScriptedPrompter> prompter_;
  std::unique_ptr<planset::testsupport::ScriptedSelectionDialog> dialog_;
  std::unique_ptr<GatedFiles> gated_;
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
  void cleanup() {
    w_.reset();
    gated_.reset();
    dialog_.reset();
    prompter_.reset();
    state_.reset();
    dir_.reset();
  }

  void NothingToUndoSaysSo();
  void RasterTypeChangeTakenBackThroughTheMenu();
  void StopButtonEndsTheUndoAtTheFileItIsAt();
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
  for (const auto& [path, raster] : {std::pair{a, "a.tif"}, {b, "b.tif"}, {c, "c.tif"}}) {
    WriteBytes(path, CrLf(TabFor(raster)));
  }
  dialog_->next.directory = dir_->path();
  dialog_->next.entries = {{"a.TAB", true}, {"b.TAB", true}, {"c.TAB", true}};
  Trigger("Tip_R");
  QTRY_VERIFY_WITH_TIMEOUT(Rash() != nullptr && Rash()->isVisible(), kStateWait);
  ClickInRash("Option3");
  ClickInRash("Ch1");  // not transparent
  prompter_->Then(Answer::kYes);
  ClickInRash("Command1");
  QTRY_VERIFY_WITH_TIMEOUT(w_->isVisible(), kStateWait);
  const std::string changedC = ReadBytes(c) + "Units \"m\"\r\n";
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
  QVERIFY2(question.rfind("Отменить операцию 1 от ", 0) == 0, question.c_str());
  const std::string rest =
      "?\r\rИзменение типа растра: тип JPG, непрозрачный\rФайлов - 3\r\r"
      "Файлы, изменённые после неё, останутся как есть.";
  QVERIFY2(question.size() > rest.size() && question.substr(question.size() - rest.size()) == rest,
           question.c_str());
  QCOMPARE(ReadBytes(c), changedC);
  QVERIFY(ReadBytes(a) != CrLf(TabFor("a.tif")));

  // Да: a and b back, c left and named; the end message counts both.
  prompter_->calls.clear();
  prompter_->Then(Answer::kYes);
  Trigger("Otmena");
  // The undo runs on the window's worker; its progress window goes with it.
  QTRY_COMPARE_WITH_TIMEOUT(prompter_->calls.size(), size_t(2), kStateWait);
  QTRY_VERIFY_WITH_TIMEOUT(w_->undoProgress() == nullptr, kStateWait);
  QCOMPARE(ReadBytes(a), CrLf(TabFor("a.tif")));
  QCOMPARE(ReadBytes(b), CrLf(TabFor("b.tif")));
  QCOMPARE(ReadBytes(c), changedC);
  QCOMPARE(prompter_->calls[1].text,
           "Восстановлено файлов - 2\rОставлено файлов - 1\r" + c + " - изменён после операции");
  QCOMPARE(prompter_->calls[1].icon, Icon::kExclamation);
  QTRY_VERIFY_WITH_TIMEOUT(w_->isVisible(), kStateWait);

  // The next undo offered is that of the undo itself.
  prompter_->calls.clear();
  prompter_->Then(Answer::kNo);
  Trigger("Otmena");
  QVERIFY2(prompter_->calls[0].text.find("Отмена операции 1\rФайлов - 2") != std::string::npos,
           prompter_->calls[0].text.c_str());
}

void UndoMenuTest::StopButtonEndsTheUndoAtTheFileItIsAt() {
  // Five files shifted in one journalled run.
  std::vector<std::string> paths, originals;
  for (int i = 0; i < 5; ++i) {
    paths.push_back(dir_->Path("s" + std::to_string(i) + ".TAB"));
    originals.push_back(CrLf(TabFor("s" + std::to_string(i) + ".tif")));
    WriteBytes(paths.back(), originals.back());
  }
  {
    planset::JournalledRun shift(planset::FileSystem::Default());
    QVERIFY(shift.Start(planset::RunsDirectory(), "shift", planset::ShiftJournalOptions("10", "20"))
                .ok());
    planset::RunContext context(shift.files());
    const planset::TabRunResult shifted = planset::RunShift(
        context, paths, planset::ShiftOffsetsFrom("10", "20"), planset::TabRunPolicy{});
    QCOMPARE(shifted.out.rewritten, 5);
  }
  std::vector<std::string> shiftedBytes;
  for (const auto& p : paths) shiftedBytes.push_back(ReadBytes(p));

  // The window over a file system whose replaces of registration files wait
  // at a gate: the undo's worker stands at its first file.
  gated_ = std::make_unique<GatedFiles>(planset::FileSystem::Default());
  w_ = std::make_unique<FrmMain>(*prompter_, *gated_, planset::DirProgFor(dir_->path()));
  QCOMPARE(w_->LoadSettings("3.75"), planset::LoadOutcome::kReady);
  w_->show();
  QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  gated_->Close();
  prompter_->Then(Answer::kYes);
  Trigger("Otmena");
  QTRY_COMPARE_WITH_TIMEOUT(gated_->waiting(), 1, kStateWait);
  QDialog* progress = w_->undoProgress();
  QVERIFY(progress != nullptr);
  QCOMPARE(progress->objectName(), QStringLiteral("frmUndoProgress"));
  QVERIFY(progress->isVisible());
  auto* bar = progress->findChild<QProgressBar*>(QStringLiteral("prgUndo"));
  auto* label = progress->findChild<QLabel*>(QStringLiteral("lblUndo"));
  auto* stop = progress->findChild<QPushButton*>(QStringLiteral("cmdStopUndo"));
  QVERIFY(bar != nullptr && label != nullptr && stop != nullptr);
  QCOMPARE(bar->maximum(), 5);
  QCOMPARE(bar->value(), 0);
  QCOMPARE(label->text(), QString("Отмена операции 1..."));
  QCOMPARE(stop->text(), QString("Остановить"));
  // The menu entry does not start a second undo meanwhile.
  Trigger("Otmena");
  QCOMPARE(prompter_->calls.size(), size_t(1));

  QTest::mouseClick(stop, Qt::LeftButton);
  QVERIFY(!stop->isEnabled());
  QCOMPARE(label->text(), QString("Прерывание..."));
  gated_->Open();
  QTRY_VERIFY_WITH_TIMEOUT(w_->undoProgress() == nullptr, kStateWait);
  QTRY_COMPARE_WITH_TIMEOUT(prompter_->calls.size(), size_t(2), kStateWait);
  QCOMPARE(prompter_->calls[1].text,
           std::string("Отмена прервана.\r\rВосстановлено файлов - 1\rОставлено файлов - 0\r"
                       "Не обработано файлов - 4 (в них осталось то, что записала операция)"));
  QCOMPARE(prompter_->calls[1].icon, Icon::kExclamation);
  // The last file first: it alone holds its bytes again.
  QCOMPARE(ReadBytes(paths[4]), originals[4]);
  for (size_t i = 0; i < 4; ++i) QCOMPARE(ReadBytes(paths[i]), shiftedBytes[i]);
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(UndoMenuTest)
#include "undo_menu_test.moc"
