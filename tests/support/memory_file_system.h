// A file system held in memory, for tests that run the tools over thousands
// of files many times (under FaultFileSystem, which fails its steps): files
// by their full path, one flat name space, no links and no permissions but
// a read-only mark. A replace writes its copy aside and puts it in place at
// Install, as the real one does.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file/file.h"

namespace planset::testsupport {

// Everything lives in files_, temporary copies included, so Stat, List and size() see a copy as
// they see any other file. There is no lock: calls from several threads must be kept apart by the
// caller. A Replace refers back to this object, even in its destructor, so the file system must
// outlive it.
class MemoryFileSystem : public FileSystem {
 public:
  // Writing over an existing file keeps its inode number but sets the read-only mark anew, so a
  // Put without the last argument clears it.
  void Put(const std::string& path, std::string bytes, bool readOnly = false) {
    File& f = files_[path];
    f.bytes = std::move(bytes);
    f.readOnly = readOnly;
    // 0 means not numbered yet. Numbers start at 1 and are not reused: a file removed and put
    // again gets a new one.
    if (f.inode == 0) f.inode = ++lastInode_;
  }
  // The content at `path`; empty for none.
  std::string Get(const std::string& path) const {
    // find, because operator[] would create an empty file for a path that is only being asked
    // about.
    auto it = files_.find(path);
    return it == files_.end() ? std::string() : it->second.bytes;
  }
  size_t size() const { return files_.size(); }

  Result<FileInfo> Stat(const std::string& path) override {
    FileInfo info;
    auto it = files_.find(path);
    // A missing file is no error: the result is OK and holds a default FileInfo.
    if (it == files_.end()) return info;
    info.kind = FileKind::kRegular;
    info.readOnly = it->second.readOnly;
    info.size = it->second.bytes.size();
    info.links = 1;
    info.id = FileId{1, it->second.inode};
    return info;
  }

  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    auto it = files_.find(path);
    if (it == files_.end()) return Status::NotFound("cannot open \"" + path + "\": no such file");
    // The reader gets its own copy of the bytes, so a later Put, Install or Remove does not change
    // what it reads.
    return std::unique_ptr<ReadableFile>(std::make_unique<Reader>(path, it->second.bytes));
  }

  Result<std::unique_ptr<Replacement>> BeginReplace(const std::string& target,
                                                    const ReplaceOptions& options) override {
    auto it = files_.find(target);
    // Stays null when the target does not exist yet.
    std::unique_ptr<Reader> original;
    FileInfo info;
    if (it != files_.end()) {
      original = std::make_unique<Reader>(target, it->second.bytes);
      info = Stat(target).value();
    }
    // Without a preferred name, two replacements of one target share the same temporary path.
    std::string temp = options.preferredTemp.empty() ? target + ".tmp" : options.preferredTemp;
    return std::unique_ptr<Replacement>(
        std::make_unique<Replace>(*this, target, std::move(temp), info, std::move(original)));
  }

  Status SyncFileSystemOf(const std::string&) override { return Status::Ok(); }
  Status SyncDirectory(const std::string&) override { return Status::Ok(); }
  Status Remove(const std::string& path) override {
    // Erasing a path that is not there does nothing, so removing a missing file succeeds too.
    files_.erase(path);
    return Status::Ok();
  }
  Result<std::vector<DirectoryEntry>> List(const std::string& directory) override {
    std::vector<DirectoryEntry> out;
    const std::string prefix = directory + "/";
    for (const auto& [path, file] : files_) {
      // Direct children only: for "/a", "/a/b" is listed and "/a/b/c" is not, as a further slash
      // follows the prefix. Subdirectories do not appear, and an unknown directory gives an empty
      // list.
      if (path.rfind(prefix, 0) == 0 && path.find('/', prefix.size()) == std::string::npos) {
        out.push_back({path.substr(prefix.size()), FileKind::kRegular});
      }
    }
    return out;
  }
  std::string CurrentDirectory() override { return "/"; }

 private:
  struct File {
    std::string bytes;
    bool readOnly = false;
    uint64_t inode = 0;
  };

  class Reader : public ReadableFile {
   public:
    Reader(std::string path, std::string bytes)
        : path_(std::move(path)), bytes_(std::move(bytes)) {}
    Result<size_t> Read(char* buf, size_t n) override {
      // at_ never passes the end, so the subtraction can't wrap. Ten bytes read four at a time
      // give 4, 4, 2 and then 0.
      size_t k = std::min(n, bytes_.size() - at_);
      std::copy_n(bytes_.data() + at_, k, buf);
      at_ += k;
      return k;
    }
    Result<size_t> ReadAt(uint64_t offset, char* buf, size_t n) override {
      // Checked first, as the unsigned subtraction below would wrap for an offset past the end.
      // Read's position is not moved.
      if (offset >= bytes_.size()) return size_t{0};
      size_t k = std::min(n, bytes_.size() - static_cast<size_t>(offset));
      std::copy_n(bytes_.data() + offset, k, buf);
      return k;
    }
    const std::string& path() const override { return path_; }

   private:
    std::string path_;
    std::string bytes_;
    size_t at_ = 0;
  };

  // Runs from CreateTemporary through Write and Finish to Install. The bytes gather in copy_,
  // while created_, installed_ and left_ decide whether the temporary entry is erased at the end.
  class Replace : public Replacement {
   public:
    // Members are initialised in the order they are declared, so target_ must stay declared before
    // directory_, which is cut from it; the parameter has been moved from by then.
    Replace(MemoryFileSystem& fs, std::string target, std::string temp, FileInfo info,
            std::unique_ptr<Reader> original)
        : fs_(fs),
          target_(std::move(target)),
          temp_(std::move(temp)),
          info_(info),
          directory_(target_.substr(0, target_.rfind('/'))),
          original_(std::move(original)) {}
    // A replacement dropped halfway takes its temporary entry with it, unless LeaveCopy was
    // called.
    ~Replace() override { Abandon(); }
    const std::string& target() const override { return target_; }
    const std::string& tempPath() const override { return created_ ? temp_ : none_; }
    const FileInfo& targetInfo() const override { return info_; }
    const std::string& directory() const override { return directory_; }
    ReadableFile* original() override { return original_.get(); }
    Status CreateTemporary() override {
      created_ = true;
      fs_.Put(temp_, "");
      return Status::Ok();
    }
    Status Write(std::string_view bytes) override {
      // The entry at temp_ stays empty until Finish.
      copy_.append(bytes);
      return Status::Ok();
    }
    Status Finish(bool) override {
      // Copied, not moved: Install still needs copy_.
      fs_.Put(temp_, copy_);
      return Status::Ok();
    }
    Status Install(bool) override {
      // The mark is the one seen by BeginReplace; a later change to the target is not noticed. A
      // refusal leaves the temporary entry for Abandon to erase.
      if (info_.readOnly) return Status::ReadOnly("\"" + target_ + "\" is read-only");
      // Going through Put, the target keeps its own inode number if it existed, and does not take
      // the copy's.
      fs_.Put(target_, std::move(copy_), false);
      fs_.files_.erase(temp_);
      created_ = false;
      installed_ = true;
      return Status::Ok();
    }
    void Abandon() override {
      if (created_ && !installed_ && !left_) fs_.files_.erase(temp_);
      // For a copy left behind created_ stays set, so tempPath still names it.
      if (!left_) created_ = false;
    }
    // Has no effect before CreateTemporary or after Install, when there is no copy to leave.
    void LeaveCopy() override { left_ = created_ && !installed_; }
    const std::vector<std::string>& warnings() const override { return warnings_; }

   private:
    MemoryFileSystem& fs_;
    std::string target_, temp_;
    FileInfo info_;
    std::string directory_;
    std::unique_ptr<Reader> original_;
    std::string copy_;
    bool created_ = false;
    bool installed_ = false;
    bool left_ = false;  // a failed rename left the copy
    // tempPath returns a reference, so the empty answer needs an object that outlives the call.
    std::string none_;
    std::vector<std::string> warnings_;
  };

  std::map<std::string, File> files_;
  uint64_t lastInode_ = 0;
};

}  // namespace planset::testsupport
