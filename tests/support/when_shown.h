// Acting on a window that a call about to be made opens (a modal dialog's
// exec does not return until it is closed): the window is looked for in the
// event loop every 10 ms, for 10 seconds at the most.
#pragma once

#include <QDeadlineTimer>
#include <QTimer>
#include <QtGlobal>
#include <functional>

namespace planset::testsupport {

// Calls `act` with what `find` gives once it gives a window (nullptr: not
// yet). When none has come in time it gives up with a warning: `act` is
// never called, and the test's own checks of what `act` does fail.
template <typename W>
void WhenShown(std::function<W*()> find, std::function<void(W&)> act,
               QDeadlineTimer deadline = QDeadlineTimer(10000)) {
  QTimer::singleShot(10, [find, act, deadline] {
    W* window = find();
    if (window != nullptr) {
      act(*window);
    } else if (deadline.hasExpired()) {
      qWarning("the awaited window did not open within 10 seconds");
    } else {
      WhenShown(find, act, deadline);
    }
  });
}

}  // namespace planset::testsupport
