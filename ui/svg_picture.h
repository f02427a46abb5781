// A picture drawn with QPainter written as SVG by the program itself: the
// sheet map's vector output, the same on every system (no SVG module is
// needed at build or run time). What it draws: paths, polygons, rectangles,
// lines, ellipses and points with solid pens and brushes, and text as SVG
// text (so that a name stays searchable and selectable); each element
// carries the painter's transform. Gradients, patterns and pictures are
// drawn in their brush's colour or left out.
#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <QString>
#include <memory>

namespace planset::ui {

class SvgPaintEngine;

class SvgPicture : public QPaintDevice {
 public:
  // A picture of `size` pixels (its width, height and view box), at 96
  // pixels per inch; `title` goes into its <title>.
  SvgPicture(QSize size, QString title);
  ~SvgPicture() override;
  SvgPicture(const SvgPicture&) = delete;
  SvgPicture& operator=(const SvgPicture&) = delete;

  // The whole document in UTF-8; complete once the painter has ended.
  QByteArray Bytes() const;

  QPaintEngine* paintEngine() const override;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  QSize size_;
  QString title_;
  std::unique_ptr<SvgPaintEngine> engine_;
};

}  // namespace planset::ui
