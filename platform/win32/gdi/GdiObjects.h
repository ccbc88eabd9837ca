// The objects behind GDI handles, and the one lock every GDI call holds.
#pragma once

#include "platform/win32/Gdi.h"
#include "platform/win32/gdi/FontEngine.h"
#include "platform/win32/gdi/PixelTarget.h"

#include <memory>
#include <mutex>
#include <vector>

namespace gdi {

enum class Kind { Font, Brush, Bitmap, DC };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  int selections = 0; // DCs the object is selected into
};

struct FontObject : Object {
  explicit FontObject(const LOGFONTA& lf) : Object(Kind::Font), logFont(lf), instance(lf) {}
  LOGFONTA logFont;
  FontInstance instance;
};

struct BrushObject : Object {
  explicit BrushObject(COLORREF c, bool hollow = false) : Object(Kind::Brush), color(c), isNull(hollow) {}
  COLORREF color;
  bool isNull;
};

struct BitmapObject : Object {
  BitmapObject() : Object(Kind::Bitmap) {}
  std::vector<std::uint8_t> storage;
  PixelTarget pixels; // invalid for the default 1 by 1 bitmap of a memory DC
  int bitsPerPixel = 1;
  int stride = 0;
};

struct DCObject : Object {
  DCObject() : Object(Kind::DC) {}
  PixelTarget target;
  bool memoryDC = false;
  HWND window = nullptr;
  bool fromWindow = false;
  // A DC on a window's screen: the pixels are read from the window's last frame when first drawn
  // into, and shown again when the DC is released.
  bool windowBacked = false;
  bool drawn = false;
  std::vector<std::uint32_t> windowPixels;
  FontObject* font = nullptr;
  BrushObject* brush = nullptr;
  BitmapObject* bitmap = nullptr;
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  RECT clip{0, 0, 0, 0};
  void ResetClip() { clip = RECT{0, 0, target.width, target.height}; }
};

std::recursive_mutex& Lock();

// Takes ownership and returns the handle value.
void* Register(std::unique_ptr<Object> object);
Object* Find(const void* handle);
template <typename T> T* FindAs(const void* handle, Kind kind) {
  Object* object = Find(handle);
  return object != nullptr && object->kind == kind ? static_cast<T*>(object) : nullptr;
}
void Destroy(Object* object);

DCObject* NewDC(const PixelTarget& target);
// Makes the DC's pixels ready for drawing; false when there is nothing to draw into.
bool PrepareToDraw(DCObject& dc);
FontObject* DefaultFont();
BrushObject* DefaultBrush();
BitmapObject* DefaultBitmap();

} // namespace gdi
