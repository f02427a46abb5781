// Error values of the logic library.
//
// Operations of core/, tools/ and workspace/ never throw across a module
// boundary: a call that can fail returns a Status (or a Result<T>, which holds
// either a value or a Status). The caller decides how to tell the operator:
// the windows through a Prompter message, the command-line tool on standard
// error with an exit status.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace planset {

class [[nodiscard]] Status {
 public:
  enum class Code {
    kOk,
    kNotFound,      // a file or directory that does not exist
    kReadOnly,      // a file that may not be written or replaced
    kIoError,       // reading, writing, creating, renaming failed
    kInvalidInput,  // text that the operation cannot take (bad encoding, say)
    kFormat,        // file content that does not have the expected form
    kBusy,          // another run is rewriting the file, or another program
                    // holds it open (Windows); it was left alone
    kChanged,       // another program changed or replaced the file after it
                    // was read; it was left as that program made it
  };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status NotFound(std::string msg) { return Status(Code::kNotFound, std::move(msg)); }
  static Status ReadOnly(std::string msg) { return Status(Code::kReadOnly, std::move(msg)); }
  static Status IoError(std::string msg) { return Status(Code::kIoError, std::move(msg)); }
  // The same with the system's error number (errno on POSIX) behind it.
  static Status IoError(std::string msg, int systemError) {
    Status st(Code::kIoError, std::move(msg));
    st.systemError_ = systemError;
    return st;
  }
  static Status InvalidInput(std::string msg) {
    return Status(Code::kInvalidInput, std::move(msg));
  }
  static Status Format(std::string msg) { return Status(Code::kFormat, std::move(msg)); }
  static Status Busy(std::string msg) { return Status(Code::kBusy, std::move(msg)); }
  static Status Changed(std::string msg) { return Status(Code::kChanged, std::move(msg)); }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  // A plain-words description (UTF-8) for the operator; empty when ok().
  const std::string& message() const { return message_; }
  // The system's error number behind a kIoError; 0 when none is known.
  int systemError() const { return systemError_; }

 private:
  Status(Code code, std::string msg) : code_(code), message_(std::move(msg)) {}
  Code code_ = Code::kOk;
  std::string message_;
  int systemError_ = 0;
};

// Either a value or the Status of a failure. Access value() only when ok().
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}         // NOLINT: implicit by design
  Result(Status status) : status_(std::move(status)) {  // NOLINT
    assert(!status_.ok());
  }

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace planset
