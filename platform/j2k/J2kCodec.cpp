// The JPEG 2000 codec module on OpenJPEG. A stream is read whole into memory first (bounded), so
// that the decoder knows its length and can seek freely whatever the caller's source can do.
#include "platform/j2k/J2kCodec.h"

#include "platform/win32/Kernel.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// 256 MiB, checked while reading, before a chunk is added to the buffer.
constexpr std::size_t kMaxStreamBytes = 256u << 20;
// The side and the area are limited separately: 32768x2048 reaches both limits exactly and passes,
// 32768x32768 fails on the area.
constexpr OPJ_UINT32 kMaxSide = 32768;
constexpr std::uint64_t kMaxPixels = 1ull << 26;
// The decoder keeps every sample of every component as a 32-bit value: four full-size components
// of the largest picture the image loader takes.
constexpr std::uint64_t kMaxDecodedBytes = 256ull << 20;
// The decoder sets up every tile of every component while it reads the main header, long before
// it looks at the picture's size: a header asking for more is refused before it is handed over.
constexpr std::uint64_t kMaxTiles = 4096;
// At the full 4096 tiles this leaves room for four components; a picture with 16 components may
// have 1024 tiles.
constexpr std::uint64_t kMaxTileComponents = 16384;

// Kept per thread, so J2K_getLastError must be asked on the thread that made the failing call. A
// successful open or decode resets it; the size queries leave it alone when they succeed.
thread_local int gLastError = J2K_SUCCESS;

int Fail(int error) {
  gLastError = error;
  return error;
}

// Read position over the handle's bytes. The position never passes the end of the data, which
// keeps the subtraction in CursorRead from wrapping.
struct MemoryCursor {
  const std::vector<unsigned char>* data = nullptr;
  std::size_t position = 0;
};

OPJ_SIZE_T CursorRead(void* buffer, OPJ_SIZE_T bytes, void* user) {
  auto* cursor = static_cast<MemoryCursor*>(user);
  const std::size_t left = cursor->data->size() - cursor->position;
  if (left == 0) {
    // OpenJPEG expects -1 at the end of the data, not 0. A shorter read before the end is fine.
    return static_cast<OPJ_SIZE_T>(-1);
  }
  const std::size_t count = std::min<std::size_t>(left, bytes);
  std::memcpy(buffer, cursor->data->data() + cursor->position, count);
  cursor->position += count;
  return count;
}

OPJ_OFF_T CursorSkip(OPJ_OFF_T bytes, void* user) {
  auto* cursor = static_cast<MemoryCursor*>(user);
  const auto size = static_cast<OPJ_OFF_T>(cursor->data->size());
  const auto from = static_cast<OPJ_OFF_T>(cursor->position);
  // Stops at either end and reports the distance really moved: at 90 of 100 bytes, a skip of 20
  // moves by 10 and returns 10.
  const OPJ_OFF_T to = std::clamp<OPJ_OFF_T>(from + bytes, 0, size);
  cursor->position = static_cast<std::size_t>(to);
  return to - from;
}

OPJ_BOOL CursorSeek(OPJ_OFF_T position, void* user) {
  auto* cursor = static_cast<MemoryCursor*>(user);
  // Seeking exactly to the end is allowed, and the next read then reports the end. A refused seek
  // leaves the position as it was.
  if (position < 0 || static_cast<std::uint64_t>(position) > cursor->data->size()) {
    return OPJ_FALSE;
  }
  cursor->position = static_cast<std::size_t>(position);
  return OPJ_TRUE;
}

// Replaces the decoder's message handlers; failures reach the caller through return values alone.
void Quiet(const char*, void*) {}

struct CodecDeleter {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// What the void* handle of the exported functions points to. It lives on the heap and stays at one
// address, because the stream keeps a pointer to cursor and cursor one to data.
struct J2kHandle {
  std::vector<unsigned char> data;
  MemoryCursor cursor;
  std::unique_ptr<opj_codec_t, CodecDeleter> codec;
  std::unique_ptr<opj_stream_t, StreamDeleter> stream;
  std::unique_ptr<opj_image_t, ImageDeleter> image;
  // Set by the first J2K_Decode that gets past its argument checks; the stream is used up by then,
  // so a handle decodes once.
  bool decoded = false;
  J2K_Callbacks callbacks{};
  void* userData = nullptr;

  ~J2kHandle() {
    // The decoder's objects go before the bytes they read from, and the caller's source is closed
    // last.
    image.reset();
    stream.reset();
    codec.reset();
    // This also runs when opening fails after the callbacks were stored, so the caller must not
    // close the source again after such a failure.
    if (callbacks.close != nullptr) {
      callbacks.close(userData);
    }
  }
};

bool StartsWith(const std::vector<unsigned char>& data, std::initializer_list<unsigned char> magic) {
  return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
}

// Big-endian, as JPEG 2000 stores its numbers: the bytes FF 4F give 0xFF4F. The caller makes sure
// that enough bytes are there.
std::uint32_t Big16(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}
std::uint32_t Big32(const unsigned char* p) {
  return Big16(p) << 16 | Big16(p + 2);
}

// Where the codestream starts: at 0 for a bare codestream, inside the "jp2c" box of a JP2 file;
// npos when there is none.
std::size_t CodestreamStart(const std::vector<unsigned char>& data, bool jp2) {
  if (!jp2) {
    return 0;
  }
  std::size_t at = 0;
  // Walks the boxes by their lengths: boxes of 12, 20 and 45 bytes put the next header at 77, and
  // if that is "jp2c", the codestream starts at 85. The length check below keeps at within the
  // data, so the subtraction cannot wrap.
  while (data.size() - at >= 8) {
    std::uint64_t length = Big32(&data[at]);
    std::size_t header = 8;
    // A length of 1 means that the real one follows the type as 64 bits, which makes the header 16
    // bytes long.
    if (length == 1) {
      if (data.size() - at < 16) {
        return std::string::npos;
      }
      length = std::uint64_t{Big32(&data[at + 8])} << 32 | Big32(&data[at + 12]);
      header = 16;
    } else if (length == 0) {
      length = data.size() - at; // the last box runs to the end
    }
    // Tested before the length is judged, so a codestream box that claims more bytes than the file
    // has is still found.
    if (std::memcmp(&data[at + 4], "jp2c", 4) == 0) {
      return at + header;
    }
    // A length shorter than its own header is malformed, and one past the end would carry at
    // outside the data.
    if (length < header || length > data.size() - at) {
      return std::string::npos;
    }
    at += static_cast<std::size_t>(length);
  }
  return std::string::npos;
}

// The image and tile sizes of the main header's SIZ segment, checked against the limits before
// the decoder sees them.
int CheckSizeSegment(const std::vector<unsigned char>& data, bool jp2) {
  const std::size_t start = CodestreamStart(data, jp2);
  constexpr std::size_t kFixed = 42; // SOC, the SIZ marker and its fields up to the component count
  if (start == std::string::npos || data.size() - start < kFixed) {
    return Fail(J2K_ERR_FORMAT);
  }
  const unsigned char* siz = &data[start];
  // SIZ has to follow SOC directly. Offsets count from SOC: two markers, the segment length and
  // the capabilities take 8 bytes, so the image's right edge is at 8.
  if (Big16(siz) != 0xFF4F || Big16(siz + 2) != 0xFF51) {
    return Fail(J2K_ERR_FORMAT);
  }
  const std::uint32_t x1 = Big32(siz + 8), y1 = Big32(siz + 12);
  const std::uint32_t x0 = Big32(siz + 16), y0 = Big32(siz + 20);
  const std::uint32_t tileWidth = Big32(siz + 24), tileHeight = Big32(siz + 28);
  const std::uint32_t tileX0 = Big32(siz + 32), tileY0 = Big32(siz + 36);
  const std::uint32_t components = Big16(siz + 40);
  // The subtractions below are unsigned and rely on these comparisons: the image must not be empty
  // and the tile grid must not start after it.
  if (x1 <= x0 || y1 <= y0 || tileWidth == 0 || tileHeight == 0 || tileX0 > x0 || tileY0 > y0 ||
      components == 0) {
    return Fail(J2K_ERR_FORMAT);
  }
  const std::uint64_t width = x1 - x0, height = y1 - y0;
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
    return Fail(J2K_ERR_TOO_LARGE);
  }
  // Tiles are counted from the grid's origin, rounded up: a right edge of 1000 with tiles of 256
  // from 0 makes 1255 / 256 = 4 across.
  const std::uint64_t across = (std::uint64_t{x1} - tileX0 + tileWidth - 1) / tileWidth;
  const std::uint64_t down = (std::uint64_t{y1} - tileY0 + tileHeight - 1) / tileHeight;
  // The tile count is tested first, so the product with the component count, at most 65535, cannot
  // overflow.
  if (across * down > kMaxTiles || across * down * components > kMaxTileComponents) {
    return Fail(J2K_ERR_TOO_LARGE);
  }
  return J2K_SUCCESS;
}

// Sets up the decoder on the handle's bytes and reads the main header.
int ReadHeader(J2kHandle& handle) {
  OPJ_CODEC_FORMAT format;
  // The content decides the format, not a file name: a bare codestream opens with SOC and SIZ, a
  // JP2 file with its fixed 12-byte signature box.
  if (StartsWith(handle.data, {0xFF, 0x4F, 0xFF, 0x51})) {
    format = OPJ_CODEC_J2K;
  } else if (StartsWith(handle.data,
                        {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A})) {
    format = OPJ_CODEC_JP2;
  } else {
    return Fail(J2K_ERR_FORMAT);
  }
  // Has to come before opj_read_header, which already allocates for the tiles.
  if (CheckSizeSegment(handle.data, format == OPJ_CODEC_JP2) != J2K_SUCCESS) {
    return gLastError;
  }
  handle.codec.reset(opj_create_decompress(format));
  if (!handle.codec) {
    return Fail(J2K_ERR_DECODE);
  }
  opj_set_error_handler(handle.codec.get(), Quiet, nullptr);
  opj_set_warning_handler(handle.codec.get(), Quiet, nullptr);
  opj_set_info_handler(handle.codec.get(), Quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(handle.codec.get(), &parameters)) {
    return Fail(J2K_ERR_DECODE);
  }

  handle.cursor.data = &handle.data;
  handle.stream.reset(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
  if (!handle.stream) {
    return Fail(J2K_ERR_DECODE);
  }
  // There is no free function because the cursor belongs to the handle, not to the stream.
  opj_stream_set_user_data(handle.stream.get(), &handle.cursor, nullptr);
  opj_stream_set_user_data_length(handle.stream.get(), handle.data.size());
  opj_stream_set_read_function(handle.stream.get(), CursorRead);
  opj_stream_set_skip_function(handle.stream.get(), CursorSkip);
  opj_stream_set_seek_function(handle.stream.get(), CursorSeek);

  opj_image_t* image = nullptr;
  if (!opj_read_header(handle.stream.get(), handle.codec.get(), &image)) {
    // A failed read may still have left an image behind; it is not in the handle yet, so it is
    // destroyed here. Null is accepted.
    opj_image_destroy(image);
    return Fail(J2K_ERR_FORMAT);
  }
  handle.image.reset(image);
  // The decoder's own view of the header is checked again, and the functions that use the image
  // rely on it having at least one component.
  if (image->numcomps == 0 || image->comps == nullptr || image->x1 <= image->x0 || image->y1 <= image->y0) {
    return Fail(J2K_ERR_FORMAT);
  }
  const OPJ_UINT32 width = image->x1 - image->x0;
  const OPJ_UINT32 height = image->y1 - image->y0;
  if (width > kMaxSide || height > kMaxSide || std::uint64_t{width} * height > kMaxPixels) {
    return Fail(J2K_ERR_TOO_LARGE);
  }
  // Counted from the header, before the decoder allocates anything: the sample grid of a
  // subsampled component is the image's divided by its factors, rounded up.
  std::uint64_t bytes = 0;
  for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    if (comp.dx == 0 || comp.dy == 0) {
      return Fail(J2K_ERR_FORMAT);
    }
    // Counts the grid points that fall in the range: from 1 to 10 with factor 2 gives 5 - 1 = 4,
    // the points 2, 4, 6 and 8.
    const auto span = [](OPJ_UINT32 from, OPJ_UINT32 to, OPJ_UINT32 factor) {
      return (std::uint64_t{to} + factor - 1) / factor - (std::uint64_t{from} + factor - 1) / factor;
    };
    bytes += span(image->x0, image->x1, comp.dx) * span(image->y0, image->y1, comp.dy) * 4;
    // Tested after each component, so the sum stops growing early. Four full components of
    // 4096x4096 take 64 MiB each and just pass.
    if (bytes > kMaxDecodedBytes) {
      return Fail(J2K_ERR_TOO_LARGE);
    }
  }
  return J2K_SUCCESS;
}

void* OpenFromBytes(std::unique_ptr<J2kHandle> handle) {
  // On failure the handle dies on return, which also calls the close callback. On success it
  // belongs to the caller until J2K_Close.
  if (ReadHeader(*handle) != J2K_SUCCESS) {
    return nullptr;
  }
  gLastError = J2K_SUCCESS;
  return handle.release();
}

// An 8-bit value of component c at output pixel (x, y) of an output of width x height.
int Sample(const opj_image_comp_t& comp, OPJ_UINT32 x, OPJ_UINT32 y, OPJ_UINT32 width, OPJ_UINT32 height) {
  if (comp.data == nullptr || comp.w == 0 || comp.h == 0) {
    return 0;
  }
  // Picks a sample by proportion, so subsampled components stretch over the output: with 50
  // samples for 100 pixels, x 99 reads sample 49. The product is 64-bit because it can exceed 32
  // bits.
  const OPJ_UINT32 cx =
      std::min<OPJ_UINT32>(static_cast<OPJ_UINT32>(std::uint64_t{x} * comp.w / width), comp.w - 1);
  const OPJ_UINT32 cy =
      std::min<OPJ_UINT32>(static_cast<OPJ_UINT32>(std::uint64_t{y} * comp.h / height), comp.h - 1);
  long long value = comp.data[std::size_t{cy} * comp.w + cx];
  // Limiting the precision keeps the shifts in range and maximum above 0 for the division.
  const OPJ_UINT32 precision = std::clamp<OPJ_UINT32>(comp.prec, 1, 31);
  if (comp.sgnd) {
    // Moves signed samples to start at 0: in 8 bits, -128 becomes 0 and 127 becomes 255.
    value += 1ll << (precision - 1);
  }
  const long long maximum = (1ll << precision) - 1;
  value = std::clamp(value, 0ll, maximum);
  // Other depths are scaled to 0 to 255, rounding down: a 12-bit 2048 gives 2048 * 255 / 4095 =
  // 127, a 1-bit 1 gives 255.
  return static_cast<int>(precision == 8 ? value : value * 255 / maximum);
}

unsigned char ClampByte(double value) {
  // Adding a half before the cut rounds to the nearest value: 28.59 gives 29, while 254.7 becomes
  // 255.2 and is held at 255.
  return static_cast<unsigned char>(std::clamp(value + 0.5, 0.0, 255.0));
}

bool ParseOptions(const char* options, int* bytesPerPixel, int* level) {
  *bytesPerPixel = 4;
  *level = 0;
  if (options == nullptr) {
    return true;
  }
  std::string text(options);
  std::size_t start = 0;
  // "bpp=4,rl=2" gives 4 and 2. Items without '=' are skipped, and a repeated key takes its last
  // value.
  while (start < text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string item = text.substr(start, end - start);
    const std::size_t equals = item.find('=');
    if (equals != std::string::npos) {
      const std::string key = item.substr(0, equals);
      char* rest = nullptr;
      const long value = std::strtol(item.c_str() + equals + 1, &rest, 10);
      // Applies to unknown keys as well: they are ignored, yet their value must be a whole number
      // from 0 to 32. An empty value, or text after the number, rejects the whole string.
      if (rest == item.c_str() + equals + 1 || *rest != '\0' || value < 0 || value > 32) {
        return false;
      }
      if (key == "bpp") {
        *bytesPerPixel = static_cast<int>(value);
      } else if (key == "rl") {
        *level = static_cast<int>(value);
      }
    }
    start = end + 1;
  }
  return true;
}

J2kHandle* HandleOf(void* handle) {
  return static_cast<J2kHandle*>(handle);
}

int J2K_getVersion() {
  return J2K_VERSION_1_2;
}

void* J2K_OpenCustom(const J2K_Callbacks* callbacks, void* userData) {
  if (callbacks == nullptr || callbacks->read == nullptr) {
    Fail(J2K_ERR_INVALID_ARGUMENT);
    return nullptr;
  }
  auto handle = std::make_unique<J2kHandle>();
  // Stored before the first read, so from here on each way out that drops the handle closes the
  // caller's source.
  handle->callbacks = *callbacks;
  handle->userData = userData;
  if (callbacks->seek != nullptr) {
    callbacks->seek(userData, 0);
  }
  std::vector<unsigned char> chunk(64 * 1024);
  for (;;) {
    const int count = callbacks->read(chunk.data(), static_cast<int>(chunk.size()), userData);
    // A read error cannot be told from the end here; the bytes so far are used, and the header
    // check decides whether they suffice.
    if (count <= 0) {
      break;
    }
    // Caps a count larger than the chunk, which would otherwise copy from beyond it.
    const std::size_t bytes = std::min<std::size_t>(static_cast<std::size_t>(count), chunk.size());
    if (handle->data.size() + bytes > kMaxStreamBytes) {
      Fail(J2K_ERR_TOO_LARGE);
      return nullptr;
    }
    handle->data.insert(handle->data.end(), chunk.begin(),
                        chunk.begin() + static_cast<std::ptrdiff_t>(bytes));
  }
  return OpenFromBytes(std::move(handle));
}

void* J2K_OpenFile(const char* fileName) {
  if (fileName == nullptr) {
    Fail(J2K_ERR_INVALID_ARGUMENT);
    return nullptr;
  }
  FILE* file = KivoFileOpen(fileName, "rb");
  if (file == nullptr) {
    Fail(J2K_ERR_READ);
    return nullptr;
  }
  auto handle = std::make_unique<J2kHandle>();
  std::vector<unsigned char> chunk(64 * 1024);
  std::size_t count = 0;
  bool tooLarge = false;
  while ((count = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
    // Leaves the loop instead of returning, so that the file is closed in one place.
    if (handle->data.size() + count > kMaxStreamBytes) {
      tooLarge = true;
      break;
    }
    handle->data.insert(handle->data.end(), chunk.begin(),
                        chunk.begin() + static_cast<std::ptrdiff_t>(count));
  }
  std::fclose(file);
  if (tooLarge) {
    Fail(J2K_ERR_TOO_LARGE);
    return nullptr;
  }
  // The callbacks of this handle stay null, so closing it calls nothing; the file is closed
  // already.
  return OpenFromBytes(std::move(handle));
}

void J2K_Close(void* handle) {
  // Null is accepted. The handle and its decoded image are gone afterwards, but pixels written to
  // the caller's buffer stay.
  delete HandleOf(handle);
}

int J2K_GetInfo(void* handle, int* width, int* height, int* components) {
  J2kHandle* codec = HandleOf(handle);
  // Works from the header alone, before or without a decode. An output pointer may be null when
  // that value is not wanted.
  if (codec == nullptr || !codec->image) {
    return Fail(J2K_ERR_INVALID_ARGUMENT);
  }
  const opj_image_t& image = *codec->image;
  if (width != nullptr) {
    *width = static_cast<int>(image.x1 - image.x0);
  }
  if (height != nullptr) {
    *height = static_cast<int>(image.y1 - image.y0);
  }
  if (components != nullptr) {
    *components = static_cast<int>(image.numcomps);
  }
  return J2K_SUCCESS;
}

int J2K_GetResolutionDimensions(void* handle, int level, int* width, int* height) {
  J2kHandle* codec = HandleOf(handle);
  if (codec == nullptr || !codec->image || level < 0 || level > 31) {
    return Fail(J2K_ERR_INVALID_ARGUMENT);
  }
  const opj_image_t& image = *codec->image;
  // Sizes at a reduced level are those of the reference grid divided with rounding up.
  const auto reduce = [level](OPJ_UINT32 from, OPJ_UINT32 to) {
    // Level 2 divides by 4: an image from 0 to 1001 is (1001 + 3) / 4 = 251 wide. The divisor is
    // 64-bit so that the sums cannot wrap. The level is not compared with what the stream really
    // holds.
    const std::uint64_t divisor = 1ull << level;
    return static_cast<int>((to + divisor - 1) / divisor - (from + divisor - 1) / divisor);
  };
  if (width != nullptr) {
    *width = reduce(image.x0, image.x1);
  }
  if (height != nullptr) {
    *height = reduce(image.y0, image.y1);
  }
  return J2K_SUCCESS;
}

int J2K_Decode(void* handle, unsigned char** buffer, int* size, const char* options, int* pitch) {
  J2kHandle* codec = HandleOf(handle);
  // The caller supplies the memory: buffer points to a pointer to it, and nothing is allocated for
  // the output.
  if (codec == nullptr || !codec->image || buffer == nullptr || *buffer == nullptr || size == nullptr ||
      pitch == nullptr || codec->decoded) {
    return Fail(J2K_ERR_INVALID_ARGUMENT);
  }
  int bytesPerPixel = 0;
  int level = 0;
  if (!ParseOptions(options, &bytesPerPixel, &level) || bytesPerPixel != 4) {
    return Fail(J2K_ERR_INVALID_ARGUMENT);
  }
  // Set before the attempt, so a failed decode, or a buffer found too small afterwards, also uses
  // up the handle. Errors in the arguments above leave it usable.
  codec->decoded = true;
  // The reduction has to be set after the header is read and before opj_decode.
  if (level != 0 && !opj_set_decoded_resolution_factor(codec->codec.get(), static_cast<OPJ_UINT32>(level))) {
    return Fail(J2K_ERR_INVALID_ARGUMENT);
  }
  opj_image_t* image = codec->image.get();
  if (!opj_decode(codec->codec.get(), codec->stream.get(), image) ||
      !opj_end_decompress(codec->codec.get(), codec->stream.get())) {
    return Fail(J2K_ERR_DECODE);
  }
  const opj_image_comp_t* comps = image->comps;
  // The output size comes from the first component, not from the image's edges, because a reduced
  // level shrinks the components.
  const OPJ_UINT32 width = comps[0].w;
  const OPJ_UINT32 height = comps[0].h;
  if (width == 0 || height == 0) {
    return Fail(J2K_ERR_DECODE);
  }
  const std::uint64_t rowBytes = std::uint64_t{width} * 4;
  // The last row needs no padding: 100x50 pixels with a pitch of 512 need 512 * 49 + 400 = 25488
  // bytes.
  if (*pitch < 0 || static_cast<std::uint64_t>(*pitch) < rowBytes || *size < 0 ||
      static_cast<std::uint64_t>(*size) < static_cast<std::uint64_t>(*pitch) * (height - 1) + rowBytes) {
    return Fail(J2K_ERR_BUFFER);
  }
  const OPJ_UINT32 count = image->numcomps;
  // One component is grey, two are grey and alpha, three are colour, and from four on the fourth
  // is alpha and further ones are ignored.
  const bool colour = count >= 3;
  const bool hasAlpha = count == 2 || count >= 4;
  const OPJ_UINT32 alphaIndex = count == 2 ? 1 : 3;
  const bool ycc = colour && image->color_space == OPJ_CLRSPC_SYCC;
  for (OPJ_UINT32 y = 0; y < height; ++y) {
    unsigned char* row = *buffer + std::size_t{y} * static_cast<std::size_t>(*pitch);
    for (OPJ_UINT32 x = 0; x < width; ++x) {
      int r = Sample(comps[0], x, y, width, height);
      int g = r;
      int b = r;
      if (colour) {
        g = Sample(comps[1], x, y, width, height);
        b = Sample(comps[2], x, y, width, height);
        if (ycc) {
          const double luma = r;
          // The colour differences are centred on 128: luma 100 with 128 and 228 gives red 240,
          // green 29 and blue 100.
          const double cb = g - 128.0;
          const double cr = b - 128.0;
          r = ClampByte(luma + 1.402 * cr);
          g = ClampByte(luma - 0.344136 * cb - 0.714136 * cr);
          b = ClampByte(luma + 1.772 * cb);
        }
      }
      const int a = hasAlpha ? Sample(comps[alphaIndex], x, y, width, height) : 255;
      unsigned char* pixel = row + std::size_t{x} * 4;
      // The bytes are stored as blue, green, red, alpha, and the colours are not multiplied by
      // alpha.
      pixel[0] = static_cast<unsigned char>(b);
      pixel[1] = static_cast<unsigned char>(g);
      pixel[2] = static_cast<unsigned char>(r);
      pixel[3] = static_cast<unsigned char>(a);
    }
  }
  gLastError = J2K_SUCCESS;
  return J2K_SUCCESS;
}

int J2K_getLastError() {
  // Reading the error does not clear it.
  return gLastError;
}

const char* J2K_getErrorStr(int error) {
  // The texts are string literals: the caller must not free them, and they stay valid.
  switch (error) {
  case J2K_SUCCESS:
    return "No error";
  case J2K_ERR_INVALID_ARGUMENT:
    return "Invalid argument";
  case J2K_ERR_READ:
    return "Cannot read the stream";
  case J2K_ERR_FORMAT:
    return "Not a JPEG 2000 stream";
  case J2K_ERR_TOO_LARGE:
    return "Image too large";
  case J2K_ERR_DECODE:
    return "Damaged JPEG 2000 data";
  case J2K_ERR_BUFFER:
    return "Output buffer too small";
  default:
    return "Unknown error";
  }
}

template <class F> FARPROC Proc(F function) {
  return reinterpret_cast<FARPROC>(function);
}

// Runs while the program's globals are set up; the flag itself is not read. The names carry the
// 32-bit stdcall decoration, where the number is the size of the arguments in bytes: J2K_Decode
// takes five of 4 bytes, hence @20. Changing a parameter list means changing its name here.
[[maybe_unused]] const bool gJ2kRegistered = KivoRegisterModule(
    "j2k-codec.dll", {{"_J2K_getVersion@0", Proc(&J2K_getVersion)},
                      {"_J2K_OpenCustom@8", Proc(&J2K_OpenCustom)},
                      {"_J2K_OpenFile@4", Proc(&J2K_OpenFile)},
                      {"_J2K_Close@4", Proc(&J2K_Close)},
                      {"_J2K_GetInfo@16", Proc(&J2K_GetInfo)},
                      {"_J2K_GetResolutionDimensions@16", Proc(&J2K_GetResolutionDimensions)},
                      {"_J2K_Decode@20", Proc(&J2K_Decode)},
                      {"_J2K_getLastError@0", Proc(&J2K_getLastError)},
                      {"_J2K_getErrorStr@4", Proc(&J2K_getErrorStr)}});

} // namespace
