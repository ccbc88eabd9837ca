/*
 * Checks how Graphics lays out text and how it passes 3D quads to its destination. The text tests
 * use a font with fixed character widths that logs each string with its position, colour and
 * destination, so breaks, justification and colour codes can be worked out by adding widths. For
 * 3D, a recording image counts the calls and keeps the vertices of the last strip. Fixtures are
 * rebuilt for most cases because the font's log and the context's colour carry over from one call
 * to the next.
 */
#include "render/DrawnTextWatch.h"
#include "render/Font.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "scene/sMatrix4.h"
#include "scene/sQuad.h"

#include <gtest/gtest.h>

#include "render/Vertex3D.h"

namespace {

struct Drawn {
  std::string text;
  int x, y;
  Kivo::Color color;
  Kivo::Image* dest;
};

// Every character is 10 pixels wide, except 'W' (17) and 'i' (3).
class GridFont : public Kivo::Font {
public:
  std::vector<Drawn> drawn;
  GridFont() {
    // These give a descent of 12 - 8 = 4, a line spacing of 12 + 2 = 14 and a first line drawn 8 -
    // 1 = 7 below the top of its box. The heights and y positions expected below all rest on them.
    ascent = 8;
    ascentPadding = 1;
    height = 12;
    lineSpacingOffset = 2;
  }
  static int Of(char c) { return c == 'W' ? 17 : c == 'i' ? 3 : 10; }
  int StringWidth(const std::string& text) override {
    int w = 0;
    for (char c : text) {
      w += Of(c);
    }
    return w;
  }
  // The neighbouring character is ignored, so widths added one character at a time equal
  // StringWidth of the whole text.
  int KernedCharWidth(char c, char) override { return Of(c); }
  void DrawString(Kivo::Graphics* g, int x, int y, const std::string& text, const Kivo::Color& color,
                  const Kivo::Rect&) override {
    // The destination is noted at the moment of drawing, which lets a test tell a measuring pass
    // from a real one.
    drawn.push_back({text, x, y, color, g->destImage});
  }
  Kivo::Font* Clone() override { return new GridFont(*this); }
  // Empty strings are left out, so the expected lists do not depend on whether an empty piece
  // reaches the font.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Drawn& d : drawn) {
      if (!d.text.empty()) {
        texts.push_back(d.text);
      }
    }
    return texts;
  }
};

class Canvas : public Kivo::Image {
public:
  Canvas() {
    mWidth = 800;
    mHeight = 600;
  }
};

// The context points at the canvas and the font, so it is declared last: members are destroyed in
// reverse order, and both outlive it.
struct TextFixture {
  Canvas canvas;
  GridFont font;
  Kivo::Graphics g{&canvas};
  TextFixture() {
    g.SetFont(&font);
    g.SetColor(Kivo::Color(10, 20, 30, 200));
  }
};

TEST(GraphicsColoredText, ColourCodesSplitTheTextIntoPieces) {
  TextFixture f;
  // "ab" is 20 wide, so "cd" starts at 10 + 20 = 30. The code itself adds no width, and the call
  // returns 40.
  EXPECT_EQ(f.g.WriteColoredString("ab^FF0000^cd", 10, 50, 0, -1), 40);
  ASSERT_EQ(f.font.drawn.size(), 2u);
  EXPECT_EQ(f.font.drawn[0].text, "ab");
  EXPECT_EQ(f.font.drawn[0].x, 10);
  EXPECT_EQ(f.font.drawn[0].y, 50);
  EXPECT_EQ(f.font.drawn[0].color, Kivo::Color(10, 20, 30, 200));
  EXPECT_EQ(f.font.drawn[1].text, "cd");
  EXPECT_EQ(f.font.drawn[1].x, 30);
  EXPECT_EQ(f.font.drawn[1].color, Kivo::Color(255, 0, 0, 200));
  EXPECT_EQ(f.g.GetColor(), Kivo::Color(255, 0, 0, 200)); // the code's colour stays after the call
}

// A doubled caret stands for one literal caret, so "a^^b" is three characters and 30 wide. With
// codes switched off, all eight characters of "^FF0000^" count as text. A code cut off by the end
// of the text, or lacking its closing caret, is neither drawn nor measured.
TEST(GraphicsColoredText, CaretsCodesAndCutCodes) {
  struct Case {
    const char* text;
    bool codes;
    std::vector<std::string> pieces;
    int width;
  } cases[] = {
      {"a^^b", true, {"a^b"}, 30}, {"^FF0000^", false, {"^FF0000^"}, 80},
      {"ab^12", true, {"ab"}, 20}, {"ab^123456", true, {"ab"}, 20},
      {"^123456^", true, {}, 0},
  };
  for (const Case& c : cases) {
    TextFixture f;
    f.g.colorCodes = c.codes;
    EXPECT_EQ(f.g.WriteColoredString(c.text, 0, 0, 0, -1), c.width) << c.text;
    EXPECT_EQ(f.font.Texts(), c.pieces) << c.text;
    // Passing false here must not change the returned width.
    EXPECT_EQ(f.g.WriteColoredString(c.text, 0, 0, 0, -1, false), c.width) << c.text;
  }
}

// One bad digit turns the whole code black instead of leaving the colour alone, and a near miss
// such as "oldclx" is treated the same way. Lower-case digits are accepted: 80 gives 128.
TEST(GraphicsColoredText, CodeColoursKeepTheCurrentAlpha) {
  struct Case {
    const char* code;
    Kivo::Color expected;
  } cases[] = {
      {"^ZZ0000^x", Kivo::Color(0, 0, 0, 200)},
      {"^oldclx^x", Kivo::Color(0, 0, 0, 200)},
      {"^00ff80^x", Kivo::Color(0, 255, 128, 200)},
      {"^FF0000^^oldclr^x", Kivo::Color(1, 2, 3, 200)},
  };
  for (const Case& c : cases) {
    TextFixture f;
    // The old colour carries an alpha of 0x7F, but only its 1, 2, 3 are taken; the alpha stays at
    // 200.
    f.g.WriteColoredString(c.code, 0, 0, 0, -1, true, 0, -1, 0x7F010203);
    ASSERT_FALSE(f.font.drawn.empty());
    EXPECT_EQ(f.font.drawn.back().text, "x");
    EXPECT_EQ(f.font.drawn.back().color, c.expected) << c.code;
  }
  // Without an old colour the call's own colour is the old one.
  TextFixture f;
  f.g.WriteColoredString("^FF0000^^oldclr^x", 0, 0, 0, -1);
  EXPECT_EQ(f.font.drawn.back().color, Kivo::Color(10, 20, 30, 200));
}

TEST(GraphicsColoredText, JustificationAndSpans) {
  TextFixture f;
  // Justification 0 centres: (100 - 51) / 2 = 24 after rounding down. Justification 1 aligns
  // right: 100 - 51 = 49.
  f.g.WriteColoredString("WWW", 5, 0, 100, 0); // 51 wide
  EXPECT_EQ(f.font.drawn.back().x, 5 + 24);
  f.g.WriteColoredString("WWW", 5, 0, 100, 1);
  EXPECT_EQ(f.font.drawn.back().x, 5 + 49);
  // A justification value such as 7 falls back to the left edge.
  f.g.WriteColoredString("WWW", 5, 0, 100, 7);
  EXPECT_EQ(f.font.drawn.back().x, 5);
  // The last two arguments are a start and a length. A length that runs past the end is cut, so 4
  // and 10 in the later call give just "ef", 20 wide.
  EXPECT_EQ(f.g.WriteColoredString("abcdef", 0, 0, 0, -1, true, 2, 3), 30);
  EXPECT_EQ(f.font.drawn.back().text, "cde");
  EXPECT_EQ(f.g.WriteColoredString("abcdef", 0, 0, 0, -1, true, 4, 10), 20);

  // The limit of 4 counts from the start of the text and wins over the length of 6.
  EXPECT_EQ(f.g.WriteColoredLine("abcdef", 0, 0, 0, -1, 0, 6, 4, -1), 40);
  EXPECT_EQ(f.font.drawn.back().text, "abcd");
  f.font.drawn.clear();
  // This span starts at the limit, so there is nothing to draw and the result is -1 rather than a
  // width.
  EXPECT_EQ(f.g.WriteColoredLine("abcdef", 0, 0, 0, -1, 4, 2, 4, -1), -1);
  EXPECT_TRUE(f.font.drawn.empty());
}

// A line takes characters until one overflows, then breaks at the last space or, if there is none,
// before that character. At 35 pixels "abc" fits with 30 and "d" would make 40. A box narrower
// than one character still gets one per line, without which the text would never advance. Spaces
// at a break are dropped, and a trailing newline opens a second line that adds height but draws no
// text.
TEST(GraphicsWrappedText, LinesBreakAtSpacesAndOverflowingCharacters) {
  struct Case {
    const char* name;
    const char* text;
    int width;
    int limit;
    std::vector<std::string> lines;
    int lineCount;
  } cases[] = {
      {"one line", "one", 100, -1, {"one"}, 1},
      {"space break", "one two", 60, -1, {"one", "two"}, 2},
      {"limit", "one two", 60, 2, {"on"}, 1},
      {"long word", "abcdefgh", 35, -1, {"abc", "def", "gh"}, 3},
      {"narrow", "abc", 5, -1, {"a", "b", "c"}, 3},
      {"newline", "ab\ncd", 100, -1, {"ab", "cd"}, 2},
      {"spaces skipped", "aaaa    bb", 40, -1, {"aaaa", "bb"}, 2},
      {"trailing newline", "ab\n", 100, -1, {"ab"}, 2},
  };
  for (const Case& c : cases) {
    TextFixture f;
    // Starts below zero so that the check at the end of the loop fails if the call leaves it
    // unwritten.
    int widest = -5;
    int last = 0;
    int h = f.g.WriteWrappedText(Kivo::Rect(3, 100, c.width, 0), c.text, -1, -1, &widest, c.limit, &last);
    EXPECT_EQ(f.font.Texts(), c.lines) << c.name;
    // ascent - padding + descent for one line, one line spacing (14) per further line
    EXPECT_EQ(h, 7 + 4 + 14 * (c.lineCount - 1)) << c.name;
    ASSERT_FALSE(f.font.drawn.empty());
    // The first line lies at 100 + 7 and the next one 14 lower.
    EXPECT_EQ(f.font.drawn[0].x, 3);
    EXPECT_EQ(f.font.drawn[0].y, 107);
    if (c.lines.size() > 1) {
      EXPECT_EQ(f.font.drawn[1].y, 121) << c.name;
    }
    EXPECT_GE(widest, 0);
  }
}

TEST(GraphicsWrappedText, WidthReportsAndIndent) {
  TextFixture f;
  int widest = 0;
  int last = 0;
  f.g.WriteWrappedText(Kivo::Rect(0, 0, 100, 0), "ab\n", -1, -1, &widest, -1, &last);
  // The newline leaves an empty last line, so its width is 0 and not the 20 of "ab".
  EXPECT_EQ(last, 0);
  EXPECT_EQ(widest, 20); // the line's own width, not the forced overflow of the newline
  TextFixture s;
  s.g.WriteWrappedText(Kivo::Rect(0, 0, 60, 0), "aaa bbbb", -1, -1, &widest);
  // "aaa bb" fills the 60 pixels and the next "b" makes 70, although only "aaa" is drawn on that
  // line.
  EXPECT_EQ(widest, 70); // a line broken at a space counts up to the character that overflowed

  // The last-line width continues a line already begun.
  TextFixture g;
  last = 40;
  g.g.WriteWrappedText(Kivo::Rect(0, 0, 100, 0), "abcdefghij", -1, -1, nullptr, -1, &last);
  // Starting at 40 leaves room for six characters of 10. The second line begins at the left edge
  // again and ends at 10 + 10 + 3 + 10 = 33, which is written back through the same variable.
  ASSERT_EQ(g.font.Texts(), (std::vector<std::string>{"abcdef", "ghij"}));
  EXPECT_EQ(g.font.drawn[0].x, 40);
  EXPECT_EQ(g.font.drawn[1].x, 0);
  EXPECT_EQ(last, 33);

  // Colour codes take no width and the colour is restored afterwards.
  TextFixture h;
  int w = 0;
  h.g.WriteWrappedText(Kivo::Rect(0, 0, 100, 0), "a^FF0000^b", -1, -1, &w);
  EXPECT_EQ(w, 20);
  // Unlike WriteColoredString, which leaves the code's colour set, the wrapped call puts the old
  // colour back.
  EXPECT_EQ(h.g.GetColor(), Kivo::Color(10, 20, 30, 200));
  EXPECT_EQ(h.font.drawn.back().color, Kivo::Color(255, 0, 0, 200));

  // A measuring pass gives the same height and draws only into the dummy image.
  TextFixture m;
  // Three lines, one per word: 7 + 4 for the first and 14 for each of the other two.
  EXPECT_EQ(m.g.MeasureWrappedText(60, "one two three"), 7 + 4 + 14 * 2);
  for (const Drawn& d : m.font.drawn) {
    EXPECT_EQ(d.dest, &Kivo::DummyImage);
  }
  // An explicit line spacing replaces the font's.
  EXPECT_EQ(m.g.MeasureWrappedText(60, "one two three", 20), 7 + 4 + 20 * 2);
}

TEST(GraphicsWrappedText, LinesBrokenAtSpacesOutsideTheClipAreSkipped) {
  TextFixture f;
  // "aaa " fills the 40 pixels exactly, so each word gets its own line, at y 7, 21, 35 and 49. The
  // limit for skipping is 10 + 14 = 24.
  f.g.IntersectClip(0, 0, 800, 10);
  f.g.WriteWrappedText(Kivo::Rect(0, 0, 40, 0), "aaa bbb ccc ddd", -1, -1);
  // Lines at y 7 and 21 lie within clip height + one spacing; 35 does not; the last line always draws.
  EXPECT_EQ(f.font.Texts(), (std::vector<std::string>{"aaa", "bbb", "ddd"}));
}

// A watcher hears each wrapped text once with its box, its widest drawn line, its height and
// whether a word had to be cut, and each string drawn at a point; a measuring pass is not heard.
TEST(GraphicsWrappedText, AWatcherHearsTheBoxTheWidestLineAndACutWord) {
  struct Case {
    const char* name;
    const char* text;
    int width;
    int widest;
    int height;
    bool brokenWord;
  } cases[] = {
      {"fits", "one two", 100, 70, 11, false},
      {"broken at the space", "one two", 60, 30, 25, false},
      {"a word wider than the box", "abcdefgh", 35, 30, 39, true},
  };
  for (const Case& c : cases) {
    TextFixture f;
    std::vector<Kivo::DrawnText> heard;
    Kivo::WatchDrawnText([&](const Kivo::DrawnText& d) { heard.push_back(d); });
    f.g.WriteWrappedText(Kivo::Rect(3, 100, c.width, 40), c.text, -1, -1);
    // Called while the watcher is still set, so a report from the measuring pass would land in the
    // list and upset the checks on its last entry.
    EXPECT_EQ(f.g.MeasureWrappedText(c.width, c.text), c.height) << c.name;
    // The callback refers to the local list, so it has to be removed before the list goes away,
    // and before an assertion can leave the test early.
    Kivo::WatchDrawnText(nullptr);
    ASSERT_FALSE(heard.empty()) << c.name;
    // The box is reported after its lines, so it is the last entry. Its width counts what is
    // drawn: 30 for "one two" at 60, where the widest value returned by WriteWrappedText would
    // include the overflow.
    const Kivo::DrawnText& box = heard.back();
    EXPECT_EQ(box.text, c.text) << c.name;
    EXPECT_EQ(box.box.mWidth, c.width) << c.name;
    EXPECT_EQ(box.box.mHeight, 40) << c.name;
    EXPECT_EQ(box.width, c.widest) << c.name;
    EXPECT_EQ(box.height, c.height) << c.name;
    EXPECT_EQ(box.brokenWord, c.brokenWord) << c.name;
    for (std::size_t i = 0; i + 1 < heard.size(); ++i) {
      EXPECT_EQ(heard[i].box.mWidth, 0) << c.name << ": the lines are heard as strings at a point";
    }
  }
  TextFixture quiet;
  quiet.g.DrawString("unheard", 0, 0); // nobody watches: nothing to hear, nothing breaks
  EXPECT_FALSE(Kivo::DrawnTextWatched());
}

TEST(GraphicsText, NoFontDrawsAndMeasuresNothing) {
  Canvas canvas;
  Kivo::Graphics g(&canvas);
  g.DrawString("abc", 0, 0);
  EXPECT_EQ(g.WriteColoredString("abc", 0, 0, 100, 0), 0);
  EXPECT_EQ(g.WriteWrappedText(Kivo::Rect(0, 0, 100, 0), "abc"), 0);
}

// Records what the 3D-only group hands its destination.
class Recorder3D : public Kivo::Image {
public:
  int strips = 0, wrapped = 0, dual = 0, fills = 0, begins = 0, ends = 0;
  Kivo::Rect fillRect;
  Kivo::Color fillColor;
  float offsetX = 0, offsetY = 0;
  std::vector<float> uv;
  Recorder3D() {
    mWidth = 100;
    mHeight = 100;
  }
  void DrawTriangleStrip3D(Kivo::Image*, const Kivo::Vertex3D* vertices, int count, const Kivo::Rect&,
                           const Kivo::Color&, int, float ox, float oy, bool) override {
    ++strips;
    // The count is in triangles, not vertices: a strip of two triangles has four vertices, which
    // is what Record reads.
    EXPECT_EQ(count, 2);
    offsetX = ox;
    offsetY = oy;
    Record(vertices);
  }
  void DrawTriangleStripWrapped3D(Kivo::Image*, const Kivo::Vertex3D* vertices, int, const Kivo::Rect&,
                                  const Kivo::Color&, int, float, float, bool) override {
    ++wrapped;
    Record(vertices);
  }
  void DrawTriangleStripDualTexture3D(Kivo::Image*, const Kivo::Vertex3D* vertices, int, const Kivo::Rect&,
                                      const Kivo::Color&, int, Kivo::Image*, float, float, bool) override {
    ++dual;
    Record(vertices);
  }
  void FillRect3D(const Kivo::Rect& rect, const Kivo::Color& color, int) override {
    ++fills;
    fillRect = rect;
    fillColor = color;
  }
  void Begin3DTransforms(const _D3DMATRIX&, const _D3DMATRIX&, const _D3DMATRIX&) override { ++begins; }
  void End3DTransforms() override { ++ends; }

private:
  // Needs at least four vertices. Stores five values for each, position as well as texture
  // coordinates, and clears the list first so that it describes only the latest strip.
  void Record([[maybe_unused]] const Kivo::Vertex3D* vertices) {
    uv.clear();
    for (int i = 0; i < 4; ++i) {
      uv.insert(uv.end(), {vertices[i].x, vertices[i].y, vertices[i].z, vertices[i].u, vertices[i].v});
    }
  }
};

TEST(SceneServices, MatricesZeroEveryElement) {
  sMatrix4 matrix;
  for (int i = 0; i < 16; ++i) {
    // Every element starts non-zero, from 1 to 16, so one that SetZero missed would show.
    matrix.m[i / 4][i % 4] = static_cast<float>(i + 1);
  }
  matrix.SetZero();
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(matrix.m[i / 4][i % 4], 0.0f);
  }
}

TEST(Graphics3D, FillRectIsTranslatedClippedAndSkippedWhenInvisible) {
  Recorder3D target;
  Kivo::Graphics g(&target);
  g.Translate(10, 20);
  g.SetColor(Kivo::Color(1, 2, 3, 0));
  // Alpha 0 means the fill never reaches the destination.
  g.FillRect3D(0, 0, 5, 5);
  EXPECT_EQ(target.fills, 0);
  g.SetColor(Kivo::Color(1, 2, 3, 4));
  // The translation moves the left edge to 95, and the clip at 100 leaves 5 of the 50 columns.
  g.FillRect3D(85, 0, 50, 5);
  EXPECT_EQ(target.fills, 1);
  EXPECT_EQ(target.fillRect, Kivo::Rect(95, 20, 5, 5));
  EXPECT_EQ(target.fillColor, Kivo::Color(1, 2, 3, 4));
}

TEST(Graphics3D, QuadsBecomeStripsWithTheirTextureCoordinates) {
  Recorder3D target;
  Kivo::Graphics g(&target);
  g.Translate(3, 4);
  Canvas picture;
  picture.mCelColumns = 4;
  picture.mCelRows = 2;
  // top-left, top-right, bottom-right, bottom-left
  sQuad q{{{0, 0}, {40, 0}, {40, 20}, {0, 20}}};
  // Column and row count from 1: column 2 of 4 covers u 0.25 to 0.5, and row 1 of 2 covers v 0 to
  // 0.5. The translation travels as a separate offset and is not added to the vertices.
  g.DrawCellQuad(&picture, q, 2, 1);
  ASSERT_EQ(target.strips, 1);
  EXPECT_EQ(target.offsetX, 3.0f);
  EXPECT_EQ(target.offsetY, 4.0f);
  // bottom-left, top-left, bottom-right, top-right: x, -y, z, u, v
  std::vector<float> expected{0,  -20, 1, 0.25f, 0.5f, 0,  0, 1, 0.25f, 0,
                              40, -20, 1, 0.5f,  0.5f, 40, 0, 1, 0.5f,  0};
  EXPECT_EQ(target.uv, expected);

  // Half the quad is drawn by moving its right edge: x goes from 40 to 20 and u from 1 to 0.5, so
  // the picture is cut rather than squeezed.
  g.DrawQuadPartial(&picture, q, 0.5f);
  expected = {0, -20, 1, 0, 1, 0, 0, 1, 0, 0, 20, -20, 1, 0.5f, 1, 20, 0, 1, 0.5f, 0};
  EXPECT_EQ(target.uv, expected);

  // The offsets push the coordinates past 1, up to 1.25 and 1.5, so this draw uses the wrapping
  // strip.
  g.DrawQuadTextureOffset(&picture, q, 0.25f, 0.5f);
  EXPECT_EQ(target.wrapped, 1);
  expected = {0, -20, 1, 0.25f, 1.5f, 0, 0, 1, 0.25f, 0.5f, 40, -20, 1, 1.25f, 1.5f, 40, 0, 1, 1.25f, 0.5f};
  EXPECT_EQ(target.uv, expected);

  g.DrawDualTextureQuad(&picture, &picture, q, 0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(target.dual, 1);

  // The recorder ignores the matrices and only counts the calls, so blank storage is enough.
  float storage[16] = {};
  const auto& matrix = *reinterpret_cast<const _D3DMATRIX*>(storage);
  g.Begin3DTransforms(matrix, matrix, matrix);
  g.End3DTransforms();
  EXPECT_EQ(target.begins, 1);
  EXPECT_EQ(target.ends, 1);
}

} // namespace
