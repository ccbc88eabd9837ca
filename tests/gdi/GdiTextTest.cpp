/*
 * Exercises GDI font, drawing and object calls through their visible results: text widths and
 * metrics, pixels left in memory, and what the handle calls return. DibCanvas pairs a memory DC
 * with a 32-bit bitmap whose pixels can be read directly, while TextWidth and Metrics measure a
 * font through a short-lived DC of their own. The canvas drawing cases fill the background, set
 * the background mode, output text and then count or locate the pixels that changed. Nothing is
 * compared with a stored picture; the checks rest on bounds, sums and colour relations, so they do
 * not depend on exact glyph shapes.
 */
#include "platform/win32/gdi/FontEngine.h"
#include "platform/win32/gdi/TextDecode.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A negative height sets the em size in pixels, so -13 gives a 13-pixel em, while a positive one
// sets the height of the whole cell. The caller owns the returned font.
HFONT MakeFont(const char* face, int height, int weight = FW_NORMAL, BYTE charSet = ANSI_CHARSET) {
  return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, charSet, OUT_TT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// A memory DC with a top-down 32-bit DIB section selected, cleaned up on scope exit.
struct DibCanvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  HGDIOBJ oldFont = nullptr;
  // Points into the memory of the bitmap, so it is valid only until the bitmap is deleted.
  std::uint32_t* bits = nullptr;
  int width;
  int height;

  // The sign picks the row order: -1 stores the top row first, +1 the bottom row first. A null
  // font leaves the DC with the one it started with.
  DibCanvas(int w, int h, HFONT font, int biHeightSign = -1) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = biHeightSign * h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* raw = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    bits = static_cast<std::uint32_t*>(raw);
    oldBitmap = SelectObject(dc, bitmap);
    if (font != nullptr) {
      oldFont = SelectObject(dc, font);
    }
  }
  ~DibCanvas() {
    // The old objects go back first, because an object that is still selected cannot be deleted.
    if (oldFont != nullptr) {
      SelectObject(dc, oldFont);
    }
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void Fill(int stock) {
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(stock)));
  }
  // Takes y as a memory row, which is the picture row only in a top-down canvas. Rows of 32-bit
  // pixels need no padding, so on a canvas 40 wide the pixel (3, 2) is at index 83.
  std::uint32_t At(int x, int y) const { return bits[y * width + x]; }
  // Counts over the full height in columns x0 up to but not including x1; a negative x1 means the
  // right edge. All 32 bits are compared, so the value must have the same top byte as the canvas.
  int CountNot(std::uint32_t value, int x0 = 0, int x1 = -1) const {
    if (x1 < 0) {
      x1 = width;
    }
    int count = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = x0; x < x1; ++x) {
        count += At(x, y) != value;
      }
    }
    return count;
  }
};

int TextWidth(HFONT font, const std::string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  // Puts the old font back so that the caller's font is free to be deleted later.
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

TEXTMETRICA Metrics(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  return tm;
}

TEST(GdiMulDiv, RoundsToNearestAndFailsOnZeroDivisor) {
  // Halves round away from zero: 5*1/2 is 2.5 and gives 3, and -5*1/2 gives -3. In the same way
  // 14*96/72 is 18.67 and gives 19. A zero divisor and a result too large for an int both give -1,
  // as the last two rows show.
  struct Case {
    int a, b, c, expected;
  } cases[] = {{10, 96, 72, 13}, {12, 96, 72, 16},   {14, 96, 72, 19},      {8, 96, 72, 11},
               {9, 96, 72, 12},  {-10, 96, 72, -13}, {10, -96, 72, -13},    {5, 1, 2, 3},
               {-5, 1, 2, -3},   {1, 1, 0, -1},      {0x7FFFFFFF, 4, 2, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
  }
}

TEST(GdiFont, LogFontRoundTripsThroughGetObjectAndCreateFontIndirect) {
  HFONT font = CreateFontA(-13, 0, 0, 0, FW_BOLD, TRUE, TRUE, FALSE, RUSSIAN_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
  ASSERT_NE(font, nullptr);
  LOGFONTA lf{};
  ASSERT_EQ(GetObjectA(font, sizeof(lf), &lf), static_cast<int>(sizeof(LOGFONTA)));
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfStrikeOut, 0);
  EXPECT_EQ(lf.lfCharSet, RUSSIAN_CHARSET);
  EXPECT_EQ(lf.lfOutPrecision, OUT_TT_PRECIS);
  EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
  EXPECT_STREQ(lf.lfFaceName, "Tahoma");
  // With no buffer the call returns the size that one would need.
  EXPECT_EQ(GetObjectA(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTA)));

  HFONT copy = CreateFontIndirectA(&lf);
  ASSERT_NE(copy, nullptr);
  // Equal fields still make a new object, so each handle has to be deleted on its own.
  EXPECT_NE(copy, font);
  TEXTMETRICA a = Metrics(font);
  TEXTMETRICA b = Metrics(copy);
  EXPECT_EQ(a.tmHeight, b.tmHeight);
  EXPECT_EQ(a.tmAscent, b.tmAscent);
  EXPECT_EQ(TextWidth(font, "Hello"), TextWidth(copy, "Hello"));
  EXPECT_TRUE(DeleteObject(copy));
  EXPECT_TRUE(DeleteObject(font));
  // The handle is dead after the first deletion, so a second one has to report failure.
  EXPECT_FALSE(DeleteObject(font));
}

TEST(GdiFont, MetricsAreConsistentAndGrowWithSize) {
  HFONT small = MakeFont("Arial Unicode MS", -13);
  HFONT large = MakeFont("Arial Unicode MS", -26);
  TEXTMETRICA s = Metrics(small);
  TEXTMETRICA l = Metrics(large);
  EXPECT_EQ(s.tmHeight, s.tmAscent + s.tmDescent);
  EXPECT_GE(s.tmHeight, 13); // the em fits in the cell
  EXPECT_GT(s.tmAscent, s.tmDescent);
  EXPECT_GT(s.tmDescent, 0);
  // Internal leading is the part of the cell beyond the em, which is 13 pixels here.
  EXPECT_EQ(s.tmInternalLeading, s.tmHeight - 13);
  EXPECT_GT(s.tmAveCharWidth, 0);
  EXPECT_GT(l.tmHeight, s.tmHeight);
  // Both heights are rounded to whole pixels separately, so doubling the em doubles the cell only
  // to within a pixel or two.
  EXPECT_NEAR(l.tmHeight, 2 * s.tmHeight, 2);
  EXPECT_GT(TextWidth(large, "Hello"), TextWidth(small, "Hello"));

  // A positive height asks for the cell height.
  HFONT cell = MakeFont("Arial Unicode MS", s.tmHeight);
  EXPECT_EQ(Metrics(cell).tmHeight, s.tmHeight);
  DeleteObject(small);
  DeleteObject(large);
  DeleteObject(cell);
}

TEST(GdiFont, WidthsAddUpWithoutKerningAndBoldIsWider) {
  HFONT font = MakeFont("Arial Unicode MS", -16);
  HFONT bold = MakeFont("Arial Unicode MS", -16, FW_BOLD);
  // A and V are a pair that kerning would pull together, which would make the left side smaller
  // than the sum.
  EXPECT_EQ(TextWidth(font, "AV"), TextWidth(font, "A") + TextWidth(font, "V"));
  EXPECT_EQ(TextWidth(font, "Hello world"), TextWidth(font, "Hello") + TextWidth(font, " world"));
  EXPECT_EQ(TextWidth(font, ""), 0);
  EXPECT_GT(TextWidth(bold, "Hello world"), TextWidth(font, "Hello world"));

  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  char text[] = "Hello & bye";
  // An empty rectangle is enough, because DT_CALCRECT draws nothing and only writes the measured
  // size back.
  RECT rect{0, 0, 0, 0};
  int h =
      DrawTextExA(dc, text, static_cast<int>(std::strlen(text)), &rect, DT_NOPREFIX | DT_CALCRECT, nullptr);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, TextWidth(font, text));
  EXPECT_EQ(h, Metrics(font).tmHeight);
  EXPECT_EQ(rect.bottom, h);

  // Without DT_NOPREFIX the ampersand marks the next letter and takes no room.
  char prefixed[] = "&Hello";
  RECT prefixRect{0, 0, 0, 0};
  DrawTextExA(dc, prefixed, -1, &prefixRect, DT_CALCRECT | DT_SINGLELINE, nullptr);
  EXPECT_EQ(prefixRect.right, TextWidth(font, "Hello"));

  // Two lines, and word breaking inside a narrow rectangle.
  char two[] = "one\ntwo";
  RECT twoRect{0, 0, 0, 0};
  EXPECT_EQ(DrawTextExA(dc, two, -1, &twoRect, DT_CALCRECT | DT_NOPREFIX, nullptr),
            2 * Metrics(font).tmHeight);
  char words[] = "one two three";
  // One pixel more than "one two" needs, so the first two words fit and "three" wraps. The zero
  // bottom does not limit the number of lines.
  RECT narrow{0, 0, TextWidth(font, "one two") + 1, 0};
  EXPECT_EQ(DrawTextExA(dc, words, -1, &narrow, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX, nullptr),
            2 * Metrics(font).tmHeight);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  DeleteObject(bold);
}

TEST(GdiFont, FaceNamesFallBackToDejaVu) {
  struct Case {
    const char* face;
    const char* expectedFile;
  } cases[] = {
      {"Arial Unicode MS", "DejaVuSans"}, {"Tahoma", "DejaVuSans"}, {"Courier New", "DejaVuSansMono"}};
  for (const Case& c : cases) {
    LOGFONTA lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, c.face);
    // Built directly from the LOGFONT because the check needs the path of the chosen font file.
    gdi::FontInstance instance(lf);
    EXPECT_NE(instance.FilePath().find(c.expectedFile), std::string::npos)
        << c.face << " -> " << instance.FilePath();
  }
  HFONT mono = MakeFont("Courier New", -12);
  // In a fixed-pitch face the narrowest and the widest letters advance equally.
  EXPECT_EQ(TextWidth(mono, "iii"), TextWidth(mono, "WWW"));
  DeleteObject(mono);
}

TEST(GdiFont, TextIsReadInTheCodePageOfTheCharacterSet) {
  EXPECT_EQ(gdi::CodePageOfCharSet(RUSSIAN_CHARSET), 1251u);
  EXPECT_EQ(gdi::CodePageOfCharSet(ANSI_CHARSET), 1252u);
  // The default set has no fixed code page; it follows the system's current one.
  EXPECT_EQ(gdi::CodePageOfCharSet(DEFAULT_CHARSET), GetACP());
  // The Cyrillic bytes cover both ends of the main alphabet range, 0xC0 and 0xFF, and Yo at 0xA8,
  // which lies outside it. The last byte is plain ASCII.
  EXPECT_EQ(gdi::DecodeCodePage(1251, "\xC0\xFF\xA8\x41", 4), std::u32string(U"\u0410\u044F\u0401A"));
  EXPECT_EQ(gdi::DecodeCodePage(1252, "\x80\xC0\x41", 3), std::u32string(U"\u20AC\u00C0A"));

  // The same byte draws Zhe in the Cyrillic set and AE in the Western one.
  HFONT russian = MakeFont("Arial", -20, FW_NORMAL, RUSSIAN_CHARSET);
  HFONT western = MakeFont("Arial", -20, FW_NORMAL, ANSI_CHARSET);
  DibCanvas a(40, 30, russian);
  DibCanvas b(40, 30, western);
  for (DibCanvas* canvas : {&a, &b}) {
    canvas->Fill(WHITE_BRUSH);
    SetBkMode(canvas->dc, TRANSPARENT);
    TextOutA(canvas->dc, 2, 2, "\xC6", 1);
  }
  // Both canvases got the same byte at the same place, so a difference can come only from the
  // character set of the font.
  EXPECT_NE(std::memcmp(a.bits, b.bits, 40 * 30 * 4), 0);
  DeleteObject(russian);
  DeleteObject(western);
}

TEST(GdiDraw, TextOutBlendsIntoTheCellAndRespectsClipAndBackgroundMode) {
  HFONT font = MakeFont("Arial", -20);
  TEXTMETRICA tm = Metrics(font);
  int width = TextWidth(font, "Hello");
  // Leaves ten pixels around the text cell, so ink or background outside it can be seen.
  DibCanvas canvas(width + 20, tm.tmHeight + 20, font);
  canvas.Fill(WHITE_BRUSH);
  // The fill leaves the unused top byte at zero, so white reads as 0x00FFFFFF. The comparisons
  // below rely on that.
  EXPECT_EQ(canvas.At(0, 0), 0xFFFFFFu);
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextColor(canvas.dc, RGB(0, 0, 0));
  ASSERT_TRUE(TextOutA(canvas.dc, 10, 10, "Hello", 5));
  int inked = 0;
  bool partial = false;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      std::uint32_t p = canvas.At(x, y);
      if (p != 0xFFFFFF) {
        ++inked;
        EXPECT_GE(x, 10);
        // A glyph may lean slightly past its advance width, so two extra columns are allowed.
        EXPECT_LT(x, 10 + width + 2);
        EXPECT_GE(y, 10);
        EXPECT_LT(y, 10 + tm.tmHeight);
        // Grey levels only: antialiasing of black over white.
        EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
        // A pixel that is neither white nor black is a partly covered edge, which proves
        // antialiasing.
        partial = partial || (p != 0);
      }
    }
  }
  EXPECT_GT(inked, 20);
  EXPECT_TRUE(partial);

  // Clipped to the left half, nothing reaches the right half.
  canvas.Fill(WHITE_BRUSH);
  // SIMPLEREGION says that the resulting clip area is one rectangle.
  EXPECT_EQ(IntersectClipRect(canvas.dc, 0, 0, canvas.width / 2, canvas.height), SIMPLEREGION);
  TextOutA(canvas.dc, 10, 10, "Hello", 5);
  EXPECT_GT(canvas.CountNot(0xFFFFFF, 0, canvas.width / 2), 0);
  EXPECT_EQ(canvas.CountNot(0xFFFFFF, canvas.width / 2), 0);
  // A null region removes the clip, so the next part can draw on the whole canvas.
  SelectClipRgn(canvas.dc, nullptr);

  // Opaque mode fills the text cell with the background colour.
  canvas.Fill(WHITE_BRUSH);
  SetBkMode(canvas.dc, OPAQUE);
  SetBkColor(canvas.dc, RGB(255, 0, 0));
  TextOutA(canvas.dc, 10, 10, "Hello", 5);
  // The lowest row of the cell at its left edge lies below the letters, so only background shows
  // there. The pixel is 0xFF0000 because a DIB keeps red in the high byte, while a COLORREF keeps
  // it in the low one.
  EXPECT_EQ(canvas.At(10, 10 + tm.tmHeight - 1), 0xFF0000u);
  // The pixels just left of and just below the cell must stay white.
  EXPECT_EQ(canvas.At(9, 10), 0xFFFFFFu);
  EXPECT_EQ(canvas.At(10, 10 + tm.tmHeight), 0xFFFFFFu);
}

// Text over black leaves colour times coverage, and over white it adds 255 times the uncovered
// share. Black minus white plus 255 therefore gives the coverage. At coverage 128 red text leaves
// red 128 on black and 255 on white, so aRed is 128 and 128 * 255 / 128 restores 255. Green is 0
// on black and 127 on white, which gives 128 as well.
TEST(GdiDraw, WhiteAndBlackRecoveryGivesTheTextColourWithCoverageAlpha) {
  HFONT font = MakeFont("Arial", -18);
  DibCanvas white(80, 30, font);
  DibCanvas black(80, 30, font);
  white.Fill(WHITE_BRUSH);
  black.Fill(BLACK_BRUSH);
  for (DibCanvas* canvas : {&white, &black}) {
    SetBkMode(canvas->dc, TRANSPARENT);
    SetTextColor(canvas->dc, RGB(255, 0, 0));
    TextOutA(canvas->dc, 0, 0, "Wow", 3);
  }
  int partial = 0;
  for (int i = 0; i < 80 * 30; ++i) {
    std::uint32_t w = white.bits[i] & 0xFFFFFF;
    std::uint32_t b = black.bits[i] & 0xFFFFFF;
    // Equal pixels are fully covered and a white and black pair is untouched, so neither says
    // anything about partial coverage.
    if (w == b || (w == 0xFFFFFF && b == 0)) {
      continue;
    }
    int alpha = 255;
    for (int shift = 0; shift <= 16; shift += 8) {
      int a = static_cast<int>((b >> shift) & 0xFF) - static_cast<int>((w >> shift) & 0xFF) + 255;
      alpha = std::min(alpha, a);
    }
    int aRed = static_cast<int>((b >> 16) & 0xFF) - static_cast<int>((w >> 16) & 0xFF) + 255;
    // Guards the division below; ASSERT leaves the test, where EXPECT would go on and divide by
    // zero.
    ASSERT_GT(aRed, 0);
    int red = static_cast<int>((b >> 16) & 0xFF) * 255 / aRed;
    EXPECT_NEAR(red, 255, 1);
    EXPECT_NEAR(static_cast<int>((b >> 8) & 0xFF), 0, 1);
    partial += alpha < 250;
  }
  EXPECT_GT(partial, 0);
  DeleteObject(font);
}

TEST(GdiDraw, PixelMemoryDCsDrawIn16BitFormats) {
  // The second format uses only 15 bits, so its white is 0x7FFF and not 0xFFFF.
  struct Case {
    GdiPixelFormat format;
    std::uint16_t white;
  } cases[] = {{GdiPixelFormat::RGB565, 0xFFFF}, {GdiPixelFormat::RGB555, 0x7FFF}};
  HFONT font = MakeFont("Arial", -24);
  for (const Case& c : cases) {
    std::vector<std::uint16_t> pixels(64 * 40, 0);
    // The DC draws straight into the vector, which must outlive it. The stride is in bytes: 64
    // pixels of two bytes make 128.
    HDC dc = CreatePixelMemoryDC(pixels.data(), 64, 40, 64 * 2, c.format);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 64);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, 2, 2, "Il", 2);
    int full = 0;
    int other = 0;
    for (std::uint16_t p : pixels) {
      full += p == c.white;
      other += p != c.white && p != 0;
    }
    // The straight stems of these letters are thick enough at this size to contain fully covered
    // pixels.
    EXPECT_GT(full, 10);
    if (c.format == GdiPixelFormat::RGB555) {
      for (std::uint16_t p : pixels) {
        // The top bit is not part of this format and has to stay clear in blended pixels too.
        EXPECT_EQ(p & 0x8000, 0);
      }
    }
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteDC(dc));
  }
  std::vector<std::uint32_t> small(4);
  // Refused in turn: no memory, a stride of 4 where two 32-bit pixels need 8, and a width of zero.
  EXPECT_EQ(CreatePixelMemoryDC(nullptr, 2, 2, 8, GdiPixelFormat::XRGB8888), nullptr);
  EXPECT_EQ(CreatePixelMemoryDC(small.data(), 2, 2, 4, GdiPixelFormat::XRGB8888), nullptr);
  EXPECT_EQ(CreatePixelMemoryDC(small.data(), 0, 2, 8, GdiPixelFormat::XRGB8888), nullptr);
  DeleteObject(font);
}

TEST(GdiDraw, BottomUpDibSectionsStoreTheTopRowLast) {
  HFONT font = MakeFont("Arial", -16);
  DibCanvas canvas(40, 40, font, +1);
  canvas.Fill(WHITE_BRUSH);
  SetBkMode(canvas.dc, TRANSPARENT);
  TextOutA(canvas.dc, 0, 0, "M", 1);
  // Memory row 0 is the bottom line of the picture, far below the glyph.
  for (int x = 0; x < 40; ++x) {
    EXPECT_EQ(canvas.bits[x], 0xFFFFFFu);
  }
  int inkedLastRows = 0;
  // Memory rows 25 to 39 hold picture rows 14 down to 0, where the glyph was drawn.
  for (int i = 40 * 25; i < 40 * 40; ++i) {
    inkedLastRows += canvas.bits[i] != 0xFFFFFF;
  }
  EXPECT_GT(inkedLastRows, 0);
  DeleteObject(font);
}

TEST(GdiObjects, SelectionProtectsObjectsAndStockObjectsSurviveDeletion) {
  HFONT font = MakeFont("Arial", -12);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  // A new DC already has a font selected, so there is one to hand back.
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(GetObjectType(old), OBJ_FONT);
  EXPECT_FALSE(DeleteObject(font)); // still selected
  // Selecting returns the object that was replaced, and that frees the font for deletion.
  EXPECT_EQ(SelectObject(dc, old), font);
  EXPECT_TRUE(DeleteObject(font));
  // A deleted handle is refused with null, and so is a null DC.
  EXPECT_EQ(SelectObject(dc, font), nullptr);
  EXPECT_EQ(SelectObject(nullptr, old), nullptr);
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  // Deleting a stock object reports success but leaves it in place, as the type check after it
  // shows.
  EXPECT_TRUE(DeleteObject(white));
  EXPECT_EQ(GetObjectType(white), OBJ_BRUSH);
  EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = -4;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  // The pointer starts out non-null, so the last check proves that a refused 24-bit section resets
  // it. It is never read through.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
}

TEST(GdiWindow, WindowDCsMeasureAndDrawWithOrWithoutAProvider) {
  // A plain number with no window created for it here; measuring and drawing still have to
  // succeed.
  HWND window = reinterpret_cast<HWND>(0x1234);
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  HFONT font = MakeFont("Arial", -12);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  EXPECT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_GT(tm.tmHeight, 0);
  EXPECT_TRUE(TextOutA(dc, 0, 0, "x", 1));
  SelectObject(dc, old);
  EXPECT_EQ(ReleaseDC(window, dc), 1);

  // Static storage lets the lambda below use the vector without capturing it.
  static std::vector<std::uint32_t> screen(32 * 16, 0);
  SetGdiWindowPixelsProvider([](HWND, GdiWindowPixels* pixels) {
    *pixels = GdiWindowPixels{screen.data(), 32, 16, 32 * 4, GdiPixelFormat::XRGB8888};
    return true;
  });
  // The DC is requested after the provider is set, so its size comes from the 32 by 16 screen.
  dc = GetDC(window);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 32);
  RECT all{0, 0, 32, 16};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(screen[5], 0xFFFFFFu);
  ReleaseDC(window, dc);
  // Cleared so that later window DCs do not draw into this test's screen.
  SetGdiWindowPixelsProvider(nullptr);
  DeleteObject(font);
}

} // namespace

namespace {

// Ink bounds of a canvas: the columns and rows that differ from white.
RECT InkBounds(const DibCanvas& canvas) {
  // Starts inverted so that the first inked pixel sets all four sides. Right and bottom are
  // exclusive, and on a blank canvas right stays at -1, which callers can test.
  RECT r{canvas.width, canvas.height, -1, -1};
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      if (canvas.At(x, y) != 0xFFFFFF) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
    }
  }
  return r;
}

TEST(GdiDraw, DrawTextAlignsInsideItsRectangleAndClipsToIt) {
  HFONT font = MakeFont("Arial", -16);
  DibCanvas canvas(200, 100, font);
  SetBkMode(canvas.dc, TRANSPARENT);
  int width = TextWidth(font, "Mid");
  int cell = Metrics(font).tmHeight;

  // The expected corner follows from the rectangle 20 to 180 by 10 to 90. With a text width of 30,
  // centring gives 20 + (160 - 30) / 2 = 85; with a cell of 18, vertical centring gives 10 + (80 -
  // 18) / 2 = 41.
  struct Case {
    UINT format;
    int expectedLeft; // of the text cell
    int expectedTop;
  } cases[] = {
      {DT_LEFT | DT_TOP | DT_SINGLELINE, 20, 10},  {DT_CENTER | DT_SINGLELINE, 20 + (160 - width) / 2, 10},
      {DT_RIGHT | DT_SINGLELINE, 180 - width, 10}, {DT_VCENTER | DT_SINGLELINE, 20, 10 + (80 - cell) / 2},
      {DT_BOTTOM | DT_SINGLELINE, 20, 90 - cell},
  };
  for (const Case& c : cases) {
    canvas.Fill(WHITE_BRUSH);
    char text[] = "Mid";
    RECT rect{20, 10, 180, 90};
    EXPECT_EQ(DrawTextA(canvas.dc, text, -1, &rect, c.format | DT_NOPREFIX), cell);
    RECT ink = InkBounds(canvas);
    ASSERT_GE(ink.right, 0) << c.format;
    EXPECT_GE(ink.left, c.expectedLeft) << c.format;
    // Ink may start a little inside the cell because of the space left of the first letter, so
    // three pixels are allowed.
    EXPECT_LE(ink.left, c.expectedLeft + 3) << c.format;
    EXPECT_LE(ink.right, c.expectedLeft + width + 1) << c.format;
    EXPECT_GE(ink.top, c.expectedTop) << c.format;
    EXPECT_LE(ink.bottom, c.expectedTop + cell) << c.format;
  }

  // Text running past the rectangle is cut at its edge unless DT_NOCLIP.
  char longText[] = "Wide Wide Wide Wide";
  for (UINT noClip : {0u, DT_NOCLIP}) {
    canvas.Fill(WHITE_BRUSH);
    RECT rect{10, 10, 40, 40};
    DrawTextA(canvas.dc, longText, -1, &rect, DT_SINGLELINE | DT_NOPREFIX | noClip);
    RECT ink = InkBounds(canvas);
    if (noClip) {
      EXPECT_GT(ink.right, 40);
    } else {
      EXPECT_LE(ink.right, 40);
    }
  }

  // Word breaking puts the second word on the second line.
  canvas.Fill(WHITE_BRUSH);
  char words[] = "Mid Mid";
  // The four spare pixels are too few for a second "Mid", so the line has to break at the space.
  RECT narrow{0, 0, width + 4, 100};
  EXPECT_EQ(DrawTextA(canvas.dc, words, -1, &narrow, DT_WORDBREAK | DT_NOPREFIX), 2 * cell);
  EXPECT_GT(InkBounds(canvas).bottom, cell);
  EXPECT_LE(InkBounds(canvas).right, width + 4);
  DeleteObject(font);
}

} // namespace
