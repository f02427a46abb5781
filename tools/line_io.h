// Where the tools take their lines from and where they put them.
//
// Every whole-file transformation of the registration-file tools runs over a
// LineSource and a LineSink, so the same code rewrites a file on disk
// (streamed through LineReader and LineWriter, one line in memory at a time)
// and a file held in memory as a list of lines. Lines are Windows-1251 bytes
// without their terminator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "core/textfile.h"

namespace planset {

class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line as a view that stays valid until the next call; false at
  // the end and after a read error, status() then tells which.
  virtual bool NextView(std::string_view& line) = 0;
  virtual Status status() const = 0;
  // The same into a string of the caller's.
  bool Next(std::string& line) {
    std::string_view view;
    bool got = NextView(view);
    line.assign(view);
    return got;
  }
};

class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void Put(std::string_view line) = 0;
};

// Lines of a list in memory; the list must outlive the source.
class VectorSource : public LineSource {
 public:
  explicit VectorSource(const std::vector<std::string>& lines) : lines_(lines) {}
  bool NextView(std::string_view& line) override;
  Status status() const override { return Status::Ok(); }

 private:
  const std::vector<std::string>& lines_;
  size_t next_ = 0;
};

// Appends to a list in memory.
class VectorSink : public LineSink {
 public:
  explicit VectorSink(std::vector<std::string>& lines) : lines_(lines) {}
  void Put(std::string_view line) override { lines_.emplace_back(line); }

 private:
  std::vector<std::string>& lines_;
};

// Lines of an open LineReader (not owned).
class ReaderSource : public LineSource {
 public:
  explicit ReaderSource(LineReader& reader) : reader_(reader) {}
  bool NextView(std::string_view& line) override { return reader_.NextView(line); }
  Status status() const override { return reader_.status(); }

 private:
  LineReader& reader_;
};

// Lines into an open LineWriter (not owned); failures surface at its Flush().
class WriterSink : public LineSink {
 public:
  explicit WriterSink(LineWriter& writer) : writer_(writer) {}
  void Put(std::string_view line) override { writer_.WriteLine(line); }

 private:
  LineWriter& writer_;
};

}  // namespace planset
