// Loads the input as a bitmap font's descriptor; every sheet it names is one small white image.
#include "fuzz/support/FuzzSupport.h"
#include "render/FontData.h"
#include "render/ImageRegistry.h"
#include "render/MemoryImage.h"
#include "render/SharedImage.h"

#include <memory>

namespace {

class OneSheetRegistry : public Kivo::ImageRegistry {
public:
  Kivo::MemoryImage* sheet = nullptr;

  void RegisterMemoryImage(Kivo::MemoryImage*) override {}
  void UnregisterMemoryImage(Kivo::MemoryImage*) override {}
  void ReleaseImageFromDisplay(Kivo::MemoryImage*) override {}
  bool IsHardware3DOn() const override { return false; }
  const Kivo::NativeDisplay* GetNativeDisplay() const override { return nullptr; }
  bool ReadTextureBits(Kivo::MemoryImage*) override { return false; }
  void RequestSharedImagePurge() override {}
  Kivo::SharedImageHandle& AcquireSharedImage(Kivo::SharedImageHandle& handle, const std::string&,
                                              const std::string&, bool* created) override {
    handle.AssignUnsharedImage(sheet);
    if (created != nullptr) {
      *created = true;
    }
    return handle;
  }
  void PurgeUnusedSharedImages() override {}
};

OneSheetRegistry& Registry() {
  static OneSheetRegistry registry;
  static std::unique_ptr<Kivo::MemoryImage> sheet;
  if (!sheet) {
    Kivo::gImageRegistry = &registry;
    Kivo::gFontErrorBox = [](Kivo::KivoAppBase*, const std::string&) {};
    sheet = std::make_unique<Kivo::MemoryImage>();
    sheet->Create(64, 48);
    registry.sheet = sheet.get();
  }
  return registry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OneSheetRegistry& registry = Registry();
  const std::string path = fuzz::WriteInput("input.txt", data, size);
  auto font = std::make_unique<Kivo::FontData>();
  // Never dereferenced: the error box is replaced; it only marks "an application is set", so the
  // error messages are built too.
  font->LoadFontDescriptor(reinterpret_cast<Kivo::KivoAppBase*>(&registry), path);
  return 0;
}
