// What the window program sets up before its main window is created: the
// number formatting of the process, the toolkit's own texts in Russian, the
// font configuration read ahead and the image format plugins left for after
// the first paint.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <string>
#include <thread>
#include <vector>

#include "core/file/file.h"

namespace planset::ui {

// The "." convention for the number conversions of the process: LC_NUMERIC
// "C" for the C library (UseDotNumberFormatting). Returns 3.75 formatted by
// this formatting, for the decimal-separator test of LoadSettings. Call after
// the application object is created (it sets the process's locale from the
// desktop).
//
// The toolkit's own locale stays the desktop's: the program's numbers never
// pass through it (ReadNumber, NumberText), and the toolkit's dialogs keep
// showing dates, sizes and file types in the desktop's language.
std::string UseProgramNumberFormatting();

// Where the toolkit's translation is looked for, in order: the program's
// directory, its "translations" subdirectory, the data directory beside the
// program (../share/planset), `installedDataDir` (the data directory the
// program was built for; may be empty) and the toolkit's own translation
// directory.
std::vector<std::string> TranslationDirectories(const std::string& installedDataDir);

// Loads the toolkit's Russian texts (kQtTranslationFileName) from the first
// of `directories` that holds them and installs them for the application,
// which owns the translator. Returns the file's path; empty when none was
// found or it could not be loaded, and the toolkit's texts then stay English.
std::string InstallQtTranslation(FileSystem& fs, const std::vector<std::string>& directories);

// Reads the font configuration (fontconfig's: some sixty configuration
// files and the font cache, 2-3 ms) in a thread of its own, made before the
// application object, so that it is read while the application object
// connects to the display; the toolkit would read it otherwise at the first
// text it lays out, on the way to the first window. The toolkit finds it
// read and uses it as its own. Where the toolkit uses no fontconfig
// (Windows), or no thread can be made, nothing is read ahead.
class FontConfigurationAhead {
 public:
  FontConfigurationAhead();
  // Waits for the reading, if it has not been waited for.
  ~FontConfigurationAhead();
  FontConfigurationAhead(const FontConfigurationAhead&) = delete;
  FontConfigurationAhead& operator=(const FontConfigurationAhead&) = delete;

  // Waits until the configuration has been read; call once the application
  // object is made, before the first window. May be called more than once.
  void Wait();

 private:
  std::thread reader_;
};

// Connects the toolkit to the desktop's session bus (D-Bus) in a thread of
// its own, made after the application object, while the main window is
// made: on X and Wayland the toolkit's accessibility bridge (for screen
// readers) connects to it at the first accessibility event, the first
// read-only box of the window, and waits for the connection there (on a
// desktop the bus's handshake; without a session bus the bus library's
// attempt to start one, a process). The bridge then finds the connection
// made, the same connection it would have made. Nothing is done unless
// `connect` (the platform's bridge uses the bus), nor where the toolkit has
// no D-Bus (Windows). The destructor waits for the thread.
class SessionBusAhead {
 public:
  explicit SessionBusAhead(bool connect);
  ~SessionBusAhead();
  SessionBusAhead(const SessionBusAhead&) = delete;
  SessionBusAhead& operator=(const SessionBusAhead&) = delete;

 private:
  std::thread connecting_;
};

// On the way to its first window the toolkit reads only its style's own
// pictures (PNG, read by its built-in reader); yet at the first picture it
// reads it scans and loads every image format plugin it has (GIF, ICO,
// JPEG), 2-4 ms. Made after the application object (the platform's own
// plugins are loaded by then) and before anything reads a picture, this
// empties the toolkit's library paths, so that the first pictures are read
// by the built-in readers alone; after the first paint of the window given
// to RestoreAfterFirstPaint, or at the latest when this is destroyed, the
// paths are as they were, and with them every image format.
class ImageFormatPluginsAfterFirstPaint : public QObject {
 public:
  ImageFormatPluginsAfterFirstPaint();
  ~ImageFormatPluginsAfterFirstPaint() override;

  void RestoreAfterFirstPaint(QObject& window);
  // The library paths are back (always true after the first paint).
  bool restored() const { return restored_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Restore();

  QStringList paths_;
  QPointer<QObject> window_;
  bool painted_ = false;
  bool restored_ = false;
};

}  // namespace planset::ui
