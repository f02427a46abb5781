// The drawing of the sheet map: every sheet's footprint to scale with its
// name, problems in colour, zoom with the wheel or + and -, pan by dragging
// or with the arrow keys, a click selects a sheet.
//
// Scene coordinates are ground metres from the map's origin (the lower-left
// corner of all footprints): x the easting, y the northing downwards
// (negated), so that north is up.
#pragma once

#include <QGraphicsView>
#include <QPolygonF>
#include <QString>
#include <optional>
#include <vector>

#include "archive/archive_check.h"

namespace planset::ui {

// What the map draws of a report's sheets, made ahead of the drawing: each
// sheet's outline in scene coordinates, its fill and its name. It holds no
// widget and can be made in any thread (the loading thread makes it, so
// that the window does not wait for it).
struct SheetMapPicture {
  archive::GroundPoint origin;      // the lower-left corner of all footprints
  std::vector<QPolygonF> outlines;  // per sheet, scene coordinates
  std::vector<QRectF> bounds;       // per sheet, the outline's bounds
  std::vector<bool> upright;        // the outline is its bounds
  std::vector<int> fills;           // per sheet, its colour rank (map_legend.h)
  // Per sheet the name drawn on it: sheets on one footprint show their
  // names one under another on the last of them, the others none.
  std::vector<QString> names;
  std::vector<QString> tooltips;  // per sheet, its registration file
  QRectF all;                     // the bounds of every outline
};
SheetMapPicture MakeSheetMapPicture(const archive::ArchiveReport& report);

class SheetMapView : public QGraphicsView {
  Q_OBJECT

 public:
  explicit SheetMapView(QWidget* parent = nullptr);

  // Draws the report's sheets and gaps (the report must outlive the
  // drawing, or be replaced by Clear or another Show) and fits them in.
  // All the sheets are drawn by one item of the scene (not an item a
  // sheet), so that an archive of 100,000 sheets is shown at once.
  void Show(const archive::ArchiveReport& report);
  // The same with the picture made already (MakeSheetMapPicture of `report`).
  void Show(const archive::ArchiveReport& report, SheetMapPicture picture);
  void Clear();

  // Marks the sheets (indices into the report's sheets) and the gap cell of
  // `gapProblem` (an index into its problems) as selected, and, with
  // `bringIntoView`, brings the first into view (a click on the map leaves
  // the view where it is). Emits nothing.
  void Select(const std::vector<size_t>& sheets, std::optional<size_t> gapProblem = std::nullopt,
              bool bringIntoView = true);

  // The point of the viewport where a gap's cell (problem `gapProblem`) is
  // drawn, for a click; (-1, -1) when there is none.
  QPoint GapCentre(size_t gapProblem) const;

  // The height of the legend strip under a saved picture, pixels.
  static constexpr int kLegendHeight = 240;

  // The point of the viewport where a sheet's centre is drawn, for a click.
  QPoint SheetCentre(size_t sheet) const;
  // Zooms by `factor` about the viewport's centre.
  void Zoom(double factor);

  // The whole map rendered as PNG or SVG bytes, in memory.
  QByteArray RenderPng() const;
  QByteArray RenderSvg() const;

 signals:
  // The operator clicked a sheet (its index) or the empty map (none).
  void sheetClicked(std::optional<size_t> sheet);
  // The operator clicked the empty cell of a gap (its problem's index).
  void gapClicked(size_t gapProblem);
  // The pointer is over the ground point X (northing), Y (easting).
  void pointerMoved(double x, double y);

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  QPointF ScenePoint(const archive::GroundPoint& p) const;
  void RenderTo(QPaintDevice& device, QSize size) const;

  // The sheet drawn topmost under a point of the viewport.
  std::optional<size_t> SheetAt(const QPoint& viewportPoint) const;

  const archive::ArchiveReport* report_ = nullptr;
  archive::GroundPoint origin_;
  class SheetLayer* sheets_ = nullptr;                       // owned by the scene
  std::vector<std::pair<size_t, QGraphicsItem*>> gapItems_;  // problem index, item
  QPoint pressAt_;
};

}  // namespace planset::ui
