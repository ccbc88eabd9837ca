// Loads the input into a sound slot with the OGG reader, then frees the slot.
#include "audio/DSoundManager.h"
#include "fuzz/support/FuzzSupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Kivo::DSoundManager manager(fuzz::Window(), false);
  // Mutations mostly break page checksums; mend them so they reach the decoder.
  std::vector<std::uint8_t> bytes(data, data + size);
  fuzz::FixOggChecksums(bytes.data(), bytes.size());
  const std::string path = fuzz::WriteInput("input.ogg", bytes.data(), bytes.size());
  if (manager.LoadOggFile(1, path)) {
    manager.ReleaseSound(1);
  }
  return 0;
}
