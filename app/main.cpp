// The window program: the main window with its settings loaded before it is
// shown, the event loop, and the end through Exit, Quit or the close box.
// The command line is ignored.
#include <QApplication>

#include "ui/program_main.h"

#ifndef PLANSET_DATA_DIR
#define PLANSET_DATA_DIR ""
#endif

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return planset::ui::RunWindowProgram(PLANSET_DATA_DIR);
}
