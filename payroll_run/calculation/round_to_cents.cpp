#include "payroll_run/calculation/round_to_cents.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace payroll {
namespace {

constexpr int kSignificantDigits = 11;
// Enough digits of the exact binary value that rounding them at the 12th
// digit equals rounding the exact expansion.
constexpr int kExpansionDigits = 40;

// The magnitude as an 11-digit integer mantissa m and a decimal exponent e,
// with value = m * 10^(e - 10); the 11th digit is rounded, halves up.
void ElevenDigits(double magnitude, std::int64_t& mantissa, int& exponent) {
  char text[kExpansionDigits + 16];
  // "d.ddd...de+XX": every digit of the expansion up to kExpansionDigits.
  std::snprintf(text, sizeof text, "%.*e", kExpansionDigits - 1, magnitude);
  mantissa = 0;
  int digit_count = 0;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p == '.') continue;
    if (digit_count < kSignificantDigits) {
      mantissa = mantissa * 10 + (*p - '0');
    } else if (digit_count == kSignificantDigits && *p >= '5') {
      mantissa += 1;
    }
    ++digit_count;
  }
  exponent = std::atoi(p + 1);
  // 99999999999 rounded up is 100000000000: one digit more, same value.
  if (mantissa >= 100000000000LL) {
    mantissa /= 10;
    exponent += 1;
  }
}

}  // namespace

double RoundToDecimals(double x, int decimals) {
  if (std::isnan(x)) return 0.0;
  if (std::isinf(x) || x == 0.0) return x == 0.0 ? 0.0 : x;
  std::int64_t mantissa = 0;
  int exponent = 0;
  ElevenDigits(std::fabs(x), mantissa, exponent);
  const double sign = x < 0 ? -1.0 : 1.0;
  // Whole units of the last decimal = mantissa * 10^(exponent - 10 + decimals).
  const int dropped_digits = kSignificantDigits - 1 - decimals - exponent;
  if (dropped_digits <= 0) {
    // The 11 digits end at the last decimal or above: nothing to round.
    char text[40];
    std::snprintf(text, sizeof text, "%lldE%d", static_cast<long long>(mantissa),
                  exponent - (kSignificantDigits - 1));
    return sign * std::strtod(text, nullptr);
  }
  if (dropped_digits > kSignificantDigits) return 0.0;  // below half a unit
  std::int64_t scale = 1;
  for (int i = 0; i < dropped_digits; ++i) scale *= 10;
  std::int64_t units = mantissa / scale;
  if ((mantissa % scale) * 2 >= scale) units += 1;  // the half goes away from zero
  if (units == 0) return 0.0;
  double divisor = 1.0;
  for (int i = 0; i < decimals; ++i) divisor *= 10.0;
  // Both operands are exact, so the quotient is the double nearest the figure.
  return sign * (static_cast<double>(units) / divisor);
}

double RoundToCents(double x) { return RoundToDecimals(x, 2); }

}  // namespace payroll
