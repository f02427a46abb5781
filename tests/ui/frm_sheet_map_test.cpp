// The window "Карта планшетов" on an archive made in the test: opened from
// the main window's menu, the problem list, selection from the list and from
// the map, cancel while loading, and the picture saved.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/support/when_shown.h"
#include "tests/support/scripted.h"
#include "tests/support/archive_fixture.h"
#include "ui/frm_main.h"
#include "ui/frm_sheet_map.h"
#include "ui/sheet_map_view.h"

using planset::testsupport::ScriptedFileDialog;
using planset::testsupport::ScriptedPrompter;
using planset::testsupport::ScriptedSelectionDialog;
using planset::testsupport::kStateWait;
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
    std::filesystem::create_directory(archive_);
    planset::testsupport::MakeSheetArchive(archive_);
    prompter_ = std::make_unique<ScriptedPrompter>();
    saveDialog_ = std::make_unique<ScriptedFileDialog>();
    map_ = std::make_unique<FrmSheetMap>(*prompter_, *saveDialog_, [] { return std::nullopt; });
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
    FrmMain main(prompter, dir_->Path("planset.cfg"));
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
             QString::fromStdString("Перекрытие 62500 кв.м: " + archive_ + "/m1000.TAB и " + archive_ + "/s00.TAB"));
    QCOMPARE(Find<QLabel>("lblSummary")->text(), QString("Файлов регистрации: 15, планшетов: 14, замечаний: 9."));
    QVERIFY(Find<QPushButton>("cmdSave")->isEnabled());
    QVERIFY(!Find<QProgressBar>("prgLoad")->isVisible());
  }

  void aListEntrySelectsItsSheetAndShowsItsFiles() {
    LoadArchive();
    auto* list = Find<QListWidget>("lstProblems");
    list->setCurrentRow(1);  // the raster in another letter case
    QCOMPARE(map_->currentSheet(), std::optional<size_t>(SheetIndex("s21.TAB")));
    const QString files = Find<QLabel>("lblFiles")->text();
    QVERIFY2(files.contains(QString::fromStdString("Файл регистрации: " + archive_ + "/s21.TAB")), qPrintable(files));
    QVERIFY(files.contains(QString::fromStdString("Растр: " + archive_ + "/s21.tif")));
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
    map_->SetLoader([&](const planset::archive::CheckRequest& r, const planset::archive::CheckControl& c) {
      started = true;
      while (!c.cancel->load()) std::this_thread::yield();
      return planset::archive::CheckArchive(r, c);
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
    QCOMPARE(Find<QLabel>("lblSummary")->text(), QString("Загрузка прервана."));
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
    QVERIFY(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size())));
    QCOMPARE(std::max(image.width(), image.height()), 3000);
    const std::string svg = planset::testsupport::ReadBytes(dir_->Path("map.SVG"));
    QVERIFY(svg.find("<svg") != std::string::npos);
    QVERIFY(svg.find("s00.tif") != std::string::npos);  // the names are drawn
    QVERIFY(std::filesystem::exists(dir_->Path("map2.png")));
    QCOMPARE(saveDialog_->calls.front().filter,
             std::string("Рисунок PNG (*.png) |*.png|Рисунок SVG (*.svg) |*.svg"));
  }
};

QTEST_MAIN(FrmSheetMapTest)
#include "frm_sheet_map_test.moc"
