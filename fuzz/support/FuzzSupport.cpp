/*
 * Gives the process a throwaway folder and a window, and recomputes file checksums in place.
 * Folder() builds the folder once through MakeRoot, which also points the home and XDG variables
 * into it. WriteInput and Window both go through Folder(), so the environment is set before either
 * does its work. The checksum functions touch only the caller's buffer and need none of that.
 */
#include "fuzz/support/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fuzz {

namespace {

std::string gRoot;

// An atexit handler takes no arguments, hence the global path; the error code keeps a failed
// removal from throwing during exit.
void RemoveRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(gRoot, ignored);
}

std::string MakeRoot() {
  // mkdtemp overwrites the six X in place, so it needs a writable string, which then holds the
  // real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "kivo-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("kivo-fuzz: mkdtemp");
    std::abort();
  }
  gRoot = pattern;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
    std::filesystem::path folder = std::filesystem::path(gRoot) / name;
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    setenv(name, folder.c_str(), 1);
  }
  unsetenv("KIVO_REGISTRY");
  setenv("KIVO_HOST", "headless", 1);
  std::atexit(&RemoveRoot);
  return gRoot + "/";
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

const std::string& Folder() {
  static const std::string folder = MakeRoot();
  return folder;
}

std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = Folder() + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // Empty input skips fwrite, and fclose is checked because buffered bytes may fail only when
  // flushed.
  if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

HWND Window() {
  static HWND window = [] {
    Folder();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &WindowProc;
    wc.lpszClassName = "FuzzWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "FuzzWindow", "fuzz", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  }();
  return window;
}

} // namespace fuzz

namespace fuzz {

namespace {

// High bit first, from zero, with no final inversion: the byte 0x01 reaches 0x80000000 after seven
// shifts, and the eighth leaves 0x04C11DB7.
std::uint32_t OggCrc(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<std::uint32_t>(data[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
  }
  return crc;
}

std::uint32_t PngCrc(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
  }
  return crc ^ 0xFFFFFFFFu;
}

} // namespace

void FixOggChecksums(std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  while (size - at >= 27 && std::memcmp(data + at, "OggS", 4) == 0) {
    const std::size_t segments = data[at + 26];
    if (size - at < 27 + segments) {
      return;
    }
    // Header, segment table and the segments' bytes: two segments of 255 and 10 give 27 + 2 + 265
    // = 294.
    std::size_t length = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i) {
      length += data[at + 27 + i];
    }
    if (size - at < length) {
      return;
    }
    // The CRC is defined over the page with its own field zeroed.
    std::memset(data + at + 22, 0, 4);
    const std::uint32_t crc = OggCrc(data + at, length);
    for (int i = 0; i < 4; ++i) {
      data[at + 22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    at += length;
  }
}

void FixPngChecksums(std::uint8_t* data, std::size_t size) {
  // Skips the signature unchecked; the size >= at test keeps the subtraction from wrapping on
  // shorter input.
  std::size_t at = 8;
  while (size >= at && size - at >= 12) {
    const std::size_t length = (std::size_t{data[at]} << 24) | (std::size_t{data[at + 1]} << 16) |
                               (std::size_t{data[at + 2]} << 8) | data[at + 3];
    if (size - at - 12 < length) {
      return;
    }
    // Covers type and data, not the length field. A 13-byte chunk at 8 sums 17 bytes from 12,
    // stores its CRC at 29, and the next chunk starts at 33.
    const std::uint32_t crc = PngCrc(data + at + 4, length + 4);
    for (int i = 0; i < 4; ++i) {
      data[at + 8 + length + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    at += 12 + length;
  }
}

} // namespace fuzz
