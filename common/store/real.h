// Field types of the byte-packed records: the 6-byte real, little-endian
// integers and length-prefixed short strings. All have alignment 1, so a
// record struct built from them has no padding and every field sits at the
// offset the file format gives.
//
// 6-byte real layout:
//   byte 0      exponent biased by 129; 0 means the value is zero
//   bytes 1..5  39-bit fraction, least significant byte first, with an
//               implicit leading 1; the top bit of byte 5 is the sign
//   value = (-1)^sign * 2^(exponent - 129) * (1 + fraction / 2^39)
#ifndef COMMON_STORE_REAL_H_
#define COMMON_STORE_REAL_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace store {

// Exact: every 6-byte real is a double.
double DecodeReal(const std::uint8_t bytes[6]);
// Rounds to the nearest 39-bit fraction (ties to even). Zero, negative zero
// and values below the smallest exponent give six zero bytes; values too
// large (and infinities) saturate to the largest real of their sign; NaN
// gives zero.
void EncodeReal(double value, std::uint8_t bytes[6]);

struct Real {
  std::array<std::uint8_t, 6> bytes{};
  Real() = default;
  Real(double value) { EncodeReal(value, bytes.data()); }  // NOLINT: implicit by design
  operator double() const { return DecodeReal(bytes.data()); }
  Real& operator=(double value) {
    EncodeReal(value, bytes.data());
    return *this;
  }
  Real& operator+=(double value) { return *this = double(*this) + value; }
  Real& operator-=(double value) { return *this = double(*this) - value; }
};
static_assert(sizeof(Real) == 6 && alignof(Real) == 1);

struct Int16 {
  std::array<std::uint8_t, 2> bytes{};
  Int16() = default;
  Int16(std::int16_t value) { *this = value; }  // NOLINT
  operator std::int16_t() const {
    return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
  }
  Int16& operator=(std::int16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>((static_cast<std::uint16_t>(value) >> 8) & 0xFF);
    return *this;
  }
};
static_assert(sizeof(Int16) == 2 && alignof(Int16) == 1);

// A string of at most N characters: a length byte, then N character bytes
// (bytes past the length are filler and are kept as read).
template <int N>
struct ShortString {
  std::uint8_t length = 0;
  std::array<char, N> chars{};
  std::string str() const {
    int n = length > N ? N : length;  // a damaged length byte never reads past the field
    return std::string(chars.data(), static_cast<std::size_t>(n));
  }
  // The same text without a copy; valid while the string lives.
  std::string_view view() const {
    int n = length > N ? N : length;
    return std::string_view(chars.data(), static_cast<std::size_t>(n));
  }
  // Stores text cut to N characters.
  void assign(std::string_view text) {
    std::size_t n = text.size() > static_cast<std::size_t>(N) ? N : text.size();
    for (std::size_t i = 0; i < n; ++i) chars[i] = text[i];
    length = static_cast<std::uint8_t>(n);
  }
  ShortString& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
};

}  // namespace store

#endif  // COMMON_STORE_REAL_H_
