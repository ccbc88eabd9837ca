// What start-up asks of the resource and audio layer: the pack file, the sound manager and image
// decoding. That layer is not part of the engine yet, so the program runs without a pack, silent,
// and with only the images it makes in memory.
#include "framework/KivoAppBase.h"
#include "resources/PakDescriptorReader.h"
#include "resources/PakInterface.h"

namespace Kivo {

bool KivoAppBase::MountPackFile(const std::string& fileName) {
  // Font descriptors may live in the pack as well.
  InstallPakDescriptorReader();
  return gPakInterface != nullptr && gPakInterface->MountPak(fileName);
}

SoundManager* KivoAppBase::CreateSoundManager(HWND) {
  return nullptr;
}

bool KivoAppBase::DecodeImageFile(const std::string&, std::vector<std::uint32_t>*, int*, int*) {
  return false;
}

} // namespace Kivo
