// What the Direct3D path needs of the display and the application. The display implements it;
// tests use a double.
#pragma once

#include "platform/win32/Types.h"

#include <string>

struct IDirectDrawSurface7;

namespace Kivo {

class D3DSurfaceServices;

class D3DHost {
public:
  virtual ~D3DHost() = default;

  // The display's DirectDraw object, as the one that answers QueryInterface(IID_IDirect3D7).
  virtual IUnknown* GetDirectDraw7() = 0;
  // Surface and palette services of that DirectDraw object.
  virtual D3DSurfaceServices* GetSurfaceServices() = 0;
  // The display's draw surface, queried for IID_IDirectDrawSurface7 with an own reference; null on failure.
  virtual HRESULT QueryDrawSurface7(IDirectDrawSurface7** surface) = 0;
  virtual HWND GetWindow() = 0;
  virtual int GetBufferWidth() = 0;
  virtual int GetBufferHeight() = 0;
  // Width and height of the window's client rectangle, converted to screen coordinates.
  virtual void GetClientSize(int& width, int& height) = 0;
  // The application's window is minimised.
  virtual bool IsWindowMinimized() = 0;
  // The display lock (recursive).
  virtual void LockDisplay() = 0;
  virtual void UnlockDisplay() = 0;
  // Stores the registry value "Test3D\RuntimeError" under the application's key.
  virtual void WriteRuntimeError(const std::string& text) = 0;
};

} // namespace Kivo
