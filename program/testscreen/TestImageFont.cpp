/*
 * Draws a small bitmap font in code and wraps it as an ImageFont, with no image or widths file to
 * load. The patterns in the glyph table are enlarged into one sheet, side by side in table order.
 * The font data then gets a single layer whose rectangles find each glyph by that same order, so
 * both loops must keep using the table index. The sheet is drawn first and handed over to the font
 * data at the end.
 */
#include "program/testscreen/TestImageFont.h"

#include "render/FontData.h"
#include "render/ImageFont.h"
#include "render/MemoryImage.h"

#include <cstdint>
#include <string>

namespace {

// One character and its pattern, seven rows from top to bottom with five font pixels each.
struct GlyphBits {
  char character;
  const char* rows[7];
};

// '#' is an inked font pixel.
const GlyphBits kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {':', {"     ", "  #  ", "  #  ", "     ", "  #  ", "  #  ", "     "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'/', {"     ", "    #", "   # ", "  #  ", " #   ", "#    ", "     "}},
};

// Each font pixel becomes a square of this many sheet pixels, so a 5 by 7 pattern covers 10 by 14.
// kGlyphWidth and kGlyphHeight must be at least that large, or the ink would run into the next
// glyph or past the sheet.
constexpr int kPixel = 2;
// Taken from the table, so a new entry widens the sheet and gets its rectangle without further
// changes.
constexpr int kCount = static_cast<int>(sizeof(kGlyphs) / sizeof(kGlyphs[0]));

} // namespace

// The caller owns the returned font; the result is null when the sheet has no pixel memory.
std::unique_ptr<Kivo::ImageFont> MakeTestImageFont() {
  auto sheet = std::make_unique<Kivo::MemoryImage>();
  sheet->Create(kCount * kGlyphWidth, kGlyphHeight);
  std::uint32_t* bits = sheet->GetBits();
  if (bits == nullptr) {
    return nullptr;
  }
  const int pitch = kCount * kGlyphWidth;
  for (int g = 0; g < kCount; ++g) {
    for (int row = 0; row < 7; ++row) {
      const std::string line = kGlyphs[g].rows[row];
      for (int column = 0; column < 5 && column < static_cast<int>(line.size()); ++column) {
        if (line[static_cast<size_t>(column)] != '#') {
          continue;
        }
        for (int dy = 0; dy < kPixel; ++dy) {
          for (int dx = 0; dx < kPixel; ++dx) {
            // Row and column are scaled by kPixel and the glyph's cell is added. For 'B', index 1,
            // the ink at row 1, column 4 fills sheet rows 2 and 3, at x = kGlyphWidth + 8 and + 9.
            bits[(row * kPixel + dy) * pitch + g * kGlyphWidth + column * kPixel + dx] = 0xFFFFFFFFu;
          }
        }
      }
    }
  }
  // The pixels were written straight through the pointer, so the image is told once, after the
  // last write.
  sheet->NoteBitsChanged();

  // Without a sheet the widths-file form loads nothing; its font data is then filled here, as a
  // widths file would have filled it.
  auto font = std::make_unique<Kivo::ImageFont>(static_cast<Kivo::Image*>(nullptr), std::string());
  Kivo::FontData& data = *font->fontData;
  bool nameTaken = false;
  Kivo::GlyphLayer& layer = data.AddLayer("", nullptr, nameTaken);
  layer.image.AssignUnsharedImage(sheet.get());
  layer.ascent = kGlyphHeight;
  layer.defaultHeight = kGlyphHeight;
  // The space has no pattern in the table; it gets only a width, so it moves the pen without a
  // rectangle of its own.
  layer.glyphs[static_cast<unsigned char>(' ')].width = kGlyphAdvance;
  for (int g = 0; g < kCount; ++g) {
    Kivo::GlyphInfo& glyph = layer.glyphs[static_cast<unsigned char>(kGlyphs[g].character)];
    glyph.imageRect = Kivo::Rect(g * kGlyphWidth, 0, kGlyphWidth, kGlyphHeight);
    glyph.width = kGlyphAdvance;
  }
  // Small letters draw as capitals.
  for (char lower = 'a'; lower <= 'z'; ++lower) {
    data.charMap[static_cast<unsigned char>(lower)] = static_cast<unsigned char>(lower - 'a' + 'A');
  }
  // Moving the pointer hands over ownership without moving the image itself, so the address given
  // to the layer above stays valid while the font data holds the sheet.
  data.widthsImage = std::move(sheet);
  data.loaded = true;
  font->BuildActiveLayers();
  return font;
}
