// planset-cli: the registration and the bulk tools from the command line.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <vector>

#include "cli/commands.h"
#include "cli/platform.h"
#include "core/stop_request.h"
#include "core/version.h"

int main(int argc, char** argv) {
  using namespace planset::cli;
  PrepareStandardStreams();
  // On Windows the UTF-16 command line, whatever the ANSI code page.
  std::vector<std::string> args = ProgramArguments(argc, argv);
  Streams io{std::cout, std::cerr};
  CLI::App app{"Planset: registration files for scanned survey sheets", "planset-cli"};
  app.set_version_flag("--version", std::string("planset-cli ") + planset::kVersionText);
  app.require_subcommand(1);
  std::vector<Runner> runners = {
      AddRegisterCommand(app, io),   AddShiftCommand(app, io),      AddRetypeCommand(app, io),
      AddExportCommand(app, io),     AddReregisterCommand(app, io), AddZoomCommand(app, io),
      AddCheckCommand(app, io),      AddIndexCommand(app, io),      AddCleanCommand(app, io),
  };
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
    std::cerr << "planset-cli: " << e.what() << '\n';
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
  }
  return kExitUsage;
}
