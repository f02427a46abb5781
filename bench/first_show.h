// The end of a start-up measurement, for the benchmark's window programs only:
// the program quits as soon as the given window has been painted for the
// first time, that is when the operator would first see it.
//
// The filter watches the window's first Paint event and posts the quit, so
// the whole first frame (the window and its children) is painted and flushed
// before the posted call runs. That call prints "first-shown-ns N" on
// standard output, N being CLOCK_MONOTONIC in nanoseconds, which the runner
// measures from the fork of the process, and ends the event loop. A watchdog
// ends the program with status 3 when no paint comes within 20 s, so that a
// benchmark never hangs on a window that does not show.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace planset::bench {

class QuitAfterFirstPaint : public QObject {
 public:
  explicit QuitAfterFirstPaint(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    QTimer::singleShot(20000, this, [] { std::_Exit(3); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!painted_ && watched == window_ && event->type() == QEvent::Paint) {
      painted_ = true;
      QTimer::singleShot(0, QCoreApplication::instance(), [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-shown-ns %lld\n",
                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::exit(0);
      });
    }
    return false;
  }

 private:
  QWidget* window_;
  bool painted_ = false;
};

}  // namespace planset::bench
