// Integer and double rectangles (x, y, width, height) and their intersection.
#pragma once

#include <algorithm>
#include <type_traits>

namespace Kivo {

template <typename T> struct BasicRect {
  T mX = 0;
  T mY = 0;
  T mWidth = 0;
  T mHeight = 0;

  constexpr BasicRect() = default;
  constexpr BasicRect(T x, T y, T width, T height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

  constexpr bool Contains(T x, T y) const {
    return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight;
  }
  constexpr bool operator==(const BasicRect&) const = default;

  // Rectangles that only touch give an empty rectangle at the touching edge; disjoint ones give (0,0,0,0).
  // Integer edges are summed in 64 bits so that huge rectangles cannot overflow.
  constexpr BasicRect Intersection(const BasicRect& other) const {
    using Wide = std::conditional_t<std::is_integral_v<T>, long long, T>;
    Wide x = std::max<Wide>(mX, other.mX);
    Wide width = std::min<Wide>(Wide(mX) + mWidth, Wide(other.mX) + other.mWidth) - x;
    Wide y = std::max<Wide>(mY, other.mY);
    Wide height = std::min<Wide>(Wide(mY) + mHeight, Wide(other.mY) + other.mHeight) - y;
    if (width < 0 || height < 0) {
      return BasicRect();
    }
    return BasicRect(T(x), T(y), T(width), T(height));
  }
};

using Rect = BasicRect<int>;
using DoubleRect = BasicRect<double>;

constexpr Rect RectIntersection(const Rect& a, const Rect& b) {
  return a.Intersection(b);
}
constexpr DoubleRect IntersectDoubleRect(const DoubleRect& a, const DoubleRect& b) {
  return a.Intersection(b);
}

} // namespace Kivo
