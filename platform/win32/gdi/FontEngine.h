// A GDI font realised on FreeType: the face fontconfig chose for a LOGFONTA, at its pixel size.
#pragma once

#include "platform/win32/Gdi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gdi {

struct Glyph {
  int left = 0; // bitmap offset from the pen
  int top = 0;  // bitmap top above the baseline
  int width = 0;
  int height = 0;
  int advance = 0;                    // whole pixels
  std::vector<std::uint8_t> coverage; // width * height, 0..255
};

class FontInstance {
public:
  // Never fails: a face that cannot be found or opened leaves a font with metrics but no glyphs.
  explicit FontInstance(const LOGFONTA& logFont);
  ~FontInstance();
  FontInstance(const FontInstance&) = delete;
  FontInstance& operator=(const FontInstance&) = delete;

  const TEXTMETRICA& Metrics() const { return mMetrics; }
  const std::string& FilePath() const { return mFile; }
  UINT CodePage() const { return mCodePage; }
  const Glyph& GlyphFor(char32_t character);
  int Advance(char32_t character) { return GlyphFor(character).advance; }
  int UnderlinePosition() const { return mUnderlinePosition; }
  int UnderlineThickness() const { return mUnderlineThickness; }

  // Bytes in the code page of the font's character set, to characters.
  std::u32string Decode(const char* text, int length) const;

private:
  struct FaceHolder;
  std::unique_ptr<FaceHolder> mFace;
  LOGFONTA mLogFont;
  std::string mFile;
  UINT mCodePage = 1252;
  TEXTMETRICA mMetrics{};
  bool mAntialias = true;
  bool mSynthBold = false;
  bool mSynthItalic = false;
  int mUnderlinePosition = 1;
  int mUnderlineThickness = 1;
  std::map<char32_t, Glyph> mGlyphs;
};

// The code page GDI reads a character set's bytes in.
UINT CodePageOfCharSet(BYTE charSet);

} // namespace gdi
