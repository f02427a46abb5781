// The window "Карта планшетов" on an archive made in the test: opened from
// the main window's menu, the problem list, selection from the list and from
// the map, cancel while loading, and the picture saved.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGraphicsScene>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/paths.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/config_home.h"
#include "tests/support/scripted.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/when_shown.h"
#include "ui/frm_main.h"
#include "ui/frm_sheet_map.h"
#include "ui/help_window.h"
#include "ui/sheet_map_view.h"

using planset::JoinPath;
using planset::testsupport::kStateWait;
using planset::testsupport::ScriptedFileDialog;
using planset::testsupport::ScriptedPrompter;
using planset::testsupport::ScriptedSelectionDialog;
using planset::testsupport::TempDir;
using planset::ui::FrmMain;
using planset::ui::FrmSheetMap;
using planset::ui::SheetMapView;

class FrmSheetMapTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TempDir> dir_;
  std::string archive_;
  std::unique_ptr<ScriptedPrompter> prompter_;
  std::unique_ptr<ScriptedFileDialog> saveDialog_;
  std::unique_ptr<FrmSheetMap> map_;

  template <typename T>
  T* Find(const char* name) {
    T* w = map_->findChild<T*>(name);
    if (!w) qFatal("no widget %s", name);
    return w;
  }

  size_t SheetIndex(const std::string& file) {
    const auto& sheets = map_->report()->sheets;
    for (size_t i = 0; i < sheets.size(); ++i) {
      if (std::filesystem::path(sheets[i].tabPath).filename() == file) return i;
    }
    qFatal("no sheet %s", file.c_str());
  }

  int SelectedRow() {
    auto* list = Find<QListWidget>("lstProblems");
    QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.front());
  }

  void LoadArchive() {
    Find<QLineEdit>("txtPath")->setText(QString::fromStdString(archive_));
    QTest::mouseClick(Find<QPushButton>("cmdLoad"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!map_->loading(), kStateWait);
    QVERIFY(map_->report() != nullptr);
  }

 private slots:
  void init() {
    dir_ = std::make_unique<TempDir>();
    archive_ = dir_->Path("arch");
    std::filesystem::create_directory(planset::testsupport::FsPath(archive_));
    planset::testsupport::MakeSheetArchive(archive_);
    // The folder the map remembers goes to this test's own directory.
    planset::testsupport::UseConfigHome(dir_->Path("conf"));
    prompter_ = std::make_unique<ScriptedPrompter>();
    saveDialog_ = std::make_unique<ScriptedFileDialog>();
    map_ = std::make_unique<FrmSheetMap>(*prompter_, planset::FileSystem::Default(), *saveDialog_,
                                         [] { return std::nullopt; });
    map_->resize(1000, 640);
    map_->show();
    QVERIFY(QTest::qWaitForWindowExposed(map_.get()));
  }

  void cleanup() {
    map_.reset();
    dir_.reset();
  }

  void openedFromTheTasksMenuWithTheDirectoryChosenInTheFileSelectionDialog() {
    map_.reset();
    ScriptedPrompter prompter;
    FrmMain main(prompter, planset::FileSystem::Default(), dir_->Path("planset.cfg"));
    ScriptedSelectionDialog chooser;
    chooser.next.directory = archive_;
    main.SetSelectionDialog(&chooser);
    main.show();
    auto* zad = main.findChild<QMenu*>("Zad");
    QAction* karta = main.findChild<QAction*>("Karta");
    QVERIFY(zad && karta);
    QVERIFY(zad->actions().contains(karta));
    QCOMPARE(karta->text(), QString("Карта планшетов"));
    karta->trigger();
    FrmSheetMap* map = main.sheetMap();
    QVERIFY(map && map->isVisible());
    QCOMPARE(map->objectName(), QString("frmSheetMap"));
    QCOMPARE(map->windowTitle(), QString("Карта планшетов"));
    QVERIFY(main.isVisible());
    QTest::mouseClick(map->findChild<QPushButton*>("cmdBrowse"), Qt::LeftButton);
    QCOMPARE(chooser.mode, planset::DialogMode::kRegistrationFiles);
    QCOMPARE(map->findChild<QLineEdit*>("txtPath")->text(), QString::fromStdString(archive_));
    // Hidden and shown again, the window keeps what it held.
    map->hide();
    karta->trigger();
    QCOMPARE(main.sheetMap(), map);
    QCOMPARE(map->findChild<QLineEdit*>("txtPath")->text(), QString::fromStdString(archive_));
  }

  void theProblemListHoldsEveryProblemOfTheArchive() {
    LoadArchive();
    auto* list = Find<QListWidget>("lstProblems");
    QCOMPARE(list->count(), 9);
    QCOMPARE(list->item(5)->text(),
             QString::fromStdString("Перекрытие 62500 кв.м: " + JoinPath(archive_, "m1000.TAB") +
                                    " и " + JoinPath(archive_, "s00.TAB")));
    QCOMPARE(Find<QLabel>("lblSummary")->text(),
             QString("Файлов регистрации: 15, планшетов: 14, замечаний: 9."));
    QVERIFY(Find<QPushButton>("cmdSave")->isEnabled());
    QVERIFY(!Find<QProgressBar>("prgLoad")->isVisible());
  }

  void aListEntrySelectsItsSheetAndShowsItsFiles() {
    LoadArchive();
    auto* list = Find<QListWidget>("lstProblems");
    list->setCurrentRow(1);  // the raster in another letter case
    QCOMPARE(map_->currentSheet(), std::optional<size_t>(SheetIndex("s21.TAB")));
    const QString files = Find<QLabel>("lblFiles")->text();
    QVERIFY2(files.contains(
                 QString::fromStdString("Файл регистрации: " + JoinPath(archive_, "s21.TAB"))),
             qPrintable(files));
    QVERIFY(files.contains(QString::fromStdString("Растр: " + JoinPath(archive_, "s21.tif"))));
    QVERIFY(files.contains("растр в другом регистре"));
    // A gap has no sheet: the entry shows the cell.
    list->setCurrentRow(7);
    QCOMPARE(map_->currentSheet(), std::nullopt);
    QVERIFY(Find<QLabel>("lblFiles")->text().contains("X=6000500 Y=1400500"));
  }

  void aClickOnTheMapSelectsTheSheetAndItsListEntry() {
    LoadArchive();
    auto* view = Find<SheetMapView>("mapView");
    const size_t s21 = SheetIndex("s21.TAB");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->SheetCentre(s21));
    QCOMPARE(map_->currentSheet(), std::optional<size_t>(s21));
    QCOMPARE(SelectedRow(), 1);
    // A sheet without problems: no entry stays selected.
    const size_t s22 = SheetIndex("s22.TAB");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->SheetCentre(s22));
    QCOMPARE(map_->currentSheet(), std::optional<size_t>(s22));
    QCOMPARE(SelectedRow(), -1);
    QVERIFY(Find<QLabel>("lblFiles")->text().contains("s22.TAB"));
    // Zoomed in, the same sheet is still found under the mouse.
    view->Zoom(4);
    view->centerOn(view->mapToScene(view->SheetCentre(s21)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->SheetCentre(s21));
    QCOMPARE(map_->currentSheet(), std::optional<size_t>(s21));
  }

  void cancelWhileLoadingKeepsTheWindowResponsive() {
    // A check that does not end before it is told to.
    std::atomic<bool> started{false};
    map_->SetLoader(
        [&](const planset::archive::CheckRequest& r, const planset::archive::CheckControl& c) {
          started = true;
          while (!c.cancel->load()) std::this_thread::yield();
          planset::RunContext context(planset::FileSystem::Default());
          return planset::archive::CheckArchive(context, r, c);
        });
    Find<QLineEdit>("txtPath")->setText(QString::fromStdString(archive_));
    QTest::mouseClick(Find<QPushButton>("cmdLoad"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(started.load(), kStateWait);
    QVERIFY(map_->loading());
    QVERIFY(Find<QProgressBar>("prgLoad")->isVisible());
    QVERIFY(!Find<QPushButton>("cmdLoad")->isEnabled());
    // The window answers meanwhile: the map zooms at a key.
    auto* view = Find<SheetMapView>("mapView");
    const double before = view->transform().m11();
    QTest::keyClick(view, Qt::Key_Plus);
    QCOMPARE(view->transform().m11(), before * 1.25);
    QVERIFY(map_->loading());
    QTest::mouseClick(Find<QPushButton>("cmdStop"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!map_->loading(), kStateWait);
    QCOMPARE(Find<QLabel>("lblSummary")->text(), QString("Загрузка прервана. Карта пуста."));
    QVERIFY(Find<QPushButton>("cmdLoad")->isEnabled());
    QVERIFY(!Find<QProgressBar>("prgLoad")->isVisible());
    QVERIFY(map_->report() == nullptr);
    QVERIFY(prompter_->calls.empty());
  }

  void thePictureIsSavedAsPngAndSvg() {
    LoadArchive();
    saveDialog_->saves = {dir_->Path("map.png"), dir_->Path("map.SVG"), dir_->Path("map2")};
    for (int i = 0; i < 3; ++i) QTest::mouseClick(Find<QPushButton>("cmdSave"), Qt::LeftButton);
    QVERIFY(prompter_->calls.empty());
    const std::string png = planset::testsupport::ReadBytes(dir_->Path("map.png"));
    QVERIFY(png.rfind("\x89PNG", 0) == 0);
    QImage image;
    QVERIFY(image.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                               static_cast<int>(png.size())));
    QCOMPARE(std::max(image.width(), image.height() - SheetMapView::kLegendHeight),
             3000);  // the map, then its legend
    const std::string svg = planset::testsupport::ReadBytes(dir_->Path("map.SVG"));
    QVERIFY(svg.find("<svg") != std::string::npos);
    QVERIFY(svg.find("s00.tif") != std::string::npos);  // the names are drawn
    QVERIFY(std::filesystem::exists(planset::testsupport::FsPath(dir_->Path("map2.png"))));
    QCOMPARE(saveDialog_->calls.front().filter,
             std::string("Рисунок PNG (*.png) |*.png|Рисунок SVG (*.svg) |*.svg"));
  }

  // The picture is an output like the others: over a registration file or a
  // workspace under the name chosen (by its own name or by a link to it)
  // nothing is written and the window says why; an earlier picture is
  // written again.
  void thePictureIsNeverSavedOverAFileOfTheTools() {
    LoadArchive();
    const std::string tab = planset::testsupport::CrLf(planset::testsupport::WrittenTab());
    const std::string workspace = "!Workspace\r\n!Version 400\r\n!Charset WindowsCyrillic\r\n";
    struct Case {
      const char* what;
      std::string bytes;
      bool link;     // the name chosen is a link to the file
      bool written;  // the picture replaces it
    };
    const Case cases[] = {
        {"a registration file", tab, false, false},
        {"a workspace", workspace, false, false},
        {"a link to a registration file", tab, true, false},
        {"an earlier picture", "not a picture yet", false, true},
    };
    for (const Case& c : cases) {
      const std::string file =
          dir_->Path(std::string("kept-") + std::to_string(&c - cases) + ".png");
      planset::testsupport::WriteBytes(file, c.bytes);
      std::string chosen = file;
      if (c.link) {
#ifdef _WIN32
        continue;  // links are the POSIX half's
#else
        chosen = dir_->Path(std::string("link-") + std::to_string(&c - cases) + ".png");
        QCOMPARE(::symlink(file.c_str(), chosen.c_str()), 0);
#endif
      }
      prompter_->calls.clear();
      saveDialog_->saves = {chosen};
      QTest::mouseClick(Find<QPushButton>("cmdSave"), Qt::LeftButton);
      const std::string after = planset::testsupport::ReadBytes(file);
      if (c.written) {
        QVERIFY2(after.rfind("\x89PNG", 0) == 0, c.what);
        QVERIFY2(prompter_->calls.empty(), c.what);
      } else {
        QVERIFY2(after == c.bytes, c.what);
        QCOMPARE(prompter_->calls.size(), size_t{1});
        const std::string& told = prompter_->calls[0].text;
        // Named as the file it is (a link's target).
        QVERIFY2(told == "Рисунок не сохранён: \"" + file +
                             "\" - файл регистрации или рабочий набор; он не будет перезаписан",
                 told.c_str());
        if (c.link) QVERIFY(std::filesystem::is_symlink(planset::testsupport::FsPath(chosen)));
      }
    }
    // Nothing was left beside the files: no copy of a refused picture.
    size_t entries = 0;
    for (const auto& e :
         std::filesystem::directory_iterator(planset::testsupport::FsPath(dir_->path()))) {
      const std::string name = e.path().filename().string();
      QVERIFY2(name.find(".tmp") == std::string::npos, name.c_str());
      ++entries;
    }
    QVERIFY(entries > 0);
    prompter_->calls.clear();
  }

  // Another user's link in a sticky world-writable directory, pointing at
  // the operator's notes: the picture is not written through it; the notes
  // keep their bytes and the link stays.
  void thePictureIsNeverSavedThroughAnotherUsersPlantedLink() {
#ifdef _WIN32
    QSKIP("links are the POSIX half's");
#else
    if (::geteuid() != 0) QSKIP("needs root to give a link another owner");
    LoadArchive();
    std::filesystem::create_directory(planset::testsupport::FsPath(dir_->Path("home")));
    std::filesystem::create_directory(planset::testsupport::FsPath(dir_->Path("shared")));
    QCOMPARE(::chmod(dir_->Path("shared").c_str(), 01777), 0);
    const std::string notes = dir_->Path("home/notes.png");
    planset::testsupport::WriteBytes(notes, "alice's notes\n");
    const std::string link = dir_->Path("shared/map.png");
    QCOMPARE(::symlink(notes.c_str(), link.c_str()), 0);
    QCOMPARE(::lchown(link.c_str(), 54321, static_cast<gid_t>(-1)), 0);
    saveDialog_->saves = {link};
    QTest::mouseClick(Find<QPushButton>("cmdSave"), Qt::LeftButton);
    QCOMPARE(planset::testsupport::ReadBytes(notes), std::string("alice's notes\n"));
    QVERIFY(std::filesystem::is_symlink(planset::testsupport::FsPath(link)));
    size_t beside = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(planset::testsupport::FsPath(dir_->Path("home")))) {
      ++beside;
    }
    QCOMPARE(beside, size_t{1});
    QCOMPARE(prompter_->calls.size(), size_t{1});
    QCOMPARE(prompter_->calls[0].text, "Рисунок не сохранён: " + link);
    prompter_->calls.clear();
#endif
  }

  // The saved picture carries a legend of the colours and a scale bar in a
  // strip under the map.
  void theSavedPictureHasALegendAndAScaleBar() {
    LoadArchive();
    saveDialog_->saves = {dir_->Path("map.png"), dir_->Path("map.svg")};
    for (int i = 0; i < 2; ++i) QTest::mouseClick(Find<QPushButton>("cmdSave"), Qt::LeftButton);
    QImage image;
    QVERIFY(image.load(QString::fromStdString(dir_->Path("map.png"))));
    const int strip = image.height() - SheetMapView::kLegendHeight;
    QCOMPARE(std::max(image.width(), strip), 3000);  // the map itself as before
    // The strip holds the swatches of the five colours and the bar.
    int dark = 0, coloured = 0;
    for (int y = strip; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.lightness() < 60) ++dark;
        if (c.saturation() > 80) ++coloured;
      }
    }
    QVERIFY2(dark > 500 && coloured > 500,
             qPrintable(QStringLiteral("%1 %2").arg(dark).arg(coloured)));
    const std::string svg = planset::testsupport::ReadBytes(dir_->Path("map.svg"));
    for (const char* word :
         {"без замечаний", "два планшета в одном месте", "пропуск в сетке", " м<"}) {
      QVERIFY2(svg.find(word) != std::string::npos, word);
    }
  }

  // A click selects without moving the map: the sheet stays under the
  // pointer. A list entry still brings its sheet into view.
  void aClickOnTheMapLeavesTheViewWhereItIs() {
    LoadArchive();
    auto* view = Find<SheetMapView>("mapView");
    view->Zoom(3);
    const size_t s00 = SheetIndex("s00.TAB");
    view->centerOn(view->mapToScene(view->SheetCentre(s00)));
    const QPoint before(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    const size_t s01 = SheetIndex("s01.TAB");
    const QPoint at = view->SheetCentre(s01);
    QVERIFY(view->viewport()->rect().contains(at));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(map_->currentSheet(), std::optional<size_t>(s01));
    QCOMPARE(QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value()),
             before);
    QCOMPARE(view->SheetCentre(s01), at);
  }

  // However many sheets an archive has, the scene holds one item for all
  // of them (and one a gap's cell); the list holds every problem, in the
  // report's order, and a sheet is found under the pointer for its tooltip.
  void theSheetsAreOneItemOfTheSceneAndTheListHoldsEveryProblem() {
    LoadArchive();
    auto* view = Find<SheetMapView>("mapView");
    const auto& report = *map_->report();
    const qsizetype gaps =
        std::count_if(report.problems.begin(), report.problems.end(),
                      [](const auto& p) { return p.kind == planset::archive::ProblemKind::kGap; });
    QVERIFY(gaps > 0);
    QVERIFY(report.sheets.size() > 10);
    QCOMPARE(view->scene()->items().size(), 1 + gaps);
    auto* list = Find<QListWidget>("lstProblems");
    QCOMPARE(static_cast<size_t>(list->count()), report.problems.size());
    for (int k = 0; k < list->count(); ++k) {
      QCOMPARE(list->item(k)->text(), QString::fromStdString(planset::archive::ProblemText(
                                          report, report.problems[static_cast<size_t>(k)])));
    }
    const size_t s12 = SheetIndex("s12.TAB");
    QHelpEvent tip(QEvent::ToolTip, view->SheetCentre(s12),
                   view->viewport()->mapToGlobal(view->SheetCentre(s12)));
    QApplication::sendEvent(view->viewport(), &tip);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QString::fromStdString(report.sheets[s12].tabPath));
  }

  // An archive large enough for its picture to be made in several threads:
  // each sheet keeps its own outline, bounds and file, and the names of the
  // sheets on one footprint stand on the last of them.
  void aLargeArchivesPictureIsEachSheetsOwn() {
    planset::archive::ArchiveReport report;
    const size_t n = 10000;
    for (size_t i = 0; i < n; ++i) {
      planset::archive::SheetFile s;
      const double x = 1400000 + 250.0 * static_cast<double>(i / 2);  // two sheets a footprint
      s.footprint = {{x, 6000000}, {x + 250, 6000000}, {x + 250, 6000250}, {x, 6000250}};
      s.rasterName = "r" + std::to_string(i) + ".tif";
      s.tabPath = "d/s" + std::to_string(i) + ".TAB";
      report.sheets.push_back(std::move(s));
    }
    report.problemsOfSheet.assign(n, {});
    const planset::ui::SheetMapPicture pic = planset::ui::MakeSheetMapPicture(report);
    QCOMPARE(pic.outlines.size(), n);
    for (size_t i = 0; i < n; ++i) {
      QCOMPARE(pic.tooltips[i], QString::fromStdString(report.sheets[i].tabPath));
      QCOMPARE(pic.bounds[i], QRectF(250.0 * static_cast<double>(i / 2), -250, 250, 250));
      QVERIFY(pic.upright[i]);
      QCOMPARE(pic.fills[i], 0);
      QCOMPARE(pic.names[i],
               i % 2 == 0 ? QString() : QString("r%1.tif\nr%2.tif").arg(i - 1).arg(i));
    }
    QCOMPARE(pic.all, QRectF(0, -250, 250.0 * static_cast<double>(n / 2), 250));
  }

  // The empty cell of a gap is selected from the map as from the list.
  void aGapIsSelectedFromTheMap() {
    LoadArchive();
    auto* view = Find<SheetMapView>("mapView");
    const QPoint gap = view->GapCentre(7);
    QVERIFY(view->viewport()->rect().contains(gap));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, gap);
    QCOMPARE(SelectedRow(), 7);
    QCOMPARE(map_->currentSheet(), std::nullopt);
    QVERIFY(Find<QLabel>("lblFiles")->text().contains("X=6000500 Y=1400500"));
  }

  // Both files of a duplicate corner are listed, whichever is clicked.
  void bothFilesOfADuplicateAreListed() {
    LoadArchive();
    for (const char* clicked : {"s23.TAB", "dup.TAB"}) {
      map_->SelectSheet(SheetIndex(clicked));
      const QString files = Find<QLabel>("lblFiles")->text();
      for (const char* tab : {"s23.TAB", "dup.TAB"}) {
        QVERIFY2(files.contains(QString::fromStdString("Файл регистрации: " +
                                                       planset::JoinPath(archive_, tab))),
                 qPrintable(files));
      }
      QVERIFY(files.startsWith(
          QString::fromStdString("Файл регистрации: " + planset::JoinPath(archive_, clicked))));
    }
  }

  // A load stopped half-way: the map keeps the archive it showed and says
  // which one, in the summary and the title.
  void afterAStopTheMapSaysWhichArchiveItShows() {
    LoadArchive();
    QCOMPARE(map_->windowTitle(), QString::fromStdString("Карта планшетов - " + archive_));
    std::atomic<bool> started{false};
    map_->SetLoader(
        [&](const planset::archive::CheckRequest& r, const planset::archive::CheckControl& c) {
          started = true;
          while (!c.cancel->load()) std::this_thread::yield();
          planset::RunContext context(planset::FileSystem::Default());
          return planset::archive::CheckArchive(context, r, c);
        });
    Find<QLineEdit>("txtPath")->setText(QString::fromStdString(dir_->path()));
    QTest::mouseClick(Find<QPushButton>("cmdLoad"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(started.load(), kStateWait);
    QTest::mouseClick(Find<QPushButton>("cmdStop"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!map_->loading(), kStateWait);
    QCOMPARE(Find<QLabel>("lblSummary")->text(),
             QString::fromStdString("Загрузка прервана. На карте - архив " + archive_ + "."));
    QCOMPARE(map_->windowTitle(), QString::fromStdString("Карта планшетов - " + archive_));
    QCOMPARE(map_->shownDirectory(), archive_);
    QVERIFY(map_->report() != nullptr);
  }

  // The ground point under the pointer, and the folder kept for the next start.
  void thePointersCoordinatesAndTheLastFolder() {
    LoadArchive();
    auto* view = Find<SheetMapView>("mapView");
    const size_t s12 = SheetIndex("s12.TAB");
    QTest::mouseMove(view->viewport(), view->SheetCentre(s12));
    auto* pointer = Find<QLabel>("lblPointer");
    QTRY_VERIFY(pointer->text().startsWith(QStringLiteral("X=")));
    const QStringList parts = pointer->text().split(QLatin1Char(' '));
    QCOMPARE(parts.size(), 2);
    const double x = parts[0].mid(2).toDouble(), y = parts[1].mid(2).toDouble();
    const auto& s = map_->report()->sheets[s12];
    QVERIFY2(x > s.cornerX && x < s.cornerX + s.dx && y > s.cornerY && y < s.cornerY + s.dy,
             qPrintable(pointer->text()));
    // A window of the next start offers the archive shown last.
    FrmSheetMap next(*prompter_, planset::FileSystem::Default(), *saveDialog_,
                     [] { return std::nullopt; });
    QCOMPARE(next.findChild<QLineEdit*>("txtPath")->text(), QString::fromStdString(archive_));
  }

  // The map and the help fit the screen; after the save dialog the map, not
  // the main window, is in front.
  void windowsFitTheScreenAndTheMapStaysInFront() {
    map_.reset();
    ScriptedPrompter prompter;
    FrmMain main(prompter, planset::FileSystem::Default(), dir_->Path("planset.cfg"));
    main.SetHelpDirectories({dir_->Path("help")});
    std::filesystem::create_directory(planset::testsupport::FsPath(dir_->Path("help")));
    planset::testsupport::WriteBytes(dir_->Path("help/Planset.html"),
                                     "<html><body><a name=\"1000\"></a>x</body></html>");
    struct ActivatingSave : ScriptedFileDialog {
      QWidget* owner = nullptr;
      std::string Save(const std::string& title, const std::string& filter) override {
        // A real dialog gives the focus back to its parent, the main window.
        owner->activateWindow();
        return ScriptedFileDialog::Save(title, filter);
      }
    } save;
    save.owner = &main;
    main.SetCommonDialog(&save);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.findChild<QAction*>("Karta")->trigger();
    FrmSheetMap* map = main.sheetMap();
    QVERIFY(QTest::qWaitForWindowExposed(map));
    const QRect area = map->screen()->availableGeometry();
    QVERIFY2(area.contains(map->frameGeometry()),
             qPrintable(QStringLiteral("%1x%2").arg(map->width()).arg(map->height())));
    main.findChild<QAction*>("Sod")->trigger();
    QVERIFY(main.helpWindow() != nullptr);
    QVERIFY(area.contains(main.helpWindow()->frameGeometry()));

    map->Load(archive_);
    QTRY_VERIFY_WITH_TIMEOUT(map->report() != nullptr, kStateWait);
    map->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), map);
    save.saves = {dir_->Path("front.png")};
    QTest::mouseClick(map->findChild<QPushButton*>("cmdSave"), Qt::LeftButton);
    QVERIFY(std::filesystem::exists(planset::testsupport::FsPath(dir_->Path("front.png"))));
    QTRY_COMPARE(QApplication::activeWindow(), map);
  }
};

QTEST_MAIN(FrmSheetMapTest)
#include "frm_sheet_map_test.moc"
