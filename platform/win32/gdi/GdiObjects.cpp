/*
 * Keeps every registered GDI object in one process-wide table keyed by its own address, so a
 * handle is the object's pointer value and is looked up before use. One recursive mutex guards the
 * table and the stock objects, which are made on first request. New DCs start with the default
 * font and brush selected. A window DC gets pixel memory only when something is about to be drawn
 * into it.
 */
#include "platform/win32/gdi/GdiObjects.h"

#include "platform/win32/user/WindowHost.h"

#include <algorithm>

#include <cstring>
#include <unordered_map>

namespace gdi {

namespace {

// Allocated once and never freed, so no static destructor tears the table down at exit while other
// code may still look up handles.
std::unordered_map<const void*, std::unique_ptr<Object>>& Table() {
  static auto* table = new std::unordered_map<const void*, std::unique_ptr<Object>>();
  return *table;
}

template <typename T> T* MakeStock(std::unique_ptr<T> object) {
  object->stock = true;
  T* raw = object.get();
  Register(std::move(object));
  return raw;
}

} // namespace

// Recursive because callers that already hold it, such as the text functions, lock it again inside
// Find, and DefaultFont registers its object while holding it.
std::recursive_mutex& Lock() {
  static std::recursive_mutex mutex;
  return mutex;
}

void* Register(std::unique_ptr<Object> object) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Object* raw = object.get();
  Table()[raw] = std::move(object);
  return raw;
}

// The returned pointer is not kept alive by this call. Hold Lock() around both the lookup and the
// use, or a Destroy on another thread can free the object in between.
Object* Find(const void* handle) {
  if (handle == nullptr) {
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> guard(Lock());
  auto found = Table().find(handle);
  return found == Table().end() ? nullptr : found->second.get();
}

// Erasing the entry deletes the object. Neither stock nor selections is looked at here, so that
// decision rests with the caller.
void Destroy(Object* object) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Table().erase(object);
}

DCObject* NewDC(const PixelTarget& target) {
  auto dc = std::make_unique<DCObject>();
  dc->target = target;
  dc->ResetClip();
  dc->font = DefaultFont();
  dc->brush = DefaultBrush();
  ++dc->font->selections;
  ++dc->brush->selections;
  DCObject* raw = dc.get();
  Register(std::move(dc));
  return raw;
}

bool PrepareToDraw(DCObject& dc) {
  if (dc.windowBacked && dc.target.bits == nullptr) {
    const int width = dc.target.width;
    const int height = dc.target.height;
    // Zero fill leaves black wherever the window's frame is missing or smaller than the DC.
    dc.windowPixels.assign(static_cast<std::size_t>(width) * height, 0);
    std::vector<std::uint32_t> frame;
    int frameWidth = 0;
    int frameHeight = 0;
    if (Kivo::ReadWindowFrame(dc.window, frame, frameWidth, frameHeight)) {
      const int rows = std::min(height, frameHeight);
      const int columns = std::min(width, frameWidth);
      for (int y = 0; y < rows; ++y) {
        // The two buffers have different row lengths: with a 640 wide frame and an 800 wide DC,
        // row 2 is read from pixel 1280 and written at pixel 1600.
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(y) * frameWidth, columns,
                    dc.windowPixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
      }
    }
    // bits points into windowPixels, so the vector must not be resized while the target is in use.
    // Being non-null, it also keeps later calls from reading the frame again.
    dc.target.bits = reinterpret_cast<std::uint8_t*>(dc.windowPixels.data());
  }
  if (!dc.target.IsValid()) {
    return false;
  }
  dc.drawn = true;
  return true;
}

FontObject* DefaultFont() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  static FontObject* font = [] {
    LOGFONTA lf{};
    lf.lfHeight = 16;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    std::strcpy(lf.lfFaceName, "System");
    return MakeStock(std::make_unique<FontObject>(lf));
  }();
  return font;
}

BrushObject* DefaultBrush() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  static BrushObject* brush = MakeStock(std::make_unique<BrushObject>(0xFFFFFF));
  return brush;
}

BitmapObject* DefaultBitmap() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  static BitmapObject* bitmap = MakeStock(std::make_unique<BitmapObject>());
  return bitmap;
}

} // namespace gdi
