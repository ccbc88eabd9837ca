// Images of the scene archive's resource list, loaded on first use or all at once while the
// loading screen runs. One lock covers the records' images: the loading thread preloads while
// the main thread may already ask for a picture.
#include "framework/KivoAppBase.h"
#include "framework/StringUtils.h"
#include "platform/win32/User.h"
#include "render/DDImage.h"
#include "scene/DataArchive.h"

#include <cstdlib>
#include <mutex>

std::vector<ResourceRecord> gResourceRecords;

namespace {

std::recursive_mutex& ResourceLock() {
  static std::recursive_mutex lock;
  return lock;
}

ResourceRecord* FindResource(const std::string& key) {
  for (ResourceRecord& record : gResourceRecords) {
    if (record.key == key) {
      return &record;
    }
  }
  return nullptr;
}

std::int32_t DecimalInteger(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

void ShowBox(const std::string& text, const std::string& caption) {
  if (Kivo::gKivoApp != nullptr) {
    Kivo::gKivoApp->ShowMessageBox(text, caption, MB_OK);
  } else {
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
  }
}

// The path less its extension, so that the image loader tries every type it knows.
bool LoadRecordImage(ResourceRecord& record) {
  if (Kivo::gKivoApp == nullptr) {
    return false;
  }
  const std::size_t dot = record.path.rfind('.');
  const std::string base = dot == std::string::npos ? record.path : record.path.substr(0, dot);
  std::unique_ptr<Kivo::DDImage> image(Kivo::gKivoApp->LoadDDImage(base, true));
  if (image == nullptr) {
    return false;
  }
  image->mCelRows = record.rows;
  image->mCelColumns = record.columns;
  image->ConvertToPalette();
  record.image = std::move(image);
  return true;
}

} // namespace

void ReadResourceRecord(const PropertyList& group, ResourceRecord& record) {
  for (const auto& [key, value] : group) {
    if (key == "key") {
      record.key = value;
    } else if (key == "path") {
      record.path = value;
    } else if (key == "preload") {
      record.preload = value != "0";
    } else if (key == "column") {
      record.columns = DecimalInteger(value);
    } else if (key == "row") {
      record.rows = DecimalInteger(value);
    }
  }
}

Kivo::Image* GetResImage(const std::string& key) {
  std::lock_guard<std::recursive_mutex> guard(ResourceLock());
  ResourceRecord* record = FindResource(key);
  if (record == nullptr) {
    return nullptr;
  }
  if (record->image != nullptr) {
    return record->image.get();
  }
  if (record->loadFailed) {
    return nullptr;
  }
  if (!LoadRecordImage(*record)) {
    record->loadFailed = true;
    Kivo::DebugPrint("%s: the image of resource \"%s\", \"%s\", does not load\n", kDataArchivePath,
                     record->key.c_str(), record->path.c_str());
    ShowBox("Not Found Item!", record->path);
    return nullptr;
  }
  return record->image.get();
}

void ReleaseResImage(const std::string& key) {
  std::lock_guard<std::recursive_mutex> guard(ResourceLock());
  ResourceRecord* record = FindResource(key);
  if (record != nullptr && record->image != nullptr && !record->preload) {
    record->image.reset();
  }
}

void PreloadResources(float from, float to, const std::function<void(float)>& progress) {
  const std::size_t count = gResourceRecords.size();
  const float step = count == 0 ? 0.0f : 1.0f / static_cast<float>(count);
  float fraction = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    std::string failedKey;
    std::string failedPath;
    {
      std::lock_guard<std::recursive_mutex> guard(ResourceLock());
      ResourceRecord& record = gResourceRecords[i];
      if (record.image == nullptr && record.preload && !record.path.empty() && !LoadRecordImage(record)) {
        failedKey = record.key;
        failedPath = record.path;
      }
    }
    // The box waits for the player; the main thread must not wait on the lock meanwhile.
    if (!failedPath.empty()) {
      Kivo::DebugPrint("%s: the preload image of resource \"%s\", \"%s\", does not load\n", kDataArchivePath,
                       failedKey.c_str(), failedPath.c_str());
      ShowBox(Kivo::FormatString("%s - resource\n %s - not found", failedKey.c_str(), failedPath.c_str()),
              "Error");
    }
    fraction += step;
    if (progress) {
      progress(from + (to - from) * fraction);
    }
  }
}
