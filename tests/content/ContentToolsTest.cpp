// The content tools against the engine's readers: a recipe's picture, a font sheet and the three
// sound formats read back as the game reads them, and broken recipes refused with their line.
#include "ContentFixture.h"

#include "render/FontData.h"
#include "render/ImageFont.h"
#include "resources/ImageLib.h"
#include "tools/fontsheet/FontSheet.h"
#include "tools/picmaker/PictureRecipe.h"
#include "tools/recipe/RecipeText.h"
#include "tools/synth/Score.h"

#include <filesystem>

namespace {

// Feeds small recipes to the picture, font and sound tools and reads the results back through the
// engine's loaders, so tool and reader must agree on the format. Output goes to the test's home
// folder, outside the built game. Each tool is also given broken input, and the error text is
// searched for an expected fragment. The font and sound tests use the built-game fixture because
// they need an application, and with it they also fail on any message box.
std::string InHome(const std::string& name) {
  return (contenttest::TestHome() / name).string();
}

// Pixels are stored row by row without padding, with alpha in the top byte. The coordinates are
// not checked, so callers must stay inside the picture.
std::uint32_t PixelAt(const ImageLib::Image& image, int x, int y) {
  return image.GetBits()[y * image.GetWidth() + x];
}

} // namespace

// The 40 by 20 picture has two cels, each 20 wide, and coordinates in the recipe count from the
// cel's own corner. The define is drawn twice with a different $colour, which shows that the
// variable is filled in at use, not at definition.
TEST(PictureMaker, DrawsShapesCelsAndDefinesWithAlpha) {
  const std::string recipe = "size 40 20\n"
                             "grid 2 1\n"
                             "define dot\n"
                             "  circle 10 10 6\n"
                             "  fill $colour\n"
                             "end\n"
                             "cel 0\n"
                             "let colour #ff0000\n"
                             "use dot\n"
                             "cel 1\n"
                             "let colour #0000ff80\n"
                             "use dot\n"
                             "rect 0 0 3 3\n"
                             "fill linear 0 0 0 3 #00ff00 #00ff00\n";
  std::string error;
  ASSERT_TRUE(picmaker::RenderPicture(recipe, "dots.pic", InHome("dots.png"), error)) << error;
  const std::unique_ptr<ImageLib::Image> image = ImageLib::LoadAnyImage(InHome("dots.png"), true);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->GetWidth(), 40);
  EXPECT_EQ(PixelAt(*image, 10, 10), 0xFFFF0000u);     // cel 0's dot
  // The circle has its centre at (10, 10) and radius 6, so it reaches up to row 4; row 1 is
  // outside it.
  EXPECT_EQ(PixelAt(*image, 10, 10 - 9), 0x00000000u); // transparent around it
  // Cel 1 begins at x = 20, so its dot's centre is at 30. A recipe colour has alpha last, as in
  // #0000ff80, while the pixel has it first.
  EXPECT_EQ(PixelAt(*image, 30, 10) >> 24, 0x80u);     // cel 1's dot, half transparent
  // Blue stays at 0xFF under half alpha, so the colour is not premultiplied.
  EXPECT_EQ(PixelAt(*image, 30, 10) & 0xFFu, 0xFFu);
  EXPECT_EQ(PixelAt(*image, 21, 1), 0xFF00FF00u); // the rectangle drawn in cel 1's corner
  EXPECT_EQ(PixelAt(*image, 1, 1), 0x00000000u);  // and clipped to it
}

TEST(PictureMaker, RefusesBrokenRecipesWithTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"circle 1 1 1\n", "dots.pic:1: drawing before the size statement"},
      {"size 10 10\nfill #12345\n", "dots.pic:2: \"#12345\" is not a colour"},
      {"size 10 10\nwobble 3\n", "dots.pic:2: unknown statement \"wobble\""},
      {"size 10 10\n\nuse nothing\n", "dots.pic:3: no define nothing"},
      {"size 10 10\ndefine a\nuse a\nend\nuse a\n", "defines nest deeper than 16"},
      {"size 10 10\npop\n", "dots.pic:2: pop without push"},
      {"size 10 10\ngrid 3 1\n", "dots.pic:2: grid must divide"},
      {"size 99999 10\n", "dots.pic:1: size must be"},
      {"size 10 10\ntext 1 1 10 middle \"A\"\n", "dots.pic:2: text alignment"},
      {"# only a comment\n", "the recipe has no size statement"},
      {"size 4 1e61\n", "dots.pic:1: \"1e61\" is out of range"},
      {"size 4 4\ncel 1e30\n", "dots.pic:2: \"1e30\" is out of range"},
      {"size 4 4\ngrid -3e12 1\n", "dots.pic:2: \"-3e12\" is out of range"},
      {"size 4 4\ncircle 2 2 1e45\nfill #ffffff\n", "dots.pic:2: \"1e45\" is out of range"},
      {"background linear 0 0 0 4 #000000 #ffffff\n", "dots.pic:1: drawing before the size statement"},
      {"size 4 4\nbackground linear 0 0 0 4 #000000 #x\n", "dots.pic:2: \"#x\" is not a colour"},
  };
  // The expected text is only a part of the message, mostly the recipe's name and line number with
  // the start of the reason. Out-of-range numbers have cases of their own for sizes, cels, grids
  // and shapes.
  for (const auto& [recipe, expected] : cases) {
    std::string error;
    EXPECT_FALSE(picmaker::RenderPicture(recipe, "dots.pic", InHome("broken.png"), error)) << recipe;
    EXPECT_NE(error.find(expected), std::string::npos) << recipe << " gave: " << error;
  }
  // All the cases share one output path, so this shows that no refused recipe left a file behind.
  EXPECT_FALSE(std::filesystem::exists(InHome("broken.png")));
}

class FontSheetTool : public contenttest::BuiltGame {};

TEST_F(FontSheetTool, ItsDescriptorLoadsAndMeasuresAsTheFaceAdvances) {
  std::string error;
  // The output is given as a base name without an extension; the descriptor then appears as
  // tiny.txt.
  ASSERT_TRUE(fontsheet::MakeFontSheet("face DejaVuSans.ttf\nsize 16\nfill #ffffff\noutline 1 #000000\n",
                                       "tiny.font", InHome("tiny"), error))
      << error;
  Kivo::ImageFont font(mApp.get(), InHome("tiny.txt"));
  ASSERT_TRUE(font.fontData->loaded);
  EXPECT_EQ(font.GetPointSize(), 16);
  // Holds only if each glyph keeps its own advance; a sheet with one fixed width would fail.
  EXPECT_GT(font.CharWidth('W'), font.CharWidth('i'));
  EXPECT_GT(font.CharWidth('\xE9'), 0); // é of code page 1252
  EXPECT_GT(font.CharWidth(' '), 0);
  EXPECT_GT(font.GetHeight(), 16);
  // The first letter counts with its plain width and the second with its width after the first, so
  // kerning between the two is part of the string's width.
  EXPECT_EQ(font.StringWidth("ab"), font.CharWidth('a') + font.KernedCharWidth('b', 'a'));

  for (const auto& [recipe, expected] :
       {std::pair<const char*, const char*>{"size 16\n", "needs a face"},
        {"face DejaVuSans.ttf\nsize 16\nfill red\n", "tiny.font:3: fill needs a colour"},
        {"face NoSuchFace.ttf\nsize 16\n", "cannot be read"},
        {"face DejaVuSans.ttf\nsize 16\ncode_page 999\n", "code page 999 is not known"}}) {
    // The same error string is used throughout. As every case expects a different fragment, a
    // message left from the case before would not satisfy the next.
    EXPECT_FALSE(fontsheet::MakeFontSheet(recipe, "tiny.font", InHome("bad"), error)) << recipe;
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
}

class Synthesizer : public contenttest::BuiltGame {};

TEST_F(Synthesizer, EachFormatReadsBackWithTheScoresLength) {
  // Ogg Vorbis is tested on the built music. Ten beats of a tenth of a second, no release: exactly one second
  // at 8000 samples a second.
  const std::string score =
      "rate 8000\ntempo 600\nvoice sine 0.5 0.01 0.1 0.7 0\nnotes C5:4 [C5 E5 G5]:4 -:2\n";
  synth::Rendered sound;
  std::string error;
  ASSERT_TRUE(synth::RenderScore(score, "tone.score", sound, error)) << error;
  // The beats are 4 + 4 + 2 = 10, and the chord counts once although it has three notes. At 600
  // beats a minute that makes 1 second, or 8000 samples.
  ASSERT_EQ(sound.samples.size(), 8000u);
  auto* sounds = static_cast<Kivo::DSoundManager*>(AddSoundManager());
  unsigned slot = 1;
  for (const char* type : {"wav", "au"}) {
    SCOPED_TRACE(type);
    // The encoder is told the format only through the path's extension.
    const std::string path = InHome(std::string("tone.") + type);
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(synth::EncodeSound(sound, path, bytes, error)) << error;
    ASSERT_TRUE(recipe::WriteFileAtomically(path, bytes.data(), bytes.size()));
    // The loader gets the name without an extension and finds the file itself.
    ASSERT_TRUE(sounds->LoadSoundAt(slot, InHome("tone")));
    EXPECT_EQ(sounds->GetSlotByteSize(slot), 16000u); // 16-bit samples
    // Must go before the next round: both files are called tone, so a leftover tone.wav could be
    // loaded in place of tone.au and hide a fault in it.
    std::filesystem::remove(path);
    ++slot;
  }
}

TEST(SynthesizerScores, RefuseWhatCannotBePlayed) {
  const std::pair<const char*, const char*> cases[] = {
      {"notes C4:1\n", "tone.score:1: notes before any voice"},
      {"voice kazoo 1 0.1 0.1 0.5 0.1\n", "unknown wave \"kazoo\""},
      {"voice sine 1 0.1 0.1 0.5 0.1\nnotes H4:1\n", "tone.score:2: \"H4\" is not a pitch"},
      {"voice sine 1 0.1 0.1 0.5 0.1\nnotes C4\n", "needs :BEATS"},
      {"voice sine 1 0.1 0.1 0.5 0.1\nnotes [C4 E4:1\n", "a chord has no ]"},
      {"tempo 10\nvoice sine 1 0.1 0.1 0.5 0.1\nnotes C4:100\n", "seconds; 0 to 120 are allowed"},
      {"rate 100\n", "tone.score:1: \"100\" is not a number from"},
      {"# nothing\n", "the score has no voice"},
  };
  // The tempo case shows the length limit: 100 beats at 10 a minute last 600 seconds, beyond the
  // 120 allowed.
  for (const auto& [score, expected] : cases) {
    synth::Rendered sound;
    std::string error;
    EXPECT_FALSE(synth::RenderScore(score, "tone.score", sound, error)) << score;
    EXPECT_NE(error.find(expected), std::string::npos) << score << " gave: " << error;
  }
  synth::Rendered sound;
  // The samples themselves are valid silence, so the refusal can only come from the mp3 extension.
  sound.samples.assign(10, 0.0f);
  std::vector<unsigned char> bytes;
  std::string error;
  EXPECT_FALSE(synth::EncodeSound(sound, "tone.mp3", bytes, error));
}
