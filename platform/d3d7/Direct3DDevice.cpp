/*
 * Turns Direct3D 7 device calls into work for a software rasterizer. The setters check and store
 * state; DrawPrimitive reads the vertices, builds a raster state from what is stored, and sends
 * triangles on, clipping those that still need the matrices. Surfaces are queried again for each
 * draw, and textures in other layouts are converted into cached copies. Draws may be held back
 * until the scene ends, so whatever changes the target or frees texel copies must call FlushDraws
 * first. Nearly every method starts with Enter, which records the call and may make it fail.
 */
#include "platform/d3d7/Direct3DDevice.h"

#include "platform/d3d7/D3DTestHooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d7 {

namespace {

// Converted texture copies kept for re-use; the least recently used go first.
constexpr std::size_t kConvertedBudget = 48u << 20;
// Clip-space guard band: x and y up to this many viewport half-sizes beyond the edge.
constexpr float kGuardFactor = 8.0f;

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Multiplies as for row vectors, so the left matrix is applied first: world times view times
// projection takes a point through them in that order. Both matrices are read as 16 consecutive
// floats, row by row.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  const float* x = &a._11;
  const float* y = &b._11;
  D3DMATRIX r{};
  float* o = &r._11;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) {
        sum += x[i * 4 + k] * y[k * 4 + j];
      }
      o[i * 4 + j] = sum;
    }
  }
  return r;
}

// Records the call and reports whether a test wants it to fail.
bool Enter(const char* name, std::vector<std::uint32_t> args, HRESULT* result, const void* vertices = nullptr,
           std::size_t floats = 0) {
  // Recording comes before the fault check, so a call that is made to fail still appears in the
  // record.
  if (Recording()) {
    D3D7Test::Call call{name, std::move(args), {}};
    if (vertices != nullptr) {
      call.vertices.resize(floats);
      std::memcpy(call.vertices.data(), vertices, floats * sizeof(float));
    }
    Record(std::move(call));
  }
  return InjectedFault(name, result);
}

// Keeps the exact bits of a float for the integer argument list: 1.0 becomes 0x3F800000.
std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Accepts a target only if its masks match one of three layouts exactly. On false, format is left
// unwritten.
bool TargetFormatOf(const D3DSurfaceInfo& info, TargetFormat* format) {
  if ((info.pixelFlags & kD3DPixelRGB) == 0) {
    return false;
  }
  if (info.bitCount == 32 && info.redMask == 0x00FF0000 && info.greenMask == 0x0000FF00 &&
      info.blueMask == 0xFF) {
    *format = TargetFormat::X8R8G8B8;
    return true;
  }
  if (info.bitCount == 16 && info.redMask == 0xF800 && info.greenMask == 0x07E0 && info.blueMask == 0x1F) {
    *format = TargetFormat::R5G6B5;
    return true;
  }
  if (info.bitCount == 16 && info.redMask == 0x7C00 && info.greenMask == 0x03E0 && info.blueMask == 0x1F) {
    *format = TargetFormat::X1R5G5B5;
    return true;
  }
  return false;
}

// Expands a channel of `bits` bits at `shift` to 8 bits by replicating its top bits.
std::uint32_t Expand(std::uint32_t pixel, DWORD mask) {
  // An absent channel counts as full, which makes a texture without alpha bits opaque.
  if (mask == 0) {
    return 255;
  }
  int shift = 0;
  while (((mask >> shift) & 1) == 0) {
    ++shift;
  }
  int bits = 0;
  while (((mask >> (shift + bits)) & 1) != 0 && shift + bits < 32) {
    ++bits;
  }
  std::uint32_t v = (pixel & mask) >> shift;
  // Wider channels keep their top 8 bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
  if (bits >= 8) {
    return v >> (bits - 8);
  }
  // Repeats the value until at least 8 bits are filled, then drops the surplus. The 5-bit value 22
  // becomes 22 * 32 + 22 = 726 in 10 bits, and 726 >> 2 is 181. Full stays full: 31 gives 255.
  std::uint32_t out = 0;
  int filled = 0;
  while (filled < 8) {
    out = (out << bits) | v;
    filled += bits;
  }
  return out >> (filled - 8);
}

// The default case serves D3DTOP_DISABLE, since SetTextureStageState lets nothing else through.
TexOp ToTexOp(DWORD op) {
  switch (op) {
  case D3DTOP_SELECTARG1:
    return TexOp::SelectArg1;
  case D3DTOP_SELECTARG2:
    return TexOp::SelectArg2;
  case D3DTOP_MODULATE:
    return TexOp::Modulate;
  default:
    return TexOp::Disable;
  }
}

TexArg ToTexArg(DWORD arg) {
  switch (arg & D3DTA_SELECTMASK) {
  case D3DTA_DIFFUSE:
    return TexArg::Diffuse;
  case D3DTA_TEXTURE:
    return TexArg::Texture;
  case D3DTA_TFACTOR:
    return TexArg::Factor;
  default:
    return TexArg::Current;
  }
}

// The default case stands for D3DBLEND_ONE, because SetRenderState refuses factors that ValidBlend
// does not list.
BlendFactor ToBlend(DWORD blend) {
  switch (blend) {
  case D3DBLEND_ZERO:
    return BlendFactor::Zero;
  case D3DBLEND_SRCALPHA:
    return BlendFactor::SrcAlpha;
  case D3DBLEND_INVSRCALPHA:
    return BlendFactor::InvSrcAlpha;
  default:
    return BlendFactor::One;
  }
}

bool ValidBlend(DWORD v) {
  return v == D3DBLEND_ZERO || v == D3DBLEND_ONE || v == D3DBLEND_SRCALPHA || v == D3DBLEND_INVSRCALPHA;
}

} // namespace

// Checks the surface before building the device, so the constructor can add a reference to
// info.object without testing it. The caller must pass a non-null result and owner.
HRESULT Direct3DDevice::Create(IDirect3D7* owner, IDirectDrawSurface7* target, IDirect3DDevice7** result) {
  D3DSurfaceInfo info;
  TargetFormat format;
  if (!QueryD3DSurface(target, &info) || info.object == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  if (!TargetFormatOf(info, &format)) {
    return DDERR_INVALIDPIXELFORMAT;
  }
  *result = new Direct3DDevice(owner, target, info);
  return D3D_OK;
}

// The surface is kept alive through its counted object; mTarget itself is stored without a
// reference of its own. The target's details must be set before SetDefaults, which takes the
// scissor and viewport sizes from them.
Direct3DDevice::Direct3DDevice(IDirect3D7* owner, IDirectDrawSurface7* target, const D3DSurfaceInfo& info)
    : mOwner(owner), mTarget(target), mTargetInfo(info) {
  mOwner->AddRef();
  mTargetInfo.object->AddRef();
  SetDefaults();
}

Direct3DDevice::~Direct3DDevice() {
  // Held-back draws may still read the textures and write to the target, so they are carried out
  // before any reference is dropped.
  FlushDraws();
  EvictTextures();
  for (int i = 0; i < kStages; ++i) {
    if (mTextureObjects[i] != nullptr) {
      mTextureObjects[i]->Release();
    }
  }
  mTargetInfo.object->Release();
  mOwner->Release();
}

void Direct3DDevice::SetDefaults() {
  mWorld = mView = mProjection = Identity();
  mCombinedDirty = true;
  std::fill(std::begin(mRenderStates), std::end(mRenderStates), 0);
  mRenderStates[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
  mRenderStates[D3DRENDERSTATE_ZENABLE] = D3DZB_FALSE; // no depth buffer is ever attached
  mRenderStates[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
  mRenderStates[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
  mRenderStates[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
  mRenderStates[D3DRENDERSTATE_LASTPIXEL] = TRUE;
  mRenderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
  mRenderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
  mRenderStates[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
  mRenderStates[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
  mRenderStates[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
  mRenderStates[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFF;
  mRenderStates[D3DRENDERSTATE_CLIPPING] = TRUE;
  mRenderStates[D3DRENDERSTATE_LIGHTING] = TRUE;
  mRenderStates[D3DRENDERSTATE_COLORVERTEX] = TRUE;
  mScissor = RECT{0, 0, mTargetInfo.width, mTargetInfo.height};
  for (int i = 0; i < kStages; ++i) {
    DWORD* s = mStages[i].values;
    std::fill(s, s + 32, 0);
    // By default the first stage multiplies the texture with the diffuse colour and takes alpha
    // from the texture alone, and the second stage is off.
    s[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    s[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    s[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(i);
    s[D3DTSS_ADDRESS] = s[D3DTSS_ADDRESSU] = s[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    s[D3DTSS_MAGFILTER] = D3DTFG_POINT;
    s[D3DTSS_MINFILTER] = D3DTFN_POINT;
    s[D3DTSS_MIPFILTER] = D3DTFP_NONE;
    s[D3DTSS_MAXANISOTROPY] = 1;
  }
  ResetViewport();
}

// Covers the whole target. SetRenderTarget calls it too, since the old viewport could reach beyond
// a smaller new surface.
void Direct3DDevice::ResetViewport() {
  mViewport = {0,    0,   static_cast<DWORD>(mTargetInfo.width), static_cast<DWORD>(mTargetInfo.height),
               0.0f, 1.0f};
}

HRESULT Direct3DDevice::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  static constexpr GUID kUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  if (riid == IID_IDirect3DDevice7 || riid == kUnknown) {
    AddRef();
    *object = static_cast<IDirect3DDevice7*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Direct3DDevice::AddRef() {
  return ++mRefs;
}

ULONG Direct3DDevice::Release() {
  const ULONG left = --mRefs;
  if (left == 0) {
    delete this;
  }
  return left;
}

HRESULT Direct3DDevice::GetCaps(D3DDEVICEDESC7* desc) {
  HRESULT hr;
  if (Enter("GetCaps", {desc != nullptr}, &hr)) {
    return hr;
  }
  if (desc == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  *desc = CurrentCaps();
  return D3D_OK;
}

HRESULT Direct3DDevice::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) {
  HRESULT hr;
  if (Enter("EnumTextureFormats", {callback != nullptr}, &hr)) {
    return hr;
  }
  if (callback == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  // The 32-byte DDPIXELFORMAT: size, flags, FourCC, bit count, red, green, blue and alpha masks.
  for (const D3D7Test::TextureFormat& f : CurrentTextureFormats()) {
    DWORD format[8] = {32, f.flags, 0, f.bitCount, f.redMask, f.greenMask, f.blueMask, f.alphaMask};
    // A cancel stops the listing early but still counts as success.
    if (callback(reinterpret_cast<DDPIXELFORMAT*>(format), context) == D3DENUMRET_CANCEL) {
      break;
    }
  }
  return D3D_OK;
}

HRESULT Direct3DDevice::BeginScene() {
  HRESULT hr;
  if (Enter("BeginScene", {}, &hr)) {
    return hr;
  }
  if (mInScene) {
    return D3DERR_SCENE_IN_SCENE;
  }
  mInScene = true;
  return D3D_OK;
}

HRESULT Direct3DDevice::EndScene() {
  HRESULT hr;
  if (Enter("EndScene", {}, &hr)) {
    return hr;
  }
  if (!mInScene) {
    return D3DERR_SCENE_NOT_IN_SCENE;
  }
  mInScene = false;
  // Without this the held-back draws would have no end of scene to wait for.
  FlushDraws();
  return D3D_OK;
}

HRESULT Direct3DDevice::GetDirect3D(IDirect3D7** result) {
  HRESULT hr;
  if (Enter("GetDirect3D", {}, &hr)) {
    return hr;
  }
  if (result == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  // The caller gets its own reference and must release it.
  mOwner->AddRef();
  *result = mOwner;
  return D3D_OK;
}

HRESULT Direct3DDevice::SetRenderTarget(IDirectDrawSurface7* target, DWORD flags) {
  HRESULT hr;
  if (Enter("SetRenderTarget", {target != nullptr, flags}, &hr)) {
    return hr;
  }
  D3DSurfaceInfo info;
  TargetFormat format;
  if (!QueryD3DSurface(target, &info) || info.object == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  if (!TargetFormatOf(info, &format)) {
    return DDERR_INVALIDPIXELFORMAT;
  }
  // Recorded draws belong to the old target, and FlushDraws looks at mTarget, so they must be
  // finished before it changes. All checks lie above, so a refused call leaves the old target in
  // place.
  FlushDraws();
  // The new reference is taken before the old one is dropped; otherwise setting the same surface
  // again could free it in between.
  info.object->AddRef();
  mTargetInfo.object->Release();
  mTarget = target;
  mTargetInfo = info;
  ResetViewport();
  return D3D_OK;
}

HRESULT Direct3DDevice::GetRenderTarget(IDirectDrawSurface7** target) {
  HRESULT hr;
  if (Enter("GetRenderTarget", {}, &hr)) {
    return hr;
  }
  if (target == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  mTargetInfo.object->AddRef();
  *target = mTarget;
  return D3D_OK;
}

HRESULT Direct3DDevice::Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                              DWORD stencil) {
  HRESULT hr;
  if (Enter("Clear", {count, rects != nullptr, flags, color, Bits(z), stencil}, &hr)) {
    return hr;
  }
  // A request that includes depth or stencil is refused as a whole, so even its colour part clears
  // nothing.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0) {
    return D3DERR_ZBUFFER_NOTPRESENT;
  }
  if ((flags & D3DCLEAR_TARGET) == 0) {
    return D3D_OK;
  }
  D3DSurfaceInfo info;
  TargetFormat format;
  // The surface is queried again instead of using the stored details, because its memory address
  // and pitch may have changed since the target was set.
  if (!QueryD3DSurface(mTarget, &info) || !TargetFormatOf(info, &format)) {
    return DDERR_SURFACELOST;
  }
  UseTarget(info, format);
  const int vl = static_cast<int>(mViewport.dwX), vt = static_cast<int>(mViewport.dwY);
  const int vr = vl + static_cast<int>(mViewport.dwWidth), vb = vt + static_cast<int>(mViewport.dwHeight);
  if (count == 0 || rects == nullptr) {
    mRasterizer.Clear(vl, vt, vr, vb, color);
  } else {
    for (DWORD i = 0; i < count; ++i) {
      // Each rectangle is cut to the viewport: with a viewport from 100 to 300, a rectangle from
      // 50 to 200 clears 100 to 200.
      mRasterizer.Clear(std::max<int>(rects[i].x1, vl), std::max<int>(rects[i].y1, vt),
                        std::min<int>(rects[i].x2, vr), std::min<int>(rects[i].y2, vb), color);
    }
  }
  AfterDrawing(info);
  return D3D_OK;
}

void Direct3DDevice::UseTarget(const D3DSurfaceInfo& info, TargetFormat format) {
  // Draws wait for the end of the scene only where DirectDraw renders them before it reads.
  const bool defer = info.flushesPendingDraws;
  if (defer != mRasterizer.Deferred()) {
    // Draws queued under the old mode are finished before the mode switches.
    FlushDraws();
    mRasterizer.SetDeferred(defer);
  }
  mRasterizer.SetTarget({info.bits, info.width, info.height, info.pitch, format});
}

void Direct3DDevice::AfterDrawing(const D3DSurfaceInfo& info) {
  if (mRasterizer.HasPending()) {
    // Inside a scene the queue may wait, and the registered callback lets DirectDraw have it drawn
    // earlier. Outside a scene no EndScene would follow to draw it, so it is flushed at once.
    if (mInScene) {
      RegisterPendingD3DDraws(this, [](void* self) { static_cast<Direct3DDevice*>(self)->FlushDraws(); });
    } else {
      FlushDraws();
    }
  }
  if (info.noteChanged != nullptr) {
    info.noteChanged(mTarget);
  }
}

// Carries out the queued draws and, where the surface keeps track of changes, lets the rasterizer
// reuse parts of the previous frame. For that it first learns what others wrote since the last
// flush, and afterwards tells the surface what was rendered. With an empty queue only the
// registration is removed.
void Direct3DDevice::FlushDraws() {
  if (mRasterizer.HasPending()) {
    D3DSurfaceInfo info;
    // Reuse needs deferred drawing, a surface that can still be queried, and both of its tracking
    // callbacks.
    const bool reuse = mRasterizer.Deferred() && QueryD3DSurface(mTarget, &info) &&
                       info.changedSince != nullptr && info.noteRendered != nullptr;
    mRasterizer.SetFrameReuse(reuse);
    if (reuse) {
      // What others wrote since the last flush is drawn again with what changed.
      std::vector<RECT> areas;
      // If the target is another surface than last time, or cannot tell what changed since the
      // remembered version, nothing of the previous frame may be reused.
      if (info.object != mReuseTarget || !info.changedSince(mTarget, mReuseVersion, areas)) {
        mRasterizer.TargetReplacedElsewhere();
      }
      for (const RECT& area : areas) {
        mRasterizer.TargetChangedElsewhere(RasterRect{area.left, area.top, area.right, area.bottom});
      }
    }
    mRasterizer.Flush();
    if (reuse) {
      std::vector<RECT> rendered;
      for (const RasterRect& r : mRasterizer.FlushedDamage()) {
        rendered.push_back(RECT{r.left, r.top, r.right, r.bottom});
      }
      info.noteRendered(mTarget, rendered.data(), static_cast<int>(rendered.size()));
      mReuseTarget = info.object;
      // The version is read again after noteRendered, so that our own drawing is not taken for
      // someone else's change next time.
      mReuseVersion = QueryD3DSurface(mTarget, &info) ? info.version : 0;
    }
  }
  UnregisterPendingD3DDraws(this);
}

// Tells whether all texels have full alpha, and remembers the answer per surface and version so
// the scan is not repeated for unchanged content. The scan stops at the first row with a texel
// that is not opaque.
bool Direct3DDevice::IsOpaque(IUnknown* object, std::uint64_t version, const RasterTexture& texture) {
  auto found = mOpaque.find(object);
  if (found != mOpaque.end() && found->second.version == version) {
    return found->second.opaque;
  }
  bool opaque = true;
  for (int y = 0; y < texture.height && opaque; ++y) {
    const std::uint32_t* row = texture.texels + static_cast<std::ptrdiff_t>(y) * texture.pitch;
    // Alpha is the top byte, so a texel is fully opaque exactly when its value is at least
    // 0xFF000000.
    opaque = std::all_of(row, row + texture.width, [](std::uint32_t texel) { return texel >= 0xFF000000u; });
  }
  // Surfaces come and go: entries of gone ones are never asked for again.
  if (mOpaque.size() > 4096) {
    // Dropping the whole map costs no more than scanning the textures again when they are next
    // used.
    mOpaque.clear();
  }
  mOpaque[object] = OpaqueEntry{version, opaque};
  return opaque;
}

HRESULT Direct3DDevice::SetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
  HRESULT hr;
  std::vector<std::uint32_t> args{static_cast<std::uint32_t>(type)};
  if (matrix != nullptr) {
    // Walks the 16 floats from _11 to _44 so the record holds the whole matrix. A null matrix is
    // recorded with its type alone.
    for (const float* f = &matrix->_11; f <= &matrix->_44; ++f) {
      args.push_back(Bits(*f));
    }
  }
  if (Enter("SetTransform", std::move(args), &hr)) {
    return hr;
  }
  if (matrix == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  switch (type) {
  case D3DTRANSFORMSTATE_WORLD:
    mWorld = *matrix;
    break;
  case D3DTRANSFORMSTATE_VIEW:
    mView = *matrix;
    break;
  case D3DTRANSFORMSTATE_PROJECTION:
    mProjection = *matrix;
    break;
  default:
    return DDERR_INVALIDPARAMS;
  }
  // The product is not computed here but by the next draw that needs it, so setting all three
  // matrices costs one recomputation.
  mCombinedDirty = true;
  return D3D_OK;
}

HRESULT Direct3DDevice::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
  HRESULT hr;
  if (Enter("GetTransform", {static_cast<std::uint32_t>(type)}, &hr)) {
    return hr;
  }
  if (matrix == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  switch (type) {
  case D3DTRANSFORMSTATE_WORLD:
    *matrix = mWorld;
    return D3D_OK;
  case D3DTRANSFORMSTATE_VIEW:
    *matrix = mView;
    return D3D_OK;
  case D3DTRANSFORMSTATE_PROJECTION:
    *matrix = mProjection;
    return D3D_OK;
  }
  return DDERR_INVALIDPARAMS;
}

// Stores a viewport that lies wholly inside the target. The sums are taken in 64 bits, so an x of
// 0xFFFFFFFF with a width of 2 cannot wrap round to 1 and pass.
HRESULT Direct3DDevice::SetViewport(D3DVIEWPORT7* viewport) {
  HRESULT hr;
  if (Enter("SetViewport",
            viewport ? std::vector<std::uint32_t>{viewport->dwX, viewport->dwY, viewport->dwWidth,
                                                  viewport->dwHeight, Bits(viewport->dvMinZ),
                                                  Bits(viewport->dvMaxZ)}
                     : std::vector<std::uint32_t>{},
            &hr)) {
    return hr;
  }
  // Like the hardware, a viewport that leaves the render target is refused and the old one kept.
  if (viewport == nullptr || viewport->dwWidth == 0 || viewport->dwHeight == 0 ||
      std::uint64_t(viewport->dwX) + viewport->dwWidth > static_cast<std::uint64_t>(mTargetInfo.width) ||
      std::uint64_t(viewport->dwY) + viewport->dwHeight > static_cast<std::uint64_t>(mTargetInfo.height)) {
    return DDERR_INVALIDPARAMS;
  }
  mViewport = *viewport;
  return D3D_OK;
}

HRESULT Direct3DDevice::SetScissorRect(const RECT* rect) {
  HRESULT hr;
  if (Enter("SetScissorRect",
            rect ? std::vector<std::uint32_t>{static_cast<std::uint32_t>(rect->left),
                                              static_cast<std::uint32_t>(rect->top),
                                              static_cast<std::uint32_t>(rect->right),
                                              static_cast<std::uint32_t>(rect->bottom)}
                 : std::vector<std::uint32_t>{},
            &hr)) {
    return hr;
  }
  if (rect == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  // Stored as given, even if it leaves the target; BuildRasterState intersects it with the
  // viewport, and only while the scissor test is enabled.
  mScissor = *rect;
  return D3D_OK;
}

HRESULT Direct3DDevice::GetViewport(D3DVIEWPORT7* viewport) {
  HRESULT hr;
  if (Enter("GetViewport", {}, &hr)) {
    return hr;
  }
  if (viewport == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  *viewport = mViewport;
  return D3D_OK;
}

HRESULT Direct3DDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  HRESULT hr;
  if (Enter("SetRenderState", {static_cast<std::uint32_t>(state), value}, &hr)) {
    return hr;
  }
  // Guards the array index; the unsigned conversion also turns a negative state into a large
  // number that is refused.
  if (static_cast<DWORD>(state) >= kRenderStates) {
    return DDERR_INVALIDPARAMS;
  }
  // Blend factors and cull modes are checked because the conversion for the rasterizer has a
  // fallback that would hide a wrong value. Other states are stored as they come and can be read
  // back.
  switch (state) {
  case D3DRENDERSTATE_SRCBLEND:
  case D3DRENDERSTATE_DESTBLEND:
    if (!ValidBlend(value)) {
      return DDERR_INVALIDPARAMS;
    }
    break;
  case D3DRENDERSTATE_CULLMODE:
    if (value < D3DCULL_NONE || value > D3DCULL_CCW) {
      return DDERR_INVALIDPARAMS;
    }
    break;
  default:
    break;
  }
  mRenderStates[state] = value;
  return D3D_OK;
}

HRESULT Direct3DDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  HRESULT hr;
  if (Enter("GetRenderState", {static_cast<std::uint32_t>(state)}, &hr)) {
    return hr;
  }
  if (value == nullptr || static_cast<DWORD>(state) >= kRenderStates) {
    return DDERR_INVALIDPARAMS;
  }
  *value = mRenderStates[state];
  return D3D_OK;
}

HRESULT Direct3DDevice::GetTexture(DWORD stage, IDirectDrawSurface7** texture) {
  HRESULT hr;
  if (Enter("GetTexture", {stage}, &hr)) {
    return hr;
  }
  if (texture == nullptr || stage >= kStages) {
    return DDERR_INVALIDPARAMS;
  }
  *texture = mTextures[stage];
  // An empty stage gives a null texture and still succeeds. Otherwise the caller receives a
  // reference to release.
  if (mTextureObjects[stage] != nullptr) {
    mTextureObjects[stage]->AddRef();
  }
  return D3D_OK;
}

HRESULT Direct3DDevice::SetTexture(DWORD stage, IDirectDrawSurface7* texture) {
  HRESULT hr;
  if (Enter("SetTexture", {stage, texture != nullptr}, &hr)) {
    return hr;
  }
  if (stage >= kStages) {
    return DDERR_INVALIDPARAMS;
  }
  IUnknown* object = nullptr;
  if (texture != nullptr) {
    D3DSurfaceInfo info;
    if (!QueryD3DSurface(texture, &info) || info.object == nullptr || (info.caps & kD3DCapsTexture) == 0) {
      return DDERR_INVALIDPARAMS;
    }
    object = info.object;
    // Taken before the old texture is released below, so binding the same texture again cannot
    // drop its last reference.
    object->AddRef();
  }
  if (mTextureObjects[stage] != nullptr) {
    mTextureObjects[stage]->Release();
  }
  mTextures[stage] = texture;
  mTextureObjects[stage] = object;
  return D3D_OK;
}

HRESULT Direct3DDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) {
  HRESULT hr;
  if (Enter("GetTextureStageState", {stage, static_cast<std::uint32_t>(state)}, &hr)) {
    return hr;
  }
  if (value == nullptr || stage >= kStages || static_cast<DWORD>(state) >= 32) {
    return DDERR_INVALIDPARAMS;
  }
  *value = mStages[stage].values[state];
  return D3D_OK;
}

HRESULT Direct3DDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  HRESULT hr;
  if (Enter("SetTextureStageState", {stage, static_cast<std::uint32_t>(state), value}, &hr)) {
    return hr;
  }
  if (stage >= kStages || static_cast<DWORD>(state) >= 32) {
    return DDERR_INVALIDPARAMS;
  }
  // Only what the rasterizer carries out is accepted, so a use beyond it shows at once.
  switch (state) {
  case D3DTSS_COLOROP:
    if (value < D3DTOP_DISABLE || value > D3DTOP_MODULATE) {
      return D3DERR_UNSUPPORTEDCOLOROPERATION;
    }
    break;
  case D3DTSS_ALPHAOP:
    if (value < D3DTOP_DISABLE || value > D3DTOP_MODULATE) {
      return D3DERR_UNSUPPORTEDALPHAOPERATION;
    }
    break;
  case D3DTSS_COLORARG1:
  case D3DTSS_COLORARG2:
  case D3DTSS_ALPHAARG1:
  case D3DTSS_ALPHAARG2:
    // Only a plain argument source is allowed; modifier bits outside the select mask are refused,
    // since ToTexArg would silently drop them.
    if ((value & ~D3DTA_SELECTMASK) != 0 || (value & D3DTA_SELECTMASK) > D3DTA_TFACTOR) {
      return state == D3DTSS_ALPHAARG1 || state == D3DTSS_ALPHAARG2 ? D3DERR_UNSUPPORTEDALPHAARG
                                                                    : D3DERR_UNSUPPORTEDCOLORARG;
    }
    break;
  case D3DTSS_ADDRESS:
  case D3DTSS_ADDRESSU:
  case D3DTSS_ADDRESSV:
    if (value != D3DTADDRESS_WRAP && value != D3DTADDRESS_CLAMP) {
      return DDERR_INVALIDPARAMS;
    }
    break;
  case D3DTSS_MAGFILTER:
    if (value != D3DTFG_POINT && value != D3DTFG_LINEAR) {
      return D3DERR_UNSUPPORTEDTEXTUREFILTER;
    }
    break;
  case D3DTSS_MINFILTER:
    if (value != D3DTFN_POINT && value != D3DTFN_LINEAR) {
      return D3DERR_UNSUPPORTEDTEXTUREFILTER;
    }
    break;
  case D3DTSS_MIPFILTER:
    // Textures have no mip levels, so point and linear mip filtering sample the one level.
    if (value < D3DTFP_NONE || value > D3DTFP_LINEAR) {
      return D3DERR_UNSUPPORTEDTEXTUREFILTER;
    }
    break;
  default:
    break;
  }
  // The combined address mode sets both directions, because the raster state is built from the U
  // and V entries alone.
  if (state == D3DTSS_ADDRESS) {
    mStages[stage].values[D3DTSS_ADDRESSU] = mStages[stage].values[D3DTSS_ADDRESSV] = value;
  }
  mStages[stage].values[state] = value;
  return D3D_OK;
}

void Direct3DDevice::EvictTextures() {
  // Queued draws may point into the converted copies, so they must run before the texels are
  // freed.
  FlushDraws();
  for (ConvertedTexture& t : mConverted) {
    t.object->Release();
  }
  mConverted.clear();
  mConvertedBytes = 0;
}

// Returns what the rasterizer should sample for a stage, or null for no texture. A 32-bit surface
// with alpha in the top byte is read in place through view; any other supported layout goes
// through a converted copy, cached by surface object, version and size. The returned pointer
// refers either to view or to a cache entry, so it must not be kept past changes to them.
const RasterTexture* Direct3DDevice::ResolveTexture(int stage, RasterTexture& view) {
  if (mTextures[stage] == nullptr) {
    return nullptr;
  }
  D3DSurfaceInfo info;
  if (!QueryD3DSurface(mTextures[stage], &info) || info.bits == nullptr || info.width <= 0 ||
      info.height <= 0) {
    return nullptr;
  }
  const bool argb32 = info.bitCount == 32 && info.redMask == 0x00FF0000 && info.greenMask == 0x0000FF00 &&
                      info.blueMask == 0xFF && (info.pitch % 4) == 0;
  // A 32-bit surface without declared alpha is not used in place, since its top byte could hold
  // anything; the conversion fills in 255.
  if (argb32 && (info.pixelFlags & kD3DPixelAlpha) != 0 && info.alphaMask == 0xFF000000) {
    // The pitch is in bytes on the surface and in texels here, which is why it had to be a
    // multiple of 4.
    view = {reinterpret_cast<const std::uint32_t*>(info.bits), info.width, info.height, info.pitch / 4};
    view.version = info.version;
    view.opaque = IsOpaque(info.object, info.version, view);
    return &view;
  }
  for (auto it = mConverted.begin(); it != mConverted.end(); ++it) {
    if (it->object == info.object) {
      if (it->version == info.version && it->raster.width == info.width && it->raster.height == info.height) {
        // Moving the entry to the front marks it as just used. Splicing relinks the list node, so
        // pointers to the entry stay valid.
        mConverted.splice(mConverted.begin(), mConverted, it);
        return &mConverted.front().raster;
      }
      // The surface has a copy, but an outdated one. There is at most one copy per surface, so the
      // search ends and the copy is rebuilt below.
      break;
    }
  }
  // Recorded draws may still read the copies that change or go below.
  FlushDraws();
  for (auto it = mConverted.begin(); it != mConverted.end(); ++it) {
    if (it->object == info.object) {
      mConvertedBytes -= it->texels.size() * 4;
      it->object->Release();
      mConverted.erase(it);
      break;
    }
  }
  ConvertedTexture t;
  t.object = info.object;
  t.version = info.version;
  t.texels.resize(static_cast<std::size_t>(info.width) * info.height);
  const bool palette = (info.pixelFlags & kD3DPixelPalette8) != 0 && info.bitCount == 8;
  const int bytes = static_cast<int>(info.bitCount / 8);
  if (!palette && bytes != 2 && bytes != 4) {
    return nullptr;
  }
  for (int y = 0; y < info.height; ++y) {
    const std::uint8_t* row = info.bits + static_cast<std::ptrdiff_t>(y) * info.pitch;
    std::uint32_t* out = t.texels.data() + static_cast<std::size_t>(y) * info.width;
    for (int x = 0; x < info.width; ++x) {
      if (palette) {
        // Without a palette each index becomes opaque black.
        out[x] = info.palette != nullptr ? info.palette[row[x]] : 0xFF000000;
        continue;
      }
      std::uint32_t p = 0;
      // Copies 2 or 4 bytes into a zeroed word, so the row needs no alignment and a 16-bit texel
      // leaves the upper half clear.
      std::memcpy(&p, row + x * bytes, static_cast<std::size_t>(bytes));
      const std::uint32_t a = (info.pixelFlags & kD3DPixelAlpha) != 0 ? Expand(p, info.alphaMask) : 255;
      out[x] =
          a << 24 | Expand(p, info.redMask) << 16 | Expand(p, info.greenMask) << 8 | Expand(p, info.blueMask);
    }
  }
  // Copies of textures nobody else holds any more go first: their surfaces are freed with them.
  for (auto it = mConverted.begin(); it != mConverted.end();) {
    // AddRef returns the new count, so 2 means the cache held the only reference. The probe's
    // reference and the cache's own are then both released; otherwise just the probe's is.
    if (it->object->AddRef() == 2) {
      it->object->Release();
      mConvertedBytes -= it->texels.size() * 4;
      it->object->Release();
      it = mConverted.erase(it);
    } else {
      it->object->Release();
      ++it;
    }
  }
  // The cache's own reference, given back wherever an entry is removed.
  info.object->AddRef();
  mConvertedBytes += t.texels.size() * 4;
  mConverted.push_front(std::move(t));
  RasterTexture& raster = mConverted.front().raster;
  // Set only after the entry is in the list, so the view points at the texels in their final
  // place. The copy is packed, hence its pitch equals its width.
  raster = {mConverted.front().texels.data(), info.width, info.height, info.width};
  raster.version = info.version;
  raster.opaque = std::all_of(mConverted.front().texels.begin(), mConverted.front().texels.end(),
                              [](std::uint32_t texel) { return texel >= 0xFF000000u; });
  // The budget of 48 MiB holds twelve 1024 by 1024 copies at 4 MiB each. The two newest stay
  // whatever their size, because one draw can use two textures and the first stage's pointer must
  // survive the conversion for the second.
  while (mConvertedBytes > kConvertedBudget && mConverted.size() > 2) {
    ConvertedTexture& last = mConverted.back();
    mConvertedBytes -= last.texels.size() * 4;
    last.object->Release();
    mConverted.pop_back();
  }
  return &mConverted.front().raster;
}

// Translates the stored states into the rasterizer's own types and resolves both stages' textures.
// The textures array must outlive the use of st, since st may point into it.
bool Direct3DDevice::BuildRasterState(RasterState& st, RasterTexture textures[2]) {
  const DWORD* rs = mRenderStates;
  st.blendEnable = rs[D3DRENDERSTATE_ALPHABLENDENABLE] != FALSE;
  st.srcBlend = ToBlend(rs[D3DRENDERSTATE_SRCBLEND]);
  st.destBlend = ToBlend(rs[D3DRENDERSTATE_DESTBLEND]);
  st.cull = rs[D3DRENDERSTATE_CULLMODE] == D3DCULL_CW    ? Cull::Clockwise
            : rs[D3DRENDERSTATE_CULLMODE] == D3DCULL_CCW ? Cull::CounterClockwise
                                                         : Cull::None;
  st.flatShade = rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
  st.textureFactor = rs[D3DRENDERSTATE_TEXTUREFACTOR];
  for (int i = 0; i < 2; ++i) {
    const DWORD* s = mStages[i].values;
    StageState& ss = st.stage[i];
    ss.colorOp = ToTexOp(s[D3DTSS_COLOROP]);
    ss.colorArg1 = ToTexArg(s[D3DTSS_COLORARG1]);
    ss.colorArg2 = ToTexArg(s[D3DTSS_COLORARG2]);
    ss.alphaOp = ToTexOp(s[D3DTSS_ALPHAOP]);
    ss.alphaArg1 = ToTexArg(s[D3DTSS_ALPHAARG1]);
    ss.alphaArg2 = ToTexArg(s[D3DTSS_ALPHAARG2]);
    // At the first stage "current" is the diffuse colour.
    if (i == 0) {
      for (TexArg* a : {&ss.colorArg1, &ss.colorArg2, &ss.alphaArg1, &ss.alphaArg2}) {
        if (*a == TexArg::Current) {
          *a = TexArg::Diffuse;
        }
      }
    }
    ss.addressU = s[D3DTSS_ADDRESSU] == D3DTADDRESS_CLAMP ? Address::Clamp : Address::Wrap;
    ss.addressV = s[D3DTSS_ADDRESSV] == D3DTADDRESS_CLAMP ? Address::Clamp : Address::Wrap;
    ss.magFilter = s[D3DTSS_MAGFILTER] == D3DTFG_LINEAR ? Filter::Linear : Filter::Point;
    ss.minFilter = s[D3DTSS_MINFILTER] == D3DTFN_LINEAR ? Filter::Linear : Filter::Point;
    // Two texture coordinate sets are carried, so the index is reduced to 0 or 1.
    ss.texCoordIndex = static_cast<std::uint8_t>(s[D3DTSS_TEXCOORDINDEX] & 1);
    ss.texture = ResolveTexture(i, textures[i]);
  }
  // A disabled stage ends the chain, so the second stage may not run after a disabled first one.
  if (st.stage[0].colorOp == TexOp::Disable) {
    st.stage[1].colorOp = TexOp::Disable;
  }
  st.clipLeft = static_cast<int>(mViewport.dwX);
  st.clipTop = static_cast<int>(mViewport.dwY);
  st.clipRight = static_cast<int>(mViewport.dwX + mViewport.dwWidth);
  st.clipBottom = static_cast<int>(mViewport.dwY + mViewport.dwHeight);
  // The clip area is the overlap of viewport and scissor: 0 to 800 with 200 to 1000 gives 200 to
  // 800.
  if (rs[D3DRENDERSTATE_SCISSORTESTENABLE] != FALSE) {
    st.clipLeft = std::max<int>(st.clipLeft, mScissor.left);
    st.clipTop = std::max<int>(st.clipTop, mScissor.top);
    st.clipRight = std::min<int>(st.clipRight, mScissor.right);
    st.clipBottom = std::min<int>(st.clipBottom, mScissor.bottom);
  }
  return true;
}

// Divides by w and maps to pixels: with a viewport at 0 and a width of 800, x/w of -1, 0 and 1
// become 0, 400 and 800. The y axis is flipped, since clip space points up and the screen down. w
// must not be zero; its reciprocal is passed on as q.
RasterVertex Direct3DDevice::ToScreen(const ClipVertex& c) const {
  RasterVertex v;
  const float rw = 1.0f / c.w;
  const float halfW = mViewport.dwWidth * 0.5f;
  const float halfH = mViewport.dwHeight * 0.5f;
  v.x = mViewport.dwX + (1.0f + c.x * rw) * halfW;
  v.y = mViewport.dwY + (1.0f - c.y * rw) * halfH;
  v.q = rw;
  for (int i = 0; i < 2; ++i) {
    v.u[i] = c.u[i];
    v.v[i] = c.v[i];
  }
  std::uint32_t packed = 0;
  for (int k = 0; k < 4; ++k) {
    // Entry 0 is alpha and goes to the top byte, the reverse of the unpacking in DrawPrimitive.
    // Rounding and clamping absorb small errors from the interpolation at cuts.
    packed |= static_cast<std::uint32_t>(std::lround(std::clamp(c.color[k], 0.0f, 255.0f))) << (24 - 8 * k);
  }
  v.diffuse = packed;
  return v;
}

// Sends a triangle to the rasterizer, cutting it only where needed. Depth is limited to 0 through
// w, but x and y may reach 8 times w, so a triangle that merely crosses the viewport edge stays
// whole and is trimmed by the raster clip area. With w at 2, x may run from -16 to 16.
void Direct3DDevice::DrawTransformedTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
  auto inside = [](const ClipVertex& v) {
    const float g = kGuardFactor * v.w;
    return v.z >= 0 && v.z <= v.w && v.x >= -g && v.x <= g && v.y >= -g && v.y <= g;
  };
  if (inside(a) && inside(b) && inside(c)) {
    mRasterizer.DrawTriangle(ToScreen(a), ToScreen(b), ToScreen(c));
    return;
  }
  // Each of the six planes adds at most one corner to a convex polygon, so 3 can grow to 9, which
  // fits. The two buffers swap roles after each plane.
  ClipVertex bufA[12], bufB[12];
  bufA[0] = a;
  bufA[1] = b;
  bufA[2] = c;
  int count = 3;
  ClipVertex* in = bufA;
  ClipVertex* out = bufB;
  // Near, far, then the guard band: each keeps distance >= 0.
  for (int plane = 0; plane < 6 && count >= 3; ++plane) {
    auto dist = [plane](const ClipVertex& v) {
      const float g = kGuardFactor * v.w;
      switch (plane) {
      case 0:
        return v.z;
      case 1:
        return v.w - v.z;
      case 2:
        return v.x + g;
      case 3:
        return g - v.x;
      case 4:
        return v.y + g;
      default:
        return g - v.y;
      }
    };
    int n = 0;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& p = in[(i + count - 1) % count];
      const ClipVertex& q = in[i];
      const float dp = dist(p), dq = dist(q);
      // For each edge from p to q, the cut point is added if the edge crosses the plane, then q if
      // it is inside. That order keeps the polygon's winding, which culling relies on.
      const bool pin = dp >= 0, qin = dq >= 0;
      if (pin != qin && n < 11) {
        // Cut from the inside vertex so a shared edge is cut at one point by both triangles.
        const ClipVertex& from = pin ? p : q;
        const ClipVertex& to = pin ? q : p;
        const float df = pin ? dp : dq, dt = pin ? dq : dp;
        // The inside distance is at least 0 and the outside one is below 0, so the divisor is
        // above zero. Distances of 3 and -1 cut the edge at 0.75 of its length.
        const float t = df / (df - dt);
        ClipVertex r;
        auto lerp = [t](float x, float y) { return x + (y - x) * t; };
        r.x = lerp(from.x, to.x);
        r.y = lerp(from.y, to.y);
        r.z = lerp(from.z, to.z);
        r.w = lerp(from.w, to.w);
        for (int k = 0; k < 2; ++k) {
          r.u[k] = lerp(from.u[k], to.u[k]);
          r.v[k] = lerp(from.v[k], to.v[k]);
        }
        for (int k = 0; k < 4; ++k) {
          r.color[k] = lerp(from.color[k], to.color[k]);
        }
        out[n++] = r;
      }
      if (qin && n < 11) {
        out[n++] = q;
      }
    }
    count = n;
    std::swap(in, out);
  }
  if (count < 3) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    // Written as a negation so that a NaN is rejected as well as zero and negative values, before
    // ToScreen divides by w.
    if (!(in[i].w > 0)) {
      return;
    }
  }
  // The cut polygon is convex, so a fan from its first corner covers it: five corners give three
  // triangles.
  const RasterVertex first = ToScreen(in[0]);
  for (int i = 1; i + 1 < count; ++i) {
    mRasterizer.DrawTriangle(first, ToScreen(in[i]), ToScreen(in[i + 1]));
  }
}

// Works out the vertex layout, checks the request, prepares target and state, then breaks the
// list, strip or fan into single triangles. The layout comes before Enter because a recording
// needs to know how many floats to copy, and an unknown layout is recorded without vertex data.
HRESULT Direct3DDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD count,
                                      DWORD flags) {
  // Layout of the flexible vertex format.
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  const int texSets = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  const bool valid = (position == D3DFVF_XYZ || position == D3DFVF_XYZRHW) && texSets <= 8 &&
                     (fvf & ~(D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                              D3DFVF_TEXCOUNT_MASK)) == 0 &&
                     !(position == D3DFVF_XYZRHW && (fvf & D3DFVF_NORMAL) != 0);
  std::size_t stride = 0;
  std::size_t diffuseAt = 0, texAt = 0;
  if (valid) {
    // Fields follow each other in a fixed order. A pre-transformed position with diffuse colour
    // and one texture set has its colour at 16, its coordinates at 20 and a stride of 28.
    stride = position == D3DFVF_XYZ ? 12 : 16;
    if (fvf & D3DFVF_NORMAL) {
      stride += 12;
    }
    diffuseAt = stride;
    if (fvf & D3DFVF_DIFFUSE) {
      stride += 4;
    }
    // Specular colour is never read, but its 4 bytes must be counted or the texture coordinates
    // would be read from the wrong place.
    if (fvf & D3DFVF_SPECULAR) {
      stride += 4;
    }
    texAt = stride;
    stride += 8 * static_cast<std::size_t>(texSets);
  }
  HRESULT hr;
  const std::size_t floats = (vertices != nullptr && valid) ? stride * count / 4 : 0;
  if (Enter("DrawPrimitive", {static_cast<std::uint32_t>(type), fvf, count, flags}, &hr, vertices, floats)) {
    return hr;
  }
  if (!valid) {
    return D3DERR_INVALIDVERTEXFORMAT;
  }
  if (vertices == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN) {
    if (type >= D3DPT_POINTLIST && type <= D3DPT_LINESTRIP) {
      return DDERR_UNSUPPORTED;
    }
    return D3DERR_INVALIDPRIMITIVETYPE;
  }
  // Too few vertices for one triangle is not an error; nothing is drawn and the target is left
  // unmarked.
  if (count < 3) {
    return D3D_OK;
  }
  D3DSurfaceInfo info;
  TargetFormat format;
  if (!QueryD3DSurface(mTarget, &info) || !TargetFormatOf(info, &format)) {
    return DDERR_SURFACELOST;
  }
  UseTarget(info, format);
  RasterState state;
  RasterTexture views[2];
  BuildRasterState(state, views);
  mRasterizer.SetState(state);

  const std::uint8_t* base = static_cast<const std::uint8_t*>(vertices);
  const bool hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
  const bool transformed = position == D3DFVF_XYZRHW;
  // The product is kept until a matrix changes, and draws with screen coordinates do not need it
  // at all.
  if (!transformed && mCombinedDirty) {
    mCombined = Multiply(Multiply(mWorld, mView), mProjection);
    mCombinedDirty = false;
  }
  auto read = [&](DWORD i, float* out, std::size_t at, int n) {
    // Copying avoids any demand on the alignment of the caller's vertex data.
    std::memcpy(out, base + i * stride + at, 4 * n);
  };
  auto diffuseOf = [&](DWORD i) {
    // Vertices without a colour count as opaque white, which leaves a texture unchanged when
    // multiplied.
    std::uint32_t c = 0xFFFFFFFF;
    if (hasDiffuse) {
      std::memcpy(&c, base + i * stride + diffuseAt, 4);
    }
    return c;
  };
  auto texOf = [&](DWORD i, float uv[4]) {
    uv[0] = uv[1] = uv[2] = uv[3] = 0;
    if (texSets >= 1) {
      // One set fills two floats and two or more fill all four; sets beyond the second are stepped
      // over by the stride.
      read(i, uv, texAt, std::min(texSets, 2) * 2);
    }
  };
  // Takes a vertex that is already in pixels. Its fourth float is the reciprocal of w and is used
  // directly as q; the depth is not passed on.
  auto screenVertex = [&](DWORD i) {
    float p[4];
    read(i, p, 0, 4);
    float uv[4];
    texOf(i, uv);
    RasterVertex v;
    v.x = p[0];
    v.y = p[1];
    v.q = p[3];
    v.u[0] = uv[0];
    v.v[0] = uv[1];
    v.u[1] = uv[2];
    v.v[1] = uv[3];
    v.diffuse = diffuseOf(i);
    return v;
  };
  // Multiplies the position, with an implied w of 1, by the combined matrix and unpacks the colour
  // into four floats, alpha first, so that clipping can interpolate them.
  auto clipVertex = [&](DWORD i) {
    float p[3];
    read(i, p, 0, 3);
    const D3DMATRIX& m = mCombined;
    ClipVertex c;
    c.x = p[0] * m._11 + p[1] * m._21 + p[2] * m._31 + m._41;
    c.y = p[0] * m._12 + p[1] * m._22 + p[2] * m._32 + m._42;
    c.z = p[0] * m._13 + p[1] * m._23 + p[2] * m._33 + m._43;
    c.w = p[0] * m._14 + p[1] * m._24 + p[2] * m._34 + m._44;
    float uv[4];
    texOf(i, uv);
    c.u[0] = uv[0];
    c.v[0] = uv[1];
    c.u[1] = uv[2];
    c.v[1] = uv[3];
    const std::uint32_t col = diffuseOf(i);
    for (int k = 0; k < 4; ++k) {
      c.color[k] = static_cast<float>((col >> (24 - 8 * k)) & 255);
    }
    return c;
  };
  auto triangle = [&](DWORD i0, DWORD i1, DWORD i2) {
    if (transformed) {
      // Screen-space triangles skip the guard-band clipping and rely on the rasterizer's clip
      // area.
      mRasterizer.DrawTriangle(screenVertex(i0), screenVertex(i1), screenVertex(i2));
    } else {
      DrawTransformedTriangle(clipVertex(i0), clipVertex(i1), clipVertex(i2));
    }
  };
  if (type == D3DPT_TRIANGLELIST) {
    // Leftover vertices are ignored: 7 vertices give two triangles.
    for (DWORD i = 0; i + 2 < count; i += 3) {
      triangle(i, i + 1, i + 2);
    }
  } else if (type == D3DPT_TRIANGLESTRIP) {
    // Every second triangle is reversed so all keep the strip's winding for culling.
    for (DWORD i = 0; i + 2 < count; ++i) {
      if (i & 1) {
        // The second triangle of a strip is drawn as vertices 2, 1, 3.
        triangle(i + 1, i, i + 2);
      } else {
        triangle(i, i + 1, i + 2);
      }
    }
  } else {
    // Each triangle shares vertex 0, so 5 vertices give three triangles.
    for (DWORD i = 1; i + 1 < count; ++i) {
      triangle(0, i, i + 1);
    }
  }
  // Comes after the last triangle, so the flush or the registration covers the whole call and the
  // surface is told of the change once.
  AfterDrawing(info);
  return D3D_OK;
}

} // namespace d3d7
