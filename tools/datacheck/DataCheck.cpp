#include "tools/datacheck/DataCheck.h"

#include "resources/ImageLib.h"
#include "scene/AnimationLibrary.h"
#include "scene/DataArchive.h"
#include "scene/IniReader.h"
#include "scene/ObjectFactory.h"
#include "scene/sObj.h"
#include "scene/TextTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace datacheck {

namespace {

constexpr int kDefaultCodePage = 1251;

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool HasText(const TextTable& table, const std::string& key) {
  for (const TextEntry& entry : table) {
    if (entry.key == key) {
      return true;
    }
  }
  return false;
}

class Checker {
public:
  explicit Checker(std::ostream& report) : mReport(report) {}

  void Fault(const std::string& text) {
    mReport << "fault: " << text << "\n";
    ++mResult.faults;
  }

  void Run() {
    int codePage = kDefaultCodePage;
    ReadIniInt("settings.ini", "main", "code_page", codePage);
    if (!LoadTexts(static_cast<UINT>(codePage))) {
      Fault(std::string(kTextsPath) + " does not load");
    }
    if (!LoadDialogTexts(static_cast<UINT>(codePage))) {
      Fault(std::string(kDialogTextsPath) + " does not load");
    }
    if (!OpenDataArchive()) {
      Fault(std::string(kDataArchivePath) + " does not open");
      CloseDataArchive();
      return;
    }
    CheckResources();
    CheckAnimationFiles();
    CheckLayouts();
    CloseDataArchive();
    gResourceRecords.clear();
    gTexts.clear();
    gAnimationLibrary.clear();
    gDialogTexts.clear();
    ReleaseIniCache();
    if (!mUnbuilt.empty()) {
      std::string kinds;
      for (const auto& [code, count] : mUnbuilt) {
        kinds += std::string(kinds.empty() ? "" : ", ") + FindObjectKind(code)->className + " (" +
                 std::to_string(count) + ")";
      }
      mReport << "note: kinds this build of the game loads as plain objects: " << kinds << "\n";
    }
  }

  CheckResult Result() const { return mResult; }

private:
  void CheckResources() {
    std::set<std::string> keys;
    for (const ResourceRecord& record : gResourceRecords) {
      ++mResult.resources;
      if (!keys.insert(record.key).second) {
        Fault("resource \"" + record.key + "\" is listed twice; only the first is ever used");
        continue;
      }
      if (record.path.empty()) {
        Fault("resource \"" + record.key + "\" has no path");
        continue;
      }
      // The game strips the extension and lets the loader try the types it knows.
      const std::size_t dot = record.path.rfind('.');
      const std::string base = dot == std::string::npos ? record.path : record.path.substr(0, dot);
      if (ImageLib::LoadAnyImage(base, true) == nullptr) {
        Fault("resource \"" + record.key + "\": image file \"" + record.path +
              "\" is missing or does not load");
      }
    }
  }

  void CheckLayouts() {
    std::set<std::string> seen;
    for (const DataArchiveEntry& entry : gArchiveNameTable) {
      ++mResult.layouts;
      if (!seen.insert(entry.name).second) {
        Fault("layout \"" + entry.name + "\" is named twice; only the first is ever loaded");
        continue;
      }
      Scene scene;
      if (!LoadScene(entry.name, scene)) {
        Fault("layout \"" + entry.name + "\" does not load");
        continue;
      }
      for (const sObj* object : scene) {
        CheckObject(entry.name, *object);
        CheckAnimations(entry.name, scene, *object);
      }
      DeleteScene(scene);
    }
  }

  void CheckObject(const std::string& layout, const sObj& object) {
    ++mResult.objects;
    const std::string where = "layout \"" + layout + "\", object \"" + object.name + "\"";
    const ObjectKind* kind = FindObjectKind(object.typeCode);
    if (kind == nullptr) {
      Fault(where + ": unknown object kind " + std::to_string(object.typeCode));
    } else if (object.typeCode != 1 && !IsObjectKindRegistered(object.typeCode)) {
      ++mUnbuilt[object.typeCode];
    }
    for (const auto& [key, value] : object.properties) {
      if (value.empty()) {
        continue;
      }
      if (StartsWith(key, "_keyImg")) {
        bool found = false;
        for (const ResourceRecord& record : gResourceRecords) {
          found = found || record.key == value;
        }
        if (!found) {
          Fault(where + ": " + key + " \"" + value + "\" names no resource");
        }
      } else if (StartsWith(key, "_keyText") && !HasText(gTexts, value)) {
        Fault(where + ": " + key + " \"" + value + "\" names no text of " + kTextsPath);
      }
    }
  }

  // Every ".atxt" file of the animation folder, read as the game reads it.
  void CheckAnimationFiles() {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator("data/animations", error)) {
      if (entry.is_regular_file() && entry.path().extension() == ".atxt") {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& path : files) {
      std::ifstream in(path, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (const std::string& problem :
           CheckAnimationText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
        Fault("animation file \"" + path.filename().string() + "\": " + problem);
      }
    }
  }

  // The object's own animations (inline and copied from the library): their key frames and the
  // effect and sound objects their events name, which must be in the same layout.
  void CheckAnimations(const std::string& layout, const Scene& scene, const sObj& object) {
    const std::string where = "layout \"" + layout + "\", object \"" + object.name + "\"";
    for (const auto& [key, value] : object.properties) {
      if (StartsWith(key, "_sAniKey_")) {
        for (const std::string& problem : CheckKeyFrameText(value)) {
          Fault(where + ": " + key + ": " + problem);
        }
      } else if (StartsWith(key, "_sAniLoad_") && FindLoadedAnimation(value.c_str()) == nullptr) {
        Fault(where + ": " + key + " \"" + value + "\" names no animation of data\\animations");
      }
    }
    for (const AnimationRecord& record : object.animations) {
      const std::string animation = where + ", animation \"" + record.name + "\"";
      for (const std::string& problem : CheckAnimationRecord(record)) {
        Fault(animation + ": " + problem);
      }
      const struct {
        const std::string& name;
        const char* what;
        std::int32_t typeCode;
      } events[] = {
          {record.effBegin, "effect", 15},  {record.effPlayed, "effect", 15}, {record.effEnd, "effect", 15},
          {record.soundBegin, "sound", 17}, {record.soundEnd, "sound", 17},
      };
      for (const auto& event : events) {
        if (event.name.empty()) {
          continue;
        }
        const sObj* found = FindObject(scene, event.name);
        if (found == nullptr) {
          Fault(animation + ": " + event.what + " object \"" + event.name + "\" is not in the layout");
        } else if (found->typeCode != event.typeCode) {
          Fault(animation + ": \"" + event.name + "\" is no " + event.what + " object");
        }
      }
    }
  }

  std::ostream& mReport;
  CheckResult mResult;
  std::map<std::int32_t, int> mUnbuilt;
};

} // namespace

CheckResult CheckGameData(const std::string& folder, std::ostream& report) {
  std::error_code error;
  const std::filesystem::path previous = std::filesystem::current_path(error);
  std::filesystem::current_path(folder, error);
  if (error) {
    report << "fault: folder \"" << folder << "\" cannot be entered\n";
    return CheckResult{1, 0, 0, 0};
  }
  Checker checker(report);
  checker.Run();
  std::filesystem::current_path(previous, error);
  return checker.Result();
}

} // namespace datacheck
