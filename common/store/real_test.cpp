#include "common/store/real.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace store {
namespace {

using Bytes = std::array<std::uint8_t, 6>;

Bytes Encode(double value) {
  Bytes bytes{};
  EncodeReal(value, bytes.data());
  return bytes;
}

const double kLargest = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);
const double kSmallest = std::ldexp(1.0, -128);

TEST(RealTest, KnownValuesHaveExactBytes) {
  struct Case {
    double value;
    Bytes bytes;
  };
  const Case cases[] = {
      {1.0, {0x81, 0, 0, 0, 0, 0}},
      {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
      {0.5, {0x80, 0, 0, 0, 0, 0}},
      {1.5, {0x81, 0, 0, 0, 0, 0x40}},
      {-2.0, {0x82, 0, 0, 0, 0, 0x80}},
      {10.0, {0x84, 0, 0, 0, 0, 0x20}},
      {100.25, {0x87, 0, 0, 0, 0x80, 0x48}},
      {1.0 + std::ldexp(1.0, -39), {0x81, 1, 0, 0, 0, 0}},  // lowest fraction bit
      {kSmallest, {0x01, 0, 0, 0, 0, 0}},
      {kLargest, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {-kLargest, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.bytes, Encode(c.value));
    EXPECT_EQ(c.value, DecodeReal(c.bytes.data()));
  }
}

TEST(RealTest, ZeroAndValuesWithoutARealGiveZeroOrSaturate) {
  const double inf = std::numeric_limits<double>::infinity();
  const Bytes zero{};
  const Bytes largest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  const Bytes most_negative{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  struct Case {
    double value;
    Bytes bytes;
  };
  const Case cases[] = {
      {0.0, zero},
      {-0.0, zero},
      {std::numeric_limits<double>::quiet_NaN(), zero},
      {std::ldexp(1.0, -129), zero},  // below the smallest exponent
      {std::numeric_limits<double>::denorm_min(), zero},
      {1e300, largest},
      {inf, largest},
      {-inf, most_negative},
      {std::numeric_limits<double>::max(), largest},
      {std::ldexp(1.0, 127), largest},  // one past the largest exponent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.bytes, Encode(c.value));
  }
  // The exponent byte alone marks zero, whatever the other bytes hold.
  const Bytes junk_zero{0, 0xFF, 0x12, 0x34, 0x56, 0xFF};
  EXPECT_EQ(0.0, DecodeReal(junk_zero.data()));
}

TEST(RealTest, RoundsToNearestFortyBitSignificandTiesToEven) {
  const double step = std::ldexp(1.0, -39);  // one unit of the fraction at 1.0
  struct Case {
    double value;
    double expected;
  };
  const Case cases[] = {
      {1.0 + step / 2, 1.0},                      // tie, stays even
      {1.0 + 3 * step / 2, 1.0 + 2 * step},       // tie, goes up to even
      {1.0 + step / 2 + step / 8, 1.0 + step},    // above the tie
      {-(1.0 + 3 * step / 2), -(1.0 + 2 * step)},
      {2.0 - step / 4, 2.0},                      // carry into the exponent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.expected, DecodeReal(Encode(c.value).data()));
  }
  EXPECT_EQ((Bytes{0x82, 0, 0, 0, 0, 0}), Encode(2.0 - step / 4));
}

TEST(RealTest, EveryRealSurvivesARoundTripAndDoublesLoseAtMostHalfAUnit) {
  std::mt19937_64 random(12345);
  for (int i = 0; i < 20000; ++i) {
    Bytes bytes{};
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    if (bytes[0] == 0) bytes = Bytes{};
    const double value = DecodeReal(bytes.data());
    ASSERT_EQ(bytes, Encode(value)) << "exponent byte " << int(bytes[0]);

    const double money = std::ldexp(static_cast<double>(random() >> 11), -40) * 1e6;
    const double back = DecodeReal(Encode(money).data());
    int exponent = 0;
    std::frexp(money, &exponent);
    ASSERT_LE(std::fabs(back - money), std::ldexp(1.0, exponent - 41)) << money;
  }
}

TEST(RealTest, FieldTypesAreBytePackedLittleEndian) {
  struct Record {
    Int16 status;
    ShortString<5> code;
    Real amount;
  };
  static_assert(sizeof(Record) == 14 && alignof(Record) == 1);
  Record record;
  record.status = -2;
  record.code = "ABCDEFG";
  record.amount = 1.5;
  record.amount += 1.0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  EXPECT_EQ(0xFE, bytes[0]);
  EXPECT_EQ(0xFF, bytes[1]);
  EXPECT_EQ(5, bytes[2]);
  EXPECT_EQ("ABCDE", record.code.str());
  EXPECT_EQ(0x82, bytes[8]);
  EXPECT_EQ(2.5, double(record.amount));
  record.code.length = 200;  // damaged length byte
  EXPECT_EQ("ABCDE", record.code.str());
}

}  // namespace
}  // namespace store
