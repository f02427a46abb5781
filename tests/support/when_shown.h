// Acting on a window that a call about to be made opens (a modal dialog's
// exec does not return until it is closed): the window is looked for in the
// event loop every 10 ms, for kStateWait at the most, and closed kStateWait
// after it was acted on if it is still open then. Both are bounds for a
// hang, not times anything is expected to take: a loaded machine may take
// seconds to open a window.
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
               QDeadlineTimer deadline = QDeadlineTimer(kStateWait)) {
  QTimer::singleShot(10, [find, act, deadline] {
    W* window = find();
    if (window != nullptr) {
      act(*window);
      // A window that `act` closed is done with: a window used again later
      // (the same dialog opened once more) is no concern of this act's.
      if (!window->isVisible()) return;
      // One that `act` meant to close but that is still open after
      // kStateWait is closed here, so that the call waiting for it returns
      // and the test fails instead of hanging.
      QTimer::singleShot(kStateWait, window, [window] {
        if (!window->isVisible()) return;
        qWarning("the window was still open %d ms after it was acted on: closed", kStateWait);
        window->close();
      });
    } else if (deadline.hasExpired()) {
      qWarning("the awaited window did not open within %d ms", kStateWait);
    } else {
      WhenShown(find, act, deadline);
    }
  });
}

}  // namespace planset::testsupport
