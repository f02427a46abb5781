// The workspace editor window driven as the operator drives it: widgets found
// by their names, clicks and keys sent to them, messages answered by a
// scripted prompter, the windows around it played by a small host.
#include "ui/frm_edit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <filesystem>

#include "forms/run_undo.h"
#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"
#include "tests/workspace/workspace_sample.h"
#include "ui/path_label.h"

using planset::DialogMode;
using planset::Icon;
using planset::testsupport::CrLf;
using planset::testsupport::ReadBytes;
using planset::testsupport::ScriptedPrompter;
using planset::testsupport::TempDir;
using planset::testsupport::WorkspaceLines;
using planset::testsupport::WriteBytes;
using planset::ui::FrmEdit;
using planset::ui::FrmEditHost;
using planset::ui::PathLabel;

namespace {

const QString kSetCaption = "Установить: \"Показывать в пределах.\"";
const QString kUnsetCaption = "Отменить: \"Показывать в пределах.\"";
// The comparisons are exact, so the blanks count: the design title has no leading blank while the
// title after loading has one. That single character tells a window not yet filled from one that
// shows a loaded range.
const QString kDesignTitle = "Установленные пределы отображения растров       ";
const QString kEstablished = " Установленные пределы отображения растров       ";
const QString kNewLimits = " Новые пределы отображения растров";

// The main window and the file selection dialog as the editor sees them.
struct FakeHost {
  // The Cancel flag of the last dialog, which the editor reads through dialogCancelled. ShowWith
  // clears it and runFileDialog sets it anew at each opening.
  bool otmena = false;
  std::string path;  // the dialog's path label
  DialogMode wub = DialogMode::kNone;
  // Counts the calls instead of keeping a flag, so a test also notices the main window being shown
  // twice.
  int mainShown = 0;
  // Outcomes of the modal dialog: the path chosen at OK, or nothing (Cancel).
  std::deque<std::optional<std::string>> dialogAnswers;
  std::vector<DialogMode> dialogModes;  // Wub at each opening

  // The callbacks capture this, so the FakeHost must stay where it is and outlive the window that
  // holds them. Bench ensures that by declaring host before window.
  FrmEditHost Host() {
    FrmEditHost h;
    h.dialogCancelled = [this] { return otmena; };
    h.dialogPath = [this] { return path; };
    h.setWub = [this](DialogMode m) { wub = m; };
    h.runFileDialog = [this] {
      // Records the mode before anything else happens, which proves that the editor set it ahead
      // of opening the dialog and not afterwards.
      dialogModes.push_back(wub);
      std::optional<std::string> answer;
      // An empty queue counts as Cancel, so a test that wants Cancel simply queues nothing.
      if (!dialogAnswers.empty()) {
        answer = dialogAnswers.front();
        dialogAnswers.pop_front();
      }
      otmena = !answer;
      // Cancel leaves the earlier path in place, and only the flag tells the two outcomes apart.
      if (answer) path = *answer;
      return answer.has_value();
    };
    h.showMainWindow = [this] { ++mainShown; };
    return h;
  }
};

// Writes a workspace whose layers carry the given zoom lines.
std::string Workspace(const TempDir& dir, const std::string& name,
                      const std::vector<std::string>& zoomLines) {
  std::string path = dir.Path(name);
  WriteBytes(path, CrLf(WorkspaceLines(zoomLines)));
  return path;
}

// Returns the zoom lines in file order without their line ends. Only CR LF splits lines here, so a
// rewrite that ended its lines in LF alone would give one long line and fail the comparisons.
std::vector<std::string> ZoomLinesOf(const std::string& path) {
  std::vector<std::string> out;
  std::string bytes = ReadBytes(path);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (line.find("Zoom (") != std::string::npos) out.push_back(line);
    // Skips the two bytes of CR LF. After a last line without an ending, start passes the size and
    // the loop stops.
    start = end + 2;
  }
  return out;
}

// Clicks the upper (`up`) or lower arrow of a vertical scroll bar.
void ClickArrow(QScrollBar* bar, bool up) {
  // The arrows are not widgets of their own, so their place has to be asked from the style. The
  // option repeats the bar's present state because the style computes the rectangle from it.
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.orientation = bar->orientation();
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->sliderPosition();
  opt.sliderValue = bar->value();
  opt.singleStep = bar->singleStep();
  opt.pageStep = bar->pageStep();
  opt.upsideDown = bar->invertedAppearance();
  opt.subControls = QStyle::SC_All;
  QRect r = bar->style()->subControlRect(
      QStyle::CC_ScrollBar, &opt, up ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine,
      bar);
  // A failed QVERIFY returns from this helper only; the calling test is marked as failed but runs
  // on to its next check.
  QVERIFY(r.isValid());
  QTest::mouseClick(bar, Qt::LeftButton, {}, r.center());
}

// One editor window over a fake host, with a temporary directory for its
// workspaces.
struct Bench {
  Bench() : window(prompter, planset::FileSystem::Default(), host.Host()) {}

  template <typename T>
  T* Get(const char* name) {
    // findChild returns null for an unknown name or a wrong type. qFatal ends the whole run there,
    // which lets callers use the result without a check.
    T* w = window.findChild<T*>(name);
    if (!w) qFatal("no control %s", name);
    return w;
  }
  QLineEdit* text1() { return Get<QLineEdit>("Text1"); }
  QLineEdit* text2() { return Get<QLineEdit>("Text2"); }
  QScrollBar* vs1() { return Get<QScrollBar>("VS1"); }
  QScrollBar* vs2() { return Get<QScrollBar>("VS2"); }
  QLabel* label3() { return Get<QLabel>("Label3"); }
  PathLabel* lb1() { return Get<PathLabel>("lb1"); }
  PathLabel* lb2() { return Get<PathLabel>("lb2"); }
  QPushButton* command(const char* name) { return Get<QPushButton>(name); }

  // The dialog's OK on `path`, then the window shown, as the main window's
  // wiring does it.
  void ShowWith(const std::string& path) {
    // The flag and the path are set before show() because the editor reads them when it is shown.
    // Clearing the flag also undoes a Cancel from an earlier dialog.
    host.otmena = false;
    host.path = path;
    window.show();
    // Waits until the window is really on screen, so that the clicks and keys that follow reach
    // laid out controls.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }

  // Order matters: members are destroyed from the last to the first, so the window goes before the
  // host and the prompter it uses, and the directory with the workspaces goes last.
  TempDir dir;
  ScriptedPrompter prompter;
  FakeHost host;
  FrmEdit window;
};

}  // namespace

// QtTest runs each private slot as one test, in the order of declaration. The class has no shared
// state; each test builds its own Bench.
class FrmEditTest : public QObject {
  Q_OBJECT

 private slots:
  void ControlsCaptionsAndScreenshot();
  void ActivationShowsTheLastZoomLine();
  void NoWorkspaceChosen();
  void EachShowReadsTheWorkspaceOnce();
  void SteppingAndRestore();
  void ApplyingTwiceAlternates();
  void CommaInTheBoxesIsTheDecimalPoint();
  void OpenAnotherWorkspace();
  void BackToTheMainWindow();
};

void FrmEditTest::ControlsCaptionsAndScreenshot() {
  Bench b;
  FrmEdit& w = b.window;
  QCOMPARE(w.objectName(), QString("frmEdit"));
  QCOMPARE(w.windowTitle(), QString("Редактирование рабочих наборов"));
  QVERIFY(w.font().bold());
  QCOMPARE(w.font().pointSize(), 8);
  // The system's face (on Windows its message font): the window names none,
  // which a system may lack and replace by any face it has.
  QCOMPARE(w.font().resolveMask() & (QFont::FamilyResolved | QFont::FamiliesResolved), 0u);
  QCOMPARE(w.minimumSize(), w.maximumSize());
  QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));

  // Design state before the first show.
  QCOMPARE(b.label3()->text(), kDesignTitle);
  QCOMPARE(b.command("Command3")->text(), kSetCaption);
  QVERIFY(b.text1()->text().isEmpty());
  QVERIFY(b.text2()->text().isEmpty());

  struct Caption {
    const char* name;
    QString text;
    QString toolTip;
  };
  const Caption captions[] = {
      {"Label1", "Min =", ""},
      {"Label2", "Max =", ""},
      {"Label5", "Минимальный и максимальный размеры отображаемого окна MapInfo (в метрах)", ""},
      {"Label6", "Рабочий набор:", ""},
      {"Label7", "Временный файл:", ""},
      {"Label4",
       "Не обрабатывайте наборы с растрами разного масштаба, иначе пределы отображения у всех "
       "растров станут одинаковыми!",
       ""},
      {"Command8", "Вернуть", "Вернуть исходные значения "},
      {"Command1", "Открыть набор ", "Файлы с расширением WOR"},
      {"Command2", "В главное меню", "Возврат в основную программу."},
      {"Command3", kSetCaption, "Кнопка \"ВЫПОЛНИТЬ.\""},
  };
  for (const Caption& c : captions) {
    QWidget* widget = b.Get<QWidget>(c.name);
    QString text = qobject_cast<QLabel*>(widget) ? qobject_cast<QLabel*>(widget)->text()
                                                 : qobject_cast<QPushButton*>(widget)->text();
    QCOMPARE(text, c.text);
    QCOMPARE(widget->toolTip(), c.toolTip);
  }
  QCOMPARE(b.text1()->toolTip(), QString("Минимальный размер отображаемого окна "));
  QCOMPARE(b.text2()->toolTip(), QString("Максимальный размер отображаемого окна "));
  QCOMPARE(b.lb1()->toolTip(),
           QString("Исходный рабочий набор не должен иметь атрибута \"Только чтение\""));
  QCOMPARE(b.lb2()->toolTip(),
           QString("Удаляется с диска, если рабочий набор не имеет атрибута \"Только чтение\""));
  QCOMPARE(b.text1()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  QCOMPARE(b.text2()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  for (QScrollBar* bar : {b.vs1(), b.vs2()}) {
    QCOMPARE(bar->orientation(), Qt::Vertical);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 2);
    QCOMPARE(bar->value(), 1);
  }
  QVERIFY(b.label3()->styleSheet().contains("#0000ff"));
  QVERIFY(b.Get<QLabel>("Label4")->styleSheet().contains("#ff0000"));

  // A workspace deep in long directory names: the path labels keep the whole
  // path and show it shortened in the middle.
  std::string deep = "Карты города/Планшеты масштаба 1-500/Съёмка 2024 года, северный район";
  std::filesystem::create_directories(planset::testsupport::FsPath(b.dir.Path(deep)));
  std::string path = Workspace(b.dir, deep + "/city.wor", {"    Zoom (0, 2000) Units \"m\" Off"});
  b.ShowWith(path);
  QCOMPARE(b.lb1()->text(), QString::fromStdString(path));
  // Centred on the screen.
  QPoint centre = w.screen()->availableGeometry().center();
  QPoint offset = w.frameGeometry().center() - centre;
  QVERIFY(std::abs(offset.x()) <= 3 && std::abs(offset.y()) <= 3);

  // Nothing clipped: every caption fits its control.
  for (QLabel* label : w.findChildren<QLabel*>()) {
    if (label->text().isEmpty() || label->objectName().startsWith("lb")) continue;
    QRect room = label->contentsRect();
    if (label->wordWrap()) {
      QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
               qPrintable(label->objectName()));
    } else {
      QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= room.width(),
               qPrintable(label->objectName()));
    }
    QVERIFY2(w.rect().contains(QRect(label->mapTo(&w, QPoint(0, 0)), label->size())),
             qPrintable(label->objectName()));
  }
  for (QPushButton* button : w.findChildren<QPushButton*>()) {
    QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->objectName()));
    QVERIFY2(w.rect().contains(QRect(button->mapTo(&w, QPoint(0, 0)), button->size())),
             qPrintable(button->objectName()));
  }
  for (PathLabel* label : {b.lb1(), b.lb2()}) {
    QVERIFY(label->shownText() != label->text());
    QVERIFY(label->shownText().endsWith(".wor"));
    QVERIFY2(
        label->fontMetrics().horizontalAdvance(label->shownText()) <= label->contentsRect().width(),
        qPrintable(label->objectName()));
    QVERIFY(label->fontMetrics().height() <= label->contentsRect().height());
  }
  QTemporaryDir shots;  // the picture is this run's own
  QVERIFY(shots.isValid());
  QVERIFY(w.grab().save(shots.filePath("frmedit.png")));
}

void FrmEditTest::ActivationShowsTheLastZoomLine() {
  Bench b;
  std::string path = Workspace(
      b.dir, "city.wor", {"    Zoom (5, 6) Units \"km\"", "    Zoom (0, 2000) Units \"m\" Off"});
  b.ShowWith(path);
  QCOMPARE(b.text1()->text(), QString("0"));
  QCOMPARE(b.text2()->text(), QString("2000"));
  QCOMPARE(b.command("Command3")->text(), kSetCaption);
  QVERIFY(b.command("Command3")->isEnabled());
  QCOMPARE(b.label3()->text(), kEstablished);
  QCOMPARE(b.lb1()->text(), QString::fromStdString(path));
  QCOMPARE(b.lb2()->text(), QString::fromStdString(b.dir.Path("city_.wor")));
  QVERIFY(b.prompter.calls.empty());

  // A range that is on offers to switch it off.
  b.window.hide();
  b.ShowWith(Workspace(b.dir, "town.wor", {"    Zoom (100, 2500.5) Units \"m\""}));
  QCOMPARE(b.text1()->text(), QString("100"));
  QCOMPARE(b.text2()->text(), QString("2500.5"));
  QCOMPARE(b.command("Command3")->text(), kUnsetCaption);
}

void FrmEditTest::NoWorkspaceChosen() {
  Bench b;
  // The dialog confirmed with no file in focus: its label holds the directory.
  std::filesystem::create_directory(planset::testsupport::FsPath(b.dir.Path("maps")));
  // The trailing slash leaves the path without a file name. The editor then shows its
  // placeholders, disables the apply button and leaves the boxes empty, all without a message.
  b.ShowWith(b.dir.Path("maps") + "/");
  QCOMPARE(b.lb1()->text(), QString("Не выбран!"));
  QCOMPARE(b.lb2()->text(), QString("Нет!"));
  QVERIFY(!b.command("Command3")->isEnabled());
  QVERIFY(b.text1()->text().isEmpty());
  QVERIFY(b.prompter.calls.empty());
}

void FrmEditTest::EachShowReadsTheWorkspaceOnce() {
  Bench b;
  std::string path = Workspace(b.dir, "city.wor", {"    Zoom (0, 2000) Units \"m\" Off"});
  b.ShowWith(path);
  // The key goes to the end of the loaded text, turning 2000 into 20005. This typed value is the
  // marker that a reload would wipe out.
  QTest::keyClicks(b.text2(), "5");
  QCOMPARE(b.text2()->text(), QString("20005"));

  // Showing the shown window again is no new activation: the typed value
  // stays even though the file has changed meanwhile.
  WriteBytes(path, CrLf(WorkspaceLines({"    Zoom (10, 300) Units \"m\""})));
  b.window.show();
  QCOMPARE(b.text2()->text(), QString("20005"));

  // Hidden and shown again, it re-reads the file, and the typed value goes.
  b.window.hide();
  b.ShowWith(path);
  QCOMPARE(b.text1()->text(), QString("10"));
  QCOMPARE(b.text2()->text(), QString("300"));
  QCOMPARE(b.command("Command3")->text(), kUnsetCaption);
}

void FrmEditTest::SteppingAndRestore() {
  Bench b;
  b.ShowWith(Workspace(b.dir, "city.wor", {"    Zoom (0, 2000) Units \"m\" Off"}));

  // The minimum climbs by 0.1 from 0. The texts are compared exactly, so a rounding remainder such
  // as 0.30000000000000004 would fail.
  const QString minimums[] = {"0.1", "0.2", "0.3"};
  for (const QString& expected : minimums) {
    ClickArrow(b.vs1(), true);
    QCOMPARE(b.text1()->text(), expected);
    // The bar must spring back to its middle after a click; left at an end it would have no room
    // for the next step the same way.
    QCOMPARE(b.vs1()->value(), 1);
    QCOMPARE(b.label3()->text(), kNewLimits);
  }
  ClickArrow(b.vs2(), false);
  // The maximum moves by 1 at 2000, unlike the minimum near 0, and stepping one box must leave the
  // other alone.
  QCOMPARE(b.text2()->text(), QString("1999"));
  QCOMPARE(b.vs2()->value(), 1);
  QCOMPARE(b.text1()->text(), QString("0.3"));

  // Stepping back to the loaded range brings the established title back.
  ClickArrow(b.vs2(), true);
  QCOMPARE(b.text2()->text(), QString("2000"));
  // The maximum is back at 2000 but the minimum is still 0.3. The established title needs both
  // boxes to match the loaded range.
  QCOMPARE(b.label3()->text(), kNewLimits);
  // Three steps down undo the three steps up and must end at the plain text 0, with no remainder.
  for (int i = 0; i < 3; ++i) ClickArrow(b.vs1(), false);
  QCOMPARE(b.text1()->text(), QString("0"));
  QCOMPARE(b.label3()->text(), kEstablished);

  ClickArrow(b.vs1(), true);
  // One box is changed by its arrow and the other by typing, so the button has to restore both
  // kinds of change.
  QTest::keyClicks(b.text2(), "7");
  QCOMPARE(b.label3()->text(), kNewLimits);
  QTest::mouseClick(b.command("Command8"), Qt::LeftButton);
  QCOMPARE(b.text1()->text(), QString("0"));
  QCOMPARE(b.text2()->text(), QString("2000"));
  QCOMPARE(b.label3()->text(), kEstablished);
  QVERIFY(b.prompter.calls.empty());
}

void FrmEditTest::ApplyingTwiceAlternates() {
  Bench b;
  std::string path =
      Workspace(b.dir, "city.wor",
                {"    Zoom (0, 5) Units \"km\" Off", "    Zoom (0, 2000) Units \"m\" Off"});
  b.ShowWith(path);
  ClickArrow(b.vs2(), false);
  // Нет to the question: nothing written, the caption stays.
  const std::vector<std::string> before = ZoomLinesOf(path);
  b.prompter.Then(planset::Answer::kNo);
  QTest::mouseClick(b.command("Command3"), Qt::LeftButton);
  QCOMPARE(ZoomLinesOf(path), before);
  QCOMPARE(b.command("Command3")->text(), kSetCaption);
  QCOMPARE(b.prompter.calls.size(), size_t(1));
  QCOMPARE(b.prompter.calls[0].text,
           std::string("Установить у 2 слоёв диапазон масштабов от 0 до 1999 (включён)?"));
  QCOMPARE(b.prompter.calls[0].buttons, planset::Buttons::kYesNoDefaultNo);

  // Да: the rewrite and its message.
  b.prompter.Then(planset::Answer::kYes);
  QTest::mouseClick(b.command("Command3"), Qt::LeftButton);
  const std::vector<std::string> on(2, "    Zoom (0, 1999) Units \"m\"");
  QCOMPARE(ZoomLinesOf(path), on);
  const std::string onBytes = ReadBytes(path);
  QCOMPARE(b.command("Command3")->text(), kUnsetCaption);
  QCOMPARE(b.prompter.calls.size(), size_t(3));
  QCOMPARE(b.prompter.calls[2].title, std::string("OK"));
  QCOMPARE(b.prompter.calls[2].text,
           std::string("Рабочий набор перезаписан! В наборе -2 растров."));
  QVERIFY(!std::filesystem::exists(planset::testsupport::FsPath(b.dir.Path("city_.wor"))));

  b.prompter.Then(planset::Answer::kYes);
  QTest::mouseClick(b.command("Command3"), Qt::LeftButton);
  const std::vector<std::string> off(2, "    Zoom (0, 1999) Units \"m\" Off");
  QCOMPARE(ZoomLinesOf(path), off);
  QCOMPARE(b.command("Command3")->text(), kSetCaption);
  QCOMPARE(b.prompter.calls.size(), size_t(5));
  QCOMPARE(b.prompter.calls[3].text,
           std::string("Установить у 2 слоёв диапазон масштабов от 0 до 1999 (выключен)?"));

  // A text that is no number is refused by the rewrite: the file and the
  // caption stay.
  QTest::keyClicks(b.text2(), "x");
  QTest::mouseClick(b.command("Command3"), Qt::LeftButton);
  QCOMPARE(ZoomLinesOf(path), off);
  QCOMPARE(b.command("Command3")->text(), kSetCaption);
  QCOMPARE(b.prompter.calls.back().title, std::string("Ошибка записи на диск!"));

  // Each rewrite was journalled, the refused one not: the undo of the last
  // gives the workspace the bytes the first rewrite left.
  b.prompter.Then(planset::Answer::kYes);
  planset::UndoLastOperation(b.prompter, planset::FileSystem::Default());
  QCOMPARE(b.prompter.calls.back().text,
           std::string("Восстановлено файлов - 1\rОставлено файлов - 0"));
  QCOMPARE(ReadBytes(path), onBytes);
}

void FrmEditTest::CommaInTheBoxesIsTheDecimalPoint() {
  Bench b;
  std::string path = Workspace(b.dir, "city.wor", {"    Zoom (0, 2000) Units \"m\" Off"});
  b.ShowWith(path);
  // Selecting the loaded 0 first makes the typed text replace it instead of being added to it.
  b.text1()->selectAll();
  QTest::keyClicks(b.text1(), "5,25");
  QCOMPARE(b.text1()->text(), QStringLiteral("5.25"));
  // Typed in the middle, the cursor stays after the point.
  b.text2()->setFocus();
  // Position 2 splits 2000 into 20 and 00. With the point put in, the cursor must stand at 3, so
  // the next key gives 20.500; a cursor thrown to the end would give 20.005.
  b.text2()->setCursorPosition(2);
  QTest::keyClicks(b.text2(), ",");
  QCOMPARE(b.text2()->text(), QStringLiteral("20.00"));
  QCOMPARE(b.text2()->cursorPosition(), 3);
  QTest::keyClicks(b.text2(), "5");
  QCOMPARE(b.text2()->text(), QStringLiteral("20.500"));
  // Nothing ends and nothing is said; the rewrite takes the numbers.
  QVERIFY(b.prompter.calls.empty());
  QVERIFY(b.window.isVisible());
  QTest::mouseClick(b.command("Command3"), Qt::LeftButton);
  // The number goes into the file as typed, with its trailing zeros, and Off disappears because
  // the loaded range was off.
  QCOMPARE(ZoomLinesOf(path), std::vector<std::string>{"    Zoom (5.25, 20.500) Units \"m\""});
}

void FrmEditTest::OpenAnotherWorkspace() {
  Bench b;
  std::string first = Workspace(b.dir, "city.wor", {"    Zoom (0, 2000) Units \"m\" Off"});
  std::string second = Workspace(b.dir, "plain.wor", {});
  b.ShowWith(first);
  // Starts from a neutral mode, so the kWorkspace recorded at the opening can only come from the
  // button.
  b.host.wub = DialogMode::kNone;

  // OK on a workspace without zoom lines: shown again with the new paths and
  // the first workspace's numbers, action and caption.
  b.host.dialogAnswers.push_back(second);
  QTest::mouseClick(b.command("Command1"), Qt::LeftButton);
  QCOMPARE(b.host.dialogModes, std::vector<DialogMode>{DialogMode::kWorkspace});
  QVERIFY(b.window.isVisible());
  QCOMPARE(b.host.mainShown, 0);
  QCOMPARE(b.lb1()->text(), QString::fromStdString(second));
  QCOMPARE(b.lb2()->text(), QString::fromStdString(b.dir.Path("plain_.wor")));
  // Without a zoom line in the second file there is nothing to load, so the numbers of the first
  // one stay.
  QCOMPARE(b.text1()->text(), QString("0"));
  QCOMPARE(b.text2()->text(), QString("2000"));
  QCOMPARE(b.command("Command3")->text(), kSetCaption);

  // Applying writes an unchanged copy, counts 0 and still toggles.
  std::string before = ReadBytes(second);
  QTest::mouseClick(b.command("Command3"), Qt::LeftButton);
  QCOMPARE(ReadBytes(second), before);
  QCOMPARE(b.prompter.calls.back().text,
           std::string("Рабочий набор перезаписан! В наборе -0 растров."));
  QCOMPARE(b.command("Command3")->text(), kUnsetCaption);

  // Cancel: the main window comes back, this one stays hidden.
  QTest::mouseClick(b.command("Command1"), Qt::LeftButton);
  QVERIFY(!b.window.isVisible());
  QCOMPARE(b.host.mainShown, 1);
  // Cancel leaves the mode as it was set for the dialog, unlike the way back through Command2,
  // which resets it.
  QCOMPARE(b.host.wub, DialogMode::kWorkspace);
}

void FrmEditTest::BackToTheMainWindow() {
  Bench b;
  b.ShowWith(Workspace(b.dir, "city.wor", {"    Zoom (0, 2000) Units \"m\" Off"}));
  // Set to another value beforehand, so the kNone expected below proves an actual reset.
  b.host.wub = DialogMode::kWorkspace;
  QTest::mouseClick(b.command("Command2"), Qt::LeftButton);
  QVERIFY(!b.window.isVisible());
  QCOMPARE(b.host.mainShown, 1);
  QCOMPARE(b.host.wub, DialogMode::kNone);

  // The close box does the same.
  b.ShowWith(b.host.path);
  b.host.wub = DialogMode::kWorkspace;
  // close() returns true only if the window accepted the close event, so the close box must not be
  // refused.
  QVERIFY(b.window.close());
  QVERIFY(!b.window.isVisible());
  // One more than before: each way back shows the main window exactly once.
  QCOMPARE(b.host.mainShown, 2);
  QCOMPARE(b.host.wub, DialogMode::kNone);
  QVERIFY(b.prompter.calls.empty());
}

// QTEST_MAIN supplies main() with an application object, which widgets need. The moc include after
// it is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(FrmEditTest)
#include "frm_edit_test.moc"
