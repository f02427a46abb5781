#include "core/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace planset {
namespace {

constexpr size_t kBufferSize = 1 << 16;

std::string ErrnoText(const std::string& what, const std::string& path, int err) {
  return what + " \"" + path + "\": " + std::strerror(err);
}

}  // namespace

LineReader::~LineReader() { Close(); }

Status LineReader::Open(const std::string& path) {
  Close();
  path_ = path;
  status_ = Status::Ok();
  eof_ = false;
  skipLf_ = false;
  pos_ = len_ = 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    status_ = err == ENOENT ? Status::NotFound(ErrnoText("cannot open", path, err))
                            : Status::IoError(ErrnoText("cannot open", path, err));
    return status_;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    status_ = Status::IoError("\"" + path + "\" is a directory, not a file");
    return status_;
  }
  fd_ = fd;
  if (!buf_) buf_.reset(new char[kBufferSize]);
  return status_;
}

void LineReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool LineReader::Fill() {
  if (eof_ || fd_ < 0) return false;
  for (;;) {
    ssize_t n = ::read(fd_, buf_.get(), kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status_ = Status::IoError(ErrnoText("cannot read", path_, errno));
      eof_ = true;
      return false;
    }
    pos_ = 0;
    len_ = static_cast<size_t>(n);
    if (n == 0) eof_ = true;
    return n > 0;
  }
}

bool LineReader::Next(std::string& line) {
  std::string_view view;
  bool got = NextView(view);
  line.assign(view);
  return got;
}

bool LineReader::NextView(std::string_view& line) {
  line = {};
  if (fd_ < 0 || !status_.ok()) return false;
  bool spilled = false;  // part of the line is in spill_
  for (;;) {
    if (pos_ == len_ && !Fill()) {
      // The end of the file (or a read error) ends a last line that lacks
      // its terminator.
      if (!status_.ok() || !spilled) return false;
      line = spill_;
      return true;
    }
    if (skipLf_) {
      skipLf_ = false;
      if (buf_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    const char* start = buf_.get() + pos_;
    const void* cr = std::memchr(start, '\r', len_ - pos_);
    if (cr == nullptr) {
      // The line goes on in the next buffer.
      if (!spilled) spill_.clear();
      spill_.append(start, len_ - pos_);
      spilled = true;
      pos_ = len_;
      continue;
    }
    size_t at = static_cast<size_t>(static_cast<const char*>(cr) - buf_.get());
    if (spilled) {
      spill_.append(start, at - pos_);
      line = spill_;
    } else {
      line = std::string_view(start, at - pos_);
    }
    pos_ = at + 1;
    // A LF right after the CR belongs to the terminator; at the end of the
    // buffer it is looked for when the next buffer comes in.
    if (pos_ < len_) {
      if (buf_[pos_] == '\n') ++pos_;
    } else {
      skipLf_ = true;
    }
    return true;
  }
}

LineWriter::~LineWriter() {
  if (fd_ >= 0) ::close(fd_);
}

Status LineWriter::Create(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  path_ = path;
  buf_.clear();
  status_ = Status::Ok();
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) status_ = Status::IoError(ErrnoText("cannot create", path, errno));
  return status_;
}

void LineWriter::Write(std::string_view bytes) {
  if (fd_ < 0 || !status_.ok()) return;
  buf_.append(bytes);
  if (buf_.size() >= kBufferSize) Flush();
}

void LineWriter::WriteLine(std::string_view line) {
  // Write(line) and Write("\r\n") in one step: this runs for every line of
  // a workspace of millions.
  if (fd_ < 0 || !status_.ok()) return;
  buf_.append(line);
  buf_.append("\r\n", 2);
  if (buf_.size() >= kBufferSize) Flush();
}

void LineWriter::Flush() {
  size_t done = 0;
  while (done < buf_.size() && status_.ok()) {
    ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status_ = Status::IoError(ErrnoText("cannot write", path_, errno));
      break;
    }
    done += static_cast<size_t>(n);
  }
  buf_.clear();
}

Status LineWriter::Close(bool sync) {
  if (fd_ < 0) return status_;
  if (status_.ok()) Flush();
  if (status_.ok() && sync && ::fdatasync(fd_) != 0 && errno != EINVAL) {
    status_ = Status::IoError(ErrnoText("cannot write", path_, errno));
  }
  if (::close(fd_) != 0 && status_.ok()) {
    status_ = Status::IoError(ErrnoText("cannot write", path_, errno));
  }
  fd_ = -1;
  return status_;
}

std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t cr = bytes.find('\r', i);
    if (cr == std::string_view::npos) {
      lines.emplace_back(bytes.substr(i));
      break;
    }
    lines.emplace_back(bytes.substr(i, cr - i));
    i = cr + 1;
    if (i < bytes.size() && bytes[i] == '\n') ++i;
  }
  return lines;
}

Result<std::vector<std::string>> ReadLines(const std::string& path) {
  LineReader reader;
  Status st = reader.Open(path);
  if (!st.ok()) return st;
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  if (!reader.status().ok()) return reader.status();
  return lines;
}

}  // namespace planset
