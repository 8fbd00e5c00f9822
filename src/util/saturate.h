// Sums of sizes and counts that come from outside (listings, servers): a
// hostile or broken source can make them add up past any integer, so they
// stop at the largest value instead of wrapping or overflowing.
#pragma once
#include <cstdint>
#include <limits>
#include <type_traits>

// a + b, held at the largest (or smallest) value of T where it would overflow.
template <class T>
constexpr T sat_add(T a, T b) {
  static_assert(std::is_integral_v<T>);
  T sum{};
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  if constexpr (std::is_signed_v<T>) {
    if (b < 0) return std::numeric_limits<T>::min();
  }
  return std::numeric_limits<T>::max();
}

// total plus a listed size; an unknown (negative) size adds nothing.
template <class T>
constexpr T add_size(T total, std::int64_t size) {
  if (size <= 0) return total;
  const auto as_unsigned = static_cast<std::uint64_t>(size);
  if (as_unsigned > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
    return std::numeric_limits<T>::max();
  return sat_add(total, static_cast<T>(size));
}
