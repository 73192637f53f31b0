// The module launch code: the first command-line parameter KELB3 passes to
// every module it starts; a module refuses to run without it. The one place
// it is kept (run.sh and the end-to-end tests read it from here).
#ifndef COMMON_LAUNCH_CODE_H_
#define COMMON_LAUNCH_CODE_H_

namespace common {
inline constexpr char kLaunchCode[] = "4711";
}  // namespace common

#endif  // COMMON_LAUNCH_CODE_H_
