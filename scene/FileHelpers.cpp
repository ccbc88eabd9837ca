/*
 * Opens, reads and writes binary files, and keeps whole files in memory. A FileBuffer is given its
 * path first; LoadFileBuffer then measures the file by seeking to its end, allocates, fills the
 * bytes through ReadWholeFile and stores them in the buffer only once something was read. A failed
 * load therefore leaves the buffer empty but keeps its path. Destructor, move assignment and
 * reload all release through FreeFileBuffer, which resets the pointer so that freeing twice is
 * harmless.
 */
#include "scene/FileHelpers.h"

#include "platform/win32/Kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// The piece size of the chunked reads.
constexpr std::size_t kPiece = 20;

} // namespace

void* DataAlloc(std::size_t size) {
  // malloc(0) may return null, which callers would take for a failed allocation, so one byte is
  // asked for instead.
  return std::malloc(size == 0 ? 1 : size);
}

void DataFree(void* pointer) {
  std::free(pointer);
}

std::FILE* OpenBinaryFile(const char* path, int mode) {
  const char* modeText = nullptr;
  switch (mode) {
  case kFileRead:
    modeText = "rb";
    break;
  case kFileWrite:
    modeText = "wb";
    break;
  case kFileReadWrite:
    modeText = "r+b";
    break;
  default:
    return nullptr;
  }
  if (path == nullptr || path[0] == '\0') {
    return nullptr;
  }
  return KivoFileOpen(path, modeText);
}

void CloseBinaryFile(std::FILE* file) {
  if (file != nullptr) {
    std::fclose(file);
  }
}

std::size_t ReadWholeFile(std::FILE* file, void* buffer, std::size_t capacity) {
  if (file == nullptr || buffer == nullptr) {
    return 0;
  }
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t total = 0;
  while (total < capacity) {
    // The last piece is cut to the room left: a capacity of 45 is read as 20, 20 and 5. Only a
    // read of nothing ends the loop early.
    const std::size_t got = std::fread(out + total, 1, std::min(kPiece, capacity - total), file);
    total += got;
    if (got == 0) {
      break;
    }
  }
  return total;
}

std::size_t ReadFileAt(std::FILE* file, std::uint32_t offset, void* buffer, std::size_t length) {
  if (file == nullptr || buffer == nullptr || length == 0) {
    return 0;
  }
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
    return 0;
  }
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t total = 0;
  while (total < length) {
    const std::size_t want = std::min(kPiece, length - total);
    const std::size_t got = std::fread(out + total, 1, want, file);
    total += got;
    // A short piece already means the end of the file or an error: with 30 bytes left and 45
    // wanted, the reads give 20 and 10, and 30 is returned.
    if (got < want) {
      break;
    }
  }
  return total;
}

bool WriteBytes(std::FILE* file, const void* data, std::size_t elementSize, std::size_t count) {
  if (file == nullptr || (data == nullptr && elementSize * count != 0)) {
    return false;
  }
  // fwrite returns 0 for a zero element size, which would not equal a nonzero count, so an empty
  // write is answered as success beforehand.
  if (elementSize == 0 || count == 0) {
    return true;
  }
  return std::fwrite(data, elementSize, count, file) == count;
}

FileBuffer::FileBuffer(const char* name) {
  SetPath(name);
}

FileBuffer::~FileBuffer() {
  FreeFileBuffer(*this);
}

// The member defaults are set before the body runs, so the assignment finds a null data pointer to
// free.
FileBuffer::FileBuffer(FileBuffer&& other) noexcept {
  *this = std::move(other);
}

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept {
  if (this != &other) {
    FreeFileBuffer(*this);
    // The source keeps its path and gives up only its bytes, so it can be loaded again.
    std::memcpy(path, other.path, kPathSize);
    size = std::exchange(other.size, 0);
    data = std::exchange(other.data, nullptr);
  }
  return *this;
}

bool FileBuffer::SetPath(const char* name) {
  std::memset(path, 0, kPathSize);
  if (name == nullptr) {
    return false;
  }
  const std::size_t length = std::strlen(name);
  // At most 255 characters fit, because the last byte must stay the terminator.
  if (length >= kPathSize) {
    return false;
  }
  std::memcpy(path, name, length);
  return true;
}

bool LoadFileBuffer(FileBuffer& buffer) {
  FreeFileBuffer(buffer);
  // A path that fills the whole array has no terminator and was never set through SetPath.
  if (std::memchr(buffer.path, '\0', FileBuffer::kPathSize) == nullptr) {
    return false;
  }
  std::FILE* file = OpenBinaryFile(buffer.path, kFileRead);
  if (file == nullptr) {
    return false;
  }
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    length = std::ftell(file);
  }
  // The sign is tested before the cast, since -1 from a failed seek or ftell would otherwise turn
  // into a huge length.
  if (length <= 0 || static_cast<unsigned long>(length) > std::numeric_limits<std::uint32_t>::max() ||
      std::fseek(file, 0, SEEK_SET) != 0) {
    CloseBinaryFile(file);
    return false;
  }
  auto* bytes = static_cast<std::uint8_t*>(DataAlloc(static_cast<std::size_t>(length)));
  if (bytes == nullptr) {
    CloseBinaryFile(file);
    return false;
  }
  const std::size_t got = ReadWholeFile(file, bytes, static_cast<std::size_t>(length));
  CloseBinaryFile(file);
  if (got == 0) {
    DataFree(bytes);
    return false;
  }
  buffer.data = bytes;
  // The size is what was really read, which can be less than the measured length.
  buffer.size = static_cast<std::uint32_t>(got);
  return true;
}

void FreeFileBuffer(FileBuffer& buffer) {
  DataFree(buffer.data);
  buffer.data = nullptr;
  buffer.size = 0;
}
