// Software drawing into a memory image's pixels.
#include "render/MemoryImage.h"

namespace Kivo {

void MemoryImage::FillRect(const Rect&, const Color&, int) {}
void MemoryImage::ClearRect(const Rect&) {}
void MemoryImage::Blit(Image*, int, int, const Rect&, const Color&, int) {}
void MemoryImage::BlitFloat(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}
void MemoryImage::BlitRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int, double,
                              float, float) {}
void MemoryImage::BlitStretched(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void MemoryImage::BlitTransformed(Image*, float, float, const Matrix3x3&, const Rect&, const Color&, int,
                                  const Rect&, bool) {}
bool MemoryImage::ClipStretch(const Rect&, const Rect&, const Rect&, Rect&, DoubleRect&) {
  return false;
}
bool MemoryImage::ClipStretchMirrored(const Rect&, const Rect&, const Rect&, Rect&, DoubleRect&) {
  return false;
}
bool MemoryImage::RotatedBounds(float, float, const Rect&, const Rect&, double, float, float, DoubleRect&) {
  return false;
}
void MemoryImage::StretchFiltered(MemoryImage*, const Rect&, const DoubleRect&) {}
void MemoryImage::SoftwareMatrixBlit(MemoryImage*, const Rect&, float, float, const Matrix3x3&, const Rect&,
                                     const Color&, void*, int, int, bool) {}
void MemoryImage::BlitNormal(MemoryImage*, int, int, const Rect&, const Color&) {}
void MemoryImage::BlitAdditive(MemoryImage*, int, int, const Rect&, const Color&) {}
void MemoryImage::StretchFast(MemoryImage*, const Rect&, const DoubleRect&, const Color&) {}

} // namespace Kivo
