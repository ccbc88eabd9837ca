/*
 * Creates the Direct3D 7 device on a display's draw surface and brackets drawing in a scene.
 * BindToDisplay takes the window, size and surfaces from the host and goes on to InitDevice, which
 * fills the shared TextureLimits from the device's caps and enumerated formats. BeginFrameScene
 * then sets the base states, and EndFrameScene closes the scene. Failed setup calls pass through
 * CheckD3DResult into D3DErrorText, while a refused render target only raises D3DRenderTargetLost.
 */
#include "render/D3DInterface.h"

#include "render/D3DHost.h"
#include "render/DirectXErrorName.h"

#include <algorithm>

namespace Kivo {

TextureLimitsData TextureLimits;
std::string D3DErrorText;
// Raised when SetRenderTarget fails and lowered by the next BeginFrameScene that gets past that
// call; the other early returns leave it as it was.
bool D3DRenderTargetLost = false;

namespace {
// Where CheckD3DResult leaves its text for the next start: the bound display's application.
D3DHost* gErrorHost = nullptr;
} // namespace

// Puts the limits at 64 x 64 until InitDevice has asked a device. They are process-wide, so a
// second object resets them for the first as well.
D3DInterface::D3DInterface() {
  TextureLimits.MinWidth = TextureLimits.MinHeight = 64;
  TextureLimits.MaxWidth = TextureLimits.MaxHeight = 64;
  TextureLimits.MaxAspect = 1;
}

D3DInterface::~D3DInterface() {
  ReleaseAll3D();
  // Cleared only while it is still this object's host, since another object's BindToDisplay may
  // have replaced it.
  if (gErrorHost == mHost) {
    gErrorHost = nullptr;
  }
}

// Returns true on failure, not on success. Being static, it has no mHost and reaches the
// application through gErrorHost.
bool D3DInterface::CheckD3DResult(const std::string& step, HRESULT result) {
  if (SUCCEEDED(result)) {
    return false;
  }
  D3DErrorText = step + ": " + DirectXErrorName(result);
  if (gErrorHost != nullptr) {
    gErrorHost->WriteRuntimeError(D3DErrorText);
  }
  return true;
}

bool D3DInterface::BindToDisplay(D3DHost* display) {
  D3DErrorText.clear();
  mHost = display;
  // Set before the first checked call below, so that a failure of that call can already be written
  // out.
  gErrorHost = display;
  mDirectDraw7 = display->GetDirectDraw7();
  mSurfaces = display->GetSurfaceServices();
  mWindow = display->GetWindow();
  mTargetWidth = display->GetBufferWidth();
  mTargetHeight = display->GetBufferHeight();
  if (mTargetSurface != nullptr) {
    mSurfaces->Release(mTargetSurface);
    mTargetSurface = nullptr;
  }
  if (CheckD3DResult("Query DrawSurface", display->QueryDrawSurface7(&mTargetSurface))) {
    mTargetSurface = nullptr;
    return false;
  }
  return InitDevice();
}

// Needs mDirectDraw7 and mTargetSurface from BindToDisplay. A failed creation step leaves its
// pointer null, which the scene and state methods test for.
bool D3DInterface::InitDevice() {
  if (mDirectDraw7 == nullptr ||
      CheckD3DResult("QueryInterface IID_IDirect3D7",
                     mDirectDraw7->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&mDirect3D)))) {
    mDirect3D = nullptr;
    return false;
  }
  if (CheckD3DResult("CreateDevice IID_IDirect3DHALDevice",
                     mDirect3D->CreateDevice(IID_IDirect3DHALDevice, mTargetSurface, &mDevice))) {
    mDevice = nullptr;
    return false;
  }
  D3DDEVICEDESC7 caps{};
  if (CheckD3DResult("", mDevice->GetCaps(&caps))) {
    return false;
  }
  TextureLimits.MinWidth = static_cast<int>(caps.dwMinTextureWidth);
  TextureLimits.MinHeight = static_cast<int>(caps.dwMinTextureHeight);
  TextureLimits.MaxWidth = static_cast<int>(caps.dwMaxTextureWidth);
  TextureLimits.MaxHeight = static_cast<int>(caps.dwMaxTextureHeight);
  TextureLimits.MaxAspect = static_cast<int>(caps.dwMaxTextureAspectRatio);
  // A maximum width of 0 is taken as no usable answer. Otherwise sizes are held to 1..1024: a
  // device that reports 0 to 2048 ends up with 1 to 1024.
  if (TextureLimits.MaxWidth == 0) {
    TextureLimits.MinWidth = TextureLimits.MinHeight = 64;
    TextureLimits.MaxWidth = TextureLimits.MaxHeight = 64;
    TextureLimits.MaxAspect = 1;
  } else {
    TextureLimits.MaxWidth = std::min(TextureLimits.MaxWidth, 1024);
    TextureLimits.MaxHeight = std::min(TextureLimits.MaxHeight, 1024);
    TextureLimits.MinWidth = std::max(TextureLimits.MinWidth, 1);
    TextureLimits.MinHeight = std::max(TextureLimits.MinHeight, 1);
    if (TextureLimits.MaxAspect == 0) {
      // 65536 lies above 1024:1, the steepest ratio the capped sizes allow, so an unreported
      // aspect sets no limit in practice.
      TextureLimits.MaxAspect = 65536;
    }
  }
  // The callback only adds bits, so formats of an earlier device would remain if the mask did not
  // start empty.
  TextureLimits.Formats = 0;
  mDevice->EnumTextureFormats(&D3DInterface::OnTextureFormat, nullptr);
  // The palettes carry alpha in their entries, so Palette8 is dropped when the device cannot use
  // palette alpha. This has to follow the enumeration that sets the bit.
  if ((caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) == 0) {
    TextureLimits.Formats &= ~FormatBit(TextureFormat::Palette8);
  }
  // Clear works within the viewport, so the viewport has to be set first.
  SetupViewport();
  mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
  return true;
}

HRESULT D3DInterface::OnTextureFormat(DDPIXELFORMAT* format, void*) {
  if (format != nullptr) {
    // DDPIXELFORMAT is eight DWORDs: size, flags, FourCC, bit count and the four masks.
    const DWORD* words = reinterpret_cast<const DWORD*>(format);
    PixelFormatDesc desc;
    desc.size = words[0];
    desc.flags = words[1];
    desc.fourCC = words[2];
    desc.bitCount = words[3];
    desc.redMask = words[4];
    desc.greenMask = words[5];
    desc.blueMask = words[6];
    desc.alphaMask = words[7];
    TextureLimits.Formats |= ClassifyTextureFormat(desc);
  }
  return D3DENUMRET_OK;
}

void D3DInterface::SetupViewport() {
  int width = 0, height = 0;
  if (mHost != nullptr) {
    mHost->GetClientSize(width, height);
  }
  // A size beyond the draw surface is refused by the device, which keeps the whole target.
  mViewport = {
      0, 0, static_cast<DWORD>(std::max(0, width)), static_cast<DWORD>(std::max(0, height)), -100.0f, 100.0f};
  if (mDevice != nullptr) {
    mDevice->SetViewport(&mViewport);
  }
}

// Returns true when a scene is open, also if an earlier call opened it. A minimised window gives
// false even then, and the open scene still waits for EndFrameScene.
bool D3DInterface::BeginFrameScene() {
  if (mHost != nullptr && mHost->IsWindowMinimized()) {
    return false;
  }
  if (mInScene) {
    return true;
  }
  if (mDevice == nullptr) {
    return false;
  }
  if (FAILED(mDevice->SetRenderTarget(mTargetSurface, 0))) {
    D3DRenderTargetLost = true;
    return false;
  }
  D3DRenderTargetLost = false;
  IDirect3DDevice7* d = mDevice;
  d->BeginScene();
  // SetDrawModeBlend changes the blend factors during drawing, so each new scene starts again from
  // plain alpha blending.
  d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  // Texture alpha is multiplied by vertex alpha, which lets a draw colour fade an image. Clamping
  // keeps edge texels from blending with the opposite edge.
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
  d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_NONE);
  d->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  d->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  d->SetTextureStageState(1, D3DTSS_MIPFILTER, D3DTFP_POINT);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // A disabled colour operation ends the texture cascade, so only stage 0 has effect until this
  // one is switched on.
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  d->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
  d->SetRenderState(D3DRENDERSTATE_DITHERENABLE, FALSE);
  d->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, FALSE);
  d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
  // Without culling, quads whose winding is reversed, as by mirroring, still show.
  d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  mInScene = true;
  return true;
}

void D3DInterface::EndFrameScene(bool keepError) {
  if (!mInScene) {
    return;
  }
  // mDevice is not tested here, so mInScene must not stay true once the device is gone.
  mDevice->EndScene();
  if (!keepError) {
    D3DErrorText.clear();
  }
  mInScene = false;
}

void D3DInterface::SetDrawModeBlend(int drawMode) {
  if (mDevice == nullptr) {
    return;
  }
  mDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  // Mode 0 covers the target by source alpha; any other value adds the alpha-scaled source to what
  // is there.
  mDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, drawMode == 0 ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
}

void D3DInterface::LockDisplay() {
  if (mHost != nullptr) {
    mHost->LockDisplay();
  }
}

void D3DInterface::UnlockDisplay() {
  if (mHost != nullptr) {
    mHost->UnlockDisplay();
  }
}

} // namespace Kivo
