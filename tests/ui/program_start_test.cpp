// What the window program sets up on its way to the first window: the image
// format plugins left out until the window's first paint and brought back
// after it, every format with them; the font configuration read ahead; the
// window icon painted ahead, the same as painted when asked for.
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
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>

#include "tests/support/when_shown.h"
#include "ui/program_start.h"
#include "ui/sheet_picture.h"

using planset::testsupport::kStateWait;
using planset::ui::FontConfigurationAhead;
using planset::ui::ImageFormatPluginsAfterFirstPaint;
using planset::ui::SheetPicture;
using planset::ui::SurveySheetAhead;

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

QImage Premultiplied(const QPixmap& pixmap) {
  return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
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

  void theIconPaintedAheadIsTheIconPaintedWhenAskedFor() {
    const QIcon icon = planset::ui::SurveySheetIcon();
    const QList<QSize> sizes = icon.availableSizes();
    QCOMPARE(sizes.size(), 7);
    // What the icon paints on a transparent pixmap of each size.
    QList<QImage> drawn;
    for (const QSize& size : sizes) {
      QPixmap pixmap(size);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      icon.paint(&painter, QRect(QPoint(0, 0), size));
      painter.end();
      drawn << Premultiplied(pixmap);
    }
    for (int i = 0; i < sizes.size(); ++i) {
      QCOMPARE(Premultiplied(icon.pixmap(sizes[i])), drawn[i]);
    }
    {
      SurveySheetAhead ahead(true, QSize(132, 132));
      for (int i = 0; i < sizes.size(); ++i) {
        QVERIFY(!ahead.Icon(sizes[i]).isNull());
        QCOMPARE(Premultiplied(icon.pixmap(sizes[i])), drawn[i]);
      }
      // Another size is painted when asked for.
      QVERIFY(ahead.Icon(QSize(20, 20)).isNull());
      QVERIFY(!icon.pixmap(QSize(20, 20)).isNull());
    }
    // And after the painter ahead is gone, or with none.
    QCOMPARE(Premultiplied(icon.pixmap(sizes.last())), drawn.last());
    SurveySheetAhead none(false, QSize(132, 132));
    QVERIFY(none.Icon(sizes.last()).isNull());
  }

  void thePicturePaintedAheadIsThePicturePaintedThen() {
    const QSize side(planset::ui::kSheetPictureSide, planset::ui::kSheetPictureSide);
    QWidget window;
    auto* picture = new SheetPicture(&window);
    picture->setFixedSize(side);
    picture->move(5, 7);
    window.resize(150, 150);
    const QImage direct = window.grab().toImage();
    {
      SurveySheetAhead ahead(true, side);
      const QColor ground = window.palette().color(QPalette::Window);
      const QImage painted = ahead.Picture(side, ground, picture->font());
      QVERIFY(!painted.isNull());
      QCOMPARE(painted.pixelColor(0, 0), ground);
      QCOMPARE(window.grab().toImage(), direct);
      // Not for another size, ground or font: those are painted then.
      QVERIFY(ahead.Picture(QSize(100, 100), ground, picture->font()).isNull());
      QVERIFY(ahead.Picture(side, QColor(0, 128, 0), picture->font()).isNull());
      QFont bigger = picture->font();
      bigger.setPointSize(bigger.pointSize() + 5);
      QVERIFY(ahead.Picture(side, ground, bigger).isNull());
      QPalette green = window.palette();
      green.setColor(QPalette::Window, QColor(0, 128, 0));
      window.setPalette(green);
      const QImage onGreen = window.grab().toImage();
      QCOMPARE(onGreen.pixelColor(1, 1), QColor(0, 128, 0));
      QVERIFY(onGreen != direct);
      window.setPalette(QPalette());
      QCOMPARE(window.grab().toImage(), direct);
    }
  }
};

QTEST_MAIN(ProgramStartTest)
#include "program_start_test.moc"
