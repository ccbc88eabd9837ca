// The image and sound readers over a folder of real files from public test suites, when that
// folder is there (KIVO_DECODE_TESTDATA, or shared/testdata/decode beside the checkout): each file
// must decode as its reference says, be refused, or at least not crash, both from the folder and
// from a pack holding the same files. The folder is only read; nothing of it is part of the project.
#include "SoundFixtures.h"

#include "resources/ImageLib.h"
#include "resources/PakFormat.h"
#include "resources/PakInterface.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace SoundTest;
namespace fs = std::filesystem;

namespace {

// The environment variable wins outright: if it is set but its folder has no MANIFEST, the result
// is empty and the relative places are not tried. An empty path makes the fixture skip its tests.
fs::path CorpusFolder() {
  if (const char* given = std::getenv("KIVO_DECODE_TESTDATA")) {
    return fs::exists(fs::path(given) / "MANIFEST") ? fs::path(given) : fs::path();
  }
  for (const char* relative : {"../shared/testdata/decode", "../../shared/testdata/decode"}) {
    const fs::path candidate = fs::path(KIVO_SOURCE_DIR) / relative;
    if (fs::exists(candidate / "MANIFEST")) {
      return candidate;
    }
  }
  return {};
}

// One manifest line. What reference holds depends on the kind: "name=value" fields for sounds, and
// for images a .gz file in the folder or just the name of a decoder.
struct Item {
  std::string kind, file, expect, reference;
};

std::vector<Item> ReadManifest(const fs::path& folder) {
  std::vector<Item> items;
  std::ifstream in(folder / "MANIFEST");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    // Only tabs separate the columns, so a sound's reference may contain spaces. Lines with fewer
    // than four columns are dropped and extra columns ignored. getline yields nothing after a
    // final tab, so an empty last column also drops the line.
    while (std::getline(split, field, '\t')) {
      fields.push_back(field);
    }
    if (fields.size() >= 4) {
      items.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
  }
  return items;
}

// "KREF1\n<width> <height>\n" and then R, G, B, A per pixel, gzip-compressed.
bool ReadImageReference(const fs::path& path, int& width, int& height, std::vector<std::uint8_t>& rgba) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  std::string bytes;
  char chunk[65536];
  int got = 0;
  while ((got = gzread(file, chunk, sizeof(chunk))) > 0) {
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  gzclose(file);
  std::istringstream header(bytes);
  std::string magic;
  header >> magic >> width >> height;
  // Reading the height stops before the newline; taking that one character puts tellg on the first
  // pixel byte. For "KREF1\n2 3\n" the start is 10, and a 2 x 3 image needs exactly 24 bytes after
  // it.
  header.get();
  const auto start = static_cast<std::size_t>(header.tellg());
  if (magic != "KREF1" || width <= 0 || height <= 0 ||
      bytes.size() - start != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return false;
  }
  rgba.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
  return true;
}

// A kind that is not png, jpeg or gif is read as TGA; RunAll has already taken out the sounds.
std::unique_ptr<ImageLib::Image> LoadImage(const std::string& kind, const std::string& path) {
  if (kind == "png") {
    return ImageLib::LoadPngImage(path);
  }
  if (kind == "jpeg") {
    return ImageLib::LoadJpegImage(path);
  }
  if (kind == "gif") {
    return ImageLib::LoadGifImage(path);
  }
  return ImageLib::LoadTgaImage(path);
}

// Lossy decoders may round differently from the reference's; the others must match exactly.
void CheckImage(const Item& item, const fs::path& folder, const ImageLib::Image& image) {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  ASSERT_TRUE(ReadImageReference(folder / item.reference, width, height, rgba)) << item.reference;
  ASSERT_EQ(image.GetWidth(), width);
  ASSERT_EQ(image.GetHeight(), height);
  const int tolerance = item.kind == "jpeg" ? 12 : 0;
  // The largest difference over the whole image is kept, so a bad image gives one failure with its
  // worst error instead of one per pixel.
  int worst = 0;
  for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
    const std::uint32_t pixel = image.GetBits()[i];
    const int alpha = static_cast<int>(pixel >> 24);
    // Alpha is compared before the skip below, so a pixel that is clear on one side only still
    // counts as a difference.
    worst = std::max(worst, std::abs(alpha - rgba[i * 4 + 3]));
    if (alpha == 0 && rgba[i * 4 + 3] == 0) {
      continue; // a clear pixel's colour is not seen
    }
    for (int c = 0; c < 3; ++c) {
      // GetBits holds alpha in the top byte, then red, green and blue, while the reference stores
      // R, G, B, A. The shift runs 16, 8, 0: 0x80FF0010 gives alpha 128, red 255, green 0 and blue
      // 16.
      const int ours = static_cast<int>((pixel >> (16 - 8 * c)) & 0xFF);
      worst = std::max(worst, std::abs(ours - rgba[i * 4 + static_cast<std::size_t>(c)]));
    }
  }
  EXPECT_LE(worst, tolerance);
}

// "channels=2 rate=44100 bits=16 bytes=1234 crc=89abcdef"
std::map<std::string, std::string> Fields(const std::string& text) {
  std::map<std::string, std::string> fields;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) {
    const std::size_t equals = pair.find('=');
    if (equals != std::string::npos) {
      fields[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
  }
  return fields;
}

void CheckSound(const Item& item, Kivo::DSoundManager& manager) {
  std::map<std::string, std::string> expected = Fields(item.reference);
  // emplace adds the value only when the reference has no "bits" of its own, so a wav line keeps
  // the depth it states.
  expected.emplace("bits", "16"); // Vorbis always decodes to 16 bits
  const WAVEFORMATEX format = SlotFormat(manager, 0);
  EXPECT_EQ(std::to_string(format.nChannels), expected.at("channels"));
  EXPECT_EQ(std::to_string(format.nSamplesPerSec), expected.at("rate"));
  EXPECT_EQ(std::to_string(format.wBitsPerSample), expected.at("bits"));
  const Bytes pcm = SlotBytes(manager, 0);
  EXPECT_EQ(std::to_string(pcm.size()), expected.at("bytes"));
  // The Vorbis decoder here is fixed-point, so its samples are not the reference decoder's.
  if (item.kind == "wav") {
    char crc[16];
    // Padded to eight lower-case hex digits, the form the manifest must use, because the two are
    // compared as text.
    std::snprintf(crc, sizeof(crc), "%08lx", crc32(0L, pcm.data(), static_cast<uInt>(pcm.size())));
    EXPECT_EQ(crc, expected["crc"]);
  }
}

class DecodeCorpusTest : public SoundFolder {
protected:
  // The corpus is looked for first; without it the skip returns before the base set-up runs, and
  // the test body is not entered.
  void SetUp() override {
    mCorpus = CorpusFolder();
    if (mCorpus.empty()) {
      GTEST_SKIP() << "no test data folder";
    }
    SoundFolder::SetUp();
  }

  // Only the tested files are opened through the prefix; the manifest and the image references
  // come from the real folder in both runs. An expectation other than "decode" or "refuse" checks
  // just that the reader returns. A file that should decode but does not ends the run through
  // ASSERT_TRUE, leaving the later items untested.
  void RunAll(const std::string& prefix) {
    for (const Item& item : ReadManifest(mCorpus)) {
      SCOPED_TRACE(prefix + item.file + " (" + item.expect + ")");
      const std::string path = prefix + item.file;
      if (item.kind == "wav" || item.kind == "ogg") {
        // A new manager for each sound means slot 0 cannot still hold the previous file's samples.
        Kivo::DSoundManager manager(TestWindow(), false);
        const bool decoded = item.kind == "wav" ? manager.LoadWavFile(0, path) : manager.LoadOggFile(0, path);
        if (item.expect == "decode") {
          ASSERT_TRUE(decoded);
          CheckSound(item, manager);
        } else if (item.expect == "refuse") {
          EXPECT_FALSE(decoded);
        }
        continue;
      }
      auto image = LoadImage(item.kind, path);
      if (item.expect == "decode") {
        ASSERT_TRUE(image);
        // A reference that is no file ("libjpeg") is the system's own decoder, which ours is.
        if (item.reference.size() > 3 && item.reference.ends_with(".gz")) {
          CheckImage(item, mCorpus, *image);
        }
      } else if (item.expect == "refuse") {
        EXPECT_FALSE(image);
      }
    }
  }

  fs::path mCorpus;
};

TEST_F(DecodeCorpusTest, EveryFileReadsAsItsReferenceSaysFromTheFolder) {
  RunAll(mCorpus.string() + "/");
}

TEST_F(DecodeCorpusTest, AndTheSameFromAPack) {
  std::string table, data;
  // Writes the lowest byte first: 0x0102 becomes 02 01 00 00.
  auto put32 = [&table](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      table += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
  };
  put32(kPakMagic);
  put32(kPakVersion);
  for (const Item& item : ReadManifest(mCorpus)) {
    std::ifstream in(mCorpus / item.file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string name = "corpus\\" + item.file;
    std::replace(name.begin(), name.end(), '/', '\\');
    // The name's length is stored in a single byte.
    ASSERT_LE(name.size(), 255u);
    table += '\0';
    table += static_cast<char>(name.size());
    table += name;
    put32(static_cast<std::uint32_t>(bytes.size()));
    put32(0);
    put32(0);
    // The table records sizes but no offsets, so the contents must be appended in the order of
    // their entries.
    data += bytes;
  }
  table += static_cast<char>(kPakEndOfTableFlag);
  std::string pack = table + data;
  for (char& c : pack) {
    // The XOR covers the finished pack, table and contents alike, so it has to come after
    // everything is assembled.
    c = static_cast<char>(static_cast<std::uint8_t>(c) ^ kPakScrambleValue);
  }
  WriteFile("corpus.pak", Bytes(pack.begin(), pack.end()));
  ASSERT_TRUE(gPakInterface->MountPak("corpus.pak"));
  // The entries were stored under "corpus\" with backslashes but are asked for with forward
  // slashes, so the run also depends on the pack lookup treating the two alike.
  RunAll("corpus/");
}

} // namespace
