// Writes the seed corpora of the fuzz targets into the folder given (fuzz/corpus): small, valid
// files of each format, built by the same fixture code the tests use. Run by scripts/fuzz.sh --seeds.
#include "../../tests/audio/OggFixture.h"
#include "../../tests/audio/SoundFixtures.h"
#include "../../tests/resources/ImageLibTestFiles.h"
#include "platform/win32/registry/RegistryTree.h"
#include "resources/PakFormat.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Builds sample files by hand or with the test fixtures and saves each as gRoot/target/name
// through Seed. The entry point sets gRoot first, because each seed path starts from it, then runs
// one function per family of formats. Beside well-formed samples there are deliberately broken or
// extreme ones, which give the fuzzers a start near error paths and size limits.
fs::path gRoot;

void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path folder = gRoot / target;
  fs::create_directories(folder);
  SoundTest::WriteFile(folder / name, bytes);
}

// Copies by the string's length, so zero bytes inside the text, as in the UTF-16 seed, are kept.
void Seed(const std::string& target, const std::string& name, const std::string& text) {
  Seed(target, name, Bytes(text.begin(), text.end()));
}

// Each table entry is a zero flag, a one-byte name length, the name, the data size and two fixed
// 32-bit values. The name length is cut to 8 bits, so names must stay within 255 bytes.
Bytes Pak(const std::vector<std::pair<std::string, std::string>>& entries) {
  Bytes plain;
  SoundTest::Put32(plain, kPakMagic);
  SoundTest::Put32(plain, kPakVersion);
  for (const auto& [name, data] : entries) {
    plain.push_back(0);
    plain.push_back(static_cast<std::uint8_t>(name.size()));
    plain.insert(plain.end(), name.begin(), name.end());
    SoundTest::Put32(plain, static_cast<std::uint32_t>(data.size()));
    SoundTest::Put32(plain, 0x12345678u);
    SoundTest::Put32(plain, 0x01D00000u);
  }
  plain.push_back(kPakEndOfTableFlag);
  // The table stores sizes but no offsets, so the data must follow in the same order as the
  // entries.
  for (const auto& entry : entries) {
    plain.insert(plain.end(), entry.second.begin(), entry.second.end());
  }
  // Runs last so that it covers header, table and data alike; XOR with the same value undoes it.
  for (std::uint8_t& b : plain) {
    b ^= kPakScrambleValue;
  }
  return plain;
}

// High byte first, as JPEG 2000 stores its numbers; bits above the low 16 are dropped.
void PutBig16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

// A codestream main header declaring the size and components given, with one empty tile.
Bytes CodestreamHeader(unsigned width, unsigned height, unsigned components) {
  Bytes b{0xFF, 0x4F, 0xFF, 0x51};
  // The segment length counts itself but not the marker: 64 components give 38 + 192 = 230.
  PutBig16(b, 38 + 3 * components);
  PutBig16(b, 0);
  // Image size, image offset, tile size and tile offset, each 32 bits written as two halves. A
  // tile as large as the image makes exactly one tile.
  for (unsigned v : {width, height, 0u, 0u, width, height, 0u, 0u}) {
    PutBig16(b, v >> 16);
    PutBig16(b, v & 0xFFFF);
  }
  PutBig16(b, components);
  for (unsigned c = 0; c < components; ++c) {
    // Per component: 7 means 8 unsigned bits, since depth is stored less one, and 1, 1 means no
    // subsampling.
    b.insert(b.end(), {7, 1, 1});
  }
  // Coding style with no wavelet decomposition, then quantization; no decomposition leaves a
  // single subband, so one step-size byte is enough.
  b.insert(b.end(), {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 0, 4, 4, 0, 1, 0xFF, 0x5C, 0, 4, 0x40, 0x40});
  // The tile-part length of 0 means that it runs to the end marker, which follows the start of
  // data at once.
  b.insert(b.end(), {0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0x93, 0xFF, 0xD9});
  return b;
}

// Seeds both xml_parser and resource_manifest, so an edit here changes both corpora.
const char* const kManifest =
    "<?xml version=\"1.0\"?>\r\n"
    "<!-- resources -->\r\n"
    "<ResourceManifest>\r\n"
    "<Resources id=\"Main\">\r\n"
    "<SetDefaults path=\"images\" idprefix=\"IMAGE_\"/>\r\n"
    "<Image path=\"a.png\"/>\r\n"
    "<Image path=\"ping.png\" rows=\"2\" cols=\"4\" anim=\"PingPong\" framedelay=\"5\" "
    "begindelay=\"20\" enddelay=\"30\"/>\r\n"
    "<Image path=\"loop.png\" cols=\"3\" anim=\"loop\" framedelay=\"2\" "
    "perframedelay=\"4, 0,6\" framemap=\"2,0,1\"/>\r\n"
    "<Image path=\"flags.png\" nopal=\"1\" a8r8g8b8=\"1\" alphaimage=\"m.png\" "
    "alphacolor=\"ff8000\" variant=\"v2\"/>\r\n"
    "<Sound id=\"SOUND_A\" path=\"s1\" volume=\"0.25\" pan=\"-300\"/>\r\n"
    "<Font id=\"sys\" path=\"!sys:Sans Serif\" size=\"12\" bold=\"1\"/>\r\n"
    "<Font id=\"img\" path=\"w.txt\" image=\"sheet.png\" tags=\"a, b\"/>\r\n"
    "</Resources>\r\n"
    "<Resources id=\"Other\"><Sound path=\"b\"/></Resources>\r\n"
    "</ResourceManifest>\r\n";

void PakSeeds() {
  Seed("pak_file", "empty.pak", Pak({}));
  // The explicit length 7 is needed because the second entry's data starts with a zero byte;
  // without it the string would be empty.
  Seed("pak_file", "two.pak",
       Pak({{"data\\manifest.xml", std::string("<a>\r\n<b x=\"1\"/>\r\n</a>\r\n")},
            {"images/pic.bin", std::string("\x00\x01\r\x02\r\n\xFF", 7)}}));
  // Once lost its "<" when read with ungets: the unget did not step back over the skipped CR.
  Seed("pak_file", "crlf.pak", Pak({{"data\\data.xml", "<\r\na>t</a>"}, {"cr", "\r\r"}}));
}

void XmlSeeds() {
  Seed("xml_parser", "manifest.xml", kManifest);
  Seed("xml_parser", "bom8.xml", "\xEF\xBB\xBF<a b='c' d=\"e\">t&lt;x&#65;</a>");
  // Little-endian byte order mark, then each Latin-1 character widened with a zero high byte: 0xE9
  // becomes E9 00.
  std::string wide = "\xFF\xFE";
  for (char c : std::string("<a x=\"\xE9\">y</a>")) {
    wide += c;
    wide += '\0';
  }
  Seed("xml_parser", "utf16.xml", wide);
  Seed("xml_parser", "instruction.xml", "<?target rest of it?>\n<a><![CDATA[raw]]><b/></a>");
  Seed("xml_parser", "crlf-after-open.xml", "<\r\na>t</a>");
}

void ImageSeeds() {
  using namespace ImageLibTest;
  const Pixels pattern = Pattern(5, 3);
  ImageLibTest::PngLayout rgba;
  rgba.width = 3;
  rgba.height = 2;
  rgba.colourType = 6;
  rgba.rows = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}};
  Seed("image_png", "rgba.png", Png(rgba));
  ImageLibTest::PngLayout palette;
  palette.width = 4;
  palette.height = 2;
  palette.colourType = 3;
  palette.bitDepth = 2;
  palette.interlaced = true;
  // Four 2-bit indexes to a byte, highest bits first: 0x1B is 0, 1, 2, 3 and 0xE4 is 3, 2, 1, 0.
  palette.rows = {{0x1B}, {0xE4}};
  palette.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  // Shorter than the palette on purpose; PNG treats the remaining two colours as opaque.
  palette.paletteAlpha = {0, 128};
  Seed("image_png", "palette.png", Png(palette));
  ImageLibTest::PngLayout gray;
  gray.width = 2;
  gray.height = 2;
  gray.colourType = 0;
  gray.bitDepth = 16;
  // Two bytes per sample, high byte first, so the first row is the pixels 0x0001 and 0x0203.
  gray.rows = {{0, 1, 2, 3}, {0xFF, 0xFE, 0x80, 0}};
  Seed("image_png", "gray16.png", Png(gray));

  Bytes rgb;
  for (int i = 0; i < 8 * 8 * 3; ++i) {
    rgb.push_back(static_cast<std::uint8_t>(i * 7));
  }
  Seed("image_jpeg", "rgb.jpg", Jpeg(8, 8, 3, rgb));
  Seed("image_jpeg", "gray.jpg", Jpeg(8, 8, 1, Bytes(rgb.begin(), rgb.begin() + 64)));
  Bytes cmyk(4 * 4 * 4, 0x40);
  Seed("image_jpeg", "cmyk.jpg", Jpeg(4, 4, 4, cmyk));

  GifLayout gif;
  gif.width = 4;
  gif.height = 3;
  gif.globalTable = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00};
  gif.indexes = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1};
  Seed("image_gif", "plain.gif", Gif(gif));
  // Reuses the layout above with the same indexes; the colours now come from the local table, as
  // the global one is cleared.
  gif.interlaced = true;
  gif.transparent = 2;
  gif.extras = true;
  gif.localTable = {0x101010, 0x202020, 0x303030, 0x404040};
  gif.globalTable.clear();
  Seed("image_gif", "interlaced.gif", Gif(gif));

  Seed("image_tga", "rgba.tga", Tga(5, 3, pattern));
  // No pixels are passed in, so the 2 * 2 * 3 bytes of 24-bit colour are appended by hand.
  Bytes rgb24 = Tga(2, 2, {}, 24, 0x20);
  for (int i = 0; i < 2 * 2 * 3; ++i) {
    rgb24.push_back(static_cast<std::uint8_t>(i * 20));
  }
  Seed("image_tga", "rgb24.tga", rgb24);

  Seed("image_j2k", "rgb.j2k", J2k(5, 3, pattern, false));
  Seed("image_j2k", "rgba.jp2", J2k(5, 3, pattern, true, true));
  // 64 components of 4096 x 4096 in a few hundred bytes: refused before any decoding.
  Seed("image_j2k", "many-components.j2k", CodestreamHeader(4096, 4096, 64));
}

void SoundSeeds() {
  using namespace SoundTest;
  const Bytes pcm = ConstantPcm16(16, 2, 1000);
  Seed("sound_wav", "stereo16.wav", MakeWav(pcm));
  WavLayout mono8{};
  mono8.channels = 1;
  mono8.bits = 8;
  mono8.rate = 11025;
  mono8.fmtSize = 18;
  // The chunk ahead of the samples has an odd size, 3, so a reader must step over it to find the
  // data.
  mono8.extraChunkBeforeData = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 1, 2, 3};
  Seed("sound_wav", "mono8.wav", MakeWav(Bytes{0x10, 0x80, 0xF0, 0x7F}, mono8));

  Seed("sound_ogg", "mono.ogg", MakeSilentOgg(1, 22050, 3));
  Seed("sound_ogg", "stereo.ogg", MakeSilentOgg(2, 44100, 2));

  // AU encoding 3 is big-endian 16-bit PCM, so these are the samples 16, -16, 32767 and -32768.
  Seed("sound_au", "linear16.au", MakeAu(Bytes{0x00, 0x10, 0xFF, 0xF0, 0x7F, 0xFF, 0x80, 0x00}, 3));
  Seed("sound_au", "mulaw.au", MakeAu(Bytes{0x00, 0x7F, 0x80, 0xFF}, 1, 8000, 2));
  Seed("sound_au", "linear8.au", MakeAu(Bytes{0x00, 0x7F, 0x80, 0xFF}, 2, 22050));
}

void FontSeeds() {
  Seed("font_descriptor", "layers.txt",
       "# a two-layer font\r\n"
       "Define Sheet 'sheet.png';\r\n"
       "Define Chars ('A' 'B' 'C');\r\n"
       "CreateHorzSpanRectList Rects (0 0 30 12) (10 10 10);\r\n"
       "SetDefaultPointSize 12;\r\n"
       "SetCharMap ('a' 'b' 'c') ('A' 'B' 'C');\r\n"
       "CreateLayer Main;\r\n"
       "LayerSetImage Main Sheet;\r\n"
       "LayerSetImageMap Main Chars Rects;\r\n"
       "LayerSetCharWidths Main Chars (10 11 12);\r\n"
       "LayerSetCharOffsets Main ('A') ((1 -2));\r\n"
       "LayerSetKerningPairs Main ('AB' 'BA') (-1 2);\r\n"
       "LayerSetAscent Main 10;\r\n"
       "CreateLayerFrom Shadow Main;\r\n"
       "LayerSetColorMult Shadow (0 0 0 0.5);\r\n"
       "LayerSetColorAdd Shadow 0x00102030;\r\n"
       "LayerSetOffset Shadow (1 1);\r\n"
       "LayerSetBaseOrder Shadow -1;\r\n"
       "LayerRequireTags Shadow ('shadow');\r\n"
       "LayerPointRange Main 8 16;\r\n"
       "LayerSetDrawMode Shadow 1;\r\n"
       "LayerSetCharOrders Main ('C') (3);\r\n");
  Seed("font_descriptor", "setters.txt",
       "CreateLayer L;\nLayerExcludeTags L ('italic');\nLayerSetPointSize L 20;\nLayerSetHeight L 17;\n"
       "LayerSetAscentPadding L 2;\nLayerSetLineSpacingOffset L -3;\nLayerSetSpacing L 1;\n"
       "Define Nums (1 2 (3 \"x y\"));\nDefine Alias Nums;\n");
  // An unknown command, then a list that ends with the file before its bracket and semicolon.
  Seed("font_descriptor", "errors.txt", "Bogus 1 2;\nSetDefaultPointSize (1 2");
  Seed("font_widths", "widths.txt", "5 12\nA 8\nB 9\nc 7\n");
  // Inputs that once overflowed, exhausted the stack or expanded without bound.
  Seed("font_descriptor", "span-overflow.txt",
       "CreateHorzSpanRectList R (0 0 1 1) (2000000000 2000000000 5);");
  // The offset is the largest 32-bit int, so adding even the 1-pixel height of the rectangle
  // passes the limit.
  Seed("font_descriptor", "tallest-overflow.txt",
       "CreateLayer L;\nLayerSetImage L 'a.png';\nLayerSetCharOffsets L ('A') ((0 2147483647));\n"
       "LayerSetImageMap L ('A') ((0 0 1 1));");
  Seed("font_descriptor", "colour-cast.txt", "CreateLayer L;\nLayerSetColorMult L (99999999999 0 0 1);");
  Seed("font_descriptor", "deep-nesting.txt", "SetDefaultPointSize " + std::string(2000, '(') + ";");
  // Each definition names the one before four times, so A0 stands for 4 numbers, A1 for 16 and A12
  // for 4^13 = 67,108,864, from a few hundred bytes of text.
  std::string doubling = "Define A0 (1 1 1 1);\n";
  for (int i = 1; i <= 12; ++i) {
    const std::string before = "A" + std::to_string(i - 1);
    doubling +=
        "Define A" + std::to_string(i) + " (" + before + " " + before + " " + before + " " + before + ");\n";
  }
  Seed("font_descriptor", "define-expansion.txt", doubling);
}

void ManifestSeeds() {
  Seed("resource_manifest", "manifest.xml", kManifest);
  Seed("resource_manifest", "bad.xml", "<ResourceManifest><Resources id=\"x\"><Image/></Resources>");
  // Both total delays exceed a 32-bit int: 8 frames of 2,000,000,000 in the first image, and two
  // listed delays adding up to 4,000,000,000 in the second.
  Seed("resource_manifest", "timing-overflow.xml",
       "<ResourceManifest><Resources id=\"x\"><Image path=\"a\" cols=\"8\" anim=\"loop\" "
       "framedelay=\"2000000000\"/><Image path=\"b\" cols=\"3\" anim=\"once\" "
       "perframedelay=\"2000000000,2000000000\"/></Resources></ResourceManifest>");
}

void RegistrySeeds() {
  KivoRegistry::Tree tree;
  // This reference is used after more keys are added, so the tree must be a container whose
  // references survive insertion.
  KivoRegistry::Key& game = tree["HKEY_CURRENT_USER\\SOFTWARE\\Maker\\Game"];
  tree["HKEY_CURRENT_USER"];
  tree["HKEY_CURRENT_USER\\SOFTWARE"];
  tree["HKEY_CURRENT_USER\\SOFTWARE\\Maker"];
  // Type 4 is REG_DWORD, low byte first: 0x2710 is 10000. Type 1 below is REG_SZ, stored with its
  // closing zero.
  game.values["MusicVolume"] = {4, {0x10, 0x27, 0, 0}};
  game.values["Player Name"] = {1, {'A', 'n', 'n', '%', '\n', 0}};
  tree["HKEY_CURRENT_USER\\SOFTWARE\\Maker\\Game\\Test3D"].values["RuntimeError"] = {4, {1, 0, 0, 0}};
  Seed("registry_file", "settings.reg", KivoRegistry::Serialize(tree));
  Seed("registry_file", "empty.reg", KivoRegistry::Serialize(KivoRegistry::Tree{}));
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  gRoot = argv[1];
  PakSeeds();
  XmlSeeds();
  ImageSeeds();
  SoundSeeds();
  FontSeeds();
  ManifestSeeds();
  RegistrySeeds();
  // A failed Google Test expectation does not stop the program by itself, so it is turned into
  // exit code 1 here; 2 is kept for wrong usage.
  return ::testing::Test::HasFailure() ? 1 : 0;
}
