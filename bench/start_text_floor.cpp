// planset_bench_start_text_floor: a second reference for the start-up, not
// the floor: a Qt Widgets main window with what every window of the program
// has and the empty floor lacks, a menu bar with one menu and a line of
// Cyrillic text, shown until its first paint. Qt pays here for the font
// set-up and for the menu bar's own icons, which the empty window never
// needs.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include "bench/first_show.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.menuBar()->addMenu(QStringLiteral("Файл"))->addAction(QStringLiteral("Выход"));
  window.setCentralWidget(new QLabel(QStringLiteral("Регистрация растров в MapInfo")));
  window.resize(640, 480);
  planset::bench::QuitAfterFirstPaint quit(&window);
  window.show();
  return QApplication::exec();
}
