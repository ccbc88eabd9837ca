// The basic Win32 types, handles and result codes, with their Win32 sizes and values.
// Wide strings are wchar_t (UTF-32 here); UTF-16 data is converted where it is read or written.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE

using BOOL = int;
using BYTE = std::uint8_t;
using BOOLEAN = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using FLOAT = float;
using CHAR = char;
using WCHAR = wchar_t;
using UCHAR = unsigned char;
using HRESULT = std::int32_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using COLORREF = DWORD;

using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using LPBOOL = BOOL*;

// Handles are opaque pointers, each kind a distinct type as in strict Win32 builds.
#define KIVO_DECLARE_HANDLE(name)                                                                             \
  struct name##__ {                                                                                          \
    int unused;                                                                                              \
  };                                                                                                         \
  using name = name##__*

// Any of these handles converts to HANDLE, a void pointer, without a cast. Going back needs an
// explicit cast, so the compiler no longer catches a mix-up once a handle has passed through
// HANDLE.
KIVO_DECLARE_HANDLE(HWND);
KIVO_DECLARE_HANDLE(HINSTANCE);
KIVO_DECLARE_HANDLE(HDC);
KIVO_DECLARE_HANDLE(HFONT);
KIVO_DECLARE_HANDLE(HBITMAP);
KIVO_DECLARE_HANDLE(HBRUSH);
KIVO_DECLARE_HANDLE(HPEN);
KIVO_DECLARE_HANDLE(HRGN);
KIVO_DECLARE_HANDLE(HICON);
KIVO_DECLARE_HANDLE(HMENU);
KIVO_DECLARE_HANDLE(HKEY);
KIVO_DECLARE_HANDLE(HMONITOR);
using HANDLE = void*;
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HGDIOBJ = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using FARPROC = void (*)();

// BOOL is a plain int and any nonzero value counts as true, so test a result against FALSE or by
// itself, not for equality with TRUE.
constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;
constexpr DWORD MAX_PATH = 260;
constexpr DWORD INFINITE = 0xFFFFFFFF;
// All bits set, so a null test does not catch it: CreateFileA and FindFirstFileA report failure
// with this value. It is inline const because a constexpr cannot hold a reinterpret_cast.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

struct POINT {
  LONG x;
  LONG y;
};
using LPPOINT = POINT*;

struct SIZE {
  LONG cx;
  LONG cy;
};

// By Win32 convention right and bottom lie just outside the rectangle, so left 10 and right 50
// cover 40 columns, 10 to 49.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// Both views share the same 8 bytes. LowPart comes first to match little-endian order: a QuadPart
// of 0x100000002 reads as HighPart 1 and LowPart 2.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};

// The halves only need 4-byte alignment, so build the 64-bit value by shifting the high half up 32
// bits rather than by casting the pointer.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFGUID = const GUID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;

// Compares field by field. IID and CLSID are aliases of GUID, so interface and class ids use this
// operator too.
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) {
    return false;
  }
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) {
      return false;
    }
  }
  return true;
}

constexpr WORD LOWORD(DWORD_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR value) { return static_cast<BYTE>(value & 0xFF); }
constexpr BYTE HIBYTE(DWORD_PTR value) { return static_cast<BYTE>((value >> 8) & 0xFF); }
// The words are widened to DWORD before the shift, because a WORD promotes to signed int and a
// high word of 0x8000 would run into the sign bit. MAKELONG(1, 0x8000) gives the bits 0x80000001,
// a negative LONG.
constexpr LONG MAKELONG(WORD low, WORD high) {
  return static_cast<LONG>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
// The step through DWORD stops sign extension where LPARAM has 64 bits: low 0 and high 0xFFFF give
// 0xFFFF0000, not a value with its upper half filled with ones.
constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(low, high))); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(low, high))); }
// The cast to SHORT restores the sign, so a low word of 0xFFFB comes back as -5. Plain LOWORD
// would give 65531.
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp))); }
// Red sits in the lowest byte and the top byte stays zero: RGB(255, 128, 0) is 0x000080FF.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// HRESULT helpers.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// The parts are not masked, so code must fit in 16 bits or it spills into the facility. Severity
// 1, facility 7 and code 0x57 give 0x80070057, the value of E_INVALIDARG.
constexpr HRESULT MAKE_HRESULT(unsigned severity, unsigned facility, unsigned code) {
  return static_cast<HRESULT>((static_cast<std::uint32_t>(severity) << 31) |
                              (static_cast<std::uint32_t>(facility) << 16) | static_cast<std::uint32_t>(code));
}

constexpr HRESULT S_OK = 0;
// Passes SUCCEEDED like S_OK, so a caller that must tell the two apart has to compare the value
// itself.
constexpr HRESULT S_FALSE = 1;
// The failure codes have the top bit set, and the cast to the signed HRESULT makes them negative,
// which is what FAILED tests.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
// Facility 7 carries a system error code in the low word: 0x0E is 14, ERROR_OUTOFMEMORY.
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

// The COM base of every DirectX interface.
struct IUnknown {
  // By COM's rules a successful call hands out a counted reference, which the caller must give
  // back with Release.
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

protected:
  // Protected, so code outside the class hierarchy cannot delete through an IUnknown pointer and
  // has to call Release.
  virtual ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

// A palette entry, shared by GDI and DirectDraw; DirectDraw palettes with alpha keep it in peFlags.
struct PALETTEENTRY {
  // Red comes first in memory, the same byte order as a COLORREF on a little-endian machine, with
  // peFlags in its unused top byte.
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
using LPPALETTEENTRY = PALETTEENTRY*;
