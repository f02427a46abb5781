/*
 * Turns QPainter calls into SVG text. The painter takes its engine from SvgPicture and reports
 * changes of pen, brush, transform, opacity and font through updateState, which the engine keeps
 * as its current state. Each path, polygon or text drawn then appends one finished element to
 * body_ with that state written into its attributes. Bytes wraps the collected body in the
 * document's head and tail, so it is called after the drawing.
 */
#include "ui/svg_picture.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QTextItem>
#include <QTransform>
#include <cmath>

namespace planset::ui {

namespace {

constexpr int kDpi = 96;

// NaN and infinity become 0 because SVG numbers cannot express them. QString::number ignores the
// locale, so the decimal sign stays a point and cannot clash with the commas between coordinates.
// Ten significant digits are kept: 1/3 gives 0.3333333333.
QString Num(double v) {
  if (!std::isfinite(v)) v = 0;
  if (std::abs(v) < 1e-9) v = 0;
  return QString::number(v, 'g', 10);
}

// The name has no alpha, so the callers write opacity as an attribute of its own.
QString Colour(const QColor& c) { return c.name(QColor::HexRgb); }

QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

// Rectangles, lines, ellipses and points have no override here: the base class converts them to
// paths or polygons, which arrive at drawPath and drawPolygon.
class SvgPaintEngine : public QPaintEngine {
 public:
  // Perspective is masked off because the six numbers that Transform writes cannot hold it.
  SvgPaintEngine()
      : QPaintEngine(PaintEngineFeatures(AllFeatures) &
                     ~(PatternBrush | PerspectiveTransform | ConicalGradientFill | PorterDuff |
                       BlendModes | RasterOpModes)) {}

  // Starting another painter on the same picture discards the earlier drawing and its state; end
  // leaves body_ in place for Bytes.
  bool begin(QPaintDevice*) override {
    body_.clear();
    pen_ = QPen();
    brush_ = QBrush();
    transform_ = QTransform();
    opacity_ = 1;
    font_ = QFont();
    return true;
  }
  bool end() override { return true; }
  Type type() const override { return User; }

  void updateState(const QPaintEngineState& s) override {
    // Only the flagged parts are copied; the others keep the values of earlier calls.
    const DirtyFlags f = s.state();
    if (f & DirtyPen) pen_ = s.pen();
    if (f & DirtyBrush) brush_ = s.brush();
    if (f & DirtyTransform) transform_ = s.transform();
    if (f & DirtyOpacity) opacity_ = s.opacity();
    if (f & DirtyFont) font_ = s.font();
  }

  void drawPath(const QPainterPath& path) override {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
      const QPainterPath::Element e = path.elementAt(i);
      switch (e.type) {
        case QPainterPath::MoveToElement:
          d += 'M' + Num(e.x) + ',' + Num(e.y) + ' ';
          break;
        case QPainterPath::LineToElement:
          d += 'L' + Num(e.x) + ',' + Num(e.y) + ' ';
          break;
        // Qt stores a cubic curve as this element, the first control point, and two data elements,
        // the second control point and the end. Writing the letter once and then three points
        // gives exactly SVG's C command.
        case QPainterPath::CurveToElement:
          d += 'C' + Num(e.x) + ',' + Num(e.y) + ' ';
          break;
        case QPainterPath::CurveToDataElement:
          d += Num(e.x) + ',' + Num(e.y) + ' ';
          break;
      }
    }
    Element("path", "d=\"" + d.trimmed() + "\"", true, path.fillRule());
  }

  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    QString list;
    for (int i = 0; i < count; ++i) list += Num(points[i].x()) + ',' + Num(points[i].y()) + ' ';
    // A polyline is open and must not be filled, whatever the brush; SVG would otherwise fill it
    // by default.
    const bool line = mode == PolylineMode;
    Element(line ? "polyline" : "polygon", "points=\"" + list.trimmed() + "\"", !line,
            mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
  }
  void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
    QPolygonF polygon;
    for (int i = 0; i < count; ++i) polygon << QPointF(points[i]);
    drawPolygon(polygon.constData(), count, mode);
  }

  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    const QFont font = item.font();
    // pixelSize is -1 for a font set in points, which is then converted at 96 dpi: 12 points give
    // 12 * 96 / 72 = 16 pixels.
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * kDpi / 72.0;
    QString a = "x=\"" + Num(p.x()) + "\" y=\"" + Num(p.y()) + "\" font-family=\"" +
                Escaped(font.family()) + "\" font-size=\"" + Num(px) + "\" fill=\"" +
                Colour(pen_.color()) + '"';
    // The pen colours text, and its alpha multiplies with the painter's opacity: 0.5 and 0.5 give
    // 0.25.
    const double alpha = pen_.color().alphaF() * opacity_;
    if (alpha < 1) a += " fill-opacity=\"" + Num(alpha) + '"';
    if (font.bold()) a += " font-weight=\"bold\"";
    if (font.italic()) a += " font-style=\"italic\"";
    body_ += "<text " + a + Transform() + " xml:space=\"preserve\">" + Escaped(item.text()) +
             "</text>\n";
  }

  // Pictures are not part of what this program draws.
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

  QString body_;

 private:
  QString Transform() const {
    if (transform_.isIdentity()) return {};
    const QTransform& t = transform_;
    return " transform=\"matrix(" + Num(t.m11()) + ' ' + Num(t.m12()) + ' ' + Num(t.m21()) + ' ' +
           Num(t.m22()) + ' ' + Num(t.dx()) + ' ' + Num(t.dy()) + ")\"";
  }

  QString Stroke() const {
    if (pen_.style() == Qt::NoPen || pen_.brush().style() == Qt::NoBrush) return " stroke=\"none\"";
    // Qt's width 0 means a one-pixel line, while SVG would draw nothing for it, so 1 is written
    // and the scaling is switched off below.
    const double width = pen_.widthF() > 0 ? pen_.widthF() : 1.0;
    QString s = " stroke=\"" + Colour(pen_.color()) + "\" stroke-width=\"" + Num(width) + '"';
    const double alpha = pen_.color().alphaF() * opacity_;
    if (alpha < 1) s += " stroke-opacity=\"" + Num(alpha) + '"';
    // A cosmetic pen keeps its width in pixels whatever the transform.
    if (pen_.isCosmetic() || pen_.widthF() == 0) s += " vector-effect=\"non-scaling-stroke\"";
    if (pen_.style() != Qt::SolidLine) {
      QString dashes;
      // Qt gives dash lengths in pen widths, SVG in user units: a pattern of 4 and 2 with a width
      // of 3 becomes 12 and 6.
      for (double v : pen_.dashPattern()) dashes += Num(v * width) + ' ';
      if (!dashes.isEmpty()) s += " stroke-dasharray=\"" + dashes.trimmed() + '"';
    }
    switch (pen_.capStyle()) {
      // Flat is SVG's default cap, so nothing is written.
      case Qt::FlatCap:
        break;
      case Qt::RoundCap:
        s += " stroke-linecap=\"round\"";
        break;
      default:
        s += " stroke-linecap=\"square\"";
        break;
    }
    switch (pen_.joinStyle()) {
      case Qt::RoundJoin:
        s += " stroke-linejoin=\"round\"";
        break;
      case Qt::BevelJoin:
        s += " stroke-linejoin=\"bevel\"";
        break;
      default:
        s += " stroke-linejoin=\"miter\"";
        break;
    }
    return s;
  }

  QString Fill(Qt::FillRule rule) const {
    if (brush_.style() == Qt::NoBrush) return " fill=\"none\"";
    QColor c = brush_.color();
    // A gradient is reduced to the colour of its first stop, alpha included.
    if (brush_.gradient() && !brush_.gradient()->stops().isEmpty())
      c = brush_.gradient()->stops().first().second;
    QString s = " fill=\"" + Colour(c) + '"';
    const double alpha = c.alphaF() * opacity_;
    if (alpha < 1) s += " fill-opacity=\"" + Num(alpha) + '"';
    // The winding rule is SVG's default and needs no attribute.
    if (rule == Qt::OddEvenFill) s += " fill-rule=\"evenodd\"";
    return s;
  }

  void Element(const char* name, const QString& geometry, bool filled, Qt::FillRule rule) {
    body_ += QString("<") + name + ' ' + geometry +
             (filled ? Fill(rule) : QString(" fill=\"none\"")) + Stroke() + Transform() + "/>\n";
  }

  QPen pen_;
  QBrush brush_;
  QTransform transform_;
  double opacity_ = 1;
  QFont font_;
};

SvgPicture::SvgPicture(QSize size, QString title)
    : size_(size), title_(std::move(title)), engine_(std::make_unique<SvgPaintEngine>()) {}

// Defined here, where SvgPaintEngine is a complete type, because the unique_ptr must be able to
// delete it.
SvgPicture::~SvgPicture() = default;

QPaintEngine* SvgPicture::paintEngine() const { return engine_.get(); }

int SvgPicture::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth:
      return size_.width();
    case PdmHeight:
      return size_.height();
    case PdmWidthMM:
      // There are 25.4 mm to the inch, so 960 pixels report 254 mm, in agreement with the dpi
      // below.
      return static_cast<int>(std::lround(size_.width() * 25.4 / kDpi));
    case PdmHeightMM:
      return static_cast<int>(std::lround(size_.height() * 25.4 / kDpi));
    case PdmNumColors:
      return 0xffffff;
    case PdmDepth:
      return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return kDpi;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
  }
  return 0;
}

// Only the title is escaped here; the body's texts were escaped as they were added, and a second
// pass would destroy its markup.
QByteArray SvgPicture::Bytes() const {
  const QString w = QString::number(size_.width());
  const QString h = QString::number(size_.height());
  QString doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
      w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + ' ' + h + "\">\n<title>" +
      Escaped(title_) + "</title>\n" + engine_->body_ + "</svg>\n";
  return doc.toUtf8();
}

}  // namespace planset::ui
