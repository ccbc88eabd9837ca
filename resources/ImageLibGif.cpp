// GIF: the first image of the file, with its transparent index and interlacing.
#include "resources/ImageLib.h"
#include "resources/ImageLibFile.h"

#include <array>
#include <cstring>
#include <vector>

namespace ImageLib {

// Reads one data sub-block into buffer (256 bytes): its length, 0 for the terminator, -1 at the end
// of the file. A block cut short by the end of the file gives the bytes that are there.
int ReadGifDataBlock(ImageFile& file, unsigned char* buffer) {
  const int length = file.GetByte();
  if (length <= 0) {
    return length;
  }
  const std::size_t got = file.Read(buffer, static_cast<std::size_t>(length));
  return got > 0 ? static_cast<int>(got) : -1;
}

namespace {

constexpr int kMaxCodes = 4096;

using ColourTable = std::vector<std::uint32_t>;

bool ReadColourTable(ImageFile& file, int packed, ColourTable* table) {
  const std::size_t entries = std::size_t{1} << ((packed & 7) + 1);
  std::vector<unsigned char> rgb(entries * 3);
  if (file.Read(rgb.data(), rgb.size()) != rgb.size()) {
    return false;
  }
  table->resize(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    (*table)[i] = 0xFF000000u | (static_cast<std::uint32_t>(rgb[i * 3]) << 16) |
                  (static_cast<std::uint32_t>(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
  }
  return true;
}

bool ReadWord(ImageFile& file, int* value) {
  unsigned char bytes[2];
  if (file.Read(bytes, 2) != 2) {
    return false;
  }
  *value = bytes[0] | (bytes[1] << 8);
  return true;
}

// Codes least significant bit first, drawn from the data sub-blocks.
class CodeReader {
public:
  explicit CodeReader(ImageFile& file) : mFile(file) {}

  // The next code of the given width, or -1 when the data has run out.
  int Next(int width) {
    while (mBitCount < width) {
      if (mBlockPos == mBlockLength) {
        if (mEnded) {
          return -1;
        }
        const int length = ReadGifDataBlock(mFile, mBlock.data());
        if (length <= 0) {
          mEnded = true;
          return -1;
        }
        mBlockLength = length;
        mBlockPos = 0;
      }
      mBits |= static_cast<std::uint32_t>(mBlock[static_cast<std::size_t>(mBlockPos++)]) << mBitCount;
      mBitCount += 8;
    }
    const int code = static_cast<int>(mBits & ((1u << width) - 1));
    mBits >>= width;
    mBitCount -= width;
    return code;
  }

private:
  ImageFile& mFile;
  std::array<unsigned char, 256> mBlock{};
  int mBlockLength = 0;
  int mBlockPos = 0;
  std::uint32_t mBits = 0;
  int mBitCount = 0;
  bool mEnded = false;
};

// Places decoded indexes row by row, in the four passes of an interlaced image when asked.
class PixelSink {
public:
  PixelSink(Image& image, const ColourTable& table, int transparent, bool interlaced)
      : mImage(image), mTable(table), mTransparent(transparent), mInterlaced(interlaced) {}

  bool Full() const { return mRow >= mImage.mHeight; }

  void Put(int index) {
    if (Full()) {
      return;
    }
    std::uint32_t pixel = 0;
    if (index != mTransparent) {
      // A missing table gives black; an index past the table is left transparent.
      if (mTable.empty()) {
        pixel = 0xFF000000u;
      } else if (static_cast<std::size_t>(index) < mTable.size()) {
        pixel = mTable[static_cast<std::size_t>(index)];
      }
    }
    mImage.mBits[static_cast<std::size_t>(mRow) * static_cast<std::size_t>(mImage.mWidth) +
                 static_cast<std::size_t>(mColumn)] = pixel;
    if (++mColumn == mImage.mWidth) {
      mColumn = 0;
      NextRow();
    }
  }

private:
  void NextRow() {
    if (!mInterlaced) {
      ++mRow;
      return;
    }
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    mRow += kStep[mPass];
    while (mRow >= mImage.mHeight && mPass < 3) {
      ++mPass;
      mRow = kStart[mPass];
    }
  }

  Image& mImage;
  const ColourTable& mTable;
  int mTransparent;
  bool mInterlaced;
  int mRow = 0;
  int mColumn = 0;
  int mPass = 0;
};

// Decodes until the image is full or the data says no more: the end code, a code above the next
// free code, or sub-blocks that run out. Pixels never reached stay transparent.
void DecodeLzw(ImageFile& file, int minimumCodeSize, PixelSink& sink) {
  std::vector<std::uint16_t> prefix(kMaxCodes);
  std::vector<unsigned char> suffix(kMaxCodes);
  std::vector<unsigned char> stack(kMaxCodes + 1);
  const int clear = 1 << minimumCodeSize;
  const int end = clear + 1;
  for (int i = 0; i < clear; ++i) {
    suffix[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
  }
  int width = minimumCodeSize + 1;
  int mask = (1 << width) - 1;
  int freeCode = clear + 2;
  int previous = -1;
  int firstByte = 0;
  CodeReader reader(file);

  while (!sink.Full()) {
    const int code = reader.Next(width);
    if (code < 0 || code == end) {
      return;
    }
    if (code == clear) {
      width = minimumCodeSize + 1;
      mask = (1 << width) - 1;
      freeCode = clear + 2;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      // Nothing to build on yet, so only a plain index means anything.
      if (code >= clear) {
        return;
      }
      firstByte = suffix[static_cast<std::size_t>(code)];
      sink.Put(firstByte);
      previous = code;
      continue;
    }
    // With a full table the encoder may keep sending codes before its next clear (valid files do);
    // the table then stays as it is, and only a code that would need a new entry ends the data.
    const bool tableFull = freeCode >= kMaxCodes;
    if (code > freeCode || (tableFull && code == freeCode)) {
      return;
    }
    std::size_t top = 0;
    int walk = code;
    if (code == freeCode) {
      stack[top++] = static_cast<unsigned char>(firstByte);
      walk = previous;
    }
    // Every entry's prefix is an earlier code, so the walk ends within the table's size.
    while (walk >= clear) {
      if (top >= stack.size() - 1) {
        return;
      }
      stack[top++] = suffix[static_cast<std::size_t>(walk)];
      walk = prefix[static_cast<std::size_t>(walk)];
    }
    firstByte = suffix[static_cast<std::size_t>(walk)];
    stack[top++] = static_cast<unsigned char>(firstByte);
    while (top > 0) {
      sink.Put(stack[--top]);
    }
    if (!tableFull) {
      prefix[static_cast<std::size_t>(freeCode)] = static_cast<std::uint16_t>(previous);
      suffix[static_cast<std::size_t>(freeCode)] = static_cast<unsigned char>(firstByte);
      ++freeCode;
      if ((freeCode & mask) == 0 && freeCode < kMaxCodes) {
        ++width;
        mask = (1 << width) - 1;
      }
    }
    previous = code;
  }
}

} // namespace

std::unique_ptr<Image> LoadGifImage(const std::string& path) {
  ImageFile file;
  if (!file.Open(path)) {
    return nullptr;
  }
  unsigned char signature[6];
  if (file.Read(signature, sizeof(signature)) != sizeof(signature) ||
      (std::memcmp(signature, "GIF87", 5) != 0 && std::memcmp(signature, "GIF89", 5) != 0)) {
    return nullptr;
  }
  int screenWidth = 0;
  int screenHeight = 0;
  unsigned char screen[3];
  if (!ReadWord(file, &screenWidth) || !ReadWord(file, &screenHeight) ||
      file.Read(screen, sizeof(screen)) != sizeof(screen)) {
    return nullptr;
  }
  ColourTable globalTable;
  if ((screen[0] & 0x80) != 0 && !ReadColourTable(file, screen[0], &globalTable)) {
    return nullptr;
  }

  int transparent = -1;
  std::array<unsigned char, 256> block{};
  for (;;) {
    const int c = file.GetByte();
    if (c < 0 || c == ';') {
      return nullptr;
    }
    if (c == '!') {
      const int label = file.GetByte();
      if (label < 0) {
        return nullptr;
      }
      bool first = true;
      for (;;) {
        const int length = ReadGifDataBlock(file, block.data());
        if (length < 0) {
          return nullptr;
        }
        if (length == 0) {
          break;
        }
        if (label == 0xF9 && first && length >= 4 && (block[0] & 1) != 0) {
          transparent = block[3];
        }
        first = false;
      }
      continue;
    }
    if (c == ',') {
      break;
    }
  }

  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  if (!ReadWord(file, &left) || !ReadWord(file, &top) || !ReadWord(file, &width) ||
      !ReadWord(file, &height)) {
    return nullptr;
  }
  const int packed = file.GetByte();
  if (packed < 0 || width == 0 || height == 0) {
    return nullptr;
  }
  ColourTable localTable;
  if ((packed & 0x80) != 0 && !ReadColourTable(file, packed, &localTable)) {
    return nullptr;
  }
  const ColourTable& table = (packed & 0x80) != 0 ? localTable : globalTable;
  const bool interlaced = (packed & 0x40) != 0;

  // Code sizes above 8 would give indexes no byte holds and tables the clear code overruns.
  const int minimumCodeSize = file.GetByte();
  if (minimumCodeSize < 1 || minimumCodeSize > 8) {
    return nullptr;
  }
  auto image = CreateImage(width, height);
  if (!image) {
    return nullptr;
  }
  PixelSink sink(*image, table, transparent, interlaced);
  DecodeLzw(file, minimumCodeSize, sink);
  return image;
}

} // namespace ImageLib
