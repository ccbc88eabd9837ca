// The clipboard: text in CF_TEXT (Windows-1252) and CF_UNICODETEXT (wchar_t) blocks, kept in the
// host's clipboard as UTF-8 so other programs see it. Each opening reads the host afresh.
#include "platform/win32/user/TextEncoding.h"
#include "platform/win32/user/UserErrors.h"
#include "platform/win32/user/UserState.h"

#include <cstring>
#include <map>

using namespace Kivo::User;

namespace {

// Holds the clipboard between OpenClipboard and CloseClipboard as global memory blocks, one per
// text format, and exchanges text with the host as UTF-8. Opening drops the blocks of the previous
// session, GetClipboardData fills missing formats on demand, and closing writes to the host only
// if the changed flag was set by EmptyClipboard or SetClipboardData. All of it runs under the
// State lock.
struct ClipboardState {
  bool open = false;
  HWND owner = nullptr;
  bool changed = false;
  std::map<UINT, HGLOBAL> data; // blocks the clipboard owns
};

ClipboardState& Clipboard() {
  // Allocated once and never deleted, so it stays usable while other static objects are destroyed
  // at exit.
  static auto* clipboard = new ClipboardState;
  return *clipboard;
}

// Frees the blocks and forgets them together, so no handle stays in the map after its memory is
// gone.
void FreeAll(ClipboardState& clipboard) {
  for (auto& [format, block] : clipboard.data) {
    GlobalFree(block);
  }
  clipboard.data.clear();
}

// The text of a block, never reading past its size.
std::string BlockText(UINT format, HGLOBAL block) {
  SIZE_T size = GlobalSize(block);
  const void* bytes = GlobalLock(block);
  if (bytes == nullptr) {
    return {};
  }
  std::string text;
  if (format == CF_TEXT) {
    const char* chars = static_cast<const char*>(bytes);
    // The block may lack a terminator, so its size bounds the search.
    std::size_t n = strnlen(chars, size);
    text = NarrowToUtf8(std::string(chars, n).c_str());
  } else {
    const wchar_t* chars = static_cast<const wchar_t*>(bytes);
    // Rounds down to whole characters: with a 4-byte wchar_t, a 10-byte block counts as 2 and the
    // last 2 bytes are ignored.
    std::size_t count = size / sizeof(wchar_t);
    std::size_t n = 0;
    while (n < count && chars[n] != 0) {
      ++n;
    }
    text = WideToUtf8(std::wstring(chars, n).c_str());
  }
  GlobalUnlock(block);
  return text;
}

HGLOBAL TextBlock(UINT format, const std::string& utf8) {
  HGLOBAL block = nullptr;
  if (format == CF_TEXT) {
    std::string narrow = Utf8ToCodePage(utf8);
    // The extra byte holds the terminator, which the copy below includes: "Hi" takes 3 bytes.
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, narrow.size() + 1);
    if (void* p = GlobalLock(block)) {
      std::memcpy(p, narrow.c_str(), narrow.size() + 1);
      GlobalUnlock(block);
    }
  } else {
    std::wstring wide = Utf8ToWide(utf8);
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, (wide.size() + 1) * sizeof(wchar_t));
    if (void* p = GlobalLock(block)) {
      std::memcpy(p, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
      GlobalUnlock(block);
    }
  }
  return block;
}

} // namespace

BOOL OpenClipboard(HWND owner) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  ClipboardState& clipboard = Clipboard();
  if (clipboard.open) {
    return FALSE;
  }
  // The last session's blocks are freed here and not in CloseClipboard, so a handle from
  // GetClipboardData stays valid until the next opening.
  FreeAll(clipboard);
  clipboard.open = true;
  clipboard.owner = owner;
  clipboard.changed = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  ClipboardState& clipboard = Clipboard();
  if (!clipboard.open) {
    SetLastError(kErrorClipboardNotOpen);
    return FALSE;
  }
  FreeAll(clipboard);
  clipboard.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  ClipboardState& clipboard = Clipboard();
  if (!clipboard.open) {
    SetLastError(kErrorClipboardNotOpen);
    return nullptr;
  }
  // On failure the block is neither stored nor freed, so it still belongs to the caller. After
  // success the clipboard owns it.
  if ((format != CF_TEXT && format != CF_UNICODETEXT) || data == nullptr || GlobalSize(data) == 0) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  auto it = clipboard.data.find(format);
  // Setting the same handle again must not free it, or the map would keep a dead block.
  if (it != clipboard.data.end() && it->second != data) {
    GlobalFree(it->second);
  }
  clipboard.data[format] = data;
  clipboard.changed = true;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  ClipboardState& clipboard = Clipboard();
  if (!clipboard.open) {
    SetLastError(kErrorClipboardNotOpen);
    return nullptr;
  }
  if (format != CF_TEXT && format != CF_UNICODETEXT) {
    return nullptr;
  }
  auto it = clipboard.data.find(format);
  if (it != clipboard.data.end()) {
    return it->second;
  }
  // The other text format, or the host's text, converted.
  // Set in this opening: convert the other format; else the host's text, which is exact.
  std::string text;
  UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
  auto otherIt = clipboard.data.find(other);
  // Once this session has changed the clipboard, the host's text is out of date. After
  // EmptyClipboard with nothing set, the answer is therefore null and not the host's old text.
  if (clipboard.changed) {
    if (otherIt == clipboard.data.end()) {
      return nullptr;
    }
    text = BlockText(other, otherIt->second);
  } else if (!Kivo::GetHost().GetClipboardText(text)) {
    return nullptr;
  }
  HGLOBAL block = TextBlock(format, text);
  // Kept so that a second request returns the same handle and the next FreeAll frees it. The
  // caller must not free it.
  clipboard.data[format] = block;
  return block;
}

// Needs no opening. Either text format counts as available when the other is present, because
// GetClipboardData converts between them.
BOOL IsClipboardFormatAvailable(UINT format) {
  if (format != CF_TEXT && format != CF_UNICODETEXT) {
    return FALSE;
  }
  State& state = GetState();
  std::lock_guard guard(state.lock);
  ClipboardState& clipboard = Clipboard();
  if (clipboard.open && !clipboard.data.empty()) {
    return TRUE;
  }
  std::string text;
  return Kivo::GetHost().GetClipboardText(text) && !text.empty() ? TRUE : FALSE;
}

BOOL CloseClipboard() {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  ClipboardState& clipboard = Clipboard();
  if (!clipboard.open) {
    SetLastError(kErrorClipboardNotOpen);
    return FALSE;
  }
  // A session that only read leaves the host's clipboard alone. One that emptied it and set
  // nothing writes empty text, which clears the host's too.
  if (clipboard.changed) {
    // The wide text is the exact one; the narrow text may have lost characters.
    auto wide = clipboard.data.find(CF_UNICODETEXT);
    auto narrow = clipboard.data.find(CF_TEXT);
    std::string text;
    if (wide != clipboard.data.end()) {
      text = BlockText(CF_UNICODETEXT, wide->second);
    } else if (narrow != clipboard.data.end()) {
      text = BlockText(CF_TEXT, narrow->second);
    }
    Kivo::GetHost().SetClipboardText(text);
  }
  clipboard.open = false;
  clipboard.owner = nullptr;
  clipboard.changed = false;
  return TRUE;
}
