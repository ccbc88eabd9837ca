// Writing baseline JPEG files at quality 80; alpha is dropped.
// The platform header comes first: the library's headers define TRUE and FALSE as macros.
#include "platform/win32/Windows.h"

#include "resources/ImageLib.h"
#include "resources/ImageLibJpegError.h"

#include <vector>

namespace ImageLib {

namespace {

// Lives in the caller's frame, outside the one that calls setjmp, so its destructor still runs
// after a library error has jumped.
struct JpegWriteState {
  FILE* file = nullptr;
  jpeg_compress_struct cinfo{};
  JpegErrorManager error{};
  bool created = false;
  std::vector<JSAMPLE> row;

  ~JpegWriteState() {
    // Set only once creation has completed, so an error inside jpeg_create_compress skips the
    // destroy call.
    if (created) {
      jpeg_destroy_compress(&cinfo);
    }
    if (file != nullptr) {
      std::fclose(file);
    }
  }
};

bool WriteJpeg(JpegWriteState& state, const Image& image) {
  j_compress_ptr cinfo = &state.cinfo;
  cinfo->err = jpeg_std_error(&state.error.base);
  state.error.base.error_exit = JpegErrorExit;
  // The error hook and the jump target must be in place before jpeg_create_compress, which can
  // itself raise an error.
  if (setjmp(state.error.jump) != 0) {
    return false;
  }
  jpeg_create_compress(cinfo);
  state.created = true;
  jpeg_stdio_dest(cinfo, state.file);
  cinfo->image_width = static_cast<JDIMENSION>(image.mWidth);
  cinfo->image_height = static_cast<JDIMENSION>(image.mHeight);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  // The defaults depend on in_color_space and overwrite the quality and optimize_coding, so these
  // steps must keep their order.
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, 80, TRUE);
  cinfo->optimize_coding = TRUE;
  jpeg_start_compress(cinfo, TRUE);
  const std::size_t width = static_cast<std::size_t>(image.mWidth);
  state.row.resize(width * 3);
  while (cinfo->next_scanline < cinfo->image_height) {
    const std::uint32_t* in = image.GetBits() + std::size_t{cinfo->next_scanline} * width;
    for (std::size_t x = 0; x < width; ++x) {
      // The casts keep the low 8 bits: 0xFF112233 gives 0x11, 0x22, 0x33, and the alpha 0xFF is
      // lost.
      state.row[x * 3] = static_cast<JSAMPLE>(in[x] >> 16);
      state.row[x * 3 + 1] = static_cast<JSAMPLE>(in[x] >> 8);
      state.row[x * 3 + 2] = static_cast<JSAMPLE>(in[x]);
    }
    JSAMPROW rows[1] = {state.row.data()};
    jpeg_write_scanlines(cinfo, rows, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

} // namespace

bool SaveJpegImage(const std::string& path, const Image& image) {
  // Tested before the open, because "wb" would already have emptied an existing file.
  if (image.GetBits() == nullptr || image.mWidth <= 0 || image.mHeight <= 0) {
    return false;
  }
  JpegWriteState state;
  state.file = KivoFileOpen(path.c_str(), "wb");
  if (state.file == nullptr || !WriteJpeg(state, image)) {
    return false;
  }
  // Buffered data may fail to reach the file only now, so both results count. Clearing the pointer
  // stops the destructor from closing the file twice.
  const bool written = std::fflush(state.file) == 0 && std::ferror(state.file) == 0;
  const bool closed = std::fclose(state.file) == 0;
  state.file = nullptr;
  return written && closed;
}

} // namespace ImageLib
