// A stand-in for the application's image registry: records registrations, offers a display
// format and a small shared-image table.
#pragma once

#include "render/ImageRegistry.h"
#include "render/MemoryImage.h"
#include "render/NativeDisplay.h"
#include "render/SharedImage.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace KivoTest {

// Each shift is the position of the mask's lowest set bit and each bit count is the mask's width:
// 0xF800 is 5 bits from bit 11. The three groups have to stay consistent, and 5 + 6 + 5 fills the
// 16 bits.
inline Kivo::NativeDisplay MakeDisplay565() {
  Kivo::NativeDisplay d;
  d.mBitsPerPixel = 16;
  d.mRedMask = 0xF800;
  d.mGreenMask = 0x07E0;
  d.mBlueMask = 0x001F;
  d.mRedBits = 5;
  d.mGreenBits = 6;
  d.mBlueBits = 5;
  d.mRedShift = 11;
  d.mGreenShift = 5;
  d.mBlueShift = 0;
  return d;
}

// The colour masks cover the low 24 bits; the top byte belongs to no channel.
inline Kivo::NativeDisplay MakeDisplay8888() {
  Kivo::NativeDisplay d;
  d.mBitsPerPixel = 32;
  d.mRedMask = 0xFF0000;
  d.mGreenMask = 0xFF00;
  d.mBlueMask = 0xFF;
  d.mRedBits = d.mGreenBits = d.mBlueBits = 8;
  d.mRedShift = 16;
  d.mGreenShift = 8;
  d.mBlueShift = 0;
  return d;
}

class FakeImageRegistry : public Kivo::ImageRegistry {
public:
  // Recursive, so that a thread already holding it can enter another locking method without
  // deadlocking.
  std::recursive_mutex lock;
  std::set<Kivo::MemoryImage*> liveImages;
  // Counts direct releases and those made by unregistering, so an image released and then
  // unregistered adds 2.
  int released = 0;
  bool hardware3D = false;
  bool hasDisplay = true;
  // GetNativeDisplay hands out the address of this member, so a change made by a test is seen
  // through pointers already given out.
  Kivo::NativeDisplay display = MakeDisplay8888();
  bool purgeRequested = false;
  std::map<std::string, std::unique_ptr<Kivo::SharedImageEntry>> shared;

  void RegisterMemoryImage(Kivo::MemoryImage* image) override {
    std::lock_guard guard(lock);
    liveImages.insert(image);
  }
  void UnregisterMemoryImage(Kivo::MemoryImage* image) override {
    std::lock_guard guard(lock);
    liveImages.erase(image);
    ReleaseImageFromDisplay(image);
  }
  void ReleaseImageFromDisplay(Kivo::MemoryImage*) override { ++released; }
  bool IsHardware3DOn() const override { return hardware3D; }
  const Kivo::NativeDisplay* GetNativeDisplay() const override { return hasDisplay ? &display : nullptr; }
  bool ReadTextureBits(Kivo::MemoryImage*) override { return false; }
  void RequestSharedImagePurge() override { purgeRequested = true; }
  Kivo::SharedImageHandle& AcquireSharedImage(Kivo::SharedImageHandle& handle, const std::string& fileName,
                                              const std::string& variant, bool* created) override {
    std::lock_guard guard(lock);
    // operator[] inserts a null pointer for an unknown key, so a null entry means first use. File
    // "a.png" with variant "x" has the key "a.png|x"; another variant gets its own entry.
    auto& entry = shared[fileName + "|" + variant];
    bool isNew = !entry;
    if (isNew) {
      entry = std::make_unique<Kivo::SharedImageEntry>();
    }
    // The map keeps ownership and the handle gets a plain pointer. The entry is held by
    // unique_ptr, so its address stays put while the map grows.
    handle.AssignEntry(entry.get());
    if (created != nullptr) {
      *created = isNew;
    }
    return handle;
  }
  void PurgeUnusedSharedImages() override {
    std::lock_guard guard(lock);
    // Without a request since the last purge, unused entries are kept.
    if (!purgeRequested) {
      return;
    }
    for (auto it = shared.begin(); it != shared.end();) {
      // erase returns the following iterator; advancing the erased one would be undefined. Entries
      // still referenced stay, as handles point at them.
      it = it->second->mRefCount.load() == 0 ? shared.erase(it) : std::next(it);
    }
    purgeRequested = false;
  }
};

// Installs a registry as the application's for the life of a test.
class ScopedRegistry {
public:
  // Saves the current registry without owning either one. Nested scopes must end in reverse order
  // for the right one to come back.
  explicit ScopedRegistry(Kivo::ImageRegistry* registry) : mPrevious(Kivo::gImageRegistry) {
    Kivo::gImageRegistry = registry;
  }
  ~ScopedRegistry() { Kivo::gImageRegistry = mPrevious; }

private:
  Kivo::ImageRegistry* mPrevious;
};

// An image of the given ARGB pixels, row by row.
inline std::unique_ptr<Kivo::MemoryImage> MakeImage(Kivo::ImageRegistry* app, int width, int height,
                                                    const std::vector<std::uint32_t>& pixels) {
  auto image = std::make_unique<Kivo::MemoryImage>(app);
  image->SetBits(pixels.data(), width, height, true);
  return image;
}

// A 2 x 3 image gets a vector of 6 equal pixels, the count MakeImage's SetBits reads.
inline std::unique_ptr<Kivo::MemoryImage> MakeFilled(Kivo::ImageRegistry* app, int width, int height,
                                                     std::uint32_t pixel) {
  return MakeImage(app, width, height,
                   std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), pixel));
}

} // namespace KivoTest
