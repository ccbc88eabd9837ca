/*
 * Checks JPEG 2000 loading at two levels: through the ImageLib loader, and by calling functions
 * fetched by name from the codec module itself. Pictures that must decode come from the shared J2k
 * encoder, while oversized ones are assembled byte by byte so that a tiny file can declare huge
 * dimensions. The fixture loads the codec before a test and frees it afterwards, and the test
 * about a missing codec switches that shared state itself. Tests that call the module directly
 * take their own module handle and give it back at the end.
 */
#include "ImageLibTestFiles.h"

#include "platform/j2k/J2kCodec.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

using namespace ImageLibTest;

namespace {

// Forces alpha to 255 and leaves the colours alone, which is what the loader is expected to return
// whether or not the file carries an alpha component.
Pixels Opaque(const Pixels& pixels) {
  Pixels out;
  for (std::uint32_t p : pixels) {
    out.push_back(p | 0xFF000000u);
  }
  return out;
}

// Codestream fields are big-endian, so the high byte goes first; the casts drop bits above the low
// 16.
void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v >> 8));
  b.push_back(static_cast<unsigned char>(v));
}
void Put32(Bytes& b, unsigned v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}

// A codestream whose main header declares the size and components given, with one empty tile.
Bytes CodestreamHeader(unsigned width, unsigned height, unsigned components, unsigned subsampling) {
  // SOC, the start of the codestream, followed directly by the SIZ marker, whose fields then sit
  // at fixed offsets that other tests patch.
  Bytes b{0xFF, 0x4F, 0xFF, 0x51};
  // The segment length counts itself but not the marker: 38 bytes of fixed fields plus three per
  // component, so 64 components give 230.
  Put16(b, 38 + 3 * components);
  Put16(b, 0);
  // In order: picture size, picture offset, tile size, tile offset. Making the tile as large as
  // the picture gives a grid of exactly one tile.
  for (unsigned v : {width, height, 0u, 0u, width, height, 0u, 0u}) {
    Put32(b, v);
  }
  Put16(b, components);
  for (unsigned c = 0; c < components; ++c) {
    // The 7 is the sample depth minus one, meaning 8-bit unsigned; the other two bytes are the
    // horizontal and vertical subsampling steps.
    b.insert(b.end(), {7, static_cast<unsigned char>(subsampling), static_cast<unsigned char>(subsampling)});
  }
  // COD: no wavelet levels, 64x64 code blocks, reversible; QCD: no quantisation.
  b.insert(b.end(), {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 0, 4, 4, 0, 1, 0xFF, 0x5C, 0, 4, 0x40, 0x40});
  // The tile-part header has a length of zero, which means it runs up to the end marker. SOD is
  // followed at once by EOC, so the tile holds no data.
  b.insert(b.end(), {0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0x93, 0xFF, 0xD9});
  return b;
}

class ImageLibJ2k : public ::testing::Test {
protected:
  void SetUp() override { ImageLib::LoadJ2kCodec(); }
  void TearDown() override { ImageLib::FreeJ2kCodec(); }
};

} // namespace

TEST_F(ImageLibJ2k, DecodesCodestreamsAndJp2FilesLosslesslyAndOpaque) {
  const std::string folder = Folder();
  const Pixels pattern = Pattern(13, 9);
  for (bool jp2 : {false, true}) {
    for (bool alpha : {false, true}) {
      const std::string path = folder + (alpha ? "a" : "b") + (jp2 ? ".jp2" : ".j2k");
      // Pattern varies its alpha from pixel to pixel. With an alpha component those values really
      // are in the file, so the comparison with Opaque shows that the loader discards them.
      WriteFile(path, J2k(13, 9, pattern, jp2, alpha));
      auto image = ImageLib::LoadJ2kImage(path);
      ASSERT_TRUE(image) << path;
      EXPECT_EQ(image->GetWidth(), 13);
      EXPECT_EQ(image->GetHeight(), 9);
      EXPECT_EQ(PixelsOf(*image), Opaque(pattern)) << path;
    }
  }
}

TEST_F(ImageLibJ2k, WithoutTheCodecModuleNothingLoads) {
  const std::string path = Folder() + "a.j2k";
  WriteFile(path, J2k(4, 4, Pattern(4, 4), false));
  ImageLib::FreeJ2kCodec();
  EXPECT_FALSE(ImageLib::LoadJ2kImage(path));

  // The variable is set just around this one load and removed right after it. If it stayed set,
  // the final load in this process would find the module hidden as well.
  setenv("KIVO_HIDE_MODULES", "j2k-codec.dll", 1);
  ImageLib::LoadJ2kCodec();
  unsetenv("KIVO_HIDE_MODULES");
  EXPECT_FALSE(ImageLib::LoadJ2kImage(path));

  // A failed load must not stick: once the module can be found, the same file decodes.
  ImageLib::LoadJ2kCodec();
  EXPECT_TRUE(ImageLib::LoadJ2kImage(path));
}

TEST_F(ImageLibJ2k, RefusesDamagedFiles) {
  const Bytes good = J2k(16, 16, Pattern(16, 16), false);
  const Bytes goodJp2 = J2k(16, 16, Pattern(16, 16), true);
  Bytes hugeSize = good;
  // SIZ marker right after SOC: Xsiz and Ysiz are at bytes 8..15.
  ASSERT_EQ(hugeSize[2], 0xFF);
  ASSERT_EQ(hugeSize[3], 0x51);
  // Both dimensions become 0x7F7F7F7F, or 2139062143. That still fits a signed 32-bit integer, so
  // a mere check for negative sizes would not catch it.
  for (int i = 8; i < 16; ++i) {
    hugeSize[static_cast<std::size_t>(i)] = 0x7F;
  }
  // Twenty bytes end the codestream inside its SIZ segment, which takes 47 bytes for three
  // components.
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"not JPEG 2000", Bytes(64, 0x33)},
      {"codestream header cut short", Bytes(good.begin(), good.begin() + 20)},
      {"JP2 boxes cut short", Bytes(goodJp2.begin(), goodJp2.begin() + 40)},
      {"huge size", hugeSize},
  };
  const std::string folder = Folder();
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = folder + std::to_string(n++) + ".j2k";
    WriteFile(path, c.bytes);
    EXPECT_FALSE(ImageLib::LoadJ2kImage(path)) << c.name;
  }
}

// A main header whose picture, tile grid or component count is beyond the limits is refused
// before the decoder sets up its tiles: with a 1 GB address space the refusal is still "too
// large", not an allocation failure (or the minutes and gigabytes the decoder would take).
TEST_F(ImageLibJ2k, AHeaderAskingForTooManyTilesOrComponentsIsRefusedBeforeTheDecoderRuns) {
  // CodestreamHeader makes the tile as large as the picture, so the tile size is overwritten
  // afterwards to get a grid. A 2048 x 2048 picture with 64-pixel tiles has 32 x 32 = 1024 of
  // them.
  auto header = [](unsigned width, unsigned height, unsigned tile, unsigned components) {
    Bytes b = CodestreamHeader(width, height, components, 1);
    for (int i = 0; i < 4; ++i) { // XTsiz and YTsiz
      b[24 + i] = static_cast<unsigned char>(tile >> (24 - 8 * i));
      b[28 + i] = static_cast<unsigned char>(tile >> (24 - 8 * i));
    }
    return b;
  };
  Bytes wrapped = J2k(16, 16, Pattern(16, 16), true);
  const Bytes tiny = header(4096, 4096, 1, 1);
  std::size_t at = 0;
  // Finds the codestream inside the JP2 file by its SOC and SIZ markers. The size test comes first
  // so that the four-byte window stays inside the buffer; if nothing matches, the loop stops with
  // the window past the end and the assertion below fails.
  while (at + 4 <= wrapped.size() &&
         !(wrapped[at] == 0xFF && wrapped[at + 1] == 0x4F && wrapped[at + 3] == 0x51)) {
    ++at;
  }
  ASSERT_LT(at + 4, wrapped.size()) << "the JP2 file holds a codestream";
  wrapped.resize(at);
  wrapped.insert(wrapped.end(), tiny.begin(), tiny.end());
  // Walks the boxes by their big-endian lengths until it reaches the one whose 8-byte header ends
  // where the codestream starts. A length of zero marks a last box that extends to the end of the
  // file; the old length would still describe the codestream that was replaced.
  for (std::size_t box = 0; box + 8 <= at;) { // the codestream box now runs to the end
    const std::size_t length = static_cast<std::size_t>(wrapped[box]) << 24 | wrapped[box + 1] << 16 |
                               wrapped[box + 2] << 8 | wrapped[box + 3];
    if (box + 8 == at) {
      wrapped[box] = wrapped[box + 1] = wrapped[box + 2] = wrapped[box + 3] = 0;
      break;
    }
    box += length;
  }
  // The first case is 0x0E010000 / 4096 = 57360 tiles high and one wide, which still fits the
  // 16-bit tile index. A check on the tile index alone would let it through.
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"a tall picture in 4096-pixel tiles, 64 components", header(4096, 0x0E010000, 4096, 64)},
      {"1024 tiles of 64 components each", header(2048, 2048, 64, 64)},
      {"16 million one-pixel tiles", tiny},
      {"one-pixel tiles inside a JP2 file", wrapped},
  };
  HMODULE module = LoadLibraryA("j2k-codec.dll");
  ASSERT_NE(module, nullptr);
  // The exported names carry stdcall decoration: the number after @ is the size of the arguments
  // in bytes on 32-bit Windows, here one pointer.
  auto openFile = reinterpret_cast<J2K_OpenFileFn>(GetProcAddress(module, "_J2K_OpenFile@4"));
  auto lastError = reinterpret_cast<J2K_getLastErrorFn>(GetProcAddress(module, "_J2K_getLastError@0"));
  ASSERT_TRUE(openFile && lastError);
  // In this style the child process starts the test program again and re-runs this test up to its
  // own EXPECT_EXIT, instead of continuing from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = Folder() + "grid" + std::to_string(n++) + ".j2k";
    WriteFile(path, c.bytes);
    // Runs in the child process only, so the address space limit does not reach the other tests.
    auto refused = [&] {
#if !defined(__SANITIZE_ADDRESS__)
      // Skipped under AddressSanitizer, which reserves far more address space than this for its
      // shadow memory.
      const rlimit space{1ull << 30, 1ull << 30};
      setrlimit(RLIMIT_AS, &space);
#endif
      void* handle = openFile(path.c_str());
      // The child reports through its exit code: zero needs both a null handle and the "too large"
      // error, so a failed allocation counts as a failure. _exit leaves without running
      // destructors or exit handlers.
      _exit(handle == nullptr && lastError() == J2K_ERR_TOO_LARGE ? 0 : 1);
    };
    EXPECT_EXIT(refused(), ::testing::ExitedWithCode(0), "") << c.name;
  }
  FreeLibrary(module);
}

TEST_F(ImageLibJ2k, CodecModuleAnswersTheCallsTheLoaderMakes) {
  HMODULE module = LoadLibraryA("j2k-codec.dll");
  ASSERT_NE(module, nullptr);
  auto version = reinterpret_cast<J2K_getVersionFn>(GetProcAddress(module, "_J2K_getVersion@0"));
  auto openFile = reinterpret_cast<J2K_OpenFileFn>(GetProcAddress(module, "_J2K_OpenFile@4"));
  auto getInfo = reinterpret_cast<J2K_GetInfoFn>(GetProcAddress(module, "_J2K_GetInfo@16"));
  auto dimensions = reinterpret_cast<J2K_GetResolutionDimensionsFn>(
      GetProcAddress(module, "_J2K_GetResolutionDimensions@16"));
  auto decode = reinterpret_cast<J2K_DecodeFn>(GetProcAddress(module, "_J2K_Decode@20"));
  auto close = reinterpret_cast<J2K_CloseFn>(GetProcAddress(module, "_J2K_Close@4"));
  auto lastError = reinterpret_cast<J2K_getLastErrorFn>(GetProcAddress(module, "_J2K_getLastError@0"));
  auto errorText = reinterpret_cast<J2K_getErrorStrFn>(GetProcAddress(module, "_J2K_getErrorStr@4"));
  ASSERT_TRUE(version && openFile && getInfo && dimensions && decode && close && lastError && errorText);
  EXPECT_GE(version(), J2K_VERSION_1_2);

  const std::string path = Folder() + "a.j2k";
  const Pixels pattern = Pattern(13, 9);
  WriteFile(path, J2k(13, 9, pattern, false));
  void* handle = openFile(path.c_str());
  ASSERT_NE(handle, nullptr);
  int width = 0;
  int height = 0;
  int components = 0;
  EXPECT_EQ(getInfo(handle, &width, &height, &components), 0);
  EXPECT_EQ(width, 13);
  EXPECT_EQ(height, 9);
  EXPECT_EQ(components, 3);
  // Level 1 is half size rounded up: 13 x 9 becomes 7 x 5. J2k encodes a picture of this size with
  // three resolutions, so the level exists.
  EXPECT_EQ(dimensions(handle, 1, &width, &height), 0);
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 5);

  // A buffer too small for the image is refused rather than overrun.
  std::vector<unsigned char> small(13 * 4 * 8);
  unsigned char* buffer = small.data();
  int size = static_cast<int>(small.size());
  int pitch = 13 * 4;
  // The buffer holds 8 rows of 52 bytes, 416 in all, while the picture needs 9 rows or 468, so it
  // is exactly one row short.
  EXPECT_NE(decode(handle, &buffer, &size, "bpp=4,rl=0", &pitch), 0);
  EXPECT_EQ(lastError(), J2K_ERR_BUFFER);
  EXPECT_NE(std::string(errorText(lastError())), "");
  close(handle);

  EXPECT_EQ(openFile((Folder() + "missing.j2k").c_str()), nullptr);
  EXPECT_NE(lastError(), J2K_SUCCESS);
  FreeLibrary(module);
}

// The decoder keeps every sample of every component, so a tiny file declaring many large
// components is refused from its header, before any decoding.
TEST_F(ImageLibJ2k, DecodedSizeIsBoundedInBytesWithEveryComponentCounted) {
  HMODULE module = LoadLibraryA("j2k-codec.dll");
  ASSERT_NE(module, nullptr);
  auto openFile = reinterpret_cast<J2K_OpenFileFn>(GetProcAddress(module, "_J2K_OpenFile@4"));
  auto close = reinterpret_cast<J2K_CloseFn>(GetProcAddress(module, "_J2K_Close@4"));
  auto lastError = reinterpret_cast<J2K_getLastErrorFn>(GetProcAddress(module, "_J2K_getLastError@0"));
  ASSERT_TRUE(openFile && close && lastError);
  // One full-size component is 4096 x 4096, about 16.8 million samples. Four of them pass and five
  // do not, so the limit lies between. With a subsampling step of 8 a component shrinks to 512 x
  // 512, and 64 of those add up to just one full-size component.
  const struct {
    const char* name;
    unsigned components, subsampling;
    bool accepted;
  } cases[] = {
      {"64 full-size components", 64, 1, false},
      {"5 full-size components", 5, 1, false},
      {"4 full-size components", 4, 1, true},
      {"64 components subsampled 8 times each way", 64, 8, true},
  };
  const std::string folder = Folder();
  for (const auto& c : cases) {
    const std::string path =
        folder + std::to_string(c.components) + "x" + std::to_string(c.subsampling) + ".j2k";
    WriteFile(path, CodestreamHeader(4096, 4096, c.components, c.subsampling));
    // Opening reads the header without needing tile data, so the accepted cases succeed although
    // their tile is empty. They are closed again without decoding.
    void* handle = openFile(path.c_str());
    EXPECT_EQ(handle != nullptr, c.accepted) << c.name;
    if (handle != nullptr) {
      close(handle);
    } else {
      EXPECT_EQ(lastError(), J2K_ERR_TOO_LARGE) << c.name;
    }
  }
  FreeLibrary(module);
  // The loader must refuse the file of the first case too, found again by its name made of
  // component count and subsampling.
  EXPECT_FALSE(ImageLib::LoadJ2kImage(folder + "64x1.j2k"));
}
