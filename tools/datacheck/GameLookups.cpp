/*
 * Walks the loaded game data and reports the names the game's code would look up and not find. One
 * Lookup object does the work: Run loads the panel layout once, checks each level against its own
 * objects and that panel, and then goes through the map, the notebook, the story scripts and the
 * tutorials. The small Want methods test one name each and send a line to the fault sink, so a
 * missing name does not stop the walk. The archive's name table, the resource records and the text
 * tables are globals that must be filled before Run starts.
 */
#include "tools/datacheck/GameLookups.h"

#include "game/GameGlobals.h"
#include "game/minigames/cObjMiniBase.h"
#include "game/minigames/MiniGameRegistry.h"
#include "scene/DataArchive.h"
#include "scene/DataFormat.h"
#include "scene/FileHelpers.h"
#include "scene/ResourceRecord.h"
#include "scene/ScriptReader.h"
#include "scene/sObj.h"
#include "scene/sObjText.h"
#include "scene/TextTable.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace datacheck {

namespace {

// Passed as the type code when only the presence of an object matters; Want then skips its
// comparison of types.
constexpr std::int32_t kAnyKind = -1;
constexpr std::int32_t kEffectKind = 15;
constexpr std::int32_t kSoundKind = 17;
// Levels per location and stage tiles of the map, as the game counts them.
constexpr int kLevelsPerLocation = 4;
constexpr int kStageTiles = 12;

struct Wanted {
  const char* name;
  std::int32_t typeCode;
};

// The objects and pictures each kind looks up by a fixed name (the ones its rules let a level do
// without are left out: the lamps' bar and sprites, "effOnPlace", the second copy's place "part_game_draw", the HUD position, the camera).
struct KindLookups {
  const char* kind;
  std::vector<Wanted> objects;
  std::vector<std::string> pictures;
};

// Builds the table on the first call and hands out the same one afterwards. A kind without a row
// gets no fixed-name check in CheckLevel and raises no fault for that, so a new kind with fixed
// names needs a row, spelled exactly like its "type_game" value.
const std::vector<KindLookups>& Lookups() {
  static const std::vector<KindLookups> table = [] {
    const Wanted find{"soundFind", kSoundKind};
    const Wanted collected{"soundCollected", kSoundKind};
    // The trail behind what flies to its place, found in the level first, then in the panel.
    const Wanted trail{"effSleif", kEffectKind};
    std::vector<std::string> cards{"card_back"};
    std::vector<std::string> jumper{"jumper", "spring"};
    for (int i = 1; i <= 8; ++i) {
      cards.push_back("card" + std::to_string(i));
    }
    for (int i = 1; i <= 6; ++i) {
      jumper.push_back("round" + std::to_string(i));
    }
    return std::vector<KindLookups>{
        {"find_list_mask", {find, collected, trail}, {}},
        {"find_list_text", {find, collected, trail}, {}},
        {"find_list_object", {find, collected, trail}, {}},
        {"find_diff", {find, collected, trail}, {"custom_pointer"}},
        {"find_ident", {find, collected, trail}, {}},
        {"fusewright", {{"effKillEl", kEffectKind}, {"effLampOn", kEffectKind}}, {}},
        {"jumper", {{"effElElapsed", kEffectKind}, trail}, jumper},
        {"cards", {{"effCardTrack", kEffectKind}, {"soundCardFlip", kSoundKind}, find}, cards},
        {"quest", {find, collected, trail, {"soundUniQuest", kSoundKind}, {"effSprAppear", kEffectKind}}, {}},
        {"dusk", {{"effDusk", kEffectKind}, trail}, {}},
        {"seif", {find}, {}},
        {"akva", {{"soundMoveHor", kSoundKind}, {"soundMoveVert", kSoundKind}}, {}},
    };
  }();
  return table;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool HasKey(const TextTable& table, const std::string& key) {
  return std::any_of(table.begin(), table.end(), [&](const TextEntry& e) { return e.key == key; });
}

bool HasPicture(const std::string& key) {
  return std::any_of(gResourceRecords.begin(), gResourceRecords.end(),
                     [&](const ResourceRecord& r) { return r.key == key; });
}

// Only the effect and sound codes have a word. Want asks for one after ruling out kAnyKind, so a
// further type code in a Wanted entry needs its word here too.
const char* KindName(std::int32_t typeCode) {
  return typeCode == kEffectKind ? "effect" : typeCode == kSoundKind ? "sound" : "";
}

// Carries the state of one run. Run sets the stages and the panel before the checks read them, so
// the Check methods rely on being called from there and in that order.
class Lookup {
public:
  Lookup(const FaultSink& fault, bool withKinds) : mFault(fault), mWithKinds(withKinds) {}

  void Run() {
    mStages = ReadMapStages("data\\images\\map\\map.ini");
    LoadScene("mnGame", mHud);
    // An empty panel is reported once here. The level checks still run, with nothing to fall back
    // on, so a name that lives only in the panel is then reported for each level that wants it.
    if (mHud.empty()) {
      mFault("layout \"mnGame\" (the level's panel) is missing");
    }
    CheckHud();
    for (const DataArchiveEntry& entry : gArchiveNameTable) {
      if (StartsWith(entry.name, "Level_")) {
        CheckLevel(entry.name);
      }
    }
    // The panel must last through the loop above, since CheckLevel searches it and hands its
    // address to the kinds. The checks below do not use it.
    DeleteScene(mHud);
    CheckMap();
    CheckNotebook();
    CheckStories();
    CheckTutorials();
  }

private:
  // In the scene, else (with a second scene) there: the order the kinds look things up in.
  static const sObj* Find(const Scene& first, const Scene* second, const std::string& name) {
    // The first hit decides, whatever its type: a level object "effHint" of another type hides a
    // proper effect of that name in the panel, and Want then reports the type.
    const sObj* found = FindObject(first, name);
    return found != nullptr || second == nullptr ? found : FindObject(*second, name);
  }

  void Want(const std::string& where, const Scene& scene, const Scene* second, const std::string& name,
            std::int32_t typeCode, const std::string& why) {
    const sObj* found = Find(scene, second, name);
    if (found == nullptr) {
      mFault(where + ": no object \"" + name + "\" (" + why + ")");
    } else if (typeCode != kAnyKind && found->typeCode != typeCode) {
      mFault(where + ": \"" + name + "\" is no " + KindName(typeCode) + " object (" + why + ")");
    }
  }

  void WantText(const std::string& where, const TextTable& table, const char* file, const std::string& key) {
    if (!HasKey(table, key)) {
      mFault(where + ": no text \"" + key + "\" in " + file);
    }
  }

  void WantPicture(const std::string& where, const std::string& key, const std::string& why) {
    if (!HasPicture(key)) {
      mFault(where + ": no picture resource \"" + key + "\" (" + why + ")");
    }
  }

  // The code fills the text with `conversions` integers; any other number of them shows raw.
  void WantFormat(const std::string& where, const std::string& text, int conversions,
                  const std::string& what) {
    // A negative count stands for a conversion that is not an integer one and gets its own
    // wording. A text "%d" where two are wanted is reported as holding 1.
    const int found = CountIntegerConversions(text);
    if (found != conversions) {
      mFault(where + ": " + what + " \"" + text + "\" holds " +
             (found < 0 ? std::string("a conversion other than an integer one") : std::to_string(found)) +
             (found < 0 ? "" : " integer conversions") + "; the game fills it with " +
             std::to_string(conversions));
    }
  }

  void CheckHud() {
    if (mHud.empty()) {
      return;
    }
    const std::string where = "layout \"mnGame\"";
    const Wanted wanted[] = {
        {"progressBarTime", kAnyKind}, {"txtTime", kAnyKind},          {"btnHint", kAnyKind},
        {"progressBarHint", kAnyKind}, {"effHintClosed", kEffectKind}, {"sprDisabled", kAnyKind},
        {"sprDisabled1", kAnyKind},    {"sprDisabled2", kAnyKind},     {"progressBarItems", kAnyKind},
        {"txtItems", kAnyKind},        {"sprCross", kAnyKind},         {"btnMenu", kAnyKind},
        {"btnPurpose", kAnyKind},
    };
    for (const Wanted& w : wanted) {
      Want(where, mHud, nullptr, w.name, w.typeCode, "the level's panel");
    }
    // The clock and the counter keep only the first 11 and 31 characters of their texts.
    if (const auto* clock = dynamic_cast<const sObjText*>(FindObject(mHud, "txtTime"))) {
      // Cutting first makes the check see what the game keeps: "Time: %02d:%02d" shrinks to "Time:
      // %02d:", which holds one conversion instead of two and is reported.
      WantFormat(where + ", object \"txtTime\"", clock->text.substr(0, 11), 2, "the clock's format");
    }
    if (const auto* counter = dynamic_cast<const sObjText*>(FindObject(mHud, "txtItems"))) {
      WantFormat(where + ", object \"txtItems\"", counter->text.substr(0, 31), 1, "the counter's format");
    }
  }

  void CheckLevel(const std::string& name) {
    const std::string where = "layout \"" + name + "\"";
    Scene level;
    if (!LoadScene(name, level) || level.empty()) {
      DeleteScene(level);
      return; // the layout check has named it
    }
    const std::string kind = GetProperty(level.front(), "type_game");
    std::unique_ptr<cObjMiniBase> game = CreateMiniGame(kind);
    if (game == nullptr) {
      mFault(where + ": the kind \"" + kind + "\" of \"type_game\" is not known");
      DeleteScene(level);
      return;
    }
    // The hint's glow is found in the level first, then in the panel.
    if (game->HasHint()) {
      Want(where, level, &mHud, "effHint", kEffectKind, "the hint");
    }
    for (const KindLookups& lookups : Lookups()) {
      if (kind != lookups.kind) {
        continue;
      }
      for (const Wanted& w : lookups.objects) {
        Want(where, level, &mHud, w.name, w.typeCode, kind);
      }
      for (const std::string& picture : lookups.pictures) {
        WantPicture(where, picture, kind);
      }
    }
    CheckNamedObjects(where, level);
    if (kind == "dusk") {
      // The level names the text by key and the kind fills it with one number. The key is tested
      // first, so that an unknown one is reported as such and not as a badly formatted text.
      const std::string key = GetProperty(level.front(), "_keyTextStayShablon");
      if (!HasKey(gTexts, key)) {
        mFault(where + ": \"_keyTextStayShablon\" \"" + key + "\" names no text of " + kTextsPath);
      } else {
        WantFormat(where + ", text \"" + key + "\"", GetText(key), 1, "the share's format");
      }
    }
    if (mWithKinds) {
      // The kind is really loaded here and its own refusals become faults. This comes last, so
      // that the checks by name see the level as LoadScene left it.
      game->Load(&level, &mHud);
      for (const std::string& why : game->refusals) {
        mFault(where + ": the level is refused: " + why);
      }
    }
    // The kind was given the address of the level, so it is destroyed before the level's objects
    // are.
    game.reset();
    DeleteScene(level);
  }

  // Names the level's data gives for the kind to look up: each must be an object of the level.
  void CheckNamedObjects(const std::string& where, const Scene& level) {
    // A property counts when its key begins with one of these, so "_sElemToOpen_1" is covered as
    // well. "_sElemToOpen_" does not match "_sElemToOpenSpr_1", where "Spr" stands in place of the
    // underscore, so both are listed.
    static const char* const kPrefixes[] = {
        "_sObj",   "_sElemFromOpen_", "_sElemToOpen_", "_sElemEndAnimPlay_", "_sElemToOpenSpr_",
        "_sSprPl", "_sEffDo",         "_sSoundDo"};
    for (const sObj* object : level) {
      for (const auto& [key, value] : object->properties) {
        const bool named = std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                                       [&](const char* prefix) { return StartsWith(key, prefix); });
        if (!named || value.empty() || value == "by_hand") {
          continue;
        }
        const std::int32_t typeCode = StartsWith(key, "_sEffDo")     ? kEffectKind
                                      : StartsWith(key, "_sSoundDo") ? kSoundKind
                                                                     : kAnyKind;
        Want(where + ", object \"" + object->name + "\"", level, &mHud, value, typeCode, key);
      }
      if (object == level.front()) {
        // The entries are read as "_sLev_1", "_sLev_2" and so on up to the first empty one, so
        // nothing after a gap is looked at. Only the level's first object is asked for them.
        for (int i = 1;; ++i) {
          const std::string next = GetProperty(object, "_sLev_" + std::to_string(i));
          if (next.empty()) {
            break;
          }
          if (!HasScene(next)) {
            mFault(where + ": \"_sLev_" + std::to_string(i) + "\" \"" + next + "\" names no layout");
          }
        }
      }
    }
  }

  void CheckMap() {
    const std::string where = "layout \"mnMapMenu\"";
    Scene map;
    if (!LoadScene("mnMapMenu", map)) {
      mFault(where + " (the map) is missing");
      return;
    }
    Want(where, map, nullptr, "progrBar", kAnyKind, "the map");
    Want(where, map, nullptr, "slider", kAnyKind, "the map");
    Want(where, map, nullptr, "sprArrow", kAnyKind, "the map");
    Want(where, map, nullptr, "effSleif", kEffectKind, "the arrow's trail");
    std::set<std::string> seen;
    for (const MapStage& stage : mStages) {
      for (const std::string& location : stage.locations) {
        // A location may stand in several stages but has one set of map objects, so `seen` lets it
        // through once and a missing object is reported once.
        if (location == "secret" || !seen.insert(location).second) {
          continue;
        }
        for (const char* prefix : {"spr_", "txt_", "sprCheck_", "sprArr_"}) {
          Want(where, map, nullptr, prefix + location, kAnyKind, "the location " + location);
        }
      }
    }
    // Stages beyond the twelfth get no tile check: 15 stages ask for "lev_1" to "lev_12", 5 stages
    // for "lev_1" to "lev_5".
    const int tiles = std::min(static_cast<int>(mStages.size()), kStageTiles);
    for (int n = 1; n <= tiles; ++n) {
      WantPicture(where, "lev_" + std::to_string(n), "the tile of stage " + std::to_string(n));
    }
    WantPicture(where, "level_dis", "the tile of a stage not yet reached");
    DeleteScene(map);
  }

  void CheckNotebook() {
    const std::string where = "layout \"dlgNoteBook\"";
    Scene note;
    if (!LoadScene("dlgNoteBook", note)) {
      mFault(where + " (the notebook) is missing");
      return;
    }
    for (const char* name : {"txtPurpose1", "txtPurpose2", "txtPurpose3", "txtPurpose4", "txtDocje_info",
                             "txtFact_info", "txtData_info", "img"}) {
      Want(where, note, nullptr, name, kAnyKind, "the notebook's page");
    }
    DeleteScene(note);
    // Names count from 1 while the indices count from 0: the third location of the second stage is
    // the place "2_3", with levels "Level_2_3_1" to "Level_2_3_4".
    for (std::size_t s = 0; s < mStages.size(); ++s) {
      for (std::size_t l = 0; l < mStages[s].locations.size(); ++l) {
        const std::string place = std::to_string(s + 1) + "_" + std::to_string(l + 1);
        bool any = false;
        for (int n = 1; n <= kLevelsPerLocation; ++n) {
          const std::string level = place + "_" + std::to_string(n);
          if (HasScene("Level_" + level)) {
            any = true;
            WantText("the notebook of Level_" + level, gTexts, kTextsPath, "lev_" + level);
          }
        }
        // A place without a single level gets no page, so its texts and picture are not asked for.
        if (!any) {
          continue;
        }
        const std::string page = "the notebook of the place " + place;
        for (const char* key : {"data_", "docj_", "fact_"}) {
          WantText(page, gTexts, kTextsPath, key + place);
        }
        WantPicture(page, "img_" + place, "its picture");
      }
    }
  }

  // Lists the regular files with exactly this extension, case included. The error code keeps a
  // missing folder from throwing: the list is then empty and nothing is reported.
  static std::vector<std::filesystem::path> Files(const char* folder, const char* extension) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.is_regular_file() && entry.path().extension() == extension) {
        files.push_back(entry.path());
      }
    }
    // Directory order is unspecified; sorting keeps the report in the same order from run to run.
    std::sort(files.begin(), files.end());
    return files;
  }

  static ScriptProgram ReadScript(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScriptProgram program;
    SplitScriptLines(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), program);
    return program;
  }

  // The level a script of the form PREFIX_S_L_N belongs to.
  void WantLevelOf(const std::string& where, const std::string& stem, const char* prefix) {
    const std::string level = "Level_" + stem.substr(std::string(prefix).size());
    if (!HasScene(level)) {
      mFault(where + ": there is no level \"" + level + "\" for it");
    }
  }

  // Returns what stands between the first two quotes, or an empty string when either is absent.
  static std::string FirstArgument(const std::string& line) {
    const std::size_t open = line.find('"');
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
  }

  // Steps from the first quote to the third, which opens the second argument, and reads on from
  // there: personage("a", "b") gives b.
  static std::string SecondArgument(const std::string& line) {
    std::size_t at = line.find('"');
    for (int skip = 0; skip < 2 && at != std::string::npos; ++skip) {
      at = line.find('"', at + 1);
    }
    return at == std::string::npos ? std::string() : FirstArgument(line.substr(at));
  }

  void CheckStories() {
    for (const std::filesystem::path& path : Files("data/dialogs", ".dtxt")) {
      const std::string where = "story \"" + path.filename().string() + "\"";
      WantLevelOf(where, path.stem().string(), "dlg_");
      // Filled while reading down the script, so a character must be introduced on an earlier line
      // than the first one it speaks.
      std::set<std::string> characters;
      for (const std::string& line : ReadScript(path).lines) {
        const std::size_t equals = line.find('=');
        const std::size_t open = line.find('(');
        if (StartsWith(line, "personage")) {
          characters.insert(SecondArgument(line));
        } else if (equals != std::string::npos && (open == std::string::npos || equals < open)) {
          // A spoken line has the form speaker=key. An equals sign after an opening bracket
          // belongs to a call's arguments, so such a line does not get here.
          const std::string speaker = line.substr(0, equals);
          const std::string key = line.substr(equals + 1);
          const std::size_t cut = speaker.rfind('_');
          // What follows the last underscore is dropped: "cat_1" and "cat_2" both belong to the
          // character "cat", and "big_cat_1" to "big_cat".
          const std::string character = cut == std::string::npos ? speaker : speaker.substr(0, cut);
          WantText(where, gDialogTexts, kDialogTextsPath, key);
          if (characters.count(character) == 0) {
            mFault(where + ": \"" + speaker + "\" speaks, but no \"personage\" before it is \"" + character +
                   "\"");
          }
        }
      }
    }
  }

  void CheckTutorials() {
    for (const std::filesystem::path& path : Files("data/tutorial", ".txt")) {
      const std::string where = "tutorial \"" + path.filename().string() + "\"";
      WantLevelOf(where, path.stem().string(), "tut_");
      for (const std::string& line : ReadScript(path).lines) {
        if (StartsWith(line, "show(")) {
          WantText(where, gTexts, kTextsPath, FirstArgument(line));
        }
      }
    }
  }

  // Held by reference, so the sink must outlive the Lookup; CheckGameLookups keeps the object
  // within its own call.
  const FaultSink& mFault;
  // When false, the kinds are still created, to learn whether they have a hint, but not loaded.
  bool mWithKinds;
  std::vector<MapStage> mStages;
  Scene mHud;
};

} // namespace

void CheckGameLookups(const FaultSink& fault, bool withKinds) {
  Lookup lookup(fault, withKinds);
  lookup.Run();
}

} // namespace datacheck
