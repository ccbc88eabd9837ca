// Read-only file mappings over mmap. A view stays valid after its mapping's handle is closed.
#include "platform/win32/kernel/FileObject.h"
#include "platform/win32/kernel/HandleTable.h"

#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Maps files in two steps: CreateFileMappingA checks the size and wraps a descriptor in a
// MappingObject, and MapViewOfFile maps a range of it. Views are recorded by address in one locked
// map, because UnmapViewOfFile gets only the address while munmap also needs the length. The
// mapping object plays no part in unmapping.
constexpr unsigned long long kGranularity = 65536;

class MappingObject : public KivoKernelObject {
public:
  // Takes ownership of the descriptor, which the destructor closes; copying is deleted so that it
  // is closed once.
  MappingObject(int descriptor, unsigned long long size) : mDescriptor(descriptor), mSize(size) {}
  ~MappingObject() override { close(mDescriptor); }
  MappingObject(const MappingObject&) = delete;
  MappingObject& operator=(const MappingObject&) = delete;

  int Descriptor() const { return mDescriptor; }
  unsigned long long Size() const { return mSize; }

private:
  int mDescriptor;
  unsigned long long mSize;
};

struct Views {
  std::mutex lock;
  std::map<const void*, std::size_t> lengths;
};

Views& TheViews() {
  static Views views;
  return views;
}

} // namespace

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR) {
  auto source = KivoKernel::HandleAs<KivoKernel::FileObject>(file);
  if (source == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Only the low byte holds the page protection; the section flags above it are ignored.
  if ((protect & 0xFF) != PAGE_READONLY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  struct stat info;
  if (fstat(source->Descriptor(), &info) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const auto fileSize = static_cast<unsigned long long>(info.st_size);
  unsigned long long size = (static_cast<unsigned long long>(maximumSizeHigh) << 32) | maximumSizeLow;
  // A maximum of 0 means the current size of the file. An empty file then still has 0 and is
  // refused, as there is nothing to map.
  if (size == 0) {
    size = fileSize;
  }
  if (size == 0) {
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  // A read-only mapping cannot grow the file.
  if (size > fileSize) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The mapping gets its own descriptor, so the caller may close the file handle first.
  const int descriptor = fcntl(source->Descriptor(), F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  HANDLE handle = KivoInsertHandle(std::make_shared<MappingObject>(descriptor, size));
  if (handle != nullptr) {
    SetLastError(ERROR_SUCCESS);
  }
  return handle;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  auto source = KivoKernel::HandleAs<MappingObject>(mapping);
  if (source == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if ((access & FILE_MAP_WRITE) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const unsigned long long offset = (static_cast<unsigned long long>(offsetHigh) << 32) | offsetLow;
  // Offsets must be multiples of 64 KiB, as on Windows, so 4096 is refused even where the host's
  // pages are that small.
  if (offset % kGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  if (offset >= source->Size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const unsigned long long length = bytes == 0 ? source->Size() - offset : bytes;
  // The offset is known to be below the size, so the subtraction cannot wrap. With a size of
  // 100000 and an offset of 65536, at most 34464 bytes can be viewed, and a length of 0 takes them
  // all.
  if (length > source->Size() - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // A copy-on-write view may be written in memory; the file never changes.
  const int protection = (access & FILE_MAP_COPY) != 0 ? PROT_READ | PROT_WRITE : PROT_READ;
  void* view = mmap(nullptr, static_cast<std::size_t>(length), protection, MAP_PRIVATE, source->Descriptor(),
                    static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Views& views = TheViews();
  std::lock_guard guard(views.lock);
  views.lengths[view] = static_cast<std::size_t>(length);
  return view;
}

BOOL UnmapViewOfFile(LPCVOID address) {
  std::size_t length = 0;
  {
    Views& views = TheViews();
    std::lock_guard guard(views.lock);
    auto found = views.lengths.find(address);
    if (found == views.lengths.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = found->second;
    // The entry goes before the memory is unmapped. Once munmap has run, another thread may be
    // given the same address, and its new entry must not be the one erased.
    views.lengths.erase(found);
  }
  munmap(const_cast<void*>(address), length);
  return TRUE;
}
