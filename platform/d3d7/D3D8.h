// The one Direct3D 8 service the engine asks for: the identity of the display adapter.
#pragma once

#include "platform/win32/ResultCodes.h"
#include "platform/win32/Types.h"

constexpr UINT D3D_SDK_VERSION_8 = 220;
constexpr DWORD D3DENUM_NO_WHQL_LEVEL = 0x00000002;
constexpr UINT D3DADAPTER_DEFAULT = 0;
constexpr int MAX_DEVICE_IDENTIFIER_STRING = 512;

inline constexpr GUID IID_IDirect3D8 = {
    0x1dd9e8da, 0x1c77, 0x4d40, {0xb0, 0xcf, 0x98, 0xfe, 0xfd, 0xff, 0x95, 0x12}};

struct D3DADAPTER_IDENTIFIER8 {
  char Driver[MAX_DEVICE_IDENTIFIER_STRING];
  char Description[MAX_DEVICE_IDENTIFIER_STRING];
  LARGE_INTEGER DriverVersion;
  DWORD VendorId;
  DWORD DeviceId;
  DWORD SubSysId;
  DWORD Revision;
  GUID DeviceIdentifier;
  DWORD WHQLLevel;
};

struct IDirect3D8 : IUnknown {
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) = 0;
};

// The entry point "Direct3DCreate8" of "d3d8.dll"; null for an SDK version other than 220.
extern "C" IDirect3D8* Direct3DCreate8(UINT sdkVersion);
using PFN_Direct3DCreate8 = IDirect3D8* (*)(UINT sdkVersion);
