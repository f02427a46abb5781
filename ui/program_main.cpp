#include "ui/program_main.h"

#include <QApplication>
#include <QDesktopServices>
#include <QTimer>
#include <utility>
#include <vector>

#include "core/fs.h"
#include "core/stop_request.h"
#include "forms/settings_file.h"
#include "ui/frm_fil_dial.h"
#include "ui/frm_main.h"
#include "ui/program_start.h"
#include "ui/qt_prompter.h"
#include "ui/sheet_picture.h"

namespace planset::ui {

int RunWindowProgram(FileSystem& files, const std::string& dataDir, const std::string& helpDir,
                     const std::function<void(FrmMain&)>& beforeShow) {
  // Before the main window's menu bar reads the first picture.
  ImageFormatPluginsAfterFirstPaint imageFormats;
  QApplication::setApplicationName(QStringLiteral("planset"));
  QApplication::setDesktopFileName(QStringLiteral("planset"));
  // While the main window is made: the icon painted at every size, which X
  // hands the window manager at the window's first show, and the window's
  // picture (Picture1); the session bus connected, which the accessibility
  // bridge of X and Wayland takes at the window's first read-only box.
  const QString platform = QGuiApplication::platformName();
  SurveySheetAhead sheet(platform == QLatin1String("xcb"),
                         QSize(kSheetPictureSide, kSheetPictureSide));
  SessionBusAhead sessionBus(platform == QLatin1String("xcb") ||
                             platform.startsWith(QLatin1String("wayland")));
  QApplication::setWindowIcon(SurveySheetIcon());
  // Windows are hidden and shown again while tools run; the program ends
  // only when the main window says so.
  QApplication::setQuitOnLastWindowClosed(false);
  // Numbers are the program's own, with "." whatever the desktop's locale;
  // the toolkit's texts are Russian like the program's.
  const std::string formatted375 = UseProgramNumberFormatting();
  InstallQtTranslation(files, TranslationDirectories(dataDir));

  QtPrompter prompter;
  FrmMain window(prompter, files, DirProgFor(files.CurrentDirectory()));
  prompter.SetParent(&window);

  std::vector<std::string> helpDirectories = window.helpDirectories();
  helpDirectories.push_back(helpDir);
  window.SetHelpDirectories(std::move(helpDirectories));
  window.SetRememberedDirectoriesFile(FrmFilDial::DefaultRememberedDirectoriesFile());
#ifdef Q_OS_WIN
  // On Windows the help opens in the system's browser (the help window
  // where none opens it).
  window.SetHelpOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
#endif

  // From here on a termination request is the program's to handle: it may
  // come as soon as the settings file has been written.
  InstallStopSignals();
  if (window.LoadSettings(formatted375) == LoadOutcome::kEndProgram) return 0;

  QObject::connect(&window, &FrmMain::programEnding, qApp, [] { QCoreApplication::exit(0); });

  // The session manager's termination request, an interrupt or a hang-up
  // during a run lets the run end at a file's border (it asks before each
  // file); then the program ends with the signal's status, without writing
  // the settings, as Quit does. (The signals are taken from the start, see
  // above.)
  QTimer stopWatch;
  QObject::connect(&stopWatch, &QTimer::timeout, qApp, [] {
    if (StopRequested()) QCoreApplication::exit(StopExitStatus());
  });
  stopWatch.start(100);

  imageFormats.RestoreAfterFirstPaint(window);
  if (beforeShow) beforeShow(window);
  window.show();
  return QApplication::exec();
}

}  // namespace planset::ui
