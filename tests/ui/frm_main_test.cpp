// The main window driven through its real widgets, found by their names, with
// a scripted Prompter and a prepared file selection in place of the dialog.
#include <sys/stat.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <filesystem>
#include <memory>

#include "core/fs.h"
#include "core/paths.h"
#include "core/version.h"
#include "forms/about.h"
#include "forms/settings_file.h"
#include "tests/support/real_files.h"
#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"
#include "tests/support/when_shown.h"
#include "ui/coordinate_box.h"
#include "ui/frm_main.h"
#include "ui/help_window.h"

using planset::Answer;
using planset::Buttons;
using planset::DialogMode;
using planset::FileSelection;
using planset::Icon;
using planset::testsupport::CrLf;
using planset::testsupport::kStateWait;
using planset::testsupport::ReadBytes;
using planset::testsupport::ScriptedPrompter;
using planset::testsupport::TempDir;
using planset::testsupport::WriteBytes;
using planset::ui::FrmMain;

namespace {

// The helpers and scripted classes hold std::string while widget texts are QString; fromStdString
// reads the bytes as UTF-8, so Cyrillic captions and paths compare correctly.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Where an arrow of a vertical scroll bar is, as its style draws it.
QPoint ArrowPoint(QScrollBar* bar, bool upper) {
  // initStyleOption of QScrollBar is protected, so the option is filled from outside with the
  // fields the style uses to place the parts of a scroll bar. A field left at its default could
  // give a rectangle that doesn't match the bar on screen.
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.subControls = QStyle::SC_All;
  opt.orientation = bar->orientation();
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->sliderPosition();
  opt.sliderValue = bar->value();
  opt.singleStep = bar->singleStep();
  opt.pageStep = bar->pageStep();
  // Not upside down: the sub-line arrow, the one towards the minimum, is at the top of a vertical
  // bar, and that is what `upper` relies on.
  opt.upsideDown = false;
  if (bar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
  const QRect r = bar->style()->subControlRect(
      QStyle::CC_ScrollBar, &opt, upper ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine,
      bar);
  // The rectangle is in the bar's own coordinates, as QTest::mouseClick expects for its position.
  return r.center();
}

}  // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so a test starts
// with an empty temporary directory, a prompter with no calls and no window. Tests then call
// Start(), most with the settings lines they need, act through real widgets and compare widget
// texts, prompter calls and the files written.
class FrmMainTest : public QObject {
  Q_OBJECT

 private:
  // The window works in dir_ and refers to prompter_ and dialog_, so all three have to outlive w_.
  // Members are destroyed in reverse order of declaration, which gives the same order as
  // cleanup(); keep w_ last.
  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<ScriptedPrompter> prompter_;
  std::unique_ptr<planset::testsupport::ScriptedSelectionDialog> dialog_;
  std::unique_ptr<FrmMain> w_;

  // The same directory goes to the window through DirProgFor in Start(), so this is the file the
  // window reads at the start and writes on Exit.
  std::string CfgPath() const { return dir_->Path("planset.cfg"); }

  // A window started with `cfg` as its settings file (none when empty).
  // The window with its settings loaded, shown: false when either failed
  // (the caller's QVERIFY then ends the test).
  [[nodiscard]] bool Start(const std::vector<std::string>& cfg = {}) {
    // With no lines given no file is written, and the window starts as on a first run: 1:2 000,
    // 300 dpi, corner 0, 0.
    if (!cfg.empty()) WriteBytes(CfgPath(), CrLf(cfg));
    w_ = std::make_unique<FrmMain>(*prompter_, planset::FileSystem::Default(),
                                   planset::DirProgFor(dir_->path()));
    // The window gets a plain pointer; dialog_ keeps the ownership. Tests may change dialog_->next
    // or dialog_->cancel afterwards, as the window reaches the same object at each selection.
    w_->SetSelectionDialog(dialog_.get());
    // This directory does not exist yet. Tests that want help to be found create it and put
    // Planset.html there; in the others the help stays missing.
    w_->SetHelpDirectories({dir_->Path("help")});
    // The argument is a number written with a decimal point. With "3,75" the same call gives
    // kEndProgram, see commaSeparatorEndsBeforeTheWindowIsShown.
    if (w_->LoadSettings("3.75") != planset::LoadOutcome::kReady) {
      qWarning("LoadSettings did not give kReady");
      return false;
    }
    w_->show();
    // Mouse positions, popups and visibility checks need a window that is really on the screen, so
    // the tests go on after it is exposed.
    return QTest::qWaitForWindowExposed(w_.get());
  }

  template <typename T>
  T* Get(const char* name) {
    // Looks up by object name and type together: a widget that has the name but another class
    // counts as missing. T may be any QObject class, so menus and actions are found in the same
    // way.
    T* widget = w_->findChild<T*>(QString::fromLatin1(name));
    // qFatal ends the whole test program, so callers can use the result without a null check.
    if (widget == nullptr) qFatal("no control %s", name);
    return widget;
  }
  QLineEdit* Box(const char* name) { return Get<QLineEdit>(name); }
  QString Text(const char* name) {
    // Boxes and labels are read by one helper: a QLineEdit of that name is tried first, then a
    // QLabel. A name that is neither ends the run in Get().
    if (auto* box = w_->findChild<QLineEdit*>(QString::fromLatin1(name))) return box->text();
    return Get<QLabel>(name)->text();
  }
  void Click(const char* name) { QTest::mouseClick(Get<QAbstractButton>(name), Qt::LeftButton); }
  // The bars have the range 0 to 2 and rest at 1. One click takes the value to 0 or 2, and the
  // window puts it back to 1; without that a second click on the same arrow would find the bar at
  // its end and change nothing, and `times` above 1 would not work.
  void Arrow(const char* bar, bool upper, int times = 1) {
    QScrollBar* b = Get<QScrollBar>(bar);
    for (int i = 0; i < times; ++i) QTest::mouseClick(b, Qt::LeftButton, {}, ArrowPoint(b, upper));
  }
  // Sets the focus and types at the cursor without selecting anything: "5" typed into 6122000
  // gives 61220005. To replace the value call selectAll() first.
  void Type(const char* box, const QString& keys) {
    QLineEdit* b = Box(box);
    b->setFocus();
    TypeInto(b, keys);
  }
  // Each character as one key press with that character as its text, as a
  // keyboard gives it (Cyrillic letters included).
  static void TypeInto(QWidget* w, const QString& keys) {
    for (QChar c : keys) {
      // Qt key codes for ASCII letters are those of the capitals: 'a' is sent as Key_A (0x41) with
      // the text "a". A character from 0x80 up, such as 'Ж', goes as Key_unknown and is carried by
      // its text alone.
      const char16_t u = c.toUpper().unicode();
      const auto key = u < 0x80 ? static_cast<Qt::Key>(u) : Qt::Key_unknown;
      // sendKeyEvent takes the text apart from the key code, so a small letter stays small
      // although its key code is that of the capital.
      QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
    }
  }
  // Three rasters in the temporary directory; `selected` are picked.
  void PrepareSelection(const std::vector<std::string>& names, const std::vector<int>& selected) {
    // `names` must not be empty, as its first entry becomes the confirmed path, and `selected`
    // holds zero-based indexes into `names`. This fills in the list the dialog will hand over; it
    // creates no raster on disk. Starting from an empty selection drops what an earlier call left.
    dialog_->next = {};
    dialog_->next.directory = dir_->path();
    dialog_->next.confirmedPath = dir_->Path(names.front());
    dialog_->next.A = "*.tif";
    // Entries are added unselected first, so that an index missing from `selected` stays listed
    // but not picked, like notes.tif in threeRastersRegisteredThroughTheWindow.
    for (const auto& n : names) dialog_->next.entries.push_back({n, false});
    for (int i : selected) dialog_->next.entries[static_cast<size_t>(i)].selected = true;
  }
  // Titles in the order they were shown. Comparing the whole list also proves that no further
  // message appeared.
  std::vector<std::string> Titles() const {
    std::vector<std::string> t;
    for (const auto& c : prompter_->calls) t.push_back(c.title);
    return t;
  }

 private slots:
  // No window is made here, because tests differ in the settings file that has to be on disk
  // before LoadSettings runs.
  void init() {
    dir_ = std::make_unique<TempDir>();
    prompter_ = std::make_unique<ScriptedPrompter>();
    dialog_ = std::make_unique<planset::testsupport::ScriptedSelectionDialog>();
  }
  // Runs after a failed test too. The window goes first, while the prompter, the dialog and the
  // directory it refers to still exist.
  void cleanup() {
    w_.reset();
    dialog_.reset();
    prompter_.reset();
    dir_.reset();
  }

  void startsWithEveryControlAsDesigned() {
    QVERIFY(Start());
    QCOMPARE(w_->windowTitle(), QStringLiteral("Регистрация растров в MapInfo. V") +
                                    QLatin1String(planset::kVersionText));
    // Used for four tables below: object name, visible text, tooltip. Texts are compared exactly,
    // so the trailing blanks and spellings in the tables count.
    struct Caption {
      const char* name;
      const char* text;
      const char* tip;
    };
    const Caption captions[] = {
        {"Kontrol", "Размер 50х50см.", "Снять ограничения. "},
        {"Dpi200", "200 Dpi", "200 точек на дюйм (низкое разрешение)"},
        {"Dpi300", "300 Dpi", "300 точек на дюйм (среднее разрешение)"},
        {"Dpi600", "600 Dpi", "600 точек на дюйм (высокое разрешение - рекомендуется)"},
        {"Dpi800", "800 Dpi",
         "800 точек на дюйм (очень высокое разрешение, большой размер файлов)"},
        {"M1", "1:500", "В 1 см. 5 метров"},
        {"M2", "1:1 000", "В 1 см. 10 метров"},
        {"M3", "1:2 000", "В 1 см. 20 метров"},
        {"M4", "1:5 000", "В 1 см. 50 метров"},
        {"Op1", "ДА", "Растр прозрачный"},
        {"Op2", "Нет", "Растр непрозрачный"},
        {"cmdShowFilDial", "Выбор файлов ", "Выбор растров для регистрации"},
        {"CmdOk", "Регистрация", "Создать файл регистрации. "},
        {"Command3", "Сброс", "Очистка списка обработанных растров "},
        {"Exit", "Выход", "Выход из программы "},
        {"Podsk", "Подсказки при первом запуске", ""},
    };
    for (const auto& c : captions) {
      auto* b = Get<QAbstractButton>(c.name);
      QCOMPARE(b->text(), QString::fromUtf8(c.text));
      QCOMPARE(b->toolTip(), QString::fromUtf8(c.tip));
    }
    // The pixel counts follow from the first-run values: 1000 m at 1:2 000 is 50 cm on paper, and
    // 50 / 2.54 * 300 = 5905.5, shown as 5906.
    const Caption labels[] = {
        {"Label1", "X=", ""},
        {"Label2", "Y=", ""},
        {"Label4", "Dx=", ""},
        {"Label5", "Dy=", ""},
        {"lblFileName", "Нет выбранных растров!", "Растровый файл. "},
        {"lblFilRegName", "Не выбран растр!", "Файл регистрации "},
        {"XDpi", "5906", "Колличество пикселов по вертикали."},
        {"YDpi", "5906", "Колличество пикселов по горизонтали."},
    };
    for (const auto& c : labels) {
      QCOMPARE(Get<QLabel>(c.name)->text(), QString::fromUtf8(c.text));
      QCOMPARE(Get<QLabel>(c.name)->toolTip(), QString::fromUtf8(c.tip));
    }
    const Caption frames[] = {
        {"Frame1", "Масштаб", "Масштаб карты "},
        {"Frame2", "Разрешение", "Разрешение растра "},
        {"Frame3", "Прозрачный: ",
         "С включеной опцией растры в MapInfo будут прозрачными (Только для черно-белых растров!)"},
    };
    for (const auto& c : frames) {
      QCOMPARE(Get<QGroupBox>(c.name)->title(), QString::fromUtf8(c.text));
      QCOMPARE(Get<QGroupBox>(c.name)->toolTip(), QString::fromUtf8(c.tip));
    }
    // The corner starts at 0, 0, and 1000 is the side in metres of a 50 cm sheet at 1:2 000. With
    // the size button not pressed all four boxes are read-only.
    const Caption boxes[] = {
        {"X", "0", "X левого нижнего угла. Установка шага - Dx.  "},
        {"Y", "0", "Y левого нижнего угла. Установка шага - Dy.  "},
        {"Dx", "1000", "Размер планшета по оси Х в масштабе карты."},
        {"Dy", "1000", "Размер планшета по оси Y в масштабе карты."},
    };
    for (const auto& c : boxes) {
      QCOMPARE(Box(c.name)->text(), QString::fromUtf8(c.text));
      QCOMPARE(Box(c.name)->toolTip(), QString::fromUtf8(c.tip));
      QVERIFY(Box(c.name)->isReadOnly());
    }
    // The mask leaves the horizontal part of the alignment; a vertical flag set together with it
    // would otherwise make the comparison fail.
    QCOMPARE(Box("X")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(Box("Dx")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(
        Get<QWidget>("Picture1")->toolTip(),
        QStringLiteral("Щелчок левой кнопкой -Требования к растру, Правой - Меню \"Задачи\" "));

    // The first run: 1:2 000 and 300 dpi from the recreated settings file.
    QVERIFY(Get<QRadioButton>("M3")->isChecked());
    QVERIFY(Get<QRadioButton>("Dpi300")->isChecked());
    QVERIFY(Get<QRadioButton>("Op1")->isChecked());
    QVERIFY(!Get<QAbstractButton>("Kontrol")->isChecked());
    QVERIFY(Get<QAbstractButton>("Kontrol")->isCheckable());
    QVERIFY(!Get<QCheckBox>("Podsk")->isChecked());
    QVERIFY(Get<QWidget>("cmdShowFilDial")->isEnabled());
    // Nothing is selected to register and nothing has been registered, so neither the registration
    // button nor the reset of the processed list can be pressed.
    QVERIFY(!Get<QWidget>("CmdOk")->isEnabled());
    QVERIFY(!Get<QWidget>("Command3")->isEnabled());
    QVERIFY(Get<QWidget>("Exit")->isEnabled());
    // Value 1 in the range 0 to 2 leaves one step free in both directions, which is what lets a
    // bar report "up" or "down" at any coordinate.
    for (const char* name : {"VS1", "VS2", "VS3", "VS4"}) {
      auto* bar = Get<QScrollBar>(name);
      QCOMPARE(bar->orientation(), Qt::Vertical);
      QCOMPARE(bar->minimum(), 0);
      QCOMPARE(bar->maximum(), 2);
      QCOMPARE(bar->value(), 1);
    }
    QVERIFY(Get<QScrollBar>("VS1")->isEnabled());
    QVERIFY(Get<QScrollBar>("VS2")->isEnabled());
    // The extent bars wait for the arbitrary size; in the standard size the scale decides Dx and
    // Dy.
    QVERIFY(!Get<QScrollBar>("VS3")->isEnabled());
    QVERIFY(!Get<QScrollBar>("VS4")->isEnabled());

    // Menus.
    struct Entry {
      const char* name;
      const char* text;
    };
    const Entry actions[] = {
        {"Open_File_For_Reg", "Выбор файлов для регистрации"},
        {"Reg_Wor", "Редактирование рабочих наборов (*.RaB)"},
        {"Tip_R", "Изменение типа растра (смена расширения)"},
        {"Sist", "Сдвиг растров по осям  X и Y"},
        {"Priv_Text", "Привязка растров- в текстовый файл"},
        {"Iz_Text", "Перепривязка растров из текстового файла"},
        {"Quit", "Выход"},
        {"Sod", "Содержание"},
        {"About", "О программе"},
    };
    for (const auto& a : actions) QCOMPARE(Get<QAction>(a.name)->text(), QString::fromUtf8(a.text));
    auto* zad = Get<QMenu>("Zad");
    auto* textPriv = Get<QMenu>("Text_Priv");
    auto* help = Get<QMenu>("Help");
    QCOMPARE(zad->title(), QStringLiteral("Задачи"));
    QCOMPARE(textPriv->title(), QStringLiteral("Редактирование файлов регистрации (*.TaB)"));
    QCOMPARE(help->title(), QStringLiteral("Помощь"));
    // A submenu shows up in the actions of its parent as its menuAction(), so that is what has to
    // be looked for.
    QVERIFY(zad->actions().contains(textPriv->menuAction()));
    for (const char* name : {"Open_File_For_Reg", "Reg_Wor", "Quit"}) {
      QVERIFY(zad->actions().contains(Get<QAction>(name)));
    }
    for (const char* name : {"Tip_R", "Sist", "Priv_Text", "Iz_Text"}) {
      QVERIFY(textPriv->actions().contains(Get<QAction>(name)));
    }
    QVERIFY(help->actions().contains(Get<QAction>("Sod")));
    QVERIFY(help->actions().contains(Get<QAction>("About")));
    const auto bar = w_->menuBar()->actions();
    // The size is tested first, so the two indexes are not read from a shorter menu bar.
    QVERIFY(bar.size() == 2 && bar[0] == zad->menuAction() && bar[1] == help->menuAction());
    // The start itself shows no message: the hints box is not ticked and a missing settings file
    // is recreated without a question.
    QCOMPARE(prompter_->calls.size(), size_t{0});
  }

  void fixedSizeAndNothingClipped() {
    QVERIFY(Start({"Scale   =5000", "Dpi     =800", "6123000", "1456000"}));
    // Equal minimum and maximum sizes are what keeps the operator from resizing the window.
    QCOMPARE(w_->minimumSize(), w_->maximumSize());
    QVERIFY(!(w_->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Every caption fits its control: no button, label or frame is narrower
    // or lower than it needs, and each control lies inside its parent.
    const QList<QWidget*> controls = w_->findChildren<QWidget*>();
    for (QWidget* c : controls) {
      // Children without a name, such as those Qt makes for its own use, are passed over, and so
      // are hidden ones, whose geometry may not have been laid out.
      if (c->objectName().isEmpty() || !c->isVisibleTo(w_.get())) continue;
      // A QMenu is a child object but a popup window of its own, with its geometry in screen
      // coordinates, so comparing it with its parent's rectangle would mean nothing.
      if (qobject_cast<QMenu*>(c) != nullptr) continue;
      QWidget* parent = c->parentWidget();
      QVERIFY2(parent->rect().contains(c->geometry()), qPrintable(c->objectName()));
      // Of the labels the ones named "Label..." are checked here, whose captions are fixed. Labels
      // with changing contents, like lblFileName with its path, are left out.
      if (qobject_cast<QAbstractButton*>(c) || qobject_cast<QGroupBox*>(c) ||
          (qobject_cast<QLabel*>(c) && c->objectName().startsWith(QLatin1String("Label")))) {
        QVERIFY2(c->width() >= c->minimumSizeHint().width(), qPrintable(c->objectName()));
        QVERIFY2(c->height() >= c->minimumSizeHint().height(), qPrintable(c->objectName()));
        // Buttons have to meet the full size hint as well as the minimum one, so that the whole
        // caption is drawn with its margins.
        if (qobject_cast<QAbstractButton*>(c)) {
          QVERIFY2(c->width() >= c->sizeHint().width(), qPrintable(c->objectName()));
        }
      }
    }
    // The longest caption the size button can get, and the pixel counts.
    Click("Kontrol");
    auto* kontrol = Get<QAbstractButton>("Kontrol");
    QCOMPARE(kontrol->text(), QStringLiteral("Произвольный размер"));
    QVERIFY(kontrol->width() >= kontrol->sizeHint().width());
    for (const char* name : {"XDpi", "YDpi"}) {
      auto* l = Get<QLabel>(name);
      QVERIFY(l->width() >= l->sizeHint().width());
    }
    // Back to the standard size, so that the picture below shows the window as it starts.
    Click("Kontrol");

    const QImage shot = w_->grab().toImage();
    QTemporaryDir shots;  // the picture is this run's own
    QVERIFY(shots.isValid());
    QVERIFY(shot.save(shots.filePath("planset-main.png")));
    // grab() gives device pixels while size() is in logical ones: on a screen with ratio 2 a
    // window 400 wide gives a picture 800 wide.
    QCOMPARE(shot.size(), w_->size() * shot.devicePixelRatio());
  }

  void loadsTheStoredSettings() {
    // At 1:5 000 the sheet is 40 cm, that is 2000 m, and at 800 dpi 40 / 2.54 * 800 = 12598.4
    // pixels, shown as 12598. The stored X 6123000 is no multiple of 2000 and comes up as 6122000;
    // Y 1456000 is one (728 * 2000) and stays.
    QVERIFY(Start({"Scale   =5000", "Dpi     =800", "6123000", "1456000"}));
    QVERIFY(Get<QRadioButton>("M4")->isChecked());
    QVERIFY(Get<QRadioButton>("Dpi800")->isChecked());
    QCOMPARE(Text("Dx"), QStringLiteral("2000"));
    QCOMPARE(Text("Dy"), QStringLiteral("2000"));
    QCOMPARE(Text("XDpi"), QStringLiteral("12598"));
    QCOMPARE(Text("YDpi"), QStringLiteral("12598"));
    QCOMPARE(Text("X"), QStringLiteral("6122000"));
    QCOMPARE(Text("Y"), QStringLiteral("1456000"));
    QCOMPARE(Get<QAbstractButton>("Kontrol")->text(), QStringLiteral("Размер 40х40см."));
  }

  void commaSeparatorEndsBeforeTheWindowIsShown() {
    // A window of its own instead of Start(), which takes any outcome but kReady as a failure.
    FrmMain w(*prompter_, planset::FileSystem::Default(), planset::DirProgFor(dir_->path()));
    QCOMPARE(w.LoadSettings("3,75"), planset::LoadOutcome::kEndProgram);
    QVERIFY(!w.isVisible());
    QCOMPARE(Titles(), std::vector<std::string>{"Измените установки!"});
    // The program ends before the missing settings file would be recreated, so the directory stays
    // without one.
    QVERIFY(!planset::PathExists(CfgPath()));
  }

  void threeRastersRegisteredThroughTheWindow() {
    QVERIFY(Start({"Scale   =2000", "Dpi     =600", "6123000", "1456000"}));
    // notes.tif is listed but not picked; the check near the end that it has no TAB proves that
    // unselected entries are left out of the run.
    PrepareSelection({"a.tif", "b.tif", "c.tif", "notes.tif"}, {0, 1, 2});
    Click("cmdShowFilDial");
    QCOMPARE(dialog_->runs, 1);
    QCOMPARE(dialog_->mode, DialogMode::kRasters);
    // The window keeps in Wub the mode it opened the dialog with, so both have to agree after the
    // selection.
    QCOMPARE(w_->Wub, DialogMode::kRasters);
    QVERIFY(Get<QWidget>("CmdOk")->isEnabled());
    QCOMPARE(Text("lblFileName"), Q(dir_->Path("a.tif")));
    QCOMPARE(Text("lblFilRegName"), Q(dir_->Path("a.TAB")));

    // A press writes the TAB of the current raster and makes the next picked one current, so the
    // labels already name b.tif here.
    Click("CmdOk");
    QCOMPARE(Text("lblFileName"), Q(dir_->Path("b.tif")));
    QVERIFY(Get<QWidget>("Command3")->isEnabled());
    // Steps X by one sheet, 6123000 to 6124000, before b is pressed. The corner is not reset
    // between rasters: c keeps this X and gets its own Y, 1457000, from the step below.
    Arrow("VS1", true);  // one sheet north
    Click("CmdOk");
    QCOMPARE(Text("lblFilRegName"), Q(dir_->Path("c.TAB")));
    Arrow("VS2", true);  // one sheet east
    // The registration button is disabled before the end message opens.
    bool enabledDuringEndMessage = true;
    // The hook runs while the message is being shown, the moment at which a second press of the
    // button would have to be impossible. It refers to a local variable, so it is taken off again
    // right after the click.
    prompter_->onShow = [&](const planset::testsupport::PromptCall&) {
      enabledDuringEndMessage = Get<QWidget>("CmdOk")->isEnabled();
    };
    Click("CmdOk");
    prompter_->onShow = nullptr;
    QVERIFY(!enabledDuringEndMessage);

    // A single title for the whole run: the three rasters have three different corners, so no
    // question about repeats was asked.
    QCOMPARE(Titles(), std::vector<std::string>{"Конец регистрации!"});
    QCOMPARE(prompter_->calls.back().text, std::string("Зарегистрировано - 3 растров."));
    QCOMPARE(prompter_->calls.back().icon, Icon::kInformation);
    QCOMPARE(Text("lblFileName"), QStringLiteral("Нет выбранных растров!"));
    QCOMPARE(Text("lblFilRegName"), QStringLiteral("Не выбран растр!"));
    QVERIFY(!Get<QWidget>("CmdOk")->isEnabled());
    // The control point is written as (Y,X) at pixel (0, rows), the lower-left corner of the
    // raster. The rows are 50 cm at 600 dpi: 50 / 2.54 * 600 = 11811.02, written as 11811.
    QVERIFY(ReadBytes(dir_->Path("a.TAB")).find("(1456000,6123000) (0,11811)") !=
            std::string::npos);
    QVERIFY(ReadBytes(dir_->Path("b.TAB")).find("(1456000,6124000) (0,11811)") !=
            std::string::npos);
    QVERIFY(ReadBytes(dir_->Path("c.TAB")).find("(1457000,6124000) (0,11811)") !=
            std::string::npos);
    // Op1, transparent, is checked from the start and puts this line into the TAB; with Op2 chosen
    // below, the rewritten a.TAB has no RasterStyle at all.
    QVERIFY(ReadBytes(dir_->Path("a.TAB")).find("RasterStyle 4 1") != std::string::npos);
    QVERIFY(!planset::PathExists(dir_->Path("notes.TAB")));

    // The same rasters again after a reset: no question.
    Click("Command3");
    QVERIFY(!Get<QWidget>("Command3")->isEnabled());
    Get<QRadioButton>("Op2")->click();
    PrepareSelection({"a.tif"}, {0});
    Click("cmdShowFilDial");
    Click("CmdOk");
    // The count starts anew with the run: 1, not 4. Without the reset the same raster at a corner
    // it had before would have raised a question.
    QCOMPARE(prompter_->calls.back().text, std::string("Зарегистрировано - 1 растров."));
    QVERIFY(ReadBytes(dir_->Path("a.TAB")).find("RasterStyle") == std::string::npos);
  }

  // Answers travel as int because a plain int needs no metatype declaration for the data table;
  // the test casts them back to Answer.
  void duplicateQuestions_data() {
    QTest::addColumn<int>("question");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("end");
    // 1: the same raster with the same corner; 2: another raster with the
    // same corner; 3: the same raster with another corner.
    QTest::newRow("1 yes") << 1 << int(Answer::kYes) << true << "Зарегистрировано - 1 растров.";
    QTest::newRow("1 no") << 1 << int(Answer::kNo) << false << "Зарегистрировано - 0 растров.";
    QTest::newRow("2 yes") << 2 << int(Answer::kYes) << true << "Зарегистрировано - 1 растров.";
    QTest::newRow("2 no") << 2 << int(Answer::kNo) << false << "Зарегистрировано - 0 растров.";
    // Cancel is tried for questions 2 and 3, since question 1 offers just Yes and No. It still
    // ends with a written file, because the test moves the corner afterwards and presses again.
    QTest::newRow("2 cancel") << 2 << int(Answer::kCancel) << true
                              << "Зарегистрировано - 1 растров.";
    QTest::newRow("3 yes") << 3 << int(Answer::kYes) << true << "Зарегистрировано - 1 растров.";
    QTest::newRow("3 no") << 3 << int(Answer::kNo) << false << "Зарегистрировано - 0 растров.";
    QTest::newRow("3 cancel") << 3 << int(Answer::kCancel) << true
                              << "Зарегистрировано - 1 растров.";
  }
  void duplicateQuestions() {
    QFETCH(int, question);
    QFETCH(int, answer);
    QFETCH(bool, written);
    QFETCH(QString, end);
    QVERIFY(Start({"Scale   =2000", "Dpi     =600", "6123000", "1456000"}));
    // A first run registers a.tif at the present corner.
    PrepareSelection({"a.tif"}, {0});
    Click("cmdShowFilDial");
    Click("CmdOk");
    // Kept so that an answer of No can be shown to leave the earlier file byte for byte as it was.
    const std::string before = ReadBytes(dir_->Path("a.TAB"));
    // Drops the end message of the first run, so that front() below is the question under test.
    prompter_->calls.clear();

    // Indexed by the question number, which starts at 1; the empty first entry fills place 0.
    const char* titles[] = {"", "Повторная регистрация!", "Сообщение о совпадении координат!",
                            "Повторная регистрация растра!"};
    std::string target = "a";
    if (question == 2) {
      PrepareSelection({"b.tif"}, {0});  // b.tif at a.tif's corner
      target = "b";
    } else {
      PrepareSelection({"a.tif"}, {0});
    }
    Click("cmdShowFilDial");
    // One sheet down takes X from 6123000 to 6122000, so the raster is known but the corner is
    // new.
    if (question == 3) Arrow("VS1", false);  // a.tif one sheet further south
    prompter_->Then(static_cast<Answer>(answer));
    // A second answer for the press after the Cancel: in question 3 a.tif is moved once more, but
    // it is still a raster registered at another corner, so the question can come again.
    if (answer == int(Answer::kCancel)) prompter_->Then(Answer::kYes);
    Click("CmdOk");
    QCOMPARE(prompter_->calls.front().title, std::string(titles[question]));
    // Question 1 has no Cancel; the other two have one, which leads back to the corner.
    QCOMPARE(prompter_->calls.front().buttons,
             question == 1 ? Buttons::kYesNo : Buttons::kYesNoCancel);

    if (answer == int(Answer::kCancel)) {
      // The raster stays current; the corner is moved and pressed again.
      QCOMPARE(prompter_->calls.size(), size_t{1});
      QCOMPARE(Text("lblFileName"), Q(dir_->Path(target + ".tif")));
      QVERIFY(Get<QWidget>("CmdOk")->isEnabled());
      // Moves Y from 1456000 to 1457000, so that the second press registers the target at a corner
      // of its own.
      Arrow("VS2", true);
      Click("CmdOk");
    }
    QCOMPARE(prompter_->calls.back().title, std::string("Конец регистрации!"));
    QCOMPARE(Q(prompter_->calls.back().text), end);
    const std::string tab = ReadBytes(dir_->Path(target + ".TAB"));
    if (!written) {
      // For b.tif, which had no file before, No has to leave none; ReadBytes then gives an empty
      // string.
      QCOMPARE(tab, target == "a" ? before : std::string());
    } else {
      QVERIFY(!tab.empty());
      // Question 1 repeats the same raster at the same corner, so the new file may equal the old
      // one; a difference is demanded for the other two questions only.
      if (question != 1) QVERIFY(tab != before);
    }
  }

  void cornerSteppingInStandardMode() {
    // At 1:1 000 a 50 cm sheet is 500 m wide, and that is the step in the standard size.
    QVERIFY(Start({"Scale   =1000", "Dpi     =600", "6000", "0"}));
    QCOMPARE(Text("Dx"), QStringLiteral("500"));
    // The corner as a tool would set it; the box follows at once.
    w_->settings().SetX("6100");
    QCOMPARE(Text("X"), QStringLiteral("6100"));
    Arrow("VS1", true);
    QCOMPARE(Text("X"), QStringLiteral("6600"));
    // The bar is back at its middle after the step, ready for the next one in either direction.
    QCOMPARE(Get<QScrollBar>("VS1")->value(), 1);
    Arrow("VS1", false, 2);
    QCOMPARE(Text("X"), QStringLiteral("5600"));
    QCOMPARE(Get<QScrollBar>("VS1")->value(), 1);
    // Fractions are kept; a whole result is written without a point.
    w_->settings().SetX("6100.5");
    Arrow("VS1", true);
    QCOMPARE(Text("X"), QStringLiteral("6600.5"));
    Arrow("VS2", false);
    // The corner may go below zero: 0 - 500.
    QCOMPARE(Text("Y"), QStringLiteral("-500"));
    // The read-only boxes are untouched by typing all the same.
    Type("X", QStringLiteral("7"));
    QCOMPARE(Text("X"), QStringLiteral("6600.5"));
  }

  void steppingInArbitraryMode() {
    QVERIFY(Start({"Scale   =2000", "Dpi     =600", "6000", "1000"}));
    // The button lifts the standard size: the boxes become editable, the extent bars work and the
    // step changes from the sheet to the grid.
    Click("Kontrol");
    QVERIFY(Get<QScrollBar>("VS3")->isEnabled());
    // The corner moves by the grid step, 200 m at 1:2 000.
    Arrow("VS1", true);
    QCOMPARE(Text("X"), QStringLiteral("6200"));
    Arrow("VS2", false);
    QCOMPARE(Text("Y"), QStringLiteral("800"));
    // Dx 1000 stepped down five times: never below one grid step.
    QStringList seen;
    // From 1000 down by 200: 800, 600, 400, 200. The fifth click would give 0 and is held at 200,
    // so an extent stays at least one grid step.
    for (int i = 0; i < 5; ++i) {
      Arrow("VS3", false);
      seen << Text("Dx");
    }
    QCOMPARE(seen, (QStringList{"800", "600", "400", "200", "200"}));
    // 200 m at 1:2 000 is 10 cm, and 10 / 2.54 * 600 = 2362.2, shown as 2362. Likewise 1200 m
    // below is 60 cm and gives 14173.2, shown as 14173.
    QCOMPARE(Text("XDpi"), QStringLiteral("2362"));
    QCOMPARE(Get<QScrollBar>("VS3")->value(), 1);
    Arrow("VS4", true);
    QCOMPARE(Text("Dy"), QStringLiteral("1200"));
    QCOMPARE(Text("YDpi"), QStringLiteral("14173"));
    // The corner now steps by the grid step, not by Dx.
    Arrow("VS1", false);
    QCOMPARE(Text("X"), QStringLiteral("6000"));
  }

  void pixelCountsStandBesideTheChosenResolution() {
    QVERIFY(Start({"Scale   =2000", "Dpi     =800", "0", "0"}));
    // Gives the vertical centre of a widget in window coordinates, so that a label and an option
    // with different parents can be compared.
    auto rowOf = [this](const char* name) {
      QWidget* w = Get<QWidget>(name);
      return w->mapTo(w_.get(), w->rect().center()).y();
    };
    QCOMPARE(Text("XDpi"), QStringLiteral("15748"));
    QCOMPARE(rowOf("XDpi"), rowOf("Dpi800"));
    QCOMPARE(rowOf("YDpi"), rowOf("Dpi800"));
    for (const char* option : {"Dpi200", "Dpi300", "Dpi600"}) {
      Click(option);
      // The labels may move when the layout is next activated from the event loop, not within the
      // click, so the first comparison waits; the second label has moved with it by then.
      QTRY_COMPARE_WITH_TIMEOUT(rowOf("XDpi"), rowOf(option), kStateWait);
      QCOMPARE(rowOf("YDpi"), rowOf(option));
    }
    // XDpi first, then YDpi, beside the option.
    QVERIFY(Get<QWidget>("XDpi")->x() > Get<QWidget>("Dpi600")->x());
    QVERIFY(Get<QWidget>("YDpi")->x() > Get<QWidget>("XDpi")->x());
  }

  void readOnlyBoxesLookReadOnly() {
    QVERIFY(Start());
    // The application's own base colour is what an ordinary editable box shows, so a read-only box
    // has to differ from it and an unlocked one has to have it again.
    const QColor typedInto = QApplication::palette().color(QPalette::Base);
    for (const char* name : {"X", "Y", "Dx", "Dy"}) {
      QVERIFY(Box(name)->isReadOnly());
      QVERIFY(Box(name)->palette().color(QPalette::Base) != typedInto);
    }
    Click("Kontrol");
    for (const char* name : {"X", "Y", "Dx", "Dy"}) {
      QVERIFY(!Box(name)->isReadOnly());
      QCOMPARE(Box(name)->palette().color(QPalette::Base), typedInto);
    }
  }

  void stepKeysActAsTheArrows() {
    QVERIFY(Start({"Scale   =2000", "Dpi     =300", "6000", "1000"}));
    QLineEdit* x = Box("X");
    QLineEdit* y = Box("Y");
    // Standard size: the read-only corner boxes step by the sheet.
    x->setFocus();
    // The arrow keys step as the bar does, by one sheet, 1000 m here, although the box itself is
    // read-only.
    QTest::keyClick(x, Qt::Key_Up);
    QCOMPARE(Text("X"), QStringLiteral("7000"));
    QTest::keyClick(x, Qt::Key_Down);
    QCOMPARE(Text("X"), QStringLiteral("6000"));
    // A page key is ten steps: 6000 + 10 * 1000 = 16000, and for Y 1000 - 10 * 1000 = -9000.
    QTest::keyClick(x, Qt::Key_PageUp);
    QCOMPARE(Text("X"), QStringLiteral("16000"));
    QTest::keyClick(y, Qt::Key_PageDown);
    QCOMPARE(Text("Y"), QStringLiteral("-9000"));
    // The extents do not step while their scroll bars are disabled.
    QTest::keyClick(Box("Dx"), Qt::Key_Up);
    QCOMPARE(Text("Dx"), QStringLiteral("1000"));
    // Arbitrary size: the grid step, and the extents step, never below it.
    Click("Kontrol");
    // The step is now 200 m: 16000 + 200 = 16200.
    QTest::keyClick(x, Qt::Key_Up);
    QCOMPARE(Text("X"), QStringLiteral("16200"));
    QTest::keyClick(Box("Dx"), Qt::Key_Up);
    QCOMPARE(Text("Dx"), QStringLiteral("1200"));
    // Ten steps down from 1000 would be 1000 - 2000 = -1000; the extent is held at one grid step,
    // 200.
    QTest::keyClick(Box("Dy"), Qt::Key_PageDown);
    QCOMPARE(Text("Dy"), QStringLiteral("200"));
    for (const char* bar : {"VS1", "VS2", "VS3", "VS4"}) QCOMPARE(Get<QScrollBar>(bar)->value(), 1);
    // With a modifier the keys are the box's own (nothing steps).
    QTest::keyClick(x, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(Text("X"), QStringLiteral("16200"));
  }

  void keystrokeFilter_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");
    // The letters and the blank are dropped one by one and the comma becomes a point, so "1a,2 Ж3"
    // leaves 1.23. The other characters of the input still arrive.
    QTest::newRow("X letters comma blank") << "X"
                                           << "1a,2 Ж3"
                                           << "1.23";
    QTest::newRow("X decimal comma") << "X"
                                     << "6123000,5"
                                     << "6123000.5";
    QTest::newRow("Y decimal comma") << "Y"
                                     << "-1456000,25"
                                     << "-1456000.25";
    QTest::newRow("Dx decimal comma") << "Dx"
                                      << "250,5"
                                      << "250.5";
    QTest::newRow("X minus point") << "X"
                                   << "-12.5"
                                   << "-12.5";
    // The corner may be negative, so the leading minus passes, but an exponent is not accepted:
    // without its "e" the input "-7e1" becomes -71.
    QTest::newRow("Y minus") << "Y"
                             << "-7e1"
                             << "-71";
    // An extent has no sign: the minus is dropped and the rest is kept, unlike in the two corner
    // boxes.
    QTest::newRow("Dx no minus") << "Dx"
                                 << "-12.5"
                                 << "12.5";
    QTest::newRow("Dy no plus") << "Dy"
                                << "+3,5"
                                << "3.5";
  }
  void keystrokeFilter() {
    QFETCH(QString, box);
    QFETCH(QString, keys);
    QFETCH(QString, result);
    QVERIFY(Start());
    Click("Kontrol");
    // The temporary byte array lives to the end of the statement, long enough for the name lookup.
    QLineEdit* b = Box(box.toLatin1().constData());
    QVERIFY(!b->isReadOnly());
    // A click selects the value; the first character that passes replaces it.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 5));
    // With the value selected the first accepted character replaces it, so `result` contains
    // nothing of the old text.
    QVERIFY(b->hasSelectedText());
    TypeInto(b, keys);
    QCOMPARE(b->text(), result);
    // Keys that produce no character still work: Home, then Delete.
    QTest::keyClick(b, Qt::Key_Home);
    QTest::keyClick(b, Qt::Key_Delete);
    // Home and Delete take away the first character: 1.23 becomes .23. A filter that swallowed
    // keys without a printable text would leave the box as it was.
    QCOMPARE(b->text(), result.mid(1));
  }

  // Pastes through the box's context menu, as the operator does.
  void PasteFromMenu(QLineEdit* b) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), b->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(b, &event);
    // The menu opens as a popup that does not block, so the code waits until it is the active one
    // before looking into it.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr,
                             kStateWait);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* paste = nullptr;
    for (QAction* a : menu->actions()) {
      // The entry is found by Qt's own translated text, so the test does not depend on the
      // interface language. The shortcut may follow the text after a tab, hence startsWith.
      if (a->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste"))) paste = a;
    }
    QVERIFY(paste != nullptr);
    // trigger() does the entry's work without a mouse click and so does not close the menu; that
    // is done by hand, or the popup would keep the input that follows.
    paste->trigger();
    menu->close();
  }

  void pasteTakesAWholePlainNumberOrNothing_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("result");  // the box held "5", all of it selected
    // Blanks between the digits count as grouping and go, and the comma becomes the decimal point;
    // the no-break blanks U+00A0 of the next row are treated alike.
    QTest::newRow("grouped, decimal comma") << "X"
                                            << "6 123 000,75"
                                            << "6123000.75";
    QTest::newRow("no-break grouping") << "Y" << QStringLiteral("1\u00A0456\u00A0000") << "1456000";
    QTest::newRow("negative corner") << "X"
                                     << "-1 250"
                                     << "-1250";
    QTest::newRow("extent") << "Dx"
                            << "250,5"
                            << "250.5";
    // Paste differs from typing here: typed letters are dropped singly, while one letter in a
    // pasted text refuses the whole of it and the box keeps its 5.
    QTest::newRow("letters after it") << "X"
                                      << "6 123 000,75abc"
                                      << "5";
    // The comma is read as a decimal mark, not as grouping, so a text with several marks is no
    // plain number.
    QTest::newRow("two decimal marks") << "X"
                                       << "6,123,000.75"
                                       << "5";
    QTest::newRow("exponent") << "Y"
                              << "1e5"
                              << "5";
    // Typed into an extent box the minus would just be dropped; pasted, it refuses the text.
    QTest::newRow("negative extent") << "Dy"
                                     << "-500"
                                     << "5";
    QTest::newRow("nothing numeric") << "X"
                                     << "abc"
                                     << "5";
  }
  void pasteTakesAWholePlainNumberOrNothing() {
    QFETCH(QString, box);
    QFETCH(QString, pasted);
    QFETCH(QString, result);
    QVERIFY(Start());
    Click("Kontrol");
    QGuiApplication::clipboard()->setText(pasted);
    QLineEdit* b = Box(box.toLatin1().constData());
    b->setFocus();
    b->setText(QStringLiteral("5"));
    b->selectAll();
    PasteFromMenu(b);
    QCOMPARE(b->text(), result);
    // The value 5 serves as the sign of a refusal, as no accepted row gives 5. A new row with that
    // result would be taken for a refused one.
    if (result == QLatin1String("5")) {
      // Refused whole: the selection stays too.
      QCOMPARE(b->selectedText(), QStringLiteral("5"));
    }
  }

  // The shortcuts the context menu names do what its entries do; a paste by
  // key follows the paste rule.
  void clipboardShortcutsDoWhatTheMenuSays_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("result");  // the box held "5" with the cursor at its end
    QTest::addColumn<QString>("clipboardAfter");
    // Modifiers are kept as int in the table and turned back into KeyboardModifiers for the key
    // press.
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // The paste goes in at the cursor behind the 5, so 5 and 6123000.75 join to 56123000.75. The
    // clipboard keeps its original text with blanks and comma.
    QTest::newRow("Ctrl+V a number")
        << "6 123 000,75" << int(Qt::Key_V) << ctrl << true << "56123000.75"
        << "6 123 000,75";
    QTest::newRow("Shift+Insert a number")
        << "123" << int(Qt::Key_Insert) << shift << true << "5123"
        << "123";
    QTest::newRow("Ctrl+V not a number") << "12abc" << int(Qt::Key_V) << ctrl << true << "5"
                                         << "12abc";
    // `editable` false leaves the size button unpressed, so the box is read-only: a paste changes
    // nothing, but a copy still works, as the read-only copy row shows.
    QTest::newRow("Ctrl+V read-only") << "123" << int(Qt::Key_V) << ctrl << false << "5"
                                      << "123";
    QTest::newRow("Ctrl+A then Ctrl+C") << "x" << int(Qt::Key_C) << ctrl << true << "5"
                                        << "5";
    QTest::newRow("Ctrl+C read-only") << "x" << int(Qt::Key_C) << ctrl << false << "5"
                                      << "5";
    // The cut takes the 5 to the clipboard and empties Dx, which at once becomes 200, the grid
    // step at 1:2 000.
    QTest::newRow("Ctrl+A then Ctrl+X") << "x" << int(Qt::Key_X) << ctrl << true << "200"
                                        << "5";
  }
  void clipboardShortcutsDoWhatTheMenuSays() {
    QFETCH(QString, clipboard);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, editable);
    QFETCH(QString, result);
    QFETCH(QString, clipboardAfter);
    QVERIFY(Start());
    if (editable) Click("Kontrol");
    QGuiApplication::clipboard()->setText(clipboard);
    // Dx: a cut empties it, and an emptied extent becomes the grid step.
    QLineEdit* b = Box(key == Qt::Key_X ? "Dx" : "X");
    b->setFocus();
    // Set through the settings, which works for read-only boxes as well; the boxes follow at once.
    w_->settings().SetX("5");
    w_->settings().SetDx("5");
    // Puts the cursor at the end with nothing selected, so that a paste adds to the 5 instead of
    // replacing it.
    b->end(false);
    // Copy and cut need a selection, and Ctrl+A makes it, which also tests that shortcut in a
    // read-only box.
    if (key == Qt::Key_C || key == Qt::Key_X) QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(b, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(b->text(), result);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
  }

  void pasteLandsAtTheCursorWhenNothingIsSelected() {
    QVERIFY(Start());
    Click("Kontrol");
    QGuiApplication::clipboard()->setText(QStringLiteral("123"));
    QLineEdit* b = Box("X");
    b->setFocus();
    b->setText(QStringLiteral("5"));
    b->end(false);
    PasteFromMenu(b);
    QCOMPARE(b->text(), QStringLiteral("5123"));
  }

  void clickSelectsFromTheFirstCharacter() {
    QVERIFY(Start());
    Click("Kontrol");
    // 24 characters, more than a click selects: X gives its first 20 and Dx its first 8, so of
    // 123456789.5 the part "9.5" stays outside the selection.
    w_->settings().SetX("123456789012345678901234");
    w_->settings().SetDx("123456789.5");
    QTest::mouseClick(Box("X"), Qt::LeftButton, {}, QPoint(10, 5));
    QCOMPARE(Box("X")->selectionStart(), 0);
    QCOMPARE(Box("X")->selectedText(), QStringLiteral("12345678901234567890"));
    QTest::mouseClick(Box("Dx"), Qt::LeftButton, {}, QPoint(10, 5));
    QCOMPARE(Box("Dx")->selectedText(), QStringLiteral("12345678"));
    // Typing replaces the selection; Dx keeps its selection shown when the
    // focus moves on.
    TypeInto(Box("Dx"), QStringLiteral("7"));
    // The 7 replaced the 8 selected characters and the unselected "9.5" remained. The next click
    // selects all four, as they are fewer than 8.
    QCOMPARE(Text("Dx"), QStringLiteral("79.5"));
    QTest::mouseClick(Box("Dx"), Qt::LeftButton, {}, QPoint(10, 5));
    // Sent by hand, so the check does not depend on which widget the window system gives the focus
    // to. On a focus loss by Tab a plain QLineEdit drops its selection, so Dx has to keep it on
    // its own account.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Box("Dx"), &focusOut);
    QCOMPARE(Box("Dx")->selectedText(), QStringLiteral("79.5"));
    QApplication::sendEvent(Box("X"), &focusOut);
    QCOMPARE(Box("X")->selectedText(), QString());  // the other boxes do not
    // Read-only boxes are selected too.
    Click("Kontrol");
    QTest::mouseClick(Box("Y"), Qt::LeftButton, {}, QPoint(10, 5));
    QCOMPARE(Box("Y")->selectedText(), Text("Y"));
  }

  void emptiedExtentBecomesTheGridStep() {
    QVERIFY(Start());
    Click("Kontrol");
    QLineEdit* dx = Box("Dx");
    QTest::mouseClick(dx, Qt::LeftButton, {}, QPoint(10, 5));
    // The click has selected the whole value, so a single Backspace empties the box. The 200 m
    // that replace it are 10 cm, and 10 / 2.54 * 300 = 1181.1, shown as 1181.
    QTest::keyClick(dx, Qt::Key_Backspace);
    QCOMPARE(dx->text(), QStringLiteral("200"));
    QCOMPARE(Text("XDpi"), QStringLiteral("1181"));
    // Pixel counts follow every keystroke: at 1:2 000 and 300 dpi 123.4 m.
    dx->selectAll();
    TypeInto(dx, QStringLiteral("123.4"));
    QCOMPARE(Text("XDpi"), QStringLiteral("728"));
  }

  void kontrolOnAndOff() {
    // The stored X comes up as 6122000, the multiple of the 2000 m sheet, and that is the value
    // typed at below.
    QVERIFY(Start({"Scale   =5000", "Dpi     =600", "6123000", "1456000"}));
    auto* kontrol = Get<QAbstractButton>("Kontrol");
    Click("Kontrol");
    QVERIFY(kontrol->isChecked());
    QCOMPARE(kontrol->text(), QStringLiteral("Произвольный размер"));
    QCOMPARE(kontrol->toolTip(), QStringLiteral("Установка  границ планшетов. "));
    for (const char* name : {"X", "Y", "Dx", "Dy"}) QVERIFY(!Box(name)->isReadOnly());
    QVERIFY(Get<QScrollBar>("VS3")->isEnabled());
    QVERIFY(Get<QScrollBar>("VS4")->isEnabled());
    Type("X", QStringLiteral("5"));  // 6122000 -> 61220005, typed at the end
    // Type() does not select, so without this the digits would be added to 2000 instead of
    // replacing it.
    Box("Dx")->selectAll();
    Type("Dx", QStringLiteral("1500"));

    // Switching back undoes the free values: the extent typed as 1500 returns to the 2000 m of the
    // sheet, and X goes from 61220005 to 61220000 (30610 * 2000).
    Click("Kontrol");
    QVERIFY(!kontrol->isChecked());
    QCOMPARE(kontrol->text(), QStringLiteral("Размер  40х40см."));
    QCOMPARE(kontrol->toolTip(), QStringLiteral("Снять ограничения. "));
    for (const char* name : {"X", "Y", "Dx", "Dy"}) QVERIFY(Box(name)->isReadOnly());
    QVERIFY(!Get<QScrollBar>("VS3")->isEnabled());
    QVERIFY(!Get<QScrollBar>("VS4")->isEnabled());
    QCOMPARE(Text("Dx"), QStringLiteral("2000"));
    // 40 / 2.54 * 600 = 9448.8, shown as 9448.
    QCOMPARE(Text("XDpi"), QStringLiteral("9448"));
    QCOMPARE(Text("X"), QStringLiteral("61220000"));  // snapped to the 2000 m grid
  }

  void scaleAndResolutionOptions() {
    QVERIFY(Start());
    // 1:5 000 has the 40 cm sheet, so Dx becomes 2000 m, and at the 300 dpi of the first run 40 cm
    // is 4724.4 pixels, shown as 4724. At 1:500 below the sheet is 50 cm again, 250 m.
    Get<QRadioButton>("M4")->click();
    QCOMPARE(Text("Dx"), QStringLiteral("2000"));
    QCOMPARE(Text("XDpi"), QStringLiteral("4724"));
    QCOMPARE(Get<QAbstractButton>("Kontrol")->text(), QStringLiteral("Размер 40х40см."));
    Get<QRadioButton>("Dpi600")->click();
    QCOMPARE(Text("XDpi"), QStringLiteral("9448"));
    QCOMPARE(Text("YDpi"), QStringLiteral("9448"));
    Get<QRadioButton>("M1")->click();
    QCOMPARE(Text("Dy"), QStringLiteral("250"));
    QCOMPARE(Text("YDpi"), QStringLiteral("11811"));
    QVERIFY(Get<QRadioButton>("M1")->isChecked());
    QVERIFY(!Get<QRadioButton>("M4")->isChecked());
  }

  void cornerChangeEnablesRegistrationAfterAFileClick() {
    QVERIFY(Start());
    Arrow("VS1", true);
    QVERIFY(!Get<QWidget>("CmdOk")->isEnabled());  // no file clicked yet
    // A cancelled dialog by itself must not enable registration, even though the corner was
    // changed before it.
    dialog_->cancel = true;
    Click("cmdShowFilDial");
    QVERIFY(!Get<QWidget>("CmdOk")->isEnabled());
    // The scripted dialog has no list to click in, so the flag is set directly. Together with the
    // next change of the corner it enables the button, although no raster is current.
    w_->selection().FileYes = true;  // a file was clicked in the dialog
    Arrow("VS1", true);
    QVERIFY(Get<QWidget>("CmdOk")->isEnabled());
    // Pressing it with no raster current writes nothing and asks nothing.
    Click("CmdOk");
    QCOMPARE(prompter_->calls.size(), size_t{0});
  }

  void selectionHintOnlyWithPodskAndOnce() {
    QVERIFY(Start());
    PrepareSelection({"a.tif"}, {0});
    Click("cmdShowFilDial");
    QCOMPARE(prompter_->calls.size(), size_t{0});
    Click("Podsk");
    Get<QAction>("Open_File_For_Reg")->trigger();
    Get<QAction>("Open_File_For_Reg")->trigger();
    // Three selections, one hint: the first came before the box was ticked, the second showed it,
    // and the third did not repeat it.
    QCOMPARE(dialog_->runs, 3);
    QCOMPARE(Titles(), std::vector<std::string>{"Выбор растров"});
    QVERIFY(w_->PodskChecked());
  }

  void exitWritesTheSettings() {
    QVERIFY(Start());
    // The spy has to be connected before the window is closed, or the signal would be missed.
    QSignalSpy ending(w_.get(), &FrmMain::programEnding);
    Get<QRadioButton>("M2")->click();
    Arrow("VS1", true);
    Click("Exit");
    QCOMPARE(ending.count(), 1);
    QVERIFY(!w_->isVisible());
    // The file holds the state at the end: M2 is 1:1 000, and one step up took X from 0 to 500,
    // the 50 cm sheet at that scale.
    QCOMPARE(ReadBytes(CfgPath()), CrLf({"Scale   =1000", "Dpi     =300", "500", "0"}));
  }

  void closeBoxWritesTheSettings() {
    QVERIFY(Start({"Scale   =2000", "Dpi     =600", "6123000", "1456000"}));
    QSignalSpy ending(w_.get(), &FrmMain::programEnding);
    Get<QRadioButton>("Dpi800")->click();
    // The close box takes the same way out as Exit: the close is accepted, the settings are
    // written and the end is signalled once.
    QVERIFY(w_->close());
    QCOMPARE(ending.count(), 1);
    QCOMPARE(ReadBytes(CfgPath()), CrLf({"Scale   =2000", "Dpi     =800", "6123000", "1456000"}));
  }

  void quitLeavesTheSettingsAlone() {
    QVERIFY(Start({"Scale   =2000", "Dpi     =600", "6123000", "1456000"}));
    // Read after the start, so that the comparison shows just what Quit does. The scale is changed
    // in between, so a save would alter the file.
    const std::string before = ReadBytes(CfgPath());
    QSignalSpy ending(w_.get(), &FrmMain::programEnding);
    Get<QRadioButton>("M4")->click();
    Get<QAction>("Quit")->trigger();
    QCOMPARE(ending.count(), 1);
    QVERIFY(!w_->isVisible());
    QCOMPARE(ReadBytes(CfgPath()), before);
  }

  void failedSaveIsReported() {
    // The first run creates the settings file, so there is one to write-protect. The test needs an
    // ordinary user, since root may write in spite of the mode bits.
    QVERIFY(Start());
    ::chmod(CfgPath().c_str(), 0444);
    Click("Exit");
    QCOMPARE(Titles(), std::vector<std::string>{"Ошибка записи на диск!"});
  }

  void pictureMouseButtons() {
    QVERIFY(Start());
    QWidget* picture = Get<QWidget>("Picture1");
    QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(prompter_->calls.size(), size_t{1});
    const auto& call = prompter_->calls[0];
    QCOMPARE(call.title, std::string("Требования к растру!"));
    QCOMPARE(call.icon, Icon::kInformation);
    QCOMPARE(call.buttons, Buttons::kOk);
    // The lines of the message are parted by a bare carriage return, so an editor or a change that
    // turns it into a newline breaks the comparison.
    QCOMPARE(call.text,
             std::string("Растр должен быть обрезан точно по рамке или по координатной\r"
                         "сетке в Easy Trace или в других подобных программах.\r"
                         "Разрешение растра должно соответствовать величинам, указанных\r"
                         "в \"РАЗРЕШЕНИЕ\". Если оно отличается от указанных величин, растр\r"
                         "необходимо подогнать к ним (например в Adobe Hpotoshop)."));
    QTest::mousePress(picture, Qt::MiddleButton, {}, QPoint(30, 30));
    QTest::mouseRelease(picture, Qt::MiddleButton, {}, QPoint(30, 30));
    // The count is unchanged: the middle button shows nothing.
    QCOMPARE(prompter_->calls.size(), size_t{1});

    // The right button pops up the menu "Задачи"; its entries act as from the
    // menu bar.
    QTest::mousePress(picture, Qt::RightButton, {}, QPoint(30, 30));
    QTest::mouseRelease(picture, Qt::RightButton, {}, QPoint(30, 30));
    auto* zad = Get<QMenu>("Zad");
    QTRY_VERIFY_WITH_TIMEOUT(zad->isVisible(), kStateWait);
    QCOMPARE(QApplication::activePopupWidget(), zad);
    PrepareSelection({"a.tif"}, {0});
    // The position of the entry comes from the menu itself, in the menu's own coordinates, so this
    // is a real click in the popup. The selection had to be prepared before it, as the click opens
    // the dialog.
    QTest::mouseClick(zad, Qt::LeftButton, {},
                      zad->actionGeometry(Get<QAction>("Open_File_For_Reg")).center());
    QTRY_COMPARE_WITH_TIMEOUT(dialog_->runs, 1, kStateWait);
    QCOMPARE(Text("lblFileName"), Q(dir_->Path("a.tif")));
    QVERIFY(!zad->isVisible());
  }

  void aboutBox() {
    QVERIFY(Start());
    Get<QAction>("About")->trigger();
    QCOMPARE(prompter_->calls.size(), size_t{1});
    const auto& call = prompter_->calls[0];
    QCOMPARE(call.title, std::string("О программе!"));
    QCOMPARE(call.icon, Icon::kInformation);
    QCOMPARE(call.buttons, Buttons::kOk);
    const QStringList lines = Q(call.text).split(QLatin1Char('\r'));
    // Checked before the lines are indexed; a shorter text ends the test here.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].contains(QLatin1String(planset::kVersionText)));
    // Exactly 8 blanks in front of this line and 9 in front of the next: the character after them
    // must not be a blank.
    QVERIFY(lines[1].startsWith(QString(8, QLatin1Char(' '))) && lines[1][8] != QLatin1Char(' '));
    QVERIFY(lines[2].startsWith(QString(9, QLatin1Char(' '))) && lines[2][9] != QLatin1Char(' '));
    QVERIFY(!Q(call.text).contains(QLatin1Char('\n')));
    // No invented contact: the licence, and where the help is (not found here).
    QVERIFY(!Q(call.text).contains(QLatin1Char('@')));
    QCOMPARE(lines[1].trimmed(), QStringLiteral("Лицензия: ") + Q(planset::LicenceText()));
    QCOMPARE(lines[2].trimmed(), QStringLiteral("Справка: файл Planset.html не найден"));
    // With the help beside the program its path is named.
    std::filesystem::create_directory(planset::testsupport::FsPath(dir_->Path("help")));
    WriteBytes(dir_->Path("help/Planset.html"), "<html></html>");
    Get<QAction>("About")->trigger();
    QCOMPARE(Q(prompter_->calls.back().text).split(QLatin1Char('\r')).at(2).trimmed(),
             QStringLiteral("Справка: ") +
                 Q(planset::JoinPath(dir_->Path("help"), "Planset.html")) +
                 QStringLiteral(" (меню \"Помощь\" - \"Содержание\")"));
  }

  void helpAtTheContentsOrAMessage() {
    QVERIFY(Start());
    Get<QAction>("Sod")->trigger();
    QCOMPARE(Titles(), std::vector<std::string>{"Помощь"});
    QVERIFY(Q(prompter_->calls[0].text).contains(QStringLiteral("Planset.html")));
    // No help window exists until there is help to show.
    QCOMPARE(w_->helpWindow(), nullptr);

    // The help file beside the program: shown at the contents.
    std::filesystem::create_directory(planset::testsupport::FsPath(dir_->Path("help")));
    WriteBytes(dir_->Path("help/Planset.html"),
               "<html><body><a name=\"1000\"></a><h1>Содержание</h1><p>Текст</p></body></html>");
    Get<QAction>("Sod")->trigger();
    // Still the one message from the first try.
    QCOMPARE(prompter_->calls.size(), size_t{1});
    planset::ui::HelpWindow* help = w_->helpWindow();
    QVERIFY(help != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(help->isVisible(), kStateWait);
    // The topic matches the anchor named 1000 in the page written above, so the browser has a
    // place to go to.
    QCOMPARE(help->topic(), QStringLiteral("1000"));
    QCOMPARE(help->browser()->source().fragment(), QStringLiteral("1000"));
    QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("Содержание")));
    // Shown again, it is the same window.
    help->hide();
    Get<QAction>("Sod")->trigger();
    // Hiding does not destroy the window; a second one would leave this pointer comparison
    // unequal.
    QCOMPARE(w_->helpWindow(), help);
    QVERIFY(help->isVisible());
  }

  void helpInTheSystemsProgramOrElseTheHelpWindow() {
    QVERIFY(Start());
    std::filesystem::create_directory(planset::testsupport::FsPath(dir_->Path("help")));
    WriteBytes(dir_->Path("help/Planset.html"),
               "<html><body><a name=\"1000\"></a>Содержание</body></html>");
    w_->SetHelpDirectories({dir_->Path("help")});
    struct Case {
      bool opens;         // the system's program takes the address
      bool helpWindowed;  // the help window shows the help then
    };
    // The order matters: the case where the system's program takes the address comes first, while
    // no help window exists. After the second case there is one, and the check for null would
    // fail.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
      std::vector<QUrl> opened;
      // A new opener is set in each turn, because it refers to the list and the case of that turn.
      w_->SetHelpOpener([&](const QUrl& url) {
        opened.push_back(url);
        return c.opens;
      });
      Get<QAction>("Sod")->trigger();
      QCOMPARE(opened.size(), size_t{1});
      // toLocalFile gives forward slashes, so the expected path is brought to the same form.
      QCOMPARE(opened[0].toLocalFile(),
               QDir::fromNativeSeparators(QString::fromStdString(dir_->Path("help/Planset.html"))));
      QCOMPARE(opened[0].fragment(), QStringLiteral("1000"));
      QCOMPARE(w_->helpWindow() != nullptr, c.helpWindowed);
      QVERIFY(prompter_->calls.empty());
    }
  }

  void shippedHelpOpensAtTheContents() {
    // This file is tests/ui/frm_main_test.cpp of the source tree; the help
    // file the program ships is app/Planset.html.
    const std::string self = __FILE__;
    // Cuts the source path at the last "tests/ui/": /src/tests/ui/frm_main_test.cpp gives
    // /src/app. A relative path that begins with tests/ui/ gives "app", which then counts from the
    // working directory, so the test has to be started from the root of the tree in that case.
    const std::string appDir = self.substr(0, self.rfind("tests/ui/")) + "app";
    QVERIFY(Start());
    // The temporary directory has no Planset.html, so the search has to pass on to the second
    // directory.
    w_->SetHelpDirectories({dir_->path(), appDir});
    Get<QAction>("Sod")->trigger();
    QCOMPARE(prompter_->calls.size(), size_t{0});
    planset::ui::HelpWindow* help = w_->helpWindow();
    QVERIFY(help != nullptr);
    QCOMPARE(help->browser()->source().toLocalFile().toStdString(), appDir + "/Planset.html");
    const QString text = help->browser()->toPlainText();
    for (const char* topic :
         {"Регистрация растров в MapInfo", "Главное окно", "Выбор файлов", "Требования к растру",
          "Редактирование файлов регистрации", "Редактирование рабочих наборов", "planset.cfg"}) {
      // The topic is passed as the message, so a failure names the heading that is absent.
      QVERIFY2(text.contains(QString::fromUtf8(topic)), topic);
    }
    QTemporaryDir shots;  // the picture is this run's own
    QVERIFY(shots.isValid());
    QVERIFY(help->grab().save(shots.filePath("planset-help.png")));
  }
};

// Makes the main() with a QApplication that runs the slots. The class with Q_OBJECT is defined in
// this .cpp, so the moc file has to be included after it.
QTEST_MAIN(FrmMainTest)
#include "frm_main_test.moc"
