// The open and save dialogs of the window program: the system's filter text,
// letter case in patterns, and what each dialog returns.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/support/temp_dir.h"
#include "tests/support/when_shown.h"
#include "ui/qt_file_dialog.h"

using planset::testsupport::TempDir;
using planset::testsupport::WriteBytes;
using planset::ui::QtFileDialog;

namespace {

using planset::testsupport::kStateWait;

void WhenOpen(std::function<void(QFileDialog&)> act) {
  planset::testsupport::WhenShown<QFileDialog>(
      [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }, std::move(act));
}

// The names the dialog lists in its present directory.
QStringList Listed(QFileDialog& dialog) {
  auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
  QStringList names;
  if (view == nullptr) return names;
  QAbstractItemModel* model = view->model();
  const QModelIndex root = view->rootIndex();
  for (int i = 0; i < model->rowCount(root); ++i)
    names << model->index(i, 0, root).data().toString();
  names.sort();
  return names;
}

}  // namespace

class QtFileDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void filterTextBecomesTheDialogsFileTypes() {
    QCOMPARE(QtFileDialog::NameFilters("Файлы MapInfo(*.Tab) |*.Tab"),
             QStringLiteral("Файлы MapInfo(*.Tab) (*.Tab)"));
    QCOMPARE(QtFileDialog::NameFilters("Текст (*.txt)|*.txt;*.csv|Все файлы|*.*"),
             QStringLiteral("Текст (*.txt) (*.txt *.csv);;Все файлы (*.*)"));
  }

  void openListsEveryLetterCaseAndReturnsTheChosenPaths() {
    TempDir dir;
    for (const char* name : {"A.TAB", "b.tab", "c.Tab", "d.tif"}) WriteBytes(dir.Path(name), "x");
    QtFileDialog dialogs;
    QStringList listed;
    QString title;
    WhenOpen([&](QFileDialog& d) {
      title = d.windowTitle();
      d.setDirectory(QString::fromStdString(dir.path()));
      // The dialog lists its directory in a thread of its own.
      QTRY_VERIFY_WITH_TIMEOUT(Listed(d).size() >= 3, kStateWait);
      listed = Listed(d);
      // Two names typed in the name box, as the dialog writes a multiple
      // selection, c.Tab chosen first; OK once the dialog has taken them.
      auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name != nullptr);
      name->setText(QStringLiteral("\"c.Tab\" \"A.TAB\""));
      // The dialog's own list is in Qt's form ("/" on every system).
      QTRY_COMPARE_WITH_TIMEOUT(
          d.selectedFiles(),
          (QStringList{QDir::fromNativeSeparators(QString::fromStdString(dir.Path("c.Tab"))),
                       QDir::fromNativeSeparators(QString::fromStdString(dir.Path("A.TAB")))}),
          kStateWait);
      static_cast<QDialog&>(d).accept();  // the dialog's own OK
    });
    const auto paths = dialogs.Open("Файлы регистрации", "Файлы MapInfo(*.Tab) |*.Tab", true);
    QCOMPARE(title, QStringLiteral("Файлы регистрации"));
    QCOMPARE(listed, (QStringList{"A.TAB", "b.tab", "c.Tab"}));
    QCOMPARE(paths, (std::vector<std::string>{dir.Path("c.Tab"), dir.Path("A.TAB")}));

    WhenOpen([](QFileDialog& d) { d.reject(); });
    QVERIFY(dialogs.Open("Файлы регистрации", "Файлы MapInfo(*.Tab) |*.Tab", false).empty());
  }

  void saveAsksNothingBeforeReplacing() {
    TempDir dir;
    WriteBytes(dir.Path("catalog.txt"), "old");
    QtFileDialog dialogs;
    bool confirms = true;
    QString title;
    WhenOpen([&](QFileDialog& d) {
      title = d.windowTitle();
      confirms = !d.testOption(QFileDialog::DontConfirmOverwrite);
      // The dialog lists its directory in a thread of its own, and its OK
      // takes the name in its name box (selectFile leaves the box as it is
      // once the box has the focus, which comes when the window is
      // activated): the directory listed, the name typed, OK once the
      // dialog has taken the name.
      d.setDirectory(QString::fromStdString(dir.path()));
      QTRY_VERIFY_WITH_TIMEOUT(Listed(d).contains(QStringLiteral("catalog.txt")), kStateWait);
      auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name != nullptr);
      name->setText(QStringLiteral("catalog.txt"));
      QTRY_COMPARE_WITH_TIMEOUT(
          d.selectedFiles(),
          QStringList{QDir::fromNativeSeparators(QString::fromStdString(dir.Path("catalog.txt")))},
          kStateWait);
      static_cast<QDialog&>(d).accept();  // the dialog's own OK
    });
    QCOMPARE(dialogs.Save("Каталог", "Текст (*.txt)|*.txt"), dir.Path("catalog.txt"));
    QCOMPARE(title, QStringLiteral("Каталог"));
    QVERIFY(!confirms);
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    WhenOpen([](QFileDialog& d) { d.reject(); });
    QCOMPARE(dialogs.Save("Каталог", "Текст (*.txt)|*.txt"), std::string());
  }

  // A name typed without an extension gets the chosen filter's, so that the
  // re-registration's "*.txt" shows the catalog.
  void aNameWithoutExtensionGetsTheChosenFilters_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("saved");
    QTest::newRow("txt") << QStringLiteral("каталог") << 0 << QStringLiteral("каталог.txt");
    QTest::newRow("doc") << QStringLiteral("каталог") << 1 << QStringLiteral("каталог.doc");
    QTest::newRow("all files") << QStringLiteral("каталог") << 2 << QStringLiteral("каталог");
    QTest::newRow("own extension")
        << QStringLiteral("каталог.csv") << 0 << QStringLiteral("каталог.csv");
  }
  void aNameWithoutExtensionGetsTheChosenFilters() {
    QFETCH(QString, typed);
    QFETCH(int, filter);
    QFETCH(QString, saved);
    TempDir dir;
    QtFileDialog dialogs;
    // The dialog's own list is in Qt's form ("/" on every system).
    const QString whole =
        QDir::fromNativeSeparators(QString::fromStdString(dir.Path(typed.toStdString())));
    WhenOpen([&](QFileDialog& d) {
      // As above: the name typed in the name box, OK once the dialog has it.
      d.setDirectory(QString::fromStdString(dir.path()));
      d.selectNameFilter(d.nameFilters().at(filter));
      auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name != nullptr);
      name->setText(typed);
      QTRY_COMPARE_WITH_TIMEOUT(d.selectedFiles(), QStringList{whole}, kStateWait);
      static_cast<QDialog&>(d).accept();
    });
    QCOMPARE(
        QString::fromStdString(dialogs.Save(
            "Каталог", "Текстовые (*.txt) |*.Txt|Текстовые (*.doc) |*.doc|Все файлы (*.*) |*.*")),
        QString::fromStdString(dir.Path(saved.toStdString())));
  }
};

QTEST_MAIN(QtFileDialogTest)
#include "qt_file_dialog_test.moc"
