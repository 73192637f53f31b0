// For tests that fork a child of their own which may meet a fatal store
// error on purpose (outside a death test): the child calls
// ExpectFatalErrors first, and the error then ends it with its usual status.
// Anywhere else an unexpected fatal error ends the test binary with
// kUnexpectedFatalStatus (tests/support/test_main.cpp).
#ifndef TESTS_SUPPORT_FATAL_EXPECTED_H_
#define TESTS_SUPPORT_FATAL_EXPECTED_H_

namespace kelb_test {

constexpr int kUnexpectedFatalStatus = 86;

void ExpectFatalErrors();

}  // namespace kelb_test

#endif  // TESTS_SUPPORT_FATAL_EXPECTED_H_
