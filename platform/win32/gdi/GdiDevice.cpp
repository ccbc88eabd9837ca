// Objects, device contexts and DIB sections.
#include "platform/win32/gdi/GdiObjects.h"
#include "platform/win32/User.h"
#include "platform/win32/user/WindowHost.h"

#include <algorithm>
#include <cstring>
#include <map>

using namespace gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Read and written under Lock(). While it is null, GetDC turns to the window layer or the fallback
// buffer.
GdiWindowPixelsProvider gProvider = nullptr;

constexpr int kFallbackWidth = 640;
constexpr int kFallbackHeight = 480;

// Each window handle, null included, gets one zeroed buffer that is kept until exit, so a later DC
// for the same handle sees what an earlier one drew. The static map has no lock of its own:
// callers must hold Lock().
PixelTarget FallbackWindowPixels(HWND window) {
  static std::map<HWND, std::vector<std::uint32_t>> buffers;
  auto& buffer = buffers[window];
  if (buffer.empty()) {
    buffer.assign(static_cast<std::size_t>(kFallbackWidth) * kFallbackHeight, 0);
  }
  PixelTarget target;
  target.bits = reinterpret_cast<std::uint8_t*>(buffer.data());
  target.width = kFallbackWidth;
  target.height = kFallbackHeight;
  target.pitch = kFallbackWidth * 4;
  target.format = GdiPixelFormat::XRGB8888;
  return target;
}

// Checks the description only; the size of the memory behind it cannot be checked. A negative
// pitch is allowed for rows stored bottom-up, as long as its magnitude covers a row: 100 pixels at
// 16 bits need at least 200 bytes.
bool ValidPixelMemory(void* bits, int width, int height, int pitch, GdiPixelFormat format) {
  int bytes = format == GdiPixelFormat::XRGB8888 ? 4 : 2;
  if (bits == nullptr || width <= 0 || height <= 0 || width > 65536 || height > 65536) {
    return false;
  }
  long long magnitude = pitch < 0 ? -static_cast<long long>(pitch) : pitch;
  return magnitude >= static_cast<long long>(width) * bytes;
}

// The count is what DeleteObject consults before it frees an object. Null is accepted because a DC
// need not have a bitmap.
void Deselect(Object* object) {
  if (object != nullptr && object->selections > 0) {
    --object->selections;
  }
}

// Gives back the DC's hold on its font, brush and bitmap, which makes them deletable but does not
// delete them. Call it with Lock() held, and do not touch the DC afterwards.
void DestroyDC(DCObject* dc) {
  Deselect(dc->font);
  Deselect(dc->brush);
  Deselect(dc->bitmap);
  Destroy(dc);
}

} // namespace

// Affects later calls only; a DC that already exists keeps the pixels it was given.
void SetGdiWindowPixelsProvider(GdiWindowPixelsProvider provider) {
  Guard guard(Lock());
  gProvider = provider;
}

// The DC draws straight into the caller's memory and does not own it, so the memory must outlive
// the DC.
HDC CreatePixelMemoryDC(void* bits, int width, int height, int pitch, GdiPixelFormat format) {
  if (!ValidPixelMemory(bits, width, height, pitch, format)) {
    return nullptr;
  }
  Guard guard(Lock());
  PixelTarget target{static_cast<std::uint8_t*>(bits), width, height, pitch, format};
  return reinterpret_cast<HDC>(NewDC(target));
}

// Tries three sources in turn: the provider's pixels, the client area of a real window, then the
// fallback buffer. The provider pointer is copied under the lock and called outside it, so the
// provider may take locks of its own.
HDC GetDC(HWND window) {
  GdiWindowPixelsProvider provider = nullptr;
  {
    Guard guard(Lock());
    provider = gProvider;
  }
  GdiWindowPixels pixels{};
  if (provider != nullptr && provider(window, &pixels) &&
      ValidPixelMemory(pixels.bits, pixels.width, pixels.height, pixels.pitch, pixels.format)) {
    Guard guard(Lock());
    DCObject* dc = NewDC(PixelTarget{static_cast<std::uint8_t*>(pixels.bits), pixels.width, pixels.height,
                                     pixels.pitch, pixels.format});
    dc->window = window;
    dc->fromWindow = true;
    return reinterpret_cast<HDC>(dc);
  }
  // The window layer is asked outside our lock, so its lock is never taken inside ours here.
  RECT client{0, 0, 0, 0};
  // A window with an empty client area counts as no window here and gets the fallback buffer.
  bool onWindow = window != nullptr && IsWindow(window) && GetClientRect(window, &client) &&
                  client.right > client.left && client.bottom > client.top;
  Guard guard(Lock());
  DCObject* dc = nullptr;
  if (onWindow) {
    // Measuring needs no pixels: the window's frame is only read once something is drawn.
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    dc = NewDC(PixelTarget{nullptr, width, height, width * 4, GdiPixelFormat::XRGB8888});
    // Tells ReleaseDC that drawn pixels must be handed back to the window, and GetDeviceCaps that
    // the size is right although there are no bits yet.
    dc->windowBacked = true;
  } else {
    dc = NewDC(FallbackWindowPixels(window));
  }
  dc->window = window;
  // ReleaseDC refuses a DC without this mark.
  dc->fromWindow = true;
  return reinterpret_cast<HDC>(dc);
}

// The window argument is ignored because the DC remembers its own. Pixels are presented only for a
// window-backed DC that was drawn on, so a DC used just for measuring leaves the window untouched.
int ReleaseDC(HWND, HDC handle) {
  std::vector<std::uint32_t> shown;
  Kivo::HostFrame frame;
  HWND window = nullptr;
  {
    Guard guard(Lock());
    DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
    if (dc == nullptr || !dc->fromWindow) {
      return 0;
    }
    if (dc->windowBacked && dc->drawn && dc->target.bits != nullptr) {
      // Moving the vector out keeps the pixels alive after the DC is destroyed, so they can be
      // presented once the lock is released and the window layer is not entered with it held.
      shown = std::move(dc->windowPixels);
      frame.width = dc->target.width;
      frame.height = dc->target.height;
      frame.pitch = dc->target.pitch;
      window = dc->window;
    }
    DestroyDC(dc);
  }
  if (!shown.empty()) {
    frame.pixels = shown.data();
    Kivo::PresentWindowFrame(window, frame);
  }
  return 1;
}

// The reference DC is ignored. The new DC has no pixels until SelectObject puts a bitmap in it;
// until then it holds the default bitmap, counted like any other so that the later Deselect
// balances.
HDC CreateCompatibleDC(HDC) {
  Guard guard(Lock());
  DCObject* dc = NewDC(PixelTarget{});
  dc->memoryDC = true;
  dc->bitmap = DefaultBitmap();
  ++dc->bitmap->selections;
  return reinterpret_cast<HDC>(dc);
}

// Nothing is presented here: what was drawn on a window-backed DC reaches the window through
// ReleaseDC only.
BOOL DeleteDC(HDC handle) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  if (dc == nullptr) {
    return FALSE;
  }
  DestroyDC(dc);
  return TRUE;
}

// Accepts uncompressed 32-bit and 16-bit images and three sets of channel masks; anything else
// gives null. The caller's pointer is cleared first, so it is null after every failure.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  if (bits != nullptr) {
    *bits = nullptr;
  }
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) {
    return nullptr;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // The lower bound on the height also makes its negation further down unable to overflow.
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biPlanes != 1 || header.biWidth > 32768 || header.biHeight > 32768 || header.biHeight < -32768) {
    return nullptr;
  }
  GdiPixelFormat format;
  if (header.biBitCount == 32 && header.biCompression == BI_RGB) {
    format = GdiPixelFormat::XRGB8888;
  } else if (header.biBitCount == 16 && header.biCompression == BI_RGB) {
    // Without masks, 16-bit pixels are 5-5-5 by definition; 5-6-5 has to be asked for through
    // BI_BITFIELDS.
    format = GdiPixelFormat::RGB555;
  } else if (header.biCompression == BI_BITFIELDS) {
    DWORD masks[3];
    std::memcpy(masks, info->bmiColors, sizeof(masks)); // the masks follow the header
    if (header.biBitCount == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) {
      format = GdiPixelFormat::XRGB8888;
    } else if (header.biBitCount == 16 && masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F) {
      format = GdiPixelFormat::RGB565;
    } else if (header.biBitCount == 16 && masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F) {
      format = GdiPixelFormat::RGB555;
    } else {
      return nullptr;
    }
  } else {
    return nullptr;
  }
  int width = header.biWidth;
  int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  // Rows are padded to a multiple of four bytes: 3 pixels at 16 bits take 6 bytes and get a stride
  // of 8.
  int stride = ((width * header.biBitCount + 31) / 32) * 4;
  auto bitmap = std::make_unique<BitmapObject>();
  bitmap->storage.assign(static_cast<std::size_t>(stride) * height, 0);
  bitmap->bitsPerPixel = header.biBitCount;
  bitmap->stride = stride;
  PixelTarget& target = bitmap->pixels;
  target.width = width;
  target.height = height;
  target.format = format;
  if (header.biHeight < 0) {
    target.bits = bitmap->storage.data();
    target.pitch = stride;
  } else {
    // A positive height means the bottom row comes first in memory. Starting at the last row with
    // a negative pitch lets drawing code count rows from the top either way: with 3 rows of 8
    // bytes, row 0 is at offset 16 and row 2 at offset 0.
    target.bits = bitmap->storage.data() + static_cast<std::size_t>(stride) * (height - 1);
    target.pitch = -stride;
  }
  // The caller gets the start of the storage, which is the bottom row of a bottom-up image. Moving
  // the unique_ptr below does not move the pixels, so the pointer holds until the bitmap is
  // destroyed.
  if (bits != nullptr) {
    *bits = bitmap->storage.data();
  }
  return reinterpret_cast<HBITMAP>(Register(std::move(bitmap)));
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
  if (logFont == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<HFONT>(Register(std::make_unique<FontObject>(*logFont)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName != nullptr) {
    // The structure was zeroed and the last byte is never written, so a name that is too long is
    // cut but still terminated.
    std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  }
  return CreateFontIndirectA(&lf);
}

// The top byte of a COLORREF carries no colour and is dropped.
HBRUSH CreateSolidBrush(COLORREF color) {
  return reinterpret_cast<HBRUSH>(Register(std::make_unique<BrushObject>(color & 0xFFFFFF)));
}

// Each object is made on first request and the same handle is returned from then on. An index not
// handled here gives null.
HGDIOBJ GetStockObject(int index) {
  Guard guard(Lock());
  static std::map<int, Object*> stock;
  if (auto found = stock.find(index); found != stock.end()) {
    return found->second;
  }
  std::unique_ptr<Object> object;
  switch (index) {
  case WHITE_BRUSH:
    object = std::make_unique<BrushObject>(0xFFFFFF);
    break;
  case LTGRAY_BRUSH:
    object = std::make_unique<BrushObject>(0xC0C0C0);
    break;
  case GRAY_BRUSH:
    object = std::make_unique<BrushObject>(0x808080);
    break;
  case DKGRAY_BRUSH:
    object = std::make_unique<BrushObject>(0x404040);
    break;
  case BLACK_BRUSH:
    object = std::make_unique<BrushObject>(0x000000);
    break;
  case NULL_BRUSH:
    // The second argument marks a brush that paints nothing; FillRect then succeeds without
    // drawing.
    object = std::make_unique<BrushObject>(0, true);
    break;
  case SYSTEM_FONT:
    // The default font already exists as an object, so it is only remembered here and not
    // registered again.
    stock[index] = DefaultFont();
    return stock[index];
  case DEFAULT_GUI_FONT: {
    LOGFONTA lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "MS Shell Dlg");
    object = std::make_unique<FontObject>(lf);
    break;
  }
  default:
    return nullptr;
  }
  // With this mark DeleteObject reports success but leaves the object alive, so the handles kept
  // in the map cannot dangle.
  object->stock = true;
  Object* raw = object.get();
  Register(std::move(object));
  stock[index] = raw;
  return raw;
}

DWORD GetObjectType(HGDIOBJ handle) {
  Guard guard(Lock());
  Object* object = Find(handle);
  if (object == nullptr) {
    return 0;
  }
  switch (object->kind) {
  case Kind::Font:
    return OBJ_FONT;
  case Kind::Brush:
    return OBJ_BRUSH;
  case Kind::Bitmap:
    return OBJ_BITMAP;
  case Kind::DC:
    return static_cast<DCObject*>(object)->memoryDC ? OBJ_MEMDC : OBJ_DC;
  }
  return 0;
}

// A null buffer asks for the size needed. A font may be copied in part, a bitmap is copied whole
// or not at all, and other kinds give 0.
int GetObjectA(HGDIOBJ handle, int size, LPVOID buffer) {
  Guard guard(Lock());
  Object* object = Find(handle);
  if (object == nullptr || size < 0) {
    return 0;
  }
  if (object->kind == Kind::Font) {
    const LOGFONTA& lf = static_cast<FontObject*>(object)->logFont;
    if (buffer == nullptr) {
      return sizeof(LOGFONTA);
    }
    int copied = std::min<int>(size, sizeof(LOGFONTA));
    std::memcpy(buffer, &lf, static_cast<std::size_t>(copied));
    return copied;
  }
  if (object->kind == Kind::Bitmap) {
    auto* bitmap = static_cast<BitmapObject*>(object);
    if (buffer == nullptr) {
      return sizeof(BITMAP);
    }
    if (size < static_cast<int>(sizeof(BITMAP))) {
      return 0;
    }
    BITMAP info{};
    // A bitmap without pixels describes itself as 1 by 1 with two-byte rows.
    info.bmWidth = bitmap->pixels.IsValid() ? bitmap->pixels.width : 1;
    info.bmHeight = bitmap->pixels.IsValid() ? bitmap->pixels.height : 1;
    info.bmWidthBytes = bitmap->pixels.IsValid() ? bitmap->stride : 2;
    info.bmPlanes = 1;
    info.bmBitsPixel = static_cast<WORD>(bitmap->bitsPerPixel);
    info.bmBits = bitmap->storage.empty() ? nullptr : bitmap->storage.data();
    std::memcpy(buffer, &info, sizeof(info));
    return sizeof(BITMAP);
  }
  return 0;
}

// Returns the object that was replaced, so the caller can select it back later. The new object is
// counted before the old one is released, so selecting the same object again leaves its count as
// it was.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ objectHandle) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  Object* object = Find(objectHandle);
  if (dc == nullptr || object == nullptr) {
    return nullptr;
  }
  switch (object->kind) {
  case Kind::Font: {
    FontObject* previous = dc->font;
    dc->font = static_cast<FontObject*>(object);
    ++object->selections;
    Deselect(previous);
    return previous;
  }
  case Kind::Brush: {
    BrushObject* previous = dc->brush;
    dc->brush = static_cast<BrushObject*>(object);
    ++object->selections;
    Deselect(previous);
    return previous;
  }
  case Kind::Bitmap: {
    auto* bitmap = static_cast<BitmapObject*>(object);
    // A bitmap lives in one memory DC at a time; the default bitmap may be in many.
    if (!dc->memoryDC || (bitmap != dc->bitmap && bitmap->selections > 0 && !bitmap->stock)) {
      return nullptr;
    }
    BitmapObject* previous = dc->bitmap;
    dc->bitmap = bitmap;
    ++bitmap->selections;
    Deselect(previous);
    // The DC takes over the bitmap's pixel description, and the clip is reset because the old one
    // was made for another surface.
    dc->target = bitmap->pixels;
    dc->ResetClip();
    return previous;
  }
  case Kind::DC:
    return nullptr;
  }
  return nullptr;
}

// A DC is refused here and has to go through DeleteDC or ReleaseDC, which also release what is
// selected in it.
BOOL DeleteObject(HGDIOBJ handle) {
  Guard guard(Lock());
  Object* object = Find(handle);
  if (object == nullptr || object->kind == Kind::DC) {
    return FALSE;
  }
  if (object->stock) {
    return TRUE;
  }
  // Deleting what a DC still uses would leave the DC pointing at freed memory.
  if (object->selections > 0) {
    return FALSE;
  }
  Destroy(object);
  return TRUE;
}

int GetDeviceCaps(HDC handle, int index) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  if (dc == nullptr) {
    return 0;
  }
  // Works on a copy, so standing in the screen's size does not change what the DC draws on.
  PixelTarget target = dc->target;
  if (!target.IsValid() && !dc->windowBacked) {
    // A memory DC without its own bitmap answers for the screen, as it does on Windows.
    GdiWindowPixels pixels{};
    // Unlike in GetDC, the provider runs with the lock held, so it must not wait for another
    // thread that needs GDI.
    if (gProvider != nullptr && gProvider(nullptr, &pixels)) {
      target = PixelTarget{static_cast<std::uint8_t*>(pixels.bits), pixels.width, pixels.height, pixels.pitch,
                           pixels.format};
    } else {
      target = FallbackWindowPixels(nullptr);
    }
  }
  switch (index) {
  case LOGPIXELSX:
  case LOGPIXELSY:
    return 96;
  case HORZRES:
    return target.width;
  case VERTRES:
    return target.height;
  case BITSPIXEL:
    return target.format == GdiPixelFormat::XRGB8888 ? 32 : 16;
  case PLANES:
    return 1;
  case VREFRESH:
    return 60;
  default:
    return 0;
  }
}

// FillRect writes its pixels at once, so there is no batch to send.
BOOL GdiFlush() {
  return TRUE;
}

// Returns 0 only for a bad handle or a null rectangle; a null brush, a DC that cannot be drawn on
// or a fully clipped rectangle still counts as success.
int FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
  Guard guard(Lock());
  DCObject* dc = FindAs<DCObject>(handle, Kind::DC);
  BrushObject* brush = FindAs<BrushObject>(brushHandle, Kind::Brush);
  if (dc == nullptr || brush == nullptr || rect == nullptr) {
    return 0;
  }
  // PrepareToDraw has to come before the clip and the target are used, because a window-backed DC
  // starts without bits.
  if (brush->isNull || !PrepareToDraw(*dc)) {
    return 1;
  }
  // Right and bottom are exclusive. A rectangle from 10 to 700 under a clip from 0 to 640 fills 10
  // to 639, and one with swapped edges fills nothing.
  int left = std::max<int>(rect->left, dc->clip.left);
  int top = std::max<int>(rect->top, dc->clip.top);
  int right = std::min<int>(rect->right, dc->clip.right);
  int bottom = std::min<int>(rect->bottom, dc->clip.bottom);
  if (left < right && top < bottom) {
    dc->target.Fill(left, top, right, bottom, ColorRefToRgb(brush->color));
  }
  return 1;
}

// The product is formed in 64 bits, so only the final result can be out of range: 10 * 96 / 72 is
// 13.33 and gives 13. Since -1 is also a valid result, it does not prove failure by itself.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) {
    return -1;
  }
  long long product = static_cast<long long>(number) * numerator;
  long long half = (denominator < 0 ? -static_cast<long long>(denominator) : denominator) / 2;
  // Rounds half away from zero; -1 on overflow, as Windows does.
  bool negative = (product < 0) != (denominator < 0);
  // Half the divisor is added to the magnitude and the sign put back afterwards, since integer
  // division cuts towards zero: -5 * 1 / 2 becomes (5 + 1) / 2 = 3, then -3.
  long long magnitude = (product < 0 ? -product : product) + half;
  long long divisor = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
  long long result = magnitude / divisor;
  if (negative) {
    result = -result;
  }
  if (result > 0x7FFFFFFFLL || result < -0x80000000LL) {
    return -1;
  }
  return static_cast<int>(result);
}
