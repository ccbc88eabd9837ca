// JPEG 2000 through the codec module, which reads the image file through our callbacks.
#include "resources/ImageLib.h"
#include "resources/ImageLibFile.h"

#include "platform/j2k/J2kCodec.h"
#include "platform/win32/Windows.h"

#include <mutex>
#include <new>

namespace ImageLib {

namespace {

// Kept apart from J2kCodec so that a load can take its own copy of the pointers under the lock;
// the mutex beside them can't be copied.
struct J2kEntries {
  J2K_getVersionFn getVersion = nullptr;
  J2K_OpenCustomFn openCustom = nullptr;
  J2K_OpenFileFn openFile = nullptr;
  J2K_CloseFn close = nullptr;
  J2K_GetInfoFn getInfo = nullptr;
  J2K_GetResolutionDimensionsFn getResolutionDimensions = nullptr;
  J2K_DecodeFn decode = nullptr;
  J2K_getLastErrorFn getLastError = nullptr;
  J2K_getErrorStrFn getErrorStr = nullptr;
};

// The lock guards the module, the fetched flag and the inherited entry points.
struct J2kCodec : J2kEntries {
  std::mutex lock;
  HMODULE module = nullptr;
  bool fetched = false;
};

J2kCodec& Codec() {
  static J2kCodec codec;
  return codec;
}

template <class F> void Fetch(HMODULE module, const char* name, F* function) {
  *function = reinterpret_cast<F>(GetProcAddress(module, name));
}

// The caller must already hold the lock, which isn't recursive. The old pointers stay in place,
// but clearing fetched makes the next module's entries be looked up afresh.
void FreeLocked(J2kCodec& codec) {
  if (codec.module != nullptr) {
    FreeLibrary(codec.module);
  }
  codec.module = nullptr;
  codec.fetched = false;
}

// The entry points, fetched on first use; a module that lacks one or is too old is let go for good.
bool EntryPoints(J2kCodec& codec, J2kEntries* entries) {
  std::lock_guard guard(codec.lock);
  if (codec.module == nullptr) {
    return false;
  }
  if (codec.fetched) {
    *entries = codec;
    return true;
  }
  // The names carry the 32-bit stdcall decoration, where the number after @ is the size of the
  // arguments in bytes: @8 for the two pointers of OpenCustom.
  Fetch(codec.module, "_J2K_getVersion@0", &codec.getVersion);
  Fetch(codec.module, "_J2K_OpenCustom@8", &codec.openCustom);
  Fetch(codec.module, "_J2K_OpenFile@4", &codec.openFile);
  Fetch(codec.module, "_J2K_Close@4", &codec.close);
  Fetch(codec.module, "_J2K_GetInfo@16", &codec.getInfo);
  Fetch(codec.module, "_J2K_GetResolutionDimensions@16", &codec.getResolutionDimensions);
  Fetch(codec.module, "_J2K_Decode@20", &codec.decode);
  Fetch(codec.module, "_J2K_getLastError@0", &codec.getLastError);
  Fetch(codec.module, "_J2K_getErrorStr@4", &codec.getErrorStr);
  // The version call comes last, so it is reached only once its own pointer is known to be
  // non-null.
  if (codec.getVersion == nullptr || codec.openCustom == nullptr || codec.openFile == nullptr ||
      codec.close == nullptr || codec.getInfo == nullptr || codec.getResolutionDimensions == nullptr ||
      codec.decode == nullptr || codec.getLastError == nullptr || codec.getErrorStr == nullptr ||
      codec.getVersion() < J2K_VERSION_1_2) {
    FreeLocked(codec);
    return false;
  }
  codec.fetched = true;
  *entries = codec;
  return true;
}

} // namespace

void J2kSeekCallback(void* userData, unsigned int offset) {
  static_cast<ImageFile*>(userData)->Seek(offset);
}

// A negative size must stop here, because the cast to size_t would turn it into a huge count.
int J2kReadCallback(void* buffer, int size, void* userData) {
  if (size <= 0) {
    return 0;
  }
  return static_cast<int>(static_cast<ImageFile*>(userData)->Read(buffer, static_cast<std::size_t>(size)));
}

namespace {

// Nothing to do: the ImageFile belongs to LoadJ2kImage and closes itself when that returns.
void J2kCloseCallback(void*) {}

// Closes the codec's handle on every way out of LoadJ2kImage.
struct CodecHandle {
  J2K_CloseFn close;
  void* handle;
  ~CodecHandle() {
    if (handle != nullptr) {
      close(handle);
    }
  }
};

} // namespace

void LoadJ2kCodec() {
  J2kCodec& codec = Codec();
  std::lock_guard guard(codec.lock);
  if (codec.module == nullptr) {
    codec.module = LoadLibraryA("j2k-codec.dll");
  }
}

void FreeJ2kCodec() {
  J2kCodec& codec = Codec();
  std::lock_guard guard(codec.lock);
  FreeLocked(codec);
}

std::unique_ptr<Image> LoadJ2kImage(const std::string& path) {
  J2kCodec& shared = Codec();
  {
    // Spares opening the file when there is no module. The inner scope releases the lock before
    // EntryPoints takes the same one.
    std::lock_guard guard(shared.lock);
    if (shared.module == nullptr) {
      return nullptr;
    }
  }
  J2kEntries codec;
  ImageFile file;
  if (!file.Open(path) || !EntryPoints(shared, &codec)) {
    return nullptr;
  }
  const J2K_Callbacks callbacks{J2kSeekCallback, J2kReadCallback, J2kCloseCallback};
  // Declared after file, so it is destroyed first and the codec can still use its callbacks while
  // closing.
  CodecHandle handle{codec.close, codec.openCustom(&callbacks, &file)};
  if (handle.handle == nullptr) {
    codec.getErrorStr(codec.getLastError());
    return nullptr;
  }
  int width = 0;
  int height = 0;
  int components = 0;
  // The size reported for resolution level 0 replaces the one from getInfo, and the image is
  // allocated from it.
  if (codec.getInfo(handle.handle, &width, &height, &components) != 0 ||
      codec.getResolutionDimensions(handle.handle, 0, &width, &height) != 0) {
    return nullptr;
  }
  auto image = CreateImage(width, height);
  if (!image) {
    return nullptr;
  }
  auto* buffer = reinterpret_cast<unsigned char*>(image->GetBits());
  // CreateImage has capped the area at 2^24 pixels, so the byte count is at most 2^26 and fits an
  // int.
  int size = width * height * 4;
  int pitch = width * 4;
  if (codec.decode(handle.handle, &buffer, &size, "bpp=4,rl=0", &pitch) != 0) {
    return nullptr;
  }
  std::uint32_t* bits = image->GetBits();
  // Makes every pixel opaque whatever the codec left in the top byte: 0x00123456 becomes
  // 0xFF123456.
  for (std::size_t i = 0, count = std::size_t(width) * std::size_t(height); i < count; ++i) {
    bits[i] |= 0xFF000000u;
  }
  return image;
}

} // namespace ImageLib
