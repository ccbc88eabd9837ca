/*
 * Turns a LOGFONTA into text metrics and rendered glyph bitmaps. Constructing a FontInstance has
 * fontconfig pick the nearest installed font file, opens it with FreeType, settles the pixel size
 * and fills the TEXTMETRICA. Glyphs are rendered later, on first request, and kept in the
 * instance. Face matches are shared by the whole process under their own mutex, but nothing here
 * locks the FreeType library or an instance's glyph cache, so calls from several threads need a
 * lock held outside.
 */
#include "platform/win32/gdi/FontEngine.h"

#include "platform/win32/gdi/TextDecode.h"
#include "platform/win32/Kernel.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace gdi {

namespace {

// One library handle serves every face and lives as long as the process. A failed initialisation
// is remembered as null and not retried; fonts built after that have metrics but no face.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
      lib = nullptr;
    }
    return lib;
  }();
  return library;
}

// The cast to unsigned char matters because std::tolower is undefined for negative values, which
// bytes above 0x7F are where char is signed.
std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// The low two bits of the byte are the pitch, the high four the family. The name is searched too,
// so "Courier New" with a pitch byte of 0 still counts as monospace.
bool WantsMonospace(const std::string& face, BYTE pitchAndFamily) {
  std::string name = Lower(face);
  return (pitchAndFamily & 0x3) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN ||
         name.find("courier") != std::string::npos || name.find("mono") != std::string::npos ||
         name.find("console") != std::string::npos;
}

// An empty file means that nothing matched. The two flags describe the face that was found, not
// the one asked for, and the constructor compares them with the request.
struct FaceMatch {
  std::string file;
  int index = 0;
  bool bold = false;
  bool italic = false;
};

// The Windows face names the program asks for are rarely installed: fontconfig picks the nearest
// face, and DejaVu stands right behind the requested name so it wins over arbitrary defaults.
FaceMatch MatchFace(const std::string& face, bool bold, bool italic, bool monospace) {
  // The lock covers the cache and the whole fontconfig query. The key ignores letter case: "Arial"
  // in bold italic becomes "arial|bi".
  static std::mutex cacheLock;
  static std::map<std::string, FaceMatch> cache;
  std::string key = Lower(face) + (bold ? "|b" : "|") + (italic ? "i" : "") + (monospace ? "m" : "");
  std::lock_guard<std::mutex> guard(cacheLock);
  if (auto found = cache.find(key); found != cache.end()) {
    return found->second;
  }
  FaceMatch match;
  static FcConfig* config = [] {
    FcConfig* loaded = FcInitLoadConfigAndFonts();
    // Give fontconfig its memory back at exit; nothing matches faces after main returns.
    std::atexit([] {
      if (config != nullptr) {
        FcConfigDestroy(config);
        config = nullptr;
      }
      FcFini();
    });
    return loaded;
  }();
  FcPattern* pattern = FcPatternCreate();
  if (config != nullptr && pattern != nullptr) {
    if (!face.empty()) {
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    }
    const char* fallback = monospace ? "DejaVu Sans Mono" : "DejaVu Sans";
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(fallback));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions have to run after the last property is added and before FcFontMatch,
    // which expects a completed pattern.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    if (found != nullptr) {
      FcChar8* file = nullptr;
      // The returned string belongs to the matched pattern, so it is copied before that pattern is
      // destroyed.
      if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        match.file = reinterpret_cast<const char*>(file);
      }
      int value = 0;
      if (FcPatternGetInteger(found, FC_INDEX, 0, &value) == FcResultMatch) {
        match.index = value;
      }
      if (FcPatternGetInteger(found, FC_WEIGHT, 0, &value) == FcResultMatch) {
        // Demibold counts as bold, in step with the constructor's FW_SEMIBOLD threshold, so such a
        // face is not emboldened a second time.
        match.bold = value >= FC_WEIGHT_DEMIBOLD;
      }
      if (FcPatternGetInteger(found, FC_SLANT, 0, &value) == FcResultMatch) {
        match.italic = value != FC_SLANT_ROMAN;
      }
      FcPatternDestroy(found);
    }
  }
  if (pattern != nullptr) {
    FcPatternDestroy(pattern);
  }
  // Failed matches are stored as well, so a font installed while the program runs is not picked up
  // for a key already asked.
  cache[key] = match;
  return match;
}

// Rounds a non-negative value up: 1901 * 16 / 2048 is 14.85 and gives 15. A divisor of zero or
// less gives 0.
int CeilDiv(long long value, long long divisor) {
  if (divisor <= 0) {
    return 0;
  }
  return static_cast<int>((value + divisor - 1) / divisor);
}

int RoundDiv(long long value, long long divisor) {
  if (divisor <= 0) {
    return 0;
  }
  return static_cast<int>((value + divisor / 2) / divisor);
}

} // namespace

struct FontInstance::FaceHolder {
  FT_Face face = nullptr;
  ~FaceHolder() {
    if (face != nullptr) {
      FT_Done_Face(face);
    }
  }
};

UINT CodePageOfCharSet(BYTE charSet) {
  switch (charSet) {
  case RUSSIAN_CHARSET:
    return 1251;
  case EASTEUROPE_CHARSET:
    return 1250;
  case GREEK_CHARSET:
    return 1253;
  case TURKISH_CHARSET:
    return 1254;
  case HEBREW_CHARSET:
    return 1255;
  case ARABIC_CHARSET:
    return 1256;
  case BALTIC_CHARSET:
    return 1257;
  case VIETNAMESE_CHARSET:
    return 1258;
  case THAI_CHARSET:
    return 874;
  case SHIFTJIS_CHARSET:
    return 932;
  case GB2312_CHARSET:
    return 936;
  case HANGUL_CHARSET:
    return 949;
  case CHINESEBIG5_CHARSET:
    return 950;
  case OEM_CHARSET:
    return 437;
  case MAC_CHARSET:
    return 10000;
  case SYMBOL_CHARSET:
    // GlyphFor tests for this same value to find the glyphs of symbol fonts.
    return 42;
  case DEFAULT_CHARSET:
    // The system's own page, as on Windows.
    return GetACP();
  default:
    return 1252;
  }
}

FontInstance::FontInstance(const LOGFONTA& logFont)
    : mFace(std::make_unique<FaceHolder>()), mLogFont(logFont) {
  // The caller's name may fill the array without a terminator, so one is forced before std::string
  // reads it.
  mLogFont.lfFaceName[LF_FACESIZE - 1] = '\0';
  std::string faceName(mLogFont.lfFaceName);
  bool bold = mLogFont.lfWeight >= FW_SEMIBOLD;
  bool italic = mLogFont.lfItalic != 0;
  mCodePage = CodePageOfCharSet(mLogFont.lfCharSet);
  mAntialias = mLogFont.lfQuality != NONANTIALIASED_QUALITY;

  FaceMatch match = MatchFace(faceName, bold, italic, WantsMonospace(faceName, mLogFont.lfPitchAndFamily));
  mFile = match.file;
  // A style is synthesised only when it was asked for and the matched face lacks it.
  mSynthBold = bold && !match.bold;
  mSynthItalic = italic && !match.italic;

  FT_Library library = Library();
  FT_Face face = nullptr;
  if (library != nullptr && !mFile.empty() && FT_New_Face(library, mFile.c_str(), match.index, &face) == 0) {
    mFace->face = face;
  }

  // These values stand when no face opens, so the size search and the metrics below still work.
  long long upem = 2048;
  long long ascUnits = 1901;
  long long descUnits = 483;
  long long lineGap = 0;
  long long avgWidth = 0;
  long long maxWidth = 0;
  if (face != nullptr) {
    upem = std::max<long long>(1, face->units_per_EM);
    ascUnits = face->ascender;
    descUnits = -face->descender;
    // The Windows ascent and descent replace the face's own unless both are zero. Version 0xFFFF
    // is how FreeType marks an absent OS/2 table.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 != nullptr && os2->version != 0xFFFF) {
      if (os2->usWinAscent + os2->usWinDescent > 0) {
        ascUnits = os2->usWinAscent;
        descUnits = os2->usWinDescent;
      }
      avgWidth = os2->xAvgCharWidth;
    }
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA)); hhea != nullptr) {
      // Only the part of the line gap that the cell has not already absorbed remains. With a gap
      // of 67 and a cell 100 units taller than the hhea height, the result is 0.
      lineGap = std::max<long long>(0, hhea->Line_Gap -
                                           ((ascUnits + descUnits) - (hhea->Ascender - hhea->Descender)));
    }
    maxWidth = face->bbox.xMax - face->bbox.xMin;
  }
  long long cellUnits = std::max<long long>(1, ascUnits + descUnits);

  // A negative height asks for the character (em) height, a positive one for the cell height.
  long long ppem = 0;
  if (mLogFont.lfHeight < 0) {
    // Widening before the negation keeps the most negative height from overflowing.
    ppem = -static_cast<long long>(mLogFont.lfHeight);
  } else {
    long long cell = std::min<long long>(4096, mLogFont.lfHeight == 0 ? 16 : mLogFont.lfHeight);
    // The largest em whose cell still fits the asked height.
    auto cellOf = [&](long long em) { return CeilDiv(ascUnits * em, upem) + CeilDiv(descUnits * em, upem); };
    // The rounded estimate can miss by a few pixels because ascent and descent round up
    // separately, so both loops correct it. With the fallback units and a cell of 16 the estimate
    // is 14; 14 and 13 both need 17 pixels, so the result is 12, whose cell is 15.
    ppem = std::max<long long>(1, RoundDiv(cell * upem, cellUnits));
    while (ppem > 1 && cellOf(ppem) > cell) {
      --ppem;
    }
    while (cellOf(ppem + 1) <= cell) {
      ++ppem;
    }
  }
  ppem = std::clamp<long long>(ppem, 1, 2048);
  if (face != nullptr) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem));
  }

  TEXTMETRICA& tm = mMetrics;
  // The same rounding as in cellOf keeps tmHeight within the asked cell height: at 12 pixels the
  // fallback units give 12 + 3 = 15 and an internal leading of 3.
  tm.tmAscent = CeilDiv(ascUnits * ppem, upem);
  tm.tmDescent = CeilDiv(descUnits * ppem, upem);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(ppem));
  tm.tmExternalLeading = RoundDiv(lineGap * ppem, upem);
  tm.tmAveCharWidth = RoundDiv(avgWidth * ppem, upem);
  tm.tmMaxCharWidth = CeilDiv(maxWidth * ppem, upem);
  tm.tmWeight = mLogFont.lfWeight == FW_DONTCARE ? FW_NORMAL : mLogFont.lfWeight;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x1E;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = mLogFont.lfItalic ? 1 : 0;
  tm.tmUnderlined = mLogFont.lfUnderline ? 1 : 0;
  tm.tmStruckOut = mLogFont.lfStrikeOut ? 1 : 0;
  bool monospace = face != nullptr && FT_IS_FIXED_WIDTH(face);
  // The low bit set means variable pitch; 6 marks a TrueType vector font.
  tm.tmPitchAndFamily = static_cast<BYTE>((monospace ? 0 : 1) | 6 | (mLogFont.lfPitchAndFamily & 0xF0));
  tm.tmCharSet = mLogFont.lfCharSet;
  // Measuring 'x' puts it in the glyph cache, so the pixel size, code page, antialiasing and
  // synthesis flags must be settled by now. Without a face the answer comes from tmHeight, which
  // is also set above.
  if (tm.tmAveCharWidth == 0) {
    tm.tmAveCharWidth = Advance(U'x');
  }
  if (face != nullptr) {
    // FreeType gives the position as negative below the baseline; the sign is flipped, and at
    // least one pixel is kept for both values.
    mUnderlinePosition =
        std::max(1, RoundDiv(-static_cast<long long>(face->underline_position) * ppem, upem));
    mUnderlineThickness =
        std::max(1, RoundDiv(static_cast<long long>(face->underline_thickness) * ppem, upem));
  }
}

// Defaulted here rather than in the header because unique_ptr can only delete FaceHolder where its
// definition is known.
FontInstance::~FontInstance() = default;

std::u32string FontInstance::Decode(const char* text, int length) const {
  return DecodeCodePage(mCodePage, text, length);
}

// The reference stays good for the life of the font, since map entries do not move when others are
// added. The entry is made before rendering, so a glyph that fails is cached as it stands and not
// tried again.
const Glyph& FontInstance::GlyphFor(char32_t character) {
  auto found = mGlyphs.find(character);
  if (found != mGlyphs.end()) {
    return found->second;
  }
  Glyph& glyph = mGlyphs[character];
  FT_Face face = mFace->face;
  if (face == nullptr) {
    glyph.advance = std::max<int>(1, mMetrics.tmHeight / 2);
    return glyph;
  }
  FT_UInt index = FT_Get_Char_Index(face, character);
  // Symbol fonts often map their characters from 0xF000 up, so 0x41 is looked up again as 0xF041.
  if (index == 0 && mCodePage == 42) {
    index = FT_Get_Char_Index(face, 0xF000 + character);
  }
  FT_Int32 flags = FT_LOAD_DEFAULT | (mAntialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  if (FT_Load_Glyph(face, index, flags) != 0) {
    return glyph;
  }
  FT_GlyphSlot slot = face->glyph;
  // Both effects reshape the loaded outline, so they belong between loading and rendering, and
  // before the advance is read because emboldening widens it.
  if (mSynthItalic) {
    FT_GlyphSlot_Oblique(slot);
  }
  if (mSynthBold) {
    FT_GlyphSlot_Embolden(slot);
  }
  // The advance is in 64ths of a pixel and rounds to the nearest whole one: 672 is 10.5 pixels and
  // gives 11. It is stored before rendering so that a failed render still moves the pen.
  glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (FT_Render_Glyph(slot, mAntialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) {
    return glyph;
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * glyph.height, 0);
  for (int y = 0; y < glyph.height; ++y) {
    // Rows are stepped by the bitmap's pitch, which may include padding, while the coverage array
    // is packed to the width.
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (int x = 0; x < glyph.width; ++x) {
      int value = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // The leftmost pixel is the top bit of each byte: x = 10 reads byte 1 with mask 0x20.
        value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        int grays = std::max<int>(2, bitmap.num_grays);
        value = row[x] * 255 / (grays - 1);
      }
      glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x] = static_cast<std::uint8_t>(value);
    }
  }
  return glyph;
}

} // namespace gdi
