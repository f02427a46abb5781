// The picture of the main window and the program's icon: a scanned survey
// sheet with its frame, coordinate grid and a little of its content, drawn
// by the program itself.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QWidget>
#include <future>
#include <vector>

class QPainter;

namespace planset::ui {

// Paints the sheet into `area` (square in practice); the drawing is
// simplified at icon sizes.
void PaintSurveySheet(QPainter& painter, const QRectF& area);

// The window icon at the usual sizes, 16 to 256 pixels.
QIcon SurveySheetIcon();

// The icon at `size` as SurveySheetIcon paints it: the sheet on a
// transparent ground.
QImage PaintedSurveySheetIcon(const QSize& size);

// The picture box's sheet as SheetPicture paints it at `size`, over an
// opaque `ground` (what shows through around the sheet), in `font`.
QImage PaintedSheetPicture(const QSize& size, const QColor& ground, const QFont& font);

// The window icon at its usual sizes and the main window's picture painted
// in a thread of their own while the main window is made: under X the
// window's first show hands the window manager the icon at every one of
// them (16 to 256 pixels), and painting them then, on the way to the first
// paint, takes longer than the window's own picture, which is painted here
// too (`pictureSize`, over the application's window colour in the
// application's font). While one of these exists, SurveySheetIcon's pixmaps
// at those sizes and SheetPicture's painting (at that size, with that
// ground and font showing through) are the images painted here (the first
// one asked for waits for the thread): pixel for pixel what they paint
// themselves. Made after the application object, in its thread; nothing is
// painted ahead unless `paint` (the platform hands the window manager every
// size), nor when no thread can be made. The destructor waits for the
// thread.
class SurveySheetAhead {
 public:
  SurveySheetAhead(bool paint, const QSize& pictureSize);
  ~SurveySheetAhead();
  SurveySheetAhead(const SurveySheetAhead&) = delete;
  SurveySheetAhead& operator=(const SurveySheetAhead&) = delete;

  // The icon at `size` painted ahead; a null image for another size or
  // when nothing was painted ahead.
  QImage Icon(const QSize& size);
  // The picture painted ahead if it was painted at `size` over `ground` in
  // `font`; a null image otherwise.
  QImage Picture(const QSize& size, const QColor& ground, const QFont& font);

 private:
  struct Painted {
    std::vector<QImage> icons;
    QImage picture;
  };
  void Wait();

  QColor ground_;
  QFont font_;
  std::future<Painted> painting_;
  Painted painted_;
};

// The side of the picture box, in pixels (Picture1 is this size).
inline constexpr int kSheetPictureSide = 132;

// The picture box Picture1: shows the sheet and reports every mouse button
// pressed over it with the position on the screen.
class SheetPicture : public QWidget {
  Q_OBJECT

 public:
  explicit SheetPicture(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {kSheetPictureSide, kSheetPictureSide}; }

 signals:
  void pressed(Qt::MouseButton button, QPoint globalPosition);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QColor GroundShowingThrough() const;
};

}  // namespace planset::ui
