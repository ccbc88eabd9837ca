// What start-up asks of the resource and audio layer: the pack file, the sound manager and image
// decoding.
#include "framework/KivoAppBase.h"

#include "audio/DSoundManager.h"
#include "resources/ImageLib.h"
#include "resources/PakDescriptorReader.h"
#include "resources/PakInterface.h"

namespace Kivo {

bool KivoAppBase::MountPackFile(const std::string& fileName) {
  // Font descriptors may live in the pack as well.
  InstallPakDescriptorReader();
  return gPakInterface != nullptr && gPakInterface->MountPak(fileName);
}

SoundManager* KivoAppBase::CreateSoundManager(HWND window) {
  return new DSoundManager(noSound ? nullptr : window, useFmod);
}

bool KivoAppBase::DecodeImageFile(const std::string& fileName, std::vector<std::uint32_t>* bits,
                                  int* imageWidth, int* imageHeight) {
  const std::unique_ptr<ImageLib::Image> image = ImageLib::LoadAnyImage(fileName, true);
  if (!image) {
    return false;
  }
  const std::uint32_t* pixels = image->GetBits();
  bits->assign(pixels, pixels + std::size_t(image->GetWidth()) * std::size_t(image->GetHeight()));
  *imageWidth = image->GetWidth();
  *imageHeight = image->GetHeight();
  return true;
}

} // namespace Kivo
