// Integer and double rectangles (x, y, width, height) and their intersection.
#pragma once

#include <algorithm>

namespace Kivo {

template <typename T> struct BasicRect {
  T mX = 0;
  T mY = 0;
  T mWidth = 0;
  T mHeight = 0;

  constexpr BasicRect() = default;
  constexpr BasicRect(T x, T y, T width, T height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

  constexpr bool Contains(T x, T y) const { return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight; }
  constexpr bool operator==(const BasicRect&) const = default;

  // Rectangles that only touch give an empty rectangle at the touching edge; disjoint ones give (0,0,0,0).
  constexpr BasicRect Intersection(const BasicRect& other) const {
    T x = std::max(mX, other.mX);
    T width = std::min(mX + mWidth, other.mX + other.mWidth) - x;
    T y = std::max(mY, other.mY);
    T height = std::min(mY + mHeight, other.mY + other.mHeight) - y;
    if (width < 0 || height < 0) {
      return BasicRect();
    }
    return BasicRect(x, y, width, height);
  }
};

using Rect = BasicRect<int>;
using DoubleRect = BasicRect<double>;

constexpr Rect RectIntersection(const Rect& a, const Rect& b) { return a.Intersection(b); }
constexpr DoubleRect IntersectDoubleRect(const DoubleRect& a, const DoubleRect& b) { return a.Intersection(b); }

} // namespace Kivo
