#include "host/line_file.h"

#include <cerrno>
#include <cstring>

#include "engine/printable.h"

namespace host {

LineFile::~LineFile() {
  close();
}

bool LineFile::open(const std::string& path) {
  close();
  path_ = path;
  error_.clear();
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) failed();
  return file_ != nullptr;
}

bool LineFile::line(std::string_view text) {
  if (!file_ || !error_.empty()) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), file_) == text.size() &&
            std::fputc('\n', file_) != EOF && std::fflush(file_) == 0;
  if (!ok) failed();
  return ok;
}

bool LineFile::close() {
  if (!file_) return error_.empty();
  // After a failed flush the buffer still holds its bytes and the close fails on them again:
  // the first failure is the one kept.
  bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!ok && error_.empty()) failed();
  return error_.empty();
}

void LineFile::failed() {
  if (error_.empty())
    error_ = "cannot write " + engine::printable(path_, engine::kEchoPathBytes) + ": " +
             std::strerror(errno);
}

bool closeOutput(const char* flag, LineFile& file) {
  bool said = !file.error().empty();
  if (file.close()) return true;
  if (!said) std::fprintf(stderr, "atelier: %s: %s\n", flag, file.error().c_str());
  return false;
}

}  // namespace host
