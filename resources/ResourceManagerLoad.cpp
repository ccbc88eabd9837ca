// Loading declared entries: images with their alpha files and flags, sounds into slots, fonts.
#include "resources/ResourceManager.h"

#include "audio/SoundManager.h"
#include "framework/KivoAppBase.h"
#include "framework/StringUtils.h"
#include "framework/SystemInfo.h"
#include "render/DDImage.h"
#include "render/FontData.h"
#include "render/ImageFont.h"
#include "render/SysFont.h"
#include "resources/ImageLib.h"

#include <cstdint>
#include <memory>

namespace Kivo {

// Acquires the image, merges its alpha files, then copies the entry's flags, animation and cel
// counts onto it. entry->image is assigned only after the merges succeed, so an entry that fails
// there still counts as not loaded.
bool ResourceManager::LoadImageEntry(ImageRes* entry) {
  bool created = false;
  SharedImageHandle handle;
  // A global setting of the image loader, so it is put back to white right after the call;
  // otherwise this entry's color would leak into the next image loaded.
  ImageLib::AlphaOnlyRgb = entry->alphaColor;
  mApp->AcquireSharedImage(handle, entry->path, entry->variant, &created);
  ImageLib::AlphaOnlyRgb = 0xFFFFFF;

  DDImage* image = handle.GetSharedImage();
  if (image == nullptr) {
    return RecordFailure(FormatString("Failed to load image: %s", entry->path.c_str()));
  }
  // An image that was already shared has its pixels in place, so alpha is merged only into one
  // created by this call.
  if (created) {
    if (!entry->alphaImagePath.empty() && !MergeAlphaImage(entry, image)) {
      return false;
    }
    if (!entry->alphaGridPath.empty() && !MergeAlphaGrid(entry, image)) {
      return false;
    }
  }

  // Has to follow the merges, because they rewrite the alpha that is being scanned.
  image->ScanAlpha();
  entry->image = handle;
  image->mPurgeWanted = entry->purgePixels;
  // A surface is asked for only when the image has no alpha. Asking for one also turns purging on,
  // even if the entry itself did not.
  if (entry->ddSurface) {
    image->ScanAlpha();
    if (!image->mHasAlpha) {
      image->mSurfaceWanted = true;
      image->mPurgeWanted = true;
    }
  }
  // With a surface present the conversion is only requested through a flag; without one it is done
  // here and now.
  if (entry->palettize) {
    if (image->mSurface != nullptr) {
      image->mPaletteWanted = true;
    } else {
      image->ConvertToPalette();
    }
  }
  if (entry->a4r4g4b4) {
    image->mTextureFlags |= TEXTURE_A4R4G4B4;
  }
  if (entry->a8r8g8b8) {
    image->mTextureFlags |= TEXTURE_A8R8G8B8;
  }
  if (entry->minSubdivide) {
    image->mTextureFlags |= TEXTURE_MIN_SUBDIVIDE;
  }
  // The image gets a copy, so the entry keeps its own animation for a later reload.
  if (entry->animation.mKind != ANIM_NONE) {
    image->mFrameAnimation = std::make_unique<ImageAnimation>(entry->animation);
  }
  image->mCelRows = entry->rows;
  image->mCelColumns = entry->cols;
  // Tests the image's flag, not the entry's, since the surface branch above may have set it.
  // Purging comes after the alpha scan and the palette conversion.
  if (image->mPurgeWanted) {
    image->PurgePixels();
  }
  OnEntryLoaded(entry);
  return true;
}

// Replaces each pixel's alpha with the lowest byte of the matching alpha-file pixel and keeps its
// color. A pixel 0xFF102030 under an alpha pixel 0x00808080 becomes 0x80102030. Both images must
// have the same width and height, because one index runs over both.
bool ResourceManager::MergeAlphaImage(ImageRes* entry, DDImage* image) {
  std::unique_ptr<ImageLib::Image> alpha = ImageLib::LoadAnyImage(entry->alphaImagePath, true);
  if (!alpha) {
    return RecordFailure(FormatString("Failed to load image: %s", entry->alphaImagePath.c_str()));
  }
  std::uint32_t* bits = image->GetBits();
  if (bits == nullptr || alpha->GetWidth() != image->GetWidth() || alpha->GetHeight() != image->GetHeight()) {
    return RecordFailure(FormatString("AlphaImage size mismatch between %s and %s", entry->path.c_str(),
                                      entry->alphaImagePath.c_str()));
  }
  const std::uint32_t* alphaBits = alpha->GetBits();
  // The width is widened before multiplying, so the product is not computed in int.
  const std::size_t count = static_cast<std::size_t>(image->GetWidth()) * image->GetHeight();
  for (std::size_t i = 0; i < count; ++i) {
    bits[i] = (bits[i] & 0x00FFFFFFu) | ((alphaBits[i] & 0xFFu) << 24);
  }
  // The pixels were changed through the raw pointer, so the image has to be told.
  image->NoteBitsChanged();
  return true;
}

// Stamps one cel-sized alpha picture onto every cel of the image. A 100 by 50 image with 4 columns
// and 2 rows needs a grid file of exactly 25 by 25. Division rounds down: at 102 pixels wide the
// cel is still 25, and the last two pixel columns keep their alpha.
bool ResourceManager::MergeAlphaGrid(ImageRes* entry, DDImage* image) {
  std::unique_ptr<ImageLib::Image> grid = ImageLib::LoadAnyImage(entry->alphaGridPath, true);
  if (!grid) {
    return RecordFailure(FormatString("Failed to load image: %s", entry->alphaGridPath.c_str()));
  }
  // A grid of no cells cannot match any alpha image.
  const int cellWidth = entry->cols > 0 ? image->GetWidth() / entry->cols : -1;
  const int cellHeight = entry->rows > 0 ? image->GetHeight() / entry->rows : -1;
  std::uint32_t* bits = image->GetBits();
  if (bits == nullptr || grid->GetWidth() != cellWidth || grid->GetHeight() != cellHeight) {
    return RecordFailure(FormatString("GridAlphaImage size mismatch between %s and %s", entry->path.c_str(),
                                      entry->alphaGridPath.c_str()));
  }
  const std::uint32_t* gridBits = grid->GetBits();
  const int width = image->GetWidth();
  for (int row = 0; row < entry->rows; ++row) {
    for (int col = 0; col < entry->cols; ++col) {
      for (int y = 0; y < cellHeight; ++y) {
        for (int x = 0; x < cellWidth; ++x) {
          // Worked through for the 100 by 50 image: row 1, column 2, x 3, y 4 gives (1 * 25 + 4) *
          // 100 + 2 * 25 + 3 = 2953 in the image and 4 * 25 + 3 = 103 in the grid.
          std::uint32_t& pixel =
              bits[static_cast<std::size_t>(row * cellHeight + y) * width + col * cellWidth + x];
          pixel = (pixel & 0x00FFFFFFu) | ((gridBits[y * cellWidth + x] & 0xFFu) << 24);
        }
      }
    }
  }
  image->NoteBitsChanged();
  return true;
}

// Puts the sound into a free slot and stores the slot number only once loading has worked, so a
// failed entry keeps -1. Without a sound manager the id is -1 as well, and the message about free
// ids is used for that case too.
bool ResourceManager::LoadSoundEntry(SoundRes* entry) {
  SoundManager* sounds = mApp->soundManager;
  const SoundId id = sounds != nullptr ? sounds->FindFreeSoundId() : -1;
  if (id < 0) {
    return RecordFailure("Out of free sound ids");
  }
  if (!sounds->LoadSoundAt(static_cast<unsigned>(id), entry->path)) {
    return RecordFailure(FormatString("Failed to load sound: %s", entry->path.c_str()));
  }
  // 0 passes this test and sets the volume to zero; only the negative default is skipped.
  if (entry->volume >= 0) {
    sounds->SetBaseVolume(static_cast<unsigned>(id), entry->volume);
  }
  if (entry->pan != 0) {
    sounds->SetBasePan(static_cast<unsigned>(id), entry->pan);
  }
  entry->soundId = id;
  OnEntryLoaded(entry);
  return true;
}

// Picks the font's source in a fixed order: a system font, a sheet named by "image", a clone of
// another entry for "!ref:", and otherwise a font read from the path. The first that applies wins,
// so a system font ignores an "image" attribute.
bool ResourceManager::LoadFontEntry(FontRes* entry) {
  static const std::string kRefPrefix = "!ref:";
  Font* font = nullptr;
  if (entry->sysFont) {
    // On Win9x the font is created without bold and the weight is simulated instead, so the two
    // are never combined.
    const bool win9x = IsWin9x();
    auto* sysFont =
        new SysFont(entry->path, entry->size, win9x ? false : entry->bold, entry->italic, entry->underline);
    if (win9x) {
      sysFont->simulateBold = entry->bold;
    }
    sysFont->shadow = entry->shadow;
    font = sysFont;
  } else if (entry->attributes.count("image") != 0) {
    DDImage* image = mApp->LoadDDImage(entry->imagePath, true);
    if (image == nullptr) {
      return RecordFailure(FormatString("Failed to load image: %s", entry->imagePath.c_str()));
    }
    entry->fontImage = image;
    font = new ImageFont(image, entry->path);
  } else if (entry->path.compare(0, kRefPrefix.size(), kRefPrefix) == 0) {
    const std::string id = entry->path.substr(kRefPrefix.size());
    // "!ref:Main" looks up "Main" among the fonts by its full id, default prefix included. The
    // font must be loaded already, so it has to stand earlier in the group or belong to a group
    // loaded before.
    Font* other = FindFont(id);
    if (other == nullptr) {
      return RecordFailure("Ref font not found: " + id);
    }
    // A clone is needed because each entry deletes its own font in Unload.
    font = other->Clone();
  } else {
    font = new ImageFont(mApp, entry->path);
  }

  // Clones are checked here too if they turn out to be image fonts; other fonts have neither font
  // data nor tags to handle.
  if (auto* imageFont = dynamic_cast<ImageFont*>(font)) {
    if (imageFont->fontData == nullptr || !imageFont->fontData->loaded) {
      delete font;
      entry->fontImage = nullptr;
      return RecordFailure(FormatString("Failed to load font: %s", entry->path.c_str()));
    }
    if (!entry->tags.empty()) {
      const char* separators = ", \r\n\t";
      std::size_t start = entry->tags.find_first_not_of(separators);
      // Runs of separators count as one, so "big,  red" adds "big" and "red" and no empty tag.
      // After the last tag end is npos, the search from there finds nothing, and the loop stops.
      while (start != std::string::npos) {
        const std::size_t end = entry->tags.find_first_of(separators, start);
        imageFont->AddTag(entry->tags.substr(start, end == std::string::npos ? end : end - start));
        start = entry->tags.find_first_not_of(separators, end);
      }
      imageFont->EnsureActiveLayers();
    }
  }
  entry->font = font;
  OnEntryLoaded(entry);
  return true;
}

} // namespace Kivo
