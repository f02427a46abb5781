// The window program: the main window with its settings loaded before it is
// shown, the event loop, and the end through Exit, Quit or the close box.
// --help and --version answer without a window (its manual page is made
// from them); every other argument is ignored.
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "core/file/file.h"
#include "core/version.h"
#include "ui/program_main.h"
#include "ui/program_start.h"

#ifndef PLANSET_DATA_DIR
#define PLANSET_DATA_DIR ""
#endif
#ifndef PLANSET_HELP_DIR
#define PLANSET_HELP_DIR ""
#endif

namespace {

constexpr char kHelp[] =
    "Использование: planset [--help | --version]\n"
    "\n"
    "Окно Planset пишет файлы привязки MapInfo (*.TAB) для отсканированных\n"
    "планшетов съёмки: масштаб и разрешение задаются один раз, угол каждого\n"
    "планшета шагом или вводом. Кроме того: сдвиг растров, смена типа растра,\n"
    "выгрузка координат в каталог и перепривязка по каталогу, пределы\n"
    "видимости в рабочих наборах MapInfo (*.WOR).\n"
    "\n"
    "Настройки (planset.cfg) читаются из текущего каталога и пишутся туда же.\n"
    "Прочие аргументы не учитываются.\n"
    "\n"
    "  --help     эта справка\n"
    "  --version  версия программы\n"
    "\n"
    "То же из командной строки: planset-cli.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kHelp, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("planset %s\n", planset::kVersionText);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  // The font configuration is read while the application object connects
  // to the display.
  planset::ui::FontConfigurationAhead fonts;
  QApplication app(argc, argv);
  fonts.Wait();
  return planset::ui::RunWindowProgram(planset::FileSystem::Default(), PLANSET_DATA_DIR,
                                       PLANSET_HELP_DIR);
}
