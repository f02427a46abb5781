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
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <functional>

#include "core/paths.h"
#include "forms/run_questions.h"
#include "forms/settings_file.h"
#include "ui/frm_main.h"
#include "ui/frm_sheet_map.h"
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
#ifdef Q_OS_WIN
  // Under wine (scripts/screenshots-windows.sh): the screen as the
  // program's platform sees it, its whole desktop.
  if (!QGuiApplication::primaryScreen()->grabWindow(0).save(outDir + '/' + name)) {
    std::fprintf(stderr, "screenshot tour: %s not saved\n", qPrintable(name));
  }
#else
  QProcess::execute(QStringLiteral("import"),
                    {QStringLiteral("-window"), QStringLiteral("root"), outDir + '/' + name});
#endif
}

// Runs `step` after `ms` milliseconds, inside whatever loop is running then
// (a modal dialog's included).
void After(int ms, std::function<void()> step) { QTimer::singleShot(ms, step); }

QWidget* Modal() { return QApplication::activeModalWidget(); }

void ClickButton(QWidget* window, const QString& caption) {
  // On a loaded machine a window may not be up yet when its turn comes:
  // said, and the tour goes on without that click.
  if (window == nullptr) {
    std::fprintf(stderr, "screenshot tour: no window to click %s in\n", qPrintable(caption));
    return;
  }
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
planset::Prompter* tourPrompter = nullptr;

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
    map->findChild<QLineEdit*>(QStringLiteral("txtPath"))
        ->setText(QString::fromStdString(archiveDir));
    ClickButton(map, QStringLiteral("cmdLoad"));
    After(2500, [map] {
      auto* problems = map->findChild<QListWidget*>(QStringLiteral("lstProblems"));
      if (problems->count() > 0) problems->setCurrentRow(0);
      // The pointer over the map: its ground point at the bottom.
      auto* view = map->findChild<QWidget*>(QStringLiteral("mapView"));
      QCursor::setPos(view->mapToGlobal(QPoint(view->width() / 3, view->height() / 2)));
      After(800, [map] {
        Shoot(QStringLiteral("map.png"));
        // The picture as "Сохранить рисунок..." writes it: the legend and
        // the scale bar under the map.
        auto* sheetMap = static_cast<planset::ui::FrmSheetMap*>(map);
        const planset::Status st =
            sheetMap->SavePicture((outDir + QStringLiteral("/map-saved.png")).toStdString());
        if (!st.ok())
          std::fprintf(stderr, "screenshot tour: the map was not saved: %s\n",
                       st.message().c_str());
        QCoreApplication::exit(st.ok() ? 0 : 1);
      });
    });
  });
}

}  // namespace

// After the registration: the arbitrary size, the re-registration's open
// dialog, the sheet map.
void ContinueTour(planset::ui::FrmMain& window) {
  // The question before a bulk run, as the shift of six files asks it
  // after their selection: answered by its default button, Нет.
  After(1000, [] {
    Shoot(QStringLiteral("question-run.png"));
    auto* box = qobject_cast<QMessageBox*>(Modal());
    if (box != nullptr && box->defaultButton() != nullptr) box->defaultButton()->click();
  });
  planset::ConfirmRun(*tourPrompter,
                      planset::ShiftQuestionText(6, planset::ShiftOffsets{6125000, 1458000}));
  // Задачи → "Отменить последнюю операцию…" after the registration above:
  // the question names that run (its scale, resolution and three files),
  // answered Нет, its default.
  After(1000, [] {
    Shoot(QStringLiteral("question-undo.png"));
    auto* box = qobject_cast<QMessageBox*>(Modal());
    if (box != nullptr && box->defaultButton() != nullptr) box->defaultButton()->click();
  });
  window.findChild<QAction*>(QStringLiteral("Otmena"))->trigger();
  // The arbitrary size: the size button pressed, the boxes open to typing.
  window.findChild<QPushButton*>(QStringLiteral("Kontrol"))->click();
  After(1000, [&] {
    Shoot(QStringLiteral("main-arbitrary.png"));
    // The re-registration's information, then its first open dialog.
    After(1500, [] {
      ClickButton(Modal(), QStringLiteral("OK"));
      After(1500, [] {
        Shoot(QStringLiteral("open.png"));
        if (Modal() != nullptr) Modal()->close();
        After(500, [] {
          if (Modal() != nullptr) Modal()->close();  // the catalog's dialog
          After(300, [] { TourSheetMap(); });
        });
      });
    });
    window.ReregisterFromCatalog();
  });
}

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
  planset::ui::InstallQtTranslation(planset::FileSystem::Default(),
                                    planset::ui::TranslationDirectories(""));
#endif
  planset::ui::QtPrompter prompter;
  planset::ui::FrmMain window(prompter, planset::FileSystem::Default(),
                              planset::DirProgFor(workDir));
  tourWindow = &window;
  tourPrompter = &prompter;
  archiveDir = planset::JoinPath(workDir, "arch");
  prompter.SetParent(&window);
  if (window.LoadSettings(formatted375) == planset::LoadOutcome::kEndProgram) return 1;
  window.show();

  // The window's geometry and the place of Регистрация, for the shots
  // before and after a raster's notes appear.
  auto geometry = [&window](const char* shot) {
    QWidget* ok = window.findChild<QWidget*>(QStringLiteral("CmdOk"));
    const QPoint at = ok->mapTo(&window, QPoint(0, 0));
    std::printf("%s: window %dx%d, Регистрация at %d,%d\n", shot, window.width(), window.height(),
                at.x(), at.y());
  };
  After(1500, [&] {
    Shoot(QStringLiteral("main.png"));
    geometry("main.png");
    // The questions before a press switched on.
    window.findChild<QCheckBox*>(QStringLiteral("chkSizeCheck"))->setChecked(true);
    window.findChild<QCheckBox*>(QStringLiteral("chkAskExisting"))->setChecked(true);
    // The file selection dialog, moved to the rasters, all three picked, the
    // long name clicked last.
    After(1500, [&] {
      QWidget* dialog = Modal();
      if (dialog == nullptr) {
        std::fprintf(stderr, "screenshot tour: the file selection dialog is not up\n");
        return;
      }
      // The rasters' folder typed into the path box and Enter, as the
      // operator goes to a folder on another drive.
      auto* pathBox = dialog->findChild<QLineEdit*>(QStringLiteral("txtPath"));
      pathBox->setText(QDir::toNativeSeparators(QString::fromStdString(workDir)));
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(pathBox, &enter);
      After(1000, [&, dialog] {
        auto* files = dialog->findChild<QListWidget*>(QStringLiteral("filfile"));
        for (int i = 0; i < files->count(); ++i) files->item(i)->setSelected(true);
        files->setCurrentRow(files->count() - 1, QItemSelectionModel::Current);
        After(2500, [dialog] {
          Shoot(QStringLiteral("dialog.png"));
          // The drive selector open: the system's drives.
          auto* drives = dialog->findChild<QComboBox*>(QStringLiteral("drvDrive"));
          drives->showPopup();
          After(1000, [dialog, drives] {
            Shoot(QStringLiteral("drives.png"));
            drives->hidePopup();
            ClickButton(dialog, QStringLiteral("cmdOK"));
          });
        });
      });
    });
    window.SelectRasters();
    After(1000, [&] {
      Shoot(QStringLiteral("main-raster.png"));
      geometry("main-raster.png");
      // 6123-1456.TAB is there from an earlier run: the question, Yes.
      After(1500, [] {
        Shoot(QStringLiteral("question-earlier.png"));
        ClickButton(Modal(), QStringLiteral("Да"));
      });
      window.RegisterNext();
      // The second raster, scanned at 300 dpi: its size line in red.
      After(1000, [&] {
        Shoot(QStringLiteral("main-size.png"));
        geometry("main-size.png");
        // At the first one's corner: the size question, then the coinciding corner.
        After(1500, [] {
          Shoot(QStringLiteral("question-size.png"));
          ClickButton(Modal(), QStringLiteral("Да"));
          After(1500, [] {
            Shoot(QStringLiteral("question.png"));
            ClickButton(Modal(), QStringLiteral("Отмена"));
          });
        });
        window.RegisterNext();
        // The corner moved one sheet up: the size question once more, Yes.
        window.findChild<QScrollBar*>(QStringLiteral("VS1"))->setValue(0);
        After(1500, [] { ClickButton(Modal(), QStringLiteral("Да")); });
        window.RegisterNext();
        // The third raster with its long name, one sheet to the right.
        window.findChild<QScrollBar*>(QStringLiteral("VS2"))->setValue(0);
        After(1000, [&] {
          Shoot(QStringLiteral("main-longname.png"));
          geometry("main-longname.png");
          After(1500, [] {
            Shoot(QStringLiteral("end.png"));
            ClickButton(Modal(), QStringLiteral("OK"));
          });
          window.RegisterNext();
          After(500, [&] { ContinueTour(window); });
        });
      });
    });
  });
  return QApplication::exec();
}
