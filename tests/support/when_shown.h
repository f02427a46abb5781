// Acting on a window that a call about to be made opens (a modal dialog's
// exec does not return until it is closed): the window is looked for in the
// event loop every 10 ms, for 10 seconds at the most, and closed 10 seconds
// after it was acted on if it is still open then.
#pragma once

#include <QDeadlineTimer>
#include <QTimer>
#include <QtGlobal>
#include <functional>

namespace planset::testsupport {

// How long a test waits at the most for a state a window is to reach (its
// directory listed, a name taken) before it fails: a bound for a hang, not a
// time anything is expected to take.
inline constexpr int kStateWait = 30000;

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
      // A window that `act` meant to close but that is still open after 10
      // seconds is closed here, so that the call waiting for it returns and
      // the test fails instead of hanging.
      QTimer::singleShot(10000, window, [window] {
        if (!window->isVisible()) return;
        qWarning("the window was still open 10 seconds after it was acted on: closed");
        window->close();
      });
    } else if (deadline.hasExpired()) {
      qWarning("the awaited window did not open within 10 seconds");
    } else {
      WhenShown(find, act, deadline);
    }
  });
}

}  // namespace planset::testsupport
