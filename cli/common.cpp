#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "cli/commands.h"
#include "core/file/file.h"
#include "core/numbers.h"
#include "core/stop_request.h"
#include "core/text.h"
#include "tabfile/header_test.h"
#include "tabfile/tool_file.h"

namespace planset::cli {

double NumberOption(const std::string& name, const std::string& text) {
  if (!IsPlainNumber(text)) throw UsageError{name + ": «" + text + "» - не число"};
  // ReadNumber gives 0 for a number too large to hold; here it is refused.
  if (std::isinf(std::strtod(text.c_str(), nullptr))) {
    throw UsageError{name + ": «" + text + "» - слишком большое число"};
  }
  return ReadNumber(text);
}

int CheckedOutput(Streams io) {
  io.out.flush();
  if (io.out) return kExitDone;
  io.err << "planset-cli: стандартный вывод не записан\n";
  return kExitProblems;
}

void RequireFiles(const std::vector<std::string>& paths) {
  // The tools are given thousands of files: the names of one directory are
  // found in its listing where they are many, and a stop request is heard
  // between two names.
  bool stopped = false;
  const std::vector<NameLook> looks = LookAtNames(
      FileSystem::Default(), paths, [] { return StopRequested(); }, &stopped);
  if (stopped) throw Interrupted{};
  for (size_t i = 0; i < paths.size(); ++i) {
    const NameLook& look = looks[i];
    if (!look.status.ok()) throw UsageError{look.status.message()};
    if (look.kind == FileKind::kMissing) throw UsageError{"нет такого файла: " + paths[i]};
    if (look.kind != FileKind::kRegular) throw UsageError{"не файл: " + paths[i]};
  }
}

namespace {

bool optionsEnded = false;

// A name in one form for comparing: absolute (against `current`, the
// working directory), "." and ".." taken out by their text alone (nothing is
// looked up).
std::string NormalName(const std::string& path, const std::string& current) {
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(current) / p;
  return p.lexically_normal().generic_string();
}

std::string NormalName(const std::string& path) {
  return NormalName(path, FileSystem::Default().CurrentDirectory());
}

// A file the tools would take for a raster registration file or a
// workspace (LooksLikeToolFile). A layer the index wrote before is neither
// and may be written again.
bool LooksLikeToolFile(const std::string& path) {
  auto opened = FileSystem::Default().OpenForReading(path);
  return opened.ok() && planset::LooksLikeToolFile(*opened.value());
}

}  // namespace

OutputGuard::OutputGuard(const std::vector<std::string>& inputs) {
  // An archive's inputs are 100,000 files: they are looked at by a few
  // threads, each a range of them (the lists are sorted afterwards, so the
  // ranges' order does not matter), and the working directory is asked once.
  const std::string current = FileSystem::Default().CurrentDirectory();
  constexpr size_t kThreads = 4;
  constexpr size_t kPerThread = 2048;  // fewer inputs are not worth a thread
  const size_t threads = std::clamp<size_t>(
      std::min<size_t>(std::thread::hardware_concurrency(), inputs.size() / kPerThread), 1,
      kThreads);
  std::vector<std::vector<std::pair<uint64_t, uint64_t>>> ids(threads);
  std::vector<std::vector<std::string>> names(threads);
  std::atomic<bool> stopped{false};
  auto look = [&](size_t t) {
    const size_t from = inputs.size() * t / threads, to = inputs.size() * (t + 1) / threads;
    names[t].reserve(to - from);
    for (size_t i = from; i < to; ++i) {
      if (stopped.load(std::memory_order_relaxed) || StopRequested()) {
        stopped = true;
        return;
      }
      Result<FileInfo> info = FileSystem::Default().Stat(inputs[i]);
      if (info.ok() && info.value().kind != FileKind::kMissing) {
        ids[t].push_back({info.value().id.device, info.value().id.inode});
      }
      names[t].push_back(NormalName(inputs[i], current));
    }
  };
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(look, t);
  look(0);
  for (auto& h : helpers) h.join();
  if (stopped) throw Interrupted{};
  for (size_t t = 0; t < threads; ++t) {
    ids_.insert(ids_.end(), ids[t].begin(), ids[t].end());
    names_.insert(names_.end(), std::make_move_iterator(names[t].begin()),
                  std::make_move_iterator(names[t].end()));
  }
  std::sort(ids_.begin(), ids_.end());
  std::sort(names_.begin(), names_.end());
}

void OutputGuard::Check(const std::string& option, const std::string& output) const {
  Result<FileInfo> info = FileSystem::Default().Stat(output);
  if (!info.ok()) throw UsageError{option + ": " + info.status().message()};
  const FileInfo& f = info.value();
  const bool input =
      f.kind != FileKind::kMissing
          ? std::binary_search(ids_.begin(), ids_.end(), std::make_pair(f.id.device, f.id.inode))
          : std::binary_search(names_.begin(), names_.end(), NormalName(output));
  if (input) {
    throw UsageError{
        option + ": " + output +
        " - один из обрабатываемых файлов; он не будет перезаписан, ничего не сделано"};
  }
  if (f.kind == FileKind::kRegular && LooksLikeToolFile(output)) {
    throw UsageError{option + ": " + output +
                     " - файл регистрации или рабочий набор; он не будет перезаписан, ничего не "
                     "сделано"};
  }
}

void SetOptionsEnded(bool ended) { optionsEnded = ended; }

void WarnOptionLikeNames(const std::vector<std::string>& files, std::ostream& err) {
  if (optionsEnded) return;
  for (const auto& f : files) {
    if (!f.empty() && f[0] == '-') {
      err << "planset-cli: предупреждение: имя файла " << f
          << " начинается с \"-\" (чтобы оболочка не сделала из имён файлов ключи, ставьте "
             "\"--\" перед именами)\n";
    }
  }
}

}  // namespace planset::cli
