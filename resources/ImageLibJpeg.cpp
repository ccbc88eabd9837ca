// JPEG reading on libjpeg, fed from the image file through a source manager of our own.
#include "resources/ImageLib.h"
#include "resources/ImageLibFile.h"
#include "resources/ImageLibJpegError.h"

#include <cstdio>
#include <jerror.h>

#include <vector>

namespace ImageLib {

namespace {

constexpr std::size_t kSourceBufferSize = 4096;

// The base must stay the first member: libjpeg knows only a pointer to it, and the callbacks cast
// that pointer back to PakSource.
struct PakSource {
  jpeg_source_mgr base;
  ImageFile* file;
  JOCTET* buffer;
  bool startOfFile;
};

} // namespace

void JpegInitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<PakSource*>(cinfo->src)->startOfFile = true;
}

// Refills the whole buffer and always returns TRUE, so the decoder is never suspended waiting for
// data. An empty read is an error only if nothing was read before it.
boolean JpegFillInputBuffer(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<PakSource*>(cinfo->src);
  std::size_t count = source->file->Read(source->buffer, kSourceBufferSize);
  if (count == 0) {
    if (source->startOfFile) {
      ERREXIT(cinfo, JERR_INPUT_EMPTY);
    }
    // A file that ends early still decodes: the library pads what is missing.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // A made-up end-of-image marker, two bytes long, lets the decoder finish.
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    count = 2;
  }
  source->base.next_input_byte = source->buffer;
  source->base.bytes_in_buffer = count;
  source->startOfFile = false;
  return TRUE;
}

// Skips may run past the buffer. With 1000 bytes left, a skip of 5000 uses those up, refills 4096
// and steps over 4000 of them, leaving 96. At the end of the file each refill still supplies two
// bytes, so the loop ends.
void JpegSkipInputData(j_decompress_ptr cinfo, long bytes) {
  jpeg_source_mgr* source = cinfo->src;
  if (bytes <= 0) {
    return;
  }
  while (bytes > static_cast<long>(source->bytes_in_buffer)) {
    bytes -= static_cast<long>(source->bytes_in_buffer);
    JpegFillInputBuffer(cinfo);
  }
  source->next_input_byte += bytes;
  source->bytes_in_buffer -= static_cast<std::size_t>(bytes);
}

namespace {

void JpegTermSource(j_decompress_ptr) {}

} // namespace

// Both blocks come from the decompressor's permanent pool, so jpeg_destroy_decompress frees them
// and nothing here has to.
void JpegUsePakSource(j_decompress_ptr cinfo, ImageFile* file) {
  auto* source = static_cast<PakSource*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(PakSource)));
  source->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kSourceBufferSize));
  source->file = file;
  source->startOfFile = true;
  source->base.init_source = JpegInitSource;
  source->base.fill_input_buffer = JpegFillInputBuffer;
  source->base.skip_input_data = JpegSkipInputData;
  source->base.resync_to_restart = jpeg_resync_to_restart;
  source->base.term_source = JpegTermSource;
  // An empty buffer makes the library call JpegFillInputBuffer before it reads its first byte.
  source->base.bytes_in_buffer = 0;
  source->base.next_input_byte = nullptr;
  cinfo->src = &source->base;
}

namespace {

// Holds all that needs cleaning up in the caller's frame, outside the function that a longjmp
// re-enters. The destructor body runs before the members go, so the decompressor is destroyed
// while its file and error manager still exist.
struct JpegReadState {
  ImageFile file;
  jpeg_decompress_struct cinfo{};
  JpegErrorManager error{};
  bool created = false;
  std::unique_ptr<Image> image;
  std::vector<JSAMPLE> row;

  ~JpegReadState() {
    if (created) {
      jpeg_destroy_decompress(&cinfo);
    }
  }
};

// Library errors come back through the setjmp as a second, nonzero return, which gives false. The
// error manager is installed before jpeg_create_decompress because that call can itself fail.
bool ReadJpeg(JpegReadState& state) {
  j_decompress_ptr cinfo = &state.cinfo;
  cinfo->err = jpeg_std_error(&state.error.base);
  state.error.base.error_exit = JpegErrorExit;
  if (setjmp(state.error.jump) != 0) {
    return false;
  }
  jpeg_create_decompress(cinfo);
  state.created = true;
  JpegUsePakSource(cinfo, &state.file);
  jpeg_read_header(cinfo, TRUE);
  // The library converts gray and YCbCr to what is asked; CMYK files fail here instead of being
  // read as three bytes a pixel.
  cinfo->out_color_space = cinfo->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  // Checked on the header's size, before jpeg_start_decompress sets up its working memory.
  if (static_cast<std::int64_t>(cinfo->image_width) * cinfo->image_height > kMaxImagePixels ||
      cinfo->image_width > static_cast<JDIMENSION>(kMaxImageSide) ||
      cinfo->image_height > static_cast<JDIMENSION>(kMaxImageSide)) {
    return false;
  }
  jpeg_start_decompress(cinfo);
  const int components = cinfo->output_components;
  state.image = CreateImage(cinfo->output_width, cinfo->output_height);
  if (!state.image || (components != 1 && components != 3)) {
    return false;
  }
  const std::size_t width = cinfo->output_width;
  state.row.resize(width * static_cast<std::size_t>(components));
  while (cinfo->output_scanline < cinfo->output_height) {
    // Worked out before the read, since jpeg_read_scanlines advances output_scanline.
    std::uint32_t* out = state.image->GetBits() + std::size_t{cinfo->output_scanline} * width;
    JSAMPROW rows[1] = {state.row.data()};
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) {
      return false;
    }
    const JSAMPLE* in = state.row.data();
    for (std::size_t x = 0; x < width; ++x) {
      if (components == 1) {
        // The multiplication repeats the gray byte in all three channels: 0x80 gives 0x808080.
        out[x] = 0xFF000000u | (std::uint32_t{in[x]} * 0x010101u);
      } else {
        out[x] = 0xFF000000u | (std::uint32_t{in[x * 3]} << 16) | (std::uint32_t{in[x * 3 + 1]} << 8) |
                 in[x * 3 + 2];
      }
    }
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

} // namespace

std::unique_ptr<Image> LoadJpegImage(const std::string& path) {
  JpegReadState state;
  if (!state.file.Open(path) || !ReadJpeg(state)) {
    return nullptr;
  }
  // The move is needed because image is a member, not a local. After a failure, a partly filled
  // image is freed along with state.
  return std::move(state.image);
}

} // namespace ImageLib
