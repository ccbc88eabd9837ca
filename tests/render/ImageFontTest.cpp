/*
 * Takes image fonts from descriptor text to measured widths and drawn glyphs. Most tests append
 * commands to one shared base layer, load the result as a font, and draw through a Graphics onto a
 * target that records blits, so that layout, source rectangles, colours and drawing order can be
 * checked against the width calls. Metrics come from the set of active layers, which goes stale
 * when tags or the point size change and is brought up to date by a width call or an explicit
 * rebuild. One test draws into real pixels instead.
 */
#include "FontTestSupport.h"

#include "render/Graphics.h"
#include "render/ImageFont.h"

#include <gtest/gtest.h>

namespace {

using fonttest::FontFixture;

// A destination that records every blit the drawing context hands it.
class FontTargetImage : public Kivo::Image {
public:
  struct Blit {
    Kivo::Image* source;
    int x, y;
    Kivo::Rect rect;
    Kivo::Color color;
    int drawMode;
  };
  std::vector<Blit> blits;
  FontTargetImage() {
    mWidth = 10000;
    mHeight = 1000;
  }
  void Blit(Kivo::Image* source, int x, int y, const Kivo::Rect& sourceRect, const Kivo::Color& color,
            int drawMode) override {
    // Paints nothing. The rectangle and colour are stored by value, because the references need
    // not outlive the call.
    blits.push_back({source, x, y, sourceRect, color, drawMode});
  }
};

// Glyphs A, V and B on a 60 by 20 sheet: A 10 wide, V 12 wide, B 8 wide, all 20 high.
const char* kBaseLayer = "CreateLayer Main;\n"
                         "LayerSetImage Main 'sheet.png';\n"
                         "LayerSetImageMap Main ('A' 'V' 'B') ((0 0 10 20) (10 0 12 20) (22 0 8 20));\n"
                         "LayerSetCharWidths Main ('A' 'V' 'B' ' ') (10 12 8 5);\n"
                         "LayerSetAscent Main 16;\n";

// Adds the sheet before any descriptor can name it. Fonts are built on the fixture's application,
// so declare the maker before its fonts to have it destroyed after them.
struct FontMaker {
  FontFixture fixture;
  FontMaker() { fixture.AddSheet("sheet.png", 60, 20); }
  // Puts the extra commands after the base layer, so they can change Main or clone it. A failed
  // load fails the test with the first recorded error, but the font is still returned.
  std::unique_ptr<Kivo::ImageFont> Make(const std::string& extra, const std::string& name = "font.txt") {
    auto font = std::make_unique<Kivo::ImageFont>(fixture.fakeApp, fixture.Write(name, kBaseLayer + extra));
    EXPECT_TRUE(font->fontData->loaded) << (fixture.errors.empty() ? "" : fixture.errors[0]);
    return font;
  }
};

TEST(ImageFontMetrics, LayersGiveTheMetricsAndWidths) {
  FontMaker maker;
  auto font = maker.Make(
      "SetDefaultPointSize 12;\nLayerSetAscentPadding Main 2;\nLayerSetLineSpacingOffset Main -1;");
  EXPECT_EQ(font->GetPointSize(), 12);
  EXPECT_EQ(font->GetDefaultPointSize(), 12);
  EXPECT_EQ(font->GetAscent(), 16);
  EXPECT_EQ(font->GetHeight(), 20); // the default height from the image map
  // Height 20 less ascent 16.
  EXPECT_EQ(font->GetDescent(), 4);
  EXPECT_EQ(font->GetAscentPadding(), 2);
  // Height 20 plus the offset of -1; the ascent padding of 2 does not enter into it.
  EXPECT_EQ(font->GetLineSpacing(), 19);
  EXPECT_EQ(font->CharWidth('A'), 10);
  // The space has a width of 5 although the image map gives it no rectangle.
  EXPECT_EQ(font->StringWidth("AVB A"), 10 + 12 + 8 + 5 + 10);
  EXPECT_EQ(font->StringWidth(""), 0);
  EXPECT_EQ(font->CharWidth('Z'), 0);

  // Bytes of the upper half index the tables unsigned.
  FontMaker upper;
  // The character map sends 0xE0 to 0xC0, so both measure 7, and the two-character string gives 9
  // + 7.
  auto cyrillic = upper.Make("LayerSetCharWidths Main ('\xC0' '\xFF') (7 9);\nSetCharMap ('\xE0') ('\xC0');");
  EXPECT_EQ(cyrillic->CharWidth('\xC0'), 7);
  EXPECT_EQ(cyrillic->CharWidth('\xE0'), 7);
  EXPECT_EQ(cyrillic->StringWidth("\xFF\xC0"), 16);
}

TEST(ImageFontMetrics, KerningAndSpacingPullTheNextGlyphCloser) {
  FontMaker maker;
  auto font = maker.Make("LayerSetKerningPairs Main ('AV') (-3);\nLayerSetSpacing Main 1;");
  // Kerning of -3 and spacing of 1 combine to -2 between A and V.
  EXPECT_EQ(font->StringWidth("AV"), 10 + 12 - 2);
  // The character to measure comes first and the one before it second.
  EXPECT_EQ(font->KernedCharWidth('V', 'A'), 12 - 2);
  EXPECT_EQ(font->StringWidth("A"), 10); // the last character gets no kerning or spacing
  EXPECT_EQ(font->StringWidth("AB"), 10 + 8 + 1);

  FontTargetImage target;
  Kivo::Graphics g(&target);
  std::vector<Kivo::Rect> rects;
  int width = 0;
  font->DrawStringDetailed(&g, 100, 50, "AV", Kivo::Color::White, Kivo::Rect(), &rects, &width);
  ASSERT_EQ(rects.size(), 2u);
  // The y passed in is the baseline, so the glyph's top lies one ascent higher, at 34.
  EXPECT_EQ(rects[0], Kivo::Rect(100, 50 - 16, 10, 20));
  EXPECT_EQ(rects[1].mX, 100 + 10 - 2);
  EXPECT_EQ(width, font->StringWidth("AV"));
  ASSERT_EQ(target.blits.size(), 2u);
  EXPECT_EQ(target.blits[1].x, 108);
  EXPECT_EQ(target.blits[1].rect, Kivo::Rect(10, 0, 12, 20));
}

TEST(ImageFontLayers, PointRangesAndTagsChooseTheLayers) {
  FontMaker maker;
  auto font =
      maker.Make("SetDefaultPointSize 13;\n"
                 "CreateLayerFrom Small Main;\nLayerPointRange Small 10 12;\nLayerSetAscent Small 30;\n"
                 "CreateLayerFrom Bold Main;\nLayerRequireTags Bold ('bold');\nLayerSetAscent Bold 40;\n"
                 "CreateLayerFrom Plain Main;\nLayerExcludeTags Plain ('bold');\nLayerSetAscent Plain 20;");
  // Main (-1..-1) and Plain are used at 13.
  EXPECT_EQ(font->activeLayers.size(), 2u);
  // The largest ascent among the active layers wins: 16 from Main against 20 from Plain.
  EXPECT_EQ(font->GetAscent(), 20);

  // Tags are compared without regard to case, and adding one that is already there returns false.
  EXPECT_TRUE(font->AddTag("Bold"));
  EXPECT_FALSE(font->AddTag("bold"));
  EXPECT_TRUE(font->HasTag("BOLD"));
  EXPECT_EQ(font->tags.size(), 1u);
  EXPECT_EQ(font->GetAscent(), 20); // stale until the next build
  // The tag now admits Bold and shuts out Plain, so the count stays at 2 while the ascent changes.
  font->EnsureActiveLayers();
  EXPECT_EQ(font->activeLayers.size(), 2u); // Main and Bold
  EXPECT_EQ(font->GetAscent(), 40);

  EXPECT_TRUE(font->RemoveTag("bOLD"));
  EXPECT_FALSE(font->RemoveTag("bold"));
  font->SetPointSize(11);
  // Neither the removed tag nor the new size shows here yet, since this getter does not rebuild.
  EXPECT_EQ(font->GetAscent(), 40);
  EXPECT_EQ(font->StringWidth("A"), 10);    // a width call rebuilds
  EXPECT_EQ(font->activeLayers.size(), 3u); // Main, Small and Plain
  EXPECT_EQ(font->GetAscent(), 30);
}

TEST(ImageFontLayers, ScaledLayersGetScaledSheetsAndAgreeWithTheirWidths) {
  FontMaker maker;
  auto font = maker.Make("SetDefaultPointSize 20;\nLayerSetPointSize Main 20;\n");
  ASSERT_EQ(font->activeLayers.size(), 1u);
  EXPECT_FALSE(font->activeLayers.front().ownsImage); // at its own size it draws from the sheet
  font->SetPointSize(14);
  EXPECT_EQ(font->CharWidth('A'), 7);
  // A reference into the font's active layers; use it only before SetScale and the next width call
  // rebuild them.
  const Kivo::ActiveFontLayer& active = font->activeLayers.front();
  ASSERT_TRUE(active.ownsImage);
  // The factor is 14 / 20 = 0.7 and sizes are truncated: V gets 12 * 0.7 = 8.4, so 8, and B gets 8
  // * 0.7 = 5.6, so 5.
  EXPECT_EQ(active.rects['A'], Kivo::Rect(0, 0, 7, 14));
  // Laid out in character order: A, B, V.
  EXPECT_EQ(active.rects['B'], Kivo::Rect(7, 0, 5, 14));
  EXPECT_EQ(active.rects['V'], Kivo::Rect(12, 0, 8, 14));
  EXPECT_EQ(active.image->GetWidth(), 7 + 5 + 8);
  EXPECT_EQ(active.image->GetHeight(), 14);
  EXPECT_EQ(font->GetAscent(), 11); // trunc(16 * 0.7)

  FontTargetImage target;
  Kivo::Graphics g(&target);
  int width = 0;
  font->DrawStringDetailed(&g, 0, 20, "AA", Kivo::Color::White, Kivo::Rect(), nullptr, &width);
  EXPECT_EQ(width, font->StringWidth("AA"));
  ASSERT_EQ(target.blits.size(), 2u);
  EXPECT_EQ(target.blits[1].x, 7);
  EXPECT_EQ(target.blits[0].source, active.image);

  // A copy duplicates the scaled sheet it owns.
  Kivo::ImageFont copy(*font);
  ASSERT_EQ(copy.activeLayers.size(), 1u);
  EXPECT_TRUE(copy.activeLayers.front().ownsImage);
  EXPECT_NE(copy.activeLayers.front().image, active.image);
  // Parsed data is shared and counted, while scale and active layers belong to each font. That is
  // why scaling the original below leaves the copy's width at 7.
  EXPECT_EQ(copy.fontData, font->fontData);
  EXPECT_EQ(font->fontData->refCount.load(), 2);
  font->SetScale(2.0);
  EXPECT_EQ(font->CharWidth('A'), 14);
  EXPECT_EQ(copy.CharWidth('A'), 7);
}

TEST(ImageFontDrawing, BucketsOrderTheGlyphsAcrossLayers) {
  FontMaker maker;
  auto font = maker.Make("CreateLayerFrom Over Main;\nLayerSetBaseOrder Over 1;\n"
                         "CreateLayerFrom Low Main;\nLayerSetCharOrders Low ('A' 'V') (-200 -128);\n"
                         "CreateLayerFrom High Main;\nLayerSetBaseOrder High 300;\n");
  FontTargetImage target;
  Kivo::Graphics g(&target);
  // The clones draw at their own size from Main's sheet, so one pointer is expected for all eight
  // blits.
  Kivo::Image* sheet = font->activeLayers.front().image;
  font->DrawString(&g, 0, 20, "AV", Kivo::Color::White, Kivo::Rect());
  ASSERT_EQ(target.blits.size(), 8u);
  // Bucket 0 holds Low's A (order -200) and V (-128), in character order; then Main, Over, High.
  std::vector<int> xs;
  for (const auto& blit : target.blits) {
    xs.push_back(blit.x);
    EXPECT_EQ(blit.source, sheet);
  }
  // Glyphs are grouped by bucket, not by character: each layer's A and V are finished before the
  // next layer begins, which gives four pairs of 0 and 10.
  EXPECT_EQ(xs, (std::vector<int>{0, 10, 0, 10, 0, 10, 0, 10}));
  EXPECT_EQ(target.blits[0].rect.mWidth, 10);
  EXPECT_EQ(target.blits[1].rect.mWidth, 12);
}

TEST(ImageFontDrawing, LayerColoursAndDrawModesApplyPerGlyphAndAreRestored) {
  FontMaker maker;
  auto font =
      maker.Make("LayerSetColorAdd Main (0.3921568627 0 0 0);\n"
                 "CreateLayerFrom Glow Main;\nLayerSetDrawMode Glow 1;\nLayerSetColorMult Glow 0x80808080;");
  // 0.3921568627 * 255 falls just short of 100 and is truncated to 99. Layer names are keyed in
  // upper case.
  EXPECT_EQ(font->fontData->layerNames.at("MAIN")->colorAdd, Kivo::Color(99, 0, 0, 0));
  FontTargetImage target;
  Kivo::Graphics g(&target);
  // Distinct values set beforehand, so the checks at the end can tell that drawing put the
  // context's own state back.
  g.SetColor(Kivo::Color(1, 2, 3, 4));
  g.SetDrawMode(0);
  font->DrawString(&g, 0, 20, "A", Kivo::Color(200, 100, 50, 255), Kivo::Rect());
  ASSERT_EQ(target.blits.size(), 2u);
  EXPECT_EQ(target.blits[0].color, Kivo::Color(255, 100, 50, 255)); // 200 + 99 is held at 255
  EXPECT_EQ(target.blits[0].drawMode, 0);
  // Multiplication comes before addition: 200 * 128 / 255 gives 100, then 99 is added. Green and
  // blue are halved with nothing added.
  EXPECT_EQ(target.blits[1].color, Kivo::Color(100 + 99, 50, 25, 128)); // the copy keeps Main's add
  EXPECT_EQ(target.blits[1].drawMode, 1);
  EXPECT_EQ(g.GetColor(), Kivo::Color(1, 2, 3, 4));
  EXPECT_EQ(g.GetDrawMode(), 0);
  EXPECT_FALSE(g.GetImageTinting());
}

TEST(ImageFontDrawing, EmptyTextsUnloadedFontsAndAFullPool) {
  FontMaker maker;
  auto font = maker.Make("");
  FontTargetImage target;
  Kivo::Graphics g(&target);
  // Stale contents here and a width of -1 show that even an empty string resets both outputs.
  std::vector<Kivo::Rect> rects{Kivo::Rect(1, 1, 1, 1)};
  int width = -1;
  font->DrawStringDetailed(&g, 0, 0, "", Kivo::Color::White, Kivo::Rect(), &rects, &width);
  EXPECT_TRUE(rects.empty());
  EXPECT_EQ(width, 0);
  EXPECT_TRUE(target.blits.empty());

  // A character without a rectangle draws nothing but still advances.
  font->DrawStringDetailed(&g, 0, 20, " A", Kivo::Color::White, Kivo::Rect(), &rects, &width);
  EXPECT_EQ(width, 15);
  ASSERT_EQ(target.blits.size(), 1u);
  EXPECT_EQ(target.blits[0].x, 5);

  // 4096 queued glyphs at most: the rest is neither drawn nor measured.
  target.blits.clear();
  font->DrawStringDetailed(&g, 0, 20, std::string(5000, 'A'), Kivo::Color::White, Kivo::Rect(), &rects,
                           &width);
  EXPECT_EQ(rects.size(), 4096u);
  EXPECT_EQ(width, 4096 * 10);

  // A parse error leaves a usable object with no loaded data: it measures 0, draws nothing and
  // still clears the outputs.
  Kivo::ImageFont broken(maker.fixture.fakeApp, maker.fixture.Write("broken.txt", "CreateLayer X;\nOops;"));
  EXPECT_FALSE(broken.fontData->loaded);
  EXPECT_EQ(broken.StringWidth("AAA"), 0);
  rects.push_back(Kivo::Rect());
  target.blits.clear();
  broken.DrawStringDetailed(&g, 0, 0, "AAA", Kivo::Color::White, Kivo::Rect(), &rects, &width);
  EXPECT_TRUE(rects.empty());
  EXPECT_EQ(width, 0);
  EXPECT_TRUE(target.blits.empty());
}

TEST(ImageFontDrawing, GlyphsReachMemoryImagesTinted) {
  FontMaker maker;
  auto font = maker.Make("");
  Kivo::MemoryImage canvas;
  canvas.Create(40, 30);
  Kivo::Graphics g(&canvas);
  // The offset of 5, 2 and a baseline of 16 less the ascent of 16 put the glyph at columns 5 to 14
  // and rows 2 to 21. Pixels are indexed as row * 40 + column.
  g.Translate(5, 2);
  font->DrawString(&g, 0, 16, "A", Kivo::Color(255, 0, 0, 255), Kivo::Rect());
  const std::uint32_t* bits = canvas.GetBits();
  // Red and alpha may fall as low as 250, but green and blue must be exactly zero.
  auto isRed = [](std::uint32_t p) {
    return ((p >> 16) & 0xFF) >= 250 && (p & 0xFFFF) == 0 && (p >> 24) >= 250;
  };
  EXPECT_TRUE(isRed(bits[2 * 40 + 5]));   // the glyph's top-left corner
  EXPECT_TRUE(isRed(bits[21 * 40 + 14])); // its bottom-right corner
  EXPECT_EQ(bits[2 * 40 + 15], 0u);       // beside it
  EXPECT_EQ(bits[1 * 40 + 5], 0u);        // above it
}

TEST(ImageFontMisc, DefinesAndWidthsFonts) {
  FontMaker maker;
  auto font = maker.Make("Define Greeting 'hello';\nDefine Pair (1 2);");
  // The parsed value is written back as text, so quotes stay and list items are joined with a
  // comma and a space. Names ignore case, and an unknown one gives an empty string.
  EXPECT_EQ(font->GetDefineText("greeting"), "'hello'");
  EXPECT_EQ(font->GetDefineText("PAIR"), "(1, 2)");
  EXPECT_EQ(font->GetDefineText("none"), "");
  // Clone returns a raw pointer that the caller must delete, hence the immediate wrapping.
  std::unique_ptr<Kivo::Font> clone(font->Clone());
  EXPECT_EQ(clone->StringWidth("AV"), 22);

  auto* sheet = new Kivo::MemoryImage();
  sheet->Create(17, 14);
  // The first line gives the space width 5 and the ascent 12; each later line gives a character
  // and its width. The height is that of the sheet.
  Kivo::ImageFont widths(sheet, maker.fixture.Write("w.txt", "5 12\nA 8\nB 9\n"));
  // Lowercase letters take the widths of their capitals here.
  EXPECT_EQ(widths.StringWidth("ab A"), 8 + 9 + 5 + 8);
  EXPECT_EQ(widths.GetAscent(), 12);
  EXPECT_EQ(widths.GetHeight(), 14);
  widths.SetScale(0.5); // a widths font has no application of its own
  EXPECT_EQ(widths.StringWidth("A"), 4);
}

} // namespace
