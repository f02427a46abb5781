// planset-cli: the registration and the bulk tools from the command line.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/platform.h"
#include "core/stop_request.h"
#include "core/version.h"

namespace {

// What the parser found wrong, in Russian; the parser's own English words
// stay out, the option names and values it quotes are kept.
std::string ParseErrorText(const CLI::ParseError& e) {
  const std::string what = e.what();
  const std::string name = e.get_name();
  auto after = [&](const std::string& mark) {
    size_t at = what.find(mark);
    return at == std::string::npos ? std::string() : what.substr(at + mark.size());
  };
  if (name == "RequiredError") {
    if (what.find("subcommand") != std::string::npos) return "нужна команда (см. --help)";
    size_t at = what.find(" is required");
    if (at != std::string::npos) return "не задан обязательный параметр " + what.substr(0, at);
    return "не задан обязательный параметр";
  }
  // A command's extras name the command, not the error.
  if (name == "ExtrasError" || what.rfind("The following argument", 0) == 0) {
    std::string extras = after(": ");
    return "лишние аргументы: " + (extras.empty() ? what : extras);
  }
  if (name == "ArgumentMismatch") {
    size_t colon = what.find(':');
    return "у параметра нет значения или их не столько: " +
           (colon == std::string::npos ? what : what.substr(0, colon));
  }
  if (name == "ValidationError" || name == "ConversionError") {
    size_t colon = what.find(':');
    return "недопустимое значение" +
           (colon == std::string::npos ? std::string() : " параметра " + what.substr(0, colon));
  }
  if (name == "ExcludesError") return "параметры исключают друг друга: " + what;
  if (name == "OptionNotFound") return "нет такого параметра: " + what;
  return "ошибка в командной строке: " + what;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace planset::cli;
  PrepareStandardStreams();
  // On Windows the UTF-16 command line, whatever the ANSI code page.
  std::vector<std::string> args = ProgramArguments(argc, argv);
  // Without arguments the program prints its help, as with --help; on
  // Windows "/?" asks for the help of the program or of its command.
  if (args.size() <= 1) args.push_back("--help");
  if (kSlashQuestionIsHelp) {
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "/?") args[i] = "--help";
    }
  }
  Streams io{std::cout, std::cerr};
  CLI::App app{"Planset: файлы регистрации для отсканированных планшетов", "planset-cli"};
  // The help in Russian, as everything the program says: the help and
  // version flags, the formatter's labels and the groups (the subcommands
  // take the help flag and the option group from the program).
  app.option_defaults()->group("Параметры");
  app.set_help_flag("-h,--help", "Показать эту справку и выйти");
  app.set_version_flag("--version", std::string("planset-cli ") + planset::kVersionText,
                       "Показать версию программы и выйти");
  app.get_formatter()->label("Usage", "Использование");
  app.get_formatter()->label("OPTIONS", "ПАРАМЕТРЫ");
  app.get_formatter()->label("Positionals", "Аргументы");
  app.get_formatter()->label("REQUIRED", "ОБЯЗАТЕЛЬНО");
  app.get_formatter()->label("SUBCOMMAND", "КОМАНДА");
  app.get_formatter()->label("SUBCOMMANDS", "КОМАНДЫ");
  app.get_formatter()->label("Needs", "Нужен");
  app.get_formatter()->label("Excludes", "Исключает");
  app.require_subcommand(1);
  std::vector<Runner> runners = {
      AddRegisterCommand(app, io), AddShiftCommand(app, io),      AddRetypeCommand(app, io),
      AddExportCommand(app, io),   AddReregisterCommand(app, io), AddZoomCommand(app, io),
      AddCheckCommand(app, io),    AddIndexCommand(app, io),      AddCleanCommand(app, io),
      AddHistoryCommand(app, io),  AddUndoCommand(app, io),
  };
  for (CLI::App* command : app.get_subcommands({})) {
    command->group("Команды");
    if (CLI::Option* help = command->get_help_ptr()) help->group("Параметры");
  }
  SetOptionsEnded(std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--") != args.end());
  try {
    // CLI11 takes the arguments without the program's name, last first.
    std::vector<std::string> rest(args.rbegin(), args.rend());
    if (!rest.empty()) rest.pop_back();
    app.parse(std::move(rest));
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "planset-cli: " << ParseErrorText(e) << '\n';
    return kExitUsage;
  }
  // An interrupt, a termination request or a hang-up lets the run end at a
  // file's border and say what it did.
  planset::InstallStopSignals();
  try {
    for (auto& run : runners) {
      int status = run();
      if (status >= 0) return status;
    }
  } catch (const UsageError& e) {
    std::cerr << "planset-cli: " << e.reason << '\n';
    return kExitUsage;
  } catch (const Interrupted&) {
    std::cerr << "planset-cli: прервано; ничего не записано\n";
    return planset::StopExitStatus();
  }
  return kExitUsage;
}
