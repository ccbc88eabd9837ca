// Handle values are never reused soon and never collide with null, INVALID_HANDLE_VALUE or the
// pseudo handles, so a stale handle fails cleanly instead of reaching another object.
#include "platform/win32/kernel/HandleTable.h"

#include <mutex>
#include <unordered_map>

namespace {

constexpr std::uintptr_t kFirstHandle = 0x1000;
constexpr std::uintptr_t kHandleStep = 4;

struct Table {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KivoKernelObject>> objects;
  std::uintptr_t next = kFirstHandle;
};

Table& TheTable() {
  static Table table;
  return table;
}

// The process pseudo handle has the value of INVALID_HANDLE_VALUE; closing that one fails, so
// that a failed open closed by mistake is reported.
bool IsPseudoHandle(HANDLE handle) {
  return handle == GetCurrentThread();
}

} // namespace

HANDLE KivoInsertHandle(std::shared_ptr<KivoKernelObject> object) {
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Table& table = TheTable();
  std::lock_guard guard(table.lock);
  std::uintptr_t value = table.next;
  while (table.objects.count(value) != 0 || value < kFirstHandle || value > 0x7FFFFFF0u) {
    value = value > 0x7FFFFFF0u ? kFirstHandle : value + kHandleStep;
  }
  table.next = value + kHandleStep;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KivoKernelObject> KivoHandleObject(HANDLE handle) {
  Table& table = TheTable();
  std::lock_guard guard(table.lock);
  auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == table.objects.end() ? nullptr : found->second;
}

namespace KivoKernel {

bool CloseHandleOf(HANDLE handle, bool (*isKind)(const KivoKernelObject&)) {
  std::shared_ptr<KivoKernelObject> closed;
  {
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == table.objects.end() || (isKind != nullptr && !isKind(*found->second))) {
      return false;
    }
    closed = std::move(found->second);
    table.objects.erase(found);
  }
  // The object goes outside the lock: its destructor may call back into the table.
  closed.reset();
  return true;
}

} // namespace KivoKernel

BOOL CloseHandle(HANDLE handle) {
  if (IsPseudoHandle(handle)) {
    return TRUE;
  }
  if (!KivoKernel::CloseHandleOf(handle, nullptr)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
