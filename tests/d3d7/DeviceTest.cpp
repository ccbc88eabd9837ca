/*
 * Drives the Direct3D 7 device, and the Direct3D 8 object that reports the adapter, against
 * surfaces held in plain memory, so results can be read back as bytes. The fixture makes a 64 by
 * 48 target and a device on it; a test then sets states, binds textures, draws, and compares
 * pixels, return codes, reference counts or the recorded calls. The D3D7Test hooks sit outside the
 * device and would carry caps, faults and recordings from one test into another, so they are reset
 * before and after. Surfaces must outlive the device, which keeps references to its target and
 * bound textures.
 */
#include "FakeSurface.h"
#include "platform/d3d7/D3D7.h"
#include "platform/d3d7/D3D8.h"
#include "platform/d3d7/D3DTestHooks.h"
#include "platform/d3d7/Rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>

namespace {

// Matches D3DFVF_TLVERTEX field for field, since the device reads the raw bytes: screen position
// with rhw, two colours, one texture coordinate pair. That is eight 32-bit words, the number the
// recording test counts for one vertex.
struct TLVertex {
  float x, y, z, rhw;
  DWORD diffuse, specular;
  float u, v;
};

// The layout drawn with format 0x242. It has no rhw, so the device runs the position through the
// transform matrices, and it has no specular colour but two coordinate pairs. Field order and size
// must stay in step with that format.
struct Vertex3 {
  float x, y, z;
  DWORD diffuse;
  float u, v, u2, v2;
};

class DeviceTest : public ::testing::Test {
protected:
  FakeSurfaceQueryScope queryScope; // first in, last out
  // The reset comes first so that a fault armed by an earlier test cannot hit the creation calls
  // here. The target has to exist before CreateDevice, which takes a reference to it.
  void SetUp() override {
    D3D7Test::Reset();
    target.reset(FakeSurface::Target32(64, 48));
    ASSERT_EQ(CreateDirect3D7(nullptr, &d3d), S_OK);
    ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target->AsSurface(), &device), D3D_OK);
  }
  // The device goes before the members are destroyed, because it still refers to the surfaces. The
  // null checks cover a SetUp that stopped halfway and the test that releases the device itself.
  void TearDown() override {
    if (device) {
      device->Release();
    }
    if (d3d) {
      d3d->Release();
    }
    D3D7Test::Reset();
  }

  // Draws a rectangle as a strip in the order top left, bottom left, top right, bottom right. That
  // order is counter-clockwise on the screen, so callers that want to see pixels must turn culling
  // off. A failed ASSERT_EQ in here leaves this helper but not the calling test.
  void DrawQuadTL(float x0, float y0, float x1, float y1, float u1, float v1, DWORD color) {
    TLVertex v[4] = {{x0, y0, 0, 1, color, 0, 0, 0},
                     {x0, y1, 0, 1, color, 0, 0, v1},
                     {x1, y0, 0, 1, color, 0, u1, 0},
                     {x1, y1, 0, 1, color, 0, u1, v1}};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, D3DDP_WAIT), D3D_OK);
  }

  // Blends by source alpha, with texture alpha multiplied by diffuse alpha. Clamping matters
  // together with the linear filter: with wrapping, samples near an edge would mix in texels from
  // the opposite edge.
  void SetFrameStates() {
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  }

  // Takes ownership and hands back the plain pointer. The vector may grow and move its
  // unique_ptrs, but the surfaces stay at their addresses, so pointers held by the test or the
  // device remain good.
  FakeSurface* Keep(FakeSurface* surface) {
    surfaces.emplace_back(surface);
    return surface;
  }

  // Destroyed after TearDown has released the device that may still hold them.
  std::vector<std::unique_ptr<FakeSurface>> surfaces;
  std::unique_ptr<FakeSurface> target;
  IDirect3D7* d3d = nullptr;
  IDirect3DDevice7* device = nullptr;
};

} // namespace

TEST_F(DeviceTest, StartsWithDirect3DDefaults) {
  DWORD value = 0;
  // Read from a device on which no state has been set. Note that alpha defaults to SELECTARG1
  // while colour defaults to MODULATE: until a test changes ALPHAOP, the diffuse alpha has no
  // effect on a textured draw.
  const struct {
    D3DRENDERSTATETYPE state;
    DWORD expected;
  } renderStates[] = {{D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},    {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
                      {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO},   {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
                      {D3DRENDERSTATE_ZENABLE, D3DZB_FALSE},       {D3DRENDERSTATE_LIGHTING, TRUE},
                      {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD}};
  for (const auto& c : renderStates) {
    ASSERT_EQ(device->GetRenderState(c.state, &value), D3D_OK);
    EXPECT_EQ(value, c.expected) << c.state;
  }
  // Stage 1 starts disabled, so a draw uses stage 0 alone until a test enables the second one. Its
  // coordinate index defaults to its own stage number, not to 0.
  const struct {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE state;
    DWORD expected;
  } stageStates[] = {{0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                     {0, D3DTSS_COLORARG1, D3DTA_TEXTURE}, {0, D3DTSS_COLORARG2, D3DTA_CURRENT},
                     {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
                     {1, D3DTSS_TEXCOORDINDEX, 1},         {0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
                     {0, D3DTSS_MAGFILTER, D3DTFG_POINT},  {0, D3DTSS_MIPFILTER, D3DTFP_NONE}};
  for (const auto& c : stageStates) {
    ASSERT_EQ(device->GetTextureStageState(c.stage, c.state, &value), D3D_OK);
    EXPECT_EQ(value, c.expected) << c.stage << " " << c.state;
  }
  D3DMATRIX m;
  ASSERT_EQ(device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &m), D3D_OK);
  EXPECT_EQ(m._11, 1.0f);
  EXPECT_EQ(m._12, 0.0f);
  EXPECT_EQ(m._44, 1.0f);
  // The viewport is taken from the size of the target given to CreateDevice, without any
  // SetViewport call.
  D3DVIEWPORT7 vp;
  ASSERT_EQ(device->GetViewport(&vp), D3D_OK);
  EXPECT_EQ(vp.dwWidth, 64u);
  EXPECT_EQ(vp.dwHeight, 48u);
}

TEST_F(DeviceTest, CapsAndTextureFormatsLetTheEngineRun) {
  D3DDEVICEDESC7 caps{};
  ASSERT_EQ(device->GetCaps(&caps), D3D_OK);
  EXPECT_TRUE(caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE);
  EXPECT_GE(caps.dwMaxTextureWidth, 1024u);
  EXPECT_EQ(caps.dwMinTextureWidth, 1u);
  struct Seen {
    std::vector<std::vector<DWORD>> formats;
  } seen;
  // The callback is a plain function pointer, so the lambda may not capture; the list travels
  // through the context pointer instead.
  auto callback = [](DDPIXELFORMAT* format, void* context) -> HRESULT {
    // A DDPIXELFORMAT is eight DWORDs: size, flags, four-character code, bit count and four
    // channel masks. Copying them into a vector lets whole formats be compared, with the bit count
    // at index 3.
    const DWORD* words = reinterpret_cast<const DWORD*>(format);
    static_cast<Seen*>(context)->formats.push_back(std::vector<DWORD>(words, words + 8));
    return D3DENUMRET_OK;
  };
  ASSERT_EQ(device->EnumTextureFormats(callback, &seen), D3D_OK);
  // The comparison is ordered, so the order of enumeration is checked along with the content: 32
  // bits with alpha, 4 bits per channel, 5-6-5 without alpha, and 8-bit palette.
  const std::vector<std::vector<DWORD>> expected = {
      {32, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
      {32, 0x41, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
      {32, 0x40, 0, 16, 0xF800, 0x07E0, 0x001F, 0},
      {32, 0x60, 0, 8, 0, 0, 0, 0},
  };
  EXPECT_EQ(seen.formats, expected);

  // Tests can make devices report other limits and formats.
  D3DDEVICEDESC7 small = D3D7Test::DefaultCaps();
  // Zero must come back as zero and not be replaced by a default limit. The hook is set after the
  // device was made, so the device has to look the caps up when asked.
  small.dwMaxTextureWidth = 0;
  D3D7Test::SetCaps(small);
  D3D7Test::SetTextureFormats({{0x41, 16, 0x0F00, 0x00F0, 0x000F, 0xF000}});
  // The callback appends, so without this the formats of the first enumeration would still be
  // counted.
  seen.formats.clear();
  ASSERT_EQ(device->GetCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.dwMaxTextureWidth, 0u);
  ASSERT_EQ(device->EnumTextureFormats(callback, &seen), D3D_OK);
  ASSERT_EQ(seen.formats.size(), 1u);
  EXPECT_EQ(seen.formats[0][3], 16u);
}

TEST_F(DeviceTest, TexturesOfEveryFormatDrawThroughTheTransformedAndLitPath) {
  SetFrameStates();
  FakeSurface* argb = Keep(FakeSurface::Texture32(4, 4));
  FakeSurface* a4 = Keep(new FakeSurface(4, 4, 16, kD3DPixelRGB | kD3DPixelAlpha, 0x0F00, 0x00F0, 0x000F,
                                         0xF000, kD3DCapsTexture));
  FakeSurface* r5 = Keep(new FakeSurface(4, 4, 16, kD3DPixelRGB, 0xF800, 0x07E0, 0x001F, 0, kD3DCapsTexture));
  FakeSurface* p8 =
      Keep(new FakeSurface(4, 4, 8, kD3DPixelRGB | kD3DPixelPalette8, 0, 0, 0, 0, kD3DCapsTexture));
  // Each texture gets one marked texel at column 1, row 2, the one that lands on the target pixel
  // checked below.
  argb->SetPixel32(1, 2, 0xFF123456);
  // A 4-bit channel n widens to n * 17, so F, 8, C, 4 become FF, 88, CC, 44.
  a4->SetPixel16(1, 2, 0xF8C4); // alpha 15, red 8, green 12, blue 4
  // Widening repeats the high bits in the low ones: 5-bit 31 gives 255, 6-bit 32 gives 128 + 2 =
  // 0x82, and 5-bit 1 gives 8. The format has no alpha, so the result counts as opaque:
  // 0xFFFF8208.
  r5->SetPixel16(1, 2, (31 << 11) | (32 << 5) | 1);
  p8->palette.assign(256, 0xFF000000);
  p8->palette[7] = 0xFFA0B0C0;
  // One byte per texel, found through the pitch: 4 bytes of pixels plus 8 of padding make 12, so
  // the index goes to byte 2 * 12 + 1 = 25.
  p8->memory[2 * p8->info.pitch + 1] = 7;
  const struct {
    FakeSurface* texture;
    std::uint32_t expected;
  } cases[] = {{argb, 0xFF123456}, {a4, 0xFF88CC44}, {r5, 0xFFFF8208}, {p8, 0xFFA0B0C0}};
  for (const auto& c : cases) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->SetTexture(0, c.texture->AsSurface()), D3D_OK);
    // Pixel centres lie on whole coordinates, so the edges at 9.5 and 13.5 cover pixels 10 to 13.
    // At pixel (11, 22) the coordinates are 1.5 / 4 and 2.5 / 4, the exact centre of texel (1, 2),
    // so linear filtering returns that texel unmixed.
    DrawQuadTL(9.5f, 19.5f, 13.5f, 23.5f, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(target->Pixel32(11, 22), c.expected) << std::hex << c.expected;
    EXPECT_EQ(target->Pixel32(9, 19), 0xFF000000u);
  }
  // A changed 16-bit texture is converted again.
  ASSERT_EQ(device->SetTexture(0, r5->AsSurface()), D3D_OK);
  // The texel changes after SetTexture, so the device has to notice it at the draw and not just
  // when a texture is bound. SetPixel16 moves the surface's version.
  r5->SetPixel16(1, 2, 0x001F);
  DrawQuadTL(9.5f, 19.5f, 13.5f, 23.5f, 1, 1, 0xFFFFFFFF);
  EXPECT_EQ(target->Pixel32(11, 22), 0xFF0000FFu);
  ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
}

TEST_F(DeviceTest, BlendChecksOfTheHardwareTestGiveTheirColours) {
  FakeSurface* tex = Keep(FakeSurface::Texture32(8, 8));
  auto fill = [&](std::uint32_t c) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        tex->SetPixel32(x, y, c);
      }
    }
  };
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetTexture(0, tex->AsSurface());
  // Default ALPHAOP SELECTARG1: the texture's alpha, not the diffuse's.
  fill(0xFF0000FF);
  // From -0.5 to 7.5 the eight texels fall one to one on pixels 0 to 7. This first draw lays down
  // opaque blue for the next one to blend over.
  DrawQuadTL(-0.5f, -0.5f, 7.5f, 7.5f, 1, 1, 0xFFFFFFFF);
  fill(0x80FF0000);
  // With the texel's alpha 0x80, red gives 255 * 128 / 255 = 0x80 and the blue below keeps 255 *
  // 127 / 255 = 0x7F. Had the diffuse alpha 0x20 been used, red would be only 0x20. The mask
  // leaves the target's top byte out of the check.
  DrawQuadTL(-0.5f, -0.5f, 7.5f, 7.5f, 1, 1, 0x20FFFFFF);
  EXPECT_EQ(target->Pixel32(3, 3) & 0xFFFFFF, 0x80007Fu);
  // With MODULATE the diffuse alpha halves an opaque texel.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  fill(0xFF0000FF);
  DrawQuadTL(-0.5f, -0.5f, 7.5f, 7.5f, 1, 1, 0xFFFFFFFF);
  fill(0xFFFF0000);
  DrawQuadTL(-0.5f, -0.5f, 7.5f, 7.5f, 1, 1, 0x80FFFFFF);
  EXPECT_EQ(target->Pixel32(3, 3) & 0xFFFFFF, 0x80007Fu);
  // Additive.
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  fill(0xFF404040);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040, 1.0f, 0);
  // Source alpha is 255, so the full 0x40 is added to the 0x40 already there: 0x80 in each
  // channel.
  DrawQuadTL(-0.5f, -0.5f, 7.5f, 7.5f, 1, 1, 0xFFFFFFFF);
  EXPECT_EQ(target->Pixel32(3, 3) & 0xFFFFFF, 0x808080u);
}

TEST_F(DeviceTest, ProjectedPathMapsTheCentredSpaceAndClipsAtTheNearPlane) {
  SetFrameStates();
  FakeSurface* tex = Keep(FakeSurface::Texture32(8, 8));
  // A fixed seed repeats the same texels on each run. Random colours make a picture shifted by one
  // pixel or turned over fail the comparison.
  std::mt19937 rng(5);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      tex->SetPixel32(x, y, static_cast<std::uint32_t>(rng()) | 0xFF000000u);
    }
  }
  // w = z, and x, y scaled so that depth 1 is one unit per pixel around the centre.
  D3DMATRIX proj{};
  // Vectors are rows, so clip x is x * 2 / 64 and w equals z. At depth 1, one unit of x is 2 / 64
  // of the clip range, which is one of the 64 pixels. Clip z is (z - 0.5) / 99, which puts the
  // near plane at z = 0.5.
  proj._11 = 2.0f / 64;
  proj._22 = 2.0f / 48;
  proj._33 = 1.0f / 99;
  proj._34 = 1.0f;
  proj._43 = -0.5f / 99;
  ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj), D3D_OK);
  device->SetTexture(0, tex->AsSurface());
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // Screen (10, 5) to (18, 13), as the 3D-only operations build it: y up, half a pixel off.
  auto at = [](float sx, float sy, float z, float u, float v) {
    // For screen (10, 5) this gives x = -22.5 and y = 19.5, which project back to 32 - 22.5 = 9.5
    // and 24 - 19.5 = 4.5. The edges thus lie half a pixel before the first covered pixel, as in
    // the pretransformed quads.
    return Vertex3{sx - 32 - 0.5f, 24 - (sy - 0.5f), z, 0xFFFFFFFF, u, v, 0, 0};
  };
  Vertex3 quad[4] = {at(10, 13, 1, 0, 1), at(10, 5, 1, 0, 0), at(18, 13, 1, 1, 1), at(18, 5, 1, 1, 0)};
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x242, quad, 4, 0), D3D_OK);
  for (int y = 5; y < 13; ++y) {
    for (int x = 10; x < 18; ++x) {
      // Texel and pixel centres coincide, so equality is exact in spite of the linear filter.
      ASSERT_EQ(target->Pixel32(x, y), tex->Pixel32(x - 10, y - 5)) << x << "," << y;
    }
  }
  EXPECT_EQ(target->Pixel32(9, 5), 0xFF000000u);
  EXPECT_EQ(target->Pixel32(18, 12), 0xFF000000u);

  // A triangle reaching behind the eye keeps only its part in front of the near plane.
  device->SetTexture(0, nullptr);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // The edges to the vertex at z = -5 are cut at z = 0.5, a fraction 1.5 / 7 of the way. The left
  // cut is at x = -15.7, y = -11.4, which projects to about (0.6, 46.9), while the base at z = 2
  // projects to x 22 to 42 at y = 34. What remains is a band of some 530 pixels.
  Vertex3 tri[3] = {{-20, -20, 2, 0xFFFF0000, 0, 0, 0, 0},
                    {20, -20, 2, 0xFFFF0000, 0, 0, 0, 0},
                    {0, 20, -5, 0xFFFF0000, 0, 0, 0, 0}};
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x242, tri, 3, 0), D3D_OK);
  int red = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      red += target->Pixel32(x, y) == 0xFFFF0000u;
    }
  }
  // Loose bounds on purpose: they tell a clipped triangle from one that vanished or flooded the
  // target, without fixing the rounding along the edges.
  EXPECT_GT(red, 100);
  EXPECT_LT(red, 64 * 48);
  // Wholly behind: nothing.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  for (Vertex3& v : tri) {
    // With w = -1, a plain division would mirror the triangle through the centre and paint pixel
    // (32, 24). That pixel staying black shows that clipping comes before the division. Drawing
    // nothing still counts as success.
    v.z = -1;
  }
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x242, tri, 3, 0), D3D_OK);
  EXPECT_EQ(target->Pixel32(32, 24), 0xFF000000u);
}

TEST_F(DeviceTest, ViewportLimitsDrawingAndRefusesToLeaveTheTarget) {
  D3DVIEWPORT7 big{0, 0, 800, 600, -100, 100};
  // A viewport larger than the target fails as a whole and leaves the previous one in place, which
  // the 64 read back below confirms.
  EXPECT_EQ(device->SetViewport(&big), DDERR_INVALIDPARAMS);
  D3DVIEWPORT7 vp{};
  device->GetViewport(&vp);
  EXPECT_EQ(vp.dwWidth, 64u);
  // Origin 8 and size 16 give pixels 8 to 23 in both directions; 24 is the first one outside.
  D3DVIEWPORT7 part{8, 8, 16, 16, -100, 100};
  ASSERT_EQ(device->SetViewport(&part), D3D_OK);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  // Clear obeys the viewport even when no rectangles are given, so pixels 7 and 24 keep the zero
  // of fresh memory.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  EXPECT_EQ(target->Pixel32(8, 8), 0xFF00FF00u);
  EXPECT_EQ(target->Pixel32(7, 8), 0u);
  EXPECT_EQ(target->Pixel32(24, 23), 0u);
  // Pretransformed vertices are not moved by the viewport but are still cut to it. This quad
  // reaches past the target on all sides, yet pixel (24, 24) stays untouched.
  DrawQuadTL(-100, -100, 100, 100, 1, 1, 0xFFFF0000);
  EXPECT_EQ(target->Pixel32(23, 23), 0xFFFF0000u);
  EXPECT_EQ(target->Pixel32(24, 24), 0u);
  // The target was given no depth buffer, so asking for its clear is an error.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0),
            D3DERR_ZBUFFER_NOTPRESENT);
}

TEST_F(DeviceTest, ConvertedCopiesOfDroppedTexturesAreFreed) {
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  auto r5 = [&] {
    return Keep(new FakeSurface(4, 4, 16, kD3DPixelRGB, 0xF800, 0x07E0, 0x001F, 0, kD3DCapsTexture));
  };
  FakeSurface* first = r5();
  device->SetTexture(0, first->AsSurface());
  // The 5-6-5 texels are converted for drawing, and the converted copy keeps its own reference to
  // the surface even after stage 0 lets go.
  DrawQuadTL(0, 0, 4, 4, 1, 1, 0xFFFFFFFF);
  device->SetTexture(0, nullptr);
  EXPECT_EQ(first->refs, 2); // the owner and the converted copy
  // Leaves the converted copy as the sole holder, with a count of 1. Release on a fake does not
  // delete it, so the count can still be read once it reaches 0.
  first->Release();          // the owner lets go
  FakeSurface* second = r5();
  device->SetTexture(0, second->AsSurface());
  // Drawing with another converted texture is the point by which the copy of the abandoned one
  // must have been dropped.
  DrawQuadTL(0, 0, 4, 4, 1, 1, 0xFFFFFFFF);
  EXPECT_EQ(first->refs, 0);
  EXPECT_EQ(second->refs, 3); // owner, stage 0, converted copy
  device->SetTexture(0, nullptr);
}

TEST_F(DeviceTest, DrawingIntoTheTargetMovesItsVersion) {
  const std::uint64_t start = target->info.version;
  // The memory is already zero, so this clear changes no byte. The version counts writes, not
  // differences.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  EXPECT_GT(target->info.version, start);
  const std::uint64_t cleared = target->info.version;
  // Default culling drops this strip, so here too the version is expected to move for the draw
  // itself and not for changed pixels.
  DrawQuadTL(0, 0, 4, 4, 1, 1, 0xFFFFFFFF);
  EXPECT_GT(target->info.version, cleared);
}

TEST_F(DeviceTest, CullingAndStripWinding) {
  // The first triangle covers (2, 2), the second (8, 8), with the line x + y = 10 between them. In
  // a strip the second triangle has the reverse vertex order, here clockwise, so its winding must
  // be flipped before culling; otherwise (8, 8) would survive the first draw.
  const TLVertex ccw[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                           {0, 10, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                           {10, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                           {10, 10, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
  // With the colour stage disabled, the diffuse white reaches the target without a texture.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
  // The engine's strip order is counter-clockwise on the screen: the default cull removes it.
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, const_cast<TLVertex*>(ccw), 4, 0);
  EXPECT_EQ(target->Pixel32(2, 2), 0u);
  EXPECT_EQ(target->Pixel32(8, 8), 0u);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, const_cast<TLVertex*>(ccw), 4, 0);
  EXPECT_EQ(target->Pixel32(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(target->Pixel32(8, 8), 0xFFFFFFFFu);
}

TEST_F(DeviceTest, SecondStageSelectsItsTextureAndModulatesAlpha) {
  SetFrameStates();
  // Blending would use up the computed alpha; without it, the alpha is written to the target and
  // can be checked.
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  FakeSurface* first = Keep(FakeSurface::Texture32(2, 2));
  FakeSurface* second = Keep(FakeSurface::Texture32(2, 2));
  // Both textures are one flat colour, so the result does not depend on which coordinates the
  // second stage samples with.
  for (int i = 0; i < 4; ++i) {
    first->SetPixel32(i % 2, i / 2, 0x80FF0000);
    second->SetPixel32(i % 2, i / 2, 0x8000FF00);
  }
  device->SetTexture(0, first->AsSurface());
  device->SetTexture(1, second->AsSurface());
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  const TLVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                            {-0.5f, 3.5f, 0, 1, 0xFFFFFFFF, 0, 0, 1},
                            {3.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 1, 0},
                            {3.5f, 3.5f, 0, 1, 0xFFFFFFFF, 0, 1, 1}};
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, const_cast<TLVertex*>(quad), 4, 0);
  // Colour of the second texture, alpha 0x80 * 0x80 / 255.
  EXPECT_EQ(target->Pixel32(1, 1), 0x4000FF00u);
}

TEST_F(DeviceTest, FaultsAndRecordingCoverEveryNamedCall) {
  D3D7Test::SetRecording(true);
  // The last two arguments let one call through and then fail one: of the three draws below the
  // first succeeds, the second fails and the third succeeds.
  D3D7Test::FailCall("DrawPrimitive", DDERR_SURFACELOST, 1, 1);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  TLVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFF0000FF, 0, 0, 0},
                      {-0.5f, 1.5f, 0, 1, 0xFF0000FF, 0, 0, 1},
                      {1.5f, -0.5f, 0, 1, 0xFF0000FF, 0, 1, 0},
                      {1.5f, 1.5f, 0, 1, 0xFF0000FF, 0, 1, 1}};
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
  // Wipes the first draw so that anything painted by the failing call would show. The size stays
  // the same, so the buffer is not reallocated and the surface's pointer to it stays valid.
  target->memory.assign(target->memory.size(), 0);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), DDERR_SURFACELOST);
  EXPECT_EQ(target->Pixel32(0, 0), 0u); // the failing call drew nothing
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
  EXPECT_EQ(target->Pixel32(0, 0), 0xFF0000FFu);
  const auto calls = D3D7Test::Calls();
  // The failing draw is recorded as well, which is why the name appears three times.
  const std::vector<std::string> names = {"SetTextureStageState", "SetRenderState", "DrawPrimitive",
                                          "DrawPrimitive", "DrawPrimitive"};
  EXPECT_EQ(D3D7Test::CallNames(), names);
  // Index 2 is the first draw, after two state calls. The arguments are type, format, vertex count
  // and flags; the vertex pointer is left out and the data recorded separately.
  ASSERT_EQ(calls[2].args, (std::vector<std::uint32_t>{D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, 4, 0}));
  // Four vertices of eight words each. Words 8 and 9 are therefore x and y of the second vertex.
  ASSERT_EQ(calls[2].vertices.size(), 32u);
  EXPECT_EQ(calls[2].vertices[8], -0.5f);
  EXPECT_EQ(calls[2].vertices[9], 1.5f);

  // A success result makes the call a silent no-op; faults work for every method by name.
  D3D7Test::FailCall("SetRenderState", D3D_OK);
  EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW), D3D_OK);
  DWORD cull = 0;
  device->GetRenderState(D3DRENDERSTATE_CULLMODE, &cull);
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_NONE));
  const struct {
    const char* name;
    std::function<HRESULT()> call;
  } failing[] = {
      {"BeginScene", [&] { return device->BeginScene(); }},
      {"EndScene", [&] { return device->EndScene(); }},
      {"SetRenderTarget", [&] { return device->SetRenderTarget(target->AsSurface(), 0); }},
      {"Clear", [&] { return device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0); }},
      {"SetTexture", [&] { return device->SetTexture(0, nullptr); }},
      {"GetCaps",
       [&] {
         D3DDEVICEDESC7 d;
         return device->GetCaps(&d);
       }},
      {"EnumTextureFormats",
       [&] {
         return device->EnumTextureFormats([](DDPIXELFORMAT*, void*) -> HRESULT { return 1; }, nullptr);
       }},
      {"CreateDevice",
       [&] {
         IDirect3DDevice7* other = nullptr;
         return d3d->CreateDevice(IID_IDirect3DHALDevice, target->AsSurface(), &other);
       }},
  };
  for (const auto& f : failing) {
    // Armed right before its call and good for one use, so a fault cannot spill over into the next
    // entry. The injected result must win over the method's own checks: EndScene runs here with no
    // scene open and still has to give D3DERR_INVALIDCALL.
    D3D7Test::FailCall(f.name, D3DERR_INVALIDCALL, 0, 1);
    EXPECT_EQ(f.call(), D3DERR_INVALIDCALL) << f.name;
  }
  IDirect3D7* other = nullptr;
  // The name includes the interface asked for, so creation can be made to fail at that step. The
  // caller's pointer must then stay null.
  D3D7Test::FailCall("QueryInterface IID_IDirect3D7", E_NOINTERFACE, 0, 1);
  EXPECT_EQ(CreateDirect3D7(nullptr, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
}

TEST_F(DeviceTest, ScenesReferencesAndBadArguments) {
  EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
  EXPECT_EQ(device->EndScene(), D3D_OK);
  FakeSurface* tex = Keep(FakeSurface::Texture32(4, 4));
  const int before = tex->refs;
  // Binding to a stage adds one reference, even to stage 1 while that stage is disabled. The
  // target's count of 2 is its owner and the device.
  device->SetTexture(1, tex->AsSurface());
  EXPECT_EQ(tex->refs, before + 1);
  EXPECT_EQ(target->refs, 2);
  // A plain surface is no texture; unknown vertex formats and states are refused.
  EXPECT_EQ(device->SetTexture(0, target->AsSurface()), DDERR_INVALIDPARAMS);
  TLVertex v[3] = {};
  // One bit away from D3DFVF_TLVERTEX, which is 0x1C4, so formats have to match exactly.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x1C5, v, 3, 0), D3DERR_INVALIDVERTEXFORMAT);
  // Features the device does not draw are refused when requested, each with the code asserted
  // here, rather than accepted and drawn wrongly.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, v, 3, 0), DDERR_UNSUPPORTED);
  EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD), D3DERR_UNSUPPORTEDCOLOROPERATION);
  EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_DESTCOLOR), DDERR_INVALIDPARAMS);
  FakeSurface* eight = Keep(new FakeSurface(4, 4, 8, kD3DPixelRGB | kD3DPixelPalette8, 0, 0, 0, 0, 0));
  IDirect3DDevice7* other = nullptr;
  EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, eight->AsSurface(), &other), DDERR_INVALIDPIXELFORMAT);
  // A valid identifier, but of an interface and not of a device type.
  EXPECT_EQ(d3d->CreateDevice(IID_IDirect3D7, target->AsSurface(), &other), DDERR_INVALIDPARAMS);
  // The last release has to give back the texture still bound to stage 1 as well as the target.
  // Clearing the pointer afterwards keeps TearDown from releasing the device a second time.
  device->Release();
  device = nullptr;
  EXPECT_EQ(tex->refs, before);
  EXPECT_EQ(target->refs, 1);
}

TEST(Direct3D8, AdapterIdentityNamesAnExistingDriverFile) {
  D3D7Test::Reset();
  // An SDK version other than the expected one gives a null pointer, as there is no result code to
  // return.
  EXPECT_EQ(Direct3DCreate8(120), nullptr);
  IDirect3D8* d3d8 = Direct3DCreate8(D3D_SDK_VERSION_8);
  ASSERT_NE(d3d8, nullptr);
  D3DADAPTER_IDENTIFIER8 id;
  ASSERT_EQ(d3d8->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
  EXPECT_TRUE(std::filesystem::exists(id.Driver)) << id.Driver;
  EXPECT_NE(std::string(id.Description), "");
  // Asking twice must give the same identifier, so that it can be used to recognise the adapter
  // again.
  D3DADAPTER_IDENTIFIER8 again;
  d3d8->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &again);
  EXPECT_TRUE(id.DeviceIdentifier == again.DeviceIdentifier);
  // Adapter 0 is accepted and 1 is out of range.
  EXPECT_EQ(d3d8->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);
  D3D7Test::FailCall("GetAdapterIdentifier", DDERR_GENERIC, 0, 1);
  EXPECT_EQ(d3d8->GetAdapterIdentifier(0, 0, &id), DDERR_GENERIC);
  d3d8->Release();
  D3D7Test::FailCall("Direct3DCreate8", E_FAIL, 0, 1);
  EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION_8), nullptr);
  D3D7Test::Reset();
}

namespace {

// A scene drawn into a surface whose owner renders pending draws before it reads: with several
// threads the draws wait for the end of the scene, or for DirectDraw's flush, and then give the
// pixels of one thread drawing at once.
TEST_F(DeviceTest, DeferredScenesGiveThePixelsOfImmediateDrawing) {
  FakeSurface* texture = Keep(FakeSurface::Texture32(32, 32));
  for (int i = 0; i < 32 * 32; ++i) {
    // The multiplication wraps at 32 bits and the shift leaves 24 of them, so colours vary from
    // texel to texel while alpha is exactly 0x80. Half-transparent texels make the order of the
    // draws visible.
    texture->SetPixel32(i % 32, i / 32, 0x80000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8));
  }
  auto drawScene = [&] {
    // Needed on each run, because the scene below leaves DESTBLEND at ONE and the next run would
    // otherwise start additive.
    SetFrameStates();
    device->SetTexture(0, texture->AsSurface());
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    DrawQuadTL(2.3f, 1.7f, 50.2f, 40.9f, 1, 1, 0xFFFFFFFF);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    DrawQuadTL(20, 10, 63, 47, 2, 1, 0xC0FF8040);
    D3DRECT band{0, 30, 64, 33};
    // A clear in the middle must keep its place among the waiting draws: it covers rows 30 to 32
    // of the earlier quads, and the last quad blends over it.
    device->Clear(1, &band, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    DrawQuadTL(-5, 25, 30, 60, 1, 1, 0xFFFFFFFF);
  };
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  drawScene();
  ASSERT_EQ(device->EndScene(), D3D_OK);
  // The reference picture. Comparing the whole buffer also checks that the padding at the end of
  // each row stays untouched.
  const std::vector<std::uint8_t> immediate = target->memory;

  target->info.flushesPendingDraws = true;
  for (int threads : {1, 4}) {
    d3d7::SetRasterThreads(threads);
    std::fill(target->memory.begin(), target->memory.end(), 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    drawScene();
    // Pixel32 reads the memory directly and triggers no flush. The scene's clear alone would make
    // this pixel nonzero, so 0 means that nothing has been rendered yet.
    EXPECT_EQ(target->Pixel32(30, 20), 0u) << "the scene's draws wait";
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(target->memory, immediate) << threads << " threads";
  }

  // DirectDraw's flush renders them in the middle of a scene, on the drawing thread only.
  std::fill(target->memory.begin(), target->memory.end(), 0);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  drawScene();
  // Waiting draws belong to the thread that issued them, so a flush from another thread must leave
  // them alone.
  std::thread other([] { FlushPendingD3DDraws(); });
  other.join();
  EXPECT_EQ(target->Pixel32(30, 20), 0u);
  FlushPendingD3DDraws();
  EXPECT_EQ(target->memory, immediate);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(target->memory, immediate);
  // The thread count is not part of the device and would stay at 4 for later tests.
  d3d7::SetRasterThreads(0);
  device->SetTexture(0, nullptr);
}

} // namespace
