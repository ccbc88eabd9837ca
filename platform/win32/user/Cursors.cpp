// Cursors: the shared system cursors, monochrome cursors from AND/XOR masks, SetCursor and the
// ShowCursor display counter (the cursor shows while the counter is 0 or more).
#include "platform/win32/user/UserErrors.h"
#include "platform/win32/user/UserState.h"

#include <map>

using namespace Kivo::User;

namespace {

// Maps cursor handles to the host's cursors and decides what the host shows. LoadCursorA and
// CreateCursor register a host cursor through AddCursor; SetCursor, ShowCursor and DestroyCursor
// change the current handle or the counter and call ApplyCursor when the visible result may
// differ. The tables are touched only under the State lock, which the helpers expect their callers
// to hold.
struct CursorRecord {
  Kivo::HostCursorId host = 0;
  bool shared = false;
};

struct CursorState {
  std::map<HCURSOR, CursorRecord> cursors;
  // One handle per system cursor id, so loading the same id again returns the same handle.
  std::map<WORD, HCURSOR> systemCursors;
  // Handles are plain numbers, not pointers: 0x20000, 0x20004 and so on. The counter only grows,
  // so a destroyed cursor's handle is not given out again.
  std::uintptr_t nextHandle = 0x20000;
  HCURSOR current = nullptr;
  int displayCount = 0;
};

CursorState& Cursors() {
  static auto* cursors = new CursorState;
  return *cursors;
}

// Translates the numeric IDC_ ids. For an unknown id it returns false and leaves shape unset, so
// the result must be checked before shape is used.
bool SystemShape(WORD id, Kivo::HostSystemCursor& shape) {
  using S = Kivo::HostSystemCursor;
  switch (id) {
  case 32512:
    shape = S::Arrow;
    return true;
  case 32513:
    shape = S::IBeam;
    return true;
  case 32514:
    shape = S::Wait;
    return true;
  case 32515:
    shape = S::Cross;
    return true;
  case 32516:
    shape = S::UpArrow;
    return true;
  case 32640: // IDC_SIZE, the old name of IDC_SIZEALL
  case 32646:
    shape = S::SizeAll;
    return true;
  case 32642:
    shape = S::SizeNWSE;
    return true;
  case 32643:
    shape = S::SizeNESW;
    return true;
  case 32644:
    shape = S::SizeWE;
    return true;
  case 32645:
    shape = S::SizeNS;
    return true;
  case 32648:
    shape = S::No;
    return true;
  case 32649:
    shape = S::Hand;
    return true;
  case 32650:
    shape = S::AppStarting;
    return true;
  case 32651:
    shape = S::Help;
    return true;
  default:
    return false;
  }
}

HCURSOR AddCursor(CursorState& cursors, Kivo::HostCursorId host, bool shared) {
  HCURSOR handle = reinterpret_cast<HCURSOR>(cursors.nextHandle);
  cursors.nextHandle += 4;
  cursors.cursors[handle] = {host, shared};
  return handle;
}

// A null current cursor gives host id 0 and hides the pointer whatever the counter says. A real
// cursor shows only while the counter is 0 or more.
void ApplyCursor(CursorState& cursors) {
  Kivo::Host& host = Kivo::GetHost();
  auto it = cursors.cursors.find(cursors.current);
  Kivo::HostCursorId id = it != cursors.cursors.end() ? it->second.host : 0;
  host.SetCursor(id);
  host.ShowCursor(id != 0 && cursors.displayCount >= 0);
}

} // namespace

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  // There are no cursor resources: only the system cursors load.
  if (name == nullptr || !IS_INTRESOURCE(name)) {
    return nullptr;
  }
  WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  Kivo::HostSystemCursor shape;
  if (!SystemShape(id, shape)) {
    return nullptr;
  }
  State& state = GetState();
  std::lock_guard guard(state.lock);
  CursorState& cursors = Cursors();
  // Both ids for this shape share one table entry and so one handle.
  if (id == 32640) {
    id = 32646;
  }
  // Lookup and creation happen under the same lock, so two threads cannot create the same system
  // cursor twice.
  auto it = cursors.systemCursors.find(id);
  if (it != cursors.systemCursors.end()) {
    return it->second;
  }
  HCURSOR handle = AddCursor(cursors, Kivo::GetHost().CreateSystemCursor(shape), true);
  cursors.systemCursors[id] = handle;
  return handle;
}

HCURSOR CreateCursor(HINSTANCE, int xHotSpot, int yHotSpot, int width, int height, const void* andPlane,
                     const void* xorPlane) {
  // The size limits also bound the reads below: each mask must supply rowBytes times height bytes.
  if (andPlane == nullptr || xorPlane == nullptr || width <= 0 || height <= 0 || width > 256 ||
      height > 256) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  // Monochrome rows are padded to whole 16-bit words, most significant bit leftmost.
  int rowBytes = (width + 15) / 16 * 2;
  const auto* andBits = static_cast<const BYTE*>(andPlane);
  const auto* xorBits = static_cast<const BYTE*>(xorPlane);
  Kivo::HostCursorImage image;
  image.width = width;
  image.height = height;
  image.hotX = xHotSpot;
  image.hotY = yHotSpot;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // For width 20 a row takes (20 + 15) / 16 * 2 = 4 bytes. The pixel at x 10, y 3 is then in
      // byte 3 * 4 + 1 = 13, at bit 7 - 2 = 5.
      int offset = y * rowBytes + x / 8;
      int bit = 7 - x % 8;
      bool a = (andBits[offset] >> bit) & 1;
      bool b = (xorBits[offset] >> bit) & 1;
      std::uint32_t pixel = 0; // AND 1, XOR 0: transparent
      if (!a) {
        // With the AND bit clear the pixel is opaque: white for XOR 1, black for XOR 0.
        pixel = b ? 0xFFFFFFFFu : 0xFF000000u;
      } else if (b) {
        pixel = 0xFF000000u; // screen inversion has no colour cursor form; black shows the shape
      }
      image.pixels[static_cast<std::size_t>(y) * width + x] = pixel;
    }
  }
  Kivo::HostCursorId host = Kivo::GetHost().CreateImageCursor(image);
  State& state = GetState();
  std::lock_guard guard(state.lock);
  return AddCursor(Cursors(), host, false);
}

BOOL DestroyCursor(HCURSOR cursor) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  CursorState& cursors = Cursors();
  auto it = cursors.cursors.find(cursor);
  if (it == cursors.cursors.end()) {
    SetLastError(kErrorInvalidHandle);
    return FALSE;
  }
  // LoadCursorA hands the same handle to every caller, so one caller's destroy must not take it
  // from the others; it still reports success.
  if (it->second.shared) {
    return TRUE; // shared cursors live as long as the process
  }
  Kivo::HostCursorId host = it->second.host;
  cursors.cursors.erase(it);
  // The host is switched away from this cursor before its image is destroyed below, so it is not
  // left showing a dead one.
  if (cursors.current == cursor) {
    cursors.current = nullptr;
    ApplyCursor(cursors);
  }
  Kivo::GetHost().DestroyCursor(host);
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  CursorState& cursors = Cursors();
  HCURSOR old = cursors.current;
  // An unknown handle changes nothing, while null is accepted and hides the pointer.
  if (cursor != nullptr && cursors.cursors.count(cursor) == 0) {
    return old;
  }
  cursors.current = cursor;
  if (old != cursor) {
    ApplyCursor(cursors);
  }
  return old;
}

HCURSOR GetCursor() {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  return Cursors().current;
}

int ShowCursor(BOOL show) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  CursorState& cursors = Cursors();
  int before = cursors.displayCount;
  cursors.displayCount += show ? 1 : -1;
  // The host is called only when the counter crosses between -1 and 0. Going from 0 to -1 hides
  // the cursor; going on to -2 changes just the count, and two calls with TRUE are then needed to
  // show it again.
  if ((before >= 0) != (cursors.displayCount >= 0)) {
    ApplyCursor(cursors);
  }
  return cursors.displayCount;
}

BOOL GetCursorPos(LPPOINT point) {
  if (point == nullptr) {
    return FALSE;
  }
  int x = 0;
  int y = 0;
  // The position comes from the host at each call, not from the copy in State.
  Kivo::GetHost().GetCursorPosition(x, y);
  *point = {x, y};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  Kivo::GetHost().SetCursorPosition(x, y);
  State& state = GetState();
  std::lock_guard guard(state.lock);
  // Keeps State's copy in step with the position just given to the host.
  state.cursor = {x, y};
  return TRUE;
}

// In milliseconds, a fixed value that does not follow the host's setting.
UINT GetDoubleClickTime() {
  return 500;
}
