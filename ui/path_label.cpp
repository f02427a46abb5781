#include "ui/path_label.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace planset::ui {

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize PathLabel::minimumSizeHint() const {
  QSize s = QLabel::minimumSizeHint();
  return {std::min(s.width(), 60), s.height()};
}

QSize PathLabel::sizeHint() const {
  QSize s = QLabel::sizeHint();
  return {std::min(s.width(), 200), s.height()};
}

QString PathLabel::shownText() const {
  const int width = contentsRect().width() - 2 * std::max(0, margin()) - 4;
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(0, width));
}

void PathLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect r = contentsRect().adjusted(margin() + 2, margin(), -margin() - 2, -margin());
  style()->drawItemText(&painter, r, static_cast<int>(alignment()), palette(), isEnabled(),
                        shownText(), foregroundRole());
}

}  // namespace planset::ui
