/*
 * Draws system font text onto a 3D display's screen image and onto an ordinary image, and watches
 * the Direct3D scene. Text for the screen must end the open scene first, while text for another
 * image must leave it open. The error text is global, so it is planted before drawing and cleared
 * at the end.
 */
#include "DisplayTestSupport.h"

#include "render/D3DInterface.h"
#include "render/Graphics.h"
#include "render/SysFont.h"

namespace Kivo::test {
namespace {

TEST(SysFontScreen, TextOnThe3DScreenClosesTheSceneAndKeepsTheFramesError) {
  SetDesktop(1920, 1080, 32);
  FakeApp app;
  HWND window = MakeWindow(100, 80, 640, 480);
  {
    DDInterface display(&app);
    display.mIs3D = true;
    ASSERT_EQ(display.InitDisplay(window, true), DDInterface::RESULT_OK);
    ASSERT_TRUE(display.mIs3D);
    ASSERT_NE(display.GetScreenImage(), nullptr);
    ASSERT_TRUE(display.mD3D->BeginFrameScene());
    ASSERT_TRUE(display.mD3D->mInScene);
    // Planted as a marker: closing the scene on behalf of the text must neither clear nor replace
    // an error already recorded.
    D3DErrorText = "DrawPrimitive: DDERR_GENERIC";

    SysFont font("Tahoma", 8);
    Graphics g(display.GetScreenImage());
    font.DrawString(&g, 10, 20, "FPS 60", Color(255, 255, 255, 255), g.clipRect);
    EXPECT_FALSE(display.mD3D->mInScene);
    EXPECT_EQ(D3DErrorText, "DrawPrimitive: DDERR_GENERIC");

    // Off the screen image the scene stays open.
    ASSERT_TRUE(display.mD3D->BeginFrameScene());
    DDImage other(&display);
    other.Create(64, 32);
    Graphics h(&other);
    font.DrawString(&h, 0, 20, "x", Color(255, 255, 255, 255), h.clipRect);
    EXPECT_TRUE(display.mD3D->mInScene);
    display.mD3D->EndFrameScene();
    D3DErrorText.clear();
  }
  DestroyWindow(window);
}

} // namespace
} // namespace Kivo::test
