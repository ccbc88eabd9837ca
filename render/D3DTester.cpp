/*
 * Decides whether the machine's Direct3D 7 hardware will do, and keeps the verdict in the
 * registry. Run calls PrepareTest, which identifies the card, weighs its video memory, looks for a
 * stored pass and otherwise builds a device with a 100 x 100 render surface. RunTests then draws
 * small tiles, reads the surface back into mReadBack and compares colours. A failed call throws
 * TestException, which the preparing or drawing method turns into mFailureReason; softer findings
 * go to mWarning. SaveResult writes both texts, and ReleaseTestObjects drops what was created.
 */
#include "render/D3DTester.h"

#include "framework/PathUtils.h"
#include "platform/d3d7/D3D8.h"
#include "render/D3DInterface.h"
#include "render/DirectXErrorName.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace Kivo {

// Set by PrepareTest from the enumerated formats and read by DrawTestTile, so that the pixels
// written match the format the tile texture was created with.
bool TestTilesA8R8G8B8 = false;

namespace {

// Side of the test textures. The quad corners in DrawTestTile spell the same size out as 63.5 and
// must change with it.
constexpr int kTile = 64;
// Tested before each read, so a list file stops growing the buffer once 1 MiB is reached.
constexpr std::size_t kMaxListBytes = 1u << 20;
// A line of 5000 characters is tried as pieces of 3999 and 1001.
constexpr std::size_t kMaxLine = 3999;

std::string Lower(std::string s) {
  // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
  // for which it is undefined.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Also takes off the '\r' that a Windows line end leaves after a split at '\n'. A string of blanks
// comes back empty.
std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
    ++b;
  }
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
    --e;
  }
  return s.substr(b, e - b);
}

HANDLE OpenForReading(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Reads a registry string of up to 4096 bytes; the result always ends at its terminator.
bool ReadString(HKEY key, const char* name, std::string& out) {
  // One byte more than the query may fill, so text stored without a terminator still gets one. A
  // value longer than 4096 bytes makes the query fail, and out stays unchanged.
  char buffer[4097] = {};
  DWORD type = 0, size = 4096;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  buffer[std::min<DWORD>(size, 4096)] = '\0';
  out = buffer;
  return true;
}

bool ReadDword(HKEY key, const char* name, DWORD& out) {
  DWORD type = 0, size = sizeof(DWORD), value = 0;
  // A value of another type or size counts as absent, and out is then left alone.
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(DWORD)) {
    return false;
  }
  out = value;
  return true;
}

} // namespace

D3DTester::~D3DTester() {
  ReleaseTestObjects();
}

// Both limits are in megabytes: below the minimum the test fails, below the recommended size it
// warns. Set them before Run. They are stored with the verdict, so changing either makes a stored
// one void.
void D3DTester::SetVideoMemoryLimits(int minimumMB, int recommendedMB) {
  mMinVidMemory = minimumMB;
  mRecVidMemory = recommendedMB;
}

// Returns false so that a check can record its reason and stop in one statement; SetWarning
// returns true, which lets the tests go on.
bool D3DTester::SetFailure(const std::string& text) {
  mFailureReason = text;
  return false;
}

bool D3DTester::SetWarning(const std::string& text) {
  // Only one warning is held, so a later one replaces it.
  mWarning = text;
  return true;
}

// Spares the callers a test after each call, but it may be used only where TestException is
// caught, as in PrepareTest and the drawing checks. Success codes other than S_OK pass.
void D3DTester::ThrowOnDXError(const std::string& step, HRESULT result) {
  if (FAILED(result)) {
    throw TestException{"DXError - " + step + ": " + DirectXErrorName(result)};
  }
}

// May be called repeatedly or after a half-finished PrepareTest, since null pointers are skipped
// and each pointer is nulled once released.
void D3DTester::ReleaseTestObjects() {
  // Surfaces are released through the DirectDraw object, so a local copy keeps it within reach
  // after the member is cleared.
  D3DTesterDirectDraw* dd = mDirectDraw7;
  if (mDirectDraw7 != nullptr) {
    mDirectDraw7 = nullptr;
  }
  if (mDirect3D != nullptr) {
    mDirect3D->Release();
    mDirect3D = nullptr;
  }
  if (mDevice != nullptr) {
    mDevice->Release();
    mDevice = nullptr;
  }
  for (IDirectDrawSurface7** s : {&mRenderSurface, &mTileTexture, &mSpareTexture}) {
    if (*s != nullptr && dd != nullptr) {
      dd->Release(*s);
    }
    *s = nullptr;
  }
  // The DirectDraw object goes last here, since it releases its own surfaces.
  if (dd != nullptr) {
    dd->Release();
  }
  if (mRegistryKey != nullptr) {
    RegCloseKey(mRegistryKey);
    mRegistryKey = nullptr;
  }
}

// The static callback has no object, so context carries the address of the int mask in
// PrepareTest. D3DENUMRET_OK asks for the next format.
HRESULT D3DTester::OnTextureFormat(DDPIXELFORMAT* format, void* context) {
  if (format != nullptr && context != nullptr) {
    const DWORD* w = reinterpret_cast<const DWORD*>(format);
    PixelFormatDesc d{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]};
    *static_cast<int*>(context) |= D3DInterface::ClassifyTextureFormat(d);
  }
  return D3DENUMRET_OK;
}

// Leaves its verdict in mFailureReason, which is empty on a pass, and in mWarning. While a demo
// plays, the hardware is not touched.
void D3DTester::Run(D3DTesterDirectDraw* directDraw, HWND window) {
  if (mHost == nullptr || !mHost->IsPlayingDemo()) {
    mCacheMissed = false;
    if (PrepareTest(directDraw, window)) {
      RunTests();
    } else if (!mCacheMissed) {
      // Reached after a stored pass, or after a failure that came before the registry lookup, such
      // as too little memory. The verdict then counts as new only if no FailureReason was stored
      // yet; the null data pointer makes the query a mere test for existence.
      DWORD type = 0, size = 0;
      mNewVerdict = mRegistryKey == nullptr || RegQueryValueExA(mRegistryKey, "FailureReason", nullptr, &type,
                                                                nullptr, &size) != ERROR_SUCCESS;
      mCacheMissed = true;
    }
    if (mCacheMissed) {
      SaveResult();
    }
    ReleaseTestObjects();
  }
  if (mHost != nullptr) {
    // The exchange happens with or without playback, so the host sees the same three calls in the
    // same order.
    mHost->DemoExchangeString(mFailureReason);
    mHost->DemoExchangeString(mWarning);
    mHost->DemoExchangeBool(mNewVerdict);
  }
}

// True means that the device is ready and RunTests should follow. False stands for a failure, with
// its reason set, or for a stored pass, with the reason empty. Objects made before a failure stay
// until Run releases them.
bool D3DTester::PrepareTest(D3DTesterDirectDraw* directDraw, HWND window) {
  try {
    ReleaseTestObjects();
    mDriverYear = 0;
    if (mHost != nullptr) {
      const std::string path = "SOFTWARE\\" + RemoveTrailingSlash(mHost->RegistryKey()) + "\\Test3D";
      HKEY key = nullptr;
      if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        mRegistryKey = key;
      }
    }
    if (directDraw != nullptr) {
      // The extra reference balances the Release in ReleaseTestObjects, which treats a passed-in
      // object and a created one alike.
      directDraw->AddRef();
      mDirectDraw7 = directDraw;
    } else {
      // Starts as a failure, so a creator that returns true without setting hr still ends in the
      // throw below.
      HRESULT hr = E_FAIL;
      D3DTesterDirectDraw* created = nullptr;
      if (mHost == nullptr || !mHost->CreateDirectDraw(&created, &hr)) {
        return SetFailure("No DirectDrawCreateEx");
      }
      ThrowOnDXError("DirectDrawCreateEx", hr);
      mDirectDraw7 = created;
    }
    // The Direct3D 8 identifier is tried first. When that fails, the three fields are still
    // unchanged and DirectDraw is asked for them.
    if (!ProbeD3D8Adapter(mDriverName, mCardName, mDisplayGuid)) {
      ThrowOnDXError("GetDeviceIdentifier",
                     mDirectDraw7->GetDeviceIdentifier(mDriverName, mCardName, mDisplayGuid));
    }
    // The memory the desktop occupies is added back to what DirectDraw reports (64 bits: no wrap).
    HDC dc = GetDC(nullptr);
    const long long width = GetDeviceCaps(dc, HORZRES);
    const long long height = GetDeviceCaps(dc, VERTRES);
    const long long bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(nullptr, dc);
    DWORD total = 0;
    const HRESULT memory = mDirectDraw7->GetAvailableVidMem(total);
    if (SUCCEEDED(memory)) {
      // A desktop of 1024 x 768 at 32 bits takes 4 * 768 * 1024 bytes, or 3 MB; with 13 MB
      // reported free the sum is 16. The shift drops any part of a megabyte.
      const long long megabytes = (bits / 8 * height * width + static_cast<long long>(total)) >> 20;
      if (megabytes < mMinVidMemory) {
        return SetFailure("Not enough video memory.");
      }
      if (megabytes < mRecVidMemory) {
        SetWarning("Low video memory.");
      }
    } else {
      SetWarning("GetAvailableVidMem failed: " + DirectXErrorName(memory));
    }
    // Leaves before mCacheMissed is set, which lets Run tell a stored pass from a failure in the
    // steps below.
    if (LoadCachedResult()) {
      return false;
    }
    mCacheMissed = true;
    // The lookup may have loaded old texts before it gave up, so the checks start with both empty.
    mFailureReason.clear();
    mWarning.clear();
    if (!mDriverName.empty()) {
      // Without a system folder in this platform, a bare driver name has no file to date.
      HANDLE file = INVALID_HANDLE_VALUE;
      if (mDriverName.find('/') != std::string::npos || mDriverName.find('\\') != std::string::npos) {
        file = OpenForReading(mDriverName);
      }
      if (file != INVALID_HANDLE_VALUE && file != nullptr) {
        FILETIME written{};
        SYSTEMTIME when{};
        if (GetFileTime(file, nullptr, nullptr, &written) && FileTimeToSystemTime(&written, &when)) {
          // Stays 0 when the driver file could not be dated, which IsSupportedCard then takes as
          // an old driver. The dating therefore has to come before that call.
          mDriverYear = when.wYear;
        }
        CloseHandle(file);
      }
    }
    if (!IsSupportedCard(mCardName)) {
      SetWarning("Unsupported video card: " + mCardName);
    }
    ThrowOnDXError("QueryInterface IID_IDirect3D7", mDirectDraw7->QueryDirect3D7(&mDirect3D));
    // DirectDraw requires a cooperative level before it will create surfaces.
    ThrowOnDXError("SetCooperativeLevel", mDirectDraw7->SetCooperativeLevel(window, kCooperativeNormal));
    ThrowOnDXError("CreateSurface (Primary)", mDirectDraw7->CreateRenderSurface(100, 100, &mRenderSurface));
    // Has the same size as the render surface, so one read-back covers it whole.
    mReadBack.Create(100, 100);
    // The device draws into the render surface, so that has to exist first. Only the hardware
    // device is tried; there is no software fallback.
    ThrowOnDXError("CreateDevice", mDirect3D->CreateDevice(IID_IDirect3DHALDevice, mRenderSurface, &mDevice));
    int mask = 0;
    ThrowOnDXError("EnumTextureFormats", mDevice->EnumTextureFormats(&D3DTester::OnTextureFormat, &mask));
    bool a8 = true;
    // A missing A8R8G8B8 is only a warning while A4R4G4B4 can replace it. Without either, the
    // tiles' alpha could not be stored and the test fails.
    if ((mask & FormatBit(TextureFormat::A8R8G8B8)) == 0) {
      SetWarning("A8R8G8B8 texture format not supported.");
      if ((mask & FormatBit(TextureFormat::A4R4G4B4)) == 0) {
        return SetFailure("A4R4G4B4 and A8R8G8B8 texture formats not supported.");
      }
      a8 = false;
    }
    TestTilesA8R8G8B8 = a8;
    // The numbers are TextureFormat values, 1 for A8R8G8B8 and 2 for A4R4G4B4.
    const PixelFormatDesc format = D3DInterface::DescribeTextureFormat(a8 ? 1 : 2);
    ThrowOnDXError("CreateSurface (TextureSurface1)",
                   mDirectDraw7->CreateTexture(kTile, kTile, format, &mTileTexture));
    ThrowOnDXError("CreateSurface (TextureSurfacd2)",
                   mDirectDraw7->CreateTexture(kTile, kTile, format, &mSpareTexture));
    return true;
  } catch (const TestException& e) {
    return SetFailure(e.message);
  }
}

// Returns true only for a stored pass that matches the version, both memory limits and the display
// adapter. A matching stored failure returns false, so the tests run again, but mNewVerdict stays
// false because that outcome was already known.
bool D3DTester::LoadCachedResult() {
  mNewVerdict = true;
  if (mRegistryKey == nullptr) {
    return false;
  }
  DWORD value = 0;
  // Must equal the version written by SaveResult; raising both together makes all older results
  // void.
  if (!ReadDword(mRegistryKey, "Version", value) || value != 2) {
    return false;
  }
  if (!ReadDword(mRegistryKey, "MinVidMemory", value) || value != static_cast<DWORD>(mMinVidMemory)) {
    return false;
  }
  if (!ReadDword(mRegistryKey, "RecVidMemory", value) || value != static_cast<DWORD>(mRecVidMemory)) {
    return false;
  }
  GUID guid{};
  DWORD type = 0, size = sizeof(GUID);
  // The stored verdict belongs to one adapter, so a changed identifier means another card or
  // driver and calls for a new test.
  if (RegQueryValueExA(mRegistryKey, "DisplayGUID", nullptr, &type, reinterpret_cast<BYTE*>(&guid), &size) !=
          ERROR_SUCCESS ||
      size != sizeof(GUID) || std::memcmp(&guid, &mDisplayGuid, sizeof(GUID)) != 0) {
    return false;
  }
  if (!ReadString(mRegistryKey, "FailureReason", mFailureReason) ||
      !ReadString(mRegistryKey, "Warning", mWarning)) {
    return false;
  }
  mNewVerdict = false;
  return mFailureReason.empty();
}

// Writes the inputs beside the verdict, since LoadCachedResult compares each of them before it
// believes the texts. Without an open key nothing is kept and the next start tests again.
void D3DTester::SaveResult() {
  if (mRegistryKey == nullptr) {
    return;
  }
  const DWORD version = 2;
  const DWORD minimum = static_cast<DWORD>(mMinVidMemory);
  const DWORD recommended = static_cast<DWORD>(mRecVidMemory);
  RegSetValueExA(mRegistryKey, "Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version), 4);
  RegSetValueExA(mRegistryKey, "MinVidMemory", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&minimum), 4);
  RegSetValueExA(mRegistryKey, "RecVidMemory", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&recommended), 4);
  RegSetValueExA(mRegistryKey, "DisplayGUID", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&mDisplayGuid),
                 sizeof(GUID));
  RegSetValueExA(mRegistryKey, "FailureReason", 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(mFailureReason.c_str()),
                 static_cast<DWORD>(mFailureReason.size() + 1));
  RegSetValueExA(mRegistryKey, "Warning", 0, REG_SZ, reinterpret_cast<const BYTE*>(mWarning.c_str()),
                 static_cast<DWORD>(mWarning.size() + 1));
}

// True when text contains any line of the file, ignoring case and outer blanks. A line " Foo 3D "
// thus matches a card described as "Super FOO 3D Pro". The file is read from its current position
// and stays open for the caller to close.
bool D3DTester::FileListMatches(HANDLE file, const std::string& text) {
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (content.size() < kMaxListBytes && ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    content.append(buffer, got);
  }
  const std::string haystack = Lower(text);
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) {
      end = content.size();
    }
    // Long lines are read in pieces, each piece an entry of its own.
    for (std::size_t piece = start; piece < end; piece += kMaxLine) {
      const std::string entry = Lower(Trim(content.substr(piece, std::min(kMaxLine, end - piece))));
      // An empty entry is found in any text, so without this test a blank line would match each
      // card.
      if (!entry.empty() && haystack.find(entry) != std::string::npos) {
        return true;
      }
    }
    // After a last line without '\n', end is the content's size, and this step ends the loop.
    start = end + 1;
  }
  return false;
}

// A match in the first list refuses the card outright. If the second list exists, it alone
// decides; only without it do the driver's year and the name count. Both file names are relative,
// so they are looked up in the current directory.
bool D3DTester::IsSupportedCard(const std::string& description) {
  HANDLE bad = OpenForReading("vhwb.dat");
  if (bad != INVALID_HANDLE_VALUE && bad != nullptr) {
    const bool refused = FileListMatches(bad, description);
    CloseHandle(bad);
    if (refused) {
      return false;
    }
  }
  HANDLE good = OpenForReading("vhw.dat");
  if (good != INVALID_HANDLE_VALUE && good != nullptr) {
    const bool listed = FileListMatches(good, description);
    CloseHandle(good);
    return listed;
  }
  const std::string lower = Lower(description);
  // The blank after "ati" keeps words such as "compatible" from matching.
  return mDriverYear >= 2002 || lower.find("nvidia") != std::string::npos ||
         lower.find("radeon") != std::string::npos || lower.find("ati ") != std::string::npos;
}

namespace {

// Holds what QueryAdapter has acquired so far, so that it can return at any step and leave the
// cleanup to ProbeD3D8Adapter.
struct D3D8Probe {
  HMODULE library = nullptr;
  IDirect3D8* direct3D = nullptr;
};

bool QueryAdapter(D3D8Probe& probe, std::string& driver, std::string& description, GUID& guid) {
  // Loaded at run time, so the program still starts on a system without Direct3D 8.
  probe.library = LoadLibraryA("d3d8.dll");
  if (probe.library == nullptr) {
    return false;
  }
  auto create = reinterpret_cast<PFN_Direct3DCreate8>(GetProcAddress(probe.library, "Direct3DCreate8"));
  if (create == nullptr) {
    return false;
  }
  probe.direct3D = create(D3D_SDK_VERSION_8);
  if (probe.direct3D == nullptr) {
    return false;
  }
  D3DADAPTER_IDENTIFIER8 id{};
  if (FAILED(probe.direct3D->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id))) {
    return false;
  }
  // The identifier's texts are fixed arrays; ending them here bounds the string copies below. The
  // outputs are written only after all steps have worked.
  id.Driver[sizeof(id.Driver) - 1] = '\0';
  id.Description[sizeof(id.Description) - 1] = '\0';
  driver = id.Driver;
  description = id.Description;
  guid = id.DeviceIdentifier;
  return true;
}

} // namespace

bool QueryD3D8AdapterIdentifier(std::string& driver, std::string& description, GUID& guid) {
  return ProbeD3D8Adapter(driver, description, guid);
}

bool ProbeD3D8Adapter(std::string& driver, std::string& description, GUID& guid) {
  D3D8Probe probe;
  const bool ok = QueryAdapter(probe, driver, description, guid);
  // The interface goes before the library, because its Release runs code inside that library.
  if (probe.direct3D != nullptr) {
    probe.direct3D->Release();
  }
  if (probe.library != nullptr) {
    FreeLibrary(probe.library);
  }
  return ok;
}

// ---- Drawing checks ----------------------------------------------------------------------------

void D3DTester::UploadTileA8R8G8B8(const D3DTestImage& image, IDirectDrawSurface7* texture, int x, int y) {
  // Copies the part of the image that starts at (x, y) into the texture, row by row, because the
  // surface's pitch may be wider than the 256 bytes of a row.
  LockedSurface locked;
  ThrowOnDXError("Lock Texture", mDirectDraw7->Lock(texture, kLockWait | kLockWriteOnly, &locked));
  // Near the right or lower edge less than a tile is left: at x = 64 in an image 100 wide, 36
  // columns remain.
  const int columns = std::min(kTile, image.width - x);
  const int rows = std::min(kTile, image.height - y);
  // A partial tile does not overwrite the whole texture, so the rest is zeroed to keep the
  // previous tile from showing through.
  if (columns < kTile || rows < kTile) {
    std::memset(locked.bits, 0, static_cast<std::size_t>(locked.height) * locked.pitch);
  }
  for (int r = 0; r < rows; ++r) {
    std::memcpy(locked.bits + static_cast<std::ptrdiff_t>(r) * locked.pitch,
                image.pixels.get() + static_cast<std::size_t>(y + r) * image.width + x,
                static_cast<std::size_t>(std::max(columns, 0)) * 4);
  }
  ThrowOnDXError("Texture Unlock", mDirectDraw7->Unlock(texture));
}

// Same course as the A8R8G8B8 upload, but each pixel is packed into 16 bits on the way.
void D3DTester::UploadTileA4R4G4B4(const D3DTestImage& image, IDirectDrawSurface7* texture, int x, int y) {
  LockedSurface locked;
  ThrowOnDXError("Lock Texture", mDirectDraw7->Lock(texture, kLockWait | kLockWriteOnly, &locked));
  const int columns = std::min(kTile, image.width - x);
  const int rows = std::min(kTile, image.height - y);
  if (columns < kTile || rows < kTile) {
    std::memset(locked.bits, 0, static_cast<std::size_t>(locked.height) * locked.pitch);
  }
  for (int r = 0; r < rows; ++r) {
    std::uint8_t* out = locked.bits + static_cast<std::ptrdiff_t>(r) * locked.pitch;
    for (int c = 0; c < columns; ++c) {
      const std::uint32_t p = image.pixels[static_cast<std::size_t>(y + r) * image.width + x + c];
      // Keeps the upper four bits of each channel: 0x80FF4020 becomes 0x8F42. The loss is small
      // enough for the colour tolerance of the checks.
      const std::uint16_t w = static_cast<std::uint16_t>((p >> 28) << 12 | ((p >> 20) & 0xF) << 8 |
                                                         ((p >> 12) & 0xF) << 4 | ((p >> 4) & 0xF));
      std::memcpy(out + c * 2, &w, 2);
    }
  }
  ThrowOnDXError("Texture Unlock", mDirectDraw7->Unlock(texture));
}

// The tile offset is given as row first, then column, while the screen position is x first. Needs
// an open scene.
void D3DTester::DrawTestTile(int tileY, int tileX, IDirectDrawSurface7* texture, IDirect3DDevice7* device,
                             const D3DTestImage& image, int screenX, int screenY, DWORD diffuse) {
  if (TestTilesA8R8G8B8) {
    UploadTileA8R8G8B8(image, texture, tileX, tileY);
  } else {
    UploadTileA4R4G4B4(image, texture, tileX, tileY);
  }
  const float x = static_cast<float>(screenX), y = static_cast<float>(screenY);
  // Direct3D 7 puts pixel centres on whole coordinates, so the quad is moved by half a pixel to
  // give each pixel exactly one texel. At x = 0 it runs from -0.5 to 63.5, which is 64 pixels.
  TLVertex v[4] = {{x - 0.5f, y - 0.5f, 0, 1, diffuse, 0, 0, 0},
                   {x - 0.5f, y + 63.5f, 0, 1, diffuse, 0, 0, 1},
                   {x + 63.5f, y - 0.5f, 0, 1, diffuse, 0, 1, 0},
                   {x + 63.5f, y + 63.5f, 0, 1, diffuse, 0, 1, 1}};
  ThrowOnDXError("SetTexture theTexture", device->SetTexture(0, texture));
  ThrowOnDXError("DrawPrimitive",
                 device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTLVertexFormat, v, 4, D3DDP_WAIT));
  // Unbinds the texture so that the stage keeps no hold on it when it is next locked or released.
  ThrowOnDXError("SetTexture NULL", device->SetTexture(0, nullptr));
}

// Cuts the image into tiles and sends each through the same texture. A 64 x 64 image is one tile;
// one of 100 x 100 would take four, starting at 0 and 64.
void D3DTester::DrawTestImage(IDirectDrawSurface7* texture, const D3DTestImage& image,
                              IDirect3DDevice7* device, int screenX, int screenY, DWORD diffuse) {
  for (int row = 0; row < image.height; row += kTile) {
    for (int column = 0; column < image.width; column += kTile) {
      DrawTestTile(row, column, texture, device, image, screenX + column, screenY + row, diffuse);
    }
  }
}

// Reads the render surface into mReadBack. Its callers end the scene first, so that the drawing is
// finished before the lock.
void D3DTester::CopySurfaceToTestImage() {
  LockedSurface locked;
  ThrowOnDXError("CopyPrimary Lock", mDirectDraw7->Lock(mRenderSurface, kLockWait, &locked));
  switch (locked.format.bitCount) {
  case 32:
    mReadBack.ReadSurface32(locked);
    break;
  case 16:
    mReadBack.ReadSurface16(locked);
    break;
  case 24:
    // The surface is unlocked before the throw, since no handler further up does it.
    mDirectDraw7->Unlock(mRenderSurface);
    throw TestException{"Can't test 24-bit mode."};
  default:
    mDirectDraw7->Unlock(mRenderSurface);
    throw TestException{"Invalid Color Depth"};
  }
  mDirectDraw7->Unlock(mRenderSurface);
}

// Sums the squared differences of blue, green and red. Alpha is left out, as the read-back sets it
// to 255 while the expected colours have none.
int D3DTester::ColorDistanceSquared(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
    sum += d * d;
  }
  return sum;
}

// Looks at the 10 x 10 block in the upper left corner and answers two questions: wrong counts
// pixels far from the expected colour, and the return value tells whether all are identical.
bool D3DTester::CheckUniformBlock(const D3DTestImage& image, std::uint32_t expected, int& wrong) {
  wrong = 0;
  bool uniform = true;
  const int size = std::min({10, image.width, image.height});
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::uint32_t p = image.At(x, y);
      // A difference of 16 in each channel gives 3 * 256 = 768 and still passes, which leaves room
      // for 16-bit surfaces and four-bit textures.
      if (ColorDistanceSquared(p, expected) > 768) {
        ++wrong;
      }
      if (p != image.At(0, 0)) {
        uniform = false;
      }
    }
  }
  return uniform && size > 0;
}

// Counts pixels that differ from the DrawStripes pattern, with black in even columns and white in
// odd ones.
int D3DTester::CheckStripes(const D3DTestImage& image) {
  int wrong = 0;
  // The 64-pixel tile is drawn at -2, so only pixels 0 to 61 are covered.
  const int size = std::min({62, image.width, image.height});
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::uint32_t expected = (x & 1) ? 0xFFFFFFu : 0u;
      if (ColorDistanceSquared(image.At(x, y), expected) > 768) {
        ++wrong;
      }
    }
  }
  return wrong;
}

// One blend test as data: the states to set, two tiles drawn on the same spot and the colour that
// should result.
struct D3DTester::BlendCheck {
  struct State {
    // Names the call in the failure text if setting the state fails.
    const char* step;
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  State states[4];
  // Set when the alpha under test comes from the vertex colour, which stage 0 must then multiply
  // into the texture's alpha.
  bool modulateAlpha;
  // Texture and vertex colours of the lower tile, then of the upper one. The expected colour is
  // 0xRRGGBB.
  std::uint32_t first, firstDiffuse, second, secondDiffuse, expected;
  const char* failure;
  const char* warning;
};

void D3DTester::SetState(const char* step, D3DRENDERSTATETYPE state, DWORD value) {
  ThrowOnDXError(step, mDevice->SetRenderState(state, value));
}

// Draws both tiles, reads the result back and judges it. A wrong colour fails the check; a right
// but uneven one only warns and returns true.
bool D3DTester::RunBlendCheck(const BlendCheck& check) {
  try {
    ThrowOnDXError("", mDevice->BeginScene());
    ThrowOnDXError("Clear", mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0));
    for (const BlendCheck::State& s : check.states) {
      SetState(s.step, s.state, s.value);
    }
    if (check.modulateAlpha) {
      ThrowOnDXError("D3DTSS_ALPHAOP, D3DTOP_MODULATE",
                     mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE));
    }
    D3DTestImage image(64);
    image.Fill(check.first);
    DrawTestImage(mTileTexture, image, mDevice, 0, 0, check.firstDiffuse);
    image.Fill(check.second);
    DrawTestImage(mTileTexture, image, mDevice, 0, 0, check.secondDiffuse);
    // Ends the scene before the copy, which locks the surface just drawn to.
    mDevice->EndScene();
    CopySurfaceToTestImage();
    int wrong = 0;
    const bool uniform = CheckUniformBlock(mReadBack, check.expected, wrong);
    if (wrong > 0) {
      return SetFailure(check.failure);
    }
    if (!uniform) {
      return SetWarning(check.warning);
    }
    return true;
  } catch (const TestException& e) {
    // The throw may have come with the scene still open, so it is closed here; the result of the
    // call is not looked at.
    mDevice->EndScene();
    return SetFailure(e.message);
  }
}

namespace {
constexpr const char* kBlendOn = "D3DRENDERSTATE_ALPHABLENDENABLE, TRUE";
constexpr const char* kSrcAlpha = "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA";
constexpr const char* kInvSrcAlpha = "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA";
constexpr const char* kCullNone = "D3DRENDERSTATE_CULLMODE, D3DCULL_NONE";
} // namespace

// Red at alpha 0x80 over opaque blue: red gives 255 * 128 / 255 = 128 and blue keeps 127, within 1
// of the expected 0x7F007F.
bool D3DTester::TestAlphaBlend() {
  const BlendCheck check{{{kBlendOn, D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},
                          {kSrcAlpha, D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
                          {kInvSrcAlpha, D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
                          {kCullNone, D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}},
                         false,
                         0xff0000ff,
                         0xffffffff,
                         0x80ff0000,
                         0xffffffff,
                         0x7F007F,
                         "Alpha blend Not Supported",
                         "Alpha blend test not uniform."};
  return RunBlendCheck(check);
}

// Both factors are one, so 0x40 + 0x40 gives 0x80 in each channel.
bool D3DTester::TestAdditiveBlend() {
  const BlendCheck check{{{kBlendOn, D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},
                          {"D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE", D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
                          {"D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE", D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE},
                          {kCullNone, D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}},
                         false,
                         0xff404040,
                         0xffffffff,
                         0xff404040,
                         0xffffffff,
                         0x808080,
                         "Additive blend not supported.",
                         "Additive blend test not uniform."};
  return RunBlendCheck(check);
}

// The upper tile is scaled by its alpha and then added: 128 * 128 / 255 is about 64, and with the
// 64 below it makes 128, or 0x80.
bool D3DTester::TestAlphaAddBlend() {
  const BlendCheck check{{{kBlendOn, D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},
                          {kSrcAlpha, D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
                          {"D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE", D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE},
                          {kCullNone, D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}},
                         false,
                         0xff404040,
                         0xffffffff,
                         0x80808080,
                         0xffffffff,
                         0x808080,
                         "AlphaAdd blend not supported.",
                         "AlphaAdd blend test not uniform."};
  return RunBlendCheck(check);
}

// Expects the same mix as TestAlphaBlend, but the red texture is opaque and the half alpha comes
// from the vertex colour 0x80ffffff. It therefore passes only if stage 0 multiplies the two.
bool D3DTester::TestAlphaModulatedBlend() {
  const BlendCheck check{{{kBlendOn, D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},
                          {kSrcAlpha, D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
                          {kInvSrcAlpha, D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
                          {kCullNone, D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}},
                         true,
                         0xff0000ff,
                         0xffffffff,
                         0xffff0000,
                         0x80ffffff,
                         0x7F007F,
                         "AlphaModulated blend not supported.",
                         "AlphaModulated blend test not uniform."};
  return RunBlendCheck(check);
}

// Draws a tile partly outside the surface to see whether the device cuts it off without shifting
// what remains. A wrong picture only warns; a failed call fails the test.
bool D3DTester::TestClipping() {
  try {
    ThrowOnDXError("", mDevice->BeginScene());
    ThrowOnDXError("Clear", mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0));
    SetState(kBlendOn, D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetState(kSrcAlpha, D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    SetState(kInvSrcAlpha, D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetState(kCullNone, D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    D3DTestImage image(64);
    image.DrawStripes();
    // The offset is even, so the stripes keep their columns: texel 2, black, lands on pixel 0. The
    // opaque white vertex colour leaves the texture unchanged, also with the alpha operation an
    // earlier check has set.
    DrawTestImage(mTileTexture, image, mDevice, -2, -2, 0xffffffff);
    mDevice->EndScene();
    CopySurfaceToTestImage();
    if (CheckStripes(mReadBack) != 0) {
      SetWarning("Clip problem detected.");
    }
    return true;
  } catch (const TestException& e) {
    mDevice->EndScene();
    return SetFailure(e.message);
  }
}

bool D3DTester::RunTests() {
  // Stops at the first failure, so mFailureReason keeps that check's text. The device states carry
  // over from one check to the next, which is why each sets its own blend factors.
  return TestAlphaBlend() && TestAdditiveBlend() && TestAlphaAddBlend() && TestAlphaModulatedBlend() &&
         TestClipping();
}

} // namespace Kivo
