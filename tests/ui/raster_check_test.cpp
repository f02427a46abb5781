// The main window's raster check: the size line and its warning when a
// raster becomes current, the raster's own georeferencing against the
// corner, and the two raster switches, remembered across starts.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "core/fs.h"
#include "core/numbers.h"
#include "forms/settings_file.h"
#include "tests/support/config_home.h"
#include "tests/support/rasters.h"
#include "tests/support/real_files.h"
#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"
#include "tests/support/when_shown.h"
#include "ui/frm_main.h"

using planset::testsupport::CrLf;
using planset::testsupport::kStateWait;
using planset::testsupport::PcxBytes;
using planset::testsupport::ReadBytes;
using planset::testsupport::TempDir;
using planset::testsupport::WriteBytes;
using planset::ui::FrmMain;

// Each test gets a fresh directory with its own settings, opens the real main window on it with
// Start, and feeds it rasters with Pick. What the window shows is mostly polled up to kStateWait,
// because it need not be there when a click returns.
class RasterCheckTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<planset::testsupport::ScriptedPrompter> prompter_;
  std::unique_ptr<planset::testsupport::ScriptedSelectionDialog> dialog_;
  // Built on prompter_ and dialog_, so it is declared after them and must be destroyed before
  // them.
  std::unique_ptr<FrmMain> w_;

  // Opens the window on whatever settings the directory holds. Calling it again after w_.reset()
  // therefore acts as a second start of the program.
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
    // Matches both type and name. A miss aborts the run, so callers use the result unchecked; the
    // pointer is good only until w_ is reset.
    T* widget = w_->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no widget %s", name);
    return widget;
  }
  // Picks `names` (all selected) through the raster selection button.
  void Pick(const std::vector<std::string>& names) {
    // Clears the answer of an earlier pick. The whole answer must be in place before the click
    // below, which makes the window ask the dialog.
    dialog_->next = {};
    dialog_->next.directory = dir_->path();
    // The first name doubles as the confirmed file, so `names` must not be empty.
    dialog_->next.confirmedPath = dir_->Path(names.front());
    dialog_->next.A = "*.pcx";
    for (const auto& n : names) dialog_->next.entries.push_back({n, true});
    QTest::mouseClick(Find<QPushButton>("cmdShowFilDial"), Qt::LeftButton);
  }
  // The line as one text: the window breaks a long one after its first comma.
  QString SizeLine() {
    // The line break stands in place of the comma and blank, so putting these back gives the same
    // text whether or not the line was broken.
    return Find<QLabel>("lblRasterSize")->text().replace(QLatin1Char('\n'), QStringLiteral(", "));
  }
  // A property that was never set reads as false.
  bool Departs() { return Find<QLabel>("lblRasterSize")->property("departs").toBool(); }
  QString Note() { return Find<QLabel>("lblRasterNote")->text(); }

 private slots:
  void init() {
    dir_ = std::make_unique<TempDir>();
    planset::testsupport::UseConfigHome(dir_->Path("conf"));
    // At 1:2000 and 600 dpi a sheet of 1000 m is 500 mm on paper, or 500 / 25.4 * 600 = 11811
    // pixels a side, the size the tests measure against. The last two lines are the corner, X then
    // Y.
    WriteBytes(dir_->Path("planset.cfg"),
               CrLf({"Scale   =2000", "Dpi     =600", "6123000", "1456000"}));
    prompter_ = std::make_unique<planset::testsupport::ScriptedPrompter>();
    dialog_ = std::make_unique<planset::testsupport::ScriptedSelectionDialog>();
  }
  void cleanup() {
    // The window goes first, while the objects it was given still exist, and the directory last.
    w_.reset();
    dialog_.reset();
    prompter_.reset();
    dir_.reset();
  }

  void sizeLineFollowsTheCurrentRasterAndTheResolution() {
    // 21 pixels narrower and 19 higher than 11811, which must still count as fitting.
    WriteBytes(dir_->Path("close.pcx"), PcxBytes(11790, 11830));  // a few pixels off
    WriteBytes(dir_->Path("half.pcx"), PcxBytes(5906, 5906));     // scanned at 300 dpi
    WriteBytes(dir_->Path("broken.pcx"), "no PCX");
    Start();
    QCOMPARE(SizeLine(), QString());
    Pick({"close.pcx", "half.pcx", "broken.pcx"});
    QTRY_COMPARE_WITH_TIMEOUT(SizeLine(), QStringLiteral("Растр 11790 × 11830"), kStateWait);
    QVERIFY(!Departs());

    // OK registers the current raster and makes the next picked one current.
    QTest::mouseClick(Find<QPushButton>("CmdOk"), Qt::LeftButton);
    // 5906 - 11811 = -5905, which is half the expected size; 5906 pixels over 500 mm come to 300
    // dpi, hence the hint.
    QTRY_COMPARE_WITH_TIMEOUT(
        SizeLine(),
        QStringLiteral("Растр 5906 × 5906, отличие -5905 × -5905 пикс. (-50 % × -50 %), "
                       "похоже на 300 Dpi"),
        kStateWait);
    QVERIFY(Departs());
    QVERIFY(Find<QLabel>("lblRasterSize")->styleSheet().contains(QStringLiteral("192, 0, 0")));
    // At 300 dpi it is the sheet's own size.
    QTest::mouseClick(Find<QRadioButton>("Dpi300"), Qt::LeftButton);
    // 500 / 25.4 * 300 rounds to 5906, so the warning goes without the raster being picked again.
    QTRY_COMPARE_WITH_TIMEOUT(SizeLine(), QStringLiteral("Растр 5906 × 5906"), kStateWait);
    QVERIFY(!Departs());

    QTest::mouseClick(Find<QPushButton>("CmdOk"), Qt::LeftButton);
    // Only the prefix is compared; the reason for the failure follows it.
    QTRY_VERIFY_WITH_TIMEOUT(SizeLine().startsWith(QStringLiteral("Растр не прочитан: ")),
                             kStateWait);
    // The unreadable raster is registered as always.
    QTest::mouseClick(Find<QPushButton>("CmdOk"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(planset::PathExists(dir_->Path("broken.TAB")), kStateWait);
    // It was the last one picked, so no raster is current and the line is empty again.
    QTRY_COMPARE_WITH_TIMEOUT(SizeLine(), QString(), kStateWait);
  }

  void georeferencingOfTheRasterAgainstTheCorner() {
    // Exactly the sheet's size, so only the world file decides the note.
    WriteBytes(dir_->Path("geo.pcx"), PcxBytes(11811, 11811));
    // The centre of the upper-left pixel of the sheet at 6123000, 1456000.
    const double px = 1000.0 / 11811;
    using planset::NumberText;
    // The six lines are pixel width, two rotations, negative pixel height, and the centre of the
    // upper-left pixel. World x is the sheet's Y and world y its X, so the centre lies half a
    // pixel right of 1456000 and half a pixel below 6123000 + 1000.
    WriteBytes(dir_->Path("geo.pxw"), NumberText(px) + "\n0\n0\n" + NumberText(-px) + "\n" +
                                          NumberText(1456000 + px / 2) + "\n" +
                                          NumberText(6124000 - px / 2) + "\n");
    Start();
    Pick({"geo.pcx"});
    QTRY_COMPARE_WITH_TIMEOUT(
        Note(), QStringLiteral("Привязка растра (world file) совпадает с углом."), kStateWait);
    // One sheet north: the raster's own georeferencing no longer agrees.
    Find<QScrollBar>("VS1")->setValue(0);
    // The note gives the raster's own corners, which stay at 6123000 and 1456000 while the
    // window's corner moves.
    QTRY_COMPARE_WITH_TIMEOUT(
        Note(),
        QStringLiteral("Привязка растра (world file) не совпадает с углом: её левый "
                       "нижний угол X = 6123000, Y = 1456000, правый верхний X = 6124000, "
                       "Y = 1457000"),
        kStateWait);
  }

  void switchesAreRememberedAndActOnTheRegistration() {
    // The name gives the corner in thousands: 6125 for X = 6125000 and 1457 for Y = 1457000. The
    // size is off the sheet's 11811, so the effect of the fit switch can be seen in the TAB file.
    WriteBytes(dir_->Path("6125-1457.pcx"), PcxBytes(11790, 11830));
    WriteBytes(dir_->Path("scan.pcx"), PcxBytes(11811, 11811));
    Start();
    auto* fit = Find<QCheckBox>("chkFitRaster");
    auto* fromName = Find<QCheckBox>("chkCornerFromName");
    QVERIFY(!fit->isChecked());
    QVERIFY(!fromName->isChecked());
    QCOMPARE(Find<QLineEdit>("txtNamePattern")->text(), QStringLiteral("{x}-{y}"));
    QTest::mouseClick(fit, Qt::LeftButton);
    QTest::mouseClick(fromName, Qt::LeftButton);
    // Waits for the switches' file, which must exist before the window is closed for the second
    // start.
    QTRY_VERIFY_WITH_TIMEOUT(planset::PathExists(dir_->Path("conf/planset/raster.cfg")),
                             kStateWait);
    // The switches must stay out of planset.cfg; a missing file satisfies this too.
    QVERIFY(!planset::PathExists(dir_->Path("planset.cfg")) ||
            ReadBytes(dir_->Path("planset.cfg")).find("Fit") == std::string::npos);

    // A new start finds both ticked.
    w_.reset();
    Start();
    // Looked up again, as the earlier pointer went with the first window.
    fit = Find<QCheckBox>("chkFitRaster");
    QVERIFY(fit->isChecked());
    QVERIFY(Find<QCheckBox>("chkCornerFromName")->isChecked());

    Pick({"6125-1457.pcx", "scan.pcx"});
    QTRY_COMPARE_WITH_TIMEOUT(Find<QLineEdit>("X")->text(), QStringLiteral("6125000"), kStateWait);
    QCOMPARE(Find<QLineEdit>("Y")->text(), QStringLiteral("1457000"));
    QTest::mouseClick(Find<QPushButton>("CmdOk"), Qt::LeftButton);
    // The control points at the raster's real corners.
    QTRY_VERIFY_WITH_TIMEOUT(
        ReadBytes(dir_->Path("6125-1457.TAB")).find("(1458000,6125000) (11790,11830)") !=
            std::string::npos,
        kStateWait);
    // A name that does not match leaves the corner and says so.
    QTRY_COMPARE_WITH_TIMEOUT(
        Note(), QStringLiteral("Имя растра scan не подходит к шаблону {x}-{y}: угол не изменён"),
        kStateWait);
    // Still the corner taken from the first raster's name.
    QCOMPARE(Find<QLineEdit>("X")->text(), QStringLiteral("6125000"));

    // Unticked, and remembered so.
    QTest::mouseClick(fit, Qt::LeftButton);
    // The file already exists from the first ticks, so its content is polled, not its presence.
    QTRY_VERIFY_WITH_TIMEOUT(
        ReadBytes(dir_->Path("conf/planset/raster.cfg")).find("FitRaster=0") != std::string::npos,
        kStateWait);
  }
};

QTEST_MAIN(RasterCheckTest)
#include "raster_check_test.moc"
