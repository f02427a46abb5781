/*
 * Keeps the full path as the label's text and works out a shortened form at each paint. The size
 * hints and the fixed height reserve room for two lines when that mode is on. Measuring and
 * painting must agree on the free width, or the text would be cut at the edge.
 */
#include "ui/path_label.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace planset::ui {

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

int PathLabel::LinesHeight(int lines) const {
  return lines * fontMetrics().lineSpacing() + 2 * std::max(0, margin()) + 2 * frameWidth() + 4;
}

QSize PathLabel::minimumSizeHint() const {
  QSize s = QLabel::minimumSizeHint();
  return {std::min(s.width(), 60), twoLines_ ? std::max(s.height(), LinesHeight(2)) : s.height()};
}

QSize PathLabel::sizeHint() const {
  QSize s = QLabel::sizeHint();
  return {std::min(s.width(), 200), twoLines_ ? std::max(s.height(), LinesHeight(2)) : s.height()};
}

void PathLabel::SetTwoLines(bool on) {
  twoLines_ = on;
  if (on) {
    setFixedHeight(LinesHeight(2));
  } else {
    // setFixedHeight set both limits, so both are released.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  updateGeometry();
  update();
}

int PathLabel::TextWidth() const {
  // The 4 matches the 2 pixels paintEvent leaves on each side.
  return std::max(0, contentsRect().width() - 2 * std::max(0, margin()) - 4);
}

QString PathLabel::shownText() const {
  const int width = TextWidth();
  const QString whole = text();
  const QFontMetrics fm = fontMetrics();
  if (!twoLines_ || fm.horizontalAdvance(whole) <= width)
    return fm.elidedText(whole, Qt::ElideMiddle, width);
  // The later of the two separators counts; with neither, both searches give -1 and the whole text
  // is treated as a name.
  const qsizetype cut =
      std::max(whole.lastIndexOf(QLatin1Char('/')), whole.lastIndexOf(QLatin1Char('\\')));
  if (cut < 0) return fm.elidedText(whole, Qt::ElideLeft, width);
  const QString directory = whole.left(cut + 1);
  const QString name = whole.mid(cut + 1);
  if (fm.horizontalAdvance(name) <= width) {
    return fm.elidedText(directory, Qt::ElideMiddle, width) + QLatin1Char('\n') + name;
  }
  // A name wider than the label takes both lines (the directory is in the
  // tooltip): its start, with the sheet's number, on the first, broken at a
  // blank where one fits; its end on the second, shortened before it.
  qsizetype fit = 0;
  while (fit < name.size() && fm.horizontalAdvance(name.left(fit + 1)) <= width) ++fit;
  qsizetype split = fit;
  // With 20 characters fitting, a blank at 15 moves the break to 16, while one at 8 is ignored, as
  // it would leave the first line under half full. A blank at 20 itself also counts, since
  // trimming removes it from the first line.
  const qsizetype blank = name.lastIndexOf(QLatin1Char(' '), fit);
  if (blank > 0 && blank > fit / 2) split = blank + 1;
  return name.left(split).trimmed() + QLatin1Char('\n') +
         fm.elidedText(name.mid(split), Qt::ElideLeft, width);
}

void PathLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect r = contentsRect().adjusted(margin() + 2, margin(), -margin() - 2, -margin());
  style()->drawItemText(&painter, r, static_cast<int>(alignment()), palette(), isEnabled(),
                        shownText(), foregroundRole());
}

}  // namespace planset::ui
