// planset_bench_fil_dial DIRECTORY COUNT: the file selection window over a
// directory of many rasters. The window is made and shown in mode 1
// (rasters) as the main window opens it, on the volumes of this system; then
// the directory tree is moved to DIRECTORY, as the operator's click does, and
// the time is taken from that click until the file list `filfile` holds
// COUNT entries (checked after the click and then on every turn of the event
// loop, so a list filled in the background would be waited for too).
//
// With a third argument "path" the directory is typed into the path box
// txtPath and Enter pressed instead, and the program goes on until the
// directory tree has read the directory and those above it too (no listing
// of its model under way),
// noting the longest time the window did not answer (the longest gap between
// two turns of its event loop, a 5 ms timer running throughout).
//
// Prints "open-seconds S" (making and showing the window),
// "fill-seconds S" and, with "path", "settle-seconds S" and
// "longest-wait-seconds S" on standard output; status 0, or 1 when the list
// does not get COUNT entries within 60 s (or the tree does not settle).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/file_selection.h"
#include "core/prompter.h"
#include "ui/directory_tree_model.h"
#include "ui/frm_fil_dial.h"

namespace {

// Answers every message with its first button; the run shows none.
class QuietPrompter : public planset::Prompter {
 public:
  planset::Answer Show(const std::string&, const std::string& text, planset::Icon,
                       planset::Buttons buttons) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    return buttons == planset::Buttons::kOk ? planset::Answer::kOk : planset::Answer::kYes;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "path")) {
    std::fprintf(stderr, "usage: planset_bench_fil_dial DIRECTORY COUNT [path]\n");
    return 2;
  }
  const QString directory = QString::fromLocal8Bit(argv[1]);
  const int count = std::atoi(argv[2]);

  QElapsedTimer clock;
  clock.start();
  planset::FileSelection selection;
  QuietPrompter prompter;
  planset::ui::FrmFilDial dialog(selection, prompter, planset::FileSystem::Default());
  dialog.ShowWithoutWaiting(planset::DialogMode::kRasters);
  QCoreApplication::processEvents();
  const double openSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

  auto* tree = dialog.findChild<QTreeView*>("dirDir");
  auto* list = dialog.findChild<QListWidget*>("filfile");
  auto* model = tree ? qobject_cast<planset::ui::DirectoryTreeModel*>(tree->model()) : nullptr;
  if (!list || !model) {
    std::fprintf(stderr, "the window has no dirDir tree over a directory model or no filfile\n");
    return 1;
  }
  if (argc == 4) {
    // Through the path box: the tree is not asked for the directory first.
    auto* box = dialog.findChild<QLineEdit*>("txtPath");
    if (!box) {
      std::fprintf(stderr, "the window has no txtPath\n");
      return 1;
    }
    bool loaded = false;
    QObject::connect(model, &planset::ui::DirectoryTreeModel::directoryLoaded,
                     [&](const QString& path) {
                       if (QDir::cleanPath(path) == QDir::cleanPath(directory)) loaded = true;
                     });
    double fillSeconds = -1;
    qint64 last = 0, longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      longest = std::max(longest, now - last);
      last = now;
      if (fillSeconds < 0 && list->count() == count) fillSeconds = static_cast<double>(now) / 1e9;
      if (fillSeconds >= 0 && loaded && !model->listing()) {
        std::printf(
            "open-seconds %.6f\nfill-seconds %.6f\nsettle-seconds %.6f\nlongest-wait-seconds "
            "%.6f\n",
            openSeconds, fillSeconds, static_cast<double>(now) / 1e9,
            static_cast<double>(longest) / 1e9);
        std::fflush(stdout);
        QCoreApplication::exit(0);
      } else if (clock.elapsed() > 600000) {
        std::fprintf(stderr, "the list holds %d entries, not %d; the tree %s\n", list->count(),
                     count, loaded ? "has read the directory" : "has not read the directory");
        QCoreApplication::exit(1);
      }
    });
    box->setFocus();
    box->setText(directory);
    clock.restart();
    tick.start(5);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    if (list->count() == count) fillSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    return QApplication::exec();
  }

  QModelIndex index = model->IndexOf(QDir::cleanPath(QDir::fromNativeSeparators(directory)));
  if (!index.isValid()) {
    std::fprintf(stderr, "the tree does not offer %s\n", argv[1]);
    return 1;
  }

  clock.restart();
  tree->setCurrentIndex(index);
  auto done = [&] {
    const double fillSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::printf("open-seconds %.6f\nfill-seconds %.6f\n", openSeconds, fillSeconds);
    std::fflush(stdout);
  };
  if (list->count() == count) {
    done();
    return 0;
  }
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (list->count() == count) {
      done();
      QCoreApplication::exit(0);
    } else if (clock.elapsed() > 60000) {
      std::fprintf(stderr, "the list holds %d entries, not %d\n", list->count(), count);
      QCoreApplication::exit(1);
    }
  });
  poll.start(0);
  return QApplication::exec();
}
