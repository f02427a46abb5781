#include "ui/sheet_map_view.h"

#include <QBuffer>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QToolTip>
#include <QWheelEvent>
#include <array>
#include <cmath>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "forms/sheet_map_form.h"
#include "ui/map_legend.h"
#include "ui/svg_picture.h"

namespace planset::ui {
namespace {

using archive::ProblemKind;

// The colour rank of a sheet by its worst problem (the legend's colours).
int FillRankOf(const archive::ArchiveReport& r, size_t sheet) {
  // Zero remains for a sheet without problems. A problem of rank 0 or 4 counts as 1, so ranks 4
  // and 2 give max(1, 2) = 2, and a single 4 gives 1.
  int rank = 0;
  for (size_t k : r.problemsOfSheet[sheet]) {
    // A problem of a sheet that has no colour of its own counts as yellow.
    const int rk = forms::ColourRank(r.problems[k].kind);
    rank = std::max(rank, rk == 0 || rk == 4 ? 1 : rk);
  }
  return rank;
}

}  // namespace

// Every sheet of the map in one item: outlines filled by their colour,
// the names of those large enough on screen to hold them, the selected
// sheets on top with a blue outline. Only the sheets in the exposed part
// are drawn; upright sheets (nearly all) go to the painter as rectangles,
// a few calls for all of them.
class SheetLayer : public QGraphicsItem {
 public:
  explicit SheetLayer(SheetMapPicture picture) : picture_(std::move(picture)) {
    // Without this flag Qt passes the whole bounding rectangle as exposedRect, and paint could not
    // skip the sheets outside the repainted part.
    setFlag(ItemUsesExtendedStyleOption);
    marked_.assign(picture_.outlines.size(), false);
  }

  const SheetMapPicture& picture() const { return picture_; }

  QRectF boundingRect() const override {
    // A cosmetic outline of three pixels reaches past the bounds.
    return picture_.all;
  }

  void SetMarked(const std::vector<size_t>& sheets) {
    // Only the flags set last time are cleared, so a change of selection costs as much as the
    // selections are long, not as the archive is large.
    for (size_t i : markedList_) marked_[i] = false;
    markedList_.clear();
    for (size_t i : sheets) {
      // Indices past the end and repeats are dropped: with 5 sheets, {3, 3, 7} leaves just 3
      // marked. The flag vector makes the repeat test immediate.
      if (i >= marked_.size() || marked_[i]) continue;
      marked_[i] = true;
      markedList_.push_back(i);
    }
    update();
  }

  // The sheet drawn topmost that holds `p` (scene coordinates): a selected
  // one before the others, then the one drawn last.
  std::optional<size_t> At(const QPointF& p) const {
    // Both loops run backwards because paint runs forwards: what is painted last lies on top and
    // must be found first.
    for (auto it = markedList_.rbegin(); it != markedList_.rend(); ++it) {
      if (Holds(*it, p)) return *it;
    }
    for (size_t i = picture_.outlines.size(); i-- > 0;) {
      if (Holds(i, p)) return i;
    }
    return std::nullopt;
  }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
    const QRectF exposed = option->exposedRect.isEmpty() ? picture_.all : option->exposedRect;
    // Pixels per ground metre at the current zoom; multiplied by a width in metres it gives the
    // width on screen.
    const double lod = option->levelOfDetailFromTransform(painter->worldTransform());
    QPen outline(Qt::black, 0);
    outline.setCosmetic(true);
    painter->setPen(outline);
    // By colour: the rectangles of the upright sheets in one call, the
    // other outlines one by one.
    std::vector<std::vector<QRectF>> rects(kRanks);
    // Names wait until all fills are painted, since a neighbour's rectangle drawn later could
    // cover them.
    std::vector<size_t> named;
    for (size_t i = 0; i < picture_.outlines.size(); ++i) {
      const QRectF& b = picture_.bounds[i];
      if (!b.intersects(exposed) && !exposed.contains(b)) continue;
      // The rank indexes `rects`, so it is forced into 0..4 whatever the picture holds.
      const int rank = std::clamp(picture_.fills[i], 0, kRanks - 1);
      if (picture_.upright[i]) {
        rects[static_cast<size_t>(rank)].push_back(b);
      } else {
        painter->setBrush(RankColour(rank));
        painter->drawPolygon(picture_.outlines[i]);
      }
      // At 0.2 pixels a metre a sheet 250 m wide takes 50 pixels and is named; at 0.1 it takes 25
      // and is not.
      if (b.width() * lod >= 40 && !picture_.names[i].isEmpty()) named.push_back(i);
    }
    for (int rank = 0; rank < kRanks; ++rank) {
      const auto& list = rects[static_cast<size_t>(rank)];
      if (list.empty()) continue;
      painter->setBrush(RankColour(rank));
      painter->drawRects(list.data(), static_cast<int>(list.size()));
    }
    for (size_t i : named) DrawName(painter, i, lod);
    for (size_t i : markedList_) {
      QPen blue(QColor(20, 60, 220), 3);
      blue.setCosmetic(true);
      painter->setPen(blue);
      // The marked sheet is filled again in its own colour, because its outline is drawn over
      // neighbours that may already cover part of it. DrawName restores the painter, but pen and
      // brush are still set anew for each sheet.
      painter->setBrush(RankColour(std::clamp(picture_.fills[i], 0, kRanks - 1)));
      painter->drawPolygon(picture_.outlines[i]);
      if (picture_.bounds[i].width() * lod >= 40) DrawName(painter, i, lod);
    }
  }

 private:
  static constexpr int kRanks = 5;

  bool Holds(size_t i, const QPointF& p) const {
    // The cheap bounds test comes first, so the polygon test runs for few sheets when At walks
    // through them all.
    return picture_.bounds[i].contains(p) && picture_.outlines[i].containsPoint(p, Qt::OddEvenFill);
  }

  // The name drawn in screen pixels, whatever the zoom.
  void DrawName(QPainter* painter, size_t i, double lod) const {
    const QString& name = picture_.names[i];
    if (name.isEmpty()) return;
    const QRectF& box = picture_.bounds[i];
    painter->save();
    // The centre must be mapped to device pixels before the transform is reset; afterwards the
    // zoom and pan are gone from the painter.
    const QPointF centre = painter->worldTransform().map(box.center());
    painter->resetTransform();
    QFont f = painter->font();
    // A tenth of the width on screen, kept within 9 to 14 pixels: 40 pixels wide gives 4, raised
    // to 9; 120 gives 12; 200 gives 20, lowered to 14.
    f.setPixelSize(std::clamp(static_cast<int>(box.width() * lod / 10), 9, 14));
    painter->setFont(f);
    painter->setPen(Qt::black);
    const double w = box.width() * lod;
    // Twenty pixels a line: two names joined by one line break get a box 40 pixels high, centred
    // on the sheet.
    const double h = 20.0 * static_cast<double>(name.count(QLatin1Char('\n')) + 1);
    painter->drawText(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h), Qt::AlignCenter, name);
    painter->restore();
  }

  SheetMapPicture picture_;
  std::vector<bool> marked_;
  std::vector<size_t> markedList_;  // in the order they were marked
};

namespace {

// A footprint's bounds to the centimetre, the key of the sheets drawn on
// one another.
using FootprintKey = std::array<long long, 4>;
struct FootprintHash {
  size_t operator()(const FootprintKey& k) const {
    size_t h = 0;
    for (long long v : k) h = h * 1000003u ^ std::hash<long long>{}(v);
    return h;
  }
};

}  // namespace

SheetMapPicture MakeSheetMapPicture(const archive::ArchiveReport& report) {
  SheetMapPicture pic;
  bool first = true;
  for (const auto& s : report.sheets) {
    archive::Box b = archive::BoundsOf(s.footprint);
    if (first || b.minX < pic.origin.x) pic.origin.x = b.minX;
    if (first || b.minY < pic.origin.y) pic.origin.y = b.minY;
    first = false;
  }
  const size_t n = report.sheets.size();
  pic.outlines.resize(n);
  pic.bounds.resize(n);
  pic.fills.resize(n);
  pic.names.resize(n);
  pic.tooltips.resize(n);
  std::vector<char> upright(n);
  std::vector<FootprintKey> keys(n);
  // Each sheet's own part, a range of sheets a thread.
  auto part = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const auto& s = report.sheets[i];
      QPolygonF poly;
      poly.reserve(static_cast<qsizetype>(s.footprint.size()));
      for (const auto& p : s.footprint) poly << QPointF(p.x - pic.origin.x, -(p.y - pic.origin.y));
      bool up = poly.size() == 4;
      for (qsizetype k = 0; up && k < poly.size(); ++k) {
        const QPointF a = poly[k], c = poly[(k + 1) % poly.size()];
        up = std::abs(a.x() - c.x()) < 1e-6 || std::abs(a.y() - c.y()) < 1e-6;
      }
      const archive::Box b = archive::BoundsOf(s.footprint);
      keys[i] = {std::llround(b.minX * 100), std::llround(b.minY * 100), std::llround(b.maxX * 100),
                 std::llround(b.maxY * 100)};
      upright[i] = up ? 1 : 0;
      pic.bounds[i] = poly.boundingRect();
      pic.outlines[i] = std::move(poly);
      pic.fills[i] = FillRankOf(report, i);
      pic.names[i] = QString::fromStdString(s.rasterName);
      pic.tooltips[i] = QString::fromStdString(s.tabPath);
    }
  };
  constexpr size_t kThreads = 4, kLeast = 4096;
  if (n < kLeast) {
    part(0, n);
  } else {
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < kThreads; ++t)
      helpers.emplace_back(part, n * t / kThreads, n * (t + 1) / kThreads);
    part(0, n / kThreads);
    for (std::thread& h : helpers) h.join();
  }
  // Then in the sheets' order: the names of the sheets on one footprint go
  // to the last of them (the key is the bounds to the centimetre).
  std::unordered_map<FootprintKey, size_t, FootprintHash> byFootprint;
  byFootprint.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    auto [at, isFirst] = byFootprint.try_emplace(keys[i], i);
    if (!isFirst) {
      pic.names[i] =
          std::exchange(pic.names[at->second], QString()) + QLatin1Char('\n') + pic.names[i];
      at->second = i;
    }
    pic.all = pic.all.isNull() ? pic.bounds[i] : pic.all.united(pic.bounds[i]);
  }
  pic.upright.assign(upright.begin(), upright.end());
  return pic;
}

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
  // This deletes the items, so the pointers to them must be dropped in the same step. With report_
  // null, mouseMoveEvent stops emitting pointerMoved.
  scene()->clear();
  sheets_ = nullptr;
  gapItems_.clear();
  report_ = nullptr;
}

void SheetMapView::Show(const archive::ArchiveReport& report) {
  Show(report, MakeSheetMapPicture(report));
}

void SheetMapView::Show(const archive::ArchiveReport& report, SheetMapPicture picture) {
  Clear();
  report_ = &report;
  // Origin and bounds are read before the picture is moved into the layer. ScenePoint uses
  // origin_, so it must be set before the gaps are placed.
  origin_ = picture.origin;
  const QRectF sheetsBounds = picture.all;
  sheets_ = new SheetLayer(std::move(picture));
  scene()->addItem(sheets_);
  QRectF all = report.sheets.empty() ? QRectF() : sheetsBounds;
  for (size_t k = 0; k < report.problems.size(); ++k) {
    const auto& p = report.problems[k];
    if (p.kind != ProblemKind::kGap) continue;
    // A problem carries its northing in x and its easting in y, the reverse of a GroundPoint, so
    // the two are swapped.
    const QPointF ll = ScenePoint({p.y, p.x});
    // The point is the cell's lower-left corner, while QRectF starts at the top, which is the
    // smaller y here. A corner at (100, -200) with side 250 gives a cell from (100, -450) to (350,
    // -200).
    QRectF cell(ll.x(), ll.y() - p.side, p.side, p.side);
    QPen pen(QColor(220, 0, 0), 0, Qt::DashLine);
    pen.setCosmetic(true);
    pen.setWidth(2);
    auto* item = scene()->addRect(cell, pen, QColor(255, 0, 0, 40));
    item->setToolTip(QString::fromStdString(archive::ProblemText(report, p)));
    gapItems_.push_back({k, item});
    all = all.isNull() ? cell : all.united(cell);
  }
  // A margin of one whole map on every side lets the user pan past the edges: a map of 1000 by 500
  // gets a scene of 3000 by 1500.
  scene()->setSceneRect(all.adjusted(-all.width(), -all.height(), all.width(), all.height()));
  // When there is nothing to fit, this still removes the zoom left by the previous map.
  resetTransform();
  if (!all.isEmpty()) fitInView(all, Qt::KeepAspectRatio);
}

void SheetMapView::Select(const std::vector<size_t>& sheets, std::optional<size_t> gapProblem,
                          bool bringIntoView) {
  std::optional<QRectF> focus;
  if (sheets_) {
    std::vector<size_t> shown;
    for (size_t i : sheets) {
      if (i >= sheets_->picture().bounds.size()) continue;
      shown.push_back(i);
      if (!focus) focus = sheets_->picture().bounds[i];
    }
    sheets_->SetMarked(shown);
  }
  for (auto& [k, item] : gapItems_) {
    const bool on = gapProblem && *gapProblem == k;
    QPen pen = static_cast<QGraphicsRectItem*>(item)->pen();
    pen.setColor(on ? QColor(20, 60, 220) : QColor(220, 0, 0));
    static_cast<QGraphicsRectItem*>(item)->setPen(pen);
    if (on && !focus) focus = item->sceneBoundingRect();
  }
  if (focus && bringIntoView) {
    const QRectF box = *focus;
    QRectF seen = mapToScene(viewport()->rect()).boundingRect();
    // Far out: zoom in to some sheets across.
    if (box.width() * 40 < seen.width()) {
      fitInView(
          box.adjusted(-box.width() * 3, -box.height() * 3, box.width() * 3, box.height() * 3),
          Qt::KeepAspectRatio);
    }
    centerOn(box.center());
  }
}

QPoint SheetMapView::SheetCentre(size_t sheet) const {
  return mapFromScene(sheets_->picture().bounds.at(sheet).center());
}

std::optional<size_t> SheetMapView::SheetAt(const QPoint& viewportPoint) const {
  if (!sheets_) return std::nullopt;
  return sheets_->At(
      viewportTransform().inverted().map(QPointF(viewportPoint) + QPointF(0.5, 0.5)));
}

bool SheetMapView::viewportEvent(QEvent* event) {
  // A sheet's tooltip is its registration file; a gap's cell has its own.
  if (event->type() == QEvent::ToolTip && sheets_) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (std::optional<size_t> sheet = SheetAt(help->pos())) {
      QToolTip::showText(help->globalPos(), sheets_->picture().tooltips[*sheet], viewport());
      return true;
    }
  }
  return QGraphicsView::viewportEvent(event);
}

QPoint SheetMapView::GapCentre(size_t gapProblem) const {
  for (const auto& [k, item] : gapItems_) {
    if (k == gapProblem) return mapFromScene(item->sceneBoundingRect().center());
  }
  return {-1, -1};
}

void SheetMapView::Zoom(double factor) {
  // The constructor anchors scaling under the mouse, which suits the wheel. Zooming from the
  // keyboard must hold the centre, so the anchor is swapped for this one call and put back.
  const ViewportAnchor anchor = transformationAnchor();
  setTransformationAnchor(QGraphicsView::AnchorViewCenter);
  scale(factor, factor);
  setTransformationAnchor(anchor);
}

void SheetMapView::wheelEvent(QWheelEvent* event) {
  // One notch of a usual wheel is 120 units: one notch up scales by 1.25, two by 1.5625, one down
  // by 0.8.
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
      // 0.8 is 1 / 1.25, so a minus undoes a plus.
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
      // The items' bounds are fitted and not the scene rectangle, which includes the panning
      // margins.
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
  // The offsets in x and y are added: a shift of (3, 1) is still a click, (3, 2) is a drag.
  if ((event->position().toPoint() - pressAt_).manhattanLength() > 4) return;
  const std::optional<size_t> hit = SheetAt(event->position().toPoint());
  const QList<QGraphicsItem*> under = items(event->position().toPoint());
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
  // The reverse of ScenePoint, northing first: (250, -500) from the origin (1456000, 6123000) is
  // reported as 6123500, 1456250.
  emit pointerMoved(origin_.y - p.y(), origin_.x + p.x());
}

// The size of a rendering: the map's proportions, its longer side 3000, and
// under it the legend's strip (at least 1400 wide, for the legend's words).
static QSize RenderSize(const QRectF& box) {
  if (box.isEmpty()) return {1400, 600 + SheetMapView::kLegendHeight};
  // A map of 2000 by 1000 m gives k = 1.5 and a picture of 3000 by 1500 + 240. One of 500 by 2000
  // m would be 750 wide and is widened to 1400.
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
  // The legend takes metres per pixel, the inverse of the ratio, or 0 when the map is empty: 2000
  // m across 3000 pixels is about 0.67.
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
  // The painter lives inside RenderTo and has finished when it returns, so the text is complete
  // before Bytes reads it.
  RenderTo(svg, size);
  return svg.Bytes();
}

}  // namespace planset::ui
