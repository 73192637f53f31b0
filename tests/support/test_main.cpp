// The main of every test binary above the platform layer. A fatal store
// error ends the process, with status 0 after its box as the programs do;
// in a test that would pass whatever the test had still to check. So here
// a fatal error fails the test (status 86 and a line saying so) unless a
// death test, or a child the test forked and marked, expects it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "common/store/fatal.h"
#include "tests/support/fatal_expected.h"

namespace kelb_test {
namespace {

bool expected = false;

void ExitUnlessExpected(int status) {
  if (expected || testing::internal::InDeathTestChild()) std::exit(status);
  std::fputs("unexpected fatal store error (see RECSTORE.ERR): the test fails\n", stderr);
  std::fflush(stderr);
  std::_Exit(kUnexpectedFatalStatus);
}

}  // namespace

void ExpectFatalErrors() { expected = true; }

}  // namespace kelb_test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  store::SetFatalExit(kelb_test::ExitUnlessExpected);
  return RUN_ALL_TESTS();
}
