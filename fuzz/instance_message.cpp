// Reads the input as a request another instance sent over the single-instance socket. A request
// that is taken must name a printable, short message and post it; the rest is ignored.
#include "fuzz/support/FuzzSupport.h"
#include "platform/win32/user/SingleInstance.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <strings.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const UINT registered = (fuzz::Window(), RegisterWindowMessageA("KivoFuzzWake"));
  const std::string request(reinterpret_cast<const char*>(data), size);
  std::string name;
  if (Kivo::User::ParseInstanceRequest(request, name)) {
    if (name.empty() || name.size() > 255 || request.compare(0, name.size() + 1, name + "\n") != 0) {
      std::abort();
    }
  }
  const bool posted = Kivo::User::PostInstanceRequest(request);
  if (posted && strcasecmp(name.c_str(), "KivoFuzzWake") != 0) {
    std::abort(); // only the message this process registered (names match without case)
  }
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == registered && !posted) {
      std::abort();
    }
  }
  return 0;
}
