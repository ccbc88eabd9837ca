/*
 * Builds a font in memory, with no font file to load: one opaque white bitmap serves as the glyph
 * of each byte from 33 to 255, so tests can count text pixels exactly.
 */
#include "BlockFont.h"

#include "render/FontData.h"
#include "render/ImageFont.h"
#include "render/MemoryImage.h"

std::unique_ptr<Kivo::ImageFont> MakeBlockFont() {
  auto sheet = std::make_unique<Kivo::MemoryImage>();
  sheet->Create(kBlockWidth, kBlockHeight);
  std::uint32_t* bits = sheet->GetBits();
  for (int i = 0; i < kBlockWidth * kBlockHeight; ++i) {
    bits[i] = 0xFFFFFFFFu;
  }
  sheet->NoteBitsChanged();

  auto font = std::make_unique<Kivo::ImageFont>(static_cast<Kivo::Image*>(nullptr), std::string());
  Kivo::FontData& data = *font->fontData;
  bool nameTaken = false;
  Kivo::GlyphLayer& layer = data.AddLayer("", nullptr, nameTaken);
  layer.image.AssignUnsharedImage(sheet.get());
  layer.ascent = kBlockHeight;
  layer.defaultHeight = kBlockHeight;
  for (int c = 33; c < 256; ++c) {
    Kivo::GlyphInfo& glyph = layer.glyphs[static_cast<std::size_t>(c)];
    glyph.imageRect = Kivo::Rect(0, 0, kBlockWidth, kBlockHeight);
    glyph.width = kBlockAdvance;
  }
  // A space moves the pen like a letter but gets no image rectangle.
  layer.glyphs[static_cast<unsigned char>(' ')].width = kBlockAdvance;
  // The layer took the raw pointer above; moving the unique_ptr passes on ownership and leaves the
  // bitmap's address unchanged.
  data.widthsImage = std::move(sheet);
  data.loaded = true;
  font->BuildActiveLayers();
  return font;
}
