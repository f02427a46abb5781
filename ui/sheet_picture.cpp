#include "ui/sheet_picture.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <system_error>

namespace planset::ui {
namespace {

const QColor kPaper(246, 241, 226);
const QColor kInk(30, 30, 30);
const QColor kContour(168, 104, 48);
const QColor kWater(40, 110, 200);
const QColor kBuilding(120, 120, 120);

// A contour line across the sheet, a gentle wave at height `y` (0..1).
QPainterPath Contour(const QRectF& r, double y, double amplitude, double phase) {
  QPainterPath path;
  const int steps = 24;
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const double yy = y + amplitude * std::sin((t * 2.2 + phase) * 3.14159);
    QPointF p(r.left() + t * r.width(), r.top() + yy * r.height());
    if (i == 0)
      path.moveTo(p);
    else
      path.lineTo(p);
  }
  return path;
}

}  // namespace

void PaintSurveySheet(QPainter& painter, const QRectF& area) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  const double side = std::min(area.width(), area.height());
  const QRectF sheet(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
  const bool small = side < 40;
  const double unit = side / 128.0;  // line widths scale with the drawing

  // The scanned paper, with the scanner's slight shadow on two edges.
  const double shadow = std::max(1.0, 3 * unit);
  const QRectF paper = sheet.adjusted(0, 0, -shadow, -shadow);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 60));
  painter.drawRect(paper.translated(shadow, shadow));
  painter.setBrush(kPaper);
  painter.drawRect(paper);

  // The sheet's frame; the raster is cropped to it.
  const QRectF frame = paper.adjusted(paper.width() * 0.1, paper.height() * 0.1,
                                      -paper.width() * 0.1, -paper.height() * 0.1);
  painter.setClipRect(frame);

  // Content: contour lines, a stream, a road and a few buildings.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(kContour, std::max(0.8, 1.1 * unit)));
  const int contours = small ? 2 : 5;
  for (int i = 0; i < contours; ++i) {
    painter.drawPath(Contour(frame, 0.18 + i * (0.7 / contours), 0.06, i * 0.35));
  }
  QPainterPath stream;
  stream.moveTo(frame.left() + frame.width() * 0.62, frame.top());
  stream.cubicTo(frame.left() + frame.width() * 0.45, frame.top() + frame.height() * 0.35,
                 frame.left() + frame.width() * 0.8, frame.top() + frame.height() * 0.6,
                 frame.left() + frame.width() * 0.55, frame.bottom());
  painter.setPen(QPen(kWater, std::max(1.0, 2.0 * unit)));
  painter.drawPath(stream);
  if (!small) {
    painter.setPen(QPen(kInk, 0.8 * unit));
    const double roadY = frame.top() + frame.height() * 0.72;
    painter.drawLine(QPointF(frame.left(), roadY), QPointF(frame.right(), roadY - 12 * unit));
    painter.drawLine(QPointF(frame.left(), roadY + 4 * unit),
                     QPointF(frame.right(), roadY - 8 * unit));
    painter.setPen(QPen(kInk, 0.6 * unit));
    painter.setBrush(kBuilding);
    const QPointF houses[] = {{0.12, 0.28}, {0.24, 0.3}, {0.14, 0.45}, {0.3, 0.5}, {0.78, 0.2}};
    for (const auto& h : houses) {
      painter.drawRect(QRectF(frame.left() + h.x() * frame.width(),
                              frame.top() + h.y() * frame.height(), 8 * unit, 6 * unit));
    }
  }
  painter.setClipping(false);

  // The coordinate grid: crosses every 10 cm of the 50 cm sheet.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(kInk, std::max(1.0, 1.0 * unit)));
  if (!small) {
    const double arm = 3.5 * unit;
    for (int i = 1; i < 5; ++i) {
      for (int j = 1; j < 5; ++j) {
        const QPointF c(frame.left() + frame.width() * i / 5, frame.top() + frame.height() * j / 5);
        painter.drawLine(c - QPointF(arm, 0), c + QPointF(arm, 0));
        painter.drawLine(c - QPointF(0, arm), c + QPointF(0, arm));
      }
    }
  }
  painter.setPen(QPen(kInk, std::max(1.0, 1.6 * unit)));
  painter.drawRect(frame);

  // The lower-left corner, whose ground coordinates the operator sets.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(200, 20, 20));
  const double dot = std::max(2.0, 4.5 * unit);
  painter.drawEllipse(frame.bottomLeft(), dot, dot);

  // Sheet title and corner coordinates, as printed on the margin.
  if (!small) {
    QFont font = painter.font();
    font.setPixelSize(std::max(6, static_cast<int>(8 * unit)));
    painter.setFont(font);
    painter.setPen(kInk);
    const QRectF top(paper.left(), paper.top(), paper.width(), frame.top() - paper.top());
    painter.drawText(top, Qt::AlignCenter, QStringLiteral("6123-1456"));
    const QRectF bottom(frame.left(), frame.bottom(), frame.width(),
                        paper.bottom() - frame.bottom());
    // The lower-left corner of the sheet named by its title, in metres.
    painter.drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("6123000  1456000"));
  }
  painter.restore();
}

namespace {

constexpr int kIconSides[] = {16, 24, 32, 48, 64, 128, 256};

// The pictures painted ahead, while their painter exists (the main
// thread's alone).
SurveySheetAhead* sheetAhead = nullptr;

// The icon paints the sheet at whatever size is asked for, when it is asked
// for, instead of painting every size at start (or takes it from the
// painting ahead).
class SurveySheetIconEngine : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    PaintSurveySheet(*painter, QRectF(rect));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    if (sheetAhead != nullptr) {
      const QImage painted = sheetAhead->Icon(size);
      if (!painted.isNull()) return QPixmap::fromImage(painted);
    }
    return QPixmap::fromImage(PaintedSurveySheetIcon(size));
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int side : kIconSides) sizes << QSize(side, side);
    return sizes;
  }
  QIconEngine* clone() const override { return new SurveySheetIconEngine; }
};

}  // namespace

QImage PaintedSurveySheetIcon(const QSize& size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  PaintSurveySheet(painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}

QImage PaintedSheetPicture(const QSize& size, const QColor& ground, const QFont& font) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(ground);
  QPainter painter(&image);
  painter.setFont(font);
  PaintSurveySheet(painter, QRectF(QPointF(0, 0), QSizeF(size)).adjusted(2, 2, -2, -2));
  return image;
}

SurveySheetAhead::SurveySheetAhead(bool paint, const QSize& pictureSize)
    : ground_(QGuiApplication::palette().color(QPalette::Window)), font_(QGuiApplication::font()) {
  if (!paint) return;
  try {
    // The toolkit draws text on images in any thread.
    painting_ = std::async(std::launch::async, [pictureSize, ground = ground_, font = font_] {
      Painted painted;
      for (int side : kIconSides)
        painted.icons.push_back(PaintedSurveySheetIcon(QSize(side, side)));
      if (ground.alpha() == 255) painted.picture = PaintedSheetPicture(pictureSize, ground, font);
      return painted;
    });
  } catch (const std::system_error&) {
    return;  // no thread: the pictures are painted when asked for, as without this
  }
  sheetAhead = this;
}

SurveySheetAhead::~SurveySheetAhead() {
  if (sheetAhead == this) sheetAhead = nullptr;
  if (painting_.valid()) painting_.wait();
}

void SurveySheetAhead::Wait() {
  if (painting_.valid()) painted_ = painting_.get();
}

QImage SurveySheetAhead::Icon(const QSize& size) {
  Wait();
  for (const QImage& image : painted_.icons) {
    if (image.size() == size) return image;
  }
  return {};
}

QImage SurveySheetAhead::Picture(const QSize& size, const QColor& ground, const QFont& font) {
  Wait();
  if (painted_.picture.size() != size || ground != ground_ || font != font_) return {};
  return painted_.picture;
}

QIcon SurveySheetIcon() { return QIcon(new SurveySheetIconEngine); }

SheetPicture::SheetPicture(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// The colour that shows through around the sheet: the nearest window
// below that paints its own background, when that is one opaque colour and
// nothing between paints over it.
QColor SheetPicture::GroundShowingThrough() const {
  for (const QWidget* below = parentWidget(); below != nullptr; below = below->parentWidget()) {
    if (below->testAttribute(Qt::WA_StyledBackground)) return {};
    if (below->autoFillBackground() || below->isWindow()) {
      if (below->isWindow() && (below->testAttribute(Qt::WA_TranslucentBackground) ||
                                below->testAttribute(Qt::WA_NoSystemBackground))) {
        return {};
      }
      const QBrush brush = below->palette().brush(below->backgroundRole());
      if (brush.style() != Qt::SolidPattern || brush.color().alpha() != 255) return {};
      return brush.color();
    }
  }
  return {};
}

void SheetPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (sheetAhead != nullptr && devicePixelRatio() == 1) {
    const QColor ground = GroundShowingThrough();
    const QImage ahead = ground.isValid() ? sheetAhead->Picture(size(), ground, font()) : QImage();
    if (!ahead.isNull()) {
      painter.drawImage(0, 0, ahead);
      return;
    }
  }
  PaintSurveySheet(painter, QRectF(rect()).adjusted(2, 2, -2, -2));
}

void SheetPicture::mousePressEvent(QMouseEvent* event) {
  emit pressed(event->button(), event->globalPosition().toPoint());
  event->accept();
}

}  // namespace planset::ui
