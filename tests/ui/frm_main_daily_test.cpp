// The main window in daily use: a layout that stays put while notes come and
// go, long raster names shown whole, the name pattern re-checked as it is
// edited, one keystroke a sheet, the questions before a press.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "core/fs.h"
#include "core/paths.h"
#include "forms/settings_file.h"
#include "tests/support/config_home.h"
#include "tests/support/rasters.h"
#include "tests/support/real_files.h"
#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"
#include "ui/frm_main.h"
#include "ui/path_label.h"

using planset::Answer;
using planset::testsupport::CrLf;
using planset::testsupport::PcxBytes;
using planset::testsupport::ReadBytes;
using planset::testsupport::TempDir;
using planset::testsupport::WriteBytes;
using planset::ui::FrmMain;
using planset::ui::PathLabel;

class FrmMainDailyTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<planset::testsupport::ScriptedPrompter> prompter_;
  std::unique_ptr<planset::testsupport::ScriptedSelectionDialog> dialog_;
  std::unique_ptr<FrmMain> w_;

  void Start() {
    w_ = std::make_unique<FrmMain>(*prompter_, planset::FileSystem::Default(),
                                   planset::DirProgFor(dir_->path()));
    w_->SetSelectionDialog(dialog_.get());
    QCOMPARE(w_->LoadSettings("3.75"), planset::LoadOutcome::kReady);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }
  template <typename T>
  T* Find(const char* name) {
    T* widget = w_->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no widget %s", name);
    return widget;
  }
  // Picks `names` (all selected) in `directory` (the temporary one when
  // empty) through the raster selection button.
  void Pick(const std::vector<std::string>& names, std::string directory = {}) {
    if (directory.empty()) directory = dir_->path();
    dialog_->next = {};
    dialog_->next.directory = directory;
    dialog_->next.confirmedPath = planset::JoinPath(directory, names.front());
    dialog_->next.A = "*.pcx";
    for (const auto& n : names) dialog_->next.entries.push_back({n, true});
    QTest::mouseClick(Find<QPushButton>("cmdShowFilDial"), Qt::LeftButton);
  }
  void Press() { QTest::mouseClick(Find<QPushButton>("CmdOk"), Qt::LeftButton); }
  // Where the lower half stands: the buttons and frames below the notes.
  QList<QRect> LowerHalf() {
    w_->layout()->activate();
    QList<QRect> out;
    for (const char* name :
         {"CmdOk", "cmdShowFilDial", "Frame1", "Frame2", "Exit", "Command3", "Podsk"}) {
      QWidget* widget = Find<QWidget>(name);
      out << QRect(widget->mapTo(w_.get(), QPoint(0, 0)), widget->size());
    }
    out << QRect(QPoint(0, 0), w_->size());
    return out;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<TempDir>();
    planset::testsupport::UseConfigHome(dir_->Path("conf"));
    WriteBytes(dir_->Path("planset.cfg"),
               CrLf({"Scale   =2000", "Dpi     =600", "6123000", "1456000"}));
    prompter_ = std::make_unique<planset::testsupport::ScriptedPrompter>();
    dialog_ = std::make_unique<planset::testsupport::ScriptedSelectionDialog>();
  }
  void cleanup() {
    w_.reset();
    dialog_.reset();
    prompter_.reset();
    dir_.reset();
  }

  // The size line, the note and a long path come and go; the lower half of
  // the window stays where it was, so a click aimed at Регистрация lands.
  void lowerHalfStaysWhileNotesComeAndGo() {
    WriteBytes(dir_->Path("6123-1456.pcx"), PcxBytes(11811, 11811));  // fits: one short line
    WriteBytes(dir_->Path("off.pcx"), PcxBytes(5906, 11700));         // departs: the long line
    WriteBytes(dir_->Path("broken.pcx"), "no PCX");
    Start();
    Find<QCheckBox>("chkCornerFromName")->setChecked(true);  // "off" does not match: a note
    const QList<QRect> before = LowerHalf();
    Pick({"6123-1456.pcx", "off.pcx", "broken.pcx"});
    QTRY_VERIFY(!Find<QLabel>("lblRasterSize")->text().isEmpty());
    QCOMPARE(LowerHalf(), before);
    Press();
    QTRY_VERIFY(Find<QLabel>("lblRasterSize")->property("departs").toBool());
    QVERIFY(!Find<QLabel>("lblRasterNote")->text().isEmpty());
    QCOMPARE(LowerHalf(), before);
    Press();
    QTRY_VERIFY(
        Find<QLabel>("lblRasterSize")->text().startsWith(QStringLiteral("Растр не прочитан")));
    QCOMPARE(LowerHalf(), before);
    Press();  // the end of the run: every note goes
    QTRY_COMPARE(Find<QLabel>("lblRasterSize")->text(), QString());
    QCOMPARE(Find<QLabel>("lblRasterNote")->text(), QString());
    QCOMPARE(LowerHalf(), before);
  }

  // A long name keeps its start, where the sheet number is: the directory
  // goes on the first line, the name whole on the second; wider than the
  // label it loses its start only, and the tooltip has the whole path.
  void longRasterNameIsShownWhole_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("whole");  // the name fits the label's width
    QTest::newRow("long name") << QStringLiteral(
                                      "6125-1456 лист А (после повторного сканирования).pcx")
                               << true;
    QTest::newRow("very long name")
        << QStringLiteral(
               "6125-1456 лист А, исправленный после второй проверки границ планшета, сверенный с "
               "каталогом координат 2024 года (после повторного сканирования).pcx")
        << false;
  }
  void longRasterNameIsShownWhole() {
    QFETCH(QString, name);
    QFETCH(bool, whole);
    const std::string sub =
        dir_->Path("Архив съёмки 2024 года, планшеты масштаба 1 к 2000 после сверки");
    QVERIFY(planset::MakeDirectories(sub).ok());
    WriteBytes(planset::JoinPath(sub, name.toStdString()), PcxBytes(11811, 11811));
    Start();
    Pick({name.toStdString()}, sub);
    auto* label = Find<PathLabel>("lblFileName");
    const QString path = QString::fromStdString(planset::JoinPath(sub, name.toStdString()));
    QTRY_COMPARE(label->text(), path);
    const QStringList lines = label->shownText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    const int width = label->contentsRect().width() - 4;
    QCOMPARE(label->fontMetrics().horizontalAdvance(name) <= width, whole);
    if (whole) {
      QVERIFY2(lines[0].contains(QChar(0x2026)), qPrintable(lines[0]));  // the directory shortened
      QCOMPARE(lines[1], name);
    } else {
      // Both lines for the name: its start with the sheet's number, and its end.
      QVERIFY2(lines[0].startsWith(QStringLiteral("6125-1456 лист А,")), qPrintable(lines[0]));
      QVERIFY2(lines[1].endsWith(QStringLiteral("(после повторного сканирования).pcx")),
               qPrintable(lines[1]));
      for (const QString& line : lines)
        QVERIFY(label->fontMetrics().horizontalAdvance(line) <= width);
    }
    QCOMPARE(label->toolTip(), QStringLiteral("Растровый файл. \n") + path);
    QVERIFY(Find<QLabel>("lblFilRegName")
                ->toolTip()
                .endsWith(path.left(path.size() - 3) + QStringLiteral("TAB")));
  }

  // The pattern box: its syntax in the tooltip, a free tail, an edit tried
  // on the current raster at once, the note gone with the switch.
  void namePatternIsReCheckedAsItIsEdited() {
    WriteBytes(dir_->Path("6125-1456 лист А.pcx"), PcxBytes(11811, 11811));
    Start();
    auto* pattern = Find<QLineEdit>("txtNamePattern");
    QVERIFY(pattern->toolTip().contains(QStringLiteral("{x}-{y}*")));
    QVERIFY(pattern->toolTip().contains(QStringLiteral("{x:m}")));
    auto* fromName = Find<QCheckBox>("chkCornerFromName");
    fromName->setChecked(true);
    Pick({"6125-1456 лист А.pcx"});
    auto* note = Find<QLabel>("lblRasterNote");
    QTRY_VERIFY(note->text().contains(QStringLiteral("не подходит")));
    QCOMPARE(w_->settings().X(), std::string("6123000"));
    // The free tail: typed, confirmed with Enter, taken at once.
    pattern->setFocus();
    pattern->selectAll();
    QTest::keyClicks(pattern, QStringLiteral("{x}-{y}*"));
    QTest::keyClick(pattern, Qt::Key_Return);
    QTRY_COMPARE(w_->settings().X(), std::string("6125000"));
    QCOMPARE(w_->settings().Y(), std::string("1456000"));
    QCOMPARE(note->text(), QString());
    // A pattern the name does not match: the note comes back; unticked, it goes.
    pattern->selectAll();
    QTest::keyClicks(pattern, QStringLiteral("{x:m}_{y:m}"));
    QTest::keyClick(pattern, Qt::Key_Return);
    QTRY_VERIFY(note->text().contains(QStringLiteral("не подходит к шаблону {x:m}_{y:m}")));
    fromName->setChecked(false);
    QCOMPARE(note->text(), QString());
    // Remembered with the other switches.
    QVERIFY(ReadBytes(dir_->Path("conf/planset/raster.cfg")).find("NamePattern={x:m}_{y:m}") !=
            std::string::npos);
  }

  // Enter in a corner box and F5 press Регистрация; with "Следующий
  // планшет после регистрации" the corner moves on one sheet after each.
  void oneKeystrokeASheet_data() {
    QTest::addColumn<QString>("key");          // "Enter" in a box, or "F5"
    QTest::addColumn<int>("axis");             // -1: the next-sheet switch off; 0 по Y, 1 по X
    QTest::addColumn<QStringList>("corners");  // X Y of each file written
    QTest::newRow("Enter, corner stays")
        << "Enter" << -1 << QStringList{"6123000 1456000", "6123000 1456000"};
    QTest::newRow("F5, next along Y")
        << "F5" << 0 << QStringList{"6123000 1456000", "6123000 1457000"};
    QTest::newRow("Enter, next along X")
        << "Enter" << 1 << QStringList{"6123000 1456000", "6124000 1456000"};
  }
  void oneKeystrokeASheet() {
    QFETCH(QString, key);
    QFETCH(int, axis);
    QFETCH(QStringList, corners);
    WriteBytes(dir_->Path("a.pcx"), PcxBytes(11811, 11811));
    WriteBytes(dir_->Path("b.pcx"), PcxBytes(11811, 11811));
    Start();
    Find<QCheckBox>("chkNextSheet")->setChecked(axis >= 0);
    if (axis >= 0) Find<QComboBox>("cboNextSheetAxis")->setCurrentIndex(axis);
    Pick({"a.pcx", "b.pcx"});
    QTRY_VERIFY(Find<QPushButton>("CmdOk")->isEnabled());
    prompter_->Then(Answer::kYes);  // the coinciding corner, when the corner stays
    const std::string files[] = {"a.TAB", "b.TAB"};
    for (int i = 0; i < 2; ++i) {
      if (key == QLatin1String("F5")) {
        QTest::keyClick(w_.get(), Qt::Key_F5);
      } else {
        QTest::keyClick(Find<QLineEdit>(i == 0 ? "X" : "Y"), Qt::Key_Return);
      }
      QTRY_VERIFY(planset::PathExists(dir_->Path(files[i])));
      const std::string tab = ReadBytes(dir_->Path(files[i]));
      const QStringList xy = corners[i].split(QLatin1Char(' '));
      // The lower-left control point: (Y,X) at (0, rows).
      QVERIFY2(tab.find("(" + xy[1].toStdString() + "," + xy[0].toStdString() + ") (0,11811)") !=
                   std::string::npos,
               tab.c_str());
    }
    if (axis < 0) {
      // b on a's corner: the question names a.
      QCOMPARE(prompter_->calls[0].title, std::string("Сообщение о совпадении координат!"));
      QVERIFY(prompter_->calls[0].text.find("Этот угол уже у растра " + dir_->Path("a.pcx")) !=
              std::string::npos);
    }
    // The end of the run: the keys no longer press anything.
    QTRY_VERIFY(!Find<QPushButton>("CmdOk")->isEnabled());
    const size_t calls = prompter_->calls.size();
    QTest::keyClick(w_.get(), Qt::Key_F5);
    QCOMPARE(prompter_->calls.size(), calls);
    // After the last sheet the corner stays where it was registered.
    const QStringList last = corners.back().split(QLatin1Char(' '));
    QCOMPARE(QString::fromStdString(w_->settings().X()), last[0]);
    QCOMPARE(QString::fromStdString(w_->settings().Y()), last[1]);
    if (axis >= 0) {
      const std::string cfg = ReadBytes(dir_->Path("conf/planset/raster.cfg"));
      QVERIFY(cfg.find("NextSheet=1") != std::string::npos);
      QVERIFY(cfg.find(axis == 1 ? "NextSheetAxis=x" : "NextSheetAxis=y") != std::string::npos);
    }
  }

  // The questions before a press, each with its switch: a raster off its
  // sheet, one that cannot be read, a file of an earlier run; No writes
  // nothing and keeps the raster current.
  void questionsBeforeThePress_data() {
    QTest::addColumn<QString>("raster");    // off.pcx, broken.pcx or ok.pcx
    QTest::addColumn<bool>("earlierFile");  // its TAB already on disk
    QTest::addColumn<QString>("title");     // the question expected; empty: none
    QTest::addColumn<int>("answer");
    QTest::newRow("off, Yes") << "off.pcx" << false << "Размер растра!" << int(Answer::kYes);
    QTest::newRow("off, No") << "off.pcx" << false << "Размер растра!" << int(Answer::kNo);
    QTest::newRow("unreadable, No")
        << "broken.pcx" << false << "Размер растра!" << int(Answer::kNo);
    QTest::newRow("unreadable, Yes")
        << "broken.pcx" << false << "Размер растра!" << int(Answer::kYes);
    QTest::newRow("earlier file, No")
        << "ok.pcx" << true << "Файл регистрации уже есть!" << int(Answer::kNo);
    QTest::newRow("earlier file, Yes")
        << "ok.pcx" << true << "Файл регистрации уже есть!" << int(Answer::kYes);
    QTest::newRow("nothing to ask") << "ok.pcx" << false << "" << int(Answer::kYes);
  }
  void questionsBeforeThePress() {
    QFETCH(QString, raster);
    QFETCH(bool, earlierFile);
    QFETCH(QString, title);
    QFETCH(int, answer);
    WriteBytes(dir_->Path("off.pcx"), PcxBytes(11700, 11830));
    WriteBytes(dir_->Path("broken.pcx"), "no PCX");
    WriteBytes(dir_->Path("ok.pcx"), PcxBytes(11811, 11811));
    const std::string tab = dir_->Path(raster.left(raster.size() - 3).toStdString() + "TAB");
    if (earlierFile) WriteBytes(tab, "earlier");
    Start();
    Find<QCheckBox>("chkSizeCheck")->setChecked(true);
    Find<QCheckBox>("chkAskExisting")->setChecked(true);
    Pick({raster.toStdString()});
    QTRY_VERIFY(!Find<QLabel>("lblRasterSize")->text().isEmpty());
    // The size line of an unreadable raster is Russian too.
    if (raster == QLatin1String("broken.pcx")) {
      QVERIFY(!Find<QLabel>("lblRasterSize")->text().contains(QStringLiteral("PCX file")));
    }
    prompter_->Then(static_cast<Answer>(answer));
    Press();
    if (title.isEmpty()) {
      QVERIFY(prompter_->calls.size() == 1 && prompter_->calls[0].title == "Конец регистрации!");
    } else {
      QVERIFY(!prompter_->calls.empty());
      QCOMPARE(QString::fromStdString(prompter_->calls[0].title), title);
      QCOMPARE(prompter_->calls[0].buttons, planset::Buttons::kYesNo);
      QVERIFY(QString::fromStdString(prompter_->calls[0].text)
                  .contains(raster.left(raster.size() - 4)));
    }
    const bool written = title.isEmpty() || answer == int(Answer::kYes);
    QCOMPARE(planset::PathExists(tab) && ReadBytes(tab) != "earlier", written);
    // No keeps the raster current, so that it can be put right.
    QCOMPARE(Find<QPushButton>("CmdOk")->isEnabled(), !written);
    if (!written)
      QCOMPARE(Find<QLabel>("lblFileName")->text(),
               QString::fromStdString(dir_->Path(raster.toStdString())));
  }

  // Switched off (as at the first start) nothing more is asked: an
  // unreadable raster is registered with the sheet's pixel counts.
  void withTheSwitchesOffThePressIsAsAlways() {
    WriteBytes(dir_->Path("broken.pcx"), "no PCX");
    WriteBytes(dir_->Path("broken.TAB"), "earlier");
    Start();
    QVERIFY(!Find<QCheckBox>("chkSizeCheck")->isChecked());
    QVERIFY(!Find<QCheckBox>("chkAskExisting")->isChecked());
    QVERIFY(!Find<QCheckBox>("chkNextSheet")->isChecked());
    Pick({"broken.pcx"});
    Press();
    QTRY_VERIFY(ReadBytes(dir_->Path("broken.TAB")) != "earlier");
    QCOMPARE(prompter_->calls.size(), size_t{1});
    QCOMPARE(prompter_->calls[0].title, std::string("Конец регистрации!"));
  }
};

QTEST_MAIN(FrmMainDailyTest)
#include "frm_main_daily_test.moc"
