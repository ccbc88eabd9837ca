// The 3D-only operations on the Direct3D screen leave no state behind that changes the next
// draw: a fill after a textured, a wrapped and a dual-texture quad keeps its own colour.
#include "DisplayTestSupport.h"

#include "framework/KivoAppBase.h"
#include "platform/d3d7/D3D7.h"
#include "render/Graphics.h"
#include "render/MemoryImage.h"
#include "scene/sQuad.h"

#include <gtest/gtest.h>

namespace Kivo::test {
namespace {

TEST(Draw3DState, FillsAfterTexturedQuadsKeepTheirColour) {
  SetDesktop(1920, 1080, 32);
  // Made before the display, so that the display lets go of its texture before it goes.
  MemoryImage picture;
  KivoAppBase app;
  app.width = 800;
  app.height = 600;
  DDInterface display(&app);
  HWND window = MakeWindow(0, 0, 800, 600);
  display.mIs3D = true;
  const int code = display.InitDisplay(window, true);
  if (code == DDInterface::RESULT_UNKNOWN) {
    GTEST_SKIP() << display.mErrorText;
  }
  ASSERT_EQ(code, DDInterface::RESULT_OK) << display.mErrorText;
  picture.Create(8, 8);
  for (int i = 0; i < 64; ++i) {
    picture.GetBits()[i] = 0xFFFF0000u;
  }
  picture.NoteBitsChanged();
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1;
  D3DMATRIX projection = identity;
  projection._11 = 2.0f / 800.0f;
  projection._22 = 2.0f / 600.0f;
  const sQuad quad{{{10, 10}, {50, 10}, {50, 50}, {10, 50}}};
  {
    Graphics g(display.GetScreenImage());
    g.SetColor(Color(255, 255, 255));
    g.FillRect(0, 0, 800, 600);
    g.SetImageTinting(true);
    g.Begin3DTransforms(identity, projection, identity);
    g.DrawCellQuad(&picture, quad, 1, 1);
    g.DrawQuadTextureOffset(&picture, quad, 0.5f, 0.0f);
    g.DrawDualTextureQuad(&picture, &picture, quad, 0.0f, 0.0f, 2.0f, 2.0f);
    g.SetColor(Color(0, 0, 255));
    g.FillRect3D(100, 100, 40, 40);
    g.SetColor(Color(255, 255, 255));
    g.DrawCellQuad(&picture, sQuad{{{200, 10}, {240, 10}, {240, 50}, {200, 50}}}, 1, 1);
    g.End3DTransforms();
  }
  ASSERT_TRUE(display.Redraw(nullptr)) << display.mErrorText;
  const Shown shown = ShownIn(window);
  EXPECT_EQ(shown.At(30, 30), 0xFF0000u);
  EXPECT_EQ(shown.At(120, 120), 0x0000FFu);
  EXPECT_EQ(shown.At(220, 30), 0xFF0000u);
  DestroyWindow(window);
}

} // namespace
} // namespace Kivo::test
