/*
 * Checks a game's data folder with the loaders the game itself uses and writes a line to the
 * report for each problem found. CheckGameData makes the folder the current one, because the paths
 * used here are relative, and lets a Checker do a single run. The run loads the texts and the data
 * archive first, since the later checks look names up in the global tables these leave behind. The
 * start-up files, map and music table are checked only when an app is passed in. Most faults are
 * counted and the run goes on; an archive that does not open ends it.
 */
#include "tools/datacheck/DataCheck.h"

#include "tools/datacheck/GameLookups.h"

#include "framework/KivoAppBase.h"
#include "game/ResourceIds.h"
#include "resources/ImageLib.h"
#include "resources/ResourceManager.h"
#include "scene/AnimationLibrary.h"
#include "scene/DataArchive.h"
#include "scene/FileHelpers.h"
#include "scene/IniReader.h"
#include "scene/ObjectFactory.h"
#include "scene/ParticleEffect.h"
#include "scene/sObj.h"
#include "scene/TextTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace datacheck {

namespace {

constexpr int kDefaultCodePage = 1251;

bool StartsWith(const std::string& text, const char* prefix) {
  // Searching backwards from position 0 can match only at the very start, so the rest of the text
  // is not scanned.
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

// Serves two checks: a file data/sound/<name>.ogg must exist for each name, and the music table
// may use no other. A new track has to be added here.
constexpr const char* kTrackNames[] = {"menu", "music1", "music2", "music3", "music4", "music5"};
// The music table covers this many locations per stage and levels per location.
constexpr int kMaxLocations = 4;
constexpr int kMaxLevels = 4;

// Meant for one run, as the counts only grow. It keeps a reference to the report and a plain
// pointer to the app, owns neither, and the app may be null.
class Checker {
public:
  Checker(std::ostream& report, Kivo::KivoAppBase* app) : mReport(report), mApp(app) {}

  // Writes the line and raises the count together, so the two agree for a run. The closing note
  // about kinds goes to the report directly and is not counted.
  void Fault(const std::string& text) {
    mReport << "fault: " << text << "\n";
    ++mResult.faults;
  }

  void Run() {
    // Starts from the default, and both text files are then read with the same code page.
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
    // The manifest check reads members of the app without testing it for null, so this group is
    // skipped when there is none.
    if (mApp != nullptr) {
      CheckMain();
      CheckManifest();
      CheckMusicAndSplash();
      CheckMapAndMusicTable();
      CheckGameLookups([this](const std::string& fault) { Fault(fault); }, true);
    }
    // The tables are global and the ini reader keeps a cache. Left filled, they would mix this
    // folder's data into a later check of another one in the same process.
    CloseDataArchive();
    gResourceRecords.clear();
    gTexts.clear();
    gAnimationLibrary.clear();
    gDialogTexts.clear();
    ReleaseIniCache();
    if (!mUnbuilt.empty()) {
      std::string kinds;
      // FindObjectKind cannot give null here, because CheckObject counts a code only after finding
      // its kind.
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
      // Duplicates are included in the count of resources but not examined further, as the game
      // would not use their path.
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
      // Scenes are loaded by name, so going on with a repeated name would check the first layout a
      // second time.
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
      // Frees the scene's objects, so it has to come after both checks, which look at them and at
      // their neighbours in the scene.
      DeleteScene(scene);
    }
  }

  void CheckObject(const std::string& layout, const sObj& object) {
    ++mResult.objects;
    const std::string where = "layout \"" + layout + "\", object \"" + object.name + "\"";
    const ObjectKind* kind = FindObjectKind(object.typeCode);
    if (kind == nullptr) {
      // A code with no known kind is a fault. A known kind without a registered class is merely
      // counted for the note at the end, and code 1 is exempt from that.
      Fault(where + ": unknown object kind " + std::to_string(object.typeCode));
    } else if (object.typeCode != 1 && !IsObjectKindRegistered(object.typeCode)) {
      ++mUnbuilt[object.typeCode];
    }
    for (const auto& [key, value] : object.properties) {
      // An empty value names nothing, so there is nothing to look up.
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
      } else if (key == "_keyEff" && object.typeCode == 15) {
        CheckEffect(where, value);
      } else if (StartsWith(key, "_keyText") && !HasText(gTexts, value)) {
        Fault(where + ": " + key + " \"" + value + "\" names no text of " + kTextsPath);
      } else if (key == "_sFont") {
        // The name must fall inside the range of font identifiers. A name that is known but
        // belongs to a sound is therefore a fault here, and the reverse holds for _keySound.
        const ResourceId id = ResourceIdByName(value);
        if (id < kFirstFontId || id > kLastFontId) {
          Fault(where + ": _sFont \"" + value + "\" is not one of the game's fonts");
        }
      } else if (key == "_keySound") {
        const ResourceId id = ResourceIdByName(value);
        if (id < kFirstSoundId || id > kLastSoundId) {
          Fault(where + ": _keySound \"" + value + "\" is not one of the game's sounds");
        }
      }
    }
  }

  // The configuration object the game takes its window and names from before anything else.
  void CheckMain() {
    Scene scene;
    // The test for an empty scene has to stand before scene[0] is read. Objects may be present
    // even in the failing case, when only the first one is of the wrong kind, so the scene is
    // deleted there too.
    if (!LoadScene("Main", scene) || scene.empty() || scene[0]->typeCode != 0) {
      Fault("layout \"Main\" is missing or its first object is not the configuration object");
      DeleteScene(scene);
      return;
    }
    for (const char* key : {"_sNameGame", "_sVersion", "_iXRes", "_iYRes"}) {
      if (GetProperty(scene[0], key).empty()) {
        Fault(std::string("layout \"Main\" has no ") + key);
      }
    }
    DeleteScene(scene);
  }

  // The manifest as the start-up reads it: both groups load and every identifier binds.
  void CheckManifest() {
    Kivo::ResourceManager manager(mApp);
    if (!manager.LoadManifest("data/data.xml")) {
      Fault("data/data.xml: " + manager.GetErrorText());
      return;
    }
    // A fault in this group does not stop the check of the next, so one run reports on both.
    if (!manager.LoadGroup("Loading")) {
      Fault("resource group Loading: " + manager.GetErrorText());
    } else if (!BindLoadingResources(&manager)) {
      Fault("resource group Loading: " + manager.GetErrorText());
    }
    // Without a sound manager the Game group is passed over and no fault is written.
    if (mApp->soundManager != nullptr) {
      if (!manager.LoadGroup("Game")) {
        Fault("resource group Game: " + manager.GetErrorText());
      } else if (!BindGameResources(&manager)) {
        Fault("resource group Game: " + manager.GetErrorText());
      }
    }
    // The identifiers were bound to resources of the local manager. They are reset before the
    // group is unloaded, so that none still refers to a font or sound that is about to go.
    for (ResourceId id = kFirstFontId; id <= kLastSoundId; ++id) {
      BindFontId(id, nullptr);
      BindSoundId(id, -1);
    }
    manager.UnloadGroup("");
  }

  void CheckMusicAndSplash() {
    for (const char* track : kTrackNames) {
      const std::string path = std::string("data/sound/") + track + ".ogg";
      // Only the first four bytes are read: "OggS" opens an Ogg page. A file shorter than that
      // fails the read. The length is given to the string because the array has no terminating
      // zero.
      std::ifstream in(path, std::ios::binary);
      char magic[4] = {};
      if (!in.read(magic, 4) || std::string(magic, 4) != "OggS") {
        Fault("music \"" + path + "\" is missing or not an Ogg file");
      }
    }
    bool splash = false;
    // One picture that loads is enough, tried in the order splash_1.jpg, splash_1.png,
    // splash_2.jpg and so on. The existence test comes first, so the loader is not asked for files
    // that are not there.
    for (int i = 1; i <= 4 && !splash; ++i) {
      for (const char* type : {"jpg", "png"}) {
        const std::string path = "data/splash/splash_" + std::to_string(i) + "." + type;
        splash = splash || (std::filesystem::exists(path) && ImageLib::LoadAnyImage(path, true) != nullptr);
      }
    }
    if (!splash) {
      Fault("none of the splash pictures data/splash/splash_1..4 loads");
    }
  }

  void CheckMapAndMusicTable() {
    static const char* const kMap = "data\\images\\map\\map.ini";
    char value[64];
    bool final = false;
    int stages = 0;
    for (int stage = 0;; ++stage) {
      const std::string section = "stage" + std::to_string(stage);
      int locations = 0;
      int result = 0;
      // A result of 0 means the key was found, so this counts loc0, loc1 and on up to the first
      // gap; locations after a gap are not seen.
      while ((result = ReadIniString(kMap, section.c_str(), ("loc" + std::to_string(locations)).c_str(),
                                     value, sizeof value)) == 0) {
        ++locations;
      }
      // These two results end the walk over the stages, which has no other bound. With a different
      // nonzero result the stage counts even if it has no location.
      if (result == 1 || result == 3) {
        break;
      }
      ++stages;
      if (locations > kMaxLocations) {
        Fault(std::string(kMap) + ": " + section + " has " + std::to_string(locations) +
              " locations; the music table holds " + std::to_string(kMaxLocations));
      }
      int isFinal = 0;
      // ReadIniInt gives 0 on success, hence the negation. The earlier value is tested last, so
      // the flag of each stage is read and one final stage is enough.
      final = (!ReadIniInt(kMap, section.c_str(), "final", isFinal) && isFinal != 0) || final;
      for (int location = 1; location <= locations; ++location) {
        // The ini counts stages from 0 and the layout names from 1: for stage0 and its first
        // location the name is Level_1_1_5, one past the four levels allowed.
        const std::string level = "Level_" + std::to_string(stage + 1) + "_" + std::to_string(location) +
                                  "_" + std::to_string(kMaxLevels + 1);
        if (HasScene(level)) {
          Fault("layout \"" + level + "\": a location holds at most " + std::to_string(kMaxLevels) +
                " levels");
        }
      }
    }
    if (stages == 0) {
      Fault(std::string(kMap) + " holds no stage");
    } else if (!final) {
      Fault(std::string(kMap) + ": no stage is final, so the game cannot be won");
    }
    // Tries the keys "1_1_1" to "12_4_4". A key that is absent is no fault, but one that is
    // present must hold a track name exactly.
    for (int stage = 1; stage <= 12; ++stage) {
      for (int location = 1; location <= kMaxLocations; ++location) {
        for (int level = 1; level <= kMaxLevels; ++level) {
          const std::string key =
              std::to_string(stage) + "_" + std::to_string(location) + "_" + std::to_string(level);
          if (ReadIniString("settings.ini", "music_levels", key.c_str(), value, sizeof value) != 0) {
            continue;
          }
          bool known = false;
          for (const char* track : kTrackNames) {
            known = known || std::string(value) == track;
          }
          if (!known) {
            Fault("settings.ini: music_levels " + key + " names no track (\"" + value + "\")");
          }
        }
      }
    }
  }

  // The effect file as the game reads it, and the pictures its emitters name.
  void CheckEffect(const std::string& where, const std::string& name) {
    const std::string path = EffectFilePath(name);
    if (path.empty()) {
      Fault(where + ": _keyEff \"" + name + "\" is no plain file name");
      return;
    }
    FileBuffer file;
    if (!file.SetPath(path.c_str()) || !LoadFileBuffer(file)) {
      Fault(where + ": effect file \"" + path + "\" is missing or cannot be read");
      return;
    }
    EffectFileHeader header;
    if (file.size < sizeof header) {
      Fault(where + ": effect file \"" + path + "\" is shorter than its header");
      return;
    }
    std::memcpy(&header, file.data, sizeof header);
    // The size check above keeps this unsigned subtraction from wrapping. The division drops a
    // partial definition at the end of the file.
    const std::size_t fit = (file.size - sizeof header) / sizeof(EmitterDefinition);
    if (header.headerSize != kEffectHeaderSize) {
      Fault(where + ": effect file \"" + path + "\" has header size " + std::to_string(header.headerSize) +
            ", not 16");
      return;
    }
    // Not a reason to stop: if the header claims 10 emitters and the file has room for 7, the
    // fault says 7 are read, unless the fixed limit is lower, and those are still checked.
    if (header.count > fit || header.count > kMaxEmitterDefinitions) {
      Fault(where + ": effect file \"" + path + "\" lists " + std::to_string(header.count) + " emitters; " +
            std::to_string(std::min<std::size_t>(fit, kMaxEmitterDefinitions)) + " are read");
    }
    const std::size_t count = std::min<std::size_t>({header.count, fit, kMaxEmitterDefinitions});
    for (std::size_t i = 0; i < count; ++i) {
      EmitterDefinition d;
      // Copied out because the bytes in the buffer need not be aligned for the struct, and so that
      // the next line can change the copy and leave the buffer alone.
      std::memcpy(&d, file.data + sizeof header + i * sizeof d, sizeof d);
      // The key is a fixed array that may fill its whole width with no terminating zero, so one is
      // forced before it is used as a string.
      d.imageKey[sizeof d.imageKey - 1] = '\0';
      if (d.imageKey[0] == '\0') {
        continue;
      }
      const std::string key = EffectImageKey(d.imageKey);
      bool found = false;
      for (const ResourceRecord& record : gResourceRecords) {
        found = found || record.key == key;
      }
      if (!found) {
        Fault(where + ": effect file \"" + path + "\", emitter " + std::to_string(i + 1) + ": image \"" +
              key + "\" names no resource");
      }
    }
  }

  // Every ".atxt" file of the animation folder, read as the game reads it.
  void CheckAnimationFiles() {
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator("data/animations", error)) {
      if (entry.is_regular_file() && entry.path().extension() == ".atxt") {
        files.push_back(entry.path());
      }
    }
    // Directory order is unspecified; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& path : files) {
      std::ifstream in(path, std::ios::binary);
      // The extra brackets round the first argument keep the line from being read as a function
      // declaration.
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
    // The properties are checked as written in the layout; the loop after this one checks the
    // animation records that loading made for the object.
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
      // Ties each event name to the type code its object must have, 15 for effects and 17 for
      // sounds. The names are references into the record, so the table must not outlive it.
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
        // Absent and wrong kind are told apart: a soundEnd naming an effect object is found, but
        // its code is 15 and not 17.
        if (found == nullptr) {
          Fault(animation + ": " + event.what + " object \"" + event.name + "\" is not in the layout");
        } else if (found->typeCode != event.typeCode) {
          Fault(animation + ": \"" + event.name + "\" is no " + event.what + " object");
        }
      }
    }
  }

  std::ostream& mReport;
  Kivo::KivoAppBase* mApp = nullptr;
  CheckResult mResult;
  // Number of objects per type code over the whole run. The map's order lists the kinds in the
  // note by rising code.
  std::map<std::int32_t, int> mUnbuilt;
};

} // namespace

// The current folder belongs to the whole process, so nothing else may rely on it during the
// check; the previous one is set again before returning.
CheckResult CheckGameData(const std::string& folder, std::ostream& report, Kivo::KivoAppBase* app) {
  std::error_code error;
  const std::filesystem::path previous = std::filesystem::current_path(error);
  std::filesystem::current_path(folder, error);
  // This tests the change of folder alone, since that call overwrites what the one before it left
  // in the error. No Checker exists yet, so the line and the single fault are produced by hand.
  if (error) {
    report << "fault: folder \"" << folder << "\" cannot be entered\n";
    return CheckResult{1, 0, 0, 0};
  }
  Checker checker(report, app);
  checker.Run();
  std::filesystem::current_path(previous, error);
  return checker.Result();
}

} // namespace datacheck
