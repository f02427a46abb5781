#include "ui/sheet_map_view.h"

#include <QBuffer>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QWheelEvent>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "forms/sheet_map_form.h"
#include "ui/map_legend.h"
#include "ui/svg_picture.h"

namespace planset::ui {
namespace {

using archive::ProblemKind;

constexpr int kSheetRole = 0;

// The fill of a sheet by its worst problem (the legend's colours).
QColor FillOf(const archive::ArchiveReport& r, size_t sheet) {
  int rank = 0;
  for (size_t k : r.problemsOfSheet[sheet]) {
    // A problem of a sheet that has no colour of its own counts as yellow.
    const int rk = forms::ColourRank(r.problems[k].kind);
    rank = std::max(rank, rk == 0 || rk == 4 ? 1 : rk);
  }
  return RankColour(rank);
}

// A sheet: its footprint, and its name once it is large enough on screen
// to hold it.
class SheetItem : public QGraphicsPolygonItem {
 public:
  SheetItem(const QPolygonF& polygon, QString name) : QGraphicsPolygonItem(polygon), name_(std::move(name)) {}

  // Sheets on one footprint show their names one under another on the last
  // of them (drawn on top), not over each other.
  QString TakeName() { return std::exchange(name_, QString()); }

  // Marked as selected (the items are not selectable themselves, so that a
  // drag over them pans the map).
  void SetMarked(bool on) {
    if (on == marked_) return;
    marked_ = on;
    setZValue(on ? 1 : 0);
    update();
  }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
    QPen p = marked_ ? QPen(QColor(20, 60, 220), 3) : pen();
    p.setCosmetic(true);
    painter->setPen(p);
    painter->setBrush(brush());
    painter->drawPolygon(polygon());
    const QRectF box = polygon().boundingRect();
    const double lod = option->levelOfDetailFromTransform(painter->worldTransform());
    if (box.width() * lod < 40) return;
    painter->save();
    // The name drawn in screen pixels, whatever the zoom.
    const QPointF centre = painter->worldTransform().map(box.center());
    painter->resetTransform();
    QFont f = painter->font();
    f.setPixelSize(std::clamp(static_cast<int>(box.width() * lod / 10), 9, 14));
    painter->setFont(f);
    painter->setPen(Qt::black);
    const double w = box.width() * lod;
    const double h = 20.0 * static_cast<double>(name_.count(QLatin1Char('\n')) + 1);
    painter->drawText(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h), Qt::AlignCenter, name_);
    painter->restore();
  }

 private:
  QString name_;
  bool marked_ = false;
};

}  // namespace

SheetMapView::SheetMapView(QWidget* parent) : QGraphicsView(parent) {
  setScene(new QGraphicsScene(this));
  setRenderHint(QPainter::Antialiasing, false);
  setDragMode(QGraphicsView::ScrollHandDrag);
  setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
  setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
  setBackgroundBrush(Qt::white);
  setFocusPolicy(Qt::StrongFocus);
  // The ground point under the pointer is told as it moves.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
}

QPointF SheetMapView::ScenePoint(const archive::GroundPoint& p) const {
  return {p.x - origin_.x, -(p.y - origin_.y)};
}

void SheetMapView::Clear() {
  scene()->clear();
  sheetItems_.clear();
  gapItems_.clear();
  marked_.clear();
  report_ = nullptr;
}

void SheetMapView::Show(const archive::ArchiveReport& report) {
  Clear();
  report_ = &report;
  bool first = true;
  for (const auto& s : report.sheets) {
    archive::Box b = archive::BoundsOf(s.footprint);
    if (first || b.minX < origin_.x) origin_.x = b.minX;
    if (first || b.minY < origin_.y) origin_.y = b.minY;
    first = false;
  }
  sheetItems_.reserve(report.sheets.size());
  // The first sheet of each footprint (its bounds to the centimetre).
  std::map<std::array<long long, 4>, SheetItem*> byFootprint;
  for (size_t i = 0; i < report.sheets.size(); ++i) {
    const auto& s = report.sheets[i];
    QPolygonF poly;
    for (const auto& p : s.footprint) poly << ScenePoint(p);
    const archive::Box b = archive::BoundsOf(s.footprint);
    const std::array<long long, 4> key = {std::llround(b.minX * 100), std::llround(b.minY * 100),
                                          std::llround(b.maxX * 100), std::llround(b.maxY * 100)};
    const QString name = QString::fromStdString(s.rasterName);
    auto [at, isFirst] = byFootprint.try_emplace(key, nullptr);
    auto* item = new SheetItem(poly, isFirst ? name : at->second->TakeName() + QLatin1Char('\n') + name);
    at->second = item;
    item->setBrush(FillOf(report, i));
    item->setPen(QPen(Qt::black, 0));
    item->setData(kSheetRole, static_cast<qulonglong>(i));
    item->setToolTip(QString::fromStdString(s.tabPath));
    scene()->addItem(item);
    sheetItems_.push_back(item);
  }
  for (size_t k = 0; k < report.problems.size(); ++k) {
    const auto& p = report.problems[k];
    if (p.kind != ProblemKind::kGap) continue;
    const QPointF ll = ScenePoint({p.y, p.x});
    QRectF cell(ll.x(), ll.y() - p.side, p.side, p.side);
    QPen pen(QColor(220, 0, 0), 0, Qt::DashLine);
    pen.setCosmetic(true);
    pen.setWidth(2);
    auto* item = scene()->addRect(cell, pen, QColor(255, 0, 0, 40));
    item->setToolTip(QString::fromStdString(archive::ProblemText(report, p)));
    gapItems_.push_back({k, item});
  }
  QRectF all = scene()->itemsBoundingRect();
  scene()->setSceneRect(all.adjusted(-all.width(), -all.height(), all.width(), all.height()));
  resetTransform();
  if (!all.isEmpty()) fitInView(all, Qt::KeepAspectRatio);
}

void SheetMapView::Select(const std::vector<size_t>& sheets, std::optional<size_t> gapProblem,
                          bool bringIntoView) {
  for (QGraphicsItem* item : marked_) static_cast<SheetItem*>(item)->SetMarked(false);
  marked_.clear();
  QGraphicsItem* focusItem = nullptr;
  for (size_t i : sheets) {
    if (i >= sheetItems_.size()) continue;
    static_cast<SheetItem*>(sheetItems_[i])->SetMarked(true);
    marked_.push_back(sheetItems_[i]);
    if (!focusItem) focusItem = sheetItems_[i];
  }
  for (auto& [k, item] : gapItems_) {
    const bool on = gapProblem && *gapProblem == k;
    QPen pen = static_cast<QGraphicsRectItem*>(item)->pen();
    pen.setColor(on ? QColor(20, 60, 220) : QColor(220, 0, 0));
    static_cast<QGraphicsRectItem*>(item)->setPen(pen);
    if (on && !focusItem) focusItem = item;
  }
  if (focusItem && bringIntoView) {
    QRectF box = focusItem->sceneBoundingRect();
    QRectF seen = mapToScene(viewport()->rect()).boundingRect();
    // Far out: zoom in to some sheets across.
    if (box.width() * 40 < seen.width()) {
      fitInView(box.adjusted(-box.width() * 3, -box.height() * 3, box.width() * 3, box.height() * 3),
                Qt::KeepAspectRatio);
    }
    centerOn(focusItem);
  }
}

QPoint SheetMapView::SheetCentre(size_t sheet) const {
  return mapFromScene(sheetItems_.at(sheet)->sceneBoundingRect().center());
}

QPoint SheetMapView::GapCentre(size_t gapProblem) const {
  for (const auto& [k, item] : gapItems_) {
    if (k == gapProblem) return mapFromScene(item->sceneBoundingRect().center());
  }
  return {-1, -1};
}

void SheetMapView::Zoom(double factor) {
  const ViewportAnchor anchor = transformationAnchor();
  setTransformationAnchor(QGraphicsView::AnchorViewCenter);
  scale(factor, factor);
  setTransformationAnchor(anchor);
}

void SheetMapView::wheelEvent(QWheelEvent* event) {
  const double steps = event->angleDelta().y() / 120.0;
  const double factor = std::pow(1.25, steps);
  scale(factor, factor);
  event->accept();
}

void SheetMapView::keyPressEvent(QKeyEvent* event) {
  const int pan = 40;
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      Zoom(1.25);
      return;
    case Qt::Key_Minus:
      Zoom(0.8);
      return;
    case Qt::Key_Left:
      horizontalScrollBar()->setValue(horizontalScrollBar()->value() - pan);
      return;
    case Qt::Key_Right:
      horizontalScrollBar()->setValue(horizontalScrollBar()->value() + pan);
      return;
    case Qt::Key_Up:
      verticalScrollBar()->setValue(verticalScrollBar()->value() - pan);
      return;
    case Qt::Key_Down:
      verticalScrollBar()->setValue(verticalScrollBar()->value() + pan);
      return;
    case Qt::Key_0:
    case Qt::Key_Home:
      if (!scene()->items().isEmpty()) fitInView(scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
      return;
    default:
      QGraphicsView::keyPressEvent(event);
  }
}

void SheetMapView::mousePressEvent(QMouseEvent* event) {
  pressAt_ = event->position().toPoint();
  QGraphicsView::mousePressEvent(event);
}

// A click (a press and a release at nearly one place) selects; a drag pans.
void SheetMapView::mouseReleaseEvent(QMouseEvent* event) {
  QGraphicsView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  if ((event->position().toPoint() - pressAt_).manhattanLength() > 4) return;
  std::optional<size_t> hit;
  const QList<QGraphicsItem*> under = items(event->position().toPoint());
  for (QGraphicsItem* item : under) {
    QVariant v = item->data(kSheetRole);
    if (v.isValid()) {
      hit = v.toULongLong();
      break;
    }
  }
  // Off every sheet, a gap's empty cell is selected.
  if (!hit) {
    for (QGraphicsItem* item : under) {
      for (const auto& [k, gap] : gapItems_) {
        if (gap == item) {
          emit gapClicked(k);
          return;
        }
      }
    }
  }
  emit sheetClicked(hit);
}

void SheetMapView::mouseMoveEvent(QMouseEvent* event) {
  QGraphicsView::mouseMoveEvent(event);
  if (report_ == nullptr) return;
  const QPointF p = mapToScene(event->position().toPoint());
  emit pointerMoved(origin_.y - p.y(), origin_.x + p.x());
}

// The size of a rendering: the map's proportions, its longer side 3000, and
// under it the legend's strip (at least 1400 wide, for the legend's words).
static QSize RenderSize(const QRectF& box) {
  if (box.isEmpty()) return {1400, 600 + SheetMapView::kLegendHeight};
  const double k = 3000 / std::max(box.width(), box.height());
  return {std::max(1400, static_cast<int>(box.width() * k)),
          std::max(1, static_cast<int>(box.height() * k)) + SheetMapView::kLegendHeight};
}

void SheetMapView::RenderTo(QPaintDevice& device, QSize size) const {
  QPainter painter(&device);
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  const QRectF box = scene()->itemsBoundingRect();
  const QRectF map(0, 0, size.width(), size.height() - kLegendHeight);
  scene()->render(&painter, map, box, Qt::KeepAspectRatio);
  // The map is drawn at the smaller of the two ratios (its proportions kept).
  const double pixelsPerMetre =
      box.isEmpty() ? 0 : std::min(map.width() / box.width(), map.height() / box.height());
  DrawMapLegend(painter, QRectF(0, map.bottom(), size.width(), kLegendHeight),
                pixelsPerMetre > 0 ? 1 / pixelsPerMetre : 0);
}

QByteArray SheetMapView::RenderPng() const {
  const QSize size = RenderSize(scene()->itemsBoundingRect());
  QImage image(size, QImage::Format_RGB32);
  RenderTo(image, size);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray SheetMapView::RenderSvg() const {
  const QSize size = RenderSize(scene()->itemsBoundingRect());
  SvgPicture svg(size, "Карта планшетов");
  RenderTo(svg, size);
  return svg.Bytes();
}

}  // namespace planset::ui
