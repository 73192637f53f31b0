#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace platform {
namespace {

TEST(RunProgramAndWait, ExitStatusWithoutAShell) {
  struct Case {
    std::vector<std::string> argv;
    int status;
  };
  const Case cases[] = {
      {{"/bin/true"}, 0},
      {{"/bin/false"}, 1},
      {{"/bin/sh", "-c", "exit 7"}, 7},
      {{"true"}, -1},  // names are not looked up on PATH
      {{"/no/such/program"}, -1},
      {{"/usr/bin/test", "$(touch /tmp/kelb-files-test)"}, 0},  // no shell reads the argument
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[0]);
    EXPECT_EQ(c.status, RunProgramAndWait(c.argv));
  }
  EXPECT_FALSE(PathExists("/tmp/kelb-files-test"));
}

TEST(OtherProcessIsAlive, OnlyAnotherRunningProcess) {
  EXPECT_TRUE(OtherProcessIsAlive(static_cast<int>(::getppid())));
  EXPECT_FALSE(OtherProcessIsAlive(CurrentProcessId()));
  EXPECT_FALSE(OtherProcessIsAlive(999999999));
  EXPECT_FALSE(OtherProcessIsAlive(0));
}

}  // namespace
}  // namespace platform
