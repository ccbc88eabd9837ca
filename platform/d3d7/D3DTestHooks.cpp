/*
 * Holds the test controls of the Direct3D layer in one shared, lock-guarded object. Tests set
 * faults, recording, caps and texture formats through the D3D7Test functions; the device code
 * reads them through the d3d7 functions on each call. An atomic flag mirrors whether a fault or
 * recording is active, so it must be refreshed after each change to either. Caps and formats are
 * not part of that flag, because their readers always take the lock.
 */
#include "platform/d3d7/D3DTestHooks.h"

#include <atomic>
#include <mutex>

namespace {

// One pending failure. skip is counted down first, then times; a times value that is not positive
// is never counted down, so that fault stays until Reset.
struct Fault {
  std::string name;
  HRESULT result;
  int skip;
  int times;
};

// The two Set flags tell whether caps and formats hold a test's values or should be ignored in
// favour of the defaults.
struct Hooks {
  std::mutex lock;
  std::vector<Fault> faults;
  bool recording = false;
  std::vector<D3D7Test::Call> calls;
  bool capsSet = false;
  D3DDEVICEDESC7 caps{};
  bool formatsSet = false;
  std::vector<D3D7Test::TextureFormat> formats;
};

// A function-local static is built on first use, so the hooks work even when another file's static
// initialiser calls them.
Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}

// Lets every call skip the lock while no test control is active.
std::atomic<bool> gActive{false};

// Callers hold the lock, since the fault list is read here.
void UpdateActive(Hooks& h) {
  gActive = !h.faults.empty() || h.recording;
}

} // namespace

namespace D3D7Test {

void Reset() {
  Hooks& h = TheHooks();
  std::lock_guard guard(h.lock);
  h.faults.clear();
  h.recording = false;
  h.calls.clear();
  // Clearing the flag is enough: the stored caps remain but are no longer returned. The same goes
  // for the formats below.
  h.capsSet = false;
  h.formatsSet = false;
  UpdateActive(h);
}

// Faults for one name are kept in the order they were added, and InjectedFault acts on the first
// that matches.
void FailCall(const std::string& name, HRESULT result, int skip, int times) {
  Hooks& h = TheHooks();
  std::lock_guard guard(h.lock);
  h.faults.push_back({name, result, skip, times});
  UpdateActive(h);
}

void SetRecording(bool on) {
  Hooks& h = TheHooks();
  std::lock_guard guard(h.lock);
  h.recording = on;
  UpdateActive(h);
}

std::vector<Call> Calls() {
  Hooks& h = TheHooks();
  std::lock_guard guard(h.lock);
  return h.calls;
}

std::vector<std::string> CallNames() {
  std::vector<std::string> names;
  // Works on the copy that Calls returns, so the lock is not held while the names are gathered and
  // is never taken twice.
  for (const Call& c : Calls()) {
    names.push_back(c.name);
  }
  return names;
}

// Recording, if on, carries on with an empty list.
void ClearCalls() {
  Hooks& h = TheHooks();
  std::lock_guard guard(h.lock);
  h.calls.clear();
}

D3DDEVICEDESC7 DefaultCaps() {
  D3DDEVICEDESC7 d{};
  d.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX |
                D3DDEVCAPS_HWRASTERIZATION;
  D3DPRIMCAPS p{};
  p.dwSize = sizeof(D3DPRIMCAPS);
  p.dwMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
  p.dwRasterCaps = D3DPRASTERCAPS_SUBPIXEL;
  p.dwZCmpCaps = D3DPCMPCAPS_ALWAYS;
  p.dwSrcBlendCaps = p.dwDestBlendCaps =
      D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA;
  p.dwAlphaCmpCaps = D3DPCMPCAPS_ALWAYS;
  p.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_ALPHAFLATBLEND |
                  D3DPSHADECAPS_ALPHAGOURAUDBLEND;
  p.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                    D3DPTEXTURECAPS_TRANSPARENCY | D3DPTEXTURECAPS_ALPHAPALETTE;
  p.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MINFPOINT |
                          D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MAGFPOINT |
                          D3DPTFILTERCAPS_MAGFLINEAR;
  p.dwTextureBlendCaps = D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_MODULATEALPHA;
  p.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_INDEPENDENTUV;
  // Lines and triangles report the same set of abilities.
  d.dpcLineCaps = p;
  d.dpcTriCaps = p;
  d.dwDeviceRenderBitDepth = 0x00000400 | 0x00000100; // 16 and 32 bits (DDBD_16, DDBD_32)
  d.dwDeviceZBufferBitDepth = 0;
  d.dwMinTextureWidth = 1;
  d.dwMinTextureHeight = 1;
  d.dwMaxTextureWidth = 2048;
  d.dwMaxTextureHeight = 2048;
  d.dwMaxTextureRepeat = 2048;
  d.dwMaxTextureAspectRatio = 2048;
  d.dwMaxAnisotropy = 1;
  d.dvGuardBandLeft = -16384;
  d.dvGuardBandTop = -16384;
  d.dvGuardBandRight = 16384;
  d.dvGuardBandBottom = 16384;
  d.dwFVFCaps = 2;
  d.dwTextureOpCaps =
      D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE;
  d.wMaxTextureBlendStages = 2;
  d.wMaxSimultaneousTextures = 2;
  d.dvMaxVertexW = 1.0e10f;
  d.deviceGUID = IID_IDirect3DHALDevice;
  return d;
}

void SetCaps(const D3DDEVICEDESC7& caps) {
  Hooks& h = TheHooks();
  std::lock_guard guard(h.lock);
  h.caps = caps;
  h.capsSet = true;
}

std::vector<TextureFormat> DefaultTextureFormats() {
  return {
      {0x40 | 0x1, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, // A8R8G8B8
      {0x40 | 0x1, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},                 // A4R4G4B4
      {0x40, 16, 0xF800, 0x07E0, 0x001F, 0},                            // R5G6B5
      {0x40 | 0x20, 8, 0, 0, 0, 0},                                     // 8-bit palette
  };
}

void SetTextureFormats(const std::vector<TextureFormat>& formats) {
  Hooks& h = TheHooks();
  std::lock_guard guard(h.lock);
  h.formats = formats;
  h.formatsSet = true;
}

} // namespace D3D7Test

namespace d3d7 {

// Decides whether the named call should fail now. With skip 2 and times 1 the first two calls run
// normally, the third gets the result, and the fault is then removed so the fourth runs normally
// again.
bool InjectedFault(const char* name, HRESULT* result) {
  if (!gActive) {
    return false;
  }
  Hooks& h = TheHooks();
  std::lock_guard guard(h.lock);
  for (auto it = h.faults.begin(); it != h.faults.end(); ++it) {
    if (it->name != name) {
      continue;
    }
    if (it->skip > 0) {
      --it->skip;
      // A fault that is still skipping ends the search, so a later one of the same name has no say
      // in this call and its own skip is not used up.
      return false;
    }
    *result = it->result;
    if (it->times > 0 && --it->times == 0) {
      // Erasing invalidates the iterator, which is fine only because the result has been copied
      // and the loop is left right after. The flag is refreshed since this may have been the last
      // fault.
      h.faults.erase(it);
      UpdateActive(h);
    }
    return true;
  }
  return false;
}

bool Recording() {
  return gActive && TheHooks().recording;
}

void Record(D3D7Test::Call call) {
  Hooks& h = TheHooks();
  std::lock_guard guard(h.lock);
  // Checked again under the lock, because recording may have been switched off since the caller
  // asked Recording.
  if (h.recording) {
    h.calls.push_back(std::move(call));
  }
}

D3DDEVICEDESC7 CurrentCaps() {
  Hooks& h = TheHooks();
  std::lock_guard guard(h.lock);
  return h.capsSet ? h.caps : D3D7Test::DefaultCaps();
}

std::vector<D3D7Test::TextureFormat> CurrentTextureFormats() {
  Hooks& h = TheHooks();
  std::lock_guard guard(h.lock);
  return h.formatsSet ? h.formats : D3D7Test::DefaultTextureFormats();
}

} // namespace d3d7
