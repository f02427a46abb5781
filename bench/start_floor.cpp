// planset_bench_start_floor: the floor of the start-up measurement, the least
// a Qt Widgets program does to show a window: the application object, one
// empty top-level widget shown, the event loop until its first paint.
#include <QApplication>
#include <QWidget>

#include "bench/first_show.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(640, 480);
  planset::bench::QuitAfterFirstPaint quit(&window);
  window.show();
  return QApplication::exec();
}
