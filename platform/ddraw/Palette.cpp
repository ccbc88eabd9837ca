#include "platform/ddraw/DDObjects.h"

namespace Kivo::dd {

namespace {

int PaletteSize(DWORD caps) {
  if ((caps & DDPCAPS_8BIT) != 0) {
    return 256;
  }
  if ((caps & DDPCAPS_4BIT) != 0) {
    return 16;
  }
  if ((caps & DDPCAPS_2BIT) != 0) {
    return 4;
  }
  return 2;
}

} // namespace

Palette::Palette(DWORD caps, const PALETTEENTRY* entries) : mCaps(caps), mSize(PaletteSize(caps)) {
  SetEntries(0, 0, static_cast<DWORD>(mSize), entries);
}

HRESULT Palette::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  if (iid == IID_IUnknown || iid == IID_IDirectDrawPalette) {
    AddRef();
    *object = static_cast<IDirectDrawPalette*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Palette::AddRef() {
  return ++mRefs;
}

ULONG Palette::Release() {
  const ULONG left = --mRefs;
  if (left == 0) {
    delete this;
  }
  return left;
}

HRESULT Palette::GetCaps(LPDWORD caps) {
  if (caps == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  *caps = mCaps;
  return DD_OK;
}

HRESULT Palette::GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) {
  if (flags != 0 || entries == nullptr || base + count > static_cast<DWORD>(mSize) || base + count < base) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  for (DWORD i = 0; i < count; ++i) {
    entries[i] = mEntries[base + i];
  }
  return DD_OK;
}

HRESULT Palette::SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries) {
  if (flags != 0 || entries == nullptr || start + count > static_cast<DWORD>(mSize) ||
      start + count < start) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  const bool alpha = (mCaps & DDPCAPS_ALPHA) != 0;
  for (DWORD i = 0; i < count; ++i) {
    const PALETTEENTRY& e = entries[i];
    mEntries[start + i] = e;
    const std::uint32_t a = alpha ? e.peFlags : 0xFFu;
    mColors[start + i] = (a << 24) | (static_cast<std::uint32_t>(e.peRed) << 16) |
                         (static_cast<std::uint32_t>(e.peGreen) << 8) | e.peBlue;
  }
  mVersion = NextVersion();
  return DD_OK;
}

} // namespace Kivo::dd
