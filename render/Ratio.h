// A width-to-height ratio kept in lowest terms.
#pragma once

namespace Kivo {

class Ratio {
public:
  int mNumerator = 1;
  int mDenominator = 1;

  constexpr Ratio() = default;
  constexpr Ratio(int numerator, int denominator) { Set(numerator, denominator); }

  // Two zeros would divide by zero; they keep the previous ratio.
  constexpr void Set(int numerator, int denominator) {
    int a = denominator;
    int b = numerator;
    while (a != 0) {
      int remainder = b % a;
      b = a;
      a = remainder;
    }
    if (b == 0) {
      return;
    }
    mNumerator = numerator / b;
    mDenominator = denominator / b;
  }

  constexpr bool operator==(const Ratio&) const = default;
};

// True when `first` is wider than `second`. One-directional and truncating, so a ratio wider by
// less than one unit of the truncation still counts (683/384 is wider than 16/9). A zero
// denominator is never wider.
constexpr bool IsWiderAspect(const Ratio& first, const Ratio& second) {
  if (first.mDenominator == 0 || second.mDenominator == 0) {
    return false;
  }
  if (second.mNumerator * first.mDenominator / second.mDenominator < first.mNumerator) {
    return true;
  }
  return second.mNumerator < first.mNumerator * second.mDenominator / first.mDenominator;
}

} // namespace Kivo
