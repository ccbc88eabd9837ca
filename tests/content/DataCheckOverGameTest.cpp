// The data check on copies of the built game, each spoiled in one way that the game would only
// show at run time: a missing sound, broken music, an unknown track or font, a map without end.
#include "ContentFixture.h"

#include "tools/datacheck/DataCheck.h"
#include "tools/scenec/SceneDescription.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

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

TEST_F(DataCheckOverGame, NamesWhatASpoiledCopyOfTheGameLacks) {
  AddSoundManager();
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> spoil;
    std::vector<std::string> faults;
  };
  const Case cases[] = {
      {"as built", [](const fs::path&) {}, {}},
      {"a sound is missing",
       [](const fs::path& game) { fs::remove(game / "data/sound/sfx/kamin.wav"); },
       {"fault: resource group Game: Failed to load sound: data/sound/sfx/kamin"}},
      {"a track is empty",
       [](const fs::path& game) { std::ofstream(game / "data/sound/music3.ogg", std::ios::trunc); },
       {"fault: music \"data/sound/music3.ogg\" is missing or not an Ogg file"}},
      {"a level names no track",
       [](const fs::path& game) { Replace(game / "settings.ini", "1_2_3=music2", "1_2_3=Music2"); },
       {"fault: settings.ini: music_levels 1_2_3 names no track (\"Music2\")"}},
      {"no stage is final",
       [](const fs::path& game) { Replace(game / "data/images/map/map.ini", "final=1", "final=0"); },
       {"no stage is final, so the game cannot be won"}},
      {"objects name what the game lacks",
       [](const fs::path& game) {
         AddLayout(game,
                   "layout Main\nobject Main main\n  prop _sNameGame Spoiled\n  prop _iXRes 800\n"
                   "  prop _iYRes 600\nend\nlayout mnMainMenu\nobject root sprite\n  prop _sFont FONT_HUGE\n"
                   "  prop _keySound FONT_TEXT\nend\nlayout Level_1_1_5\nobject root object\nend\n");
       },
       {"object \"root\": _sFont \"FONT_HUGE\" is not one of the game's fonts",
        "object \"root\": _keySound \"FONT_TEXT\" is not one of the game's sounds",
        "layout \"Level_1_1_5\": a location holds at most 4 levels", "layout \"Main\" has no _sVersion"}},
  };
  const fs::path copy = contenttest::TestHome() / "game";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(copy);
    fs::copy(contenttest::GameDir(), copy, fs::copy_options::recursive);
    c.spoil(copy);
    std::ostringstream report;
    const datacheck::CheckResult result = datacheck::CheckGameData(copy.string(), report, mApp.get());
    EXPECT_EQ(result.faults, static_cast<int>(c.faults.size())) << report.str();
    for (const std::string& fault : c.faults) {
      EXPECT_NE(report.str().find(fault), std::string::npos) << report.str();
    }
  }
}
