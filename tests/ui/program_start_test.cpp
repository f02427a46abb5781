// What the window program sets up on its way to the first window: the image
// format plugins left out until the window's first paint and brought back
// after it, every format with them; the font configuration read ahead.
// A test executable of its own, so that no picture has been read before.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTest>
#include <QVBoxLayout>

#include "tests/support/when_shown.h"
#include "ui/program_start.h"

using planset::testsupport::kStateWait;
using planset::ui::FontConfigurationAhead;
using planset::ui::ImageFormatPluginsAfterFirstPaint;

namespace {

// The formats the toolkit can read without a plugin (a build of it may
// leave some out).
const QList<QByteArray> kBuiltIn = {"bmp", "pbm", "pgm", "png", "ppm", "xbm", "xpm"};

// A plugin for `format` in one of the library paths' imageformats
// directories ("libqgif.so", "qgif.dll").
bool PluginFileFor(const QStringList& paths, const QString& format) {
  for (const QString& path : paths) {
    const QDir dir(path + QStringLiteral("/imageformats"));
    if (!dir.entryList({QStringLiteral("*q") + format + QLatin1Char('*')}, QDir::Files).isEmpty())
      return true;
  }
  return false;
}

QImage ThroughPng(const QImage& image) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) return {};
  buffer.seek(0);
  QImageReader reader(&buffer);
  return reader.read();
}

}  // namespace

class ProgramStartTest : public QObject {
  Q_OBJECT

 private slots:
  void imageFormatsComeBackAfterTheFirstPaint() {
    const QStringList paths = QCoreApplication::libraryPaths();
    // A group box: the style paints its frame from a picture.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new QGroupBox(QStringLiteral("Масштаб"), &window));
    window.resize(200, 120);

    ImageFormatPluginsAfterFirstPaint formats;
    QVERIFY(!formats.restored());
    // Until the first paint: the built-in readers alone, and they read.
    const QList<QByteArray> untilPainted = QImageReader::supportedImageFormats();
    QVERIFY(untilPainted.contains("png"));
    for (const QByteArray& format : untilPainted)
      QVERIFY2(kBuiltIn.contains(format), format.constData());
    QImage picture(7, 5, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    QCOMPARE(ThroughPng(picture), picture);

    formats.RestoreAfterFirstPaint(window);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(formats.restored(), kStateWait);
    QCOMPARE(QCoreApplication::libraryPaths(), paths);
    // Every format is back: those of the plugins found in the paths too.
    const QList<QByteArray> after = QImageReader::supportedImageFormats();
    for (const QByteArray& format : untilPainted)
      QVERIFY2(after.contains(format), format.constData());
    for (const QString& format :
         {QStringLiteral("gif"), QStringLiteral("jpeg"), QStringLiteral("ico")}) {
      if (PluginFileFor(paths, format))
        QVERIFY2(after.contains(format.toLatin1()), qPrintable(format));
    }
  }

  void pathsComeBackWhenNoWindowIsPainted() {
    // The program may end before its window shows (the settings say so).
    const QStringList paths = QCoreApplication::libraryPaths();
    QVERIFY(!paths.isEmpty());
    {
      ImageFormatPluginsAfterFirstPaint formats;
      QVERIFY(QCoreApplication::libraryPaths().isEmpty());
      QWidget window;
      formats.RestoreAfterFirstPaint(window);
    }
    QCOMPARE(QCoreApplication::libraryPaths(), paths);
  }

  void fontsAfterTheConfigurationReadAhead() {
    FontConfigurationAhead fonts;
    fonts.Wait();
    fonts.Wait();  // once is enough; again does nothing
    const QString family = QFontInfo(QApplication::font()).family();
    QVERIFY(QFontDatabase::families().contains(family));
    QVERIFY(QFontMetrics(QApplication::font()).inFontUcs4(U'Ж'));
  }
};

QTEST_MAIN(ProgramStartTest)
#include "program_start_test.moc"
