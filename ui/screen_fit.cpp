/*
 * Measures what the frame adds to the contents, caps the contents' size by what that leaves of the
 * available area, then clamps the position using the capped size.
 */
#include "ui/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace planset::ui {

void FitIntoScreen(QWidget* window) {
  QScreen* screen =
      window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // The frame around the contents; before the first framing a title bar's
  // worth is assumed.
  const QRect frame = window->frameGeometry();
  const QRect inner = window->geometry();
  int extraW = frame.width() - inner.width(), extraH = frame.height() - inner.height();
  if (!window->isVisible() || extraH <= 0) {
    extraW = std::max(extraW, 8);
    extraH = std::max(extraH, 32);
  }
  const int width = std::min(inner.width(), area.width() - extraW);
  // With an area 1080 high and extraH 32, contents 1200 high become 1048.
  const int height = std::min(inner.height(), area.height() - extraH);
  if (width < inner.width() || height < inner.height()) {
    // The minimum comes down first, since resize() does not go below it.
    window->setMinimumSize(std::min(window->minimumWidth(), width),
                           std::min(window->minimumHeight(), height));
    window->resize(width, height);
  }
  QPoint at = window->pos();
  // QRect's right() is left + width - 1, hence the + 1: for x from 0 to 1919, width 800 and extraW
  // 8, the limit is 1112.
  at.setX(
      std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width - extraW)));
  at.setY(
      std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height - extraH)));
  if (at != window->pos()) window->move(at);
}

}  // namespace planset::ui
