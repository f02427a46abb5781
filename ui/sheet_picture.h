// The picture of the main window and the program's icon: a scanned survey
// sheet with its frame, coordinate grid and a little of its content, drawn
// by the program itself.
#pragma once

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

// The window icon painted at its usual sizes in a thread of its own while
// the main window is made: under X the window's first show hands the
// window manager the icon at every one of them (16 to 256 pixels), and
// painting them then, on the way to the first paint, takes longer than the
// window's own picture. While one of these exists, SurveySheetIcon's
// pixmaps at those sizes are the ones painted here (the first one asked
// for waits for the thread), pixel for pixel what it paints itself. Made
// after the application object, in its thread; nothing is painted ahead
// unless `paint` (the platform hands the window manager every size), nor
// when no thread can be made. The destructor waits for the thread.
class SurveySheetIconAhead {
 public:
  explicit SurveySheetIconAhead(bool paint);
  ~SurveySheetIconAhead();
  SurveySheetIconAhead(const SurveySheetIconAhead&) = delete;
  SurveySheetIconAhead& operator=(const SurveySheetIconAhead&) = delete;

  // The icon at `size` painted ahead; a null image for another size or
  // when nothing was painted ahead.
  QImage Painted(const QSize& size);

 private:
  std::future<std::vector<QImage>> painting_;
  std::vector<QImage> painted_;
};

// The picture box Picture1: shows the sheet and reports every mouse button
// pressed over it with the position on the screen.
class SheetPicture : public QWidget {
  Q_OBJECT

 public:
  explicit SheetPicture(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {132, 132}; }

 signals:
  void pressed(Qt::MouseButton button, QPoint globalPosition);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace planset::ui
