// planset_bench_fil_dial_floor DIRECTORY COUNT: the floor of the file
// selection measurement, the least a Qt program does to show the rasters of a
// directory in a list: one listing of the directory by the pattern *.tif,
// sorted by name (QDir), put into a shown QListWidget with one insertion.
//
// Prints "fill-seconds S", from the start of the listing until the list
// holds COUNT entries; status 0, or 1 when it holds another number.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: planset_bench_fil_dial_floor DIRECTORY COUNT\n");
    return 2;
  }
  const int count = std::atoi(argv[2]);
  QListWidget list;
  list.setSelectionMode(QAbstractItemView::ExtendedSelection);
  list.show();
  QCoreApplication::processEvents();

  QElapsedTimer clock;
  clock.start();
  const QStringList names = QDir(QString::fromLocal8Bit(argv[1]))
                                .entryList({QStringLiteral("*.tif")}, QDir::Files, QDir::Name);
  list.addItems(names);
  const double fillSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  if (list.count() != count) {
    std::fprintf(stderr, "the list holds %d entries, not %d\n", list.count(), count);
    return 1;
  }
  std::printf("fill-seconds %.6f\n", fillSeconds);
  return 0;
}
