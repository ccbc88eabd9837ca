/*
 * Creates a GDI font, measures text with it and draws it by one of two routes. DrawString first
 * offers the text to DrawToDeviceImage, which writes with GDI straight onto the surface of a
 * DDImage; for other destinations DrawToMemoryImage renders the text twice, builds a picture with
 * alpha and hands it to Graphics::DrawImage. Both routes place the baseline by the ascent that
 * CreateGdiFont reads from the font, and the memory route also sizes its picture by height.
 */
#include "render/SysFont.h"

#include "render/Graphics.h"
#include "render/Image.h"
#include "render/MemoryImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/KivoAppBase.h"

#include "render/D3DInterface.h"
#include "render/DDImage.h"
#include "render/DDInterface.h"

namespace Kivo {

namespace {

KivoAppBase* GlobalApp() {
  return gKivoApp;
}

// COLORREF keeps red in its lowest byte, so red 255, green 128, blue 0 becomes 0x000080FF.
COLORREF ToColorRef(const Color& color) {
  return RGB(static_cast<BYTE>(color.mRed), static_cast<BYTE>(color.mGreen), static_cast<BYTE>(color.mBlue));
}

// One DIB section selected into a memory DC for the life of the object.
class Canvas {
public:
  Canvas(HDC dc, int width, int height) : mDc(dc) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run from the top down, so pixel i here is pixel i of the
    // MemoryImage that is filled from it.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    mBitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    mBits = static_cast<std::uint32_t*>(bits);
  }
  ~Canvas() {
    if (mBitmap != nullptr) {
      DeleteObject(mBitmap);
    }
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  bool Ok() const { return mBitmap != nullptr && mBits != nullptr; }
  // Returns the bitmap selected before, which the caller must select back: GDI does not delete a
  // bitmap still selected into a DC, so the destructor would leak it.
  HGDIOBJ Select() { return SelectObject(mDc, mBitmap); }
  const std::uint32_t* Bits() const { return mBits; }

private:
  HDC mDc;
  HBITMAP mBitmap = nullptr;
  std::uint32_t* mBits = nullptr;
};

} // namespace

SysFont::SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline) {
  CreateGdiFont(GlobalApp(), face, pointSize, bold, italic, underline, ANSI_CHARSET, false);
}

SysFont::SysFont(KivoAppBase* application, const std::string& face, int pointSize, int charSet) {
  CreateGdiFont(application, face, pointSize, false, false, false, charSet, true);
}

SysFont::SysFont(const SysFont& other) : Font(other), app(other.app) {
  LOGFONTA logFont{};
  if (other.hfont != nullptr && GetObjectA(other.hfont, sizeof(logFont), &logFont) == sizeof(logFont)) {
    hfont = CreateFontIndirectA(&logFont);
  }
}

SysFont::~SysFont() {
  if (hfont != nullptr) {
    DeleteObject(hfont);
  }
}

Font* SysFont::Clone() {
  return new SysFont(*this);
}

HWND SysFont::MetricsWindow() const {
  return app != nullptr ? app->hwnd : nullptr;
}

void SysFont::CreateGdiFont(KivoAppBase* application, const std::string& face, int pointSize, bool bold,
                            bool italic, bool underline, int charSet, bool useDisplayDpi) {
  app = application;
  HWND window = MetricsWindow();
  HDC dc = GetDC(window);
  int dpi = useDisplayDpi ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  // One point is 1/72 inch and MulDiv rounds to nearest: 12 points at 96 dpi give 16 pixels, 10
  // points at 120 dpi give 17. The minus sign below asks CreateFontA for that character height
  // rather than the cell height, which would include internal leading.
  int pixels = MulDiv(pointSize, dpi, 72);
  hfont = CreateFontA(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, underline, FALSE,
                      static_cast<DWORD>(charSet), OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, face.c_str());
  HGDIOBJ old = SelectObject(dc, hfont);
  TEXTMETRICA metrics{};
  if (GetTextMetricsA(dc, &metrics)) {
    ascent = metrics.tmAscent;
    height = metrics.tmHeight;
  }
  if (old != nullptr) {
    SelectObject(dc, old);
  }
  ReleaseDC(window, dc);
  shadow = false;
  simulateBold = false;
}

int SysFont::StringWidth(const std::string& text) {
  HWND window = MetricsWindow();
  HDC dc = GetDC(window);
  HGDIOBJ old = hfont != nullptr ? SelectObject(dc, hfont) : nullptr;
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  RECT rect{0, 0, 0, 0};
  // DT_CALCRECT only measures, growing rect from its zero origin, so right is the width.
  // DT_NOPREFIX counts an ampersand as a character instead of an underline mark.
  DrawTextExA(dc, buffer.data(), static_cast<int>(text.size()), &rect, DT_NOPREFIX | DT_CALCRECT, nullptr);
  if (old != nullptr) {
    SelectObject(dc, old);
  }
  ReleaseDC(window, dc);
  return rect.right;
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                         const Rect& clip) {
  if (g == nullptr || g->destImage == nullptr || g->destImage == &DummyImage) {
    return;
  }
  if (DrawToDeviceImage(g, x, y, text, color, clip)) {
    return;
  }
  DrawToMemoryImage(g, x, y, text, color);
}

void SysFont::DrawToMemoryImage(Graphics* g, int x, int y, const std::string& text, const Color& color) {
  const int w = StringWidth(text);
  const int h = height;
  if (w <= 0 || h <= 0) {
    return;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    return;
  }
  HGDIOBJ oldFont = hfont != nullptr ? SelectObject(dc, hfont) : nullptr;
  Canvas overWhite(dc, w, h);
  Canvas overBlack(dc, w, h);
  if (overWhite.Ok() && overBlack.Ok()) {
    for (Canvas* canvas : {&overWhite, &overBlack}) {
      HGDIOBJ oldBitmap = canvas->Select();
      RECT all{0, 0, w, h};
      FillRect(dc, &all,
               static_cast<HBRUSH>(GetStockObject(canvas == &overWhite ? WHITE_BRUSH : BLACK_BRUSH)));
      SetBkMode(dc, TRANSPARENT);
      if (shadow) {
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutA(dc, 1, 1, text.data(), static_cast<int>(text.size()));
        if (simulateBold) {
          TextOutA(dc, 2, 1, text.data(), static_cast<int>(text.size()));
        }
      }
      SetTextColor(dc, ToColorRef(color));
      TextOutA(dc, 0, 0, text.data(), static_cast<int>(text.size()));
      if (simulateBold) {
        TextOutA(dc, 1, 0, text.data(), static_cast<int>(text.size()));
      }
      SelectObject(dc, oldBitmap);
    }
    MemoryImage picture;
    picture.Create(w, h);
    if (std::uint32_t* bits = picture.GetBits()) {
      const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t white = overWhite.Bits()[i] & 0xFFFFFF;
        const std::uint32_t black = overBlack.Bits()[i] & 0xFFFFFF;
        // Equal over both backgrounds means nothing of the background shows through, so the pixel
        // is opaque.
        if (white == black) {
          bits[i] = 0xFF000000u | white;
          continue;
        }
        if (white == 0xFFFFFF && black == 0) {
          bits[i] = 0;
          continue;
        }
        int alpha = 255;
        std::uint32_t value = 0;
        bool transparent = false;
        for (int shift = 16; shift >= 0; shift -= 8) {
          const int b = static_cast<int>((black >> shift) & 0xFF);
          // With coverage a, colour c gives b = c*a/255 over black and b + 255 - a over white, so
          // the difference yields a, and b*255/a yields c. For c 200 at coverage 128, b is 100 and
          // white is 227; a is 100 - 227 + 255 = 128, and c comes back as 199.
          const int a = b - static_cast<int>((white >> shift) & 0xFF) + 255;
          // Grey antialiasing never gives a channel no coverage here; such a pixel counts as empty.
          if (a <= 0) {
            transparent = true;
            break;
          }
          // The pixel has one alpha for three channels, so the smallest coverage is kept; the
          // start value of 255 caps it.
          alpha = std::min(alpha, a);
          value |= static_cast<std::uint32_t>(std::min(255, b * 255 / a)) << shift;
        }
        bits[i] = transparent ? 0 : (static_cast<std::uint32_t>(std::min(alpha, 255)) << 24) | value;
      }
      picture.NoteBitsChanged();
      // y is the baseline and the picture starts at the top of the cell: y 100 with ascent 12 puts
      // it at 88.
      g->DrawImage(&picture, x, y - ascent);
    }
  }
  if (oldFont != nullptr) {
    SelectObject(dc, oldFont);
  }
  DeleteDC(dc);
}

// The result tells whether the destination is a DDImage, not whether text was drawn: true after a
// missing surface or a failed GetDC keeps DrawString from trying the memory route as well.
bool SysFont::DrawToDeviceImage(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                const Rect& clip) {
  auto* image = dynamic_cast<DDImage*>(g->destImage);
  if (image == nullptr) {
    return false;
  }
  IDirectDrawSurface* surface = image->EnsureSurface();
  if (surface == nullptr) {
    return true;
  }
  const bool locked = image->mLockCount > 0;
  if (locked) {
    // DirectDraw gives no DC for a locked surface, so the lock is lifted for the GDI calls and
    // taken again at the end.
    surface->Unlock(nullptr);
  }
  DDInterface* display = image->mDisplay;
  if (display != nullptr && image == display->GetScreenImage() && display->mD3D != nullptr) {
    const bool hardware3D = app != nullptr ? app->IsHardware3DOn() : display->mIs3D;
    if (hardware3D) {
      // Queued 3D drawing must not land over the text; a failure recorded this frame is kept for
      // the present, so the fall-back to software still happens.
      display->mD3D->EndFrameScene(true);
    }
  }
  HDC dc = nullptr;
  if (SUCCEEDED(surface->GetDC(&dc)) && dc != nullptr) {
    HGDIOBJ oldFont = hfont != nullptr ? SelectObject(dc, hfont) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    // GDI leaves out the right and bottom edge: x 10 with width 50 lets columns 10 to 59 through.
    IntersectClipRect(dc, clip.mX, clip.mY, clip.mX + clip.mWidth, clip.mY + clip.mHeight);
    const float left = static_cast<float>(x) + g->transX;
    const float top = static_cast<float>(y - ascent + 1) + g->transY;
    const int length = static_cast<int>(text.size());
    if (shadow) {
      SetTextColor(dc, RGB(0, 0, 0));
      TextOutA(dc, static_cast<int>(left + 1), static_cast<int>(top + 1), text.data(), length);
      if (simulateBold) {
        TextOutA(dc, static_cast<int>(left + 2), static_cast<int>(top + 1), text.data(), length);
      }
    }
    SetTextColor(dc, ToColorRef(color));
    TextOutA(dc, static_cast<int>(left), static_cast<int>(top), text.data(), length);
    if (simulateBold) {
      TextOutA(dc, static_cast<int>(left + 1), static_cast<int>(top), text.data(), length);
    }
    if (oldFont != nullptr) {
      SelectObject(dc, oldFont);
    }
    // The DC holds the surface until it is released, so this must come before Lock below.
    surface->ReleaseDC(dc);
    image->DiscardMemoryPixels();
  }
  if (locked) {
    // mLockedDesc is filled again because the pixel address may differ from the one before the
    // unlock.
    surface->Lock(nullptr, &image->mLockedDesc, DDLOCK_WAIT, nullptr);
  }
  return true;
}

} // namespace Kivo
