/*
 * Checks the rounding rule through its two entry points. It covers written halves whose binary
 * values lie just below, large values cut to 11 significant digits, and repeated rounding. It also
 * covers whole cents read back from the stored real, other decimal counts, and non-finite inputs.
 */
#include "payroll_run/calculation/round_to_cents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>

#include "common/store/real.h"

namespace payroll {
namespace {

TEST(RoundToCents, RoundsTheDecimalFiguresHalvesAwayFromZero) {
  struct Case {
    double amount;
    double expected;
  };
  // 1234567890.125 keeps the digits 12345678901 with exponent 9, so no digit lies below the cents
  // and it comes back as 1234567890.1; 98765432109876.0 keeps 98765432110 with exponent 13, giving
  // 98765432110000.
  const Case cases[] = {
      // Halves as written, although their binary values lie just below.
      {1.005, 1.01},
      {2.375, 2.38},
      {-2.375, -2.38},
      {0.125, 0.13},
      {-0.125, -0.13},
      {0.005, 0.01},
      {-0.005, -0.01},
      {6.8875, 6.89},
      {21.999, 22.00},
      {10.004, 10.00},
      {0.0049999, 0.00},
      {-0.004, 0.00},
      {0.0, 0.0},
      {76.34615384615384, 76.35},
      {-1.2, -1.20},
      // Large values: 11 significant digits, then cents.
      {123456.785, 123456.79},
      {99999999.995, 100000000.00},
      {-12345678.125, -12345678.13},
      {1234567890.125, 1234567890.10},
      {98765432109876.0, 98765432110000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.amount);
    const double rounded = RoundToCents(c.amount);
    EXPECT_EQ(c.expected, rounded);
    // Rounding an already rounded value must leave it where it is.
    EXPECT_EQ(rounded, RoundToCents(rounded));
  }
  // A negative amount below half a cent ends at the zero return for no units, so it gives positive
  // zero, not negative zero.
  EXPECT_FALSE(std::signbit(RoundToCents(-0.001)));
}

TEST(RoundToCents, WholeCentsSurviveTheSixByteReal) {
  // Stored amounts come back from the file's 6-byte real slightly off; the
  // rounding must give the same cents again.
  for (long long cents = -50000000; cents <= 50000000; cents += 9973) {
    // The step of 9973 cents spans both signs and many cent endings without trying all hundred
    // million values.
    const double amount = static_cast<double>(cents) / 100.0;
    SCOPED_TRACE(amount);
    ASSERT_EQ(amount, RoundToCents(amount));
    ASSERT_EQ(amount, RoundToCents(store::Real(amount)));
  }
}

TEST(RoundToDecimals, HoursAndWholeUnitsRoundHalvesAwayFromZero) {
  struct Case {
    double amount;
    int decimals;
    double expected;
  };
  const Case cases[] = {
      {2.0005, 3, 2.001},   {-2.0005, 3, -2.001}, {40.1234, 3, 40.123},
      {0.0004, 3, 0.0},     {7.5, 0, 8.0},        {-7.5, 0, -8.0},
      {16.275, 2, 16.28},   {1.23456785, 7, 1.2345679},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.amount << " at "
                                    << c.decimals);
    EXPECT_EQ(c.expected, RoundToDecimals(c.amount, c.decimals));
  }
}

TEST(RoundToCents, NonFiniteValues) {
  const double infinity = std::numeric_limits<double>::infinity();
  // Infinities leave at the early return before any digits are read; NaN leaves there too, as 0.
  EXPECT_EQ(infinity, RoundToCents(infinity));
  EXPECT_EQ(-infinity, RoundToCents(-infinity));
  EXPECT_EQ(0.0, RoundToCents(std::numeric_limits<double>::quiet_NaN()));
}

}  // namespace
}  // namespace payroll
