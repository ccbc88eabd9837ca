// Loads the input into a sound slot with the MP3 reader of the second music library, then frees
// the slot.
#include "audio/DSoundManager.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Kivo::DSoundManager manager(fuzz::Window(), true);
  const std::string path = fuzz::WriteInput("input.mp3", data, size);
  if (manager.LoadMp3ViaFmod(1, path)) {
    manager.ReleaseSound(1);
  }
  return 0;
}
