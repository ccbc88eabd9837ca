// Opening music files by kind, through the platform's file layer.
#include "platform/music/MusicDecoder.h"
#include "platform/win32/Windows.h"

#include <cctype>
#include <cstdio>

namespace Kivo::Music {

// "Song.MP3" gives "mp3"; a path without a dot, or ending in one, gives an empty string.
std::string LowerExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  for (char& ch : extension) {
    // tolower is defined only for unsigned char values and EOF, so a negative char must be
    // converted first.
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return extension;
}

std::unique_ptr<Decoder> OpenStreamDecoder(const std::string& path, const std::string& extension,
                                           OpenError& error) {
  if (extension == "ogg") {
    return OpenOggDecoder(path, error);
  }
  if (extension == "wav") {
    return OpenWavDecoder(path, error);
  }
  if (extension == "mp3") {
    return OpenMp3Decoder(path, error);
  }
  // An unknown extension always fails; the file is opened just to tell a missing file from an
  // unsupported kind.
  std::FILE* file = KivoFileOpen(path.c_str(), "rb");
  error = file == nullptr ? OpenError::FileOpen : OpenError::Format;
  if (file != nullptr) {
    std::fclose(file);
  }
  return nullptr;
}

bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes, OpenError& error) {
  std::FILE* file = KivoFileOpen(path.c_str(), "rb");
  if (file == nullptr) {
    error = OpenError::FileOpen;
    return false;
  }
  bytes.clear();
  char chunk[65536];
  std::size_t got = 0;
  error = OpenError::None;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
    // Tested before appending, so the result never grows past the limit; a file of exactly that
    // size passes. On failure the bytes read so far stay in the string.
    if (bytes.size() + got > limit) {
      error = OpenError::Memory;
      break;
    }
    bytes.append(chunk, got);
  }
  // fread returns 0 at the end and on an error alike; ferror tells them apart.
  if (error == OpenError::None && std::ferror(file)) {
    error = OpenError::FileOpen;
  }
  std::fclose(file);
  return error == OpenError::None;
}

} // namespace Kivo::Music
