// The sheet map window on a directory of registration files: the time from
// "Показать" until the map of every sheet is drawn (the check in its thread,
// the list and the drawing, one paint), then a paint after each of ten zoom
// steps and of ten pan steps. Prints "load-seconds S", "sheets N",
// "problems N", "listed-seconds S" (until the problem list is full, which
// fills a part at a time), "longest-wait-seconds S" (the longest the window
// did not answer meanwhile), "zoom-paint-seconds S" and "pan-paint-seconds
// S" (medians of one step).
//
//   planset_bench_sheet_map [--recursive] DIR [SHOT.png]
//
// With --recursive the window's box for the directories below is ticked
// first (an archive of many directories).
//
// With SHOT.png, the window with its first problem selected is grabbed into
// that file (for looking at it under Xvfb), through the safe replace.
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/fs.h"
#include "ui/frm_sheet_map.h"
#include "ui/qt_file_dialog.h"
#include "ui/qt_prompter.h"
#include "ui/sheet_map_view.h"

using planset::ui::FrmSheetMap;
using planset::ui::SheetMapView;

namespace {

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool recursive = argc > 1 && std::strcmp(argv[1], "--recursive") == 0;
  if (recursive) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: planset_bench_sheet_map [--recursive] DIR [SHOT.png]\n");
    return 2;
  }
  planset::ui::QtPrompter prompter;
  planset::ui::QtFileDialog dialog;
  FrmSheetMap window(prompter, planset::FileSystem::Default(), dialog, [] { return std::nullopt; });
  window.resize(1200, 800);
  window.show();
  app.processEvents();
  auto* view = window.findChild<SheetMapView*>("mapView");
  if (recursive) {
    auto* box = window.findChild<QCheckBox*>("chkRecursive");
    if (box == nullptr) {
      std::fprintf(stderr, "planset_bench_sheet_map: no box chkRecursive\n");
      return 2;
    }
    box->setChecked(true);
  }

  QElapsedTimer clock;
  int status = 0;
  // The longest time the window did not answer from "Показать" until the
  // map is drawn and the problem list is full: the longest gap between two
  // turns of its event loop, a 5 ms timer running throughout.
  qint64 last = 0, longest = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  auto* problemList = window.findChild<QListWidget*>("lstProblems");
  QObject::connect(&window, &FrmSheetMap::loadFinished, [&] {
    view->viewport()->repaint();
    const double load = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (!window.report()) {
      status = 1;
      app.quit();
      return;
    }
    // The list fills a part at a time while the window answers.
    const size_t problems = window.report()->problems.size();
    while (static_cast<size_t>(problemList->count()) < problems) {
      app.processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double listed = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    tick.stop();
    {
      const qint64 now = clock.nsecsElapsed();
      longest = std::max(longest, now - last);
    }
    std::vector<double> zoom, pan;
    for (int i = 0; i < 10; ++i) {
      QElapsedTimer t;
      t.start();
      view->Zoom(i < 5 ? 1.6 : 1 / 1.6);
      view->viewport()->repaint();
      zoom.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
    }
    for (int i = 0; i < 10; ++i) {
      QElapsedTimer t;
      t.start();
      view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() +
                                            (i < 5 ? 40 : -40));
      view->viewport()->repaint();
      pan.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
    }
    std::printf(
        "load-seconds %.6f\nsheets %zu\nproblems %zu\nlisted-seconds %.6f\nlongest-wait-seconds "
        "%.6f\n"
        "zoom-paint-seconds %.6f\npan-paint-seconds %.6f\n",
        load, window.report()->sheets.size(), problems, listed, static_cast<double>(longest) / 1e9,
        MedianOf(zoom), MedianOf(pan));
    std::fflush(stdout);
    if (argc > 2) {
      auto* list = window.findChild<QListWidget*>("lstProblems");
      if (list->count() > 0) list->setCurrentRow(0);
      app.processEvents();
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      window.grab().save(&buffer, "PNG");
      planset::Status st = planset::WriteFileAtomically(
          argv[2], std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
      if (!st.ok()) status = 1;
    }
    app.quit();
  });
  QTimer::singleShot(0, [&] {
    clock.start();
    tick.start(5);
    window.Load(argv[1]);
  });
  app.exec();
  return status;
}
