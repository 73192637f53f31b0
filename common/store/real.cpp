// The 6-byte real codec (layout in real.h). A real has a 40-bit significand
// (the implicit 1 and 39 fraction bits) and a binary exponent of -128..126,
// so every real is exactly a double; the way back rounds.
#include "common/store/real.h"

#include <cfenv>
#include <cmath>
#include <cstdint>

namespace store {

namespace {

constexpr int kExponentBias = 129;
constexpr int kFractionBits = 39;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;
constexpr std::uint64_t kImplicitOne = std::uint64_t{1} << kFractionBits;

void StoreFields(int exponent_byte, std::uint64_t fraction, bool negative, std::uint8_t bytes[6]) {
  bytes[0] = static_cast<std::uint8_t>(exponent_byte);
  for (int i = 1; i <= 5; ++i) {
    bytes[i] = static_cast<std::uint8_t>(fraction & 0xFF);
    fraction >>= 8;
  }
  if (negative) bytes[5] |= 0x80;
}

void StoreZero(std::uint8_t bytes[6]) {
  for (int i = 0; i < 6; ++i) bytes[i] = 0;
}

}  // namespace

double DecodeReal(const std::uint8_t bytes[6]) {
  if (bytes[0] == 0) return 0.0;  // the exponent alone marks zero
  std::uint64_t fraction = 0;
  for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | bytes[i];
  const bool negative = (fraction >> kFractionBits) & 1;
  fraction &= kFractionMask;
  const double magnitude = std::ldexp(static_cast<double>(kImplicitOne | fraction),
                                      bytes[0] - kExponentBias - kFractionBits);
  return negative ? -magnitude : magnitude;
}

void EncodeReal(double value, std::uint8_t bytes[6]) {
  if (std::isnan(value) || value == 0.0) {
    StoreZero(bytes);
    return;
  }
  const bool negative = std::signbit(value);
  if (std::isinf(value)) {
    StoreFields(255, kFractionMask, negative, bytes);
    return;
  }
  // value = m * 2^e with 0.5 <= |m| < 1, so the real's exponent byte is
  // e + 128 and its 40-bit significand is |m| * 2^40, rounded.
  int e = 0;
  const double m = std::frexp(std::fabs(value), &e);
  // |m| * 2^40 is exact; nearbyint rounds it half to even in the default mode.
  const int saved_mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  auto significand = static_cast<std::uint64_t>(std::nearbyint(std::ldexp(m, kFractionBits + 1)));
  std::fesetround(saved_mode);
  int exponent_byte = e + kExponentBias - 1;
  if (significand > kFractionMask + kImplicitOne) {  // rounded up to 2^40
    significand >>= 1;
    ++exponent_byte;
  }
  if (exponent_byte < 1) {
    StoreZero(bytes);  // below the smallest real
    return;
  }
  if (exponent_byte > 255) {
    StoreFields(255, kFractionMask, negative, bytes);  // saturate
    return;
  }
  StoreFields(exponent_byte, significand & kFractionMask, negative, bytes);
}

}  // namespace store
