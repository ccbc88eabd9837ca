// The hardware test: identifies the adapter, checks video memory and the card lists, draws a few
// blended squares with Direct3D and reads them back. Its answer is kept under "Test3D".
#pragma once

#include "platform/d3d7/D3D7.h"
#include "platform/win32/Windows.h"
#include "render/D3DTesterPlatform.h"
#include "render/D3DTestImage.h"

#include <string>

namespace Kivo {

extern bool TestTilesA8R8G8B8;

class D3DTester {
public:
  // The type stands alone and isn't derived from std::exception, so a handler for std::exception
  // won't catch it; it has to be caught by its own name.
  struct TestException {
    std::string message;
  };

  // Test surfaces come from this object's CreateRenderSurface and CreateTexture and go back
  // through its Release(surface), so they have to be released before it is.
  D3DTesterDirectDraw* mDirectDraw7 = nullptr;
  IDirectDrawSurface7* mRenderSurface = nullptr;
  IDirectDrawSurface7* mTileTexture = nullptr;
  IDirectDrawSurface7* mSpareTexture = nullptr;
  IDirect3D7* mDirect3D = nullptr;
  IDirect3DDevice7* mDevice = nullptr;
  HKEY mRegistryKey = nullptr;
  GUID mDisplayGuid{};
  std::string mDriverName;
  std::string mCardName;
  D3DTestImage mReadBack;
  std::string mFailureReason;
  std::string mWarning;
  int mMinVidMemory = 0;
  int mRecVidMemory = 0;
  bool mCacheMissed = false;
  bool mNewVerdict = false;
  int mDriverYear = 0;
  D3DTesterHost* mHost = nullptr;

  explicit D3DTester(D3DTesterHost* host) : mHost(host) {}
  // A copy would hold the same raw surface, device and registry handles as its source, and two
  // objects could then release the same handle.
  D3DTester(const D3DTester&) = delete;
  D3DTester& operator=(const D3DTester&) = delete;
  virtual ~D3DTester();

  void SetVideoMemoryLimits(int minimumMB, int recommendedMB);
  void Run(D3DTesterDirectDraw* directDraw, HWND window);
  bool PrepareTest(D3DTesterDirectDraw* directDraw, HWND window);
  bool RunTests();
  bool LoadCachedResult();
  void SaveResult();
  bool IsSupportedCard(const std::string& description);
  // Whether a line of the opened card list is a piece of `text`.
  static bool FileListMatches(HANDLE file, const std::string& text);
  bool SetFailure(const std::string& text);
  bool SetWarning(const std::string& text);
  static void ThrowOnDXError(const std::string& step, HRESULT result);
  void ReleaseTestObjects();
  // A static member has no object of its own, so whatever the callback has to read or fill must
  // arrive through `context`, cast back by the callback to the type its caller passed.
  static HRESULT OnTextureFormat(DDPIXELFORMAT* format, void* context);

  // Drawing checks.
  void UploadTileA8R8G8B8(const D3DTestImage& image, IDirectDrawSurface7* texture, int x, int y);
  void UploadTileA4R4G4B4(const D3DTestImage& image, IDirectDrawSurface7* texture, int x, int y);
  void DrawTestTile(int tileY, int tileX, IDirectDrawSurface7* texture, IDirect3DDevice7* device,
                    const D3DTestImage& image, int screenX, int screenY, DWORD diffuse);
  void DrawTestImage(IDirectDrawSurface7* texture, const D3DTestImage& image, IDirect3DDevice7* device,
                     int screenX, int screenY, DWORD diffuse);
  void CopySurfaceToTestImage();
  static int ColorDistanceSquared(std::uint32_t a, std::uint32_t b);
  // `wrong` is a reference, so the caller gets a number back beside the verdict; the image is
  // const and isn't changed.
  static bool CheckUniformBlock(const D3DTestImage& image, std::uint32_t expected, int& wrong);
  static int CheckStripes(const D3DTestImage& image);
  bool TestAlphaBlend();
  bool TestAdditiveBlend();
  bool TestAlphaAddBlend();
  bool TestAlphaModulatedBlend();
  bool TestClipping();

private:
  // Only declared here, which is enough for passing it by reference below; the fields can change
  // without touching this header.
  struct BlendCheck;
  bool RunBlendCheck(const BlendCheck& check);
  void SetState(const char* step, D3DRENDERSTATETYPE state, DWORD value);
};

// The adapter identity through Direct3D 8, when "d3d8.dll" is there.
bool QueryD3D8AdapterIdentifier(std::string& driver, std::string& description, GUID& guid);
bool ProbeD3D8Adapter(std::string& driver, std::string& description, GUID& guid);

} // namespace Kivo
