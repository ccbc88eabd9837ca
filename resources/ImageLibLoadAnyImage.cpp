// Choosing the reader by extension, and merging the "_" companion alpha file.
#include "resources/ImageLib.h"

#include <cctype>

namespace ImageLib {

// The 0xRRGGBB colour given to all pixels when only the companion alpha file exists; white by
// default.
std::atomic<int> AlphaOnlyRgb{0xFFFFFF};

namespace {

using Reader = std::unique_ptr<Image> (*)(const std::string&);

struct ReaderEntry {
  const char* extension;
  Reader reader;
};

// The order matters for a path without an extension: the first reader that succeeds wins.
constexpr ReaderEntry kReaders[] = {
    {".tga", LoadTgaImage}, {".jpg", LoadJpegImage}, {".png", LoadPngImage},
    {".gif", LoadGifImage}, {".j2k", LoadJ2kImage},  {".jp2", LoadJ2kImage},
};

bool EqualNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  // Both strings must end together, so ".jp" does not match ".jpg".
  return i == a.size() && b[i] == '\0';
}

std::unique_ptr<Image> LoadMain(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t separator = path.find_last_of("\\/");
  std::string extension;
  std::string base = path;
  // A dot counts only after the last separator: "a.b/c" has no extension, while "a/c.png" splits
  // into "a/c" and ".png".
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
    extension = path.substr(dot);
    base = path.substr(0, dot);
  }
  for (const ReaderEntry& entry : kReaders) {
    // With an extension, only matching entries are tried, in the table's spelling: "x.JPG" is
    // opened as "x.jpg".
    if (extension.empty() || EqualNoCase(extension, entry.extension)) {
      if (auto image = entry.reader(base + entry.extension)) {
        return image;
      }
    }
  }
  return nullptr;
}

// Puts "_" before the file name: "ui/a.png" gives "ui/_a.png".
std::string AlphaPathOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  const std::size_t at = separator == std::string::npos ? 0 : separator + 1;
  return path.substr(0, at) + "_" + path.substr(at);
}

} // namespace

std::unique_ptr<Image> LoadAnyImage(const std::string& path, bool withAlpha) {
  std::unique_ptr<Image> image = LoadMain(path);
  if (!withAlpha) {
    return image;
  }
  // Passing false keeps the companion from looking for a companion of its own.
  std::unique_ptr<Image> alpha = LoadAnyImage(AlphaPathOf(path), false);
  if (!alpha) {
    return image;
  }
  const std::size_t count = std::size_t(alpha->mWidth) * std::size_t(alpha->mHeight);
  std::uint32_t* alphaBits = alpha->GetBits();
  if (!image) {
    const auto rgb = static_cast<std::uint32_t>(AlphaOnlyRgb.load());
    for (std::size_t i = 0; i < count; ++i) {
      alphaBits[i] = (alphaBits[i] << 24) | rgb;
    }
    return alpha;
  }
  // A companion of another size is ignored, and the main image is returned with its own alpha.
  if (image->mWidth == alpha->mWidth && image->mHeight == alpha->mHeight) {
    std::uint32_t* bits = image->GetBits();
    for (std::size_t i = 0; i < count; ++i) {
      // The companion's low byte, blue, becomes the alpha: 0xFF804020 << 24 leaves 0x20000000.
      bits[i] = (bits[i] & 0x00FFFFFFu) | (alphaBits[i] << 24);
    }
  }
  return image;
}

} // namespace ImageLib
