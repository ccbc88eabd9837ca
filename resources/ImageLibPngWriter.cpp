// Writing 8-bit RGBA PNG files.
#include "resources/ImageLib.h"

#include "platform/win32/Windows.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace ImageLib {

namespace {

// Releases the libpng structures before the file they write to, on success and on each early
// return.
struct PngWriteState {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;

  ~PngWriteState() {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (file != nullptr) {
      std::fclose(file);
    }
  }
};

void QuietWriter(png_structp, png_const_charp) {}

bool WritePng(PngWriteState& state, const Image& image) {
  // Library errors come back here with a non-zero value. The state belongs to the caller, whose
  // destructor then cleans up.
  if (setjmp(png_jmpbuf(state.png)) != 0) {
    return false;
  }
  png_init_io(state.png, state.file);
  png_set_IHDR(state.png, state.info, static_cast<png_uint_32>(image.mWidth),
               static_cast<png_uint_32>(image.mHeight), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color_8 significant{};
  significant.red = 8;
  significant.green = 8;
  significant.blue = 8;
  significant.alpha = 8;
  // Declares all 8 bits of each channel significant; it must precede png_write_info, which writes
  // the chunk.
  png_set_sBIT(state.png, state.info, &significant);
  png_write_info(state.png, state.info);
  // 0xAARRGGBB in memory is B, G, R, A.
  png_set_bgr(state.png);
  for (int y = 0; y < image.mHeight; ++y) {
    // With a width of 100, row 2 starts at pixel 200, which is byte 800.
    png_write_row(state.png, reinterpret_cast<png_const_bytep>(image.GetBits() +
                                                               std::size_t(y) * std::size_t(image.mWidth)));
  }
  png_write_end(state.png, state.info);
  return true;
}

} // namespace

bool SavePngImage(const std::string& path, const Image& image) {
  // Refused before the open, because "wb" would empty an existing file.
  if (image.GetBits() == nullptr || image.mWidth <= 0 || image.mHeight <= 0) {
    return false;
  }
  PngWriteState state;
  state.file = KivoFileOpen(path.c_str(), "wb");
  if (state.file == nullptr) {
    return false;
  }
  state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, QuietWriter);
  if (state.png == nullptr) {
    return false;
  }
  state.info = png_create_info_struct(state.png);
  if (state.info == nullptr || !WritePng(state, image)) {
    return false;
  }
  // A full disk may show up only when the buffer is flushed or the file closed, so success needs
  // both. The pointer is then cleared so that the destructor does not close the file again.
  const bool flushed = std::fflush(state.file) == 0 && std::ferror(state.file) == 0;
  const bool closed = std::fclose(state.file) == 0;
  state.file = nullptr;
  return flushed && closed;
}

} // namespace ImageLib
