// The window program: the main window with its settings loaded before it is
// shown, the event loop, and the end through Exit, Quit or the close box.
// The command line is ignored.
#include <QApplication>
#include <QTimer>

#include "core/fs.h"
#include "core/settings_file.h"
#include "core/stop_request.h"
#include "ui/frm_fil_dial.h"
#include "ui/frm_main.h"
#include "ui/program_start.h"
#include "ui/qt_prompter.h"
#include "ui/sheet_picture.h"

#ifndef PLANSET_DATA_DIR
#define PLANSET_DATA_DIR ""
#endif

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("planset"));
  QApplication::setDesktopFileName(QStringLiteral("planset"));
  QApplication::setWindowIcon(planset::ui::SurveySheetIcon());
  // Windows are hidden and shown again while tools run; the program ends
  // only when the main window says so.
  QApplication::setQuitOnLastWindowClosed(false);
  // Numbers are the program's own, with "." whatever the desktop's locale;
  // the toolkit's texts are Russian like the program's.
  const std::string formatted375 = planset::ui::UseProgramNumberFormatting();
  planset::ui::InstallQtTranslation(planset::ui::TranslationDirectories(PLANSET_DATA_DIR));

  planset::ui::QtPrompter prompter;
  planset::ui::FrmMain window(prompter, planset::DirProgFor(planset::CurrentDirectory()));
  prompter.SetParent(&window);

  std::vector<std::string> helpDirectories = window.helpDirectories();
  helpDirectories.push_back(PLANSET_DATA_DIR);
  window.SetHelpDirectories(std::move(helpDirectories));
  window.SetRememberedDirectoriesFile(planset::ui::FrmFilDial::DefaultRememberedDirectoriesFile());

  if (window.LoadSettings(formatted375) == planset::LoadOutcome::kEndProgram) return 0;

  QObject::connect(&window, &planset::ui::FrmMain::programEnding, &app,
                   [] { QCoreApplication::exit(0); });

  // The session manager's termination request, an interrupt or a hang-up
  // during a run lets the run end at a file's border (it asks before each
  // file); then the program ends with the signal's status, without writing
  // the settings, as Quit does.
  planset::InstallStopSignals();
  QTimer stopWatch;
  QObject::connect(&stopWatch, &QTimer::timeout, &app, [] {
    if (planset::StopRequested()) QCoreApplication::exit(planset::StopExitStatus());
  });
  stopWatch.start(100);

  window.show();
  return QApplication::exec();
}
