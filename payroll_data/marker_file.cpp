// Marker files: text, one value a line, CR LF ended (readers also take LF).
#include "payroll_data/marker_file.h"

#include <unistd.h>

#include <cerrno>

#include "common/replace_file.h"
#include "platform/os.h"

namespace payroll {

std::string MarkerFileName(std::string_view work_file, std::string_view extension) {
  return std::string(work_file) + "." + std::string(extension);
}

std::optional<std::vector<std::string>> ReadMarkerLines(std::string_view work_file,
                                                        std::string_view extension) {
  return platform::ReadTextLines(platform::ResolveName(MarkerFileName(work_file, extension)));
}

std::optional<std::string> ReadMarkerLine(std::string_view work_file, std::string_view extension,
                                          std::size_t width) {
  std::optional<std::vector<std::string>> lines = ReadMarkerLines(work_file, extension);
  if (!lines) return std::nullopt;
  if (lines->empty()) return std::string();
  return lines->front().substr(0, width);
}

void WriteMarkerFile(std::string_view work_file, std::string_view extension,
                     const std::vector<std::string>& lines) {
  const std::string name = platform::ResolveName(MarkerFileName(work_file, extension));
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  // Renamed over the old marker, then the folder synced so the new name
  // lasts too.
  const int error = common::WriteFileReplacing(name, content);
  if (error != 0) platform::RuntimeError(error, name);
  if (!platform::SyncDirectoryOf(name))
    platform::RuntimeError(platform::PcErrorFromErrno(errno), name);
}

void RemoveMarkerFile(std::string_view work_file, std::string_view extension) {
  const std::string name = platform::ResolveName(MarkerFileName(work_file, extension));
  if (::unlink(name.c_str()) != 0) {
    if (errno == ENOENT) return;
    platform::RuntimeError(platform::PcErrorFromErrno(errno), name);
  }
  if (!platform::SyncDirectoryOf(name))
    platform::RuntimeError(platform::PcErrorFromErrno(errno), name);
}

}  // namespace payroll
