// The file selection window driven as the operator drives it: widgets found
// by their names, clicks and keys sent to them, messages answered by a
// scripted prompter.
#include "ui/frm_fil_dial.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/paths.h"
#include "forms/file_dialog_rules.h"
#include "tests/support/counting_file_system.h"
#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"
#include "tests/support/when_shown.h"
#include "ui/directory_tree_model.h"

using planset::DialogMode;
using planset::FileSelection;
using planset::testsupport::kStateWait;
using planset::testsupport::ScriptedPrompter;
using planset::testsupport::TempDir;
using planset::testsupport::WriteBytes;
using planset::ui::FrmFilDial;
using planset::ui::VolumeInfo;

namespace {

QStringList Texts(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

QStringList Texts(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

std::vector<bool> Flags(const FileSelection& s) {
  std::vector<bool> out;
  for (const auto& e : s.entries) out.push_back(e.selected);
  return out;
}

// The root of the volume the temporary directories are on, as the system
// writes it ("/", "C:\\"), and as the dialog keeps it ("/", "C:/").
std::string Root() {
  return planset::testsupport::Utf8Path(std::filesystem::temp_directory_path().root_path());
}
QString QtRoot() { return QDir::fromNativeSeparators(QString::fromStdString(Root())); }

// A name in a directory, joined as the program joins them.
std::string In(const std::string& dir, const std::string& name) {
  return planset::JoinPath(dir, name);
}

void MakeFiles(const TempDir& dir, std::initializer_list<const char*> names) {
  for (const char* n : names) WriteBytes(dir.Path(n), "x");
}

// One dialog over a fresh record, as at the start of a program run, with a
// system of the volumes given (the temporary directories' volume alone
// unless told).
struct Bench {
  explicit Bench(std::vector<VolumeInfo> vols = {{Root(), "", true}})
      : volumes(std::move(vols)),
        dialog(selection, prompter, planset::FileSystem::Default(), [this] { return volumes; }) {}

  template <typename T>
  T* Get(const char* name) {
    return dialog.findChild<T*>(name);
  }
  QComboBox* drive() { return Get<QComboBox>("drvDrive"); }
  QComboBox* filter() { return Get<QComboBox>("cboFilFilter"); }
  QListWidget* files() { return Get<QListWidget>("filfile"); }
  QTreeView* tree() { return Get<QTreeView>("dirDir"); }
  QLabel* label() { return Get<QLabel>("lblPath"); }
  QPushButton* ok() { return Get<QPushButton>("cmdOK"); }
  QPushButton* cancel() { return Get<QPushButton>("cmdCancel"); }
  QLineEdit* pathBox() { return Get<QLineEdit>("txtPath"); }
  QComboBox* recent() { return Get<QComboBox>("cboRecent"); }

  // Puts `path` into the path box, as a paste over its text does, and
  // presses Enter.
  void Type(const std::string& path) {
    pathBox()->setFocus();
    pathBox()->setText(QString::fromStdString(path));
    QTest::keyClick(pathBox(), Qt::Key_Return);
  }

  // Moves the directory tree to `path`, as the operator's click does.
  void GoTo(const std::string& path) {
    QModelIndex index = model()->IndexOf(QDir::fromNativeSeparators(QString::fromStdString(path)));
    QVERIFY2(index.isValid(), path.c_str());
    tree()->setCurrentIndex(index);
  }

  // The directory the tree has as its current one, as the system writes it.
  QString TreeDirectory() {
    return QDir::toNativeSeparators(model()->PathOf(tree()->currentIndex()));
  }

  planset::ui::DirectoryTreeModel* model() {
    return qobject_cast<planset::ui::DirectoryTreeModel*>(tree()->model());
  }

  void Click(int row, Qt::KeyboardModifiers mods = {}) {
    QListWidget* list = files();
    QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
  }

  void Show(DialogMode mode) {
    dialog.ShowWithoutWaiting(mode);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  }

  std::vector<VolumeInfo> volumes;
  FileSelection selection;
  ScriptedPrompter prompter;
  FrmFilDial dialog;
};

}  // namespace

class FrmFilDialTest : public QObject {
  Q_OBJECT

 private slots:
  void patternsPerModeFilledOnEachActivation();
  void listingIgnoresLetterCase();
  void shiftAndCtrlSelectionInListOrder();
  void keyboardSelectionCountsAsAClick();
  void pathLabelFollowsDirectoryAndFocus();
  void nothingAboveTheListMovesOnAClick();
  void okRefusedBeforeTheFirstFileClick();
  void okAfterAnEarlierClickInANewDirectory();
  void cancelEscapeAndCloseBoxCancel();
  void doubleClickIsClickThenOk();
  void stateKeptBetweenUses();
  void driveChangeAndUnreadableVolume();
  void unlistableDirectoryShowsAnEmptyList();
  void vanishedDirectoryGivesWayToItsParent_data();
  void vanishedDirectoryGivesWayToItsParent();
  void chosenFilesRemovedBeforeOk_data();
  void chosenFilesRemovedBeforeOk();
  void treeOrderAndDirectoriesChangedWhileHidden();
  void hundredThousandFilesListedByOneListing();
  void runWaitsForTheOperator();
  void pathBoxMovesTheTree();
  void directoriesRememberedAcrossTwoStarts();
  void aFolderOnAnotherDriveShowsThatDrive();
  void screenshotShowsEveryControl();
};

void FrmFilDialTest::patternsPerModeFilledOnEachActivation() {
  Bench b;
  const QStringList rasters = {"*.tif", "*.pcx", "*.jpg", "*.gif", "*.tga", "*.bmp"};
  struct {
    DialogMode mode;
    QStringList patterns;
  } cases[] = {
      {DialogMode::kRasters, rasters},
      {DialogMode::kWorkspace, {"*.wor"}},
      {DialogMode::kRegistrationFiles, {"*.tab"}},
      {DialogMode::kNone, {}},
  };
  for (const auto& c : cases) {
    // Opened twice in a row, each time closed: every pattern once.
    for (int use = 0; use < 2; ++use) {
      b.Show(c.mode);
      QCOMPARE(Texts(b.filter()), c.patterns);
      if (!c.patterns.isEmpty()) {
        QCOMPARE(b.filter()->currentText(), c.patterns.front());
        QCOMPARE(b.selection.A, c.patterns.front().toStdString());
      } else {
        QCOMPARE(b.filter()->currentIndex(), -1);
        QCOMPARE(b.files()->count(), 0);
      }
      QTest::mouseClick(b.cancel(), Qt::LeftButton);
      QCOMPARE(b.filter()->count(), 0);
    }
  }
  // Shown again while still open: the list is filled anew, not added to.
  b.Show(DialogMode::kRasters);
  b.Show(DialogMode::kRasters);
  QCOMPARE(Texts(b.filter()), rasters);
  QVERIFY(!b.filter()->isEditable());
}

void FrmFilDialTest::listingIgnoresLetterCase() {
  TempDir dir;
  MakeFiles(dir, {"1.TIF", "2.tif", "10.Tif", "a.jpg", "B.TAB", "c.tiff", "d.tif.bak"});
  std::filesystem::create_directory(planset::testsupport::FsPath(dir.Path("sub.tif")));
  Bench b;
  b.Show(DialogMode::kRasters);
  b.GoTo(dir.path());
  QCOMPARE(Texts(b.files()), (QStringList{"1.TIF", "2.tif", "10.Tif"}));
  QCOMPARE(b.selection.directory, dir.path());
  QCOMPARE(b.selection.entries.size(), size_t{3});
  QCOMPARE(b.selection.entries[2].name, std::string("10.Tif"));

  // Choosing another pattern lists its files and sets A.
  b.filter()->setCurrentIndex(b.filter()->findText("*.jpg"));
  QCOMPARE(Texts(b.files()), QStringList{"a.jpg"});
  QCOMPARE(b.selection.A, std::string("*.jpg"));
  QTest::mouseClick(b.cancel(), Qt::LeftButton);

  b.Show(DialogMode::kRegistrationFiles);
  QCOMPARE(Texts(b.files()), QStringList{"B.TAB"});
}

void FrmFilDialTest::shiftAndCtrlSelectionInListOrder() {
  TempDir dir;
  MakeFiles(dir, {"1.tif", "2.tif", "3.tif", "4.tif", "5.tif", "6.tif"});
  Bench b;
  b.Show(DialogMode::kRasters);
  b.GoTo(dir.path());
  // 2, 5 and 3 picked with Ctrl in that order.
  b.Click(1);
  b.Click(4, Qt::ControlModifier);
  b.Click(2, Qt::ControlModifier);
  QCOMPARE(b.label()->text().toStdString(), In(dir.path(), "3.tif"));
  QTest::mouseClick(b.ok(), Qt::LeftButton);
  QVERIFY(!b.dialog.isVisible());
  QCOMPARE(Flags(b.selection), (std::vector<bool>{false, true, true, false, true, false}));
  QCOMPARE(planset::SelectedPaths(b.selection),
           (std::vector<std::string>{In(dir.path(), "2.tif"), In(dir.path(), "3.tif"),
                                     In(dir.path(), "5.tif")}));
  QCOMPARE(b.selection.NameFilReG, std::string("3.tif"));
  QCOMPARE(b.selection.confirmedPath, In(dir.path(), "3.tif"));

  // A range with Shift, then one more taken out of it with Ctrl.
  b.Show(DialogMode::kRasters);
  b.Click(0);
  b.Click(3, Qt::ShiftModifier);
  b.Click(1, Qt::ControlModifier);
  QTest::mouseClick(b.ok(), Qt::LeftButton);
  QCOMPARE(Flags(b.selection), (std::vector<bool>{true, false, true, true, false, false}));
  QCOMPARE(b.selection.NameFilReG, std::string("2.tif"));
}

void FrmFilDialTest::keyboardSelectionCountsAsAClick() {
  TempDir dir;
  MakeFiles(dir, {"1.tif", "2.tif"});
  Bench b;
  b.Show(DialogMode::kRasters);
  b.GoTo(dir.path());
  b.files()->setFocus();
  QTest::keyClick(b.files(), Qt::Key_Down);
  QTest::keyClick(b.files(), Qt::Key_Down);
  QVERIFY(b.selection.FileYes);
  QCOMPARE(b.label()->text().toStdString(), In(dir.path(), "2.tif"));
  QTest::keyClick(b.files(), Qt::Key_Return);  // Enter is the default button
  QVERIFY(!b.dialog.isVisible());
  QCOMPARE(Flags(b.selection), (std::vector<bool>{false, true}));
  QCOMPARE(b.selection.confirmedPath, In(dir.path(), "2.tif"));
}

void FrmFilDialTest::pathLabelFollowsDirectoryAndFocus() {
  TempDir dir;
  MakeFiles(dir, {"1.tif", "2.tif"});
  std::filesystem::create_directory(planset::testsupport::FsPath(dir.Path("Карты")));
  WriteBytes(dir.Path("Карты/лист.tif"), "x");
  Bench b;
  QCOMPARE(b.label()->text(), QString());  // empty at load
  b.Show(DialogMode::kRasters);
  // At the root no separator is doubled.
  QCOMPARE(b.label()->text().toStdString(), Root());
  QCOMPARE(b.selection.directory, Root());
  b.GoTo(dir.path());
  QCOMPARE(b.label()->text().toStdString(), In(dir.path(), ""));
  b.Click(0);
  QCOMPARE(b.label()->text().toStdString(), In(dir.path(), "1.tif"));
  QCOMPARE(b.dialog.pathLabel(), In(dir.path(), "1.tif"));
  b.GoTo(dir.Path("Карты"));
  QCOMPARE(b.label()->text().toStdString(), In(dir.Path("Карты"), ""));
  b.Click(0);
  QCOMPARE(b.dialog.pathLabel(), In(dir.Path("Карты"), "лист.tif"));
}

// A long name wraps inside the two lines of the path label: the label keeps
// its height and the list its place, so the second click of a double click
// lands where the first did.
void FrmFilDialTest::nothingAboveTheListMovesOnAClick() {
  TempDir dir;
  std::filesystem::create_directory(
      planset::testsupport::FsPath(dir.Path("Съёмка 2024 года, планшеты масштаба 1 к 500")));
  const std::string sub = dir.Path("Съёмка 2024 года, планшеты масштаба 1 к 500");
  WriteBytes(In(sub, "6125-1456 лист А (после повторного сканирования, исправленный вариант).tif"),
             "x");
  WriteBytes(In(sub, "1.tif"), "x");
  Bench b;
  QSignalSpy confirmed(&b.dialog, &FrmFilDial::confirmed);
  b.Show(DialogMode::kRasters);
  b.GoTo(sub);
  QCOMPARE(b.files()->count(), 2);
  b.dialog.layout()->activate();
  const QRect list = b.files()->geometry();
  const int labelHeight = b.label()->height();
  for (int row : {1, 0, 1}) {
    b.Click(row);
    b.dialog.layout()->activate();
    QCOMPARE(b.files()->geometry(), list);
    QCOMPARE(b.label()->height(), labelHeight);
  }
  // The long name's end stands in the label (after an ellipsis when the
  // whole path does not fit its two lines); the whole path is its tooltip.
  QVERIFY(b.label()->text().endsWith(b.files()->item(1)->text().right(20)));
  QCOMPARE(b.label()->toolTip().toStdString(),
           In(sub, "") + b.files()->item(1)->text().toStdString());
  QCOMPARE(b.dialog.pathLabel(), In(sub, "") + b.files()->item(1)->text().toStdString());
  // The double click on the long name lands on it and confirms it.
  const int longRow = b.files()->item(0)->text().startsWith(QStringLiteral("6125")) ? 0 : 1;
  QListWidget* files = b.files();
  const QPoint at = files->visualItemRect(files->item(longRow)).center();
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, at);
  QTRY_COMPARE(confirmed.count(), 1);
  QVERIFY(b.selection.confirmedPath.find("исправленный вариант).tif") != std::string::npos);
  QCOMPARE(
      b.selection.NameFilReG,
      std::string("6125-1456 лист А (после повторного сканирования, исправленный вариант).tif"));
}

void FrmFilDialTest::okRefusedBeforeTheFirstFileClick() {
  TempDir dir;
  MakeFiles(dir, {"1.tif"});
  Bench b;
  b.selection.confirmedPath = "from before";
  QSignalSpy confirmed(&b.dialog, &FrmFilDial::confirmed);
  b.Show(DialogMode::kRasters);
  b.GoTo(dir.path());
  QTest::mouseClick(b.ok(), Qt::LeftButton);
  QCOMPARE(b.prompter.calls.size(), size_t{1});
  QCOMPARE(b.prompter.calls[0].title, std::string("Сообщение об ошибке!"));
  QCOMPARE(b.prompter.calls[0].text, std::string("Нет выбранных файлов!"));
  QCOMPARE(b.prompter.calls[0].icon, planset::Icon::kError);
  QCOMPARE(b.prompter.calls[0].buttons, planset::Buttons::kOk);
  QVERIFY(b.dialog.isVisible());
  QCOMPARE(confirmed.count(), 0);
  QCOMPARE(b.selection.confirmedPath, std::string("from before"));
  QCOMPARE(b.filter()->count(), 6);
  // One click, and the same OK is taken.
  b.Click(0);
  QTest::mouseClick(b.ok(), Qt::LeftButton);
  QCOMPARE(b.prompter.calls.size(), size_t{1});
  QCOMPARE(confirmed.count(), 1);
  QCOMPARE(b.selection.confirmedPath, In(dir.path(), "1.tif"));
}

void FrmFilDialTest::okAfterAnEarlierClickInANewDirectory() {
  TempDir first, second;
  MakeFiles(first, {"1.tif"});
  MakeFiles(second, {"7.tif", "8.tif"});
  Bench b;
  QSignalSpy confirmed(&b.dialog, &FrmFilDial::confirmed);
  b.Show(DialogMode::kRasters);
  b.GoTo(first.path());
  b.Click(0);
  QTest::mouseClick(b.cancel(), Qt::LeftButton);

  b.Show(DialogMode::kRasters);
  b.GoTo(second.path());
  QTest::mouseClick(b.ok(), Qt::LeftButton);
  QVERIFY(b.prompter.calls.empty());
  QCOMPARE(confirmed.count(), 1);
  QCOMPARE(confirmed.at(0).at(0).value<DialogMode>(), DialogMode::kRasters);
  QCOMPARE(b.selection.confirmedPath, In(second.path(), ""));
  QCOMPARE(b.selection.directory, second.path());
  QCOMPARE(Flags(b.selection), (std::vector<bool>{false, false}));
  QVERIFY(planset::SelectedPaths(b.selection).empty());
  QCOMPARE(b.selection.NameFilReG, std::string());
  QVERIFY(!b.selection.otmena);

  // At the root the label is the root alone.
  b.Show(DialogMode::kRasters);
  b.GoTo(Root());
  QTest::mouseClick(b.ok(), Qt::LeftButton);
  QCOMPARE(b.selection.confirmedPath, Root());
}

void FrmFilDialTest::cancelEscapeAndCloseBoxCancel() {
  TempDir dir;
  MakeFiles(dir, {"1.tif", "2.tif"});
  Bench b;
  QSignalSpy cancelled(&b.dialog, &FrmFilDial::cancelled);
  QSignalSpy confirmed(&b.dialog, &FrmFilDial::confirmed);
  const std::function<void()> ways[] = {
      [&] { QTest::mouseClick(b.cancel(), Qt::LeftButton); },
      [&] { QTest::keyClick(&b.dialog, Qt::Key_Escape); },
      [&] { b.dialog.close(); },
  };
  int expected = 0;
  for (const auto& cancel : ways) {
    b.Show(DialogMode::kRasters);
    b.GoTo(dir.path());
    b.Click(1);
    b.selection.confirmedPath = "left from before";
    b.selection.otmena = false;
    b.selection.NameFilReG = "earlier.tif";
    cancel();
    ++expected;
    QCOMPARE(cancelled.count(), expected);
    QVERIFY(!b.dialog.isVisible());
    QCOMPARE(b.selection.confirmedPath, std::string());
    QVERIFY(b.selection.otmena);
    QCOMPARE(b.selection.NameFilReG, std::string("earlier.tif"));
    QCOMPARE(b.filter()->count(), 0);
    // The entries still say what the operator left selected.
    QCOMPARE(Flags(b.selection), (std::vector<bool>{false, true}));
  }
  QCOMPARE(confirmed.count(), 0);
}

void FrmFilDialTest::doubleClickIsClickThenOk() {
  TempDir dir;
  MakeFiles(dir, {"a.WOR", "b.wor"});
  Bench b;
  QSignalSpy confirmed(&b.dialog, &FrmFilDial::confirmed);
  b.Show(DialogMode::kWorkspace);
  b.GoTo(dir.path());
  QListWidget* list = b.files();
  // A double click arrives as a click followed by the double-click press.
  const QPoint at = list->visualItemRect(list->item(1)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  QVERIFY(b.prompter.calls.empty());  // the click before the OK counts
  QCOMPARE(confirmed.count(), 1);
  QCOMPARE(confirmed.at(0).at(0).value<DialogMode>(), DialogMode::kWorkspace);
  QVERIFY(!b.dialog.isVisible());
  QVERIFY(b.selection.FileYes);
  QVERIFY(!b.selection.otmena);
  QCOMPARE(b.selection.confirmedPath, In(dir.path(), "b.wor"));
  QCOMPARE(b.selection.NameFilReG, std::string("b.wor"));
  QCOMPARE(b.selection.A, std::string("*.wor"));
  QCOMPARE(Flags(b.selection), (std::vector<bool>{false, true}));
}

void FrmFilDialTest::stateKeptBetweenUses() {
  TempDir dir;
  MakeFiles(dir, {"1.tif", "2.tif", "3.tif", "x.tab"});
  Bench b;
  b.Show(DialogMode::kRasters);
  b.GoTo(dir.path());
  b.Click(0);
  b.Click(2, Qt::ControlModifier);
  QTest::mouseClick(b.ok(), Qt::LeftButton);
  const QString label = b.label()->text();

  b.Show(DialogMode::kRasters);
  QCOMPARE(b.TreeDirectory().toStdString(), dir.path());
  QCOMPARE(b.drive()->currentData().toString(), QtRoot());
  QCOMPARE(Texts(b.files()), (QStringList{"1.tif", "2.tif", "3.tif"}));
  QVERIFY(b.files()->item(0)->isSelected());
  QVERIFY(!b.files()->item(1)->isSelected());
  QVERIFY(b.files()->item(2)->isSelected());
  QCOMPARE(b.label()->text(), label);
  QCOMPARE(b.label()->text().toStdString(), In(dir.path(), "3.tif"));
  QTest::mouseClick(b.cancel(), Qt::LeftButton);
  QCOMPARE(Flags(b.selection), (std::vector<bool>{true, false, true}));

  // Another mode lists its own files in the same directory.
  b.Show(DialogMode::kRegistrationFiles);
  QCOMPARE(b.TreeDirectory().toStdString(), dir.path());
  QCOMPARE(Texts(b.files()), QStringList{"x.tab"});
  QCOMPARE(b.label()->text().toStdString(), In(dir.path(), ""));
}

void FrmFilDialTest::driveChangeAndUnreadableVolume() {
  TempDir home, stick, gone;
  MakeFiles(home, {"h.tif"});
  MakeFiles(stick, {"s1.tif", "s2.tif"});
  std::filesystem::create_directory(planset::testsupport::FsPath(stick.Path("sub")));
  WriteBytes(stick.Path("sub/deep.tif"), "x");
  const std::string missing = gone.Path("not-mounted");
  Bench b({{Root(), "", true},
           {stick.path(), "SCANS", true},
           {gone.path(), "", false},
           {missing, "", true}});
  QCOMPARE(b.drive()->currentData().toString(), QtRoot());
  QCOMPARE(b.drive()->count(), 4);
  QVERIFY(b.drive()->itemText(1).contains("SCANS"));
  QCOMPARE(b.selection.d, std::string());  // nothing changed to yet

  b.Show(DialogMode::kRasters);
  b.GoTo(home.path());
  b.drive()->setCurrentIndex(1);
  QCOMPARE(b.selection.d, stick.path());
  QCOMPARE(b.selection.directory, stick.path());
  QCOMPARE(Texts(b.files()), (QStringList{"s1.tif", "s2.tif"}));
  b.GoTo(stick.Path("sub"));
  QCOMPARE(Texts(b.files()), QStringList{"deep.tif"});

  // Neither a volume that says it is not ready nor one whose root is not
  // there can be read: message, and back to the root of the last good one.
  int calls = 0;
  for (int unreadable : {2, 3}) {
    b.drive()->setCurrentIndex(unreadable);
    ++calls;
    QCOMPARE(b.prompter.calls.size(), size_t(calls));
    const auto& m = b.prompter.calls.back();
    QCOMPARE(m.title, std::string("Ошибка доступа к диску!"));
    QCOMPARE(m.text, std::string("Устройство не готово!"));
    QCOMPARE(m.icon, planset::Icon::kExclamation);
    QCOMPARE(m.buttons, planset::Buttons::kOk);
    QCOMPARE(b.drive()->currentIndex(), 1);
    QCOMPARE(b.selection.d, stick.path());
    QCOMPARE(b.selection.directory, stick.path());
    QCOMPARE(b.TreeDirectory().toStdString(), stick.path());
    QCOMPARE(Texts(b.files()), (QStringList{"s1.tif", "s2.tif"}));
    QVERIFY(b.dialog.isVisible());
  }

  // Back on the first volume the dialog returns where it was there.
  b.drive()->setCurrentIndex(0);
  QCOMPARE(b.selection.d, Root());
  QCOMPARE(b.selection.directory, home.path());
  QCOMPARE(Texts(b.files()), QStringList{"h.tif"});
  QCOMPARE(b.prompter.calls.size(), size_t(calls));
}

// A directory of 100,000 rasters typed into the path box fills the list from
// one listing of the file layer, and the tree takes the directory's
// subdirectories from that listing: the work is bounded by its calls (the
// path looked at once, the directory listed once, each directory above it
// not read before listed once, nothing asked of each entry), whatever the
// machine's speed.
void FrmFilDialTest::hundredThousandFilesListedByOneListing() {
  constexpr int kRasters = 100000;
  // Under wine the build machine has made the directory, the same files
  // (tests/ui/many_rasters.cmake): made here, each file would be a round
  // trip through wine's server, many minutes for all of them.
  TempDir temp;
  const char* made = std::getenv("PLANSET_MANY_RASTERS");
  const std::string path = made != nullptr && *made != '\0' ? made : temp.path();
  if (path == temp.path()) {
    for (int i = 0; i < kRasters; ++i) {
      std::ofstream(
          planset::testsupport::FsPath(temp.Path("r" + std::to_string(100000 + i) + ".tif")));
    }
    for (int i = 0; i < 50; ++i) {
      std::ofstream(planset::testsupport::FsPath(temp.Path("s" + std::to_string(i) + ".pcx")));
    }
    std::filesystem::create_directory(planset::testsupport::FsPath(temp.Path("sub")));
  }
  constexpr long kEntries = kRasters + 50 + 1;
  planset::testsupport::CountingFileSystem fs;
  Bench b;
  b.dialog.UseFileSystem(fs);
  b.Show(DialogMode::kRasters);
  QTRY_VERIFY_WITH_TIMEOUT(!b.model()->listing(), kStateWait);  // the root read, no look under way
  fs.Reset();
  b.Type(path);
  // Besides listings (the tree's own may go on in its thread meanwhile),
  // the path typed is looked at once.
  QVERIFY2(fs.others() <= 1, std::to_string(fs.others()).c_str());
  // So many names are put in order away from the window: the list fills
  // after the window has answered again.
  QTRY_COMPARE_WITH_TIMEOUT(b.files()->count(), kRasters, kStateWait);
  QCOMPARE(b.selection.entries.size(), static_cast<size_t>(kRasters));
  QCOMPARE(b.files()->item(0)->text(), QString("r100000.tif"));
  QCOMPARE(b.files()->item(kRasters - 1)->text(), QString("r199999.tif"));

  // The tree shows the directory's one subdirectory, from the same listing.
  QTRY_VERIFY_WITH_TIMEOUT(!b.model()->listing(), kStateWait);
  QTRY_COMPARE_WITH_TIMEOUT(b.tree()->model()->rowCount(b.tree()->currentIndex()), 1, kStateWait);
  QCOMPARE(
      b.tree()->currentIndex().model()->index(0, 0, b.tree()->currentIndex()).data().toString(),
      QString("sub"));
  const long levels = static_cast<long>(QDir::fromNativeSeparators(QString::fromStdString(path))
                                            .split('/', Qt::SkipEmptyParts)
                                            .size());
  QVERIFY2(fs.lists() <= levels, (std::to_string(fs.lists()) + " listings").c_str());
  QVERIFY2(fs.calls() < 2 * kEntries, std::to_string(fs.calls()).c_str());

  // Another pattern is matched on a new listing, again one call.
  fs.Reset();
  b.filter()->setCurrentIndex(b.filter()->findText("*.pcx"));
  QCOMPARE(b.files()->count(), 50);
  QCOMPARE(fs.lists(), 1L);

  // A file of the directory typed while its names are still being put in
  // order is in focus once they are listed.
  b.filter()->setCurrentIndex(b.filter()->findText("*.tif"));
  b.Type(In(path, "r150000.tif"));
  QTRY_COMPARE_WITH_TIMEOUT(b.files()->count(), kRasters, kStateWait);
  QTRY_COMPARE_WITH_TIMEOUT(b.label()->toolTip().toStdString(), In(path, "r150000.tif"),
                            kStateWait);
  QCOMPARE(b.files()->currentRow(), 50000);
  QVERIFY(b.selection.FileYes);

  // OK while the names are still being put in order: the record is what OK
  // left, also once they have come; the next showing lists them again.
  b.filter()->setCurrentIndex(b.filter()->findText("*.pcx"));
  b.filter()->setCurrentIndex(b.filter()->findText("*.tif"));
  QVERIFY(b.dialog.sortingNames());
  QTest::mouseClick(b.ok(), Qt::LeftButton);
  QVERIFY(!b.dialog.isVisible());
  QCOMPARE(b.selection.confirmedPath, In(path, ""));
  QVERIFY(b.selection.entries.empty());
  QTRY_VERIFY_WITH_TIMEOUT(!b.dialog.sortingNames(), kStateWait);
  QCoreApplication::sendPostedEvents();
  QVERIFY(b.selection.entries.empty());
  QCOMPARE(b.files()->count(), 0);
  b.Show(DialogMode::kRasters);
  QTRY_COMPARE_WITH_TIMEOUT(b.files()->count(), kRasters, kStateWait);
  QCOMPARE(b.selection.entries.size(), static_cast<size_t>(kRasters));
  QVERIFY(b.prompter.calls.empty());
}

void FrmFilDialTest::unlistableDirectoryShowsAnEmptyList() {
  TempDir dir;
  std::filesystem::create_directory(planset::testsupport::FsPath(dir.Path("scans")));
  WriteBytes(dir.Path("scans/1.tif"), "x");
  WriteBytes(dir.Path("scans/1.pcx"), "x");
  Bench b;
  b.Show(DialogMode::kRasters);
  b.GoTo(dir.Path("scans"));
  QCOMPARE(b.files()->count(), 1);
  std::filesystem::remove_all(planset::testsupport::FsPath(dir.Path("scans")));
  b.filter()->setCurrentIndex(b.filter()->findText("*.pcx"));
  QCOMPARE(b.files()->count(), 0);
  QVERIFY(b.selection.entries.empty());
  QVERIFY(b.prompter.calls.empty());
  QCOMPARE(b.label()->text().toStdString(), In(dir.Path("scans"), ""));
}

// How the dialog learns that the directory it shows has gone.
enum class Notice { kLookWhileOpen, kActivated, kFileClicked, kOkPressed };
Q_DECLARE_METATYPE(Notice)

void FrmFilDialTest::vanishedDirectoryGivesWayToItsParent_data() {
  QTest::addColumn<Notice>("notice");
  // No use of the dialog: its own look while it is open.
  QTest::newRow("left alone") << Notice::kLookWhileOpen;
  QTest::newRow("the operator comes back to the dialog") << Notice::kActivated;
  QTest::newRow("a file of it clicked") << Notice::kFileClicked;
  QTest::newRow("OK pressed on a file of it") << Notice::kOkPressed;
}

void FrmFilDialTest::vanishedDirectoryGivesWayToItsParent() {
  QFETCH(Notice, notice);
  TempDir dir;
  MakeFiles(dir, {"top.tif"});
  for (const char* d : {"a", "b", "c"})
    std::filesystem::create_directory(planset::testsupport::FsPath(dir.Path(d)));
  WriteBytes(dir.Path("b/in-b.tif"), "x");
  WriteBytes(dir.Path("c/in-c.tif"), "x");
  Bench b;
  b.Show(DialogMode::kRasters);
  b.GoTo(dir.Path("b"));
  QCOMPARE(Texts(b.files()), QStringList{"in-b.tif"});
  // Let the tree read the parent, whose entry "b" goes.
  QTRY_COMPARE_WITH_TIMEOUT(b.tree()->model()->rowCount(b.tree()->currentIndex().parent()), 3,
                            kStateWait);
  QWidget elsewhere;  // another window of the system, where the folder is removed
  if (notice == Notice::kActivated) {
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(elsewhere.isActiveWindow(), kStateWait);
  }
  // A click has the dialog look at its directory in a thread, and the
  // directory may be removed while that look holds it open: on Windows it
  // may then stay a moment longer, its files gone at once.
  if (notice == Notice::kOkPressed) b.Click(0);
  QSignalSpy confirmed(&b.dialog, &FrmFilDial::confirmed);
  std::filesystem::remove_all(planset::testsupport::FsPath(dir.Path("b")));
  switch (notice) {
    case Notice::kLookWhileOpen:
      break;
    case Notice::kActivated:
      b.dialog.activateWindow();
      QTRY_VERIFY_WITH_TIMEOUT(b.dialog.isActiveWindow(), kStateWait);
      break;
    case Notice::kFileClicked:
      b.Click(0);
      break;
    case Notice::kOkPressed:
      QTest::mouseClick(b.ok(), Qt::LeftButton);
      break;
  }
  // Not the neighbour "c", which the tree's current entry moves to.
  QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(b.selection.directory),
                            QString::fromStdString(dir.path()), kStateWait);
  QCOMPARE(b.TreeDirectory().toStdString(), dir.path());
  QCOMPARE(Texts(b.files()), QStringList{"top.tif"});
  // The files chosen went with their directory: nothing is confirmed.
  QCOMPARE(confirmed.count(), 0);
  QVERIFY(b.dialog.isVisible());
}

// A file OK would confirm that another program has removed while its
// directory stays: the list is read again and nothing is confirmed; a file
// that was not chosen does not stand in the way.
void FrmFilDialTest::chosenFilesRemovedBeforeOk_data() {
  QTest::addColumn<QString>("removed");
  QTest::addColumn<bool>("taken");
  // 1.tif clicked, then 3.tif with Ctrl: both selected, 3.tif in focus.
  QTest::newRow("the file in focus") << "3.tif" << false;
  QTest::newRow("a file selected besides the one in focus") << "1.tif" << false;
  QTest::newRow("a file not chosen") << "2.tif" << true;
}

void FrmFilDialTest::chosenFilesRemovedBeforeOk() {
  QFETCH(QString, removed);
  QFETCH(bool, taken);
  TempDir dir;
  MakeFiles(dir, {"1.tif", "2.tif", "3.tif"});
  Bench b;
  b.Show(DialogMode::kRasters);
  b.GoTo(dir.path());
  QCOMPARE(Texts(b.files()), (QStringList{"1.tif", "2.tif", "3.tif"}));
  b.Click(0);
  b.Click(2, Qt::ControlModifier);
  QSignalSpy confirmed(&b.dialog, &FrmFilDial::confirmed);
  std::filesystem::remove(planset::testsupport::FsPath(dir.Path(removed.toStdString())));
  QTest::mouseClick(b.ok(), Qt::LeftButton);
  QStringList left{"1.tif", "2.tif", "3.tif"};
  left.removeOne(removed);
  if (taken) {
    QCOMPARE(confirmed.count(), 1);
    QVERIFY(!b.dialog.isVisible());
    QCOMPARE(b.selection.confirmedPath, In(dir.path(), "3.tif"));
    QCOMPARE(Flags(b.selection), (std::vector<bool>{true, false, true}));
    return;
  }
  QCOMPARE(confirmed.count(), 0);
  QVERIFY(b.dialog.isVisible());
  QCOMPARE(Texts(b.files()), left);
  QCOMPARE(b.files()->selectedItems().size(), 0);
  QCOMPARE(b.label()->text().toStdString(), In(dir.path(), ""));
  QVERIFY(b.prompter.calls.empty());
  // The operator chooses again among what is there.
  b.Click(1);
  QTest::mouseClick(b.ok(), Qt::LeftButton);
  QCOMPARE(confirmed.count(), 1);
  QCOMPARE(b.selection.confirmedPath, In(dir.path(), left[1].toStdString()));
  QCOMPARE(Flags(b.selection), (std::vector<bool>{false, true}));
}

// The tree lists a directory's subdirectories in the file list's order
// (numbers by value, letters without regard to case), hidden ones left out,
// and shows at the next showing what was made and removed while the window
// was hidden.
void FrmFilDialTest::treeOrderAndDirectoriesChangedWhileHidden() {
  TempDir dir;
  for (const char* d : {"10", "2", "B", ".git", "a"}) {
    std::filesystem::create_directory(planset::testsupport::FsPath(dir.Path(d)));
  }
  MakeFiles(dir, {"1.tif"});
  Bench b;
  b.Show(DialogMode::kRasters);
  b.GoTo(dir.path());
  auto names = [&b] {
    QStringList out;
    const QModelIndex at = b.tree()->currentIndex();
    for (int i = 0; i < b.tree()->model()->rowCount(at); ++i) {
      out << b.tree()->model()->index(i, 0, at).data().toString();
    }
    return out;
  };
  QCOMPARE(names(), (QStringList{"2", "10", "a", "B"}));
  QTest::mouseClick(b.cancel(), Qt::LeftButton);

  std::filesystem::remove(planset::testsupport::FsPath(dir.Path("a")));
  std::filesystem::create_directory(planset::testsupport::FsPath(dir.Path("Планшеты")));
  std::filesystem::create_directory(planset::testsupport::FsPath(dir.Path("3")));
  b.Show(DialogMode::kRasters);
  QCOMPARE(b.selection.directory, dir.path());
  QTRY_COMPARE_WITH_TIMEOUT(names(), (QStringList{"2", "3", "10", "B", "Планшеты"}), kStateWait);
  QCOMPARE(b.TreeDirectory().toStdString(), dir.path());
  QCOMPARE(Texts(b.files()), QStringList{"1.tif"});
}

void FrmFilDialTest::runWaitsForTheOperator() {
  TempDir dir;
  MakeFiles(dir, {"1.tab", "2.tab"});
  Bench b;
  b.GoTo(dir.path());
  bool seenOpen = false;
  QTimer::singleShot(0, &b.dialog, [&] {
    seenOpen = b.dialog.isVisible() && b.dialog.isModal();
    b.Click(1);
    QTest::mouseClick(b.ok(), Qt::LeftButton);
  });
  FileSelection other;
  b.dialog.Run(DialogMode::kRegistrationFiles, other);
  QVERIFY(seenOpen);
  QVERIFY(!b.dialog.isVisible());
  QCOMPARE(b.selection.confirmedPath, In(dir.path(), "2.tab"));
  QCOMPARE(Flags(b.selection), (std::vector<bool>{false, true}));
  // A caller that passed another record gets the same outcome in it.
  QCOMPARE(other.confirmedPath, b.selection.confirmedPath);
  QCOMPARE(Flags(other), Flags(b.selection));

  QTimer::singleShot(0, &b.dialog, [&] { QTest::mouseClick(b.cancel(), Qt::LeftButton); });
  b.dialog.Run(DialogMode::kRegistrationFiles, b.selection);
  QVERIFY(b.selection.otmena);
  QCOMPARE(b.selection.confirmedPath, std::string());
}

void FrmFilDialTest::pathBoxMovesTheTree() {
  TempDir dir;
  const std::string deep = dir.Path("Планшеты 2006 года, масштаб 1:2000, район Северный");
  std::filesystem::create_directory(planset::testsupport::FsPath(deep));
  MakeFiles(dir, {"a.tif"});
  WriteBytes(In(deep, "6123-1456.tif"), "x");
  Bench b;
  b.Show(DialogMode::kRasters);
  QCOMPARE(b.pathBox()->text().toStdString(), Root());  // the directory shown

  // A directory: the tree and the list go there; Enter does not confirm.
  b.Type(deep);
  QVERIFY(b.dialog.isVisible());
  QCOMPARE(b.selection.directory, deep);
  QCOMPARE(b.TreeDirectory().toStdString(), deep);
  QCOMPARE(Texts(b.files()), QStringList{"6123-1456.tif"});
  QCOMPARE(b.pathBox()->text().toStdString(), deep);
  // The long name widens the tree's column, which then scrolls sideways.
  QTRY_VERIFY_WITH_TIMEOUT(b.tree()->header()->sectionSize(0) > b.tree()->viewport()->width(),
                           kStateWait);
  QTRY_VERIFY_WITH_TIMEOUT(b.tree()->horizontalScrollBar()->maximum() > 0, kStateWait);
  // Its whole name in the tooltip of its entry in the tree.
  QCOMPARE(b.tree()->currentIndex().data(Qt::ToolTipRole).toString().toStdString(), deep);

  // A file: its directory, with the file in focus as after a click.
  b.Type(dir.Path("a.tif"));
  QCOMPARE(b.selection.directory, dir.path());
  QCOMPARE(b.label()->text().toStdString(), dir.Path("a.tif"));
  QVERIFY(b.selection.FileYes);

  // A path that does not exist: the dialog's message, nothing moves.
  b.Type(dir.Path("нет такой"));
  QCOMPARE(b.prompter.calls.size(), size_t{1});
  QCOMPARE(b.prompter.calls[0].title, std::string("Сообщение об ошибке!"));
  QCOMPARE(b.prompter.calls[0].text, "Путь не найден:\r\n" + dir.Path("нет такой"));
  QCOMPARE(b.selection.directory, dir.path());
  QVERIFY(b.dialog.isVisible());

  // A path relative to the directory shown.
  b.Type("Планшеты 2006 года, масштаб 1:2000, район Северный");
  QCOMPARE(b.selection.directory, deep);
}

void FrmFilDialTest::directoriesRememberedAcrossTwoStarts() {
  TempDir dir, config;
  const std::string rasters = dir.Path("rasters"), tabs = dir.Path("tabs");
  std::filesystem::create_directory(planset::testsupport::FsPath(rasters));
  std::filesystem::create_directory(planset::testsupport::FsPath(tabs));
  WriteBytes(In(rasters, "1.tif"), "x");
  WriteBytes(In(tabs, "1.tab"), "x");
  const std::string file = config.Path("planset/directories.txt");  // its folder made at need
  {
    // The first run: rasters confirmed in one directory, registration files
    // in another.
    Bench b;
    b.dialog.SetRememberedDirectoriesFile(file);
    b.Show(DialogMode::kRasters);
    b.Type(rasters);
    b.Click(0);
    QTest::mouseClick(b.ok(), Qt::LeftButton);
    b.Show(DialogMode::kRegistrationFiles);
    b.Type(tabs);
    b.Click(0);
    QTest::mouseClick(b.ok(), Qt::LeftButton);
    QCOMPARE(Texts(b.recent()),
             (QStringList{QString::fromStdString(tabs), QString::fromStdString(rasters)}));
  }
  // The next run: each mode starts where it was last confirmed.
  Bench b;
  b.dialog.SetRememberedDirectoriesFile(file);
  b.Show(DialogMode::kRegistrationFiles);
  QCOMPARE(b.selection.directory, tabs);
  QCOMPARE(Texts(b.files()), QStringList{"1.tab"});
  QTest::mouseClick(b.cancel(), Qt::LeftButton);
  b.Show(DialogMode::kRasters);
  QCOMPARE(b.selection.directory, rasters);
  QCOMPARE(b.TreeDirectory().toStdString(), rasters);
  QCOMPARE(Texts(b.recent()),
           (QStringList{QString::fromStdString(tabs), QString::fromStdString(rasters)}));
  QCOMPARE(b.recent()->currentIndex(), -1);  // it shows its placeholder
  // Within the run the dialog keeps its directory between uses.
  b.Type(tabs);
  QTest::mouseClick(b.cancel(), Qt::LeftButton);
  b.Show(DialogMode::kRasters);
  QCOMPARE(b.selection.directory, tabs);
  // A recent directory chosen beside the drive selector.
  b.recent()->activated(1);
  QCOMPARE(b.selection.directory, rasters);
  QCOMPARE(b.recent()->currentIndex(), -1);
  QVERIFY(b.prompter.calls.empty());
}

// A folder on another of the system's volumes (another drive letter on
// Windows), reached through the path box, the tree or a remembered folder:
// the drive selector and the tree show that volume, and `d` names it.
void FrmFilDialTest::aFolderOnAnotherDriveShowsThatDrive() {
  TempDir dir, config;
  MakeFiles(dir, {"1.tif"});
  const std::vector<VolumeInfo> system = FrmFilDial::MountedVolumes(planset::FileSystem::Default());
  std::string other;
  for (const VolumeInfo& v : system) {
    const QString root =
        QDir::cleanPath(QDir::fromNativeSeparators(QString::fromStdString(v.root)));
    // A volume beside the temporary directories' one (a drive letter of
    // its own), not one mounted inside it.
    if (v.ready && !root.startsWith(QtRoot()) && !QtRoot().startsWith(root) &&
        QFileInfo(root).isDir()) {
      other = v.root;
      break;
    }
  }
  // On a system without drive letters every volume is mounted inside "/".
  if (other.empty()) QSKIP("no volume beside the temporary directories' one");
  const QString otherRoot =
      QDir::cleanPath(QDir::fromNativeSeparators(QString::fromStdString(other)));
  const std::string file = config.Path("directories.txt");
  {
    Bench b(system);
    b.dialog.SetRememberedDirectoriesFile(file);
    b.Show(DialogMode::kRasters);
    b.Type(dir.path());
    QCOMPARE(b.drive()->currentData().toString(), QtRoot());
    b.Type(other);
    QCOMPARE(b.drive()->currentData().toString(), otherRoot);
    QCOMPARE(b.selection.d, other);
    QCOMPARE(b.TreeDirectory().toStdString(), other);
    // Back on the first volume (selector, tree), then out to the other again.
    b.drive()->setCurrentIndex(b.drive()->findData(QtRoot()));
    b.GoTo(dir.path());
    QCOMPARE(b.drive()->currentData().toString(), QtRoot());
    b.Type(other);
    b.selection.FileYes = true;  // no file need be there: OK takes the folder
    QTest::mouseClick(b.ok(), Qt::LeftButton);
  }
  // The next start opens the rasters where they were last confirmed: on
  // the other volume, with the selector showing it.
  Bench b(system);
  b.dialog.SetRememberedDirectoriesFile(file);
  b.Show(DialogMode::kRasters);
  QCOMPARE(b.selection.directory, other);
  QCOMPARE(b.drive()->currentData().toString(), otherRoot);
  QCOMPARE(b.TreeDirectory().toStdString(), other);
}

void FrmFilDialTest::screenshotShowsEveryControl() {
  TempDir dir;
  MakeFiles(dir, {"6123-1456.tif", "6123-1457.TIF", "6123-1458.tif", "6124-1456.tif"});
  std::filesystem::create_directory(planset::testsupport::FsPath(dir.Path("Планшеты 2006")));
  Bench b;
  b.Show(DialogMode::kRasters);
  b.GoTo(dir.path());
  b.Click(0);
  b.Click(2, Qt::ShiftModifier);

  QCOMPARE(b.dialog.windowTitle(), QString("Открытие файлов!"));
  QCOMPARE(b.dialog.minimumSize(), b.dialog.maximumSize());
  QVERIFY(!(b.dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
  QCOMPARE(b.ok()->text(), QString("OK"));
  QVERIFY(b.ok()->isDefault());
  QCOMPARE(b.cancel()->text(), QString("Отмена"));
  QCOMPARE(b.files()->selectionMode(), QAbstractItemView::ExtendedSelection);
  QVERIFY(!b.drive()->isEditable());

  const QRect inside = b.dialog.rect();
  const QWidget* controls[] = {b.drive(), b.filter(), b.files(), b.tree(),
                               b.label(), b.ok(),     b.cancel()};
  for (const QWidget* w : controls) {
    QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
    QRect r(w->mapTo(&b.dialog, QPoint(0, 0)), w->size());
    QVERIFY2(inside.contains(r), qPrintable(w->objectName()));
  }
  for (const QPushButton* button : {b.ok(), b.cancel()}) {
    QVERIFY(button->width() >= button->sizeHint().width());
  }
  // Layout: drive over pattern at the left, label at the right, list left of
  // the tree, Cancel left of OK at the bottom.
  QVERIFY(b.drive()->geometry().bottom() < b.filter()->geometry().top());
  QVERIFY(b.label()->geometry().left() > b.drive()->geometry().right());
  QVERIFY(b.files()->geometry().right() < b.tree()->geometry().left());
  QVERIFY(b.cancel()->geometry().right() < b.ok()->geometry().left());
  QVERIFY(b.ok()->geometry().top() > b.files()->geometry().bottom());
  QVERIFY(b.label()->height() >= 2 * b.label()->fontMetrics().lineSpacing());
  QVERIFY(b.label()->frameShape() != QFrame::NoFrame);

  // The tree reads directories in the background; the current one shows its
  // subdirectory once read.
  QTreeView* tree = b.tree();
  QTRY_COMPARE_WITH_TIMEOUT(tree->model()->rowCount(tree->currentIndex()), 1, kStateWait);
  QCOMPARE(tree->model()->index(0, 0, tree->currentIndex()).data().toString(),
           QString("Планшеты 2006"));
  QVERIFY(tree->isExpanded(tree->currentIndex()));
  tree->scrollTo(tree->currentIndex(), QAbstractItemView::PositionAtCenter);

  QImage shot = b.dialog.grab().toImage();
  QTemporaryDir shots;  // the picture is this run's own
  QVERIFY(shots.isValid());
  QVERIFY(shot.save(shots.filePath("frmfildial.png")));
}

QTEST_MAIN(FrmFilDialTest)
#include "frm_fil_dial_test.moc"
