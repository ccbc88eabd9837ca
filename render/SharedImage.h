// Images loaded by file name are shared: the application's table holds entries with a reference
// count, and users hold them through handles. A handle may instead point at an image outside the
// table, which it neither counts nor frees.
#pragma once

#include <atomic>

namespace Kivo {

class DDImage;
class Image;

class SharedImageEntry {
public:
  DDImage* mImage = nullptr; // deleted by the application when the entry is freed
  // Handles are copied and dropped on the loading thread as well as the main thread.
  std::atomic<int> mRefCount{0};

  SharedImageEntry() = default;
  SharedImageEntry(const SharedImageEntry&) = delete;
  SharedImageEntry& operator=(const SharedImageEntry&) = delete;
};

class SharedImageHandle {
public:
  SharedImageEntry* mEntry = nullptr;
  Image* mUnsharedImage = nullptr; // not owned

  SharedImageHandle() = default;
  SharedImageHandle(const SharedImageHandle& other);
  SharedImageHandle& operator=(const SharedImageHandle& other);
  ~SharedImageHandle();

  // Drops the reference; the last one asks the application to purge at its next update.
  void Release();
  // Shares the other handle's entry; its unshared image is not taken over.
  void AssignHandle(const SharedImageHandle& other);
  void AssignEntry(SharedImageEntry* entry);
  void AssignUnsharedImage(Image* image);
  // The unshared image, else the entry's image, else null.
  Image* GetImage() const;
  DDImage* GetSharedImage() const;
};

} // namespace Kivo
