// planset_bench_start: the start-up of the window program up to its first
// shown window, started as the program starts (ui/program_main.h); the only
// addition is that it quits right after the main window's first paint
// (bench/first_show.h), so the whole process, start to end, is the start-up.
// Its main is the program's own (app/main.cpp) but for the arguments.
#include <QApplication>

#include "bench/first_show.h"
#include "ui/frm_main.h"
#include "ui/program_main.h"
#include "ui/program_start.h"

int main(int argc, char** argv) {
  planset::ui::FontConfigurationAhead fonts;
  QApplication app(argc, argv);
  fonts.Wait();
  return planset::ui::RunWindowProgram(
      planset::FileSystem::Default(), PLANSET_DATA_DIR, PLANSET_HELP_DIR,
      [](planset::ui::FrmMain& window) {
        new planset::bench::QuitAfterFirstPaint(&window);  // owned by the window
      });
}
