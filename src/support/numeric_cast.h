// Range-tested integer conversions and size arithmetic.
#pragma once

#include <type_traits>
#include <utility>

#include "support/exceptions.h"

namespace orv::plinth {

// `value` converted to the integer type To; throws exception::OutOfRange (raised at the caller's
// position) when the value does not fit.
template <typename To, typename From>
To NumericCast(From value, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  static_assert(std::is_integral_v<To> && std::is_integral_v<From>, "integer conversions only");
  if constexpr (std::is_same_v<To, bool> || std::is_same_v<From, bool>) {
    static_assert(std::is_same_v<To, From>, "bool does not convert");
  } else if (!std::in_range<To>(value)) {
    throw exception::OutOfRange(file, line);
  }
  return static_cast<To>(value);
}

// a * b; throws exception::OutOfRange when the product does not fit in T. Use it for the byte
// size of a count before allocating.
template <typename T>
T CheckedMultiply(T a, T b, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  static_assert(std::is_integral_v<T>, "integer arithmetic only");
  T product;
  if (__builtin_mul_overflow(a, b, &product)) throw exception::OutOfRange(file, line);
  return product;
}

// a + b; throws exception::OutOfRange when the sum does not fit in T.
template <typename T>
T CheckedAdd(T a, T b, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  static_assert(std::is_integral_v<T>, "integer arithmetic only");
  T sum;
  if (__builtin_add_overflow(a, b, &sum)) throw exception::OutOfRange(file, line);
  return sum;
}

}  // namespace orv::plinth
