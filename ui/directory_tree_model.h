// The directory tree of the file selection window: one volume's directories,
// read through the file layer.
//
// The model holds one top-level entry, the volume's root, and below it the
// directories read so far. A directory is read when the view first asks for
// its entries (it is expanded) by one listing in a thread of the model's own,
// so a directory of 100,000 files holds the window for no time at all; only
// its subdirectories become entries, in the file list's order, each with the
// one folder icon. A listing made elsewhere (the file list's listing of the
// directory shown) is handed in with SetListing and not made again.
//
// Directories are kept in Qt's form ("/" separators, no trailing separator
// except at a root).
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QThreadPool>
#include <memory>
#include <string>
#include <vector>

#include "core/file/file.h"

namespace planset::ui {

class DirectoryTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  // Reads through `fs`, which must outlive the model.
  explicit DirectoryTreeModel(FileSystem& fs, QObject* parent = nullptr);
  // Waits for the listings under way.
  ~DirectoryTreeModel() override;

  // The file system the directories are read through; `fs` must outlive
  // the model. The tree read so far is dropped.
  void UseFileSystem(FileSystem& fs);

  // Shows the volume whose root is `root`; the tree read so far is dropped
  // unless the root is the one shown.
  void SetRoot(const QString& root);
  const QString& root() const { return root_; }

  // The entry of `path`, made at once with those on the way to it when they
  // have not been read yet (as the path box and a remembered directory need
  // them); invalid for a path outside the volume.
  QModelIndex IndexOf(const QString& path);
  // The directory an entry stands for.
  QString PathOf(const QModelIndex& index) const;

  // The subdirectories of `path` (names in list order), listed elsewhere:
  // the entries below it become these, without a listing of the model's.
  void SetListing(const QString& path, const std::vector<std::string>& directories);

  // Reads again every directory read so far whose entries the view holds
  // (each in the background), so that directories made or removed since
  // show.
  void RereadListed();

  // Looks in the background whether `path` is still a directory and emits
  // directoryGone when it is not (or cannot be examined). One look at a
  // time: asked again while one is under way, nothing is done.
  void CheckDirectory(const QString& path);

  // True while a listing or a look is under way.
  bool listing() const { return pending_ > 0; }

  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 signals:
  // The subdirectories of `path` have been read (by the model or handed in).
  void directoryLoaded(const QString& path);
  // A look of CheckDirectory found `path` no directory.
  void directoryGone(const QString& path);

 private:
  struct Node;
  Node* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOfNode(const Node* node) const;
  Node* FindNode(const QString& path) const;
  void StartListing(Node* node);
  void ListingDone(unsigned generation, const QString& path, bool ok,
                   const std::vector<std::string>& directories);
  void Merge(Node* node, const std::vector<std::string>& directories);
  void Renumber(Node* node, size_t from);
  QString PathOfNode(const Node* node) const;

  FileSystem* fs_;
  QString root_;
  std::unique_ptr<Node> top_;  // the volume's root
  unsigned generation_ = 0;    // a listing of an earlier tree is dropped
  int pending_ = 0;
  bool checking_ = false;
  QIcon folder_;
  QThreadPool pool_;
};

}  // namespace planset::ui
