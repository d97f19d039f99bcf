#pragma once

// Number conversions for values that come from outside (files, packages):
// a conversion that would not keep the value answers nothing instead of
// taking undefined behaviour.

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

namespace plat {

// The whole part of `number` as an Int; nothing for a non-finite number or a
// whole part outside Int.
template <std::integral Int>
std::optional<Int> checkedCast(double number) {
  if (!std::isfinite(number)) return std::nullopt;
  const double whole = std::trunc(number);
  // Both bounds are powers of two, exact in a double.
  const double end = std::ldexp(1.0, std::numeric_limits<Int>::digits);
  const double lowest = std::numeric_limits<Int>::is_signed ? -end : 0.0;
  if (whole < lowest || whole >= end) return std::nullopt;
  return static_cast<Int>(whole);
}

}  // namespace plat
