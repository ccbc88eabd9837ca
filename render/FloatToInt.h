// Float-to-integer truncation toward zero that saturates instead of overflowing; NaN gives 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace Kivo {

template <typename T> constexpr T TruncateTo(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value >= static_cast<double>(std::numeric_limits<T>::max())) {
    return std::numeric_limits<T>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<T>::min())) {
    return std::numeric_limits<T>::min();
  }
  return static_cast<T>(value);
}

inline int TruncateToInt(double value) {
  return TruncateTo<int>(value);
}

} // namespace Kivo
