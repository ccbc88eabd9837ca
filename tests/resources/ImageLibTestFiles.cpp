/*
 * Builds the pictures and files that the image tests feed to the loaders. TGA and GIF are written
 * by hand, byte by byte, so tests control details such as interlacing, transparency and LZW table
 * resets. PNG, JPEG and JPEG 2000 go through libpng, libjpeg and OpenJPEG with the output
 * collected in memory. Pixels are 32-bit values with alpha in the top byte, then red, green and
 * blue, and rows run from top to bottom in the encoders that reorder or split them. Encoding
 * problems in PNG and JPEG 2000 are recorded as test failures, and the function still returns to
 * its caller.
 */
#include "ImageLibTestFiles.h"

#include <cstdio>
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

namespace ImageLibTest {

std::string Folder() {
  // The counter gives each call in a process its own directory: images1, images2 and so on. HOME
  // must be set. The result ends in a slash, so callers append a file name directly.
  static int counter = 0;
  const std::filesystem::path folder =
      std::filesystem::path(std::getenv("HOME")) / ("images" + std::to_string(++counter));
  std::filesystem::create_directories(folder);
  return folder.string() + "/";
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // ASSERT in a helper leaves only the helper: the test is marked as failed, but the calling code
  // goes on.
  ASSERT_TRUE(out.good()) << path;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty result and no failure, so callers check the size
  // or the contents.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::unique_ptr<ImageLib::Image> MakeImage(int width, int height, const Pixels& pixels) {
  auto image = std::make_unique<ImageLib::Image>();
  image->mWidth = width;
  image->mHeight = height;
  // The buffer is sized by the pixel list and not by the dimensions, so callers pass exactly width
  // x height pixels.
  image->mBits = std::make_unique<std::uint32_t[]>(pixels.size());
  std::copy(pixels.begin(), pixels.end(), image->mBits.get());
  return image;
}

Pixels PixelsOf(const ImageLib::Image& image) {
  const std::uint32_t* bits = image.GetBits();
  return Pixels(bits, bits + std::size_t(image.GetWidth()) * std::size_t(image.GetHeight()));
}

// The channels depend on x and y in different ways, so swapped channels, flipped rows or shifted
// columns change the result. The pixel at (1, 1) is alpha 53, red 53, green 36, blue 103, or
// 0x35352467.
Pixels Pattern(int width, int height) {
  Pixels pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t a = static_cast<std::uint32_t>((x * 37 + y * 11 + 5) & 0xFF);
      const std::uint32_t r = static_cast<std::uint32_t>((x * 53) & 0xFF);
      const std::uint32_t g = static_cast<std::uint32_t>((y * 29 + 7) & 0xFF);
      const std::uint32_t b = static_cast<std::uint32_t>((x * y * 3 + 100) & 0xFF);
      pixels.push_back(a << 24 | r << 16 | g << 8 | b);
    }
  }
  return pixels;
}

namespace {

// GIF stores 16-bit values low byte first: 300 becomes 2C 01.
void PutWord(Bytes& out, int value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

// The smallest number of bits, at least one, that can count the entries: 1 or 2 entries need one
// bit, 3 or 4 need two.
int TableBits(std::size_t entries) {
  int bits = 1;
  while ((std::size_t{1} << bits) < entries) {
    ++bits;
  }
  return bits;
}

// No padding is added. The header can declare only powers of two, so a table should have 2, 4, 8
// and so on up to 256 entries for the declared size to match.
void PutTable(Bytes& out, const std::vector<std::uint32_t>& table) {
  for (std::uint32_t rgb : table) {
    out.push_back(static_cast<unsigned char>(rgb >> 16));
    out.push_back(static_cast<unsigned char>(rgb >> 8));
    out.push_back(static_cast<unsigned char>(rgb));
  }
}

// A sub-block holds at most 255 bytes after its length byte, and a zero length ends the chain. 600
// bytes go out as 255, 255 and 90; empty data writes just the terminator.
void PutSubBlocks(Bytes& out, const Bytes& data) {
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t length = std::min<std::size_t>(255, data.size() - at);
    out.push_back(static_cast<unsigned char>(length));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  out.push_back(0);
}

} // namespace

Bytes Tga(int width, int height, const Pixels& pixels, int bitsPerPixel, int descriptor) {
  Bytes out(18, 0);
  // Type 2 is uncompressed true colour without a palette.
  out[2] = 2;
  out[12] = static_cast<unsigned char>(width & 0xFF);
  out[13] = static_cast<unsigned char>(width >> 8);
  out[14] = static_cast<unsigned char>(height & 0xFF);
  out[15] = static_cast<unsigned char>(height >> 8);
  out[16] = static_cast<unsigned char>(bitsPerPixel);
  out[17] = static_cast<unsigned char>(descriptor);
  for (std::uint32_t pixel : pixels) {
    // Low byte first gives blue, green, red, alpha. Four bytes are written per pixel whatever
    // bitsPerPixel says, and the pixels keep the order given; the descriptor only labels them.
    for (int shift = 0; shift < 32; shift += 8) {
      out.push_back(static_cast<unsigned char>(pixel >> shift));
    }
  }
  return out;
}

Bytes GifLzw(const std::vector<int>& indexes, int minimumCodeSize, bool clearWhenFull) {
  // Indexes must be below the clear code. With a minimum size of 2 the codes 0 to 3 are colours, 4
  // clears, 5 ends, 6 is the first free one, and codes start at three bits.
  const int clear = 1 << minimumCodeSize;
  const int end = clear + 1;
  Bytes data;
  std::uint32_t bits = 0;
  int bitCount = 0;
  int width = minimumCodeSize + 1;
  int freeCode = clear + 2;
  std::map<std::pair<int, int>, int> table;
  // Codes are packed from the lowest bit up. At most seven bits are left over between calls, so a
  // 12-bit code fits the 32-bit accumulator easily.
  const auto put = [&](int code) {
    bits |= static_cast<std::uint32_t>(code) << bitCount;
    bitCount += width;
    while (bitCount >= 8) {
      data.push_back(static_cast<unsigned char>(bits & 0xFF));
      bits >>= 8;
      bitCount -= 8;
    }
  };
  // The decoder learns each entry one code late, so the width grows once the free code before
  // this code's entry has reached the next power of two.
  const auto emit = [&](int code) {
    put(code);
    // With a minimum size of 2, freeCode is 6, 7 and 8 at the first three codes after a clear. The
    // third one still takes three bits, and the next is written with four. The width stops at 12,
    // the most GIF allows.
    if (freeCode >= (1 << width) && width < 12) {
      ++width;
    }
  };
  put(clear);
  int current = -1;
  for (int index : indexes) {
    if (current < 0) {
      current = index;
      continue;
    }
    // Extends the current string for as long as the table knows it; a code is written only when
    // the next index makes it unknown.
    const auto found = table.find({current, index});
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    // The code goes out before the new string is added, because emit compares the width with the
    // free code as it was before this entry.
    emit(current);
    if (freeCode < 4096) {
      table[{current, index}] = freeCode++;
    }
    // The clear code itself still uses the full width, and only then are table and width reset.
    // Without clearWhenFull the table just stays frozen at 4096 entries and 12-bit codes continue.
    if (freeCode == 4096 && clearWhenFull) {
      put(clear);
      table.clear();
      freeCode = clear + 2;
      width = minimumCodeSize + 1;
    }
    // The index that broke the match is not part of the code just written, so it starts the next
    // string.
    current = index;
  }
  if (current >= 0) {
    // Writes the last pending string; for an empty picture there is none, and only the clear and
    // end codes are stored.
    emit(current);
  }
  put(end);
  if (bitCount > 0) {
    data.push_back(static_cast<unsigned char>(bits & 0xFF));
  }
  Bytes out;
  PutSubBlocks(out, data);
  return out;
}

Bytes Gif(const GifLayout& layout) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  PutWord(out, layout.width);
  PutWord(out, layout.height);
  // The top bit announces the table, and the low three bits hold its bit count minus one: four
  // colours give 0x81.
  out.push_back(layout.globalTable.empty()
                    ? 0
                    : static_cast<unsigned char>(0x80 | (TableBits(layout.globalTable.size()) - 1)));
  out.push_back(0);
  out.push_back(0);
  PutTable(out, layout.globalTable);
  // Comment and application blocks carry no pixels; a reader has to step over them to reach the
  // picture.
  if (layout.extras) {
    const Bytes comment = {'h', 'e', 'l', 'l', 'o'};
    out.push_back(0x21);
    out.push_back(0xFE);
    PutSubBlocks(out, comment);
    const Bytes application = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    out.push_back(0x21);
    out.push_back(0xFF);
    out.push_back(static_cast<unsigned char>(application.size()));
    out.insert(out.end(), application.begin(), application.end());
    out.insert(out.end(), {3, 1, 0, 0, 0});
  }
  if (layout.transparent >= 0) {
    // A graphic control block applies to the picture that follows it, so it comes before the image
    // descriptor. The 1 after the block size is the flag that makes the transparent index count.
    out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<unsigned char>(layout.transparent), 0});
  }
  out.push_back(0x2C);
  PutWord(out, 0);
  PutWord(out, 0);
  PutWord(out, layout.width);
  PutWord(out, layout.height);
  unsigned char packed = layout.interlaced ? 0x40 : 0;
  if (!layout.localTable.empty()) {
    packed |= static_cast<unsigned char>(0x80 | (TableBits(layout.localTable.size()) - 1));
  }
  out.push_back(packed);
  PutTable(out, layout.localTable);
  std::vector<int> order = layout.indexes;
  if (layout.interlaced) {
    // Reorders whole rows into the four interlace passes. With 16 rows these are 0 and 8, then 4
    // and 12, then 2, 6, 10 and 14, then the odd rows.
    order.clear();
    const int starts[4] = {0, 4, 2, 1};
    const int steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = starts[pass]; y < layout.height; y += steps[pass]) {
        for (int x = 0; x < layout.width; ++x) {
          order.push_back(layout.indexes[static_cast<std::size_t>(y * layout.width + x)]);
        }
      }
    }
  }
  out.push_back(static_cast<unsigned char>(layout.minimumCodeSize));
  const Bytes lzw = GifLzw(order, layout.minimumCodeSize, layout.clearWhenFull);
  out.insert(out.end(), lzw.begin(), lzw.end());
  out.push_back(0x3B);
  return out;
}

namespace {

// libpng hands over the output in pieces; the io pointer is the Bytes object registered with
// png_set_write_fn.
void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void FlushPng(png_structp) {}

} // namespace

Bytes Png(const PngLayout& layout) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here. The fixture is then recorded as failed and comes
  // out empty, and the write structures are released on this path as well.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the fixture";
    return {};
  }
  png_set_write_fn(png, &out, AppendPng, FlushPng);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height),
               layout.bitDepth, layout.colourType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (std::uint32_t rgb : layout.palette) {
    palette.push_back(
        {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8), static_cast<png_byte>(rgb)});
  }
  if (!palette.empty()) {
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  }
  if (!layout.paletteAlpha.empty()) {
    // The alpha list may be shorter than the palette; entries without a value count as opaque.
    png_set_tRNS(png, info, layout.paletteAlpha.data(), static_cast<int>(layout.paletteAlpha.size()),
                 nullptr);
  }
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  for (const Bytes& row : layout.rows) {
    rows.push_back(const_cast<png_bytep>(row.data()));
  }
  // Takes one pointer per row, so the layout must supply as many rows as its height, each with the
  // full packed width. It also carries out the interlace passes.
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes Jpeg(int width, int height, int components, const Bytes& samples) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error{};
  // The standard handler ends the process on a fatal error, so there is no failure path to handle
  // below.
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, libjpeg allocates and grows the memory itself. The pointer and
  // size are final only after jpeg_finish_compress, and the caller has to release the memory with
  // free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  // The defaults depend on the input colour space, so that has to be set first; the quality in
  // turn adjusts tables set up here.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(&samples[std::size_t{cinfo.next_scanline} * std::size_t(width * components)]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

namespace {

// A growable file in memory. The position is kept apart from the size because the JP2 writer goes
// back to fill in box lengths once they are known.
struct MemoryStream {
  Bytes data;
  std::size_t position = 0;
};

OPJ_SIZE_T StreamWrite(void* buffer, OPJ_SIZE_T bytes, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  // Grows only when the write passes the end, so a write after seeking back replaces bytes and
  // keeps what follows them.
  if (stream->data.size() < stream->position + bytes) {
    stream->data.resize(stream->position + bytes);
  }
  std::memcpy(stream->data.data() + stream->position, buffer, bytes);
  stream->position += bytes;
  return bytes;
}

// Skipping past the end fills the gap with zeros, which later writes can replace.
OPJ_OFF_T StreamSkip(OPJ_OFF_T bytes, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  stream->position += static_cast<std::size_t>(bytes);
  if (stream->data.size() < stream->position) {
    stream->data.resize(stream->position);
  }
  return bytes;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  stream->position = static_cast<std::size_t>(position);
  if (stream->data.size() < stream->position) {
    stream->data.resize(stream->position);
  }
  return OPJ_TRUE;
}

} // namespace

Bytes J2k(int width, int height, const Pixels& pixels, bool jp2, bool withAlpha) {
  const int count = withAlpha ? 4 : 3;
  opj_image_cmptparm_t parameters[4]{};
  for (int c = 0; c < count; ++c) {
    parameters[c].dx = 1;
    parameters[c].dy = 1;
    parameters[c].w = static_cast<OPJ_UINT32>(width);
    parameters[c].h = static_cast<OPJ_UINT32>(height);
    parameters[c].prec = 8;
    parameters[c].sgnd = 0;
  }
  opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(count), parameters, OPJ_CLRSPC_SRGB);
  image->x0 = 0;
  image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);
  if (withAlpha) {
    // Marks the fourth component as opacity; without this it would be just another channel.
    image->comps[3].alpha = 1;
  }
  // Splits packed pixels into one plane per component. The planes hold width x height samples, so
  // the list must not be longer than that.
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    image->comps[0].data[i] = static_cast<OPJ_INT32>((pixels[i] >> 16) & 0xFF);
    image->comps[1].data[i] = static_cast<OPJ_INT32>((pixels[i] >> 8) & 0xFF);
    image->comps[2].data[i] = static_cast<OPJ_INT32>(pixels[i] & 0xFF);
    if (withAlpha) {
      image->comps[3].data[i] = static_cast<OPJ_INT32>(pixels[i] >> 24);
    }
  }
  opj_cparameters_t settings;
  opj_set_default_encoder_parameters(&settings);
  settings.tcp_numlayers = 1;
  // A rate of zero for the single layer means no size limit, so nothing is dropped and the picture
  // survives exactly.
  settings.tcp_rates[0] = 0;
  settings.cp_disto_alloc = 1;
  settings.numresolution = 1;
  // Small pictures cannot be halved often: 2 x 2 gets two resolutions, 13 x 9 gets the maximum of
  // three, and a picture one pixel wide just one.
  while (settings.numresolution < 3 && (1 << settings.numresolution) <= std::min(width, height)) {
    ++settings.numresolution;
  }
  opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_setup_encoder(codec, &settings, image);
  MemoryStream memory;
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  // The stream only borrows the local object, so no release function is given; the object outlives
  // the stream, which is destroyed below.
  opj_stream_set_user_data(stream, &memory, nullptr);
  opj_stream_set_write_function(stream, StreamWrite);
  opj_stream_set_skip_function(stream, StreamSkip);
  opj_stream_set_seek_function(stream, StreamSeek);
  // Each step runs only if the one before it succeeded. The codec objects are released either way
  // before the result is checked.
  const bool encoded = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                       opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  EXPECT_TRUE(encoded);
  return memory.data;
}

} // namespace ImageLibTest
