/*
 * Checks how font descriptors and image-plus-widths files turn into FontData: defines, character
 * map, layers, glyph metrics and error messages. Most tests write descriptor text through
 * FontFixture, which loads it and collects the error boxes in errors, and then read the result
 * through a DataRef. Commands run in file order and their effects build up in one FontData, so
 * several tests check what remains after a failure as well as the failure itself. The loaded flag,
 * the return value and the error list are separate signals and do not always agree. Limits are
 * tested from both sides, just beyond and just within.
 */
#include "FontTestSupport.h"

#include <gtest/gtest.h>

namespace {

using fonttest::DataRef;
using fonttest::FontFixture;

// Taken from the parser, so the depth tests on both sides of the limit follow it when it changes.
constexpr int kMaxDepth = Kivo::DescParser::kMaxListDepth;

// A descriptor without commands is a valid, empty font: loaded is set, there are no layers, and
// the character map is the identity over all 256 byte values.
TEST(FontDataLoad, CommentsOnlyDescriptorLoadsEmpty) {
  FontFixture f;
  DataRef data(f.Load("# nothing here\n\n   # still nothing\n"));
  EXPECT_TRUE(data->loaded);
  EXPECT_TRUE(data->layers.empty());
  EXPECT_EQ(data->defaultPointSize, 0);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(data->charMap[static_cast<std::size_t>(i)], i);
  }
  EXPECT_TRUE(f.errors.empty());
}

TEST(FontDataLoad, SecondLoadIsRefusedAndMissingFileRaisesNoBox) {
  FontFixture f;
  DataRef data(f.Load("SetDefaultPointSize 12;"));
  EXPECT_TRUE(data->loaded);
  // An object that has loaded once refuses a second descriptor by returning false, before the new
  // text has any effect: the size stays 12, not 20.
  EXPECT_FALSE(data->LoadFontDescriptor(f.fakeApp, f.Write("other.txt", "SetDefaultPointSize 20;")));
  EXPECT_EQ(data->defaultPointSize, 12);

  DataRef missing(new Kivo::FontData());
  missing->Retain();
  // For an absent descriptor the call returns true although nothing was loaded, so loaded is what
  // tells the two apart. No error box is raised either.
  EXPECT_TRUE(missing->LoadFontDescriptor(f.fakeApp, f.Dir() + "/absent.txt"));
  EXPECT_FALSE(missing->loaded);
  EXPECT_TRUE(f.errors.empty());
}

TEST(FontDataErrors, MessagesNameTheFileTheLineAndTheCommand) {
  struct Case {
    const char* descriptor;
    std::vector<std::string> texts;
    int line;
    const char* command;
  } cases[] = {
      {"\n\nBogus 1 2;", {"Unknown Command"}, 3, "Bogus 1 2"},
      {"'CreateLayer' main;", {"Unknown Command"}, 1, "'CreateLayer' main"},
      {"CreateLayer;", {"Invalid Number of Parameters"}, 1, "CreateLayer"},
      {"CreateLayer a\n  b;", {"Invalid Number of Parameters"}, 1, "CreateLayer a\nb"},
      {"CreateLayer main;\n LayerSetHeight other 3;",
       {"Undefined Layer", "Invalid Paramater Type"},
       2,
       "LayerSetHeight other 3"},
      {"SetCharMap ('a' 'b') ('x');", {"List Size Mismatch"}, 1, "SetCharMap ('a' 'b') ('x')"},
      {"SetDefaultPointSize big;", {"Invalid Paramater Type"}, 1, "SetDefaultPointSize big"},
      {"SetCharMap ('a' undefinedName) ('x' 'y');",
       {"Unable to Dereference \"undefinedName\"", "Invalid Paramater Type"},
       1,
       "SetCharMap ('a' undefinedName) ('x' 'y')"},
      {"SetDefaultPointSize (1 2", {"Unterminated List"}, 1, "SetDefaultPointSize (1 2"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps one descriptor's messages out of the next one's count.
    FontFixture f;
    DataRef data(f.Load(c.descriptor, "bad.txt"));
    EXPECT_FALSE(data->loaded) << c.descriptor;
    ASSERT_EQ(f.errors.size(), c.texts.size()) << c.descriptor;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      // The whole message is compared, including the full path and the \r\n breaks, so a change to
      // wording or spacing in the loader shows up here.
      std::string expected = "Font Descriptor Error in " + f.Dir() + "/bad.txt\r\n" + c.texts[i] +
                             " on Line " + std::to_string(c.line) + ":\r\n\r\n" + c.command;
      EXPECT_EQ(f.errors[i], expected) << c.descriptor;
    }
  }
}

// A failure stops the file but undoes nothing: the size set before NoSuch stays 9, and the 30
// after it is not reached.
TEST(FontDataErrors, CommandsBeforeTheFailureKeepTheirEffectsAndNoAppMeansNoBox) {
  FontFixture f;
  DataRef data(f.Load("setdefaultpointsize 9;\nNoSuch;\nSetDefaultPointSize 30;"));
  EXPECT_FALSE(data->loaded);
  EXPECT_EQ(data->defaultPointSize, 9); // a lower-case command word runs
  EXPECT_EQ(f.errors.size(), 1u);

  DataRef silent(new Kivo::FontData());
  silent->Retain();
  // With a null application the load fails in the same way but has nowhere to show a box, so the
  // count stays at the 1 left by the first load.
  silent->LoadFontDescriptor(nullptr, f.Write("silent.txt", "NoSuch;"));
  EXPECT_FALSE(silent->loaded);
  EXPECT_EQ(f.errors.size(), 1u);
}

// Numbers, nesting and define expansion beyond sane sizes end the load with a descriptor error
// instead of overflowing, exhausting the stack or taking unbounded memory.
TEST(FontDataErrors, HostileDescriptorsAreRefusedWithTheDescriptorError) {
  // A depth of 2 gives "Define X ((1));". The brackets are in the text itself, so this tests
  // nesting met while parsing, unlike the defines below, which nest through expansion.
  auto nested = [](int depth) {
    return "Define X " + std::string(static_cast<std::size_t>(depth), '(') + "1" +
           std::string(static_cast<std::size_t>(depth), ')') + ";";
  };
  // Each define holds four of the one before: 4^9 elements at the last.
  std::string doubling = "Define A0 (1 1 1 1);\n";
  // Starts at 1 because each line names its predecessor: A1 is (A0 A0 A0 A0). The text grows by
  // one short line per step while the expanded value grows fourfold.
  for (int i = 1; i <= 9; ++i) {
    const std::string before = "A" + std::to_string(i - 1);
    doubling +=
        "Define A" + std::to_string(i) + " (" + before + " " + before + " " + before + " " + before + ");\n";
  }
  // Each define wraps the one before in one more list.
  std::string deepening = "Define D0 (1);\n";
  // D0 is one list deep, so D70 would be 71 deep although no line has more than one pair of
  // brackets. Depth therefore has to be counted on the expanded value.
  for (int i = 1; i <= 70; ++i) {
    deepening += "Define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + ");\n";
  }
  // Values close to the cap for one, stored again and again until the file's allowance is spent:
  // by copying a define, and by listing it.
  std::string big =
      "Define A (1 1 1 1 1 1 1 1);\nDefine B (A A A A A A A A);\nDefine C (B B B B B B B B);\nDefine D (";
  // A holds 8 ones, B 64 and C 512, so a hundred C make D 51,200 ones: large, but acceptable as a
  // single value.
  for (int i = 0; i < 100; ++i) {
    big += "C ";
  }
  big += ");\n";
  std::string copies = big;
  std::string listings = big;
  // D and twenty repeats come to 21 * 51,200 = 1,075,200 ones. Since no single value is too large,
  // the refusal has to come from a total kept over the whole file.
  for (int i = 0; i < 20; ++i) {
    copies += "Define E" + std::to_string(i) + " D;\n";
    listings += "Define E" + std::to_string(i) + " (D);\n";
  }
  // The numeric cases go past what an int or the coordinate range can hold. Two spans of
  // 2000000000 add up to more than 2147483647, and 1048000 + 1000 = 1049000 passes 1048576, the
  // edge that the accepted descriptor further down reaches exactly.
  struct Case {
    std::string descriptor;
    const char* error;
  } cases[] = {
      {"CreateHorzSpanRectList R (0 0 1 1) (2000000000 2000000000 5);", "Invalid Paramater Type"},
      {"CreateHorzSpanRectList R (1048000 0 1 1) (1000 1000 1000);", "Invalid Paramater Type"},
      {"CreateLayer L;\nLayerSetImage L 'sheet.png';\nLayerSetCharOffsets L ('A') ((0 2147483647));\n"
       "LayerSetImageMap L ('A') ((0 0 1 1));",
       "Invalid Paramater Type"},
      {"CreateLayer L;\nLayerSetColorMult L (99999999999 0 0 1);", "Invalid Paramater Type"},
      {"CreateLayer L;\nLayerSetAscent L 2147483647;", "Invalid Paramater Type"},
      {"SetDefaultPointSize " + std::string(65000, '(') + ";", "List Nested Too Deeply"},
      {nested(kMaxDepth + 1), "List Nested Too Deeply"},
      {doubling, "List Too Large"},
      {deepening, "List Nested Too Deeply"},
      {copies, "List Too Large"},
      {listings, "List Too Large"},
  };
  for (const Case& c : cases) {
    FontFixture f;
    f.AddSheet("sheet.png", 8, 8);
    DataRef data(f.Load(c.descriptor));
    // The descriptors run to tens of thousands of characters, so failure output is cut short.
    EXPECT_FALSE(data->loaded) << c.descriptor.substr(0, 120);
    // Exactly one message: the load ends at the first refusal instead of raising a box for each
    // later command.
    ASSERT_EQ(f.errors.size(), 1u) << c.descriptor.substr(0, 120);
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(f.errors[0].rfind("Font Descriptor Error in ", 0), 0u);
    EXPECT_NE(f.errors[0].find(c.error), std::string::npos) << f.errors[0].substr(0, 200);
  }

  // Up to the limits everything still loads.
  FontFixture f;
  f.AddSheet("sheet.png", 8, 8);
  DataRef deepest(f.Load(nested(kMaxDepth)));
  EXPECT_TRUE(deepest->loaded) << (f.errors.empty() ? "" : f.errors[0].substr(0, 200));
  // D here is 110 * 512 = 56,320 ones. The spans run from 1000000 over 48576 to exactly 1048576,
  // where the second, of width 0, begins. The offsets use the same bound in both signs.
  DataRef large(
      f.Load("Define A (1 1 1 1 1 1 1 1);\nDefine B (A A A A A A A A);\nDefine C (B B B B B B B B);\n"
             "Define D (" +
             [] {
               std::string many;
               for (int i = 0; i < 110; ++i) {
                 many += "C ";
               }
               return many;
             }() +
             ");\n"
             "CreateHorzSpanRectList R (1000000 0 1 1) (48576 0);\n"
             "CreateLayer L;\nLayerSetColorMult L (0 1 1 4112);\nLayerSetOffset L (1048576 -1048576);"));
  EXPECT_TRUE(large->loaded) << (f.errors.empty() ? "" : f.errors[0].substr(0, 200));
  EXPECT_EQ(large->ElementToText(large->LookupDefine("R")), "((1000000, 0, 48576, 1), (1048576, 0, 0, 1))");
  // List colours are scaled by 255, and 4112 is the largest whole factor within the bound: 4112 *
  // 255 = 1048560, while 4113 * 255 = 1048815 would pass 1048576.
  EXPECT_EQ(large.Layer("L").colorMult.mAlpha, 4112 * 255);
}

// Defines are looked up without regard to case and are stored expanded, so Alias holds 'x.png' and
// not the word Name. A span list takes x, y and height from its template and replaces the width:
// from (10 20 99 30) with widths 5 and 7, the first span starts at 10 and the next at 10 + 5 = 15,
// and the 99 is unused.
TEST(FontDataCommands, DefinesAndSpanLists) {
  FontFixture f;
  DataRef data(f.Load("Define Name 'x.png';\n"
                      "Define Alias Name;\n"
                      "Define Nums (1 2 (3 Name));\n"
                      "CreateHorzSpanRectList Spans (10 20 99 30) (5 7);\n"
                      "Define Spans2 Spans;"));
  ASSERT_TRUE(data->loaded);
  EXPECT_EQ(data->ElementToText(data->LookupDefine("name")), "'x.png'");
  EXPECT_EQ(data->ElementToText(data->LookupDefine("ALIAS")), "'x.png'");
  EXPECT_EQ(data->ElementToText(data->LookupDefine("nums")), "(1, 2, (3, 'x.png'))");
  EXPECT_EQ(data->ElementToText(data->LookupDefine("spans")), "((10, 20, 5, 30), (15, 20, 7, 30))");
  EXPECT_EQ(data->ElementToText(data->LookupDefine("spans2")), "((10, 20, 5, 30), (15, 20, 7, 30))");

  // A define's name must be a plain word, so a number, a quoted string and a list are refused; the
  // last two cases fail on the value or the template instead.
  struct Case {
    const char* descriptor;
    const char* error;
  } bad[] = {{"Define 12 x;", "Invalid Paramater Type"},
             {"Define 'q' x;", "Invalid Paramater Type"},
             {"Define (a) x;", "Invalid Paramater Type"},
             {"Define L (1 missing);", "Unable to Dereference \"missing\""},
             {"CreateHorzSpanRectList S (1 2 3) (5);", "Invalid Paramater Type"}};
  for (const auto& c : bad) {
    FontFixture g;
    DataRef broken(g.Load(c.descriptor));
    EXPECT_FALSE(broken->loaded) << c.descriptor;
    // A case may raise more than one message, so the first is compared and the count is left open.
    ASSERT_FALSE(g.errors.empty()) << c.descriptor;
    EXPECT_NE(g.errors[0].find(c.error), std::string::npos) << g.errors[0];
    // Matters for the L case: a define whose value cannot be resolved leaves no entry, not even
    // the part before the missing name.
    EXPECT_EQ(broken->LookupDefine("L"), nullptr);
  }
}

// The lists have equal lengths, so the pairs are applied one by one: 'a' is mapped, then 'bc'
// fails for being two characters long. The first mapping stays and 'b' still maps to itself.
TEST(FontDataCommands, CharMapAppliesValidPairsBeforeFailing) {
  FontFixture f;
  DataRef data(f.Load("SetCharMap ('a' 'bc') ('x' 'y');"));
  EXPECT_FALSE(data->loaded);
  EXPECT_EQ(data->charMap['a'], 'x');
  EXPECT_EQ(data->charMap['b'], 'b');
  ASSERT_EQ(f.errors.size(), 1u);
  EXPECT_NE(f.errors[0].find("Invalid Paramater Type"), std::string::npos);

  FontFixture g;
  // Bytes above 127 must be used as unsigned indexes; as a signed char 0xC0 would be -64 and miss
  // the table.
  DataRef high(g.Load("SetCharMap ('\xC0') ('\xE0');"));
  EXPECT_TRUE(high->loaded);
  EXPECT_EQ(high->charMap[0xC0], 0xE0);
}

// Three creations give three layers but two names, because the duplicate is still appended while
// its name goes on meaning the first Main. That is why ascent 11 and height 20 end up on the same
// layer. Shadow is a copy, so its ascent of 5 leaves Main at 11, and the tags it took over are
// stored in upper case.
TEST(FontDataCommands, LayerCreationCopiesAndDuplicateNames) {
  FontFixture f;
  DataRef data(f.Load("CreateLayer Main;\n"
                      "LayerSetAscent main 11;\n"
                      "LayerRequireTags Main ('bold' 'Big');\n"
                      "CreateLayerFrom Shadow MAIN;\n"
                      "LayerSetAscent Shadow 5;\n"
                      "CreateLayer main;\n"
                      "LayerSetHeight Main 20;"));
  EXPECT_TRUE(data->loaded); // a duplicate name is shown but does not stop the file
  ASSERT_EQ(f.errors.size(), 1u);
  EXPECT_NE(f.errors[0].find("Layer Already Exists"), std::string::npos);
  ASSERT_EQ(data->layers.size(), 3u);
  EXPECT_EQ(data->layerNames.size(), 2u);
  EXPECT_EQ(data.Layer("MAIN").ascent, 11);
  EXPECT_EQ(data.Layer("MAIN").height, 20);
  EXPECT_EQ(data.Layer("SHADOW").ascent, 5);
  EXPECT_EQ(data.Layer("SHADOW").requiredTags, (std::vector<std::string>{"BOLD", "BIG"}));
  // A copied layer must point back to the FontData that holds it, just like one created empty.
  EXPECT_EQ(data.Layer("SHADOW").owner, data.data);
  EXPECT_EQ(data->layers.back().owner, data.data);
}

TEST(FontDataCommands, LayerSettersStoreTheirValues) {
  FontFixture f;
  DataRef data(f.Load("CreateLayer L;\n"
                      "LayerExcludeTags L ('italic');\n"
                      "LayerPointRange L 10 12;\n"
                      "LayerSetPointSize L 20;\n"
                      "LayerSetHeight L 17;\n"
                      "LayerSetDrawMode L 1;\n"
                      "LayerSetColorMult L 0x00FF0000;\n"
                      "LayerSetColorAdd L (1 0 0 0.5);\n"
                      "LayerSetAscent L 13;\n"
                      "LayerSetAscentPadding L 2;\n"
                      "LayerSetLineSpacingOffset L -3;\n"
                      "LayerSetOffset L (4 -5);\n"
                      "LayerSetCharWidths L ('A' 'B') (8 9);\n"
                      "LayerSetSpacing L 1;\n"
                      "LayerSetCharOffsets L ('A') ((1 2));\n"
                      "LayerSetKerningPairs L ('AV' 'VA') (-3 200);\n"
                      "LayerSetBaseOrder L 7;\n"
                      "LayerSetCharOrders L ('B') (-200);"));
  ASSERT_TRUE(data->loaded) << (f.errors.empty() ? "" : f.errors[0]);
  const Kivo::GlyphLayer& l = data.Layer("L");
  EXPECT_EQ(l.excludedTags, std::vector<std::string>{"ITALIC"});
  EXPECT_EQ(l.minPointSize, 10);
  EXPECT_EQ(l.maxPointSize, 12);
  EXPECT_EQ(l.pointSize, 20);
  EXPECT_EQ(l.height, 17);
  EXPECT_EQ(l.drawMode, 1);
  // An integer colour with a zero top byte comes out opaque, not invisible.
  EXPECT_EQ(l.colorMult, Kivo::Color(255, 0, 0, 255));
  // List components are scaled by 255 and truncated: 0.5 * 255 = 127.5 becomes 127.
  EXPECT_EQ(l.colorAdd, Kivo::Color(255, 0, 0, 127));
  EXPECT_EQ(l.ascent, 13);
  EXPECT_EQ(l.ascentPadding, 2);
  EXPECT_EQ(l.lineSpacingOffset, -3);
  EXPECT_EQ(l.offsetX, 4);
  EXPECT_EQ(l.offsetY, -5);
  EXPECT_EQ(l.glyphs['A'].width, 8);
  EXPECT_EQ(l.glyphs['B'].width, 9);
  EXPECT_EQ(l.spacing, 1);
  EXPECT_EQ(l.glyphs['A'].offsetX, 1);
  EXPECT_EQ(l.glyphs['A'].offsetY, 2);
  // Each pair is stored under its first character and indexed by the second, so AV and VA are
  // independent.
  EXPECT_EQ(l.glyphs['A'].kerning['V'], -3);
  // 200 does not fit a signed byte and wraps to 200 - 256 = -56.
  EXPECT_EQ(l.glyphs['V'].kerning['A'], -56); // the low byte, signed
  EXPECT_EQ(l.baseOrder, 7);
  // Unlike kerning, the order keeps values beyond a byte.
  EXPECT_EQ(l.glyphs['B'].order, -200);
}

// Each command has one argument of the wrong kind, length or range, such as a draw mode outside 0
// and 1, a colour with three components, or a kerning pair of one character.
TEST(FontDataCommands, InvalidSetterArgumentsAreRejected) {
  const char* cases[] = {
      "LayerSetDrawMode L 2;",
      "LayerSetDrawMode L -1;",
      "LayerSetColorMult L (1 0 0);",
      "LayerSetColorMult L red;",
      "LayerSetOffset L (1 2 3);",
      "LayerSetCharWidths L ('AB') (3);",
      "LayerSetKerningPairs L ('A') (1);",
      "LayerSetCharOffsets L ('A') ((1));",
      "LayerPointRange L 1 x;",
      "LayerRequireTags L (('a'));",
      "LayerSetHeight (L) 3;",
  };
  for (const char* command : cases) {
    FontFixture f;
    DataRef data(f.Load(std::string("CreateLayer L;\n") + command));
    EXPECT_FALSE(data->loaded) << command;
    ASSERT_FALSE(f.errors.empty()) << command;
    // The last message is compared because a refused type can follow an earlier message about the
    // same command.
    EXPECT_NE(f.errors.back().find("Invalid Paramater Type"), std::string::npos)
        << command << f.errors.back();
    // -1 is the value of a layer whose draw mode was not set, so the refused 2 must not have been
    // stored.
    EXPECT_EQ(data.Layer("L").drawMode, -1);
  }
  FontFixture f;
  // List lengths are compared before any pair is applied, so 'A' keeps width 0 although a width
  // was given for it. A bad element inside lists of equal length behaves differently and leaves
  // the earlier pairs in place.
  DataRef data(f.Load("CreateLayer L;\nLayerSetCharWidths L ('A' 'B') (3);"));
  ASSERT_EQ(f.errors.size(), 1u);
  EXPECT_NE(f.errors[0].find("List Size Mismatch"), std::string::npos);
  EXPECT_EQ(data.Layer("L").glyphs['A'].width, 0);
}

TEST(FontDataCommands, ImagesAndImageMaps) {
  FontFixture f;
  f.AddSheet("sheet.png", 40, 10);
  // The order matters: the image map needs the layer's image to check its rectangles, and the
  // offset of 'B' is set first so that it can count towards the default height.
  DataRef data(f.Load("CreateLayer L;\n"
                      "LayerSetImage L 'sheet.png';\n"
                      "LayerSetCharOffsets L ('B') ((0 3));\n"
                      "Define R ((0 0 10 10) (30 2 10 6));\n"
                      "LayerSetImageMap L ('A' 'B') R;"));
  ASSERT_TRUE(data->loaded) << (f.errors.empty() ? "" : f.errors[0]);
  // The image name is resolved against the descriptor's own directory.
  EXPECT_EQ(f.registry.asked.back(), f.Dir() + "/sheet.png");
  const Kivo::GlyphLayer& l = data.Layer("L");
  EXPECT_NE(l.GetImage(), nullptr);
  EXPECT_EQ(l.glyphs['A'].imageRect, Kivo::Rect(0, 0, 10, 10));
  EXPECT_EQ(l.glyphs['B'].imageRect, Kivo::Rect(30, 2, 10, 6)); // reaches the right edge exactly
  EXPECT_EQ(l.defaultHeight, 10);                               // max(10 + 0, 6 + 3)

  // The sheet is 40 wide, so 31 + 10 = 41 is one pixel too far where 30 + 10 = 40 was accepted. A
  // negative origin is refused too, and so is a map without an image.
  struct Case {
    const char* commands;
    const char* error;
  } cases[] = {
      {"LayerSetImage L 'sheet.png';\nLayerSetImageMap L ('A' 'B') ((0 0 5 5) (31 2 10 6));",
       "Image rectangle out of bounds"},
      {"LayerSetImage L 'sheet.png';\nLayerSetImageMap L ('A') ((-1 0 5 5));",
       "Image rectangle out of bounds"},
      {"LayerSetImageMap L ('A') ((0 0 5 5));", "Layer image not set"},
      {"LayerSetImage L 'missing.png';", "Failed to Load Image"},
      {"LayerSetImage L 'sheet.png';\nLayerSetImageMap L ('A') ((0 0 5));", "Invalid Paramater Type"},
  };
  for (const Case& c : cases) {
    FontFixture g;
    g.AddSheet("sheet.png", 40, 10);
    DataRef broken(g.Load(std::string("CreateLayer L;\n") + c.commands));
    EXPECT_FALSE(broken->loaded) << c.commands;
    ASSERT_FALSE(g.errors.empty()) << c.commands;
    EXPECT_NE(g.errors[0].find(c.error), std::string::npos) << g.errors[0];
  }
  // Glyphs set before the out-of-bounds rectangle keep theirs.
  FontFixture h;
  h.AddSheet("sheet.png", 40, 10);
  DataRef partial(h.Load("CreateLayer L;\nLayerSetImage L 'sheet.png';\n"
                         "LayerSetImageMap L ('A' 'B') ((0 0 5 5) (31 2 10 6));"));
  EXPECT_EQ(partial.Layer("L").glyphs['A'].imageRect, Kivo::Rect(0, 0, 5, 5));
}

// The file's first pair is the width of the space and the ascent, here 5 and 12; pairs of
// character and width follow. Each glyph starts where the last one ended, so A covers 0 to 8 and B
// 8 to 17, the full sheet width, and both take the sheet's height of 14. The space has a width but
// no picture.
TEST(FontDataWidths, WidthsFileLaysGlyphsLeftToRightAndMapsCase) {
  FontFixture f;
  auto* sheet = new Kivo::MemoryImage();
  sheet->Create(17, 14);
  DataRef data(new Kivo::FontData());
  data->Retain();
  ASSERT_TRUE(data->LoadImageWidthsFont(sheet, f.Write("widths.txt", "5 12\nA 8\nB 9\n")));
  EXPECT_TRUE(data->loaded);
  const Kivo::GlyphLayer& l = data.Layer("");
  EXPECT_EQ(l.glyphs[' '].width, 5);
  EXPECT_TRUE(l.glyphs[' '].imageRect == Kivo::Rect());
  EXPECT_EQ(l.ascent, 12);
  EXPECT_EQ(l.defaultHeight, 14);
  EXPECT_EQ(l.glyphs['A'].imageRect, Kivo::Rect(0, 0, 8, 14));
  EXPECT_EQ(l.glyphs['B'].imageRect, Kivo::Rect(8, 0, 9, 14));
  EXPECT_EQ(l.glyphs['B'].width, 9);
  // A lower-case letter borrows the upper-case glyph when the file supplies one; there is no C, so
  // 'c' keeps mapping to itself.
  EXPECT_EQ(data->charMap['a'], 'A');
  EXPECT_EQ(data->charMap['b'], 'B');
  EXPECT_EQ(data->charMap['c'], 'c');
  // The object is already loaded, so a second widths file is refused, as with descriptors.
  EXPECT_FALSE(data->LoadImageWidthsFont(new Kivo::MemoryImage(), f.Write("w2.txt", "1 1")));

  // Garbage after the pairs ends the list; a missing file leaves the data unloaded.
  DataRef junk(new Kivo::FontData());
  junk->Retain();
  auto* other = new Kivo::MemoryImage();
  other->Create(10, 4);
  // Reading stops at the x where B's width should be, so "C 2" is not reached. What came before is
  // kept and the load still succeeds.
  EXPECT_TRUE(junk->LoadImageWidthsFont(other, f.Write("junk.txt", "3 4 A 5 B x C 2")));
  EXPECT_EQ(junk.Layer("").glyphs['A'].width, 5);
  EXPECT_EQ(junk.Layer("").glyphs['C'].width, 0);
  DataRef none(new Kivo::FontData());
  none->Retain();
  // Here a missing file makes the call return false, whereas the descriptor loader returns true
  // for one.
  EXPECT_FALSE(none->LoadImageWidthsFont(new Kivo::MemoryImage(), f.Dir() + "/nowhere.txt"));
  EXPECT_FALSE(none->loaded);
}

} // namespace
