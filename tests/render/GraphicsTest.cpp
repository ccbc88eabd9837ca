/*
 * Drives Graphics against a destination image that draws nothing and instead logs the blits, fills
 * and clears it receives as lines of text. A test sets translation, clip, colour or a transform,
 * issues draws, and compares the log with an expected list, so both the choice of call and its
 * final coordinates are checked. State set on a context carries over to later draws in the same
 * test, and the log grows until it is cleared, so the order of statements matters.
 */
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/LazyTransform.h"
#include "render/Matrix3x3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kivo::Color;
using Kivo::Graphics;
using Kivo::Image;
using Kivo::LazyTransform;
using Kivo::Rect;

namespace {

// Records every drawing call it receives, as text.
class RecordingImage : public Image {
public:
  std::vector<std::string> calls;
  std::vector<Rect> fills;
  // Source rectangles of plain blits, kept beside the text so that thousands of them can be
  // compared without parsing.
  std::vector<Rect> blitSources;

  RecordingImage(int width, int height) {
    mWidth = width;
    mHeight = height;
  }
  static std::string R(const Rect& r) {
    return std::to_string(r.mX) + "," + std::to_string(r.mY) + "," + std::to_string(r.mWidth) + "," +
           std::to_string(r.mHeight);
  }
  // std::to_string prints six decimals, so trailing zeros go first and then a bare point: 4.500000
  // becomes 4.5 and 4.000000 becomes 4.
  static std::string F(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') {
      s.pop_back();
    }
    return s;
  }
  void FillRect(const Rect& r, const Color& c, int mode) override {
    fills.push_back(r);
    calls.push_back("fill " + R(r) + " a" + std::to_string(c.mAlpha) + " m" + std::to_string(mode));
  }
  void DrawRect(const Rect& r, const Color&, int) override { calls.push_back("rect " + R(r)); }
  void ClearRect(const Rect& r) override { calls.push_back("clear " + R(r)); }
  void Blit(Image*, int x, int y, const Rect& s, const Color& c, int) override {
    blitSources.push_back(s);
    calls.push_back("blit " + std::to_string(x) + "," + std::to_string(y) + " " + R(s) +
                    (c.IsWhite() ? " white" : " tinted"));
  }
  void BlitMirrored(Image*, int x, int y, const Rect& s, const Color&, int) override {
    calls.push_back("mirror " + std::to_string(x) + "," + std::to_string(y) + " " + R(s));
  }
  void BlitFloat(Image*, float x, float y, const Rect& s, const Rect&, const Color&, int) override {
    calls.push_back("float " + F(x) + "," + F(y) + " " + R(s));
  }
  void BlitRotated(Image*, float x, float y, const Rect& s, const Rect&, const Color&, int, double angle,
                   float cx, float cy) override {
    calls.push_back("rotate " + F(x) + "," + F(y) + " " + R(s) + " c" + F(cx) + "," + F(cy) + " " +
                    F(static_cast<float>(angle)));
  }
  void BlitStretched(Image*, const Rect& d, const Rect& s, const Rect&, const Color&, int,
                     bool fast) override {
    calls.push_back("stretch " + R(d) + " " + R(s) + (fast ? " fast" : ""));
  }
  // The fast flag is left out of this entry, so a mirrored stretch reads the same with quick
  // stretch on or off.
  void BlitStretchedMirrored(Image*, const Rect& d, const Rect& s, const Rect&, const Color&, int,
                             bool) override {
    calls.push_back("stretchmirror " + R(d) + " " + R(s));
  }
  void BlitTransformed(Image*, float x, float y, const Kivo::Matrix3x3&, const Rect&, const Color&, int,
                       const Rect& s, bool linear) override {
    calls.push_back("matrix " + F(x) + "," + F(y) + " " + R(s) + (linear ? " linear" : ""));
  }
};

// Has a size and a cell grid but no pixels, which is enough because the recorder never reads its
// source image.
Image Picture(int width, int height, int rows = 1, int columns = 1) {
  Image image;
  image.mWidth = width;
  image.mHeight = height;
  image.mCelRows = rows;
  image.mCelColumns = columns;
  return image;
}

} // namespace

TEST(Graphics, FreshContextState) {
  RecordingImage dest(640, 480);
  Graphics g(&dest);
  EXPECT_EQ(g.destImage, &dest);
  EXPECT_EQ(g.clipRect, Rect(0, 0, 640, 480));
  EXPECT_EQ(g.GetColor(), Color::Black);
  // The current colour is black, yet pictures are drawn in white while tinting is off.
  EXPECT_TRUE(g.PictureColor().IsWhite());
  EXPECT_TRUE(g.colorCodes);
  EXPECT_FALSE(g.destIs3D);

  Graphics none(nullptr);
  // Null is replaced by the shared dummy image, and the empty clip then leaves nothing to draw.
  EXPECT_EQ(none.destImage, &Kivo::DummyImage);
  EXPECT_EQ(none.clipRect, Rect(0, 0, 0, 0));
  Image picture = Picture(10, 10);
  none.DrawImage(&picture, 0, 0); // draws into nothing, and must not crash
}

TEST(Graphics, FillsAndClears) {
  RecordingImage dest(100, 100);
  Graphics g(&dest);
  g.SetColor(Color(1, 2, 3, 0));
  // Alpha 0 suppresses both the fill and the outline. The clear ignores alpha and is only clipped,
  // so the span from -5 to 5 keeps 0 to 5.
  g.FillRect(0, 0, 10, 10);
  g.DrawRect(0, 0, 10, 10);
  g.ClearRect(-5, -5, 10, 10);
  g.SetColorARGB(200, 1, 2, 3);
  EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 200));
  g.SetDrawMode(1);
  g.FillRect(90, 90, 20, 20);
  EXPECT_EQ(dest.calls, (std::vector<std::string>{"clear 0,0,5,5", "fill 90,90,10,10 a200 m1"}));
}

TEST(Graphics, DrawRectInsideGoesWholeElseFourClippedFills) {
  RecordingImage dest(100, 100);
  Graphics g(&dest);
  g.DrawRect(10, 10, 20, 5);
  EXPECT_EQ(dest.calls, (std::vector<std::string>{"rect 10,10,20,5"}));

  dest.calls.clear();
  // The outline reaches past x 25, so each edge is now clipped by itself: the top edge starts at
  // 10 and keeps 15 pixels. The bottom edge sits on y 15, which is y plus height, and the left
  // edge covers only rows 11 to 14, so it does not fill the corner pixels a second time.
  g.IntersectClip(0, 0, 25, 100);
  g.DrawRect(10, 10, 20, 5);
  // The right edge lies past the clip: intersecting leaves the zero rectangle.
  EXPECT_EQ(dest.fills, (std::vector<Rect>{Rect(10, 10, 15, 1), Rect(10, 15, 15, 1), Rect(10, 11, 1, 4),
                                           Rect(0, 0, 0, 0)}));
}

TEST(Graphics, TranslationTruncatesAndAccumulates) {
  RecordingImage dest(100, 100);
  Graphics g(&dest);
  Image picture = Picture(4, 4);
  g.Translate(5, 5);
  g.Translate(5, 5);
  g.DrawImage(&picture, 1, 2);
  // 1 + 0.5 = 1.5 loses its fraction and lands on 1.
  g.transX = 0.5f;
  g.transY = 0;
  g.DrawImage(&picture, 1, 0);
  EXPECT_EQ(dest.calls, (std::vector<std::string>{"blit 11,12 0,0,4,4 white", "blit 1,0 0,0,4,4 white"}));
}

TEST(Graphics, PicturesAreClippedAndRegionsOutsideThePictureDrawNothing) {
  RecordingImage dest(200, 100);
  Graphics g(&dest);
  Image wide = Picture(100, 10);
  // The 30 columns left of the clip are skipped in the source too, which leaves 70 columns
  // starting at 30.
  g.DrawImage(&wide, -30, 0);
  // Mirrored, the hidden left end of the drawing comes from the right end of the source, so the
  // source keeps columns 0 to 69 instead.
  g.DrawImageMirrored(&wide, -30, 0, Rect(0, 0, 100, 10));
  Image square = Picture(32, 32);
  // A region that leaves the picture is dropped whole, not trimmed: 33 columns of a 32-pixel
  // picture draw nothing.
  g.DrawImageRegion(&square, 0, 0, Rect(0, 0, 33, 32));
  g.DrawImageRegion(&square, 0, 0, Rect(-1, 0, 10, 10));
  g.DrawImageRegion(&square, 0, 0, Rect(0, -1, 10, 10));
  g.DrawImageMirrored(&square, 0, 0, Rect(-2, 0, 10, 10));
  // Here x plus width exceeds the int range, so a bounds check that adds them as ints would
  // overflow.
  g.DrawImageRegion(&square, 0, 0, Rect(0x7FFFFFFF, 0, 10, 10));
  g.DrawImage(&wide, 500, 0);
  g.SetImageTinting(true);
  // The colour is still the default black, hence "tinted". Of the 10 rows starting at y 95, only 5
  // fit above the clip's bottom edge at 100.
  g.DrawImageRegion(&square, 5, 95, Rect(2, 2, 10, 10));
  EXPECT_EQ(dest.calls, (std::vector<std::string>{"blit 0,0 30,0,70,10 white", "mirror 0,0 0,0,70,10",
                                                  "blit 5,95 2,2,10,5 tinted"}));
}

TEST(Graphics, FloatRotatedStretchedAndMatrixDrawsPassTheTranslation) {
  RecordingImage dest(200, 100);
  Graphics g(&dest);
  Image picture = Picture(20, 10);
  g.Translate(3, 4);
  g.SetQuickStretch(true);
  g.SetSmoothSampling(true);
  g.DrawImageFloat(&picture, 1.5f, 2.25f, Rect(0, 0, 20, 10));
  // The null source selects the whole picture. The pivot 10,5 is relative to the picture, so the
  // translation moves the position but not the pivot.
  g.DrawImageRotated(&picture, 1, 1, 10, 5, nullptr, 0.5);
  g.DrawImageStretched(&picture, Rect(1, 1, 40, 20), Rect(0, 0, 20, 10));
  g.DrawImageStretchedMirrored(&picture, Rect(1, 1, 40, 20), Rect(0, 0, 20, 10), true);
  // With mirroring off this becomes a plain stretch, which logs the fast flag again.
  g.DrawImageStretchedMirrored(&picture, Rect(1, 1, 40, 20), Rect(0, 0, 20, 10), false);
  Kivo::Matrix3x3 m;
  g.DrawImageWithMatrix(&picture, m, Rect(0, 0, 20, 10), 7, 8);
  EXPECT_EQ(dest.calls, (std::vector<std::string>{
                            "float 4.5,6.25 0,0,20,10",
                            "rotate 4,5 0,0,20,10 c10,5 0.5",
                            "stretch 4,5,40,20 0,0,20,10 fast",
                            "stretchmirror 4,5,40,20 0,0,20,10",
                            "stretch 4,5,40,20 0,0,20,10 fast",
                            "matrix 10,12 0,0,20,10 linear",
                        }));
}

// The position 100,50 is where the picture's centre goes. Scaled by 2 and 0.5, the 40 x 20 picture
// becomes 80 x 10, so its corner is 100 - 40 = 60 and 50 - 5 = 45. Mirrored and stretched draws
// get whole-pixel corners, while the rotated and unscaled ones start half a pixel further, at
// 80.5,40.5. The matrix draw receives the centre itself.
TEST(Graphics, TransformedDrawPicksTheCheapestBlit) {
  struct Case {
    const char* name;
    float sx, sy, angle; // sx 0: no scale; angle 0: no rotation
    bool matrix;
    std::string expected;
  } cases[] = {
      {"mirror scaled", -1, 2, 0, false, "stretchmirror 80,30,40,40 0,0,40,20"},
      {"mirror", -1, 1, 0, false, "mirror 80,40 0,0,40,20"},
      {"scale", 2, 0.5f, 0, false, "stretch 60,45,80,10 0,0,40,20"},
      {"rotation", 0, 0, 0.25f, false, "rotate 80.5,40.5 0,0,40,20 c20,10 0.25"},
      {"identity", 0, 0, 0, false, "float 80.5,40.5 0,0,40,20"},
      {"matrix form", 0, 0, 0, true, "matrix 100,50 0,0,40,20"},
  };
  for (const Case& c : cases) {
    RecordingImage dest(400, 400);
    Graphics g(&dest);
    Image picture = Picture(40, 20);
    LazyTransform t;
    if (c.sx != 0) {
      t.Scale(c.sx, c.sy);
    }
    if (c.angle != 0) {
      t.Rotate(c.angle);
    }
    // This case has no scale or rotation, yet a transform in matrix form still takes the matrix
    // blit.
    if (c.matrix) {
      t.SwitchToMatrix();
    }
    g.DrawImageTransformed(&picture, t, Rect(0, 0, 40, 20), 100, 50);
    EXPECT_EQ(dest.calls, std::vector<std::string>{c.expected}) << c.name;
  }
}

TEST(Graphics, NineSliceTilesEdgesAndCentre) {
  RecordingImage dest(100, 100);
  Graphics g(&dest);
  Image picture = Picture(3, 3);
  g.DrawImageNineSlice(&picture, Rect(0, 0, 10, 10));
  // 4 corners, 8 tiles on each of 4 edges, 64 centre tiles.
  EXPECT_EQ(dest.calls.size(), 4u + 32u + 64u);
  // Corners are drawn first, then the edges, then the centre, so these positions in the log are
  // fixed: index 3 is the bottom-right corner and index 4 the first tile of the top edge.
  EXPECT_EQ(dest.calls[0], "blit 0,0 0,0,1,1 white");
  EXPECT_EQ(dest.calls[3], "blit 9,9 2,2,1,1 white");
  EXPECT_EQ(dest.calls[4], "blit 1,0 1,0,1,1 white");
  EXPECT_EQ(dest.calls.back(), "blit 8,8 1,1,1,1 white");

  // The last tile of a band is cut by the band's clip.
  dest.calls.clear();
  Image bigger = Picture(9, 9);
  // Each piece is 3 pixels wide, so the top band runs from x 3 to 11 with tiles at 3, 6 and 9. The
  // last one keeps 11 - 9 = 2 pixels.
  g.DrawImageNineSlice(&bigger, Rect(0, 0, 14, 9));
  EXPECT_NE(std::find(dest.calls.begin(), dest.calls.end(), "blit 9,0 3,0,2,3 white"), dest.calls.end());

  dest.calls.clear();
  // A third of 2 rounds down to 0, so the side columns are empty and the middle column takes the
  // remaining 2 pixels.
  Image narrow = Picture(2, 6);
  g.DrawImageNineSlice(&narrow, Rect(0, 0, 4, 6));
  // Corners and sides of width 0 draw nothing; the 2-pixel middle is tiled, top then bottom per column.
  EXPECT_EQ(dest.calls, (std::vector<std::string>{"blit 0,0 0,0,2,2 white", "blit 0,4 0,4,2,2 white",
                                                  "blit 2,0 0,0,2,2 white", "blit 2,4 0,4,2,2 white",
                                                  "blit 0,2 0,2,2,2 white", "blit 2,2 0,2,2,2 white"}));
}

TEST(Graphics, CellDraws) {
  RecordingImage dest(100, 100);
  Graphics g(&dest);
  Image sheet = Picture(40, 20, 2, 4);
  // Cells are 10 x 10, four to a row, so index 6 is row 1, column 2, at 20,10 in the sheet.
  g.DrawImageCell(&sheet, 0, 0, 6);
  // An index or position off the grid draws nothing; so do row 2 of two rows and column 4 of four
  // below.
  g.DrawImageCell(&sheet, 0, 0, -1);
  g.DrawImageCellRowCol(&sheet, 0, 0, 2, 0);
  // Here the column comes before the row. The mirrored draw goes through the whole-pixel call, so
  // 1.5,2.5 becomes 1,2, while the unmirrored one keeps its fractions.
  g.DrawImageCellFloat(&sheet, 1.5f, 2.5f, 3, 1, true);
  g.DrawImageCellFloat(&sheet, 1.5f, 2.5f, 3, 1, false);
  g.DrawImageCellFloat(&sheet, 1.5f, 2.5f, 4, 1, false);
  LazyTransform t;
  // The cell is centred on the position and shifted by half a pixel: 50 - 5 + 0.5 = 45.5.
  g.DrawImageCellTransformed(&sheet, 50, 50, 1, 0, t);
  EXPECT_EQ(dest.calls,
            (std::vector<std::string>{"blit 0,0 20,10,10,10 white", "mirror 1,2 30,10,10,10",
                                      "float 1.5,2.5 30,10,10,10", "float 45.5,45.5 10,0,10,10"}));
}

TEST(Graphics, StateStackAndCopies) {
  RecordingImage dest(100, 100);
  RecordingImage other(50, 50);
  Graphics g(&dest);
  g.PopState(); // without a push: nothing
  g.SetColor(Color(1, 2, 3));
  g.PushState();
  g.SetColor(Color(4, 5, 6));
  g.destImage = &other;
  g.Translate(7, 7);
  // A copy takes the current colour, destination and translation but starts with an empty stack,
  // so popping it cannot bring back a state pushed on g.
  Graphics copy(g);
  EXPECT_TRUE(copy.stateStack.empty());
  EXPECT_EQ(copy.GetColor(), Color(4, 5, 6));
  auto clone = g.Clone();
  EXPECT_EQ(clone->destImage, &other);
  g.PopState();
  EXPECT_EQ(g.GetColor(), Color(1, 2, 3));
  EXPECT_EQ(g.destImage, &dest);
  EXPECT_EQ(g.transX, 0.0f);
  // Clip coordinates are translated like drawing coordinates, so 0,0 becomes 7,7. The clip of g
  // must stay as it was.
  copy.IntersectClip(0, 0, 10, 10);
  EXPECT_EQ(copy.clipRect, Rect(7, 7, 10, 10));
  EXPECT_EQ(g.clipRect, Rect(0, 0, 100, 100));
  // Clearing returns to the full size of the copy's own destination, the 50 x 50 image.
  copy.ClearClip();
  EXPECT_EQ(copy.clipRect, Rect(0, 0, 50, 50));
}

TEST(Graphics, HugeGeometryEndsQuicklyAndStaysInside) {
  RecordingImage dest(100, 100);
  Graphics g(&dest);
  Image picture = Picture(3, 3);
  // Only the tiles that can touch the clip are visited.
  g.DrawImageNineSlice(&picture, Rect(-(1 << 26), -(1 << 26), 1 << 27, 1 << 27));
  // The centre covers the 100 x 100 clip with 1-pixel tiles; a few more around its edges.
  EXPECT_GE(dest.calls.size(), 100u * 100u);
  EXPECT_LE(dest.calls.size(), 104u * 104u);
  // The rectangle's corners and edges lie far outside the clip, so only the single centre pixel of
  // the 3 x 3 picture is used as a source.
  for (const Rect& s : dest.blitSources) {
    EXPECT_EQ(s, Rect(1, 1, 1, 1));
  }
  dest.calls.clear();
  // At this size the whole draw is dropped, even the corner piece that would fall at 0,0.
  g.DrawImageNineSlice(&picture, Rect(0, 0, 0x7FFFFFFF, 0x7FFFFFFF));
  EXPECT_TRUE(dest.calls.empty());

  // Floats this large do not fit an int, and C++ leaves such a conversion undefined, so the range
  // has to be handled before any cast.
  g.transX = 1e30f;
  g.transY = -1e30f;
  g.DrawImage(&picture, 0x7FFFFFFF, 0);
  g.FillRect(0, 0, 0x7FFFFFFF, 0x7FFFFFFF);
  LazyTransform t;
  t.Scale(1e30f, 1e30f);
  g.DrawImageTransformed(&picture, t, Rect(0, 0, 3, 3), 0, 0);
  // Searching backwards from position 0 is a prefix test. Only plain blits are ruled out here;
  // fills or stretches may still be logged.
  for (const std::string& call : dest.calls) {
    EXPECT_EQ(call.rfind("blit", 0), std::string::npos) << call;
  }
}
