// Text metrics, measurement and output.
#include "platform/win32/gdi/GdiObjects.h"

#include <algorithm>
#include <cstring>

using namespace gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// A tab moves to the next multiple of tabWidth, even from an exact stop: with tabWidth 40, width
// 50 becomes 80 and width 40 also becomes 80. With tabWidth 0 a tab is measured like an ordinary
// character.
int LineWidth(FontInstance& font, const std::u32string& line, int tabWidth) {
  int width = 0;
  for (char32_t c : line) {
    if (c == U'\t' && tabWidth > 0) {
      width = (width / tabWidth + 1) * tabWidth;
    } else {
      width += font.Advance(c);
    }
  }
  return width;
}

// Draws one line with its cell's top-left at (x, y), clipped to the DC's clip and the target.
void DrawLine(DCObject& dc, int x, int y, const std::u32string& line, int tabWidth) {
  // PrepareToDraw must run before the target is read, since it may allocate the pixels of a window
  // DC. It also marks the DC as drawn, even if the clip below turns out to be empty.
  if (dc.font == nullptr || !PrepareToDraw(dc)) {
    return;
  }
  const PixelTarget& target = dc.target;
  FontInstance& font = dc.font->instance;
  const TEXTMETRICA& tm = font.Metrics();
  // Fill and Blend do no bounds checks, so the clip is cut down to the target here and everything
  // below stays inside these four edges.
  int clipLeft = std::max<int>(0, dc.clip.left);
  int clipTop = std::max<int>(0, dc.clip.top);
  int clipRight = std::min<int>(target.width, dc.clip.right);
  int clipBottom = std::min<int>(target.height, dc.clip.bottom);
  if (clipLeft >= clipRight || clipTop >= clipBottom) {
    return;
  }
  int width = LineWidth(font, line, tabWidth);
  // The background goes down before the glyphs, over the full line width and cell height, so tab
  // gaps are covered too.
  if (dc.bkMode == OPAQUE) {
    int left = std::max(clipLeft, x);
    int right = std::min(clipRight, x + width);
    int top = std::max(clipTop, y);
    int bottom = std::min<int>(clipBottom, y + tm.tmHeight);
    if (left < right && top < bottom) {
      target.Fill(left, top, right, bottom, ColorRefToRgb(dc.bkColor));
    }
  }
  std::uint32_t rgb = ColorRefToRgb(dc.textColor);
  int baseline = y + tm.tmAscent;
  int pen = x;
  for (char32_t c : line) {
    if (c == U'\t' && tabWidth > 0) {
      // Stops count from the start of the line, not from the DC's edge, which keeps this in step
      // with LineWidth. With x 10, tabWidth 40 and pen 65, the offset 55 moves to 80 and pen
      // becomes 90.
      pen = x + ((pen - x) / tabWidth + 1) * tabWidth;
      continue;
    }
    const Glyph& glyph = font.GlyphFor(c);
    // glyph.left shifts the bitmap sideways from the pen, and glyph.top is how far its first row
    // lies above the baseline.
    int gx = pen + glyph.left;
    int gy = baseline - glyph.top;
    int x0 = std::max(clipLeft, gx);
    int x1 = std::min(clipRight, gx + glyph.width);
    int y0 = std::max(clipTop, gy);
    int y1 = std::min(clipBottom, gy + glyph.height);
    for (int py = y0; py < y1; ++py) {
      // Rows clipped off the top are skipped through py - gy: a glyph at gy -3 with clipTop 0
      // starts at its row 3.
      const std::uint8_t* row = glyph.coverage.data() + static_cast<std::size_t>(py - gy) * glyph.width;
      for (int px = x0; px < x1; ++px) {
        target.Blend(px, py, rgb, row[px - gx]);
      }
    }
    pen += glyph.advance;
  }
  // Draws a horizontal bar across the line's measured width in the text colour, clipped like the
  // glyphs.
  auto rule = [&](int top, int thickness) {
    int left = std::max(clipLeft, x);
    int right = std::min(clipRight, x + width);
    int y0 = std::max(clipTop, top);
    int y1 = std::min(clipBottom, top + thickness);
    if (left < right && y0 < y1) {
      target.Fill(left, y0, right, y1, rgb);
    }
  };
  if (tm.tmUnderlined) {
    // The font's underline position is treated as the middle of the stroke, so half the thickness
    // is taken off to find its top row.
    rule(baseline + font.UnderlinePosition() - font.UnderlineThickness() / 2, font.UnderlineThickness());
  }
  if (tm.tmStruckOut) {
    // The strike-out bar starts a third of the ascent above the baseline: 4 rows up for an ascent
    // of 12.
    rule(baseline - tm.tmAscent / 3, font.UnderlineThickness());
  }
}

// The '&' marks of DrawText: "&&" stands for one '&', a lone '&' is dropped.
std::string StripPrefixes(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        result.push_back('&');
        // Skips the second mark of the pair so it cannot start another one: "&&&File" gives
        // "&File".
        ++i;
      }
      continue;
    }
    result.push_back(text[i]);
  }
  return result;
}

// CR, LF and CR LF each end one line, so "a\r\n\nb" gives "a", "" and "b". The result has at least
// one line, even for empty text, and a trailing break adds an empty last line.
std::vector<std::u32string> SplitLines(const std::u32string& text) {
  std::vector<std::u32string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == U'\r' || c == U'\n') {
      if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') {
        ++i;
      }
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  return lines;
}

// Breaks a line at spaces so that each piece fits the width; a word wider than it stays whole.
std::vector<std::u32string> WrapLine(FontInstance& font, const std::u32string& line, int width,
                                     int tabWidth) {
  std::vector<std::u32string> pieces;
  std::u32string current;
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t end = line.find(U' ', pos);
    std::u32string word = line.substr(pos, end == std::u32string::npos ? std::u32string::npos : end - pos);
    // The space at a break belongs to neither piece. If each character is 10 wide and width is 50,
    // "aaa bb cc" gives "aaa" and "bb cc": "aaa bb" needs 60, while "bb cc" needs exactly 50 and
    // still fits.
    std::u32string candidate = current.empty() ? word : current + U' ' + word;
    // Without the test for an empty current, a first word that is too wide would push an empty
    // piece ahead of itself.
    if (!current.empty() && LineWidth(font, candidate, tabWidth) > width) {
      pieces.push_back(current);
      current = word;
    } else {
      current = candidate;
    }
    if (end == std::u32string::npos) {
      break;
    }
    pos = end + 1;
  }
  // Pushed even when empty, so a blank line still yields one piece and keeps its height.
  pieces.push_back(current);
  return pieces;
}

} // namespace

BOOL GetTextMetricsA(HDC handle, TEXTMETRICA* metrics) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  if (dc == nullptr || metrics == nullptr) {
    return FALSE;
  }
  *metrics = dc->font->instance.Metrics();
  return TRUE;
}

// Measures with tabWidth 0, as TextOutA draws, so both agree on tabs. Line breaks are not split,
// and the height is one cell even for empty text.
BOOL GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, SIZE* size) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  if (dc == nullptr || size == nullptr || length < 0 || (text == nullptr && length > 0)) {
    return FALSE;
  }
  FontInstance& font = dc->font->instance;
  size->cx = LineWidth(font, font.Decode(text, length), 0);
  size->cy = font.Metrics().tmHeight;
  return TRUE;
}

// TRUE means the arguments were accepted. DrawLine may still have painted nothing, for example
// when the clip is empty.
BOOL TextOutA(HDC handle, int x, int y, LPCSTR text, int length) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  if (dc == nullptr || length < 0 || (text == nullptr && length > 0)) {
    return FALSE;
  }
  DrawLine(*dc, x, y, dc->font->instance.Decode(text, length), 0);
  return TRUE;
}

// Builds the list of lines first, then measures them all, and finally either reports the rectangle
// or draws line by line through DrawLine. The return value is the total height, or 0 for bad
// arguments.
int DrawTextExA(HDC handle, LPSTR text, int length, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  if (dc == nullptr || rect == nullptr || (text == nullptr && length != 0)) {
    return 0;
  }
  std::string bytes;
  if (text != nullptr) {
    // A negative length means the text ends at its NUL.
    bytes = length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
  }
  if ((format & DT_NOPREFIX) == 0) {
    // Marks are removed before decoding, so they take no part in measuring, wrapping or drawing.
    bytes = StripPrefixes(bytes);
  }
  FontInstance& font = dc->font->instance;
  const TEXTMETRICA& tm = font.Metrics();
  int tabWidth = 0;
  if (format & DT_EXPANDTABS) {
    int tabLength = params != nullptr && params->iTabLength > 0 ? params->iTabLength : 8;
    // LineWidth and DrawLine take a width of 0 as no tab expansion, so the average character width
    // is raised to at least 1 to keep the stops active.
    tabWidth = tabLength * std::max<int>(1, tm.tmAveCharWidth);
  }
  int leftMargin = params != nullptr ? params->iLeftMargin : 0;
  int rightMargin = params != nullptr ? params->iRightMargin : 0;
  std::u32string decoded = font.Decode(bytes.data(), static_cast<int>(bytes.size()));
  std::vector<std::u32string> lines;
  if (format & DT_SINGLELINE) {
    // Line breaks are not looked for here; such characters go to the font along with the rest.
    lines.push_back(decoded);
  } else {
    int wrapWidth = rect->right - rect->left - leftMargin - rightMargin;
    for (const std::u32string& line : SplitLines(decoded)) {
      if (format & DT_WORDBREAK) {
        for (std::u32string& piece : WrapLine(font, line, wrapWidth, tabWidth)) {
          lines.push_back(std::move(piece));
        }
      } else {
        lines.push_back(line);
      }
    }
  }
  int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  int widest = 0;
  for (const std::u32string& line : lines) {
    widest = std::max(widest, LineWidth(font, line, tabWidth));
  }
  int total = lineHeight * static_cast<int>(lines.size());
  if (params != nullptr) {
    // Counts the bytes the caller passed in, including '&' marks that were stripped.
    params->uiLengthDrawn =
        static_cast<UINT>(text == nullptr ? 0 : (length < 0 ? std::strlen(text) : length));
  }
  // Only right and bottom change, and nothing is drawn. With left 10, margins 2 and 3 and a widest
  // line of 80, right becomes 95.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + leftMargin + widest + rightMargin;
    rect->bottom = rect->top + total;
    return total;
  }
  // DrawLine takes its limits from dc.clip, so the rectangle is applied by narrowing that field
  // for a while. Any new exit below this point must restore it, or the DC stays clipped to this
  // rectangle.
  RECT savedClip = dc->clip;
  if ((format & DT_NOCLIP) == 0) {
    dc->clip.left = std::max(dc->clip.left, rect->left);
    dc->clip.top = std::max(dc->clip.top, rect->top);
    dc->clip.right = std::min(dc->clip.right, rect->right);
    dc->clip.bottom = std::min(dc->clip.bottom, rect->bottom);
  }
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) {
      y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    } else if (format & DT_BOTTOM) {
      y = rect->bottom - lineHeight;
    }
  }
  for (const std::u32string& line : lines) {
    int width = LineWidth(font, line, tabWidth);
    int x = rect->left + leftMargin;
    if (format & DT_CENTER) {
      x = rect->left + leftMargin + (rect->right - rect->left - leftMargin - rightMargin - width) / 2;
    } else if (format & DT_RIGHT) {
      x = rect->right - rightMargin - width;
    }
    DrawLine(*dc, x, y, line, tabWidth);
    y += lineHeight;
  }
  dc->clip = savedClip;
  return total;
}

int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  // DrawTextExA leaves the text alone without DT_MODIFYSTRING, so dropping const is safe.
  return DrawTextExA(dc, const_cast<LPSTR>(text), length, rect, format, nullptr);
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  if (dc == nullptr) {
    return CLR_INVALID;
  }
  COLORREF previous = dc->textColor;
  // Dropping the top byte means a stored colour can never equal CLR_INVALID, so that return value
  // always signals a bad handle.
  dc->textColor = color & 0xFFFFFF;
  return previous;
}

COLORREF GetTextColor(HDC handle) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  return dc == nullptr ? CLR_INVALID : dc->textColor;
}

COLORREF SetBkColor(HDC handle, COLORREF color) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  if (dc == nullptr) {
    return CLR_INVALID;
  }
  COLORREF previous = dc->bkColor;
  dc->bkColor = color & 0xFFFFFF;
  return previous;
}

COLORREF GetBkColor(HDC handle) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  return dc == nullptr ? CLR_INVALID : dc->bkColor;
}

// 0 is neither TRANSPARENT nor OPAQUE, so it is free to signal a bad handle or mode, and the DC is
// left unchanged then.
int SetBkMode(HDC handle, int mode) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) {
    return 0;
  }
  int previous = dc->bkMode;
  dc->bkMode = mode;
  return previous;
}

int GetBkMode(HDC handle) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  return dc == nullptr ? 0 : dc->bkMode;
}

// Can only shrink the clip: a clip from 0 to 100 met with 50 to 200 leaves 50 to 100. Growing it
// again takes SelectClipRgn with a null region.
int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  if (dc == nullptr) {
    return ERROR;
  }
  dc->clip.left = std::max<LONG>(dc->clip.left, left);
  dc->clip.top = std::max<LONG>(dc->clip.top, top);
  dc->clip.right = std::min<LONG>(dc->clip.right, right);
  dc->clip.bottom = std::min<LONG>(dc->clip.bottom, bottom);
  if (dc->clip.left >= dc->clip.right || dc->clip.top >= dc->clip.bottom) {
    // An empty result is stored as all zeros rather than as crossed edges, and any later
    // intersection with it stays empty.
    dc->clip = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  return SIMPLEREGION;
}

int SelectClipRgn(HDC handle, HRGN region) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  if (dc == nullptr || region != nullptr) {
    return ERROR; // only resetting the clip is supported
  }
  // Goes back to the whole target, undoing every earlier IntersectClipRect.
  dc->ResetClip();
  return SIMPLEREGION;
}

int GetClipBox(HDC handle, LPRECT rect) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  if (dc == nullptr || rect == nullptr) {
    return ERROR;
  }
  *rect = dc->clip;
  // Right and bottom are exclusive, so equal edges already mean an empty clip.
  return rect->left >= rect->right || rect->top >= rect->bottom ? NULLREGION : SIMPLEREGION;
}
