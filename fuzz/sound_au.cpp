// Loads the input into a sound slot with the AU reader, then frees the slot.
#include "audio/DSoundManager.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Kivo::DSoundManager manager(fuzz::Window(), false);
  const std::string path = fuzz::WriteInput("input.au", data, size);
  if (manager.LoadAuFile(1, path)) {
    manager.ReleaseSound(1);
  }
  return 0;
}
