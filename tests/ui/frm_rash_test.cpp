// The raster type window driven through its real widgets, found by their
// names, with a scripted Prompter; runs rewrite real files in a temporary
// directory.
#include <sys/stat.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <memory>

#include "core/version.h"
#include "forms/about.h"
#include "forms/run_undo.h"
#include "tests/support/scripted.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"
#include "ui/frm_rash.h"

using planset::Answer;
using planset::Buttons;
using planset::Icon;
using planset::RunEnd;
using planset::testsupport::CrLf;
using planset::testsupport::ReadBytes;
using planset::testsupport::ScriptedPrompter;
using planset::testsupport::TempDir;
using planset::testsupport::WriteBytes;
using planset::ui::FrmRash;

namespace {

// A scripted prompter that also notes, at each message, what `probe` says
// about the windows.
class ProbingPrompter : public ScriptedPrompter {
 public:
  // Left empty, it makes Show record an empty string. A test that cares about window state has to
  // set it before the action that raises the messages.
  std::function<std::string()> probe;
  // One entry for each Show call, in call order, so entry k describes the windows at the moment
  // message k came up.
  std::vector<std::string> probes;

  // The probe runs before the base class answers, so it sees the windows as they stand while the
  // message is up, not after the caller has acted on the answer.
  planset::Answer Show(const std::string& title, const std::string& text, Icon icon,
                       Buttons buttons) override {
    probes.push_back(probe ? probe() : std::string());
    return ScriptedPrompter::Show(title, text, icon, buttons);
  }
};

// The order carries meaning: the option at index i is expected to set RasterTypeCode i + 1, so
// "Tif" gives 1 and "Option4" gives 6. Reordering the names breaks OptionsAtMostOneOn.
const char* const kOptions[] = {"Tif", "Pcx", "Option1", "Option2", "Option3", "Option4"};

// The registration file the system writes, naming the raster `raster`.
std::vector<std::string> TabFor(const std::string& raster) {
  // Index 5, the sixth line, is the File line. The rest stays as the fixture wrote it, so two
  // results of TabFor differ in the raster name alone.
  std::vector<std::string> lines = planset::testsupport::WrittenTab();
  lines[5] = "File \"" + raster + "\"";
  return lines;
}

}  // namespace

// Qt Test runs the private slots one after another on a single object, calling init before each
// test and cleanup after it. Every test therefore starts with a new, still hidden window and a
// prompter with no calls; tests that need real clicks show the window first through ShowWindow.
class FrmRashTest : public QObject {
  Q_OBJECT

 private:
  // Declared before w_, so that it is destroyed after the window, which shows its messages through
  // it.
  std::unique_ptr<ProbingPrompter> prompter_;
  std::unique_ptr<FrmRash> w_;
  // Counts the calls of the callback given to the window, which stands for showing the main window
  // again.
  int mainShown_ = 0;

  // A missing name, or a widget of another type than T, ends the whole program through qFatal, so
  // callers use the result without a null check.
  template <typename T>
  T* Get(const char* name) {
    T* widget = w_->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no control %s", name);
    return widget;
  }
  // Sends a press and a release to the middle of the widget, so the button's own handlers change
  // the state and the test never sets it directly.
  void Click(const char* name) { QTest::mouseClick(Get<QAbstractButton>(name), Qt::LeftButton); }
  // The names of the options that are on.
  QStringList OptionsOn() {
    QStringList on;
    for (const char* name : kOptions) {
      if (Get<QRadioButton>(name)->isChecked()) on << QString::fromLatin1(name);
    }
    return on;
  }
  // Waits until the window is really on screen, since the clicks and the measured positions need a
  // laid-out window. A failed QVERIFY here marks the test as failed but returns only from the
  // helper.
  void ShowWindow(std::vector<std::string> paths = {}) {
    w_->ShowFor(std::move(paths));
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }

 private slots:
  void init() {
    prompter_ = std::make_unique<ProbingPrompter>();
    // The test object outlives each test, so the count has to be set back by hand.
    mainShown_ = 0;
    w_ = std::make_unique<FrmRash>(*prompter_, planset::FileSystem::Default(),
                                   [this] { ++mainShown_; });
    w_->setObjectName("frmRash");
  }
  void cleanup() {
    // The window goes first because it refers to the prompter.
    w_.reset();
    prompter_.reset();
  }

  void LayoutCaptionsAndTooltips();
  void OptionsAtMostOneOn();
  void ResetClearsTheType();
  void TransparencyCaption();
  void CancelClearsTheTypeAndKeepsTransparency();
  void CloseBoxAndEscActAsCancel();
  void ImageShowsAbout();
  void RunRewritesAndHandsBackToTheMainWindow();
  void StoppedRunKeepsTheWindowOpen();
};

// Checks the hidden window first: flags, captions, fonts and start values need no layout.
// Positions and sizes are compared only after ShowWindow.
void FrmRashTest::LayoutCaptionsAndTooltips() {
  QVERIFY(!w_->isVisible());
  QCOMPARE(w_->windowTitle(), QString("Выбор типа растра. "));
  QVERIFY(!(w_->windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(w_->windowFlags() & Qt::WindowCloseButtonHint);
  // Code 0 means that no type is chosen, which matches the empty OptionsOn() below.
  QCOMPARE(w_->choice().RasterTypeCode, uint8_t(0));
  QVERIFY(w_->choice().Ch1);

  auto* frame = Get<QGroupBox>("Frame1");
  QCOMPARE(frame->title(), QString("Типы растров :"));
  QCOMPARE(frame->palette().color(QPalette::WindowText), QColor(0, 0, 192));
  // The blue of the frame's title must not pass down to the options inside it, though a child
  // widget normally inherits its parent's palette.
  QCOMPARE(Get<QWidget>("Tif")->palette().color(QPalette::WindowText),
           w_->palette().color(QPalette::WindowText));
  // Pairs of object name and visible caption. The names do not follow the captions ("Option1"
  // reads "Bmp"), so tests look widgets up by name. The table is used again below for the size
  // checks.
  const std::pair<const char*, const char*> captions[] = {{"Tif", "Tif"},
                                                          {"Pcx", "Pcx"},
                                                          {"Option1", "Bmp"},
                                                          {"Option2", "Gif"},
                                                          {"Option3", "Jpg"},
                                                          {"Option4", "Tga"},
                                                          {"Ch1", "Прозрачный растр"},
                                                          {"Command3", "Сброс"},
                                                          {"Command2", "Отмена"},
                                                          {"Command1", "Установить"}};
  for (const auto& [name, caption] : captions) {
    auto* button = Get<QAbstractButton>(name);
    QCOMPARE(button->text(), QString(caption));
    QVERIFY2(button->font().bold() && button->font().pointSize() == 8, name);
    // MS Sans Serif, then its TrueType successor, then any sans serif: never
    // a face the system replaces by whatever it has (a serif one).
    QCOMPARE(button->font().families().value(0), QString("MS Sans Serif"));
    QCOMPARE(button->font().styleHint(), QFont::SansSerif);
  }
  QVERIFY(OptionsOn().isEmpty());
  QVERIFY(Get<QCheckBox>("Ch1")->isChecked());
  QCOMPARE(Get<QWidget>("Image1")->toolTip(), QString("О программе!"));
  QCOMPARE(Get<QWidget>("Command3")->toolTip(), QString("Типы растров по расширения не менять "));
  // The common parent matters: Qt makes radio buttons exclude one another among the children of
  // one parent.
  for (const char* name : kOptions) QCOMPARE(Get<QWidget>(name)->parentWidget(), frame);
  QCOMPARE(Get<QWidget>("Image1")->parentWidget(), frame);

  ShowWindow();
  // Fixed size.
  QCOMPARE(w_->minimumSize(), w_->maximumSize());
  // Equal minimum and maximum leave the user nothing to resize; the actual size must be that same
  // one.
  QCOMPARE(w_->size(), w_->minimumSize());
  // Two columns of options with the picture between them; the check box and
  // "Сброс" below the frame, "Отмена" and "Установить" at the bottom.
  auto pos = [this](const char* name) {
    // The options lie inside the frame and the buttons outside it, so their own positions have
    // different origins. Mapping each top left corner to the window makes them comparable.
    QWidget* widget = Get<QWidget>(name);
    return widget->mapTo(w_.get(), QPoint(0, 0));
  };
  const QPoint image = pos("Image1");
  for (const char* left : {"Tif", "Pcx", "Option1"}) QVERIFY(pos(left).x() < image.x());
  for (const char* right : {"Option2", "Option3", "Option4"}) QVERIFY(pos(right).x() > image.x());
  QCOMPARE(pos("Tif").x(), pos("Option1").x());
  QVERIFY(pos("Tif").y() < pos("Pcx").y() && pos("Pcx").y() < pos("Option1").y());
  QVERIFY(pos("Option2").y() < pos("Option3").y() && pos("Option3").y() < pos("Option4").y());
  QCOMPARE(pos("Tif").y(), pos("Option2").y());
  // The y just past the frame's last row, so a check box that touches the frame still counts as
  // below it.
  const int frameBottom = frame->mapTo(w_.get(), QPoint(0, frame->height())).y();
  QVERIFY(pos("Ch1").y() >= frameBottom);
  QVERIFY(pos("Ch1").x() < pos("Command3").x());
  QVERIFY(pos("Command2").y() > pos("Ch1").y());
  QVERIFY(pos("Command2").x() < pos("Command1").x());
  // Every caption whole: each control at least as large as it asks to be,
  // the longer caption of Ch1 included.
  for (const auto& [name, caption] : captions) {
    auto* button = Get<QAbstractButton>(name);
    QVERIFY2(button->width() >= button->sizeHint().width(), name);
    QVERIFY2(button->height() >= button->sizeHint().height(), name);
  }
  QVERIFY(frame->width() >= frame->minimumSizeHint().width());
  const QSize fixed = w_->size();
  // Unchecking switches to the longer caption. The posted events are then delivered so that a
  // layout request caused by the new text takes effect before the width is measured; the window
  // itself must not grow.
  Click("Ch1");
  QCOMPARE(Get<QAbstractButton>("Ch1")->text(), QString("Не прозрачный растр"));
  QCoreApplication::sendPostedEvents();
  QVERIFY(Get<QWidget>("Ch1")->width() >= Get<QWidget>("Ch1")->sizeHint().width());
  QCOMPARE(w_->size(), fixed);
  // Back to the checked state, so the picture below shows the window as it first opens.
  Click("Ch1");

  // For a look at the window: PLANSET_SCREENSHOT names the picture to write.
  const QString shot = qEnvironmentVariable("PLANSET_SCREENSHOT");
  // With the variable unset nothing is written; with it set, a picture that cannot be saved fails
  // the test.
  if (!shot.isEmpty()) QVERIFY(w_->grab().save(shot));
}

void FrmRashTest::OptionsAtMostOneOn() {
  ShowWindow();
  for (int i = 0; i < 6; ++i) {
    Click(kOptions[i]);
    // For example "Pcx" at i = 1 must give code 2, and the option clicked in the previous round
    // must be off again.
    QCOMPARE(w_->choice().RasterTypeCode, uint8_t(i + 1));
    QCOMPARE(OptionsOn(), QStringList{QString::fromLatin1(kOptions[i])});
  }
  // A click on the option that is on leaves it on.
  Click("Option4");
  QCOMPARE(w_->choice().RasterTypeCode, uint8_t(6));
  QCOMPARE(OptionsOn(), QStringList{"Option4"});
  // The keyboard's Space does what a click does.
  Get<QWidget>("Pcx")->setFocus();
  QTest::keyClick(Get<QWidget>("Pcx"), Qt::Key_Space);
  QCOMPARE(w_->choice().RasterTypeCode, uint8_t(2));
  QCOMPARE(OptionsOn(), QStringList{"Pcx"});
}

// Ch1 is switched off first, away from its starting value, so the test can tell a reset that
// leaves it alone from one that restores the defaults. Unlike cancel, the reset neither hides the
// window nor calls the main window back.
void FrmRashTest::ResetClearsTheType() {
  ShowWindow();
  Click("Option2");
  Click("Ch1");
  Click("Command3");
  QCOMPARE(w_->choice().RasterTypeCode, uint8_t(0));
  QVERIFY(OptionsOn().isEmpty());
  QVERIFY(!w_->choice().Ch1);
  QVERIFY(w_->isVisible());
  QCOMPARE(mainShown_, 0);
  QVERIFY(prompter_->calls.empty());
}

void FrmRashTest::TransparencyCaption() {
  ShowWindow();
  auto* ch1 = Get<QCheckBox>("Ch1");
  Click("Ch1");
  QVERIFY(!ch1->isChecked());
  QVERIFY(!w_->choice().Ch1);
  QCOMPARE(ch1->text(), QString("Не прозрачный растр"));
  Click("Ch1");
  QVERIFY(ch1->isChecked());
  QVERIFY(w_->choice().Ch1);
  QCOMPARE(ch1->text(), QString("Прозрачный растр"));
}

void FrmRashTest::CancelClearsTheTypeAndKeepsTransparency() {
  ShowWindow();
  Click("Option4");
  Click("Ch1");
  Click("Command2");
  QVERIFY(!w_->isVisible());
  // Exactly one hand-back for one cancel; a second call would show the main window twice.
  QCOMPARE(mainShown_, 1);
  QCOMPARE(w_->choice().RasterTypeCode, uint8_t(0));
  QVERIFY(OptionsOn().isEmpty());
  // Shown again: the transparency as it was left.
  ShowWindow();
  QVERIFY(!w_->choice().Ch1);
  QVERIFY(!Get<QCheckBox>("Ch1")->isChecked());
  QCOMPARE(Get<QCheckBox>("Ch1")->text(), QString("Не прозрачный растр"));
  QVERIFY(OptionsOn().isEmpty());
  QVERIFY(prompter_->calls.empty());
}

void FrmRashTest::CloseBoxAndEscActAsCancel() {
  ShowWindow();
  Click("Option1");
  // close() returns true only when the window accepts the close event, the same event the title
  // bar's close box sends.
  QVERIFY(w_->close());
  QVERIFY(!w_->isVisible());
  QCOMPARE(mainShown_, 1);
  QCOMPARE(w_->choice().RasterTypeCode, uint8_t(0));

  ShowWindow();
  Click("Tif");
  QTest::keyClick(w_.get(), Qt::Key_Escape);
  QVERIFY(!w_->isVisible());
  // The count runs on from the first half of the test, so 2 means that Esc added one call of its
  // own.
  QCOMPARE(mainShown_, 2);
  QCOMPARE(w_->choice().RasterTypeCode, uint8_t(0));
  QVERIFY(OptionsOn().isEmpty());
}

void FrmRashTest::ImageShowsAbout() {
  ShowWindow();
  QWidget* image = Get<QWidget>("Image1");
  // Only the left button opens the message; the right click has to leave the prompter untouched.
  QTest::mouseClick(image, Qt::RightButton);
  QVERIFY(prompter_->calls.empty());
  QTest::mouseClick(image, Qt::LeftButton);
  QCOMPARE(prompter_->calls.size(), size_t(1));
  const auto& call = prompter_->calls[0];
  QCOMPARE(call.title, std::string("О программе!"));
  QCOMPARE(call.icon, Icon::kInformation);
  QCOMPARE(call.buttons, Buttons::kOk);
  // No invented contact: the version, the licence, where the help is.
  QCOMPARE(call.text, std::string("Регистрация растров в MapInfo. Версия ") +
                          planset::kVersionText + "\rЛицензия: " + planset::LicenceText() + "\r" +
                          planset::HelpLocationLine(""));
  QVERIFY(call.text.find('@') == std::string::npos);
  QVERIFY(w_->isVisible());
}

void FrmRashTest::RunRewritesAndHandsBackToTheMainWindow() {
  TempDir dir;
  const std::string a = dir.Path("a.TAB");
  const std::string other = dir.Path("other.TAB");
  const std::string b = dir.Path("b.TAB");
  WriteBytes(a, CrLf(TabFor("a.tif")));
  // Placed between the two raster files, so the run has to get past a file it refuses and still
  // reach b.TAB.
  WriteBytes(other, CrLf({"!table", "!version 400", "!charset WindowsLatin1", "",
                          "Definition Table", "File \"o.tif\""}));
  // The extension is in capitals here: the run must replace it whatever its case, and the undo
  // must bring back exactly these letters.
  WriteBytes(b, CrLf(TabFor("b.TIF")));
  const std::string otherBefore = ReadBytes(other);

  // Gives the window's visibility and the hand-back count, so "-/0" reads as hidden with the main
  // window not yet shown.
  prompter_->probe = [this] {
    return std::string(w_->isVisible() ? "frmRash" : "-") + "/" + std::to_string(mainShown_);
  };
  ShowWindow({a, other, b});
  QCOMPARE(w_->paths(), (std::vector<std::string>{a, other, b}));
  Click("Option3");
  QVERIFY(Get<QCheckBox>("Ch1")->isChecked());
  // The answer is queued before the click, because the whole run, its question included, takes
  // place inside Click.
  prompter_->Then(Answer::kYes);
  Click("Command1");

  // The question (Да) first. Both raster files name jpg rasters and are transparent; the other file
  // is reported and left alone.
  std::vector<std::string> expected = TabFor("a.jpg");
  QCOMPARE(ReadBytes(a), CrLf(expected));
  // Only the File line changes between the two expected texts, so everything else in both files
  // must have come through the run unchanged.
  expected[5] = "File \"b.jpg\"";
  QCOMPARE(ReadBytes(b), CrLf(expected));
  QCOMPARE(ReadBytes(other), otherBefore);

  // Three messages: the question, the refusal of the other file and the end of the run. The
  // question counts all 3 files given, the last message only the 2 rewritten.
  QCOMPARE(prompter_->calls.size(), size_t(3));
  QCOMPARE(prompter_->calls[0].title, std::string("Подтверждение"));
  QCOMPARE(prompter_->calls[0].text,
           std::string("Установить у 3 файлов тип растра: JPG, прозрачный?"));
  QCOMPARE(prompter_->calls[0].icon, Icon::kQuestion);
  QCOMPARE(prompter_->calls[0].buttons, Buttons::kYesNoDefaultNo);
  QCOMPARE(prompter_->calls[1].title, std::string("Сообщение об ошибке!"));
  QCOMPARE(prompter_->calls[1].text, other + " - неизвестный тип файла!");
  QCOMPARE(prompter_->calls[1].icon, Icon::kExclamation);
  QCOMPARE(prompter_->calls[2].title, std::string("Окончание работы!"));
  QCOMPARE(prompter_->calls[2].text, std::string("Перезаписано файлов - 2"));
  QCOMPARE(prompter_->calls[2].icon, Icon::kInformation);
  // The window is hidden before the end-of-run message, the main window
  // shown after it.
  QCOMPARE(prompter_->probes, (std::vector<std::string>{"frmRash/0", "frmRash/0", "-/0"}));
  QVERIFY(!w_->isVisible());
  QCOMPARE(mainShown_, 1);
  QCOMPARE(w_->lastRun().end, RunEnd::kCompleted);
  // The choice stays for the next use.
  QCOMPARE(w_->choice().RasterTypeCode, uint8_t(5));
  QCOMPARE(OptionsOn(), QStringList{"Option3"});

  // The run was journalled: its undo gives both files their bytes back.
  prompter_->Then(Answer::kYes);
  planset::UndoLastOperation(*prompter_, planset::FileSystem::Default());
  // The refused file was never rewritten, so it appears in neither count: 2 restored, 0 left.
  QCOMPARE(prompter_->calls.back().text,
           std::string("Восстановлено файлов - 2\rОставлено файлов - 0"));
  QCOMPARE(ReadBytes(a), CrLf(TabFor("a.tif")));
  QCOMPARE(ReadBytes(b), CrLf(TabFor("b.TIF")));
  QCOMPARE(ReadBytes(other), otherBefore);
}

// The writable file comes first in the list, so the stop happens with one file already rewritten.
// The test then repeats the run on the same window without giving it the paths again.
void FrmRashTest::StoppedRunKeepsTheWindowOpen() {
  TempDir dir;
  const std::string a = dir.Path("a.TAB");
  const std::string locked = dir.Path("locked.TAB");
  WriteBytes(a, CrLf(TabFor("a.tif")));
  WriteBytes(locked, CrLf(TabFor("locked.tif")));
  // Write permission is taken away only after the fixture has written the file.
  QCOMPARE(::chmod(locked.c_str(), 0444), 0);
  const std::string lockedBefore = ReadBytes(locked);

  ShowWindow({a, locked});
  Click("Option1");
  Click("Ch1");
  prompter_->Then(Answer::kYes);
  Click("Command1");
  QCOMPARE(w_->lastRun().end, RunEnd::kStopped);
  // The question and the write error only: a stopped run shows no closing message and does not
  // call the main window back.
  QCOMPARE(prompter_->calls.size(), size_t(2));
  QCOMPARE(prompter_->calls[0].text,
           std::string("Установить у 2 файлов тип растра: BMP, непрозрачный?"));
  QCOMPARE(prompter_->calls[1].title, std::string("Ошибка записи на диск!"));
  QCOMPARE(prompter_->calls[1].text, std::string("Снимите с файлов атрибут < Только чтение >"));
  QVERIFY(w_->isVisible());
  QCOMPARE(mainShown_, 0);
  // The first file is rewritten (bmp, opaque: nothing after the Units line).
  std::vector<std::string> expected = TabFor("a.bmp");
  // Keeps indexes 0 to 12, the last being the Units line, and drops what follows it in the
  // transparent form.
  expected.resize(13);
  QCOMPARE(ReadBytes(a), CrLf(expected));
  QCOMPARE(ReadBytes(locked), lockedBefore);

  // The operator frees the file and presses "Установить" again.
  QCOMPARE(::chmod(locked.c_str(), 0644), 0);
  prompter_->Then(Answer::kYes);
  Click("Command1");
  QCOMPARE(w_->lastRun().end, RunEnd::kCompleted);
  // a.TAB already names a.bmp from the stopped run but is processed and counted again, which gives
  // 2 and not 1.
  QCOMPARE(prompter_->calls.back().text, std::string("Перезаписано файлов - 2"));
  QVERIFY(!w_->isVisible());
  QCOMPARE(mainShown_, 1);
  expected = TabFor("locked.bmp");
  expected.resize(13);
  QCOMPARE(ReadBytes(locked), CrLf(expected));
}

// Creates the QApplication the widgets need and runs the slots. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FrmRashTest)
#include "frm_rash_test.moc"
