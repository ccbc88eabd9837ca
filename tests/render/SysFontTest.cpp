/*
 * Tests the GDI-backed font: its creation parameters, metrics, widths, copies and drawing into
 * memory images. Creation is checked by asking GDI for the LOGFONTA behind the handle, so the
 * tests see what was requested whichever typeface GDI picked. Drawing goes through a Graphics onto
 * an empty canvas, and Measure sums up the resulting pixels as counts and limits. The bounds come
 * from the font's own metrics, because glyph shapes depend on the fonts installed.
 */
#include "render/SysFont.h"
#include "render/Graphics.h"
#include "render/MemoryImage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// GetObjectA returns the number of bytes it wrote, so anything but the full size is a failure; the
// structure is zeroed beforehand and stays readable in that case.
LOGFONTA LogFontOf(const Kivo::SysFont& font) {
  LOGFONTA lf{};
  EXPECT_EQ(GetObjectA(font.hfont, sizeof(lf), &lf), static_cast<int>(sizeof(lf)));
  return lf;
}

TEST(SysFontCreate, PointSizesBecomeCharacterHeightsAt96Dpi) {
  struct Case {
    int points;
    LONG height;
  } cases[] = {{8, -11}, {10, -13}, {12, -16}, {14, -19}};
  for (const Case& c : cases) {
    Kivo::SysFont font("Arial Unicode MS", c.points);
    LOGFONTA lf = LogFontOf(font);
    EXPECT_EQ(lf.lfHeight, c.height);
    EXPECT_GE(font.GetHeight(), -c.height);
    EXPECT_GT(font.GetAscent(), font.GetDescent());
    EXPECT_GT(font.GetDescent(), 0);
    EXPECT_EQ(font.GetAscentPadding(), 0);
    EXPECT_EQ(font.GetLineSpacingOffset(), 0);
    EXPECT_EQ(font.GetLineSpacing(), font.GetHeight());
  }
}

TEST(SysFontCreate, CreationParametersReachTheGdiFont) {
  Kivo::SysFont styled("Tahoma", 8, true, true, true);
  LOGFONTA lf = LogFontOf(styled);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfStrikeOut, 0);
  EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
  EXPECT_EQ(lf.lfOutPrecision, OUT_TT_PRECIS);
  EXPECT_EQ(lf.lfClipPrecision, CLIP_DEFAULT_PRECIS);
  EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
  EXPECT_EQ(lf.lfPitchAndFamily, DEFAULT_PITCH | FF_DONTCARE);
  EXPECT_STREQ(lf.lfFaceName, "Tahoma");
  EXPECT_FALSE(styled.shadow);
  EXPECT_FALSE(styled.simulateBold);

  // The constructor with a character set leaves weight and slant at their normal values. 12 * 96 /
  // 72 = 16, the same height as from the other constructor.
  Kivo::SysFont russian(nullptr, "Arial Unicode MS", 12, RUSSIAN_CHARSET);
  lf = LogFontOf(russian);
  EXPECT_EQ(lf.lfHeight, -16); // the display's 96 dots per inch
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(lf.lfCharSet, RUSSIAN_CHARSET);
}

// Widths are plain sums of character widths, so cutting a string anywhere must not change the
// total, and even the pair AV gets no tightening beyond what KernedCharWidth reports.
TEST(SysFontWidths, WidthsAddUpAndGrowWithSize) {
  Kivo::SysFont small("Arial Unicode MS", 10);
  Kivo::SysFont large("Arial Unicode MS", 20);
  EXPECT_EQ(small.StringWidth(""), 0);
  EXPECT_GT(small.StringWidth("Hello"), 0);
  EXPECT_EQ(small.StringWidth("Hello"), small.StringWidth("Hel") + small.StringWidth("lo"));
  EXPECT_EQ(small.StringWidth("AV"), small.CharWidth('A') + small.KernedCharWidth('V', 'A'));
  // GDI's DrawText family takes an ampersand as an underline prefix by default; measured that way,
  // the character would lose its width.
  EXPECT_EQ(small.StringWidth("a&b"),
            small.StringWidth("a") + small.StringWidth("&") + small.StringWidth("b"));
  EXPECT_GT(large.StringWidth("Hello"), small.StringWidth("Hello"));
  EXPECT_GT(small.StringWidth("WWW"), small.StringWidth("iii"));
}

// A clone owns a GDI font of its own, so it must go on measuring after the source is destroyed.
// Weight is carried over because it belongs to the GDI font, while shadow and simulateBold start
// out false again.
TEST(SysFontCopy, ClonesCopyTheFontButNotTheFlags) {
  auto font = std::make_unique<Kivo::SysFont>("Arial Unicode MS", 14, true);
  font->shadow = true;
  font->simulateBold = true;
  std::unique_ptr<Kivo::Font> clone(font->Clone());
  auto* copy = static_cast<Kivo::SysFont*>(clone.get());
  EXPECT_NE(copy->hfont, font->hfont);
  EXPECT_FALSE(copy->shadow);
  EXPECT_FALSE(copy->simulateBold);
  EXPECT_EQ(copy->GetHeight(), font->GetHeight());
  EXPECT_EQ(copy->GetAscent(), font->GetAscent());
  EXPECT_EQ(LogFontOf(*copy).lfWeight, FW_BOLD);
  // Measured before the reset, since the source font is gone afterwards.
  int width = font->StringWidth("Bold text");
  font.reset();
  EXPECT_EQ(copy->StringWidth("Bold text"), width);
}

struct Ink {
  int pixels = 0;
  int partial = 0;
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  int dark = 0;  // opaque-ish, near black
  int red = 0;   // opaque-ish, red
  int wrong = 0; // opaque-ish and neither
};

// Pixels with zero alpha count as untouched. Colour is judged from alpha 200 upward, so a faint
// edge pixel such as 0x80FF0000 adds to pixels and partial but to none of the colour counts, while
// 0xFFFF0000 counts as red.
Ink Measure(Kivo::MemoryImage& image) {
  Ink ink;
  const std::uint32_t* bits = image.GetBits();
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      std::uint32_t p = bits[y * image.GetWidth() + x];
      int a = static_cast<int>(p >> 24);
      if (a == 0) {
        continue;
      }
      ++ink.pixels;
      ink.partial += a < 255;
      ink.minX = std::min(ink.minX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxX = std::max(ink.maxX, x);
      ink.maxY = std::max(ink.maxY, y);
      if (a >= 200) {
        int r = static_cast<int>((p >> 16) & 0xFF);
        int g = static_cast<int>((p >> 8) & 0xFF);
        int b = static_cast<int>(p & 0xFF);
        if (r < 40 && g < 40 && b < 40) {
          ++ink.dark;
        } else if (r > 215 && g < 40 && b < 40) {
          ++ink.red;
        } else {
          ++ink.wrong;
        }
      }
    }
  }
  return ink;
}

// The translation moves the start to x = 20 + 10 = 30 and the baseline to y = 30 + 5 = 35.
// Coverage belongs in the alpha byte alone: red mixed with the empty canvas would turn up as dark
// or wrong.
TEST(SysFontDraw, MemoryImagesGetTheTextColourWithCoverageAlpha) {
  Kivo::SysFont font("Arial Unicode MS", 16);
  Kivo::MemoryImage canvas;
  canvas.Create(200, 60);
  Kivo::Graphics g(&canvas);
  g.Translate(10, 5);
  const int width = font.StringWidth("Hello");
  font.DrawString(&g, 20, 30, "Hello", Kivo::Color(255, 0, 0, 255), g.clipRect);
  Ink ink = Measure(canvas);
  EXPECT_GT(ink.pixels, 30);
  EXPECT_GT(ink.partial, 0); // antialiased edges
  EXPECT_GT(ink.red, 0);
  EXPECT_EQ(ink.dark, 0);
  EXPECT_EQ(ink.wrong, 0);
  // Inside the text cell, whose top is the baseline less the ascent.
  EXPECT_GE(ink.minX, 30);
  EXPECT_LT(ink.maxX, 30 + width);
  EXPECT_GE(ink.minY, 35 - font.GetAscent());
  EXPECT_LT(ink.maxY, 35 - font.GetAscent() + font.GetHeight());
  EXPECT_LE(ink.minY, 35 - font.GetAscent() + font.GetHeight() / 2); // the capitals reach well up
}

TEST(SysFontDraw, ShadowAndBoldSimulationAddInk) {
  Kivo::SysFont font("Arial Unicode MS", 16);
  // Sets both flags on each call, so none carries over from the previous one, and draws on a new
  // canvas so that the ink does not add up.
  auto draw = [&](bool shadow, bool bold) {
    font.shadow = shadow;
    font.simulateBold = bold;
    Kivo::MemoryImage canvas;
    canvas.Create(200, 60);
    Kivo::Graphics g(&canvas);
    font.DrawString(&g, 10, 40, "Hello", Kivo::Color(255, 0, 0, 255), g.clipRect);
    return Measure(canvas);
  };
  Ink plain = draw(false, false);
  Ink shadowed = draw(true, false);
  Ink bold = draw(false, true);
  EXPECT_GT(shadowed.dark, 0);
  EXPECT_GT(shadowed.pixels, plain.pixels);
  // The shadow lies one row lower than the text, so the lowest inked row moves down by exactly
  // one.
  EXPECT_EQ(shadowed.maxY, plain.maxY + 1);
  EXPECT_GT(bold.pixels, plain.pixels);
  // Simulated bold adds its pixels in the text colour; dark ones would mean that a shadow had been
  // drawn.
  EXPECT_EQ(bold.dark, 0);
}

// The text starts at column 10 and the clip ends before column 25, so the text is cut partway:
// some ink must remain, but none from column 25 on.
TEST(SysFontDraw, TheContextsClipLimitsTheText) {
  Kivo::SysFont font("Arial Unicode MS", 16);
  Kivo::MemoryImage canvas;
  canvas.Create(200, 60);
  Kivo::Graphics g(&canvas);
  g.IntersectClip(0, 0, 25, 60);
  font.DrawString(&g, 10, 40, "Hello", Kivo::Color(0, 0, 255, 255), g.clipRect);
  Ink ink = Measure(canvas);
  EXPECT_GT(ink.pixels, 0);
  EXPECT_LT(ink.maxX, 25);
}

} // namespace
