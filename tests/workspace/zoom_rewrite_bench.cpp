// Rewriting a large workspace: time against a plain copy of the same file, and
// the peak memory of the process, which must not grow with the file.
//
//   planset_workspace_bench [layers]   (default 300000)

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/fs.h"
#include "core/prompter.h"
#include "core/textfile.h"
#include "workspace/temp_name.h"
#include "workspace/zoom_rewrite.h"
#include "workspace/zoom_scan.h"

namespace {

// Lets the rewrite run unattended: each message is answered kOk at once, so no time spent waiting
// for a person enters the measurement.
class SilentPrompter : public planset::Prompter {
 public:
  planset::Answer Show(const std::string&, const std::string& text, planset::Icon,
                       planset::Buttons) override {
    last = text;
    return planset::Answer::kOk;
  }
  std::string last;
};

// ru_maxrss is a high-water mark, in KiB on Linux. It never falls, so a later reading shows growth
// only where the earlier peak was exceeded.
long PeakKiB() {
  rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// The steady clock is not moved by changes to the system time, so the difference is true elapsed
// time.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  // atol gives 0 for text that is not a number, which makes a workspace without layers.
  long layers = argc > 1 ? std::atol(argv[1]) : 300000;
  namespace fs = std::filesystem;
  // The process id in the name keeps benches running at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("planset-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string workspace = (dir / "city.wor").string();
  std::string copy = (dir / "copy.wor").string();

  {
    planset::LineWriter w;
    if (!w.Create(workspace).ok()) return 1;
    w.WriteLine("!Workspace");
    w.WriteLine("!Version 600");
    w.WriteLine("!Charset WindowsCyrillic");
    // Each layer costs one table line here and four lines in the loop below, so the default 300000
    // layers make 1,500,000 lines besides the four fixed ones.
    for (long i = 1; i <= layers; ++i) {
      w.WriteLine("Open Table \"D:\\Scans\\1:500\\sheet_" + std::to_string(i) + ".TAB\" As sheet_" +
                  std::to_string(i) + " Interactive");
    }
    w.WriteLine("Set Map");
    for (long i = 1; i <= layers; ++i) {
      w.WriteLine("  Layer " + std::to_string(i));
      w.WriteLine("    Display Graphic");
      w.WriteLine("    Selectable Off");
      // Every layer has a zoom line, so the rewrite has one to replace in each block.
      w.WriteLine("    Zoom (0, 5) Units \"km\"");
    }
    if (!w.Close(false).ok()) return 1;
  }
  // Read after Close, when the writer's lines are in the file; a megabyte here is 1,000,000 bytes.
  double mb = static_cast<double>(fs::file_size(workspace)) / 1e6;
  // Taken once the workspace has been generated, so the memory used for writing it is already in
  // the baseline.
  long peakBefore = PeakKiB();

  auto t = std::chrono::steady_clock::now();
  fs::copy_file(workspace, copy, fs::copy_options::overwrite_existing);
  double copySeconds = Seconds(t);

  // The same copy line by line through the system's text files, forced to the
  // disk like the rewrite: what the rewrite adds is the zoom-line rule.
  t = std::chrono::steady_clock::now();
  {
    planset::LineReader in;
    planset::LineWriter out;
    if (!in.Open(workspace).ok() || !out.Create(copy).ok()) return 1;
    std::string line;
    while (in.Next(line)) out.WriteLine(line);
    // Closed inside the timed part, so the cost of forcing the data to the disk counts, as it does
    // for the rewrite.
    if (!out.Close(true).ok()) return 1;
  }
  double lineCopySeconds = Seconds(t);

  t = std::chrono::steady_clock::now();
  planset::ZoomScan scan = planset::ScanWorkspaceZoom(workspace);
  double scanSeconds = Seconds(t);

  SilentPrompter prompter;
  t = std::chrono::steady_clock::now();
  // Comes last because it replaces the workspace that the copies and the scan read. The temporary
  // name for city.wor is city_.wor, in the same directory as long as no directory name in the path
  // contains a dot.
  planset::ZoomRewriteResult r = planset::RewriteWorkspaceZoom(
      workspace, planset::WorkspaceTempName(workspace), "0", "2000", planset::ZoomAction::TurnOff,
      prompter);
  double rewriteSeconds = Seconds(t);
  long peakAfter = PeakKiB();

  std::printf("workspace: %ld layers, %.1f MB\n", layers, mb);
  std::printf("plain copy (copy_file, no sync):            %.3f s\n", copySeconds);
  std::printf("line copy (LineReader/LineWriter, sync):    %.3f s\n", lineCopySeconds);
  std::printf("ScanWorkspaceZoom:                          %.3f s (range %s)\n", scanSeconds,
              scan.range ? "found" : "none");
  std::printf("RewriteWorkspaceZoom (sync):                %.3f s, %d zoom lines, outcome %s\n",
              rewriteSeconds, r.count,
              r.outcome == planset::ZoomRewriteOutcome::Replaced ? "replaced" : "FAILED");
  std::printf("peak memory: %ld KiB before the scan and rewrite, %ld KiB after\n", peakBefore,
              peakAfter);

  // Runs for either outcome of the rewrite; the exit code then tells a calling script whether the
  // workspace was replaced.
  fs::remove_all(dir);
  return r.outcome == planset::ZoomRewriteOutcome::Replaced ? 0 : 1;
}
