#include "ui/frm_fil_dial.h"

#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "forms/file_dialog_rules.h"
#include "forms/remembered_directories.h"
#include "ui/directory_tree_model.h"
#include "ui/utf8_text.h"
#include "ui_frm_fil_dial.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace planset::ui {

namespace {

// Directories are kept in Qt's form ("/" separators, no trailing separator
// except at a root) and shown and handed on with the system's separators.
QString QtPath(const QString& path) { return QDir::cleanPath(QDir::fromNativeSeparators(path)); }
std::string NativeText(const QString& qtPath) {
  return QDir::toNativeSeparators(qtPath).toStdString();
}

// Enter in the path box moves the tree; it does not confirm the dialog.
class EnterFilter : public QObject {
 public:
  EnterFilter(QObject* parent, std::function<void()> onEnter)
      : QObject(parent), onEnter_(std::move(onEnter)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        onEnter_();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onEnter_;
};

}  // namespace

struct FrmFilDial::Private {
  Private(FrmFilDial* dialog, FileSelection& s, Prompter& p, FileSystem& f, VolumeLister l)
      : q(dialog), selection(s), prompter(p), fs(&f), volumes(std::move(l)) {}

  FrmFilDial* q;
  Ui::FrmFilDial* ui = nullptr;
  FileSelection& selection;
  Prompter& prompter;
  FileSystem* fs;
  VolumeLister volumes;
  // The path label's whole text (the label may show it shortened at its start).
  QString pathText;

  DirectoryTreeModel* dirModel = nullptr;

  DialogMode mode = DialogMode::kNone;
  QString volumeRoot;     // the volume the tree shows
  QString lastGoodDrive;  // the root of the last drive changed to successfully
  QString directory;      // the directory the file list shows
  QString pattern;        // the pattern chosen last; empty while none
  // What the file list holds now, so that showing the same again keeps the
  // operator's selection.
  bool listed = false;
  QString listedDirectory;
  QString listedPattern;
  // A listing of many files is matched and sorted in `sorting`, away from
  // the window; its outcome is taken only when nothing was listed since.
  unsigned listGeneration = 0;
  bool filling = false;
  QString focusWhenFilled;  // a file typed into the path box, put in focus once listed
  // The directory last shown on each volume, where a drive change returns to.
  std::map<QString, QString> volumeDirectory;
  bool movingTree = false;
  int removingRows = 0;
  bool placed = false;
  // The directories remembered across program starts, and the modes used in
  // this run (the remembered directory of a mode is gone to at its first).
  std::string rememberedFile;
  RememberedDirectories remembered;
  std::set<DialogMode> modesUsed;

  void Load();
  void Activate(DialogMode newMode);
  void RefreshVolumes();
  // Whether `path` (Qt's form) names a directory, asked of the file layer.
  bool IsDirectoryPath(const QString& path) const {
    return PathKind(*fs, path.toStdString()) == FileKind::kDirectory;
  }
  bool CanRead(const QString& root) const;
  void ChooseDrive(const QString& root);
  void UseVolumeTree(const QString& root);
  QString VolumeOf(const QString& path) const;
  void GoTo(const QString& path);
  void GoToTyped();
  void GoToRecent(int index);
  void FillRecent();
  void Remember();
  void ShowDirectory(const QString& path);
  void TreeMoved(const QModelIndex& current);
  void KeepExistingDirectory();
  void CheckDirectoryStillThere();
  bool DirectoryStillThereForOk();
  bool ChosenFilesStillThereForOk();
  void ChoosePattern(int index);
  void RefillList();
  void FillList(std::vector<std::string> names, QStringList items);
  void FocusFile(const QString& name);
  void StopFilling();
  std::string FocusedName() const;
  void UpdatePathLabel();
  void FileClicked();
  void ConfirmOk();
  void WriteRecord();
  void EmptyPatterns();
  void Say(const DialogMessage& m) { prompter.Show(m.title, m.text, m.icon, m.buttons); }

  // Last: destroyed first, waiting for a sort under way.
  QThreadPool sorting;
};

void FrmFilDial::Private::Load() {
  q->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The path label is two lines high whatever it shows: a long name wraps
  // inside it, and nothing above the list changes height on a click.
  {
    QLabel* l = ui->lblPath;
    l->setFixedHeight(2 * l->fontMetrics().lineSpacing() + 2 * l->margin() + 2 * l->frameWidth());
  }
  q->setFixedSize(q->size());
  q->layout()->activate();  // the label's width is known before the first show

  dirModel = new DirectoryTreeModel(*fs, q);
  // When a directory vanishes from the disk the tree moves its current entry
  // to a neighbour; that is no choice of the operator's. Connected before the
  // view is, so the flag is up before the tree reports the move.
  QObject::connect(dirModel, &QAbstractItemModel::rowsAboutToBeRemoved, q,
                   [this] { ++removingRows; });
  QObject::connect(dirModel, &QAbstractItemModel::rowsRemoved, q, [this] {
    if (--removingRows == 0 && !movingTree) KeepExistingDirectory();
  });
  ui->dirDir->setModel(dirModel);
  // A long directory name widens the column and the tree scrolls sideways:
  // the column is fitted to the names shown whenever the tree changes.
  ui->dirDir->header()->setStretchLastSection(false);
  ui->dirDir->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto fitColumn = [this] {
    QTimer::singleShot(0, q, [this] { ui->dirDir->resizeColumnToContents(0); });
  };
  QObject::connect(ui->dirDir, &QTreeView::expanded, q, fitColumn);
  QObject::connect(ui->dirDir, &QTreeView::collapsed, q, fitColumn);
  QObject::connect(dirModel, &QAbstractItemModel::rowsInserted, q, fitColumn);
  QObject::connect(dirModel, &QAbstractItemModel::layoutChanged, q, fitColumn);
  // A directory removed while it is shown gives way to its nearest existing
  // parent: one look at it a second while the window is open (in the
  // tree's thread, so that a share gone away does not hold the window).
  auto* watch = new QTimer(q);
  watch->setInterval(1000);
  QObject::connect(watch, &QTimer::timeout, q, [this] { CheckDirectoryStillThere(); });
  QObject::connect(dirModel, &DirectoryTreeModel::directoryGone, q, [this](const QString& path) {
    if (path == directory) KeepExistingDirectory();
  });
  watch->start();

  ui->txtPath->installEventFilter(new EnterFilter(q, [this] { GoToTyped(); }));
  QObject::connect(ui->cboRecent, &QComboBox::activated, q, [this](int i) { GoToRecent(i); });

  QObject::connect(ui->drvDrive, &QComboBox::currentIndexChanged, q, [this](int i) {
    if (i >= 0) ChooseDrive(ui->drvDrive->itemData(i).toString());
  });
  QObject::connect(ui->cboFilFilter, &QComboBox::currentIndexChanged, q,
                   [this](int i) { ChoosePattern(i); });
  QObject::connect(ui->dirDir->selectionModel(), &QItemSelectionModel::currentChanged, q,
                   [this](const QModelIndex& current) { TreeMoved(current); });
  // Directories are read in the background; once one on the way to the
  // current directory has come in, the current one is brought into view again.
  QObject::connect(dirModel, &DirectoryTreeModel::directoryLoaded, q, [this](const QString& path) {
    const QString loaded = QtPath(path);
    if (directory == loaded || directory.startsWith(loaded.endsWith('/') ? loaded : loaded + '/')) {
      // After the model has sorted what it read.
      QTimer::singleShot(0, q, [this] { ui->dirDir->scrollTo(ui->dirDir->currentIndex()); });
    }
  });
  QObject::connect(ui->filfile, &QListWidget::itemClicked, q, [this] { FileClicked(); });
  // Moving the selection with the keyboard counts as a click, as it does for
  // the mouse; the list's own refills run with its signals blocked.
  QObject::connect(ui->filfile, &QListWidget::itemSelectionChanged, q,
                   [this] { selection.FileYes = true; });
  QObject::connect(ui->filfile, &QListWidget::currentItemChanged, q, [this] { UpdatePathLabel(); });
  QObject::connect(ui->filfile, &QListWidget::itemDoubleClicked, q, [this] {
    FileClicked();
    ConfirmOk();
  });
  QObject::connect(ui->cmdOK, &QPushButton::clicked, q, [this] { ConfirmOk(); });
  QObject::connect(ui->cmdCancel, &QPushButton::clicked, q, [this] { q->reject(); });

  // At load everything stands at the root of the system volume; `d` stays
  // empty until the first drive change.
  lastGoodDrive = QtPath(QDir::rootPath());
  RefreshVolumes();
  UseVolumeTree(lastGoodDrive);
  ShowDirectory(lastGoodDrive);
  ui->lblPath->clear();
  pathText.clear();
}

void FrmFilDial::Private::RefreshVolumes() {
  QSignalBlocker block(ui->drvDrive);
  ui->drvDrive->clear();
  for (const VolumeInfo& v : volumes ? volumes() : std::vector<VolumeInfo>{}) {
    QString root = QtPath(FromUtf8(v.root));
    if (ui->drvDrive->findData(root) >= 0) continue;
    QString text = QDir::toNativeSeparators(root);
    if (!v.name.empty() && v.name != v.root) text += "  [" + FromUtf8(v.name) + "]";
    ui->drvDrive->addItem(text, root);
  }
  // The drive in use stays offered even when it has gone from the system.
  if (ui->drvDrive->findData(lastGoodDrive) < 0) {
    ui->drvDrive->addItem(QDir::toNativeSeparators(lastGoodDrive), lastGoodDrive);
  }
  ui->drvDrive->setCurrentIndex(ui->drvDrive->findData(lastGoodDrive));
}

bool FrmFilDial::Private::CanRead(const QString& root) const {
  if (volumes) {
    for (const VolumeInfo& v : volumes()) {
      if (QtPath(FromUtf8(v.root)) == root && !v.ready) return false;
    }
  }
  // A directory the layer can list (its entries readable).
  return IsDirectoryPath(root) && fs->List(root.toStdString()).ok();
}

void FrmFilDial::Private::ChooseDrive(const QString& root) {
  if (CanRead(root)) {
    selection.d = NativeText(root);
    lastGoodDrive = root;
    auto it = volumeDirectory.find(root);
    QString target = it != volumeDirectory.end() ? it->second : root;
    if (!IsDirectoryPath(target)) target = root;
    UseVolumeTree(root);
    ShowDirectory(target);
    return;
  }
  // The selectors go back to the last good drive, at its root, and the
  // dialog stays usable there.
  selection.d = NativeText(lastGoodDrive);
  {
    QSignalBlocker block(ui->drvDrive);
    ui->drvDrive->setCurrentIndex(ui->drvDrive->findData(lastGoodDrive));
  }
  UseVolumeTree(lastGoodDrive);
  ShowDirectory(lastGoodDrive);
  Say(DriveNotReadyMessage());
}

void FrmFilDial::Private::UseVolumeTree(const QString& root) {
  movingTree = true;
  volumeRoot = root;
  dirModel->SetRoot(root);
  ui->dirDir->setRootIndex(QModelIndex());
  ui->dirDir->expand(dirModel->IndexOf(root));
  movingTree = false;
}

QString FrmFilDial::Private::VolumeOf(const QString& path) const {
  QString best;
  for (int i = 0; i < ui->drvDrive->count(); ++i) {
    const QString root = ui->drvDrive->itemData(i).toString();
    const QString prefix = root.endsWith('/') ? root : root + '/';
    if ((path == root || path.startsWith(prefix)) && root.size() > best.size()) best = root;
  }
  return best.isEmpty() ? QtPath(QStorageInfo(path).rootPath()) : best;
}

void FrmFilDial::Private::GoTo(const QString& path) {
  const QString root = VolumeOf(path);
  if (root != volumeRoot) {
    // Another volume, as if chosen in the drive selector.
    {
      QSignalBlocker block(ui->drvDrive);
      if (ui->drvDrive->findData(root) < 0)
        ui->drvDrive->addItem(QDir::toNativeSeparators(root), root);
      ui->drvDrive->setCurrentIndex(ui->drvDrive->findData(root));
    }
    lastGoodDrive = root;
    selection.d = NativeText(root);
    UseVolumeTree(root);
  }
  ShowDirectory(path);
}

void FrmFilDial::Private::GoToTyped() {
  const QString typed = ui->txtPath->text().trimmed();
  if (typed.isEmpty()) return;
  QString path = QDir::fromNativeSeparators(typed);
  if (path == "~" || path.startsWith("~/")) path = QDir::homePath() + path.mid(1);
  if (QDir::isRelativePath(path)) path = directory + '/' + path;
  path = QtPath(path);
  const FileKind kind = PathKind(*fs, path.toStdString());
  if (kind == FileKind::kDirectory) {
    GoTo(path);
    return;
  }
  if (kind == FileKind::kRegular) {
    // The file's directory, with the file in focus as after a click (when
    // the pattern lists it).
    // `path` is absolute and clean: its directory is the part before its
    // last "/".
    GoTo(QtPath(path + "/.."));
    FocusFile(path.mid(path.lastIndexOf('/') + 1));
    return;
  }
  Say(PathNotFoundMessage(typed.toStdString()));
}

void FrmFilDial::Private::GoToRecent(int index) {
  if (index < 0) return;
  const QString path = ui->cboRecent->itemData(index).toString();
  {
    QSignalBlocker block(ui->cboRecent);
    ui->cboRecent->setCurrentIndex(-1);
  }
  if (IsDirectoryPath(path)) {
    GoTo(path);
  } else {
    Say(PathNotFoundMessage(NativeText(path)));
  }
}

void FrmFilDial::Private::FillRecent() {
  QSignalBlocker block(ui->cboRecent);
  ui->cboRecent->clear();
  for (const std::string& dir : remembered.recent) {
    const QString path = QtPath(FromUtf8(dir));
    ui->cboRecent->addItem(QDir::toNativeSeparators(path), path);
  }
  ui->cboRecent->setCurrentIndex(-1);
}

void FrmFilDial::Private::Remember() {
  RememberDirectory(remembered, mode, NativeText(directory));
  FillRecent();
  if (rememberedFile.empty()) return;
  // A convenience only: a file that cannot be written is not reported.
  (void)SaveRememberedDirectories(*fs, rememberedFile, remembered);
}

void FrmFilDial::Private::ShowDirectory(const QString& path) {
  directory = path;
  {
    QSignalBlocker block(ui->txtPath);
    ui->txtPath->setText(QDir::toNativeSeparators(path));
  }
  volumeDirectory[volumeRoot] = path;
  selection.directory = NativeText(path);
  // The list first: its listing gives the tree the directory's entries too.
  RefillList();
  QModelIndex index = dirModel->IndexOf(path);
  if (index.isValid()) {
    movingTree = true;
    ui->dirDir->setCurrentIndex(index);
    ui->dirDir->expand(index);
    ui->dirDir->scrollTo(index);
    movingTree = false;
  }
  UpdatePathLabel();
}

void FrmFilDial::Private::TreeMoved(const QModelIndex& current) {
  if (movingTree || removingRows > 0 || !current.isValid()) return;
  QString path = dirModel->PathOf(current);
  if (path != directory) ShowDirectory(path);
}

void FrmFilDial::Private::CheckDirectoryStillThere() {
  if (!q->isVisible() || directory.isEmpty()) return;
  dirModel->CheckDirectory(directory);
}

// OK looks at once, in this thread: the files it would confirm are in the
// directory shown, and a run is about to read them. False when the directory
// had gone and its parent is shown now.
bool FrmFilDial::Private::DirectoryStillThereForOk() {
  if (directory.isEmpty()) return true;
  Result<FileInfo> stat = fs->Stat(directory.toStdString());
  if (stat.ok() && stat.value().kind == FileKind::kDirectory) return true;
  KeepExistingDirectory();
  return false;
}

// The files OK would confirm (those selected and the one in focus) are
// still in the directory shown: one listing of it. When another program has
// removed one meanwhile, or the directory can no longer be listed, nothing
// is confirmed and the list is read again (the directory's parent shown if
// it has gone): the operator sees what is there and chooses again. On
// Windows a directory removed while a handle to it is open (the look a
// click starts, the tree's reading) may still be found by the look above
// until that handle closes; its files are gone at once, and a moment later
// the directory itself.
bool FrmFilDial::Private::ChosenFilesStillThereForOk() {
  std::vector<std::string> chosen;
  for (const QModelIndex& i : ui->filfile->selectionModel()->selectedIndexes()) {
    if (i.row() >= 0 && static_cast<size_t>(i.row()) < selection.entries.size()) {
      chosen.push_back(selection.entries[static_cast<size_t>(i.row())].name);
    }
  }
  if (std::string focused = FocusedName(); !focused.empty()) chosen.push_back(std::move(focused));
  if (chosen.empty()) return true;
  DirectoryListing listing = ListDirectory(directory.toStdString(), *fs);
  std::sort(listing.files.begin(), listing.files.end());
  auto there = [&listing](const std::string& name) {
    return std::binary_search(listing.files.begin(), listing.files.end(), name);
  };
  if (listing.listed && std::all_of(chosen.begin(), chosen.end(), there)) return true;
  listed = false;
  KeepExistingDirectory();  // lists the parent when the directory has gone
  RefillList();
  UpdatePathLabel();
  return false;
}

void FrmFilDial::Private::KeepExistingDirectory() {
  if (IsDirectoryPath(directory)) {
    QModelIndex index = dirModel->IndexOf(directory);
    if (index.isValid() && index != ui->dirDir->currentIndex()) {
      movingTree = true;
      ui->dirDir->setCurrentIndex(index);
      movingTree = false;
    }
    return;
  }
  // The directory shown has gone: its nearest existing parent is shown.
  QString path = directory;
  while (path != volumeRoot && !IsDirectoryPath(path)) {
    QString up = QtPath(path + "/..");
    if (up == path) break;
    path = up;
  }
  ShowDirectory(path);
}

void FrmFilDial::Private::ChoosePattern(int index) {
  if (index < 0) return;  // the selector was emptied: the list stays as it is
  pattern = ui->cboFilFilter->itemText(index);
  selection.A = pattern.toStdString();
  RefillList();
  UpdatePathLabel();
}

// Above this many names matching the pattern they are sorted and made into
// the list's texts in a thread, so that the window answers while a
// directory of 100,000 rasters is put in order; up to it the list is filled
// at once.
constexpr size_t kFilesSortedAtOnce = 10000;

void FrmFilDial::Private::RefillList() {
  if (listed && listedDirectory == directory && listedPattern == pattern) return;
  listed = true;
  listedDirectory = directory;
  listedPattern = pattern;
  ++listGeneration;
  filling = false;
  focusWhenFilled.clear();

  // One listing of the directory, one filter and sort pass, one insertion.
  // The same listing gives the tree the directory's subdirectories. A
  // directory that cannot be listed gives no names and so an empty list.
  std::vector<std::string> files;
  if (!pattern.isEmpty()) {
    DirectoryListing listing = ListDirectory(directory.toStdString(), *fs);
    if (listing.listed) {
      // Entries the tree drops here are not the operator's move.
      movingTree = true;
      dirModel->SetListing(directory, listing.directories);
      movingTree = false;
    }
    files = std::move(listing.files);
  }
  const std::string p = pattern.toStdString();
  std::erase_if(files, [&p](const std::string& n) { return !MatchesPattern(n, p); });
  if (files.size() <= kFilesSortedAtOnce) {
    std::vector<std::string> names = ListedNames(std::move(files), p);
    QStringList items;
    items.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& n : names) items.push_back(FromUtf8(n));
    FillList(std::move(names), std::move(items));
    return;
  }
  // Empty until the sorted names come.
  FillList({}, {});
  filling = true;
  const unsigned generation = listGeneration;
  sorting.start([this, generation, files = std::move(files), p]() mutable {
    std::vector<std::string> names = ListedNames(std::move(files), p);
    QStringList items;
    items.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& n : names) items.push_back(FromUtf8(n));
    QMetaObject::invokeMethod(
        q,
        [this, generation, names = std::move(names), items = std::move(items)]() mutable {
          if (generation != listGeneration) return;  // listed again since
          filling = false;
          FillList(std::move(names), std::move(items));
          if (!focusWhenFilled.isEmpty()) FocusFile(std::exchange(focusWhenFilled, QString()));
          UpdatePathLabel();
        },
        Qt::QueuedConnection);
  });
}

void FrmFilDial::Private::FillList(std::vector<std::string> names, QStringList items) {
  selection.entries.clear();
  selection.entries.reserve(names.size());
  for (std::string& n : names) selection.entries.push_back({std::move(n), false});
  QSignalBlocker block(ui->filfile);
  ui->filfile->clear();
  ui->filfile->addItems(items);
  ui->filfile->setCurrentItem(nullptr);
}

// The window closes while the names are being put in order: they are not
// put into the list (nor into the record the caller now reads) when they
// come, and the directory is listed anew at the next showing.
void FrmFilDial::Private::StopFilling() {
  if (!filling) return;
  filling = false;
  ++listGeneration;
  listed = false;
  focusWhenFilled.clear();
}

void FrmFilDial::Private::FocusFile(const QString& name) {
  if (filling) {
    focusWhenFilled = name;
    return;
  }
  // As after a click, when the pattern lists it.
  const QList<QListWidgetItem*> found = ui->filfile->findItems(name, Qt::MatchExactly);
  if (!found.isEmpty()) {
    ui->filfile->setCurrentItem(found.front());
    FileClicked();
  }
}

std::string FrmFilDial::Private::FocusedName() const {
  const QListWidgetItem* item = ui->filfile->currentItem();
  return item ? item->text().toStdString() : std::string();
}

void FrmFilDial::Private::UpdatePathLabel() {
  std::string label =
      PathLabelText(NativeText(directory), FocusedName(), QDir::separator().toLatin1());
  pathText = FromUtf8(label);
  // A path longer than the label's two lines shows its end, where the file
  // name is, after an ellipsis; the whole of it is in the tooltip.
  QLabel* l = ui->lblPath;
  // Measured as the label itself lays the text out.
  auto fits = [l](const QString& t) {
    l->setText(t);
    return l->heightForWidth(l->width()) <= l->height();
  };
  QString shown = pathText;
  if (!fits(shown)) {
    qsizetype lo = 1, hi = pathText.size();  // the fewest characters dropped from the start
    while (lo < hi) {
      const qsizetype mid = (lo + hi) / 2;
      if (fits(QChar(0x2026) + pathText.mid(mid)))
        hi = mid;
      else
        lo = mid + 1;
    }
    shown = QChar(0x2026) + pathText.mid(lo);
  }
  l->setText(shown);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  l->setToolTip(pathText);
}

void FrmFilDial::Private::FileClicked() {
  CheckDirectoryStillThere();  // a click also has the directory looked at
  selection.FileYes = true;
  UpdatePathLabel();
}

void FrmFilDial::Private::WriteRecord() {
  selection.directory = NativeText(directory);
  for (FileEntry& e : selection.entries) e.selected = false;
  const QModelIndexList chosen = ui->filfile->selectionModel()->selectedIndexes();
  for (const QModelIndex& i : chosen) {
    if (i.row() >= 0 && static_cast<size_t>(i.row()) < selection.entries.size()) {
      selection.entries[static_cast<size_t>(i.row())].selected = true;
    }
  }
}

void FrmFilDial::Private::EmptyPatterns() {
  QSignalBlocker block(ui->cboFilFilter);
  ui->cboFilFilter->clear();
}

void FrmFilDial::Private::ConfirmOk() {
  // The files chosen went with their directory: the parent is shown to
  // choose again.
  if (!DirectoryStillThereForOk()) return;
  if (auto refusal = OkRefusal(selection)) {
    Say(*refusal);
    return;
  }
  if (!ChosenFilesStillThereForOk()) return;
  WriteRecord();
  StopFilling();
  ConfirmSelection(selection, pathText.toStdString(), FocusedName());
  Remember();
  EmptyPatterns();
  q->QDialog::accept();
  emit q->confirmed(mode);
}

void FrmFilDial::Private::Activate(DialogMode newMode) {
  mode = newMode;
  RefreshVolumes();
  // Directories made or removed while the window was hidden show.
  if (placed) dirModel->RereadListed();
  const std::vector<std::string> patterns = PatternsForMode(mode);
  {
    QSignalBlocker block(ui->cboFilFilter);
    ui->cboFilFilter->clear();
    for (const std::string& p : patterns) ui->cboFilFilter->addItem(FromUtf8(p));
  }
  if (patterns.empty()) {
    pattern.clear();
    RefillList();
    UpdatePathLabel();
  } else {
    ui->cboFilFilter->setCurrentIndex(0);
    ChoosePattern(0);
  }
  if (modesUsed.insert(mode).second) {
    auto it = remembered.lastByMode.find(mode);
    if (it != remembered.lastByMode.end()) {
      const QString path = QtPath(FromUtf8(it->second));
      if (path != directory && IsDirectoryPath(path)) GoTo(path);
    }
  }
  if (!placed) {
    placed = true;
    QScreen* screen =
        q->parentWidget() ? q->parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) q->move(screen->availableGeometry().center() - q->rect().center());
    ui->drvDrive->setFocus();
  }
}

FrmFilDial::FrmFilDial(FileSelection& selection, Prompter& prompter, FileSystem& files,
                       QWidget* parent)
    : FrmFilDial(
          selection, prompter, files, [&files] { return MountedVolumes(files); }, parent) {}

FrmFilDial::FrmFilDial(FileSelection& selection, Prompter& prompter, FileSystem& files,
                       VolumeLister volumes, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::FrmFilDial>()),
      d_(std::make_unique<Private>(this, selection, prompter, files, std::move(volumes))) {
  ui_->setupUi(this);
  d_->ui = ui_.get();
  d_->Load();
}

FrmFilDial::~FrmFilDial() = default;

#ifdef Q_OS_WIN
// The drive letters of the system (GetLogicalDrives), in order. A drive
// without a readable volume (an empty CD or card reader, a network drive out
// of reach) is listed as not ready; its type names it then.
std::vector<VolumeInfo> FrmFilDial::MountedVolumes(FileSystem& /*files*/) {
  std::vector<VolumeInfo> out;
  const DWORD mask = GetLogicalDrives();
  // No system box "There is no disk in the drive" while asking.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  for (int i = 0; i < 26; ++i) {
    if ((mask & (DWORD{1} << i)) == 0) continue;
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', 0};
    const UINT type = GetDriveTypeW(root);
    if (type == DRIVE_NO_ROOT_DIR) continue;
    // Ready when its root can be read (an empty drive answers "not
    // ready"); the label where the volume gives one (wine's drives that
    // map to a Unix directory give none).
    const bool ready = GetFileAttributesW(root) != INVALID_FILE_ATTRIBUTES;
    wchar_t label[MAX_PATH + 1] = {};
    if (!ready || GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                                        nullptr, 0) == 0) {
      label[0] = L'\0';
    }
    QString name = QString::fromWCharArray(label);
    if (name.isEmpty()) {
      switch (type) {
        case DRIVE_CDROM:
          name = QStringLiteral("CD");
          break;
        case DRIVE_REMOVABLE:
          name = QStringLiteral("съёмный диск");
          break;
        case DRIVE_REMOTE:
          name = QStringLiteral("сетевой диск");
          break;
        default:
          break;
      }
    }
    out.push_back({QString::fromWCharArray(root).toStdString(), name.toStdString(), ready});
  }
  SetErrorMode(oldMode);
  return out;
}
#else
std::vector<VolumeInfo> FrmFilDial::MountedVolumes(FileSystem& files) {
  std::vector<VolumeInfo> out;
  for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
    if (!s.isValid()) continue;
    QString root = QtPath(s.rootPath());
    // A file mounted over a file is not a volume to browse.
    if (s.isReady() && PathKind(files, root.toStdString()) != FileKind::kDirectory) continue;
    out.push_back({NativeText(root), s.name().toStdString(), s.isReady()});
  }
  std::sort(out.begin(), out.end(),
            [](const VolumeInfo& a, const VolumeInfo& b) { return a.root < b.root; });
  out.erase(std::unique(out.begin(), out.end(),
                        [](const VolumeInfo& a, const VolumeInfo& b) { return a.root == b.root; }),
            out.end());
  return out;
}
#endif

void FrmFilDial::Run(DialogMode mode, FileSelection& selection) {
  d_->Activate(mode);
  exec();
  // The record given at construction is the one filled; a caller that
  // passed another one gets a copy of it.
  if (&selection != &d_->selection) selection = d_->selection;
}

void FrmFilDial::ShowWithoutWaiting(DialogMode mode) {
  d_->Activate(mode);
  setModal(false);
  show();
  activateWindow();
}

std::string FrmFilDial::DefaultRememberedDirectoriesFile() { return RememberedDirectoriesPath(); }

void FrmFilDial::SetRememberedDirectoriesFile(std::string path) {
  d_->rememberedFile = std::move(path);
  d_->remembered = d_->rememberedFile.empty()
                       ? RememberedDirectories{}
                       : LoadRememberedDirectories(*d_->fs, d_->rememberedFile);
  d_->modesUsed.clear();
  d_->FillRecent();
}

void FrmFilDial::UseFileSystem(FileSystem& fs) {
  if (d_->fs == &fs) return;
  d_->fs = &fs;
  // The tree and the list read again through it.
  d_->dirModel->UseFileSystem(fs);
  d_->listed = false;
  d_->UseVolumeTree(d_->volumeRoot);
  d_->ShowDirectory(d_->directory);
}

std::string FrmFilDial::pathLabel() const { return d_->pathText.toStdString(); }

DialogMode FrmFilDial::mode() const { return d_->mode; }

void FrmFilDial::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) d_->CheckDirectoryStillThere();
}

bool FrmFilDial::sortingNames() const { return d_->filling || d_->sorting.activeThreadCount() > 0; }

void FrmFilDial::reject() {
  if (!isVisible()) {
    QDialog::reject();
    return;
  }
  d_->WriteRecord();
  d_->StopFilling();
  CancelSelection(d_->selection);
  d_->EmptyPatterns();
  QDialog::reject();
  emit cancelled();
}

}  // namespace planset::ui
