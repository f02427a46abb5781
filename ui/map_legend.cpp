/*
 * Paints a white strip with coloured swatches and their texts on the left and a scale bar on the
 * right. The swatches take their fill from the same rank table that is offered to other callers.
 * Sizes follow from the height of one row, so the drawing scales with the strip, down to lower
 * limits for font and pens.
 */
#include "ui/map_legend.h"

#include <QPainter>
#include <algorithm>

#include "forms/sheet_map_form.h"

namespace planset::ui {

// Any rank outside 1 to 4 gets the pale green of the default.
QColor RankColour(int rank) {
  switch (rank) {
    case 1:
      return {255, 230, 120, 200};  // off the grid, another extent: yellow
    case 2:
      return {255, 170, 80, 200};  // the raster: orange
    case 3:
      return {240, 110, 110, 200};  // two sheets in one place: red
    case 4:
      return {255, 0, 0, 40};  // a gap: a pale red cell, dashed
    default:
      return {225, 235, 225, 200};
  }
}

void DrawMapLegend(QPainter& painter, const QRectF& strip, double metresPerPixel) {
  painter.save();
  painter.fillRect(strip, Qt::white);
  const std::vector<forms::LegendEntry>& legend = forms::MapLegend();
  // One row more than the entries leaves half a row above them: 5 entries in a strip 120 high give
  // rows of 20, the first box starting at 10.
  const double row = strip.height() / static_cast<double>(legend.size() + 1);
  QFont font = painter.font();
  font.setPixelSize(std::max(8, static_cast<int>(row * 0.6)));
  painter.setFont(font);
  const double swatch = row * 1.6;
  for (size_t i = 0; i < legend.size(); ++i) {
    const QRectF box(strip.left() + row / 2, strip.top() + row / 2 + static_cast<double>(i) * row,
                     swatch, row * 0.75);
    QPen pen(legend[i].rank == 4 ? QColor(220, 0, 0) : QColor(Qt::black), std::max(1.0, row / 20),
             legend[i].rank == 4 ? Qt::DashLine : Qt::SolidLine);
    painter.setPen(pen);
    painter.setBrush(RankColour(legend[i].rank));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(box.right() + row / 2, box.top() - row * 0.1, strip.width() / 2, row),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(legend[i].text));
  }
  // The scale bar: a round length, at most a fifth of the picture.
  if (metresPerPixel > 0) {
    // At 2 metres per pixel a strip 1000 wide covers 2000 metres; a bar of 400 metres is then 200
    // pixels long.
    const double metres = forms::ScaleBarMetres(strip.width() * metresPerPixel);
    const double length = metres / metresPerPixel;
    const double right = strip.right() - row;
    const double y = strip.top() + strip.height() / 2;
    painter.setPen(QPen(Qt::black, std::max(1.0, row / 8)));
    painter.drawLine(QPointF(right - length, y), QPointF(right, y));
    painter.drawLine(QPointF(right - length, y - row / 3), QPointF(right - length, y + row / 3));
    painter.drawLine(QPointF(right, y - row / 3), QPointF(right, y + row / 3));
    // The text's box ends 0.4 of a row above the bar, clear of the end ticks, which rise a third.
    painter.drawText(QRectF(right - length, y - row * 1.4, length, row), Qt::AlignCenter,
                     QString::fromStdString(forms::ScaleBarText(metres)));
  }
  painter.restore();
}

}  // namespace planset::ui
