// The company's one-line marker files that Prepare (W + ".MPD") and Add &
// post (W + ".ADD") keep, and the pass marker W + ".PST": a name, a reader
// of the first line and a writer that never leaves half a file.
#ifndef PAYROLL_DATA_MARKER_FILE_H_
#define PAYROLL_DATA_MARKER_FILE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace payroll {

inline constexpr char kPrepareMarkerExtension[] = "MPD";
inline constexpr char kPostingMarkerExtension[] = "ADD";

// W + "." + extension, as a system name (not yet resolved).
std::string MarkerFileName(std::string_view work_file, std::string_view extension);

// The lines of a marker file; nullopt when it does not exist. A file that
// exists but cannot be read stops the module with the run-time error report.
std::optional<std::vector<std::string>> ReadMarkerLines(std::string_view work_file,
                                                        std::string_view extension);
// The first line, cut to `width` characters; nullopt when the file is
// missing, "" when it is empty.
std::optional<std::string> ReadMarkerLine(std::string_view work_file, std::string_view extension,
                                          std::size_t width);

// Creates or replaces the marker with `lines`, CR LF ended: written beside
// it, synced and renamed over it, and the folder synced, so a crash leaves
// the old marker or the new one. A failure stops the module with the run-time error report.
void WriteMarkerFile(std::string_view work_file, std::string_view extension,
                     const std::vector<std::string>& lines);

// Removes the marker if it is there (the removal synced). A failure other
// than "not there" stops the module with the run-time error report.
void RemoveMarkerFile(std::string_view work_file, std::string_view extension);

}  // namespace payroll

#endif  // PAYROLL_DATA_MARKER_FILE_H_
