// The HTTP answer reader on arbitrary bytes, fed in pieces whose sizes come from the input.
#include "framework/HttpResponseParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kivo::HttpResponseParser parser(4096);
  size_t at = 0;
  while (at < size) {
    size_t piece = 1 + data[at] % 64;
    ++at;
    piece = piece < size - at ? piece : size - at;
    if (parser.Feed(reinterpret_cast<const char*>(data + at), piece) !=
        Kivo::HttpResponseParser::State::Running) {
      break;
    }
    at += piece;
  }
  parser.Finish();
  if (parser.Body().size() > 4096) {
    __builtin_trap();
  }
  return 0;
}
