// The colour every drawing operation passes around: four unclamped integer channels.
#pragma once

#include <cstdint>

namespace Kivo {

class Color {
public:
  int mRed = 0;
  int mGreen = 0;
  int mBlue = 0;
  int mAlpha = 255;

  static const Color Black;
  static const Color White;

  constexpr Color() = default;
  constexpr Color(int red, int green, int blue) : mRed(red), mGreen(green), mBlue(blue) {}
  constexpr Color(int red, int green, int blue, int alpha)
      : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha) {}
  // 0xAARRGGBB; a zero alpha byte means opaque, so 0x00RRGGBB and 0xFFRRGGBB are the same colour.
  constexpr explicit Color(std::uint32_t packed)
      : mRed(static_cast<int>((packed >> 16) & 0xFF)), mGreen(static_cast<int>((packed >> 8) & 0xFF)),
        mBlue(static_cast<int>(packed & 0xFF)),
        mAlpha((packed & 0xFF000000u) == 0 ? 255 : static_cast<int>(packed >> 24)) {}
  constexpr explicit Color(int packed) : Color(static_cast<std::uint32_t>(packed)) {}
  // The other colour's red, green and blue, made opaque.
  static constexpr Color Opaque(const Color& other) {
    return Color(other.mRed, other.mGreen, other.mBlue, 255);
  }

  constexpr int GetRed() const { return mRed; }
  constexpr int GetGreen() const { return mGreen; }
  constexpr int GetBlue() const { return mBlue; }
  constexpr int GetAlpha() const { return mAlpha; }

  // Exact only for channels within 0..255: the channels are shifted, not masked.
  constexpr std::uint32_t ToInt() const {
    return (static_cast<std::uint32_t>(mAlpha) << 24) | (static_cast<std::uint32_t>(mRed) << 16) |
           (static_cast<std::uint32_t>(mGreen) << 8) | static_cast<std::uint32_t>(mBlue);
  }

  constexpr bool operator==(const Color& other) const = default;
  // White in all four channels means "draw the picture uncoloured".
  constexpr bool IsWhite() const;
};

inline constexpr Color Color::Black{0, 0, 0, 255};
inline constexpr Color Color::White{255, 255, 255, 255};

constexpr bool Color::IsWhite() const {
  return *this == White;
}

} // namespace Kivo
