// The module launch code: the first command-line parameter KELB3 passes to
// every module it starts; a module refuses to run without it. The one place
// it is kept (run.sh and the end-to-end tests read it from here).
#ifndef COMMON_LAUNCH_CODE_H_
#define COMMON_LAUNCH_CODE_H_

#include <string_view>

namespace common {
inline constexpr char kLaunchCode[] = "4711";

// What a module started without the code prints on standard output before
// it ends (exit code 0, the terminal untouched).
inline constexpr char kLaunchRefusalLine[] = "This program can only be called by KELB3.EXE";

// True when the first command-line parameter is exactly the launch code.
inline bool IsLaunchCode(int argc, const char* const* argv) {
  return argc >= 2 && argv[1] != nullptr && std::string_view(argv[1]) == kLaunchCode;
}
}  // namespace common

#endif  // COMMON_LAUNCH_CODE_H_
