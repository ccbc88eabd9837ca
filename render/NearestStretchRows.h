// The row routine of the memory image's nearest-pixel stretch: a row of source pixels, already
// picked by column, laid over the target. Every instruction set gives the plain routine's pixels.
#pragma once

#include "render/MemoryImage.h"

#include <cstdint>

namespace Kivo::NearestStretch {

// out[i] = row[i] over out[i] for the n pixels: clear ones leave the target, the rest go over it.
void BlendRow(StretchSimd simd, const std::uint32_t* row, std::uint32_t* out, int n);

} // namespace Kivo::NearestStretch
