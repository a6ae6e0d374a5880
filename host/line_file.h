#pragma once
// A file that a run writes line by line and that has to be whole to be of use (the event log,
// the monkey's replay). Every line is flushed as it is written, so a killed process leaves each
// line it wrote; and since a full disk or a broken pipe would otherwise go unseen until the file
// is read, the first failure of a write, a flush or the close is kept, and nothing more is
// written after it.
#include <cstdio>
#include <string>
#include <string_view>

namespace host {

class LineFile {
 public:
  LineFile() = default;
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // Creates or truncates `path`; false (with error() set) when it cannot be opened.
  bool open(const std::string& path);
  bool isOpen() const { return file_ != nullptr; }
  // Writes `text` and a newline and flushes; false once anything has failed.
  bool line(std::string_view text);
  // Closes the file; false if it failed now or before.
  bool close();
  // "cannot write PATH: reason" for the first failure, empty while all is well.
  const std::string& error() const { return error_; }

 private:
  void failed();

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string error_;
};

// Closes `file`, one of a run's outputs named by its flag. A failure that error() already held
// was said when it happened; a new one, of the close itself, is said here ("atelier: FLAG: ...").
// False when the file failed at all.
bool closeOutput(const char* flag, LineFile& file);

}  // namespace host
