// Global memory blocks, as the clipboard carries them. Fixed blocks are their own pointers;
// movable ones are handles that GlobalLock turns into the pointer.
#include "platform/win32/User.h"
#include "platform/win32/user/UserErrors.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Keeps each block in one locked table, found by its handle. A fixed block's handle is the address
// of its bytes; a movable one's is the address of its Block record, so the caller gets at the
// bytes through GlobalLock. Blocks stay until GlobalFree removes them.
struct Block {
  std::vector<unsigned char> bytes;
  SIZE_T size = 0;
  bool movable = false;
  int locks = 0;
};

struct Blocks {
  std::mutex lock;
  std::map<HGLOBAL, std::unique_ptr<Block>> blocks;
};

Blocks& AllBlocks() {
  // Never deleted, so blocks can still be freed while static objects are destroyed at exit.
  static auto* blocks = new Blocks;
  return *blocks;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  // The limit also keeps bytes + 1 below from wrapping to zero.
  if (bytes > (SIZE_T{1} << 31)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto block = std::make_unique<Block>();
  block->bytes.assign(bytes + 1, 0); // never empty, so a zero-sized block still has an address
  block->size = bytes;
  block->movable = (flags & GMEM_MOVEABLE) != 0;
  // The address stays right after the move below: the unique_ptr changes hands, the Block does not
  // move.
  HGLOBAL handle =
      block->movable ? static_cast<HGLOBAL>(block.get()) : static_cast<HGLOBAL>(block->bytes.data());
  Blocks& all = AllBlocks();
  std::lock_guard guard(all.lock);
  all.blocks[handle] = std::move(block);
  return handle;
}

LPVOID GlobalLock(HGLOBAL handle) {
  Blocks& all = AllBlocks();
  std::lock_guard guard(all.lock);
  auto it = all.blocks.find(handle);
  if (it == all.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (it->second->movable) {
    ++it->second->locks;
  }
  return it->second->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle) {
  Blocks& all = AllBlocks();
  std::lock_guard guard(all.lock);
  auto it = all.blocks.find(handle);
  if (it == all.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (it->second->locks > 0) {
    --it->second->locks;
  }
  // FALSE also means the last lock is gone; ERROR_SUCCESS tells this from a bad handle. With two
  // locks held, two calls return TRUE, then FALSE.
  SetLastError(ERROR_SUCCESS);
  return it->second->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  Blocks& all = AllBlocks();
  std::lock_guard guard(all.lock);
  auto it = all.blocks.find(handle);
  return it == all.blocks.end() ? 0 : it->second->size;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  Blocks& all = AllBlocks();
  std::lock_guard guard(all.lock);
  if (all.blocks.erase(handle) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return handle;
  }
  return nullptr;
}
