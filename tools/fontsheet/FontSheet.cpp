/*
 * Turns a font recipe into a PNG glyph sheet and a text descriptor that says where each character
 * lies on it. The recipe is parsed into settings, the code page gives a character for each byte,
 * and FreeType renders those characters to coverage bitmaps. The bitmaps are packed into padded
 * cells, then painted as shadow, outline and fill, and cairo encodes the result. The descriptor is
 * built last from the same glyph list, so its rectangles and offsets must use the same padding and
 * cell height as the painting.
 */
#include "tools/fontsheet/FontSheet.h"

#include "tools/recipe/RecipeText.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <vector>

namespace fontsheet {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr int kSheetWidth = 512;

// Starting values hold for statements the recipe leaves out: white fill, no outline, and a shadow
// with alpha 0, which the painting skips. The empty face and the size 0 are not usable, so a
// recipe must set both.
struct Settings {
  std::string face;
  int size = 0;
  recipe::Rgba top{1, 1, 1, 1};
  recipe::Rgba bottom{1, 1, 1, 1};
  int outline = 0;
  recipe::Rgba outlineColor{0, 0, 0, 1};
  int shadowX = 0;
  int shadowY = 0;
  recipe::Rgba shadowColor{0, 0, 0, 0};
  int spacing = 0;
  int codePage = 1252;
};

// Sizes and positions are whole pixels. left and top are FreeType's bearings: from the pen to the
// bitmap's left edge, and from the baseline up to its first row. cellWidth is 0 for a glyph
// without pixels, such as a space, and such a glyph gets no place on the sheet.
struct Glyph {
  unsigned char code = 0;
  int advance = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  std::vector<unsigned char> coverage;
  int sheetX = 0;
  int sheetY = 0;
  int cellWidth = 0;
};

// Applies the statements in order, so a repeated one overrides the earlier. The first bad line
// ends the reading with its line number in the error, and settings may then be partly filled.
bool ReadSettings(const std::string& text, const std::string& name, Settings& settings, std::string& error) {
  std::vector<recipe::Line> lines;
  if (!recipe::SplitLines(text, name, lines, error)) {
    return false;
  }
  for (const recipe::Line& line : lines) {
    const auto& w = line.words;
    const std::string where = name + ":" + std::to_string(line.number) + ": ";
    // The range check comes before the conversion to int, which drops any fraction: 12.9 becomes
    // 12. A missing word and one that is no number give the same error.
    auto number = [&](std::size_t i, int& out) {
      const std::optional<double> value = i < w.size() ? recipe::ParseNumber(w[i]) : std::nullopt;
      if (!value || *value < -1000 || *value > 1000) {
        error = where + w[0] + " needs a number";
        return false;
      }
      out = static_cast<int>(*value);
      return true;
    };
    auto color = [&](std::size_t i, recipe::Rgba& out) {
      const std::optional<recipe::Rgba> value = i < w.size() ? recipe::ParseColor(w[i]) : std::nullopt;
      if (!value) {
        error = where + w[0] + " needs a colour (#rrggbb or #rrggbbaa)";
        return false;
      }
      out = *value;
      return true;
    };
    bool ok = true;
    if (w[0] == "face" && w.size() == 2) {
      settings.face = w[1];
    } else if (w[0] == "size" && w.size() == 2) {
      ok = number(1, settings.size);
    } else if (w[0] == "fill" && (w.size() == 2 || w.size() == 3)) {
      // With one colour, w.size() - 1 is 1, so top and bottom get the same value and the fill is
      // flat. With two, it is 2 and the second colour becomes the bottom.
      ok = color(1, settings.top) && color(w.size() - 1, settings.bottom);
    } else if (w[0] == "outline" && w.size() == 3) {
      ok = number(1, settings.outline) && color(2, settings.outlineColor);
    } else if (w[0] == "shadow" && w.size() == 4) {
      ok = number(1, settings.shadowX) && number(2, settings.shadowY) && color(3, settings.shadowColor);
    } else if (w[0] == "spacing" && w.size() == 2) {
      ok = number(1, settings.spacing);
    } else if (w[0] == "code_page" && w.size() == 2) {
      ok = number(1, settings.codePage);
    } else {
      error = where + "unknown statement or wrong number of words: " + w[0];
      return false;
    }
    if (!ok) {
      return false;
    }
  }
  // Checked after all lines, since the statements may come in any order. A recipe without a size
  // fails here too, because 0 is below 4.
  if (settings.face.empty() || settings.size < 4 || settings.size > 96) {
    error = name + ": needs a face and a size of 4 to 96 pixels";
    return false;
  }
  if (settings.outline < 0 || settings.outline > 8) {
    error = name + ": outline is 0 to 8 pixels";
    return false;
  }
  return true;
}

// The character of each code-page byte, or 0 where the code page has none.
bool CodePageCharacters(int codePage, std::vector<char32_t>& characters, std::string& error) {
  // Indexed by byte value. Entries stay 0 for control codes and for bytes that do not convert, and
  // the glyph loop skips those.
  characters.assign(256, 0);
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t convert = iconv_open("UTF-32LE", name.c_str());
  if (convert == reinterpret_cast<iconv_t>(-1)) {
    error = "code page " + std::to_string(codePage) + " is not known";
    return false;
  }
  for (int byte = 32; byte < 256; ++byte) {
    if (byte == 127) {
      continue;
    }
    char in = static_cast<char>(byte);
    char out[4] = {};
    char* inPtr = &in;
    char* outPtr = out;
    std::size_t inLeft = 1, outLeft = 4;
    // Puts the converter back in its initial state, so that a byte that failed cannot affect the
    // next one.
    iconv(convert, nullptr, nullptr, nullptr, nullptr);
    // A byte counts only if it fills all four output bytes, which is exactly one UTF-32 character.
    // Bytes the code page leaves undefined make iconv fail and keep their 0.
    if (iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && outLeft == 0) {
      const auto* u = reinterpret_cast<unsigned char*>(out);
      // Joins the bytes lowest first, to match UTF-32LE on any host: AC 20 00 00 gives 0x20AC.
      characters[static_cast<std::size_t>(byte)] =
          static_cast<char32_t>(u[0] | (u[1] << 8) | (u[2] << 16) | (u[3] << 24));
    }
  }
  iconv_close(convert);
  return true;
}

// A character as a quoted one-byte word of the descriptor language.
std::string Quoted(unsigned char c) {
  // An apostrophe would end a single-quoted word, so it goes in double quotes; a backslash is
  // doubled because it starts an escape.
  if (c == '\'') {
    return "\"'\"";
  }
  if (c == '\\') {
    return "'\\\\'";
  }
  return std::string("'") + static_cast<char>(c) + "'";
}

// One channel of the "over" operator for colours not multiplied by their alpha. White (1) at alpha
// 0.5 over opaque black (0) gives (0.5 + 0) / 1 = 0.5. A fully transparent result returns 0
// instead of dividing by zero.
double Over(double top, double topAlpha, double bottom, double bottomAlpha, double outAlpha) {
  return outAlpha <= 0 ? 0 : (top * topAlpha + bottom * bottomAlpha * (1 - topAlpha)) / outAlpha;
}

// Starts fully transparent. Colours are kept unmultiplied by alpha until the sheet is saved.
struct Pixel {
  float r = 0, g = 0, b = 0, a = 0;
  void Blend(const recipe::Rgba& c, double alpha) {
    // The new alpha is worked out first but stored last, because the three channels still need the
    // old one. Alpha 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
    const double out = alpha + a * (1 - alpha);
    r = static_cast<float>(Over(c.r, alpha, r, a, out));
    g = static_cast<float>(Over(c.g, alpha, g, a, out));
    b = static_cast<float>(Over(c.b, alpha, b, a, out));
    a = static_cast<float>(out);
  }
};

class Sheet {
public:
  Sheet(int width, int height)
      : mWidth(width), mHeight(height), mPixels(static_cast<std::size_t>(width * height)) {}
  // Pixels are stored row by row. Nothing is checked here, so x and y must lie within the sheet.
  Pixel& At(int x, int y) { return mPixels[static_cast<std::size_t>(y * mWidth + x)]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; }

  bool SavePng(const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mWidth, mHeight);
    // Cairo requires a flush before its pixels are touched directly, and the mark_dirty call below
    // once they have been changed.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < mHeight; ++y) {
      // Rows are found by cairo's stride, which may be larger than four bytes per pixel times the
      // width.
      auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
      for (int x = 0; x < mWidth; ++x) {
        const Pixel& p = At(x, y);
        // ARGB32 wants colours multiplied by alpha, in one native 32-bit value with alpha in the
        // top byte. Full red at alpha 0.5 gives 127.5, rounded to 128, for both alpha and red.
        const auto channel = [&p](double v) {
          return static_cast<std::uint32_t>(std::lround(v * p.a * 255));
        };
        row[x] = (static_cast<std::uint32_t>(std::lround(p.a * 255)) << 24) | (channel(p.r) << 16) |
                 (channel(p.g) << 8) | channel(p.b);
      }
    }
    cairo_surface_mark_dirty(surface);
    std::vector<unsigned char> png;
    // Collects the PNG in memory, so that the file is written in one atomic step and only after
    // the encoding succeeded.
    const auto append = [](void* closure, const unsigned char* bytes, unsigned int length) {
      auto* out = static_cast<std::vector<unsigned char>*>(closure);
      out->insert(out->end(), bytes, bytes + length);
      return CAIRO_STATUS_SUCCESS;
    };
    const bool ok = cairo_surface_write_to_png_stream(surface, append, &png) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok && recipe::WriteFileAtomically(path, png.data(), png.size());
  }

private:
  int mWidth;
  int mHeight;
  std::vector<Pixel> mPixels;
};

// Owns the FreeType handles, so that each early return releases them. The face goes before the
// library it belongs to, and a handle that was never opened stays null and is skipped.
class FreeTypeFace {
public:
  ~FreeTypeFace() {
    if (face != nullptr) {
      FT_Done_Face(face);
    }
    if (library != nullptr) {
      FT_Done_FreeType(library);
    }
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

} // namespace

bool MakeFontSheet(const std::string& recipeText, const std::string& recipeName,
                   const std::string& outputBase, std::string& error) {
  Settings settings;
  if (!ReadSettings(recipeText, recipeName, settings, error)) {
    return false;
  }
  std::vector<char32_t> characters;
  if (!CodePageCharacters(settings.codePage, characters, error)) {
    error = recipeName + ": " + error;
    return false;
  }
  // A face with a slash is used as a path as it stands; a bare file name is looked up in the font
  // folder.
  const std::string facePath =
      settings.face.find('/') == std::string::npos ? kFontFolder + settings.face : settings.face;
  FreeTypeFace ft;
  // The order matters: the face needs an open library and the size needs an open face, and ||
  // stops at the first failure. Width 0 means the same as the height.
  if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, facePath.c_str(), 0, &ft.face) != 0 ||
      FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(settings.size)) != 0) {
    error = recipeName + ": the face " + facePath + " cannot be read";
    return false;
  }
  // FreeType gives these in 1/64 pixel, hence the shift by 6. The descender is negative below the
  // baseline, so its sign is turned: -256 becomes -4, then a descent of 4.
  const int ascent = static_cast<int>(ft.face->size->metrics.ascender >> 6);
  const int descent = static_cast<int>(-(ft.face->size->metrics.descender >> 6));
  // Room on each side of a glyph for the outline, the shadow's larger offset and one empty pixel
  // that keeps neighbouring cells apart. An outline of 2 with a shadow of 1 and 3 gives 2 + 3 + 1
  // = 6.
  const int pad = settings.outline + std::max(std::abs(settings.shadowX), std::abs(settings.shadowY)) + 1;
  const int cellHeight = ascent + descent + 2 * pad;

  std::vector<Glyph> glyphs;
  for (int byte = 32; byte < 256; ++byte) {
    const char32_t character = characters[static_cast<std::size_t>(byte)];
    // Glyph index 0 is the face's "missing character" glyph. Skipping it keeps the byte out of the
    // descriptor altogether instead of drawing a box.
    if (character == 0 || FT_Get_Char_Index(ft.face, character) == 0) {
      continue;
    }
    if (FT_Load_Char(ft.face, character, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
      continue;
    }
    const FT_GlyphSlot slot = ft.face->glyph;
    Glyph glyph;
    glyph.code = static_cast<unsigned char>(byte);
    glyph.advance = static_cast<int>(slot->advance.x >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.rows = static_cast<int>(slot->bitmap.rows);
    // The slot's bitmap is overwritten by the next FT_Load_Char, so it is copied now. Copying row
    // by row drops any padding in the pitch, which lets coverage be indexed by width alone.
    for (int y = 0; y < glyph.rows; ++y) {
      const unsigned char* row = slot->bitmap.buffer + y * slot->bitmap.pitch;
      glyph.coverage.insert(glyph.coverage.end(), row, row + glyph.width);
    }
    glyph.cellWidth = glyph.width > 0 ? glyph.width + 2 * pad : 0;
    glyphs.push_back(std::move(glyph));
  }

  // Cells left to right in rows of the sheet's width.
  int x = 0, y = 0;
  for (Glyph& glyph : glyphs) {
    if (glyph.cellWidth == 0) {
      continue;
    }
    // Starts a new row when the cell would cross the right edge: at x 480 a cell of 40 would end
    // at 520, past 512, so it goes to x 0 one cell height lower.
    if (x + glyph.cellWidth > kSheetWidth) {
      x = 0;
      y += cellHeight;
    }
    glyph.sheetX = x;
    glyph.sheetY = y;
    x += glyph.cellWidth;
  }
  // y is the top of the last row, so one more cell height is needed. Without any drawn glyph the
  // sheet is still one cell high.
  Sheet sheet(kSheetWidth, y + cellHeight);

  const int lineHeight = ascent + descent;
  for (const Glyph& glyph : glyphs) {
    if (glyph.cellWidth == 0) {
      continue;
    }
    const int originX = glyph.sheetX + pad;
    // The baseline lies pad + ascent below the cell's top, and the bitmap starts top pixels above
    // it. With pad 6, ascent 15 and top 11 the first bitmap row is row 10 of the cell.
    const int originY = glyph.sheetY + pad + ascent - glyph.top;
    // Coverage from 0 to 1. Positions outside the bitmap count as empty, which lets the outline
    // and the shadow sample beyond its edges.
    const auto cover = [&glyph](int gx, int gy) -> double {
      if (gx < 0 || gy < 0 || gx >= glyph.width || gy >= glyph.rows) {
        return 0;
      }
      return glyph.coverage[static_cast<std::size_t>(gy * glyph.width + gx)] / 255.0;
    };
    // Coverage of the glyph thickened by the outline: the strongest nearby pixel wins, weighted by
    // distance to soften the rim. For an outline of 2, a pixel 2 away counts fully, one at (1, 2),
    // 2.24 away, counts 0.76, and the corner at 2.83 is out of reach. With outline 0 it is the
    // plain coverage.
    const auto outlined = [&](int gx, int gy) -> double {
      double best = cover(gx, gy);
      const int r = settings.outline;
      for (int dy = -r; dy <= r && r > 0; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
          const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
          if (distance <= r + 0.5) {
            best = std::max(best, cover(gx + dx, gy + dy) * std::min(1.0, r + 1.0 - distance));
          }
        }
      }
      return best;
    };
    for (int cy = 0; cy < cellHeight; ++cy) {
      for (int cx = 0; cx < glyph.cellWidth; ++cx) {
        const int px = glyph.sheetX + cx;
        const int py = glyph.sheetY + cy;
        const int gx = px - originX;
        const int gy = py - originY;
        Pixel& pixel = sheet.At(px, py);
        // Painted from back to front: shadow, outline, fill. The offset is subtracted because the
        // cell's pixels are walked, not the glyph's: with shadowX 2 a pixel takes the coverage 2
        // to its left, which moves the shadow right.
        if (settings.shadowColor.a > 0) {
          pixel.Blend(settings.shadowColor,
                      settings.shadowColor.a * outlined(gx - settings.shadowX, gy - settings.shadowY));
        }
        if (settings.outline > 0) {
          pixel.Blend(settings.outlineColor, settings.outlineColor.a * outlined(gx, gy));
        }
        // The gradient runs over the line height, not over each glyph, so letters of different
        // heights match at the same level. With pad 6 and a line height of 20, row 16 gives t =
        // 0.5; rows in the padding are clamped to an end colour.
        const double t = std::clamp(static_cast<double>(cy - pad) / std::max(1, lineHeight), 0.0, 1.0);
        const recipe::Rgba fill{settings.top.r + (settings.bottom.r - settings.top.r) * t,
                                settings.top.g + (settings.bottom.g - settings.top.g) * t,
                                settings.top.b + (settings.bottom.b - settings.top.b) * t,
                                settings.top.a + (settings.bottom.a - settings.top.a) * t};
        pixel.Blend(fill, fill.a * cover(gx, gy));
      }
    }
  }

  const std::filesystem::path base(outputBase);
  // The descriptor names the image without its folder.
  const std::string imageName = base.filename().string() + ".png";
  if (!sheet.SavePng(outputBase + ".png")) {
    error = outputBase + ".png: cannot be written";
    return false;
  }

  // Each list of characters is paired with a list of values by position, so both must grow
  // together.
  std::ostringstream chars, rects, widthChars, widths, offsetChars, offsets, pairs, amounts;
  for (const Glyph& glyph : glyphs) {
    widthChars << Quoted(glyph.code) << ' ';
    widths << glyph.advance << ' ';
    // A glyph without pixels still needs its width to move the pen, but has no rectangle or
    // offset.
    if (glyph.cellWidth == 0) {
      continue;
    }
    chars << Quoted(glyph.code) << ' ';
    rects << '(' << glyph.sheetX << ' ' << glyph.sheetY << ' ' << glyph.cellWidth << ' ' << cellHeight
          << ") ";
    offsetChars << Quoted(glyph.code) << ' ';
    // Undoes the padding: the visible glyph starts pad pixels inside its cell, so the cell is
    // drawn that much further left and up. With left 1 and pad 6 the offset is (-5 -6).
    offsets << '(' << glyph.left - pad << ' ' << -pad << ") ";
  }
  int pairCount = 0;
  if (FT_HAS_KERNING(ft.face)) {
    for (const Glyph& a : glyphs) {
      for (const Glyph& b : glyphs) {
        // Pairs are written as two raw characters in single quotes, so quotes and backslashes are
        // left out here, along with spaces and bytes above 126.
        if (a.code > 126 || b.code > 126 || a.code == '\'' || b.code == '\'' || a.code == '\\' ||
            b.code == '\\' || a.code == ' ' || b.code == ' ') {
          continue;
        }
        FT_Vector kern{};
        FT_Get_Kerning(ft.face, FT_Get_Char_Index(ft.face, characters[a.code]),
                       FT_Get_Char_Index(ft.face, characters[b.code]), FT_KERNING_DEFAULT, &kern);
        // Default kerning is fitted to whole pixels, in 1/64 units: -64 becomes -1. Pairs with no
        // change are left out.
        const int amount = static_cast<int>(kern.x >> 6);
        if (amount != 0) {
          pairs << '\'' << static_cast<char>(a.code) << static_cast<char>(b.code) << "' ";
          amounts << amount << ' ';
          ++pairCount;
        }
      }
    }
  }

  std::ostringstream out;
  out << "# Made by fontsheet from " << std::filesystem::path(recipeName).filename().string() << ": "
      << std::filesystem::path(facePath).filename().string() << " at " << settings.size
      << " pixels, code page " << settings.codePage << ".\n"
      << "SetDefaultPointSize " << settings.size << ";\n"
      << "CreateLayer Main;\n"
      << "LayerSetPointSize Main " << settings.size << ";\n"
      << "LayerSetImage Main '" << imageName << "';\n"
      << "LayerSetAscent Main " << ascent << ";\n"
      << "LayerSetHeight Main " << lineHeight << ";\n"
      << "LayerSetSpacing Main " << settings.spacing << ";\n"
      << "LayerSetImageMap Main (" << chars.str() << ") (" << rects.str() << ");\n"
      << "LayerSetCharOffsets Main (" << offsetChars.str() << ") (" << offsets.str() << ");\n"
      << "LayerSetCharWidths Main (" << widthChars.str() << ") (" << widths.str() << ");\n";
  if (pairCount > 0) {
    out << "LayerSetKerningPairs Main (" << pairs.str() << ") (" << amounts.str() << ");\n";
  }
  const std::string descriptor = out.str();
  // Written after the image, so a new descriptor never appears when saving the PNG failed. If this
  // write fails, the new PNG stays.
  if (!recipe::WriteFileAtomically(outputBase + ".txt", descriptor.data(), descriptor.size())) {
    error = outputBase + ".txt: cannot be written";
    return false;
  }
  return true;
}

} // namespace fontsheet
