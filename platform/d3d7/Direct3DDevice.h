// The HAL device of our Direct3D 7 stand-in: device state, transforms, clipping and the
// viewport in front of the software rasterizer.
#pragma once

#include "platform/d3d7/D3D7.h"
#include "platform/d3d7/Rasterizer.h"
#include "platform/d3d7/SurfaceBridge.h"

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

namespace d3d7 {

class Direct3DDevice final : public IDirect3DDevice7 {
public:
  // Takes a reference to both; fails when the target is not a 16- or 32-bit surface.
  static HRESULT Create(IDirect3D7* owner, IDirectDrawSurface7* target, IDirect3DDevice7** result);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetCaps(D3DDEVICEDESC7* desc) override;
  HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT GetDirect3D(IDirect3D7** result) override;
  HRESULT SetRenderTarget(IDirectDrawSurface7* target, DWORD flags) override;
  HRESULT GetRenderTarget(IDirectDrawSurface7** target) override;
  HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) override;
  HRESULT SetViewport(D3DVIEWPORT7* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT7* viewport) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD count, DWORD flags) override;
  HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** texture) override;
  HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
  HRESULT SetScissorRect(const RECT* rect) override;

  // Drops the converted copies of 16- and 8-bit textures.
  void EvictTextures();

private:
  static constexpr int kStages = 8;
  static constexpr int kRenderStates = 256;

  struct StageValues {
    DWORD values[32] = {};
  };

  struct ConvertedTexture {
    IUnknown* object = nullptr;
    std::uint64_t version = 0;
    std::vector<std::uint32_t> texels;
    RasterTexture raster;
  };

  // A vertex in clip space, before the divide by w.
  struct ClipVertex {
    float x, y, z, w;
    float u[2], v[2];
    float color[4]; // a, r, g, b
  };

  Direct3DDevice(IDirect3D7* owner, IDirectDrawSurface7* target, const D3DSurfaceInfo& info);
  ~Direct3DDevice() override;

  void SetDefaults();
  void ResetViewport();
  bool BuildRasterState(RasterState& state, RasterTexture textures[2]);
  const RasterTexture* ResolveTexture(int stage, RasterTexture& view);
  void DrawTransformedTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
  RasterVertex ToScreen(const ClipVertex& v) const;
  void UseTarget(const D3DSurfaceInfo& info, TargetFormat format);
  void AfterDrawing(const D3DSurfaceInfo& info);
  // Renders the recorded draws.
  void FlushDraws();
  // Whether every texel of a texture used in place has full alpha, kept per version.
  bool IsOpaque(IUnknown* object, std::uint64_t version, const RasterTexture& texture);

  ULONG mRefs = 1;
  IDirect3D7* mOwner;
  IDirectDrawSurface7* mTarget;
  D3DSurfaceInfo mTargetInfo;
  bool mInScene = false;
  D3DVIEWPORT7 mViewport{};
  RECT mScissor{};
  D3DMATRIX mWorld{}, mView{}, mProjection{}, mCombined{};
  bool mCombinedDirty = true;
  DWORD mRenderStates[kRenderStates] = {};
  StageValues mStages[kStages];
  IDirectDrawSurface7* mTextures[kStages] = {};
  IUnknown* mTextureObjects[kStages] = {};
  std::list<ConvertedTexture> mConverted; // most recently used first
  std::size_t mConvertedBytes = 0;
  Rasterizer mRasterizer;
  // The target and its version after the last flush that may be reused.
  IUnknown* mReuseTarget = nullptr;
  std::uint64_t mReuseVersion = 0;
  struct OpaqueEntry {
    std::uint64_t version = 0;
    bool opaque = false;
  };
  std::unordered_map<IUnknown*, OpaqueEntry> mOpaque;
};

} // namespace d3d7
