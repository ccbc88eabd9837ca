// The registry of the program's images: every live memory image, for the display's resets and
// releases, and the shared images that screens hold by file name.
#include "framework/KivoAppBase.h"

#include "framework/Common.h"
#include "render/DDImage.h"
#include "render/DDInterface.h"
#include "render/Graphics.h"
#include "render/SharedImage.h"

namespace Kivo {

namespace {

// The loading thread registers and destroys images meanwhile; the (recursive) lock holds it off, and
// the walk skips an image that the walk itself destroyed.
template <typename Action> void ForEachLiveImage(KivoAppBase& app, Action action) {
  // The walk runs over a copy because an action may destroy images, and erasing from liveImages
  // invalidates an iterator to the erased element. If A, B and C are copied and the action on A
  // destroys B, the count check finds B gone and its stale pointer is not followed.
  app.LockDisplay();
  std::vector<MemoryImage*> images(app.liveImages.begin(), app.liveImages.end());
  for (MemoryImage* image : images) {
    if (app.liveImages.count(image) != 0) {
      action(image);
    }
  }
  app.UnlockDisplay();
}

} // namespace

void KivoAppBase::ReinitializeImages() {
  ForEachLiveImage(*this, [](MemoryImage* image) { image->Reinitialize(); });
}

void KivoAppBase::DropImagesNativeData() {
  ForEachLiveImage(*this, [](MemoryImage* image) { image->DropNativeData(); });
}

// Walks the set itself, not a copy, so DropExtraBuffers must not register or destroy images.
void KivoAppBase::DropImagesExtraBuffers() {
  LockDisplay();
  for (MemoryImage* image : liveImages) {
    image->DropExtraBuffers();
  }
  UnlockDisplay();
}

void KivoAppBase::RegisterMemoryImage(MemoryImage* image) {
  LockDisplay();
  liveImages.insert(image);
  UnlockDisplay();
}

// Erasure and texture release share one hold of the lock, so no locked walk on another thread
// meets the image half removed.
void KivoAppBase::UnregisterMemoryImage(MemoryImage* image) {
  LockDisplay();
  liveImages.erase(image);
  ReleaseImageFromDisplay(image);
  UnlockDisplay();
}

void KivoAppBase::ReleaseImageFromDisplay(MemoryImage* image) {
  if (display != nullptr) {
    display->ReleaseImageTextures(image);
  }
}

DDImage* KivoAppBase::LoadDDImage(const std::string& fileName, bool commit) {
  std::vector<std::uint32_t> bits;
  int imageWidth = 0;
  int imageHeight = 0;
  // Decoding comes first, so a failure returns null with no image to free. On success the caller
  // owns the new image.
  if (!DecodeImageFile(fileName, &bits, &imageWidth, &imageHeight)) {
    return nullptr;
  }
  auto* image = new DDImage(display);
  image->mPath = fileName;
  image->SetBits(bits.data(), imageWidth, imageHeight, commit);
  return image;
}

SharedImageHandle& KivoAppBase::AcquireSharedImage(SharedImageHandle& handle, const std::string& fileName,
                                                   const std::string& variant, bool* created) {
  // Names that differ only in case share one entry; the same file under two variants gets two
  // entries, each with its own image.
  std::pair<std::string, std::string> key(ToUpper(fileName), ToUpper(variant));
  handle.Release();
  bool isNew = false;
  SharedImageEntry* entry = nullptr;
  LockDisplay();
  auto found = sharedImages.find(key);
  if (found == sharedImages.end()) {
    found = sharedImages.emplace(key, std::make_unique<SharedImageEntry>()).first;
    isNew = true;
  }
  entry = found->second.get();
  handle.AssignEntry(entry);
  UnlockDisplay();
  if (created != nullptr) {
    *created = isNew;
  }
  if (isNew) {
    // The load runs outside the lock, so decoding a file does not hold up the display. A name
    // starting with '!' gets a blank image and reads no file. After a failed load the entry stays
    // with a null image, and later requests for that key do not try again until a purge removes
    // it.
    DDImage* image =
        !fileName.empty() && fileName[0] == '!' ? new DDImage(display) : LoadDDImage(fileName, false);
    LockDisplay();
    entry->mImage = image;
    UnlockDisplay();
  }
  return handle;
}

void KivoAppBase::RequestSharedImagePurge() {
  sharedImagePurgeWanted = true;
}

void KivoAppBase::PurgeUnusedSharedImages() {
  LockDisplay();
  if (sharedImagePurgeWanted) {
    for (auto it = sharedImages.begin(); it != sharedImages.end();) {
      if (it->second->mRefCount == 0) {
        delete it->second->mImage;
        // The iterator continues from what erase returns, because the erased one is no longer
        // valid.
        it = sharedImages.erase(it);
      } else {
        ++it;
      }
    }
    sharedImagePurgeWanted = false;
  }
  UnlockDisplay();
}

// Takes no lock: the destructor calls it after the loading thread has ended.
void KivoAppBase::DeleteSharedImages() {
  for (auto& [key, entry] : sharedImages) {
    delete entry->mImage;
    entry->mImage = nullptr;
  }
  sharedImages.clear();
}

DDImage* KivoAppBase::DuplicateImageRect(const Rect& rect, Image* image) {
  if (image == nullptr) {
    return nullptr;
  }
  auto* copy = new DDImage(display);
  copy->Create(rect.mWidth, rect.mHeight);
  Graphics g(copy);
  // The negative offset moves the rectangle's corner to the copy's origin: for a 32 by 16
  // rectangle at (10, 20) the image is drawn at (-10, -20), so its pixel (10, 20) lands on (0, 0).
  g.DrawImage(image, -rect.mX, -rect.mY);
  image->CopyCellLayoutTo(copy);
  return copy;
}

DDImage* KivoAppBase::DuplicateImage(Image* image) {
  if (image == nullptr) {
    return nullptr;
  }
  return DuplicateImageRect(Rect(0, 0, image->mWidth, image->mHeight), image);
}

} // namespace Kivo
