// The picture of the main window and the program's icon: a scanned survey
// sheet with its frame, coordinate grid and a little of its content, drawn
// by the program itself.
#pragma once

#include <QIcon>
#include <QPoint>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace planset::ui {

// Paints the sheet into `area` (square in practice); the drawing is
// simplified at icon sizes.
void PaintSurveySheet(QPainter& painter, const QRectF& area);

// The window icon at the usual sizes, 16 to 256 pixels.
QIcon SurveySheetIcon();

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
