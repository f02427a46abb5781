// planset-cli register: the registration run of the main window for rasters
// named on the command line.

#include <memory>
#include <optional>
#include <utility>

#include "cli/commands.h"
#include "cli/file_lines.h"
#include "cli/file_sources.h"
#include "cli/journalling.h"
#include "cli/wildcards.h"
#include "core/file/file.h"
#include "core/run_context.h"
#include "core/stop_request.h"
#include "forms/file_dialog_rules.h"
#include "raster/raster_info.h"
#include "registration/corner_list.h"
#include "registration/name_pattern.h"
#include "registration/registration_run.h"
#include "registration/sheet_grid.h"
#include "registration/size_check.h"

namespace planset::cli {
namespace {

struct RegisterOptions {
  int scale = 0;
  int dpi = 0;
  std::string x, y, dx, dy;
  bool opaque = false;
  std::string pattern;
  std::string step;
  bool force = false;
  bool fitRaster = false;
  bool strictSize = false;
  std::string cornerPattern;
  std::string list;
  bool dryRun = false;
  bool noJournal = false;
  std::vector<std::string> rasters;
};

// The run's options as the journal keeps them (history shows them).
std::vector<std::string> JournalOptions(const RegisterOptions& o) {
  std::vector<std::string> out = {"--scale", std::to_string(o.scale), "--dpi",
                                  std::to_string(o.dpi)};
  for (const auto& [name, value] : {std::pair{"--x", &o.x},
                                    {"--y", &o.y},
                                    {"--dx", &o.dx},
                                    {"--dy", &o.dy},
                                    {"--corner-from-name", &o.cornerPattern},
                                    {"--list", &o.list}}) {
    if (!value->empty()) out.insert(out.end(), {name, *value});
  }
  if (o.opaque) out.push_back("--opaque");
  if (o.force) out.push_back("--force");
  return out;
}

// Why a registration file was not written, for the operator.
std::string WriteFailureReason(const Status& st) {
  // A machine fault is worded before the code is looked at; a status that is neither a fault nor
  // read-only speaks through its own message.
  if (IsMachineFault(st)) return MachineFaultText(st);
  if (st.code() == Status::Code::kReadOnly) return "файл только для чтения";
  return st.message();
}

// The lines on standard error for one raster: for a raster not registered
// one line, the raster, the window's key sentence for it and why; for one
// registered its notes (a size that departs from the sheet, a name that
// does not match the pattern, what the replace noted).
void ReportRaster(const FileReport& r, const raster::RasterNotes& n, const std::string& pattern,
                  std::ostream& err) {
  const std::string& p = r.path;
  if (r.outcome == FileOutcome::kRewritten || r.outcome == FileOutcome::kNotDurable) {
    // Written, but its directory could not be forced to the disk after the
    // rename: the file holds its new content, as the other tools say of it.
    if (r.outcome == FileOutcome::kNotDurable) {
      err << n.tabPath << " - перезаписан, но ещё не на диске (" << ReasonOf(r) << ")\n";
    }
    if (n.departs) err << p << " - примечание: " << raster::SizeLineText(*n.departs) << '\n';
    if (!n.unread.ok())
      err << p << " - размер не проверен (" << raster::ReadFailureLineText(n.unread) << ")\n";
    if (n.nameMismatch) {
      err << p << " - примечание: имя не подходит к шаблону " << pattern << ", угол остаётся "
          << n.cornerX << ", " << n.cornerY << '\n';
    }
    if (n.repeat) err << p << " - примечание: зарегистрирован повторно (--force)\n";
    for (const auto& w : r.warnings) err << p << " - примечание: " << w << '\n';
    return;
  }
  switch (n.why) {
    case raster::NotRegistered::kNoCorner:
      err << p << " - имя не подходит к шаблону " << pattern << " (угол не задан)\n";
      return;
    case raster::NotRegistered::kSizeDeparts:
      err << p << " - Растр отличается от планшета больше чем на 0,5 % ("
          << (n.departs ? raster::SizeLineText(*n.departs) : std::string()) << "; --strict-size)\n";
      return;
    case raster::NotRegistered::kRepeat:
      if (n.repeat && n.repeat->kind == CornerRepeat::Kind::kCornerOfAnother) {
        err << p << " - Совпадение координат у разных растров! (этот угол уже у растра "
            << n.repeat->otherRaster;
        // The corner it got because its name gave none.
        if (n.nameMismatch)
          err << "; имя не подходит к шаблону " << pattern << ", угол остался " << n.cornerX << ", "
              << n.cornerY;
        err << "; --force регистрирует)\n";
      } else if (n.repeat && n.repeat->kind == CornerRepeat::Kind::kNewCorner) {
        err << p
            << " - Повторная регистрация растра! (растр уже зарегистрирован с другим углом; "
               "--force регистрирует)\n";
      } else {
        err << p << " - Повтор растра с прежними координатами! (пропущен; --force регистрирует)\n";
      }
      return;
    default:
      if (r.status.code() == Status::Code::kInvalidInput) {
        err << p
            << " - Имя растра содержит знаки, которых нет в кодировке Windows-1251 (файл "
               "регистрации не записан: переименуйте растр)\n";
      } else if (r.status.code() == Status::Code::kBusy) {
        // Held open by another program, or rewritten by another run: that alone.
        err << p << " - файл регистрации занят другой программой\n";
      } else {
        err << p << " - Невозможно записать файл по указаному пути ("
            << WriteFailureReason(r.status) << ")\n";
      }
      return;
  }
}

int Run(const RegisterOptions& o, Streams io) {
  if (o.x.empty() != o.y.empty()) throw UsageError{"--x и --y задаются вместе"};
  const bool cornerGiven = !o.x.empty();
  if (!cornerGiven && o.list.empty() && o.cornerPattern.empty()) {
    throw UsageError{"нужен угол: --x и --y, --corner-from-name или --list"};
  }
  std::optional<double> x, y, dx, dy;
  if (cornerGiven) {
    x = NumberOption("--x", o.x);
    y = NumberOption("--y", o.y);
  }
  if (!o.dx.empty()) dx = NumberOption("--dx", o.dx);
  if (!o.dy.empty()) dy = NumberOption("--dy", o.dy);
  if (!o.list.empty() && !o.rasters.empty())
    throw UsageError{"растры задаются либо списком --list, либо как RASTER, не тем и другим"};
  if (o.list.empty() && o.rasters.empty()) throw UsageError{"не назван ни один растр (RASTER)"};
  std::optional<raster::NamePattern> pattern;
  if (!o.cornerPattern.empty()) {
    auto parsed = raster::NamePattern::Parse(o.cornerPattern);
    if (!parsed.ok()) throw UsageError{"--corner-from-name: " + parsed.status().message()};
    pattern = std::move(parsed).value();
  }
  RequireFiles(o.rasters);

  bool allWritten = true;
  std::vector<std::string> rasters = o.rasters;
  std::vector<raster::CornerListEntry> listed;
  if (!o.list.empty()) {
    RequireFiles({o.list});
    auto list = raster::ReadCornerList(FileSystem::Default(), o.list);
    if (!list.ok()) throw UsageError{list.status().message()};
    for (const auto& p : list.value().problems) {
      io.err << o.list << ':' << p.line << ": " << p.reason << '\n';
      allWritten = false;
    }
    listed = std::move(list.value().entries);
    rasters.clear();
    for (const auto& e : listed) rasters.push_back(e.raster);
  }
  // --fit-raster and --strict-size need each raster's size: a raster whose
  // type this build, as it runs, cannot read stops the run before anything
  // is written (a run that went on would register every such raster
  // unchecked).
  if (o.fitRaster || o.strictSize) {
    const char* option = o.strictSize ? "--strict-size" : "--fit-raster";
    for (const auto& r : rasters) {
      Status reader = raster::RasterReaderFor(FileSystem::Default(), r);
      if (!reader.ok())
        throw UsageError{std::string(option) + ": размер " + r +
                         " не прочитать: " + reader.message()};
    }
  }
  raster::RegisterRunOptions run;
  run.scale = o.scale;
  run.dpi = o.dpi;
  run.x = x;
  run.y = y;
  run.dx = dx;
  run.dy = dy;
  run.transparent = !o.opaque;
  run.pattern = o.pattern;
  run.step = o.step == "x"   ? raster::CornerStepAxis::kX
             : o.step == "y" ? raster::CornerStepAxis::kY
                             : raster::CornerStepAxis::kNone;
  run.cornerFromName = std::move(pattern);
  run.check = {o.fitRaster, o.strictSize};
  std::vector<raster::RasterToRegister> toRegister;
  for (size_t i = 0; i < rasters.size(); ++i) {
    toRegister.push_back({rasters[i], listed.empty() ? std::nullopt : std::optional(listed[i])});
  }

  // A raster whose corner another raster of the run already got: --force
  // registers it all the same, otherwise it is skipped.
  raster::RegisterRunPolicy policy;
  policy.repeat = o.force ? raster::RegisterRunPolicy::Repeat::kRegister
                          : raster::RegisterRunPolicy::Repeat::kSkip;
  DryRun dry{o.dryRun, nullptr};
  // The files it makes or replaces go to the journal: undo removes the
  // made ones and puts the replaced ones back. A dry run keeps none.
  RunJournalling journalling;
  if (!journalling.Start("register", JournalOptions(o), o.noJournal || o.dryRun, io))
    return kExitProblems;
  RunContext context(o.dryRun ? RunFiles(dry) : journalling.files());
  const raster::RegisterRunResult done = raster::RegisterRasters(context, toRegister, run, policy);
  for (size_t i = 0; i < done.out.files.size(); ++i) {
    const FileReport& r = done.out.files[i];
    const raster::RasterNotes& n = done.notes[i];
    // A dry run names the registration files in its plan below.
    if ((r.outcome == FileOutcome::kRewritten || r.outcome == FileOutcome::kNotDurable) && !dry.on)
      io.out << n.tabPath << '\n';
    ReportRaster(r, n, run.cornerFromName ? run.cornerFromName->text() : std::string(), io.err);
  }
  if (done.out.end == RunEnd::kInterrupted) {
    io.out.flush();
    io.err << "planset-cli: прервано; не зарегистрировано растров - " << done.out.notReached.size()
           << ':';
    for (const auto& r : done.out.notReached) io.err << "\n  " << r;
    io.err << '\n';
    PrintPlannedChanges(dry, io.out);
    SayDryRun(dry, io.out);
    CheckedOutput(io);
    return StopExitStatus();
  }
  io.out << (dry.on ? "Было бы зарегистрировано - " : "Зарегистрировано - ") << done.registered
         << " растров.\n";
  PrintPlannedChanges(dry, io.out);
  SayDryRun(dry, io.out);
  for (const auto& f : done.out.files)
    allWritten = allWritten && f.outcome == FileOutcome::kRewritten;
  int status = CheckedOutput(io);
  return allWritten ? status : kExitProblems;
}

// The scales and resolutions --scale and --dpi take, from the sheet grid.
std::vector<int> GridScales() {
  // Read from the sheet table, so a scale added there is accepted by --scale without a change
  // here.
  std::vector<int> out;
  for (const SheetScale& s : kSheetScales) out.push_back(s.denominator);
  return out;
}
std::vector<int> GridResolutions() {
  std::vector<int> out;
  for (const SheetResolution& r : kSheetResolutions) out.push_back(r.dpi);
  return out;
}

}  // namespace

Runner AddRegisterCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<RegisterOptions>();
  CLI::App* cmd = app.add_subcommand("register", "Записать файл регистрации каждого растра");
  cmd->add_option("--scale", o->scale, "Знаменатель масштаба")
      ->required()
      ->check(CLI::IsMember(GridScales()));
  cmd->add_option("--dpi", o->dpi, "Разрешение сканирования, точек на дюйм")
      ->required()
      ->check(CLI::IsMember(GridResolutions()));
  cmd->add_option("--x", o->x, "X левого нижнего угла (на север), метры");
  cmd->add_option("--y", o->y, "Y левого нижнего угла (на восток), метры");
  cmd->add_option("--dx", o->dx, "Размер по X (лист произвольного размера), метры");
  cmd->add_option("--dy", o->dy, "Размер по Y (лист произвольного размера), метры");
  cmd->add_flag("--opaque", o->opaque,
                "Регистрировать растры непрозрачными (по умолчанию прозрачные)");
  cmd->add_option("--pattern", o->pattern,
                  "Шаблон типа файла, последние четыре знака которого завершают строку File, "
                  "например *.tif (по умолчанию собственное расширение растра строчными)");
  cmd->add_option("--step", o->step, "После каждого растра сдвигать угол на один размер по x или y")
      ->check(CLI::IsMember({"x", "y"}));
  cmd->add_flag("--force", o->force,
                "Регистрировать растр, даже если другой растр прогона уже получил этот угол");
  cmd->add_flag("--fit-raster", o->fitRaster,
                "Пиксельные координаты по настоящим углам растра (его ширине и высоте) вместо "
                "числа пикселей листа");
  cmd->add_flag("--strict-size", o->strictSize,
                "Отказывать растру, размер которого отличается от листа больше чем на 0,5 %");
  cmd->add_option(
      "--corner-from-name", o->cornerPattern,
      "Брать угол каждого растра из имени его файла: {x}-{y} в километрах, {x:m}_{y:m} в метрах");
  cmd->add_option(
      "--list", o->list,
      "Файл CSV или с табуляциями: растр, X, Y и при желании Dx, Dy, по растру в строке");
  cmd->add_option("RASTER", o->rasters, "Файлы растров");
  AddDryRunOption(cmd, o->dryRun);
  AddNoJournalFlag(cmd, o->noJournal);
  auto sources = std::make_shared<FileSources>();
  AddFileSourceOptions(cmd, *sources, "растры (по --pattern или шести типов растров)");
  return [cmd, o, sources, io]() {
    if (!cmd->parsed()) return -1;
    const std::vector<std::string> patterns = o->pattern.empty()
                                                  ? PatternsForMode(DialogMode::kRasters)
                                                  : std::vector<std::string>{o->pattern};
    o->rasters = GatherFiles(o->rasters, *sources, patterns, std::cin, false);
    return Run(*o, io);
  };
}

}  // namespace planset::cli
