// planset_bench_start: the start-up of the window program up to its first
// shown window. The steps are those of app/main.cpp (the application object
// and its names, the prompter, FrmMain with the settings file of the working
// directory, the help directories, LoadSettings with the system's number
// formatting, show); the only addition is that the program quits right after
// the main window's first paint (bench/first_show.h), so the whole process,
// start to end, is the start-up.
#include <QApplication>
#include <QLocale>

#include "bench/first_show.h"
#include "core/fs.h"
#include "core/settings_file.h"
#include "ui/frm_main.h"
#include "ui/qt_prompter.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("planset"));
  QApplication::setApplicationDisplayName(QStringLiteral("Регистрация растров в MapInfo"));
  QApplication::setDesktopFileName(QStringLiteral("planset"));
  QApplication::setQuitOnLastWindowClosed(false);

  planset::ui::QtPrompter prompter;
  planset::ui::FrmMain window(prompter, planset::DirProgFor(planset::CurrentDirectory()));
  prompter.SetParent(&window);

  std::vector<std::string> helpDirectories = window.helpDirectories();
  helpDirectories.push_back(PLANSET_DATA_DIR);
  window.SetHelpDirectories(std::move(helpDirectories));

  const std::string formatted375 = QLocale::system().toString(3.75).toStdString();
  if (window.LoadSettings(formatted375) == planset::LoadOutcome::kEndProgram) return 2;

  planset::bench::QuitAfterFirstPaint quit(&window);
  window.show();
  return QApplication::exec();
}
