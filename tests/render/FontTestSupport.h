// Fixtures shared by the font tests: glyph sheets served by file name, captured error boxes and
// descriptor files written on the fly.
#pragma once

#include "render/FontData.h"
#include "render/ImageRegistry.h"
#include "render/MemoryImage.h"
#include "render/SharedImage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fonttest {

// Serves the images a test registered under their resolved file names.
class SheetRegistry : public Kivo::ImageRegistry {
public:
  std::map<std::string, Kivo::Image*> images;
  std::vector<std::string> asked;
  int created = 0;

  void RegisterMemoryImage(Kivo::MemoryImage*) override {}
  void UnregisterMemoryImage(Kivo::MemoryImage*) override {}
  void ReleaseImageFromDisplay(Kivo::MemoryImage*) override {}
  bool IsHardware3DOn() const override { return false; }
  const Kivo::NativeDisplay* GetNativeDisplay() const override { return nullptr; }
  bool ReadTextureBits(Kivo::MemoryImage*) override { return false; }
  void RequestSharedImagePurge() override {}
  Kivo::SharedImageHandle& AcquireSharedImage(Kivo::SharedImageHandle& handle, const std::string& fileName,
                                              const std::string&, bool* wasCreated) override {
    asked.push_back(fileName);
    auto found = images.find(fileName);
    handle.AssignUnsharedImage(found != images.end() ? found->second : nullptr);
    if (wasCreated != nullptr) {
      *wasCreated = found != images.end();
    }
    return handle;
  }
  void PurgeUnusedSharedImages() override {}
};

// Installs the registry and captures error boxes for the life of a test.
class FontFixture {
public:
  SheetRegistry registry;
  static inline std::vector<std::string> errors;
  // Never dereferenced: the error box is replaced, and it only marks "an application is set".
  Kivo::KivoAppBase* const fakeApp = reinterpret_cast<Kivo::KivoAppBase*>(&registry);

  FontFixture() {
    errors.clear();
    mOldRegistry = Kivo::gImageRegistry;
    mOldBox = Kivo::gFontErrorBox;
    Kivo::gImageRegistry = &registry;
    Kivo::gFontErrorBox = [](Kivo::KivoAppBase*, const std::string& message) { errors.push_back(message); };
    // HOME is private to each test process, so parallel tests never share files.
    const char* home = std::getenv("HOME");
    mDir = std::filesystem::path(home != nullptr ? home : "/tmp") / "font_tests";
    std::filesystem::create_directories(mDir);
  }
  ~FontFixture() {
    Kivo::gImageRegistry = mOldRegistry;
    Kivo::gFontErrorBox = mOldBox;
  }

  std::string Write(const std::string& name, const std::string& contents) {
    std::filesystem::path path = mDir / name;
    std::ofstream(path, std::ios::binary) << contents;
    return path.string();
  }
  std::string Dir() const { return mDir.string(); }

  // A sheet of opaque white pixels, owned by the fixture and served under `name` beside the files.
  Kivo::MemoryImage* AddSheet(const std::string& name, int width, int height) {
    auto sheet = std::make_unique<Kivo::MemoryImage>();
    sheet->Create(width, height);
    std::uint32_t* bits = sheet->GetBits();
    for (int i = 0; i < width * height; ++i) {
      bits[i] = 0xFFFFFFFFu;
    }
    sheet->NoteBitsChanged();
    Kivo::MemoryImage* raw = sheet.get();
    registry.images[(mDir / name).string()] = raw;
    mSheets.push_back(std::move(sheet));
    return raw;
  }

  // Loads a descriptor written from `text`; the caller releases the data.
  Kivo::FontData* Load(const std::string& text, const std::string& name = "font.txt") {
    auto* data = new Kivo::FontData();
    data->Retain();
    data->LoadFontDescriptor(fakeApp, Write(name, text));
    return data;
  }

private:
  Kivo::ImageRegistry* mOldRegistry = nullptr;
  Kivo::FontErrorBoxFunction mOldBox = nullptr;
  std::filesystem::path mDir;
  std::vector<std::unique_ptr<Kivo::MemoryImage>> mSheets;
};

struct DataRef {
  Kivo::FontData* data;
  explicit DataRef(Kivo::FontData* d) : data(d) {}
  ~DataRef() { data->Release(); }
  Kivo::FontData* operator->() const { return data; }
  Kivo::GlyphLayer& Layer(const std::string& name) const { return *data->layerNames.at(name); }
};

} // namespace fonttest
