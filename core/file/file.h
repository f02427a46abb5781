// The file layer: every call the system makes to the file system.
//
// Nothing outside core/file/ opens, renames, removes or examines a file
// itself; it calls the FileSystem interface below, which has a POSIX half
// (file_posix.cpp) and a Windows half (file_windows.cpp). Paths are UTF-8 on
// both; the Windows half converts them to UTF-16 at its edge.
//
// Writing. A file is never written in place. Every writer goes through one
// safe replace (Replacement): the new content is written to a temporary file
// beside the file, made durable, given the file's owner, group, permission
// bits and extended attributes, and then moved over the file in one step, so
// that at every moment the file holds its old or its complete new content,
// whatever happens (a full disk, a kill, a power loss after Install returned).
//
// Read-only: a file whose permission bits grant no write access (to anybody),
// or that the calling process may not write, counts as read-only; root is no
// exception. On Windows it is the read-only attribute. The system never
// replaces a read-only file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"

namespace planset {

// A file's identity: two names denote the same file when their ids are equal.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

enum class FileKind { kMissing, kRegular, kDirectory, kOther };

struct FileInfo {
  FileKind kind = FileKind::kMissing;  // of what the path names, links followed
  bool isLink = false;                 // the path itself is a symbolic link
  bool readOnly = false;               // by the rule above; false for a missing file
  uint64_t size = 0;
  uint64_t links = 0;  // hard links to the file
  FileId id;
  int64_t modified = 0;  // last change of its content, seconds since 1970-01-01 UTC
};

// A file open for reading, from its start. Owned by whoever opened it.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to `n` bytes into `buf`; 0 at the end of the file. kIoError on a
  // read error.
  virtual Result<size_t> Read(char* buf, size_t n) = 0;
  // Reads up to `n` bytes from `offset` on, for readers of headers that point
  // elsewhere in the file; 0 at or past the end. Where Read goes on after it
  // is not defined. kIoError on a read error, or where the file cannot be
  // read at an offset (this default).
  virtual Result<size_t> ReadAt(uint64_t offset, char* buf, size_t n);
  // The path it was opened by (UTF-8).
  virtual const std::string& path() const = 0;
};

// A directory that a run opened at its start (DistinctByIdentity): the
// run's files in it are reached through it, not by their directory's name
// again, so a directory swapped for a link (or renamed away) meanwhile
// cannot lead the run elsewhere. Made by FileSystem::OpenDirectory; held by
// the run as long as it needs it (it holds one descriptor).
class DirectoryHandle {
 public:
  virtual ~DirectoryHandle() = default;
};

// What a replace is asked to do.
struct ReplaceOptions {
  // The temporary name that the file's format gives (list.TAB → list.tmp).
  // It is used when no file, link or directory holds it and it lies in the
  // directory of the file replaced; otherwise a unique name beside the file
  // is taken. Empty: always a unique name.
  std::string preferredTemp;
  // How long Begin waits for another run that is rewriting the same file
  // before it gives up with kBusy.
  int lockWaitMs = 5000;
  // What a run found for this name at its start (DistinctByIdentity), when
  // it looked: a name that was no link then and is one now, or whose
  // directory is another one now (a directory swapped for a link), was
  // changed by another program: kChanged, nothing is written anywhere.
  // `handle`, when the run opened the name's directory at its start: the
  // file is opened and replaced through it, and a directory whose name no
  // longer leads to it at the replacement is reported kChanged.
  struct Start {
    bool known = false;
    bool wasLink = false;
    FileId directory;
    std::shared_ptr<const DirectoryHandle> handle;
  };
  Start start = {};
  // For WriteFileAtomically and WriteLinesAtomically: asked about the file
  // they are to replace (an existing one, read from its start), under the
  // lock and before anything is written. A failure it gives leaves the file
  // as it was and is theirs: a settings file is never written over a file
  // that is something else.
  std::function<Status(ReadableFile&)> existing = nullptr;
};

// One file being replaced. Made by FileSystem::BeginReplace, which has locked
// the file against every other replace of it (in this or another process)
// until the Replacement is installed, abandoned or destroyed.
//
// Steps: original() may be read (it is the locked file itself); then
// CreateTemporary, Write as often as needed, Finish, Install. A step after a
// failed one returns that failure again. The destructor abandons a
// replacement that was not installed: its temporary file is removed and the
// file is unchanged. The exceptions are a finished copy whose Install was
// refused because the file is read-only, and one whose rename failed: that
// copy stays beside the file (tempPath() names it), as the tools' messages
// say, and the file is unchanged.
class Replacement {
 public:
  virtual ~Replacement() = default;

  // The file that is replaced: the path given to BeginReplace, or, when that
  // is a symbolic link, the file it names (the link itself stays a link).
  virtual const std::string& target() const = 0;
  // The temporary file actually used; empty before CreateTemporary.
  virtual const std::string& tempPath() const = 0;
  // The target as it was at Begin (kind kMissing for a new file).
  virtual const FileInfo& targetInfo() const = 0;
  // The directory of target(), where the temporary file is made.
  virtual const std::string& directory() const = 0;

  // The target opened for reading under the lock; nullptr for a new file.
  // Owned by the replacement.
  virtual ReadableFile* original() = 0;

  // Creates the temporary file exclusively (never through a link, never an
  // existing file), with no permission for anyone but the owner, or, where
  // the copy is the process's own and gets the target's plain permission
  // bits anyway, with those bits at once.
  virtual Status CreateTemporary() = 0;
  virtual Status Write(std::string_view bytes) = 0;
  // Gives the copy the target's owner, group, extended attributes and
  // permission bits (a new file: the usual bits for the process), then, when
  // `sync`, forces its data to the disk (without: a ReplaceBatch does it for
  // many copies at once; a platform without such a sync may always force
  // it here). An owner that cannot be kept fails the replace; refused
  // extended attributes are only noted in warnings().
  virtual Status Finish(bool sync = true) = 0;
  // Moves the finished copy over the target, then (with `syncDirectory`)
  // forces the directory entry to the disk. kReadOnly when the target is
  // read-only (the copy then stays, see above). kChanged when the name no
  // longer denotes the file as it was read (another program replaced or
  // rewrote it): that program's file stays, the copy goes. Where the system
  // can swap two names in one step, the copy is swapped in and what came out
  // is checked to be the file that was read, else swapped back, so no
  // change made up to the swap is lost. Without `syncDirectory` (a batch,
  // which checks its directories itself) a held directory's name is not
  // looked at again here.
  virtual Status Install(bool syncDirectory = true) = 0;
  // Removes the temporary file and releases the lock; the target unchanged.
  virtual void Abandon() = 0;
  // Ends the replacement as a failed rename of a finished copy does: the
  // target unchanged, the copy left at tempPath(), the lock released. For a
  // layer over the file layer that fails the rename itself; this default
  // abandons (a layer that keeps no copy on the disk).
  virtual void LeaveCopy() { Abandon(); }

  // Things the operator should know about a replace that went through:
  // extended attributes the file system refused, other hard links that keep
  // the earlier content. English, for logs and the command line.
  virtual const std::vector<std::string>& warnings() const = 0;

  // The directory the replacement reaches its file through, when the run
  // opened it at its start (ReplaceOptions::Start::handle): a batch checks
  // that directory()'s name still leads there before it installs. None
  // otherwise.
  virtual std::optional<FileId> heldDirectory() const { return std::nullopt; }
};

// A file that only grows: the run journals (journal/), whose records are
// framed so that a reader knows a last record that a kill cut short and
// leaves it out. Each Append adds its bytes after everything written
// before; nothing already written is touched. No other file of the system
// is written this way: the journal's first record is a safe replace of a
// new file, and every later one is appended to it.
class AppendableFile {
 public:
  virtual ~AppendableFile() = default;
  virtual Status Append(std::string_view bytes) = 0;
  // Forces everything appended so far to the disk.
  virtual Status Sync() = 0;
};

struct DirectoryEntry {
  std::string name;                  // UTF-8, without the directory
  FileKind kind = FileKind::kOther;  // of what it names, links followed
  // Marked hidden by the system (Windows' hidden attribute); a name
  // beginning with "." is the other systems' way and is left to the caller.
  bool hidden = false;
  bool isLink = false;  // the entry itself is a symbolic link
};

// A regular file of a directory as its listing gives it.
struct ListedFile {
  std::string name;  // UTF-8, without the directory
  FileId id;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The platform's file system. Never null; lives as long as the process.
  static FileSystem& Default();

  // What `path` names. A missing path gives kind kMissing, not an error;
  // an error (kIoError) says why the path cannot be examined: permission
  // denied, too many levels of links, a name too long.
  virtual Result<FileInfo> Stat(const std::string& path) = 0;

  // Opens a regular file for reading. kNotFound when it does not exist,
  // kIoError when it cannot be opened (a directory, no permission).
  virtual Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) = 0;

  // Begins replacing `target` (which may not exist yet: a new file). Locks
  // it; kBusy when another replace holds it for longer than
  // options.lockWaitMs; kIoError when the target is a directory or cannot be
  // examined or opened.
  virtual Result<std::unique_ptr<Replacement>> BeginReplace(const std::string& target,
                                                            const ReplaceOptions& options) = 0;

  // Forces to the disk everything written to the file system that holds
  // `path` (one call for a whole batch of finished copies).
  virtual Status SyncFileSystemOf(const std::string& path) = 0;
  // Forces a directory's entries (renames into it) to the disk.
  virtual Status SyncDirectory(const std::string& directory) = 0;

  // Opens `directory` (links followed: the name given is the operator's
  // choice) for a run to reach its files through; its identity in `id`.
  // Null where the file system holds no such handles, or the directory
  // cannot be opened (the run then goes by names).
  virtual std::shared_ptr<const DirectoryHandle> OpenDirectory(const std::string& directory,
                                                               FileId& id) {
    (void)directory;
    (void)id;
    return nullptr;
  }

  // Whether two threads may use the file system at once: a replacement
  // begun on one thread installed, abandoned and destroyed on another while
  // the first goes on beginning others (a run installs one batch in a
  // second thread while it makes the next), a file read on one while the
  // other looks at names. True where a lock belongs to the open file, not
  // to the thread that took it, and the file system keeps no state of its
  // own between calls.
  virtual bool UsableFromTwoThreads() const { return false; }

  // Removes a file; a missing file is no error. Its directory is reached
  // as a replace reaches a target's: another user's link planted on the
  // way is not followed (kIoError), and nothing is removed where it points.
  virtual Status Remove(const std::string& path) = 0;

  // Makes the directory `path` and the missing directories on its way; an
  // existing directory is no error. Each is made in the one before it as a
  // replace reaches a target's directory: another user's link planted on
  // the way is not followed (kIoError), and nothing is made where it
  // points. This default makes none: ok when `path` is a directory
  // already, kIoError otherwise.
  virtual Status MakeDirectories(const std::string& path);

  // Makes a fresh directory in `directory` (empty: the working directory)
  // whose name begins with `prefix`, that only its owner may enter (0700
  // where the platform has modes): its path. `directory` is reached as by
  // Remove, and the new one is made in what was reached. Not on a file
  // system that holds no directories of its own (kIoError).
  virtual Result<std::string> MakePrivateDirectory(const std::string& directory,
                                                   const std::string& prefix) {
    (void)directory;
    return Status::IoError("no private directory \"" + prefix + "\" on this file system");
  }
  // Removes an empty directory, reached as by Remove; a missing one is no
  // error.
  virtual Status RemoveEmptyDirectory(const std::string& path) {
    return Status::IoError("\"" + path + "\" cannot be removed on this file system");
  }

  // A directory's entries, "." and ".." left out, in no particular order.
  virtual Result<std::vector<DirectoryEntry>> List(const std::string& directory) = 0;

  // The regular files among a directory's entries (no link, nothing of
  // another kind), each with the identity the listing itself gives (the
  // directory's device, the entry's file number), in no particular order:
  // a run's start over many names of one directory takes them from one
  // listing instead of one look a name. kIoError where the file system's
  // listing gives no identities (this default), the directory cannot be
  // listed, or it holds more than `limit` entries (the caller then looks at
  // its names one by one).
  virtual Result<std::vector<ListedFile>> ListRegularFiles(const std::string& directory,
                                                           size_t limit) {
    (void)limit;
    return Status::IoError("\"" + directory + "\" gives no identities in its listing");
  }

  // The working directory of the process (UTF-8), or an empty text when it
  // cannot be found out.
  virtual std::string CurrentDirectory() = 0;

  // Opens an existing regular file (never through a link) for appending.
  // This default keeps the whole file and puts each synced state in place
  // with a safe replace of its own: correct on any file system, one
  // rewrite a Sync; the platforms' own append where they have one.
  virtual Result<std::unique_ptr<AppendableFile>> OpenForAppend(const std::string& path);
};

// A private directory (FileSystem::MakePrivateDirectory) for the files of
// one piece of work, removed with the files in it when the object goes away
// (what cannot be removed stays behind, which is as far as a clean-up
// goes). Its files are made by others (a library writing into it); the
// layer only lists and removes them.
class PrivateDirectory {
 public:
  PrivateDirectory(FileSystem& fs, const std::string& directory, const std::string& prefix);
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  // Empty when none could be made (status() says why).
  const std::string& path() const { return path_; }
  const Status& status() const { return status_; }

 private:
  FileSystem& fs_;
  std::string path_;
  Status status_;
};

// What `path` names on `fs`, as a dialog asks before it goes there: a
// regular file, a directory, something else, or nothing; links followed as
// FileSystem::Stat follows them (a link to a directory is a directory, a
// dangling one names nothing). A path that cannot be examined (no
// permission on the way, too many levels of links) counts as missing.
FileKind PathKind(FileSystem& fs, const std::string& path);

// Writes `bytes` as the complete new content of `path` through one
// Replacement (data synced, directory synced). kReadOnly for a read-only
// file, kIoError for a directory; the earlier file is then unchanged and no
// copy is left. `warnings`, when given, receives Replacement::warnings().
Status WriteFileAtomically(const std::string& path, std::string_view bytes,
                           const ReplaceOptions& options = {},
                           std::vector<std::string>* warnings = nullptr);
// The same for lines, each followed by CR LF.
Status WriteLinesAtomically(const std::string& path, const std::vector<std::string>& lines,
                            const ReplaceOptions& options = {},
                            std::vector<std::string>* warnings = nullptr);
// Both on a given file system. The lines' `directorySync`, when given,
// takes the directory's sync after the rename apart: the write is then ok once the
// file holds its new content, and `*directorySync` says whether its
// directory could be forced to the disk afterwards.
Status WriteFileAtomically(FileSystem& fs, const std::string& path, std::string_view bytes,
                           const ReplaceOptions& options = {},
                           std::vector<std::string>* warnings = nullptr);
Status WriteLinesAtomically(FileSystem& fs, const std::string& path,
                            const std::vector<std::string>& lines,
                            const ReplaceOptions& options = {},
                            std::vector<std::string>* warnings = nullptr,
                            Status* directorySync = nullptr);

// A failure of the machine rather than of the file: no room on the disk (or
// over the quota), no descriptor or memory left. A run that meets one at a
// copy while it holds a batch commits the batch, which frees them, and tries
// the file again alone.
bool IsShortOfResources(const Status& status);
// No room on the disk, or over the quota: a smaller file may still fit.
bool IsOutOfRoom(const Status& status);
// The same, or a file system that is read-only as a whole: no other file on
// it can be written either.
bool IsMachineFault(const Status& status);
// What the machine lacks, in the operator's words ("нет места на диске",
// "файловая система только для чтения", "открыто слишком много файлов",
// "недостаточно памяти"); the status's own message for any other failure.
std::string MachineFaultText(const Status& status);
// The same words for a system error number (errno), or nullptr when the
// error is not one of what the machine lacks.
const char* MachineFaultWords(int systemError);

// Creates a directory and its missing parents by their names, links on the
// way followed whoever made them (FileSystem::MakeDirectories follows the
// replace's rule); an existing directory is no error. kIoError naming the
// path when one cannot be created.
Status MakeDirectories(const std::string& path);

// The same, each directory it creates readable by its owner only (0700),
// and the last one made so when it exists with wider permissions. For the
// directory of the run journals, which hold the bytes of the operator's
// files.
Status MakePrivateDirectories(const std::string& path);

// What a name is at a run's start: as Stat gives it (links followed for
// the kind and the identity), or why it cannot be examined.
struct NameLook {
  Status status;  // not ok: the name cannot be examined (kind kMissing)
  FileKind kind = FileKind::kMissing;
  bool isLink = false;
  FileId id;
};
// Looks at each of `paths`, in order. Names that many of `paths` share a
// directory with are found in one listing of it (ListRegularFiles) where
// the file system gives one; a name it does not show as a regular file is
// looked at alone (Stat), so a link, a missing name or one spelt in
// another letter case is seen as Stat sees it. `stopped`, asked before
// each listing and between names, ends the look: `wasStopped` is then set
// and the result is empty.
std::vector<NameLook> LookAtNames(FileSystem& fs, const std::vector<std::string>& paths,
                                  const std::function<bool()>& stopped = {},
                                  bool* wasStopped = nullptr);

// Splits `paths` into the first name of each file and the later names that
// denote a file already listed (by FileId). Paths that cannot be examined or
// do not exist are kept as they are (the run reports them).
// `stopped`, asked before each path (and by LookAtNames), ends the look
// there (a stop request): `stopped` is then set in the result and the lists
// hold what was sorted out before it, which may be nothing.
struct DistinctFiles {
  std::vector<std::string> files;    // in their first order
  std::vector<std::string> repeats;  // each later name of a file already in `files`
  // For each of `files`, what its name was at this start (see
  // ReplaceOptions::start); unknown for a name that could not be examined.
  std::vector<ReplaceOptions::Start> starts;
  bool stopped = false;  // ended by `stopped` before the last path
};
DistinctFiles DistinctByIdentity(const std::vector<std::string>& paths,
                                 FileSystem& fs = FileSystem::Default(),
                                 const std::function<bool()>& stopped = {});
// The same on a given file system.
DistinctFiles DistinctByIdentity(FileSystem& fs, const std::vector<std::string>& paths);

}  // namespace planset
