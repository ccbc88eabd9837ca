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

std::mutex& ResourceLock() {
  static std::mutex lock;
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

// Loads the record's picture unless it holds one. The lock is not held while the file is decoded:
// decoding takes the display's lock, which the main thread may hold when it asks for a picture.
// When two threads load one record at once, the first image stored is kept.
Kivo::Image* LoadRecordImage(ResourceRecord& record) {
  std::string path;
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  {
    std::lock_guard<std::mutex> guard(ResourceLock());
    if (record.image != nullptr) {
      return record.image.get();
    }
    path = record.path;
    rows = record.rows;
    columns = record.columns;
  }
  std::unique_ptr<Kivo::DDImage> image;
  if (Kivo::gKivoApp != nullptr) {
    // The path less its extension, so that the image loader tries every type it knows.
    const std::size_t dot = path.rfind('.');
    image.reset(Kivo::gKivoApp->LoadDDImage(dot == std::string::npos ? path : path.substr(0, dot), true));
  }
  if (image != nullptr) {
    image->mCelRows = rows;
    image->mCelColumns = columns;
    image->ConvertToPalette();
  }
  std::lock_guard<std::mutex> guard(ResourceLock());
  if (record.image == nullptr && image != nullptr) {
    record.image = std::move(image);
  }
  return record.image.get();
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
  ResourceRecord* record = nullptr;
  {
    std::lock_guard<std::mutex> guard(ResourceLock());
    record = FindResource(key);
    if (record == nullptr || record->loadFailed) {
      return nullptr;
    }
    if (record->image != nullptr) {
      return record->image.get();
    }
  }
  if (Kivo::Image* image = LoadRecordImage(*record)) {
    return image;
  }
  {
    std::lock_guard<std::mutex> guard(ResourceLock());
    if (record->loadFailed) {
      return nullptr;
    }
    record->loadFailed = true;
  }
  Kivo::DebugPrint("%s: the image of resource \"%s\", \"%s\", does not load\n", kDataArchivePath,
                   record->key.c_str(), record->path.c_str());
  ShowBox("Not Found Item!", record->path);
  return nullptr;
}

void ReleaseResImage(const std::string& key) {
  std::lock_guard<std::mutex> guard(ResourceLock());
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
    ResourceRecord& record = gResourceRecords[i];
    bool wanted = false;
    {
      std::lock_guard<std::mutex> guard(ResourceLock());
      wanted = record.image == nullptr && record.preload && !record.path.empty();
    }
    if (wanted && LoadRecordImage(record) == nullptr) {
      {
        std::lock_guard<std::mutex> guard(ResourceLock());
        record.loadFailed = true;
      }
      Kivo::DebugPrint("%s: the preload image of resource \"%s\", \"%s\", does not load\n", kDataArchivePath,
                       record.key.c_str(), record.path.c_str());
      ShowBox(Kivo::FormatString("%s - resource\n %s - not found", record.key.c_str(), record.path.c_str()),
              "Error");
    }
    fraction += step;
    if (progress) {
      progress(from + (to - from) * fraction);
    }
  }
}
