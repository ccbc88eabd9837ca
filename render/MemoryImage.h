// An image whose picture lives in memory as 32-bit ARGB pixels, with derived forms built on
// demand and dropped when the pixels change: a palette form, native display pixels, two run
// tables and the Direct3D textures. Its software drawing is in the MemoryImage*.cpp files.
#pragma once

#include "render/Image.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Kivo {

class ImageRegistry;
class NativeDisplay;
class TextureTiles;

enum ImageTextureFlags : int {
  TEXTURE_MIN_SUBDIVIDE = 1, // "minsubdivide"
  TEXTURE_FIXED_64 = 2,      // fixed 64 x 64 tiles
  TEXTURE_A4R4G4B4 = 4,      // "a4r4g4b4"
  TEXTURE_A8R8G8B8 = 8,      // "a8r8g8b8"
};

// Pixel format codes of the software polygon fill and the matrix blit.
enum PolyFormat : int {
  POLY_FORMAT_8888 = 0x8888,
  POLY_FORMAT_888 = 0x888,
  POLY_FORMAT_565 = 0x565,
  POLY_FORMAT_555 = 0x555,
};

// The instruction sets of the filtered stretch's rows; all give the same pixels.
enum class StretchSimd : std::uint8_t { Plain, Sse2, Avx2 };
// The best this processor has.
StretchSimd DetectStretchSimd();
// The set in use: the best by default; tests choose lower ones (a higher one gives the best).
void SetStretchSimd(StretchSimd simd);

class MemoryImage : public Image {
public:
  // Always the word after the last pixel, so reading one word past the end stays inside the array.
  static constexpr std::uint32_t kGuardWord = 0x4BEEFADEu;
  // Larger pictures are refused as if memory had run out.
  static constexpr std::size_t kMaxPixels = std::size_t{1} << 28;

  std::unique_ptr<std::uint32_t[]> mBits; // width x height ARGB words + the guard word
  int mChangeCount = 0;
  TextureTiles* mTextureTiles = nullptr;           // made and released by the Direct3D side
  int mTextureFlags = 0;                           // ImageTextureFlags
  std::unique_ptr<std::uint32_t[]> mPaletteColors; // 256 ARGB words
  std::unique_ptr<std::uint8_t[]> mPaletteIndices; // width x height
  bool mForced = false;
  bool mHasTrans = false; // some pixel has alpha 0
  bool mHasAlpha = false; // some pixel has alpha 1..254
  bool mVolatile = false;
  bool mPurgeWanted = false;
  bool mPaletteWanted = false;
  std::unique_ptr<std::uint32_t[]> mNativePixels; // width x height, or 256 with a colour table
  std::unique_ptr<std::uint8_t[]> mRLAlpha;
  std::unique_ptr<std::uint8_t[]> mRLAdditive;
  bool mAlphaScanPending = false;
  ImageRegistry* mApp = nullptr;

  // Registers with the global application (when there is one).
  MemoryImage();
  explicit MemoryImage(ImageRegistry* app);
  MemoryImage(const MemoryImage& other);
  MemoryImage& operator=(const MemoryImage&) = delete;
  ~MemoryImage() override;

  // Software drawing (memory pixels).
  void FillRect(const Rect& rect, const Color& color, int drawMode) override;
  void ClearRect(const Rect& rect) override;
  void Blit(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) override;
  void BlitFloat(Image* source, float x, float y, const Rect& sourceRect, const Rect& clipRect,
                 const Color& color, int drawMode) override;
  void BlitRotated(Image* source, float x, float y, const Rect& sourceRect, const Rect& clipRect,
                   const Color& color, int drawMode, double angle, float centerX, float centerY) override;
  void BlitStretched(Image* source, const Rect& destRect, const Rect& sourceRect, const Rect& clipRect,
                     const Color& color, int drawMode, bool fast) override;
  void BlitTransformed(Image* source, float x, float y, const Matrix3x3& matrix, const Rect& clipRect,
                       const Color& color, int drawMode, const Rect& sourceRect, bool linearBlend) override;

  // Operations added by memory images, in slot order.
  virtual std::uint32_t* GetNativePixels(const NativeDisplay* display);
  virtual std::uint8_t* GetAlphaRuns();
  virtual std::uint8_t* GetAdditiveRuns(const NativeDisplay* display);
  virtual void PurgePixels();
  virtual void DropSoftwareBuffers();
  virtual void Drop3DBuffers();
  virtual void DropExtraBuffers();
  virtual void Reinitialize();
  virtual void NoteBitsChanged();
  virtual void ScanAlpha();
  virtual void DropNativeData();
  virtual void ClearBits();
  // Sizes that are negative, zero-area-with-data or too large are refused.
  virtual void SetBits(const std::uint32_t* bits, int width, int height, bool scan);
  virtual void Create(int width, int height);
  // Null only when the picture is too large to allocate.
  virtual std::uint32_t* GetBits();
  virtual void ForceAlphaMode(bool hasTrans, bool hasAlpha);
  virtual void SetVolatile(bool isVolatile);
  virtual bool ConvertToPalette();

  // Shared with the device image.
  // Clips a stretched draw: the clipped destination and the matching source rectangle; false when empty.
  static bool ClipStretch(const Rect& destRect, const Rect& sourceRect, const Rect& clipRect, Rect& clipped,
                          DoubleRect& source);
  // The same for a destination drawn mirrored left to right.
  static bool ClipStretchMirrored(const Rect& destRect, const Rect& sourceRect, const Rect& clipRect,
                                  Rect& clipped, DoubleRect& source);
  // Bounding box of a rotated blit intersected with the clip; false when empty.
  static bool RotatedBounds(float x, float y, const Rect& sourceRect, const Rect& clipRect, double angle,
                            float centerX, float centerY, DoubleRect& bounds);
  // The filtered stretch of `source` (already clipped) into `dest` of this image's pixels.
  void StretchFiltered(MemoryImage* source, const Rect& dest, const DoubleRect& sourceRect);
  // Builds the transformed quad and hands it to the software polygon fill.
  static void SoftwareMatrixBlit(MemoryImage* source, const Rect& sourceRect, float x, float y,
                                 const Matrix3x3& matrix, const Rect& clipRect, const Color& color,
                                 void* pixels, int pitch, int format, bool linearBlend);

  // width x height + 1 words ending in the guard word, zeroed; null for bad or oversized sizes.
  static std::unique_ptr<std::uint32_t[]> AllocatePixels(int width, int height);
  static bool IsValidSize(int width, int height);
  std::size_t PixelCount() const;

protected:
  void FreePaletteForm();
  void FreeDerived();

private:
  void BlitNormal(MemoryImage* source, int x, int y, const Rect& sourceRect, const Color& color);
  void BlitAdditive(MemoryImage* source, int x, int y, const Rect& sourceRect, const Color& color);
  void StretchFast(MemoryImage* source, const Rect& clipped, const DoubleRect& sourceRect,
                   const Color& color);
};

// Builds the 256-colour form: colours in order of first appearance; false past 256 colours.
bool BuildPalette(const std::uint32_t* pixels, std::uint8_t* indices, int width, int height,
                  std::uint32_t* colors);

} // namespace Kivo
