// PNG reading on libpng: every kind of PNG comes out as rows of B, G, R, A bytes.
#include "resources/ImageLib.h"
#include "resources/ImageLibFile.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <vector>

namespace ImageLib {

static_assert(std::endian::native == std::endian::little, "pixels are stored B, G, R, A in memory");

void PngReadCallback(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<ImageFile*>(png_get_io_ptr(png));
  // png_error does not return; it jumps to the setjmp point, so a short read abandons the image.
  if (file->Read(data, length) != length) {
    png_error(png, "Read Error");
  }
}

namespace {

// Everything a library error must let go of lives here, outside the frame that calls setjmp.
struct PngReadState {
  ImageFile file;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::unique_ptr<Image> image;
  std::vector<png_bytep> rows;

  // The info pointer is passed only if it was created; libpng accepts a null png here.
  ~PngReadState() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

void Quiet(png_structp, png_const_charp) {}

// Asks libpng for transformations that bring each format to 4 bytes a pixel, then decodes straight
// into the image's memory. On failure the caller's state still owns everything.
bool ReadPng(PngReadState& state) {
  if (setjmp(png_jmpbuf(state.png)) != 0) {
    return false;
  }
  png_set_read_fn(state.png, &state.file, PngReadCallback);
  // The limits must come before png_read_info, so that oversized dimensions are refused while the
  // header is being read.
  png_set_user_limits(state.png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(state.png, 8u << 20);
  png_read_info(state.png, state.info);

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  png_get_IHDR(state.png, state.info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
  // Turns palette pixels into RGB, widens greys below 8 bits, and turns tRNS transparency into an
  // alpha channel.
  png_set_expand(state.png);
  if (bitDepth == 16) {
    png_set_strip_16(state.png);
  }
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(state.png);
  }
  // Only images with neither an alpha channel nor tRNS need an opaque fourth byte; otherwise the
  // alpha is already there after the expansion.
  if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(state.png, state.info, PNG_INFO_tRNS)) {
    png_set_filler(state.png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_bgr(state.png);
  const int passes = png_set_interlace_handling(state.png);
  png_read_update_info(state.png, state.info);

  state.image = CreateImage(width, height);
  // The decoder writes directly into the image, so a row of any other length would not fit its
  // rows.
  if (!state.image || png_get_rowbytes(state.png, state.info) != std::size_t{width} * 4) {
    return false;
  }
  state.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    state.rows[y] = reinterpret_cast<png_bytep>(state.image->GetBits() + std::size_t{y} * width);
  }
  // An interlaced PNG takes seven passes over the same rows, each adding pixels to what earlier
  // passes left there; other images take one.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(state.png, state.rows[y], nullptr);
    }
  }
  png_read_end(state.png, nullptr);
  return true;
}

} // namespace

std::unique_ptr<Image> LoadPngImage(const std::string& path) {
  PngReadState state;
  if (!state.file.Open(path)) {
    return nullptr;
  }
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Quiet);
  if (state.png == nullptr) {
    return nullptr;
  }
  state.info = png_create_info_struct(state.png);
  if (state.info == nullptr || !ReadPng(state)) {
    return nullptr;
  }
  return std::move(state.image);
}

} // namespace ImageLib
