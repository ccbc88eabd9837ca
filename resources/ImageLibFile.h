// The one way the image readers reach their files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PakFile;

namespace ImageLib {

class ImageFile {
public:
  ImageFile() = default;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  ~ImageFile() { Close(); }

  // False when the file cannot be opened for reading.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return mHandle != nullptr; }

  // Bytes actually read (short at the end of the file).
  std::size_t Read(void* buffer, std::size_t bytes);
  // The next byte, or -1 at the end.
  int GetByte();
  // To an offset from the start; false on failure.
  bool Seek(std::int64_t offset);
  // The file's length in bytes, or -1 when it cannot be told.
  std::int64_t Size();

private:
  PakFile* mHandle = nullptr;
};

} // namespace ImageLib
