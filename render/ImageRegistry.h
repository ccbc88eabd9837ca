// What memory images and shared-image handles need of the application: its set of live images,
// its display's pixel format and Direct3D state, and its shared-image table. The application
// object implements this; tests use a double.
#pragma once

#include <string>

namespace Kivo {

class MemoryImage;
class NativeDisplay;
class SharedImageHandle;

class ImageRegistry {
public:
  virtual ~ImageRegistry() = default;

  // Both take the display lock; they may run on the loading thread.
  virtual void RegisterMemoryImage(MemoryImage* image) = 0;
  // Also has the display release the image's textures.
  virtual void UnregisterMemoryImage(MemoryImage* image) = 0;
  virtual void ReleaseImageFromDisplay(MemoryImage* image) = 0;
  virtual bool IsHardware3DOn() const = 0;
  // The display's pixel format, or null while there is no display.
  virtual const NativeDisplay* GetNativeDisplay() const = 0;
  // Rebuilds the image's 32-bit pixels from its textures; false when that is not possible.
  virtual bool ReadTextureBits(MemoryImage* image) = 0;
  // Sets the flag that has the next update free the shared images nobody holds.
  virtual void RequestSharedImagePurge() = 0;
  // Looks the file up in the shared-image table (loading it when new) and returns `handle`.
  virtual SharedImageHandle& AcquireSharedImage(SharedImageHandle& handle, const std::string& fileName,
                                                const std::string& variant, bool* created) = 0;
  virtual void PurgeUnusedSharedImages() = 0;
};

// The application's registry, set by the application object for its lifetime; null without one
// (images then live unregistered).
extern ImageRegistry* gImageRegistry;

} // namespace Kivo
