// The data check on copies of the built game, each spoiled in one way that the game would only
// show at run time: a missing sound, broken music, an unknown track or font, a map without end.
#include "ContentFixture.h"

#include "tools/datacheck/DataCheck.h"
#include "tools/scenec/SceneDescription.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Spoils fresh copies of the built game one way at a time and compares what the data check reports
// with what it reports for an untouched copy. The helpers edit a file in place or write a new
// archive, and the report is reduced to its set of fault lines. Faults already present in the
// untouched copy are subtracted, and the rest must match the case's list in number and wording.
// The built game itself is never written to.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Closed before the same file is opened again for writing and cut to nothing.
  in.close();
  // Only the first occurrence is changed. If the text is not there the assertion ends this helper,
  // not the calling test, and the file stays as it was.
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  // The unnamed stream is closed at the end of the statement, so the bytes are on file before the
  // check reads them. Binary mode keeps zero bytes and line ends as they are.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Replaces the whole archive: afterwards it holds only the layouts in the description, and all the
// layouts of the built game are gone.
void AddLayout(const fs::path& game, const std::string& description) {
  scenec::SceneDescription scene;
  std::vector<std::string> errors;
  ASSERT_TRUE(scenec::ParseDescription(description, "extra.scene", scene, errors));
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(scenec::WriteArchive(scene, bytes, errors));
  std::ofstream(game / "data" / "data.dtm", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

class DataCheckOverGame : public contenttest::BuiltGame {};

namespace {

// The text as the text tables store it (UTF-16, little-endian).
std::string Utf16(const std::string& ascii) {
  // Works for ASCII only, where the high byte is zero: "%d" becomes 25 00 64 00. No byte order
  // mark is added, so the result can be found in the middle of a file.
  std::string wide;
  for (char c : ascii) {
    wide += c;
    wide += '\0';
  }
  return wide;
}

// Keeps the rest of each line that begins with "fault: ", a prefix of 7 characters, and skips the
// other lines. Being a set, it merges repeated faults.
std::set<std::string> Faults(const std::string& report) {
  std::set<std::string> faults;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("fault: ", 0) == 0) {
      faults.insert(line.substr(7));
    }
  }
  return faults;
}

} // namespace

// Each spoiled copy is checked against the copy as built: what the check finds beyond the built
// game's own findings (the known ones of the demo data) is exactly what the spoiling broke.
TEST_F(DataCheckOverGame, NamesWhatASpoiledCopyOfTheGameLacks) {
  // The application needs a sound manager here, as some of the expected faults come from loading
  // the sounds.
  AddSoundManager();
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> spoil;
    std::vector<std::string> faults;
  };
  const fs::path dtm = fs::path("data") / "data.dtm";
  const fs::path texts = fs::path("data") / "data.txt";
  // Replacements inside the archive and the text table keep the length, so nothing behind them
  // moves. In the archive a property's name is directly followed by its value, which is why
  // changing "_iNumCard12" to "_iNumCard1x" turns the value 12 into 1x.
  const Case cases[] = {
      {"a sound is missing",
       [](const fs::path& game) { fs::remove(game / "data/sound/sfx/kamin.wav"); },
       {"resource group Game: Failed to load sound: data/sound/sfx/kamin"}},
      {"a track is empty",
       [](const fs::path& game) { std::ofstream(game / "data/sound/music3.ogg", std::ios::trunc); },
       {"music \"data/sound/music3.ogg\" is missing or not an Ogg file"}},
      {"a level names no track",
       [](const fs::path& game) { Replace(game / "settings.ini", "1_2_3=music2", "1_2_3=Music2"); },
       {"settings.ini: music_levels 1_2_3 names no track (\"Music2\")"}},
      {"no stage is final",
       [](const fs::path& game) { Replace(game / "data/images/map/map.ini", "final=1", "final=0"); },
       {"no stage is final, so the game cannot be won"}},
      {"objects name what the game lacks",
       [](const fs::path& game) {
         // Since this archive replaces the built one, the panel, map and notebook layouts are
         // missing too, and the story and tutorial of level 1_1_1 have lost their level. FONT_TEXT
         // is a real name but of a font, so it is refused as a sound.
         AddLayout(game,
                   "layout Main\nobject Main main\n  prop _sNameGame Spoiled\n  prop _iXRes 800\n"
                   "  prop _iYRes 600\nend\nlayout mnMainMenu\nobject root sprite\n  prop _sFont FONT_HUGE\n"
                   "  prop _keySound FONT_TEXT\nend\nlayout Level_1_1_5\nobject root object\nend\n");
       },
       {"object \"root\": _sFont \"FONT_HUGE\" is not one of the game's fonts",
        "object \"root\": _keySound \"FONT_TEXT\" is not one of the game's sounds",
        "layout \"Level_1_1_5\": a location holds at most 4 levels", "layout \"Main\" has no _sVersion",
        "layout \"Level_1_1_5\": the kind \"\" of \"type_game\" is not known",
        "layout \"mnGame\" (the level's panel) is missing", "layout \"mnMapMenu\" (the map) is missing",
        "layout \"dlgNoteBook\" (the notebook) is missing",
        "story \"dlg_1_1_1.dtxt\": there is no level \"Level_1_1_1\" for it",
        "tutorial \"tut_1_1_1.txt\": there is no level \"Level_1_1_1\" for it"}},
      {"a kind's sound is missing",
       [&](const fs::path& game) { Replace(game / dtm, "soundCardFlip", "soundCardFlap"); },
       {"layout \"Level_2_2_1\": no object \"soundCardFlip\" (cards)"}},
      {"a level's count is no number",
       [&](const fs::path& game) { Replace(game / dtm, "_iNumCard12", "_iNumCard1x"); },
       {"layout \"Level_2_2_1\": the level is refused: \"_iNumCard\" is \"1x\", no number"}},
      {"the clock's format holds a text conversion",
       [&](const fs::path& game) { Replace(game / texts, Utf16("%d:%02d"), Utf16("%d:%02s")); },
       {"layout \"mnGame\", object \"txtTime\": the clock's format \"%d:%02s\" holds a conversion other than "
        "an integer one; the game fills it with 2"}},
      {"the map lacks a location's tick",
       [&](const fs::path& game) { Replace(game / dtm, "sprCheck_forest", "sprCheck_foresX"); },
       {"layout \"mnMapMenu\": no object \"sprCheck_forest\" (the location forest)"}},
      {"a notebook task is missing",
       [&](const fs::path& game) { Replace(game / texts, Utf16("lev_1_1_1"), Utf16("lev_1_1_9")); },
       {"the notebook of Level_1_1_1: no text \"lev_1_1_1\" in data\\data.txt"}},
      {"a tutorial shows a text that is not there",
       [](const fs::path& game) { Replace(game / "data/tutorial/tut_1_1_1.txt", "\"tut_1\"", "\"tut_9\""); },
       {"tutorial \"tut_1_1_1.txt\": no text \"tut_9\" in data\\data.txt"}},
      {"a story's speaker and line are not there",
       [](const fs::path& game) {
         Replace(game / "data/dialogs/dlg_1_1_1.dtxt", "heroine_smile=intro_2", "heroina_smile=intro_9");
       },
       {"story \"dlg_1_1_1.dtxt\": no text \"intro_9\" in data\\dialog.txt",
        "story \"dlg_1_1_1.dtxt\": \"heroina_smile\" speaks, but no \"personage\" before it is \"heroina\""}},
  };
  const fs::path copy = contenttest::TestHome() / "game";
  auto check = [&](const std::function<void(const fs::path&)>& spoil, std::string& report) {
    // Starting from a new copy each time keeps one case's damage out of the next.
    fs::remove_all(copy);
    fs::copy(contenttest::GameDir(), copy, fs::copy_options::recursive);
    spoil(copy);
    std::ostringstream out;
    const datacheck::CheckResult result = datacheck::CheckGameData(copy.string(), out, mApp.get());
    report = out.str();
    // The check's own count must equal the number of different fault lines, so a fault reported
    // twice fails here.
    EXPECT_EQ(result.faults, static_cast<int>(Faults(report).size())) << report;
    return Faults(report);
  };
  std::string built;
  // Spoils nothing, which gives the findings to subtract from every case.
  const std::set<std::string> baseline = check([](const fs::path&) {}, built);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string report;
    std::set<std::string> found;
    for (const std::string& fault : check(c.spoil, report)) {
      if (baseline.count(fault) == 0) {
        found.insert(fault);
      }
    }
    // The expected texts are matched as fragments, so the count is needed as well: it catches an
    // extra fault that no fragment mentions.
    EXPECT_EQ(found.size(), c.faults.size()) << report;
    for (const std::string& fault : c.faults) {
      EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                              [&](const std::string& f) { return f.find(fault) != std::string::npos; }))
          << fault << "\n"
          << report;
    }
  }
}
