// The question before a bulk run, through the real main window, the real
// raster type window and the program's own message box: it says what will
// happen, Нет is its default button, Нет (by Enter) leaves every file as it
// was, Да lets the run go on.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "forms/message_text.h"
#include "forms/settings_file.h"
#include "tests/support/scripted.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/when_shown.h"
#include "ui/frm_main.h"
#include "ui/qt_prompter.h"

using planset::testsupport::CrLf;
using planset::testsupport::kStateWait;
using planset::testsupport::ReadBytes;
using planset::testsupport::ScriptedSelectionDialog;
using planset::testsupport::TempDir;
using planset::testsupport::WriteBytes;
using planset::ui::FrmMain;
using planset::ui::QtPrompter;

namespace {

// Answers the program's message boxes as they open, in order: each box is
// noted (title, text, caption of its default button) and answered by the
// next step, a button's caption or "Enter" for its default button. A box
// beyond the script is noted and closed.
class BoxAnswerer : public QObject {
 public:
  struct Seen {
    QString title;
    QString text;
    QString defaultButton;
  };
  // Consumed from the front, one entry per box, so it must be filled before the action that opens
  // the boxes.
  std::deque<QString> steps;
  // Grows through the whole test and is never emptied: after one question at index 0, a second
  // run's question and end message land at 1 and 2.
  std::vector<Seen> seen;

  // Polls every 10 ms instead of waiting for a call, because the timer also fires in the event
  // loop of a modal box, while the code that opened it is still blocked.
  BoxAnswerer() {
    connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
    timer_.start(10);
  }

 private:
  void Look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The box answered last, while it lives: the next one may be built
    // where a deleted one was, and is a box of its own.
    if (box == nullptr || !box->isVisible() || box == last_.data()) return;
    last_ = box;
    seen.push_back({box->windowTitle(), box->text(),
                    box->defaultButton() != nullptr ? box->defaultButton()->text() : QString()});
    if (steps.empty()) {
      box->close();
      return;
    }
    const QString step = steps.front();
    steps.pop_front();
    if (step == QStringLiteral("Enter")) {
      QTest::keyClick(box, Qt::Key_Return);
      return;
    }
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == step) {
        b->click();
        return;
      }
    }
    box->close();
  }

  QTimer timer_;
  QPointer<QMessageBox> last_;
};

// The standard registration lines with only the raster name replaced; index 5, counted from zero,
// is the File line.
std::vector<std::string> TabFor(const std::string& raster) {
  std::vector<std::string> lines = planset::testsupport::WrittenTab();
  lines[5] = "File \"" + raster + "\"";
  return lines;
}

// A message's text as its box shows it (forms/message_text.h).
QString Shown(const char* text) {
  return QString::fromStdString(planset::MessageDisplayText(text));
}

}  // namespace

class RunQuestionTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<QtPrompter> prompter_;
  std::unique_ptr<ScriptedSelectionDialog> dialog_;
  std::unique_ptr<FrmMain> w_;
  std::unique_ptr<BoxAnswerer> boxes_;
  // Filled by SixFiles in order, so index i stands for s(i+1).TAB, which Untouched relies on.
  std::vector<std::string> names_;

  void Trigger(const char* entry) {
    QAction* action = w_->findChild<QAction*>(QString::fromLatin1(entry));
    if (action == nullptr) qFatal("no menu entry %s", entry);
    action->trigger();
  }
  QDialog* Rash() { return w_->findChild<QDialog*>(QStringLiteral("frmRash")); }
  void ClickInRash(const char* name) {
    auto* button = Rash()->findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (button == nullptr) qFatal("no control %s", name);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Six registration files, all chosen in the dialog.
  void SixFiles() {
    dialog_->next.directory = dir_->path();
    dialog_->next.entries.clear();
    for (int i = 1; i <= 6; ++i) {
      const std::string name = "s" + std::to_string(i) + ".TAB";
      WriteBytes(dir_->Path(name), CrLf(TabFor("s" + std::to_string(i) + ".tif")));
      names_.push_back(name);
      dialog_->next.entries.push_back({name, true});
    }
  }
  bool Untouched() {
    for (size_t i = 0; i < names_.size(); ++i) {
      if (ReadBytes(dir_->Path(names_[i])) != CrLf(TabFor("s" + std::to_string(i + 1) + ".tif")))
        return false;
    }
    return true;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<TempDir>();
    prompter_ = std::make_unique<QtPrompter>();
    dialog_ = std::make_unique<ScriptedSelectionDialog>();
    w_ = std::make_unique<FrmMain>(*prompter_, planset::FileSystem::Default(),
                                   planset::DirProgFor(dir_->path()));
    w_->SetSelectionDialog(dialog_.get());
    QCOMPARE(w_->LoadSettings("3.75"), planset::LoadOutcome::kReady);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    w_->toolFlags().shiftHintShown = true;
    names_.clear();
    boxes_ = std::make_unique<BoxAnswerer>();
  }
  void cleanup() {
    boxes_.reset();
    w_.reset();
    dialog_.reset();
    prompter_.reset();
    dir_.reset();
  }

  void shiftAsksAndNoChangesNothing() {
    SixFiles();
    w_->settings().SetX("6125000");
    w_->settings().SetY("1458000");
    const std::vector<std::string> namesBefore = planset::testsupport::Names(*dir_);
    boxes_->steps = {QStringLiteral("Enter")};
    Trigger("Sist");
    QTRY_COMPARE_WITH_TIMEOUT(boxes_->seen.size(), size_t(1), kStateWait);
    QCOMPARE(boxes_->seen[0].title, QString("Подтверждение"));
    QCOMPARE(boxes_->seen[0].text, Shown("Сдвинуть 6 файлов на X = +6125000, Y = +1458000?"));
    QCOMPARE(boxes_->seen[0].defaultButton, QString("Нет"));
    QCOMPARE(dialog_->runs, 1);
    QVERIFY(Untouched());
    QCOMPARE(boxes_->seen.size(), size_t(1));                   // no end-of-run message either
    QCOMPARE(planset::testsupport::Names(*dir_), namesBefore);  // no copy made either

    // Да: the run goes on to its end-of-run message.
    boxes_->steps = {QStringLiteral("Да"), QStringLiteral("OK")};
    Trigger("Sist");
    QTRY_COMPARE_WITH_TIMEOUT(boxes_->seen.size(), size_t(3), kStateWait);
    QCOMPARE(boxes_->seen[1].text, boxes_->seen[0].text);
    QCOMPARE(boxes_->seen[2].text, Shown("Перезаписано файлов - 6"));
    std::vector<std::string> shifted = TabFor("s1.tif");
    shifted[6] = "TYPE \"RASTER\"";
    shifted[7] = "(2914000,12249000) (0,0) Label \"Point 1\",";
    shifted[8] = "(2915000,12249000) (11811,0) Label \"Point 2\",";
    shifted[9] = "(2915000,12248000) (11811,11811) Label \"Point 3\",";
    shifted[10] = "(2914000,12248000) (0,11811) Label \"Point 4\"";
    QCOMPARE(ReadBytes(dir_->Path("s1.TAB")), CrLf(shifted));
  }

  void rasterTypeAsksAndNoKeepsTheWindow() {
    SixFiles();
    Trigger("Tip_R");
    QTRY_VERIFY_WITH_TIMEOUT(Rash() != nullptr && Rash()->isVisible(), kStateWait);
    // Transparency is not clicked: choosing this option leaves it ticked, hence "прозрачный" in
    // the question.
    ClickInRash("Option3");
    boxes_->steps = {QStringLiteral("Нет")};
    ClickInRash("Command1");
    QTRY_COMPARE_WITH_TIMEOUT(boxes_->seen.size(), size_t(1), kStateWait);
    QCOMPARE(boxes_->seen[0].text, Shown("Установить у 6 файлов тип растра: JPG, прозрачный?"));
    QCOMPARE(boxes_->seen[0].defaultButton, QString("Нет"));
    QVERIFY(Untouched());
    QVERIFY(Rash()->isVisible());
    QVERIFY(!w_->isVisible());

    boxes_->steps = {QStringLiteral("Да"), QStringLiteral("OK")};
    // No option is clicked again, so this also shows that the refusal kept the JPG choice.
    ClickInRash("Command1");
    QTRY_COMPARE_WITH_TIMEOUT(boxes_->seen.size(), size_t(3), kStateWait);
    QCOMPARE(boxes_->seen[2].text, Shown("Перезаписано файлов - 6"));
    // The last of the six files is checked; only its raster extension differs, from s6.tif to
    // s6.jpg.
    QCOMPARE(ReadBytes(dir_->Path("s6.TAB")), CrLf(TabFor("s6.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(w_->isVisible(), kStateWait);
  }
};

QTEST_MAIN(RunQuestionTest)
#include "run_question_test.moc"
