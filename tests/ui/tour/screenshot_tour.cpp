// A guided tour of the window program for screenshots under a real X
// server with a window manager (scripts/screenshots.sh): the program's own
// windows, set up as main() sets them up, driven through the same steps an
// operator takes, with the whole screen captured at each step by
// ImageMagick's `import`. Not a test: it waits for the window manager with
// timers and only takes pictures.
//
// planset-screenshot-tour OUTDIR WORKDIR: WORKDIR holds planset.cfg and the
// rasters 6123-1456.tif and 6123-1457.tif.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <functional>

#include "forms/settings_file.h"
#include "ui/frm_main.h"
#include "ui/qt_prompter.h"
#include "ui/sheet_picture.h"
#if __has_include("ui/program_start.h")
#include "ui/program_start.h"
#define PLANSET_TOUR_PROGRAM_START 1
#endif

namespace {

QString outDir;

void Shoot(const QString& name) {
  QApplication::processEvents();
  QProcess::execute(QStringLiteral("import"),
                    {QStringLiteral("-window"), QStringLiteral("root"), outDir + '/' + name});
}

// Runs `step` after `ms` milliseconds, inside whatever loop is running then
// (a modal dialog's included).
void After(int ms, std::function<void()> step) { QTimer::singleShot(ms, step); }

QWidget* Modal() { return QApplication::activeModalWidget(); }

void ClickButton(QWidget* window, const QString& caption) {
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (b->text() == caption || b->objectName() == caption) {
      b->click();
      return;
    }
  }
}

// The sheet map of the small archive beside the rasters, its first problem
// selected.
std::string archiveDir;
planset::ui::FrmMain* tourWindow = nullptr;

void TourSheetMap() {
  tourWindow->OpenSheetMap();
  After(800, [] {
    QWidget* map = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == QStringLiteral("frmSheetMap") && w->isVisible()) map = w;
    }
    if (map == nullptr) {
      std::fprintf(stderr, "screenshot tour: the sheet map window is not shown\n");

      QCoreApplication::exit(1);
      return;
    }
    map->findChild<QLineEdit*>(QStringLiteral("txtPath"))->setText(QString::fromStdString(archiveDir));
    ClickButton(map, QStringLiteral("cmdLoad"));
    After(2500, [map] {
      auto* problems = map->findChild<QListWidget*>(QStringLiteral("lstProblems"));
      if (problems->count() > 0) problems->setCurrentRow(0);
      After(800, [] {
        Shoot(QStringLiteral("map.png"));
        QCoreApplication::exit(0);
      });
    });
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  outDir = QString::fromLocal8Bit(argv[1]);
  const std::string workDir = argv[2];
  QApplication::setApplicationName(QStringLiteral("planset"));
  QApplication::setWindowIcon(planset::ui::SurveySheetIcon());
  QApplication::setQuitOnLastWindowClosed(false);
  std::string formatted375 = "3.75";
#ifdef PLANSET_TOUR_PROGRAM_START
  formatted375 = planset::ui::UseProgramNumberFormatting();
  planset::ui::InstallQtTranslation(planset::ui::TranslationDirectories(""));
#endif
  planset::ui::QtPrompter prompter;
  planset::ui::FrmMain window(prompter, planset::DirProgFor(workDir));
  tourWindow = &window;
  archiveDir = workDir + "/arch";
  prompter.SetParent(&window);
  if (window.LoadSettings(formatted375) == planset::LoadOutcome::kEndProgram) return 1;
  window.show();

  After(1500, [&] {
    Shoot(QStringLiteral("main.png"));
    // The file selection dialog, moved to the rasters with two of them picked.
    After(1500, [&] {
      QWidget* dialog = Modal();
      auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("dirDir"));
      auto* proxy = qobject_cast<QSortFilterProxyModel*>(tree->model());
      auto* fs = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
      tree->setCurrentIndex(proxy->mapFromSource(fs->index(QString::fromStdString(workDir))));
      After(1000, [&, dialog] {
        auto* files = dialog->findChild<QListWidget*>(QStringLiteral("filfile"));
        files->setCurrentRow(0);
        files->item(1)->setSelected(true);
        After(2500, [dialog] {
          Shoot(QStringLiteral("dialog.png"));
          ClickButton(dialog, QStringLiteral("cmdOK"));
        });
      });
    });
    window.SelectRasters();
    // Both rasters at one corner: the question of coinciding corners.
    After(1500, [] {
      Shoot(QStringLiteral("question.png"));
      ClickButton(Modal(), QStringLiteral("Отмена"));
    });
    window.RegisterNext();
    window.RegisterNext();
    // The corner moved, the second raster written: the end of the run.
    window.findChild<QScrollBar*>(QStringLiteral("VS1"))->setValue(0);
    After(1500, [] {
      Shoot(QStringLiteral("end.png"));
      ClickButton(Modal(), QStringLiteral("OK"));
    });
    window.RegisterNext();
    // The arbitrary size: the size button pressed, the boxes open to typing.
    window.findChild<QPushButton*>(QStringLiteral("Kontrol"))->click();
    After(1000, [&] {
      Shoot(QStringLiteral("main-arbitrary.png"));
      // The re-registration's information, then its first open dialog.
      After(1500, [] {
        ClickButton(Modal(), QStringLiteral("OK"));
        After(1500, [] {
          Shoot(QStringLiteral("open.png"));
          Modal()->close();
          After(500, [] {
            if (Modal() != nullptr) Modal()->close();  // the catalog's dialog
            After(300, [] { TourSheetMap(); });
          });
        });
      });
      window.ReregisterFromCatalog();
    });
  });
  return QApplication::exec();
}
