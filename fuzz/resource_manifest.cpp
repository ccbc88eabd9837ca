// Parses the input as a resource manifest (no resource is loaded).
#include "framework/KivoAppBase.h"
#include "fuzz/support/FuzzSupport.h"
#include "resources/ResourceManager.h"

namespace {

// Loads each input through a fresh ResourceManager, all of them sharing one application object
// whose error box does nothing.
class QuietApp : public Kivo::KivoAppBase {
public:
  QuietApp() {
    productName = "ManifestFuzz";
    commandLineRead = true;
  }
  void ShowErrorBox(const std::string&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first input and kept until the process ends; fuzz::Folder() runs before the
  // constructor.
  static QuietApp* app = [] {
    fuzz::Folder();
    return new QuietApp();
  }();
  const std::string path = fuzz::WriteInput("input.xml", data, size);
  Kivo::ResourceManager manager(app);
  manager.LoadManifest(path);
  return 0;
}
