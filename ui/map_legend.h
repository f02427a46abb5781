// The legend and the scale bar under a saved sheet map: each colour with
// what it means (forms::MapLegend) and a bar of a round length.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace planset::ui {

// The fill of a sheet (or a gap's cell) of colour rank `rank`
// (forms::ColourRank; 0 a sheet without problems).
QColor RankColour(int rank);

// Draws the legend at the left of `strip` and the scale bar at its right,
// for a map drawn at `metresPerPixel` ground metres per pixel of the device.
void DrawMapLegend(QPainter& painter, const QRectF& strip, double metresPerPixel);

}  // namespace planset::ui
