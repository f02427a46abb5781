#include "ui/program_start.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <system_error>

#ifdef PLANSET_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#ifdef PLANSET_HAVE_QT_DBUS
#include <QDBusConnection>
#endif

#include "core/number_format.h"
#include "forms/data_file.h"

namespace planset::ui {

std::string UseProgramNumberFormatting() {
  UseDotNumberFormatting();
  return ProcessFormatted375();
}

std::vector<std::string> TranslationDirectories(const std::string& installedDataDir) {
  const QString programDir = QCoreApplication::applicationDirPath();
  return {programDir.toStdString(),
          QDir::cleanPath(programDir + QStringLiteral("/translations")).toStdString(),
          QDir::cleanPath(programDir + QStringLiteral("/../share/planset")).toStdString(),
          installedDataDir, QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()};
}

std::string InstallQtTranslation(FileSystem& fs, const std::vector<std::string>& directories) {
  const std::string path = FindDataFile(fs, directories, kQtTranslationFileName);
  if (path.empty()) return {};
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QString::fromStdString(path))) {
    delete translator;
    return {};
  }
  QCoreApplication::installTranslator(translator);
  return path;
}

FontConfigurationAhead::FontConfigurationAhead() {
#ifdef PLANSET_HAVE_FONTCONFIG
  try {
    // fontconfig may be set up from any thread, and once: the toolkit's own
    // call later finds the configuration made.
    reader_ = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    // No thread: the toolkit reads the configuration itself, as without this.
  }
#endif
}

FontConfigurationAhead::~FontConfigurationAhead() { Wait(); }

void FontConfigurationAhead::Wait() {
  if (reader_.joinable()) reader_.join();
}

SessionBusAhead::SessionBusAhead(bool connect) {
#ifdef PLANSET_HAVE_QT_DBUS
  if (!connect) return;
  try {
    // The toolkit keeps the connection for the process: any thread may ask
    // for it, and the first asks the bus.
    connecting_ = std::thread([] { QDBusConnection::sessionBus(); });
  } catch (const std::system_error&) {
    // No thread: the bridge connects itself, as without this.
  }
#else
  (void)connect;
#endif
}

SessionBusAhead::~SessionBusAhead() {
  if (connecting_.joinable()) connecting_.join();
}

ImageFormatPluginsAfterFirstPaint::ImageFormatPluginsAfterFirstPaint()
    : paths_(QCoreApplication::libraryPaths()) {
  QCoreApplication::setLibraryPaths({});
}

ImageFormatPluginsAfterFirstPaint::~ImageFormatPluginsAfterFirstPaint() { Restore(); }

void ImageFormatPluginsAfterFirstPaint::RestoreAfterFirstPaint(QObject& window) {
  if (restored_ || window_ != nullptr) return;
  window_ = &window;
  window.installEventFilter(this);
}

bool ImageFormatPluginsAfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
  if (!painted_ && watched == window_ && event->type() == QEvent::Paint) {
    painted_ = true;
    // After the paint of the window and its children, which this event
    // begins, has been sent to the screen.
    QTimer::singleShot(0, this, [this] { Restore(); });
  }
  return false;
}

void ImageFormatPluginsAfterFirstPaint::Restore() {
  if (restored_) return;
  restored_ = true;
  if (window_ != nullptr) window_->removeEventFilter(this);
  // The toolkit's plugin lists are read again from these paths; those of
  // the platform, read before, stay as they are.
  QCoreApplication::setLibraryPaths(paths_);
}

}  // namespace planset::ui
