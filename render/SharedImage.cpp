/*
 * Keeps the reference count of a shared entry in step with the handles that point at it. Copying
 * and assigning add a reference to the incoming entry first, then give up the old one through
 * Release, so an entry reassigned to its sole holder does not touch zero. Release is the common
 * way out: it clears both pointers and deletes no image itself.
 */
#include "render/SharedImage.h"

#include "render/ImageRegistry.h"

#include "render/DDImage.h"

namespace Kivo {

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other)
    : mEntry(other.mEntry), mUnsharedImage(other.mUnsharedImage) {
  if (mEntry != nullptr) {
    mEntry->mRefCount.fetch_add(1);
  }
}

SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& other) {
  if (this != &other) {
    // Take the new reference before dropping the old one, so sharing the same entry never frees it.
    SharedImageEntry* entry = other.mEntry;
    Image* unshared = other.mUnsharedImage;
    if (entry != nullptr) {
      entry->mRefCount.fetch_add(1);
    }
    Release();
    mEntry = entry;
    mUnsharedImage = unshared;
  }
  return *this;
}

SharedImageHandle::~SharedImageHandle() {
  Release();
}

void SharedImageHandle::Release() {
  mUnsharedImage = nullptr;
  if (mEntry != nullptr) {
    // fetch_sub returns the count before the subtraction, so 1 means the last reference just went,
    // and of two threads dropping together only one sees it.
    if (mEntry->mRefCount.fetch_sub(1) == 1 && gImageRegistry != nullptr) {
      gImageRegistry->RequestSharedImagePurge();
    }
    mEntry = nullptr;
  }
}

void SharedImageHandle::AssignHandle(const SharedImageHandle& other) {
  SharedImageEntry* entry = other.mEntry;
  if (entry != nullptr) {
    entry->mRefCount.fetch_add(1);
  }
  Release();
  mEntry = entry;
}

void SharedImageHandle::AssignEntry(SharedImageEntry* entry) {
  if (entry != nullptr) {
    entry->mRefCount.fetch_add(1);
  }
  Release();
  mEntry = entry;
}

void SharedImageHandle::AssignUnsharedImage(Image* image) {
  Release();
  mUnsharedImage = image;
}

Image* SharedImageHandle::GetImage() const {
  if (mUnsharedImage != nullptr) {
    return mUnsharedImage;
  }
  if (mEntry != nullptr) {
    return mEntry->mImage;
  }
  return nullptr;
}

DDImage* SharedImageHandle::GetSharedImage() const {
  return mEntry != nullptr ? mEntry->mImage : nullptr;
}

} // namespace Kivo
