// Fixture files for the image reader tests, made on the spot: hand-built TGA and GIF bytes, and
// PNG, JPEG and JPEG 2000 files encoded with the libraries themselves.
#pragma once

#include "resources/ImageLib.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ImageLibTest {

using Bytes = std::vector<unsigned char>;
using Pixels = std::vector<std::uint32_t>;

// A fresh folder under the test's own home, ending in "/".
std::string Folder();
void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

// An image that owns a copy of the pixels.
std::unique_ptr<ImageLib::Image> MakeImage(int width, int height, const Pixels& pixels);
Pixels PixelsOf(const ImageLib::Image& image);
// A small picture with varied colours and alpha.
Pixels Pattern(int width, int height);

// 18-byte header (id length 0, no colour map, type 2) then B, G, R, A pixels.
Bytes Tga(int width, int height, const Pixels& pixels, int bitsPerPixel = 32, int descriptor = 0x28);

struct GifLayout {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> globalTable; // 0xRRGGBB, a power of two entries (or empty)
  std::vector<std::uint32_t> localTable;
  std::vector<int> indexes; // in row order; written in pass order when interlaced
  int transparent = -1;
  bool interlaced = false;
  bool extras = false; // comment and application extensions before the image
  int minimumCodeSize = 2;
  bool clearWhenFull = true; // else the encoder keeps coding with the full table
};
Bytes Gif(const GifLayout& layout);
// LZW-compresses indexes as a GIF encoder does, as data sub-blocks with their terminator.
Bytes GifLzw(const std::vector<int>& indexes, int minimumCodeSize, bool clearWhenFull = true);

// PNG through libpng directly: rows of raw samples in the given colour type, depth, interlacing.
struct PngLayout {
  int width = 0;
  int height = 0;
  int colourType = 0;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<Bytes> rows;
  std::vector<std::uint32_t> palette; // 0xRRGGBB
  Bytes paletteAlpha;                 // tRNS entries
};
Bytes Png(const PngLayout& layout);

// JPEG through libjpeg directly: samples of 1, 3 or 4 components (gray, RGB, CMYK).
Bytes Jpeg(int width, int height, int components, const Bytes& samples);

// Lossless JPEG 2000 through OpenJPEG: a codestream or a JP2 file of 3 (RGB) or 4 (RGBA) 8-bit
// components.
Bytes J2k(int width, int height, const Pixels& pixels, bool jp2, bool withAlpha = false);

} // namespace ImageLibTest
