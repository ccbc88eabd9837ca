// Reads the input as a demo file, as playback does, and walks its event stream to the end or to
// the first damaged event; nothing may read outside the file's bytes.
#include "framework/DemoFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Kivo::DemoFileContents contents;
  std::string error;
  // The product version is the file's own, so the rest of the file is read too.
  if (!Kivo::ParseDemoFile(data, size, "", contents, error)) {
    if (contents.productVersion.empty()) {
      return 0;
    }
    std::string version = contents.productVersion;
    contents = {};
    if (!Kivo::ParseDemoFile(data, size, version, contents, error)) {
      return 0;
    }
  }
  Kivo::Buffer stream;
  if (!contents.stream.empty()) {
    stream.PutBytes(contents.stream.data(), static_cast<int>(contents.stream.size()));
  }
  while (!Kivo::DemoStreamAtEnd(stream)) {
    const int before = stream.ReadBitPos();
    Kivo::DemoHeader header;
    Kivo::DemoPayload payload;
    if (!Kivo::ReadDemoHeader(stream, header, error) ||
        !Kivo::ReadDemoPayload(stream, header, payload, error)) {
      break;
    }
    if (stream.ReadBitPos() <= before || stream.ReadBitPos() > stream.BitLength()) {
      __builtin_trap(); // every event moves on, and none reads past the stream
    }
  }
  return 0;
}
