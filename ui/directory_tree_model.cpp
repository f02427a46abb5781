#include "ui/directory_tree_model.h"

#include <QApplication>
#include <QDir>
#include <QStyle>
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "forms/file_dialog_rules.h"
#include "ui/utf8_text.h"

namespace planset::ui {

namespace {

// Whether two names of one directory name the same entry: letter case counts
// where the file system counts it.
bool SameName(const std::string& a, const std::string& b) {
#ifdef Q_OS_WIN
  return QString::compare(FromUtf8(a), FromUtf8(b), Qt::CaseInsensitive) == 0;
#else
  return a == b;
#endif
}

// The key a name is found by in a set of names, under the same rule.
std::string NameKey(const std::string& name) {
#ifdef Q_OS_WIN
  return FromUtf8(name).toCaseFolded().toStdString();
#else
  return name;
#endif
}

}  // namespace

struct DirectoryTreeModel::Node {
  enum class State { kUnread, kReading, kRead };

  std::string name;  // UTF-8; the top entry's is empty (it stands for the root)
  QString text;      // what the tree shows
  Node* parent = nullptr;
  int row = 0;
  State state = State::kUnread;
  std::vector<std::unique_ptr<Node>> children;
};

DirectoryTreeModel::DirectoryTreeModel(FileSystem& fs, QObject* parent)
    : QAbstractItemModel(parent), fs_(&fs) {
  // One icon for every directory, asked of the style once.
  folder_ = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
  // Two listings at a time: a directory on a slow share does not hold up
  // the others for long.
  pool_.setMaxThreadCount(2);
}

DirectoryTreeModel::~DirectoryTreeModel() {
  pool_.clear();
  pool_.waitForDone();
}

void DirectoryTreeModel::UseFileSystem(FileSystem& fs) {
  if (fs_ == &fs) return;
  fs_ = &fs;
  const QString root = root_;
  root_.clear();
  SetRoot(root);
}

void DirectoryTreeModel::SetRoot(const QString& root) {
  if (root == root_ && top_) return;
  beginResetModel();
  ++generation_;
  root_ = root;
  top_.reset();
  if (!root.isEmpty()) {
    top_ = std::make_unique<Node>();
    const QString native = QDir::toNativeSeparators(root);
    // A volume mounted inside another shows its own name; a root its path.
    const qsizetype slash = root.lastIndexOf('/');
    top_->text = root.endsWith('/') || slash < 0 ? native : root.mid(slash + 1);
  }
  endResetModel();
}

DirectoryTreeModel::Node* DirectoryTreeModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex DirectoryTreeModel::IndexOfNode(const Node* node) const {
  return node ? createIndex(node->row, 0, const_cast<Node*>(node)) : QModelIndex();
}

QString DirectoryTreeModel::PathOfNode(const Node* node) const {
  if (node == nullptr) return {};
  if (node->parent == nullptr) return root_;
  QString up = PathOfNode(node->parent);
  if (!up.endsWith('/')) up += '/';
  return up + node->text;
}

QString DirectoryTreeModel::PathOf(const QModelIndex& index) const {
  return PathOfNode(NodeOf(index));
}

DirectoryTreeModel::Node* DirectoryTreeModel::FindNode(const QString& path) const {
  if (!top_) return nullptr;
  if (path == root_) return top_.get();
  const QString prefix = root_.endsWith('/') ? root_ : root_ + '/';
  if (!path.startsWith(prefix)) return nullptr;
  Node* node = top_.get();
  for (const QString& part : path.mid(prefix.size()).split('/', Qt::SkipEmptyParts)) {
    const std::string name = part.toStdString();
    auto it = std::find_if(node->children.begin(), node->children.end(),
                           [&](const std::unique_ptr<Node>& c) { return SameName(c->name, name); });
    if (it == node->children.end()) return nullptr;
    node = it->get();
  }
  return node;
}

QModelIndex DirectoryTreeModel::IndexOf(const QString& path) {
  if (!top_) return {};
  if (path == root_) return IndexOfNode(top_.get());
  const QString prefix = root_.endsWith('/') ? root_ : root_ + '/';
  if (!path.startsWith(prefix)) return {};
  Node* node = top_.get();
  for (const QString& part : path.mid(prefix.size()).split('/', Qt::SkipEmptyParts)) {
    const std::string name = part.toStdString();
    auto& kids = node->children;
    auto it = std::find_if(kids.begin(), kids.end(),
                           [&](const std::unique_ptr<Node>& c) { return SameName(c->name, name); });
    if (it == kids.end()) {
      // Not read yet (or made since): its entry now, at its place in the order.
      auto at = std::lower_bound(kids.begin(), kids.end(), name,
                                 [](const std::unique_ptr<Node>& c, const std::string& n) {
                                   return FileListBefore(c->name, n);
                                 });
      const int row = static_cast<int>(at - kids.begin());
      beginInsertRows(IndexOfNode(node), row, row);
      auto child = std::make_unique<Node>();
      child->name = name;
      child->text = part;
      child->parent = node;
      it = kids.insert(at, std::move(child));
      Renumber(node, static_cast<size_t>(row));
      endInsertRows();
    }
    node = it->get();
  }
  return IndexOfNode(node);
}

void DirectoryTreeModel::Renumber(Node* node, size_t from) {
  for (size_t i = from; i < node->children.size(); ++i)
    node->children[i]->row = static_cast<int>(i);
}

void DirectoryTreeModel::SetListing(const QString& path,
                                    const std::vector<std::string>& directories) {
  const QModelIndex index = IndexOf(path);
  if (!index.isValid()) return;
  Node* node = NodeOf(index);
  Merge(node, directories);
  emit directoryLoaded(path);
}

void DirectoryTreeModel::Merge(Node* node, const std::vector<std::string>& directories) {
  const QModelIndex parent = IndexOfNode(node);
  auto& kids = node->children;
  std::unordered_set<std::string> listed;
  listed.reserve(directories.size());
  for (const std::string& d : directories) listed.insert(NameKey(d));

  // The entries gone from the disk, each run of them at once. Hidden ones
  // (never listed, made only when asked for by path) stay.
  auto gone = [&](const Node& n) {
    return !n.name.empty() && n.name.front() != '.' && !listed.count(NameKey(n.name));
  };
  for (size_t end = kids.size(); end > 0;) {
    if (!gone(*kids[end - 1])) {
      --end;
      continue;
    }
    size_t begin = end - 1;
    while (begin > 0 && gone(*kids[begin - 1])) --begin;
    beginRemoveRows(parent, static_cast<int>(begin), static_cast<int>(end - 1));
    kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(begin),
               kids.begin() + static_cast<std::ptrdiff_t>(end));
    Renumber(node, begin);
    endRemoveRows();
    end = begin;
  }

  // The new ones, each run that goes between the same two entries at once.
  std::unordered_set<std::string> present;
  present.reserve(kids.size());
  for (const auto& k : kids) present.insert(NameKey(k->name));
  std::vector<const std::string*> added;
  for (const std::string& d : directories) {
    if (!present.count(NameKey(d))) added.push_back(&d);
  }
  auto before = [](const std::unique_ptr<Node>& c, const std::string& n) {
    return FileListBefore(c->name, n);
  };
  for (size_t k = 0; k < added.size();) {
    const size_t at = static_cast<size_t>(
        std::lower_bound(kids.begin(), kids.end(), *added[k], before) - kids.begin());
    size_t e = k + 1;
    while (e < added.size() && (at == kids.size() || FileListBefore(*added[e], kids[at]->name)))
      ++e;
    beginInsertRows(parent, static_cast<int>(at), static_cast<int>(at + (e - k) - 1));
    std::vector<std::unique_ptr<Node>> run;
    run.reserve(e - k);
    for (size_t i = k; i < e; ++i) {
      auto child = std::make_unique<Node>();
      child->name = *added[i];
      child->text = FromUtf8(child->name);
      child->parent = node;
      run.push_back(std::move(child));
    }
    kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(at),
                std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
    Renumber(node, at);
    endInsertRows();
    k = e;
  }

  const bool wasRead = node->state == Node::State::kRead;
  node->state = Node::State::kRead;
  // Whether it has entries is known now (the view draws its arrow by it).
  if (!wasRead) emit dataChanged(parent, parent);
}

void DirectoryTreeModel::StartListing(Node* node) {
  node->state = Node::State::kReading;
  ++pending_;
  const QString path = PathOfNode(node);
  const unsigned generation = generation_;
  FileSystem* fs = fs_;
  pool_.start([this, fs, path, generation] {
    DirectoryListing listing = ListDirectory(path.toStdString(), *fs);
    QMetaObject::invokeMethod(
        this,
        [this, generation, path, ok = listing.listed, dirs = std::move(listing.directories)] {
          ListingDone(generation, path, ok, dirs);
        },
        Qt::QueuedConnection);
  });
}

void DirectoryTreeModel::ListingDone(unsigned generation, const QString& path, bool ok,
                                     const std::vector<std::string>& directories) {
  --pending_;
  if (generation != generation_) return;
  Node* node = FindNode(path);
  if (node == nullptr) return;
  if (ok) {
    Merge(node, directories);
  } else if (node->state != Node::State::kRead) {
    // A directory that cannot be read keeps what it holds (the way to a
    // directory given by path) and is not asked again.
    node->state = Node::State::kRead;
    const QModelIndex index = IndexOfNode(node);
    emit dataChanged(index, index);
  }
  emit directoryLoaded(path);
}

void DirectoryTreeModel::CheckDirectory(const QString& path) {
  if (checking_) return;
  checking_ = true;
  ++pending_;
  FileSystem* fs = fs_;
  // In a thread: on a share that has gone away the look may take long.
  pool_.start([this, fs, path] {
    Result<FileInfo> stat = fs->Stat(path.toStdString());
    const bool there = stat.ok() && stat.value().kind == FileKind::kDirectory;
    QMetaObject::invokeMethod(
        this,
        [this, path, there] {
          --pending_;
          checking_ = false;
          if (!there) emit directoryGone(path);
        },
        Qt::QueuedConnection);
  });
}

void DirectoryTreeModel::RereadListed() {
  if (!top_) return;
  std::vector<Node*> todo{top_.get()};
  while (!todo.empty()) {
    Node* node = todo.back();
    todo.pop_back();
    // Those on the way to a directory given by path may not have been read.
    if (node->state == Node::State::kRead) StartListing(node);
    for (auto& c : node->children) todo.push_back(c.get());
  }
}

int DirectoryTreeModel::columnCount(const QModelIndex&) const { return 1; }

int DirectoryTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  if (!parent.isValid()) return top_ ? 1 : 0;
  return static_cast<int>(NodeOf(parent)->children.size());
}

QModelIndex DirectoryTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) return row == 0 && top_ ? IndexOfNode(top_.get()) : QModelIndex();
  const Node* node = NodeOf(parent);
  if (static_cast<size_t>(row) >= node->children.size()) return {};
  return IndexOfNode(node->children[static_cast<size_t>(row)].get());
}

QModelIndex DirectoryTreeModel::parent(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  return node ? IndexOfNode(node->parent) : QModelIndex();
}

QVariant DirectoryTreeModel::data(const QModelIndex& index, int role) const {
  const Node* node = NodeOf(index);
  if (node == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return node->text;
    case Qt::DecorationRole:
      return folder_;
    case Qt::ToolTipRole:
      // The whole path, for a long name the tree cannot show whole.
      return QDir::toNativeSeparators(PathOfNode(node));
    default:
      return {};
  }
}

Qt::ItemFlags DirectoryTreeModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool DirectoryTreeModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return top_ != nullptr;
  const Node* node = NodeOf(parent);
  // A directory not read yet may have subdirectories.
  return node->state != Node::State::kRead || !node->children.empty();
}

bool DirectoryTreeModel::canFetchMore(const QModelIndex& parent) const {
  const Node* node = NodeOf(parent);
  return node != nullptr && node->state == Node::State::kUnread;
}

void DirectoryTreeModel::fetchMore(const QModelIndex& parent) {
  Node* node = NodeOf(parent);
  if (node != nullptr && node->state == Node::State::kUnread) StartListing(node);
}

}  // namespace planset::ui
