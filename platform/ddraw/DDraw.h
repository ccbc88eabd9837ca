// The part of DirectDraw 7 the engine uses: structures and flags with their DirectDraw values, the
// identifiers, and the interfaces. Behind them are plain memory surfaces; the primary surface is
// the window's picture on the host.
#pragma once

#include "platform/win32/ResultCodes.h"
#include "platform/win32/Types.h"

struct IDirectDraw;
struct IDirectDraw7;
struct IDirectDrawSurface;
struct IDirectDrawSurface7;
struct IDirectDrawClipper;
struct IDirectDrawPalette;

// ---- Identifiers ------------------------------------------------------------------------------
inline constexpr GUID IID_IDirectDraw = {
    0x6c14db80, 0xa733, 0x11ce, {0xa5, 0x21, 0x00, 0x20, 0xaf, 0x0b, 0xe5, 0x60}};
// DirectDrawObject::QueryInterface has no case for this identifier or for IID_IDirectDraw4, so a
// request for either ends in E_NOINTERFACE with the out pointer set to null.
inline constexpr GUID IID_IDirectDraw2 = {
    0xb3a6f3e0, 0x2b43, 0x11cf, {0xa2, 0xde, 0x00, 0xaa, 0x00, 0xb9, 0x33, 0x56}};
inline constexpr GUID IID_IDirectDraw4 = {
    0x9c59509a, 0x39bd, 0x11d1, {0x8c, 0x4a, 0x00, 0xc0, 0x4f, 0xd9, 0x30, 0xc5}};
// DirectDrawCreateEx accepts this identifier alone and answers any other with DDERR_INVALIDPARAMS.
// QueryInterface on either face of the object also accepts it and returns the version 7 face.
inline constexpr GUID IID_IDirectDraw7 = {
    0x15e65ec0, 0x3b9c, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};
inline constexpr GUID IID_IDirectDrawSurface = {
    0x6c14db81, 0xa733, 0x11ce, {0xa5, 0x21, 0x00, 0x20, 0xaf, 0x0b, 0xe5, 0x60}};
inline constexpr GUID IID_IDirectDrawSurface7 = {
    0x06675a80, 0x3b9b, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};
inline constexpr GUID IID_IDirectDrawPalette = {
    0x6c14db84, 0xa733, 0x11ce, {0xa5, 0x21, 0x00, 0x20, 0xaf, 0x0b, 0xe5, 0x60}};
inline constexpr GUID IID_IDirectDrawClipper = {
    0x6c14db85, 0xa733, 0x11ce, {0xa5, 0x21, 0x00, 0x20, 0xaf, 0x0b, 0xe5, 0x60}};
// DirectDrawObject answers this with its version 1 face, whichever face was asked. COM compares
// IUnknown pointers to tell whether two interfaces belong to one object, so the answer has to stay
// the same.
inline constexpr GUID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// ---- Structures -------------------------------------------------------------------------------
struct DDCOLORKEY {
  // A key is an inclusive range of raw pixel values in the surface's own format. For a single
  // colour both fields hold the same value; magenta in 5-6-5 is 0xF81F in both.
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

// dwFlags decides which member of each union has a meaning, so test it before reading a mask. A
// 5-6-5 format has DDPF_RGB, a bit count of 16 and the masks 0xF800, 0x07E0 and 0x001F.
struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  union {
    DWORD dwRGBBitCount;
    DWORD dwYUVBitCount;
    DWORD dwZBufferBitDepth;
    DWORD dwAlphaBitDepth;
  };
  union {
    DWORD dwRBitMask;
    DWORD dwYBitMask;
  };
  union {
    DWORD dwGBitMask;
    DWORD dwUBitMask;
  };
  union {
    DWORD dwBBitMask;
    DWORD dwVBitMask;
  };
  union {
    // This counts as alpha only when DDPF_ALPHAPIXELS is set. AnswerD3DSurfaceQuery reports an
    // alpha mask of 0 without that flag, whatever is stored here.
    DWORD dwRGBAlphaBitMask;
    DWORD dwYUVAlphaBitMask;
    DWORD dwRGBZBitMask;
  };
};

struct DDSCAPS {
  DWORD dwCaps;
};

// The first field holds the same DDSCAPS_ bits as the older DDSCAPS, which is why ToDesc2 can copy
// dwCaps across and leave the other three fields zero.
struct DDSCAPS2 {
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  union {
    DWORD dwCaps4;
    DWORD dwVolumeDepth;
  };
};

// The caller sets dwSize before passing the structure in; the version 1 methods of
// DirectDrawObject compare it with sizeof and refuse a mismatch. With 4-byte pointers the size is
// 108 bytes; lpSurface makes it larger with 8-byte pointers, so use sizeof and not a number.
struct DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  union {
    // The distance in bytes from one row to the next. Step through locked memory by this value and
    // not by width times pixel size, because rows may be padded. It shares its storage with
    // dwLinearSize.
    LONG lPitch;
    DWORD dwLinearSize;
  };
  DWORD dwBackBufferCount;
  union {
    // These three share one slot, and dwFlags says which is meant. Copying dwMipMapCount, as
    // ToDesc2 does, therefore also carries a refresh rate or a depth given by the caller.
    DWORD dwMipMapCount;
    DWORD dwZBufferBitDepth;
    DWORD dwRefreshRate;
  };
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};

// This is not a longer DDSURFACEDESC with the same layout: ddsCaps grows to four fields and
// dwTextureStage follows it. With 4-byte pointers it takes 124 bytes against 108, so the dwSize
// test catches a caller who passes the wrong version.
struct DDSURFACEDESC2 {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  union {
    LONG lPitch;
    DWORD dwLinearSize;
  };
  union {
    DWORD dwBackBufferCount;
    DWORD dwDepth;
  };
  union {
    DWORD dwMipMapCount;
    DWORD dwRefreshRate;
    DWORD dwSrcVBHandle;
  };
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  union {
    DDCOLORKEY ddckCKDestOverlay;
    DWORD dwEmptyFaceColor;
  };
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  union {
    // A vertex buffer description uses this slot for its vertex format, marked by DDSD_FVF; a
    // surface uses it for the pixel format, marked by DDSD_PIXELFORMAT.
    DDPIXELFORMAT ddpfPixelFormat;
    DWORD dwFVF;
  };
  DDSCAPS2 ddsCaps;
  DWORD dwTextureStage;
};

// Several unions hold a surface pointer beside a DWORD, so the size depends on the pointer width:
// 100 bytes with 4-byte pointers and more with 8-byte ones. Fill dwSize with sizeof.
struct DDBLTFX {
  DWORD dwSize;
  DWORD dwDDFX;
  DWORD dwROP;
  DWORD dwDDROP;
  DWORD dwRotationAngle;
  DWORD dwZBufferOpCode;
  DWORD dwZBufferLow;
  DWORD dwZBufferHigh;
  DWORD dwZBufferBaseDest;
  DWORD dwZDestConstBitDepth;
  union {
    DWORD dwZDestConst;
    IDirectDrawSurface* lpDDSZBufferDest;
  };
  DWORD dwZSrcConstBitDepth;
  union {
    DWORD dwZSrcConst;
    IDirectDrawSurface* lpDDSZBufferSrc;
  };
  DWORD dwAlphaEdgeBlendBitDepth;
  DWORD dwAlphaEdgeBlend;
  DWORD dwReserved;
  DWORD dwAlphaDestConstBitDepth;
  union {
    DWORD dwAlphaDestConst;
    IDirectDrawSurface* lpDDSAlphaDest;
  };
  DWORD dwAlphaSrcConstBitDepth;
  union {
    DWORD dwAlphaSrcConst;
    IDirectDrawSurface* lpDDSAlphaSrc;
  };
  union {
    // The colour for DDBLT_COLORFILL is a raw pixel in the destination's format, not a fixed RGB
    // value. Pure red is 0xF800 on a 5-6-5 surface but 0x00FF0000 on an X8R8G8B8 one.
    DWORD dwFillColor;
    DWORD dwFillDepth;
    DWORD dwFillPixel;
    IDirectDrawSurface* lpDDSPattern;
  };
  DDCOLORKEY ddckDestColorkey;
  // Read in place of the source surface's own key when a Blt passes DDBLT_KEYSRCOVERRIDE;
  // ddckDestColorkey is its counterpart for DDBLT_KEYDESTOVERRIDE.
  DDCOLORKEY ddckSrcColorkey;
};

// DirectDrawObject::GetCaps requires dwSize to equal sizeof(DDCAPS) and then overwrites the whole
// structure, so fields it does not set come back as zero.
struct DDCAPS {
  DWORD dwSize;
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCKeyCaps;
  DWORD dwFXCaps;
  DWORD dwFXAlphaCaps;
  DWORD dwPalCaps;
  DWORD dwSVCaps;
  DWORD dwAlphaBltConstBitDepths;
  DWORD dwAlphaBltPixelBitDepths;
  DWORD dwAlphaBltSurfaceBitDepths;
  DWORD dwAlphaOverlayConstBitDepths;
  DWORD dwAlphaOverlayPixelBitDepths;
  DWORD dwAlphaOverlaySurfaceBitDepths;
  DWORD dwZBufferBitDepths;
  DWORD dwVidMemTotal;
  DWORD dwVidMemFree;
  DWORD dwMaxVisibleOverlays;
  DWORD dwCurrVisibleOverlays;
  DWORD dwNumFourCCCodes;
  DWORD dwAlignBoundarySrc;
  DWORD dwAlignSizeSrc;
  DWORD dwAlignBoundaryDest;
  DWORD dwAlignSizeDest;
  DWORD dwAlignStrideAlign;
  // One bit for each of the 256 ternary raster operations: 8 words of 32 bits. The other Rops
  // arrays have the same layout.
  DWORD dwRops[8];
  // The version 1 form of ddsCaps at the end of the structure. GetCaps copies ddsCaps.dwCaps here,
  // so keep the two equal for callers that read the older field.
  DDSCAPS ddsOldCaps;
  DWORD dwMinOverlayStretch;
  DWORD dwMaxOverlayStretch;
  DWORD dwMinLiveVideoStretch;
  DWORD dwMaxLiveVideoStretch;
  DWORD dwMinHwCodecStretch;
  DWORD dwMaxHwCodecStretch;
  DWORD dwReserved1;
  DWORD dwReserved2;
  DWORD dwReserved3;
  DWORD dwSVBCaps;
  DWORD dwSVBCKeyCaps;
  DWORD dwSVBFXCaps;
  DWORD dwSVBRops[8];
  DWORD dwVSBCaps;
  DWORD dwVSBCKeyCaps;
  DWORD dwVSBFXCaps;
  DWORD dwVSBRops[8];
  DWORD dwSSBCaps;
  DWORD dwSSBCKeyCaps;
  DWORD dwSSBFXCaps;
  DWORD dwSSBRops[8];
  DWORD dwMaxVideoPorts;
  DWORD dwCurrVideoPorts;
  DWORD dwSVBCaps2;
  DWORD dwNLVBCaps;
  DWORD dwNLVBCaps2;
  DWORD dwNLVBCKeyCaps;
  DWORD dwNLVBFXCaps;
  DWORD dwNLVBRops[8];
  DDSCAPS2 ddsCaps;
};

// The length counts the terminating zero; GetDeviceIdentifier passes the array size to snprintf,
// which cuts a longer text and still terminates it.
constexpr DWORD MAX_DDDEVICEID_STRING = 512;

struct DDDEVICEIDENTIFIER2 {
  char szDriver[MAX_DDDEVICEID_STRING];
  char szDescription[MAX_DDDEVICEID_STRING];
  // Four 16-bit parts, the most significant first. GetDeviceIdentifier stores (1 << 48) | 1, which
  // reads as 1.0.0.1.
  LARGE_INTEGER liDriverVersion;
  DWORD dwVendorId;
  DWORD dwDeviceId;
  DWORD dwSubSysId;
  DWORD dwRevision;
  GUID guidDeviceIdentifier;
  DWORD dwWHQLLevel;
};

using LPDDSURFACEDESC = DDSURFACEDESC*;
using LPDDSURFACEDESC2 = DDSURFACEDESC2*;
using LPDDPIXELFORMAT = DDPIXELFORMAT*;
using LPDDCOLORKEY = DDCOLORKEY*;
using LPDDBLTFX = DDBLTFX*;
using LPDDSCAPS = DDSCAPS*;
using LPDDSCAPS2 = DDSCAPS2*;
using LPDDCAPS = DDCAPS*;
using LPDIRECTDRAW = IDirectDraw*;
using LPDIRECTDRAW7 = IDirectDraw7*;
using LPDIRECTDRAWSURFACE = IDirectDrawSurface*;
using LPDIRECTDRAWSURFACE7 = IDirectDrawSurface7*;
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;
using LPDIRECTDRAWPALETTE = IDirectDrawPalette*;

using LPDDENUMMODESCALLBACK = HRESULT(WINAPI*)(LPDDSURFACEDESC desc, LPVOID context);
using LPDDENUMMODESCALLBACK2 = HRESULT(WINAPI*)(LPDDSURFACEDESC2 desc, LPVOID context);

// ---- Flags ------------------------------------------------------------------------------------
constexpr HRESULT DDENUMRET_CANCEL = 0;
// Enumeration callbacks return this to continue. EnumModesCommon stops on DDENUMRET_CANCEL and
// goes on for any other value; since CANCEL is 0, a callback that returns S_OK ends the
// enumeration after one mode.
constexpr HRESULT DDENUMRET_OK = 1;

// Surface description fields.
constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
// CreateSurface needs this flag for a flipping primary, with a count from 1 to 3. The count
// excludes the front buffer, so 2 gives a chain of three surfaces.
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x00000040;
constexpr DWORD DDSD_ALPHABITDEPTH = 0x00000080;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_CKDESTOVERLAY = 0x00002000;
constexpr DWORD DDSD_CKDESTBLT = 0x00004000;
constexpr DWORD DDSD_CKSRCOVERLAY = 0x00008000;
constexpr DWORD DDSD_CKSRCBLT = 0x00010000;
constexpr DWORD DDSD_MIPMAPCOUNT = 0x00020000;
constexpr DWORD DDSD_REFRESHRATE = 0x00040000;
constexpr DWORD DDSD_LINEARSIZE = 0x00080000;
constexpr DWORD DDSD_TEXTURESTAGE = 0x00100000;
constexpr DWORD DDSD_FVF = 0x00200000;
constexpr DWORD DDSD_SRCVBHANDLE = 0x00400000;
constexpr DWORD DDSD_DEPTH = 0x00800000;
// Not the union of the flags above: bit 0, DDSD_CAPS, is absent, and bit 0x100 is present though
// no constant here names it. Test DDSD_CAPS separately.
constexpr DWORD DDSD_ALL = 0x00fff9ee;

// Surface capabilities.
constexpr DWORD DDSCAPS_ALPHA = 0x00000002;
// CreateSurfaceCommon puts this on the first back buffer of a chain and not on the later ones, so
// a search for this capability has a single match there.
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
// CreateSurfaceCommon accepts this only together with DDSCAPS_PRIMARYSURFACE and DDSCAPS_COMPLEX;
// other combinations fail with DDERR_INVALIDCAPS.
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
// Also the capability a surface gets when its description leaves out DDSD_CAPS.
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_OVERLAY = 0x00000080;
constexpr DWORD DDSCAPS_PALETTE = 0x00000100;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
// Cannot be combined with DDSCAPS_VIDEOMEMORY. Surfaces with it are not charged to the video
// memory total that GetCaps and GetAvailableVidMem report.
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr DWORD DDSCAPS_VISIBLE = 0x00008000;
constexpr DWORD DDSCAPS_WRITEONLY = 0x00010000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;
constexpr DWORD DDSCAPS_OWNDC = 0x00040000;
constexpr DWORD DDSCAPS_MIPMAP = 0x00400000;
constexpr DWORD DDSCAPS_ALLOCONLOAD = 0x04000000;
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
constexpr DWORD DDSCAPS_NONLOCALVIDMEM = 0x20000000;

constexpr DWORD DDSCAPS2_HINTDYNAMIC = 0x00000004;
constexpr DWORD DDSCAPS2_HINTSTATIC = 0x00000008;
// Like DDSCAPS2_D3DTEXTUREMANAGE, this needs DDSCAPS_TEXTURE and forbids naming system or video
// memory, since the manager chooses the place.
constexpr DWORD DDSCAPS2_TEXTUREMANAGE = 0x00000010;
constexpr DWORD DDSCAPS2_OPAQUE = 0x00000080;
constexpr DWORD DDSCAPS2_D3DTEXTUREMANAGE = 0x00020000;

// Pixel formats.
constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
constexpr DWORD DDPF_ALPHA = 0x00000002;
constexpr DWORD DDPF_FOURCC = 0x00000004;
constexpr DWORD DDPF_PALETTEINDEXED4 = 0x00000008;
constexpr DWORD DDPF_PALETTEINDEXEDTO8 = 0x00000010;
// When a surface is created with this flag, the caller's format is replaced by ModeFormat(8), so
// stray masks in the description do not reach the surface.
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr DWORD DDPF_RGB = 0x00000040;
constexpr DWORD DDPF_ZBUFFER = 0x00000400;

// Blt.
constexpr DWORD DDBLT_COLORFILL = 0x00000400;
constexpr DWORD DDBLT_DDFX = 0x00000800;
constexpr DWORD DDBLT_KEYDEST = 0x00002000;
// The override flags take the key from DDBLTFX; DDBLT_KEYDEST and DDBLT_KEYSRC take it from the
// surface.
constexpr DWORD DDBLT_KEYDESTOVERRIDE = 0x00004000;
constexpr DWORD DDBLT_KEYSRC = 0x00008000;
constexpr DWORD DDBLT_KEYSRCOVERRIDE = 0x00010000;
constexpr DWORD DDBLT_ROP = 0x00020000;
constexpr DWORD DDBLT_WAIT = 0x01000000;
constexpr DWORD DDBLT_DONOTWAIT = 0x08000000;

constexpr DWORD DDBLTFX_ARITHSTRETCHY = 0x00000001;
constexpr DWORD DDBLTFX_MIRRORLEFTRIGHT = 0x00000002;
constexpr DWORD DDBLTFX_MIRRORUPDOWN = 0x00000004;
constexpr DWORD DDBLTFX_NOTEARING = 0x00000008;

// BltFast.
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr DWORD DDBLTFAST_DESTCOLORKEY = 0x00000002;
constexpr DWORD DDBLTFAST_WAIT = 0x00000010;
constexpr DWORD DDBLTFAST_DONOTWAIT = 0x00000020;

// Lock.
constexpr DWORD DDLOCK_SURFACEMEMORYPTR = 0x00000000;
constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDLOCK_EVENT = 0x00000002;
constexpr DWORD DDLOCK_READONLY = 0x00000010;
constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;
constexpr DWORD DDLOCK_NOSYSLOCK = 0x00000800;
constexpr DWORD DDLOCK_NOOVERWRITE = 0x00001000;
constexpr DWORD DDLOCK_DISCARDCONTENTS = 0x00002000;
constexpr DWORD DDLOCK_DONOTWAIT = 0x00004000;

// Cooperative levels.
constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_ALLOWREBOOT = 0x00000002;
constexpr DWORD DDSCL_NOWINDOWCHANGES = 0x00000004;
// SetCooperativeLevel wants either this or DDSCL_EXCLUSIVE together with DDSCL_FULLSCREEN. Both
// choices at once, or neither, give DDERR_INVALIDPARAMS.
constexpr DWORD DDSCL_NORMAL = 0x00000008;
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
constexpr DWORD DDSCL_ALLOWMODEX = 0x00000040;
constexpr DWORD DDSCL_SETFOCUSWINDOW = 0x00000080;
constexpr DWORD DDSCL_SETDEVICEWINDOW = 0x00000100;
constexpr DWORD DDSCL_CREATEDEVICEWINDOW = 0x00000200;
constexpr DWORD DDSCL_MULTITHREADED = 0x00000400;
constexpr DWORD DDSCL_FPUSETUP = 0x00000800;
constexpr DWORD DDSCL_FPUPRESERVE = 0x00001000;

// Colour keys.
constexpr DWORD DDCKEY_COLORSPACE = 0x00000001;
constexpr DWORD DDCKEY_DESTBLT = 0x00000002;
constexpr DWORD DDCKEY_DESTOVERLAY = 0x00000004;
constexpr DWORD DDCKEY_SRCBLT = 0x00000008;
constexpr DWORD DDCKEY_SRCOVERLAY = 0x00000010;

// Flip.
constexpr DWORD DDFLIP_WAIT = 0x00000001;
constexpr DWORD DDFLIP_EVEN = 0x00000002;
constexpr DWORD DDFLIP_ODD = 0x00000004;
constexpr DWORD DDFLIP_NOVSYNC = 0x00000008;
constexpr DWORD DDFLIP_DONOTWAIT = 0x00000020;

// SetDisplayMode and GetDeviceIdentifier.
constexpr DWORD DDSDM_STANDARDVGAMODE = 0x00000001;
// GetDeviceIdentifier accepts this flag but returns the same identifier with or without it.
constexpr DWORD DDGDI_GETHOSTIDENTIFIER = 0x00000001;

// Vertical blank.
constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x00000001;
// WaitForVerticalBlank answers this with DDERR_UNSUPPORTED and ignores the event handle. The two
// blocking flags are accepted and wait for the same moment.
constexpr DWORD DDWAITVB_BLOCKBEGINEVENT = 0x00000002;
constexpr DWORD DDWAITVB_BLOCKEND = 0x00000004;

// EnumDisplayModes.
constexpr DWORD DDEDM_REFRESHRATES = 0x00000001;
// EnumModesCommon accepts this flag but lists the same modes with or without it.
constexpr DWORD DDEDM_STANDARDVGAMODES = 0x00000002;

// Palettes.
constexpr DWORD DDPCAPS_4BIT = 0x00000001;
// Describes how entries are stored, not how many there are, so CreatePalette does not count it as
// one of the four size flags.
constexpr DWORD DDPCAPS_8BITENTRIES = 0x00000002;
constexpr DWORD DDPCAPS_8BIT = 0x00000004;
constexpr DWORD DDPCAPS_PRIMARYSURFACE = 0x00000010;
constexpr DWORD DDPCAPS_ALLOW256 = 0x00000040;
constexpr DWORD DDPCAPS_1BIT = 0x00000100;
constexpr DWORD DDPCAPS_2BIT = 0x00000200;
constexpr DWORD DDPCAPS_ALPHA = 0x00000400;

// Driver capabilities.
constexpr DWORD DDCAPS_3D = 0x00000001;
constexpr DWORD DDCAPS_BLT = 0x00000040;
constexpr DWORD DDCAPS_BLTSTRETCH = 0x00000200;
constexpr DWORD DDCAPS_PALETTE = 0x00008000;
constexpr DWORD DDCAPS_COLORKEY = 0x00400000;
constexpr DWORD DDCAPS_BLTCOLORFILL = 0x04000000;
constexpr DWORD DDCAPS_CANCLIP = 0x20000000;
constexpr DWORD DDCAPS_CANCLIPSTRETCHED = 0x40000000;
// Bit 31 is set, so keep flag words in an unsigned DWORD; a signed copy would turn negative.
constexpr DWORD DDCAPS_CANBLTSYSMEM = 0x80000000;
// Belongs in DDCAPS::dwCKeyCaps, not in dwCaps; the same bit in dwCaps means DDCAPS_BLTSTRETCH.
constexpr DWORD DDCKEYCAPS_SRCBLT = 0x00000200;

// ---- Interfaces -------------------------------------------------------------------------------
struct IDirectDrawClipper : IUnknown {
  virtual HRESULT GetHWnd(HWND* window) = 0;
  virtual HRESULT IsClipListChanged(BOOL* changed) = 0;
  virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;
};

struct IDirectDrawPalette : IUnknown {
  virtual HRESULT GetCaps(LPDWORD caps) = 0;
  // The array must have room for count entries; the first one written comes from palette index
  // base.
  virtual HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) = 0;
  virtual HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries) = 0;
};

// Version 1 of the surface: the screen surfaces and device images use it.
struct IDirectDrawSurface : IUnknown {
  // A null rectangle stands for the whole surface. Rectangles of different sizes ask for a
  // stretch, and a colour fill needs no source. The right and bottom edges are exclusive, so {0,
  // 0, 640, 480} covers 640 by 480 pixels.
  virtual HRESULT Blt(LPRECT destRect, IDirectDrawSurface* source, LPRECT sourceRect, DWORD flags,
                      LPDDBLTFX fx) = 0;
  virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT sourceRect, DWORD flags) = 0;
  virtual HRESULT Flip(IDirectDrawSurface* override, DWORD flags) = 0;
  // By the COM rule the returned surface carries a reference of its own, which the caller must
  // release. GetClipper and GetPalette follow the same rule.
  virtual HRESULT GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** surface) = 0;
  virtual HRESULT GetCaps(LPDDSCAPS caps) = 0;
  virtual HRESULT GetClipper(IDirectDrawClipper** clipper) = 0;
  virtual HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
  virtual HRESULT GetDC(HDC* dc) = 0;
  virtual HRESULT GetPalette(IDirectDrawPalette** palette) = 0;
  virtual HRESULT GetPixelFormat(LPDDPIXELFORMAT format) = 0;
  virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) = 0;
  virtual HRESULT IsLost() = 0;
  virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) = 0;
  virtual HRESULT ReleaseDC(HDC dc) = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
  virtual HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
  virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;
  virtual HRESULT Unlock(LPVOID surfaceData) = 0;
};

// The version 7 face of a surface. It takes DDSURFACEDESC2 and DDSCAPS2 in place of the older
// structures. Blt and Flip take surfaces of the same version, so a version 1 pointer must not be
// cast to this type; ask the object for its other face.
struct IDirectDrawSurface7 : IUnknown {
  virtual HRESULT Blt(LPRECT destRect, IDirectDrawSurface7* source, LPRECT sourceRect, DWORD flags,
                      LPDDBLTFX fx) = 0;
  virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, LPRECT sourceRect, DWORD flags) = 0;
  virtual HRESULT Flip(IDirectDrawSurface7* override, DWORD flags) = 0;
  virtual HRESULT GetAttachedSurface(LPDDSCAPS2 caps, IDirectDrawSurface7** surface) = 0;
  virtual HRESULT GetCaps(LPDDSCAPS2 caps) = 0;
  virtual HRESULT GetClipper(IDirectDrawClipper** clipper) = 0;
  virtual HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
  virtual HRESULT GetDC(HDC* dc) = 0;
  virtual HRESULT GetPalette(IDirectDrawPalette** palette) = 0;
  virtual HRESULT GetPixelFormat(LPDDPIXELFORMAT format) = 0;
  virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) = 0;
  virtual HRESULT IsLost() = 0;
  virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) = 0;
  virtual HRESULT ReleaseDC(HDC dc) = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
  virtual HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
  virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;
  // Takes the rectangle that was given to Lock, unlike version 1, which takes the surface memory
  // pointer.
  virtual HRESULT Unlock(LPRECT rect) = 0;
};

// Version 1 of the object: the display's mode, cooperative level, clipper and refresh rate.
struct IDirectDraw : IUnknown {
  virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) = 0;
  virtual HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                IUnknown* outer) = 0;
  virtual HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** surface, IUnknown* outer) = 0;
  virtual HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC desc, LPVOID context,
                                   LPDDENUMMODESCALLBACK callback) = 0;
  virtual HRESULT FlipToGDISurface() = 0;
  virtual HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS helCaps) = 0;
  virtual HRESULT GetDisplayMode(LPDDSURFACEDESC desc) = 0;
  virtual HRESULT GetMonitorFrequency(LPDWORD frequency) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  // DirectDrawObject forwards this to the five-argument form with a refresh rate and flags of 0,
  // so both versions obey the same checks.
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) = 0;
  virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;
};

// Slots follow the order of declaration, and CreateClipper comes directly after IUnknown here,
// unlike in the system's interface, where Compact stands between. Callers must therefore be built
// against this header, and a method added in the middle moves the slots after it.
struct IDirectDraw7 : IUnknown {
  virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) = 0;
  virtual HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                IUnknown* outer) = 0;
  virtual HRESULT CreateSurface(LPDDSURFACEDESC2 desc, IDirectDrawSurface7** surface, IUnknown* outer) = 0;
  virtual HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 desc, LPVOID context,
                                   LPDDENUMMODESCALLBACK2 callback) = 0;
  virtual HRESULT FlipToGDISurface() = 0;
  virtual HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS helCaps) = 0;
  virtual HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) = 0;
  virtual HRESULT GetMonitorFrequency(LPDWORD frequency) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                 DWORD flags) = 0;
  virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;
  virtual HRESULT GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) = 0;
  virtual HRESULT RestoreAllSurfaces() = 0;
  // Reports DDERR_NOEXCLUSIVEMODE while another DirectDraw object holds exclusive full screen, and
  // DD_OK otherwise.
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD flags) = 0;
};

// ---- Entry points of "ddraw.dll" --------------------------------------------------------------
HRESULT WINAPI DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, IUnknown* outer);
// Unlike DirectDrawCreate, which returns the version 1 face, this returns the version 7 face
// through an untyped pointer, so iid has to match the type the caller expects.
HRESULT WINAPI DirectDrawCreateEx(GUID* driver, LPVOID* directDraw, REFIID iid, IUnknown* outer);

using LPDIRECTDRAWCREATE = HRESULT(WINAPI*)(GUID*, IDirectDraw**, IUnknown*);
using LPDIRECTDRAWCREATEEX = HRESULT(WINAPI*)(GUID*, LPVOID*, REFIID, IUnknown*);
