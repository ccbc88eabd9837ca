// Texture surfaces: formats, creation, upload and read-back, tile sizes, and each image's textures.
#include "render/D3DHost.h"
#include "render/D3DInterface.h"
#include "render/MemoryImage.h"
#include "render/TextureTiles.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Kivo {

namespace {

constexpr DWORD kPixelAlpha = 0x00000001;    // DDPF_ALPHAPIXELS
constexpr DWORD kPixelPalette8 = 0x00000020; // DDPF_PALETTEINDEXED8
constexpr DWORD kPixelRGB = 0x00000040;      // DDPF_RGB

struct FormatRow {
  int format;
  PixelFormatDesc desc;
};

// Row 1 is 32-bit ARGB, 2 is 4-4-4-4, 4 is 5-6-5 without alpha, and 8 is palette indices, which
// have no masks. Upload and read-back branch on the same four numbers, so a new row needs a branch
// in both.
const FormatRow kFormats[] = {
    {1, {32, kPixelRGB | kPixelAlpha, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
    {2, {32, kPixelRGB | kPixelAlpha, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000}},
    {4, {32, kPixelRGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0}},
    {8, {32, kPixelRGB | kPixelPalette8, 0, 8, 0, 0, 0, 0}},
};

// Entry i: the tile size for an image side of i pixels.
const std::array<int, 1024>& TileSizeTable() {
  // Built once, on the first call; later calls only hand out the finished table.
  static const std::array<int, 1024> table = [] {
    std::array<int, 1024> t{};
    for (int i = 0; i < 1024; ++i) {
      const int b = NextPowerOfTwo(i);
      // Rounding up is accepted when it wastes at most 64 pixels: 200 gives 256, with 56 unused.
      // Entry 0 becomes 1, so no entry is zero.
      if (b - i <= 64) {
        t[i] = b;
        continue;
      }
      // Otherwise the side is cut into smaller tiles, halved until the remainder is under 64 or is
      // itself a power of two. 300 stays at 256, remainder 44. 700 goes from 512 to 256, both
      // leaving 188, and ends at 128 with 60 left. The loop stops at 64 at the latest, since a
      // remainder is smaller than its divisor.
      int c = b / 2;
      while (i % c >= 64 && !IsPowerOfTwo(i % c)) {
        c /= 2;
      }
      t[i] = c;
    }
    return t;
  }();
  return table;
}

} // namespace

// Gives the smallest power of two not below n, and 1 for zero or negative input. n must not exceed
// 2^30, the largest power of two an int can hold.
int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) {
    p <<= 1;
  }
  return p;
}

bool IsPowerOfTwo(int n) {
  // n & (n - 1) clears the lowest set bit, so only a power of two leaves nothing: 64 & 63 is 0,
  // but 96 & 95 is 64. Zero would pass that test too, hence the n > 0.
  return n > 0 && (n & (n - 1)) == 0;
}

PixelFormatDesc D3DInterface::DescribeTextureFormat(int format) {
  for (const FormatRow& row : kFormats) {
    if (row.format == format) {
      return row.desc;
    }
  }
  // An unknown number gives an all-zero description, not an error.
  return PixelFormatDesc{};
}

// The reverse of DescribeTextureFormat: a surface description goes in, one of the table's numbers
// comes out, or 0 when no row fits. A 16-bit format with other masks, such as 5-5-5 with one alpha
// bit, gives 0.
int D3DInterface::ClassifyTextureFormat(const PixelFormatDesc& f) {
  for (const FormatRow& row : kFormats) {
    const PixelFormatDesc& d = row.desc;
    if (f.flags != d.flags || f.bitCount != d.bitCount) {
      continue;
    }
    // Palette formats have no meaningful colour masks, so flags and bit count decide alone for
    // them.
    if (row.format == FormatBit(TextureFormat::Palette8) ||
        (f.redMask == d.redMask && f.greenMask == d.greenMask && f.blueMask == d.blueMask &&
         f.alphaMask == d.alphaMask)) {
      return row.format;
    }
  }
  return 0;
}

IDirectDrawSurface7* D3DInterface::CreateTextureSurface(D3DSurfaceServices* surfaces,
                                                        IDirect3DDevice7* device, int width, int height,
                                                        int format) {
  // Stage 0 is unbound before the new surface is made. CheckD3DResult is true on failure, which is
  // why callers in this code leave early on it.
  if (CheckD3DResult("SetTexture NULL", device->SetTexture(0, nullptr))) {
    return nullptr;
  }
  IDirectDrawSurface7* surface = nullptr;
  if (FAILED(surfaces->CreateTextureSurface(width, height, DescribeTextureFormat(format), &surface))) {
    return nullptr;
  }
  return surface;
}

// Copies one tile of the picture to the texture's top left corner. x and y are the tile's place in
// the picture, while width and height are the tile size asked for, which may reach past the
// picture's edge.
void D3DInterface::UploadTextureRegion(D3DSurfaceServices* surfaces, MemoryImage* image,
                                       IDirectDrawSurface7* texture, int x, int y, int width, int height,
                                       int format) {
  if (texture == nullptr) {
    return;
  }
  LockedSurface locked;
  if (CheckD3DResult("Lock Texture", surfaces->Lock(texture, kLockWait | kLockWriteOnly, &locked))) {
    return;
  }
  int columns = width;
  if (width >= image->mWidth - x) {
    columns = image->mWidth - x;
  }
  int rows = height;
  if (height >= image->mHeight - y) {
    rows = image->mHeight - y;
  }
  // Both flags are taken before the texture's own size cuts the counts below. They mean that the
  // picture ended inside the tile, not that the texture was small.
  const bool padRight = columns < width;
  const bool padBelow = rows < height;
  // The texture may be smaller than asked (a remainder tile): never write past its rows or columns.
  const int roomColumns = std::min(width, locked.width > 0 ? locked.width : width);
  const int roomRows = std::min(height, locked.height > 0 ? locked.height : height);
  columns = std::min(columns, roomColumns);
  rows = std::min(rows, roomRows);
  if (columns > 0 && rows > 0) {
    // Palette pictures are read through their indices and colours, so GetBits isn't called for
    // them.
    const bool palette = image->mPaletteColors && image->mPaletteIndices;
    const std::uint32_t* bits = palette ? nullptr : image->GetBits();
    const std::uint32_t* colors = image->mPaletteColors.get();
    const std::uint8_t* indices = image->mPaletteIndices.get();
    const int stride = image->mWidth;
    // One column past the picture repeats its last pixel, so that filtering at the edge blends
    // with the same colour and not with unwritten texels. A 100-pixel picture in a 128-pixel tile
    // also writes column 100, taken from column 99.
    const bool extra = padRight && columns < roomColumns;
    for (int r = 0; r < rows && (bits != nullptr || palette); ++r) {
      std::uint8_t* out = locked.bits + static_cast<std::ptrdiff_t>(r) * locked.pitch;
      const std::size_t at = static_cast<std::size_t>(y + r) * stride + x;
      for (int c = 0; c < columns + (extra ? 1 : 0); ++c) {
        const int source = std::min(c, columns - 1);
        // Indices are stored as they are, so format 8 needs the palette form: without it there is
        // no index array to read.
        if (format == 8) {
          out[c] = indices[at + source];
          continue;
        }
        const std::uint32_t p = palette ? colors[indices[at + source]] : bits[at + source];
        if (format == 1) {
          std::memcpy(out + c * 4, &p, 4);
        } else if (format == 2) {
          // Each channel keeps its high four bits: 0x80FF4020 becomes 0x8F42.
          const std::uint16_t w = static_cast<std::uint16_t>(
              ((p >> 28) & 0xF) << 12 | ((p >> 20) & 0xF) << 8 | ((p >> 12) & 0xF) << 4 | ((p >> 4) & 0xF));
          std::memcpy(out + c * 2, &w, 2);
        } else {
          // Alpha is dropped and the channels keep 5, 6 and 5 bits: 0xFFFF8040 becomes 0xFC08.
          const std::uint16_t w = static_cast<std::uint16_t>(((p >> 19) & 0x1F) << 11 |
                                                             ((p >> 10) & 0x3F) << 5 | ((p >> 3) & 0x1F));
          std::memcpy(out + c * 2, &w, 2);
        }
      }
    }
    // The last row is repeated once below the picture for the same filtering reason. It runs after
    // the loop so that the copied row already holds its extra column.
    if (padBelow && rows < roomRows) {
      std::memcpy(locked.bits + static_cast<std::ptrdiff_t>(rows) * locked.pitch,
                  locked.bits + static_cast<std::ptrdiff_t>(rows - 1) * locked.pitch,
                  static_cast<std::size_t>(locked.pitch));
    }
  }
  CheckD3DResult("Texture Unlock", surfaces->Unlock(texture));
}

// Fills the image's existing pixel buffer from its textures. The change counts must agree, since
// otherwise the textures show an older picture than the image. If a lock fails midway, the tiles
// before it have already been written.
bool D3DInterface::ReadTextureBits(MemoryImage* image) {
  TextureTiles* tiles = image != nullptr ? image->mTextureTiles : nullptr;
  if (tiles == nullptr || tiles->mChangeCount != image->mChangeCount || !image->mBits ||
      tiles->mSurfaces == nullptr) {
    return false;
  }
  D3DSurfaceServices* surfaces = tiles->mSurfaces;
  // Zeroed first, so that with no palette to ask each index reads back as transparent black.
  PaletteEntry entries[256] = {};
  if (tiles->mFormat == FormatBit(TextureFormat::Palette8) && tiles->mPalette != nullptr) {
    surfaces->GetPaletteEntries(tiles->mPalette, entries);
  }
  std::uint32_t* bits = image->mBits.get();
  for (int row = 0; row < tiles->mRows; ++row) {
    for (int column = 0; column < tiles->mColumns; ++column) {
      const TextureTile& tile = tiles->mTiles[static_cast<std::size_t>(row) * tiles->mColumns + column];
      if (tile.texture == nullptr) {
        continue;
      }
      LockedSurface locked;
      if (CheckD3DResult("Lock Texture", surfaces->Lock(tile.texture, kLockWait | kLockReadOnly, &locked))) {
        return false;
      }
      const int x0 = column * tiles->mTileWidth;
      const int y0 = row * tiles->mTileHeight;
      // Edge tiles can be larger than what is left of the picture: at 300 pixels with 256-pixel
      // tiles, the second column starts at 256 and copies at most 44.
      const int w = std::min(tile.width, image->mWidth - x0);
      const int h = std::min(tile.height, image->mHeight - y0);
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = locked.bits + static_cast<std::ptrdiff_t>(y) * locked.pitch;
        std::uint32_t* out = bits + static_cast<std::size_t>(y0 + y) * image->mWidth + x0;
        for (int x = 0; x < w; ++x) {
          std::uint32_t p = 0;
          switch (tiles->mFormat) {
          case 1:
            std::memcpy(&p, in + x * 4, 4);
            break;
          // Colours return in the high half of their byte with zeros below, while alpha is
          // multiplied by 17 to fill its byte: 0x8F42 reads as 0x88F04020.
          case 2: {
            std::uint16_t v;
            std::memcpy(&v, in + x * 2, 2);
            // The alpha nibble is kept (0xF reads as 0xFF), so a transparent picture stays transparent.
            p = static_cast<std::uint32_t>((v >> 12) & 0xF) * 17u << 24 |
                static_cast<std::uint32_t>((v >> 8) & 0xF) << 20 |
                static_cast<std::uint32_t>((v >> 4) & 0xF) << 12 | static_cast<std::uint32_t>(v & 0xF) << 4;
            break;
          }
          case 4: {
            std::uint16_t v;
            std::memcpy(&v, in + x * 2, 2);
            // The lost low bits come back as zeros: 0xFC08 reads as 0xFFF88040, where red went in
            // as 0xFF.
            p = 0xFF000000u | static_cast<std::uint32_t>((v >> 11) & 0x1F) << 19 |
                static_cast<std::uint32_t>((v >> 5) & 0x3F) << 10 | static_cast<std::uint32_t>(v & 0x1F) << 3;
            break;
          }
          case 8: {
            // The entry's flags byte carries the alpha of a palette colour.
            const PaletteEntry& e = entries[in[x]];
            p = static_cast<std::uint32_t>(e.flags) << 24 | static_cast<std::uint32_t>(e.red) << 16 |
                static_cast<std::uint32_t>(e.green) << 8 | e.blue;
            break;
          }
          default:
            break;
          }
          out[x] = p;
        }
      }
      CheckD3DResult("Texture Unlock", surfaces->Unlock(tile.texture));
    }
  }
  return true;
}

// The parameters come in as the picture's size and go out as the tile size. The fixed 64 skips the
// device limits; the other paths apply the maximum, then the minimum, then the aspect ratio.
void D3DInterface::ComputeTextureTileSize(int& width, int& height, bool powersOfTwo, int textureFlags) {
  if ((textureFlags & TEXTURE_FIXED_64) != 0) {
    width = height = 64;
    return;
  }
  const std::array<int, 1024>& table = TileSizeTable();
  const TextureLimitsData& L = TextureLimits;
  if (powersOfTwo || (textureFlags & TEXTURE_MIN_SUBDIVIDE) != 0) {
    // A side at or above the limit gets the largest tile, and the picture then needs several of
    // them.
    width = width < L.MaxWidth ? NextPowerOfTwo(width) : L.MaxWidth;
    height = height < L.MaxHeight ? NextPowerOfTwo(height) : L.MaxHeight;
  } else {
    // The table ends at 1023, so larger sides under a higher limit use its last entry.
    width = width < L.MaxWidth ? table[static_cast<std::size_t>(std::clamp(width, 0, 1023))] : L.MaxWidth;
    height =
        height < L.MaxHeight ? table[static_cast<std::size_t>(std::clamp(height, 0, 1023))] : L.MaxHeight;
  }
  width = std::max(width, L.MinWidth);
  height = std::max(height, L.MinHeight);
  // At least 1, or the loops below might not end; long long keeps the product from overflowing.
  // With an aspect limit of 8, 1024 by 64 becomes 1024 by 128.
  const long long aspect = std::max(L.MaxAspect, 1);
  if (height < width && width > aspect * height) {
    while (width > aspect * height) {
      height *= 2;
    }
  } else if (width < height && height > aspect * width) {
    while (height > aspect * width) {
      width *= 2;
    }
  }
}

bool D3DInterface::PrepareImageTexture(MemoryImage* image) {
  // A source that is no memory image has no pixels to draw.
  if (image == nullptr || mDevice == nullptr) {
    return false;
  }
  bool created = false;
  bool purge = false;
  if (image->mTextureTiles == nullptr) {
    // The image holds this as a raw pointer, deleted by ReleaseImageTexture or ReleaseAll3D. The
    // set records which images have one, so ReleaseAll3D can find them.
    image->mTextureTiles = new TextureTiles();
    LockDisplay();
    mTexturedImages.insert(image);
    UnlockDisplay();
    purge = image->mPurgeWanted;
    created = true;
  }
  image->mTextureTiles->EnsureTextures(image, mDevice, mSurfaces);
  // The purge waits until EnsureTextures has run, since the textures are made from the pixels it
  // would drop. It is done only when the tiles were first created.
  if (created && purge) {
    image->PurgePixels();
  }
  return image->mTextureTiles->mFormat != 0;
}

void D3DInterface::ReleaseImageTexture(MemoryImage* image) {
  if (image == nullptr || image->mTextureTiles == nullptr) {
    return;
  }
  delete image->mTextureTiles;
  // Cleared so that a second release does nothing and a later PrepareImageTexture starts afresh.
  image->mTextureTiles = nullptr;
  LockDisplay();
  mTexturedImages.erase(image);
  UnlockDisplay();
}

// Teardown runs from the dependent objects back to their makers: the open scene, the textures, the
// device, Direct3D, then the target surface. Pointers are cleared on the way, so a second call
// finds nothing to release.
void D3DInterface::ReleaseAll3D() {
  EndFrameScene();
  for (MemoryImage* image : mTexturedImages) {
    delete image->mTextureTiles;
    image->mTextureTiles = nullptr;
  }
  mTexturedImages.clear();
  if (mDevice != nullptr) {
    mDevice->Release();
    mDevice = nullptr;
  }
  if (mDirect3D != nullptr) {
    mDirect3D->Release();
    mDirect3D = nullptr;
  }
  if (mTargetSurface != nullptr) {
    if (mSurfaces != nullptr) {
      mSurfaces->Release(mTargetSurface);
    }
    mTargetSurface = nullptr;
  }
}

} // namespace Kivo
