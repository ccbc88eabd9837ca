// The built demo data, read as the game reads it: every layout loads and draws, every picture of
// the resource list loads on its cel grid, the fonts hold every character of the texts, the music
// decodes, and the settings and the map say what the game expects.
#include "ContentFixture.h"

#include "render/FontData.h"
#include "render/Graphics.h"
#include "render/ImageFont.h"
#include "render/MemoryImage.h"
#include "resources/ImageLib.h"
#include "scene/DataArchive.h"
#include "scene/IniReader.h"
#include "scene/ResourceRecord.h"
#include "scene/sObj.h"
#include "scene/TextTable.h"
#include "tools/scenec/SceneDescription.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using contenttest::BuiltGame;

// Runs the engine's own loaders over the finished demo data and checks what they return. Set-up
// first lets the base class enter the built game folder and create the application, then opens the
// data archive, which fills the global layout and resource tables the tests walk. Tear-down goes
// the other way: the globals are released first, then the base class counts message boxes, drops
// the application and restores the working folder. A loader that only reports trouble in a box
// therefore still fails the test that called it.
class BuiltData : public BuiltGame {
protected:
  void SetUp() override {
    BuiltGame::SetUp();
    // A fatal failure in set-up makes GoogleTest skip the test body but still run TearDown, so the
    // tests may rely on an open archive.
    ASSERT_TRUE(OpenDataArchive());
  }
  void TearDown() override {
    CloseDataArchive();
    // The records live in a global that outlasts the fixture, so they are emptied here to keep one
    // test's list out of the next.
    gResourceRecords.clear();
    ReleaseIniCache();
    BuiltGame::TearDown();
  }
};

// Drawing goes to an 800 by 600 picture in memory, so no window is needed. Nothing is compared
// with the pixels: the test is that each object can draw and that no message box appears on the
// way.
TEST_F(BuiltData, EveryLayoutLoadsAndDrawsHeadless) {
  ASSERT_FALSE(gArchiveNameTable.empty());
  Kivo::MemoryImage screen;
  screen.Create(800, 600);
  Kivo::Graphics g(&screen);
  for (const DataArchiveEntry& entry : gArchiveNameTable) {
    SCOPED_TRACE(entry.name);
    Scene scene;
    ASSERT_TRUE(LoadScene(entry.name, scene));
    EXPECT_FALSE(scene.empty());
    for (sObj* object : scene) {
      object->Draw(&g);
    }
    // The scene holds plain pointers, so it must be given back through DeleteScene, which is also
    // expected to leave the vector empty.
    DeleteScene(scene);
    EXPECT_TRUE(scene.empty());
  }
}

TEST_F(BuiltData, MainCarriesTheWindowSizeNameAndVersion) {
  Scene scene;
  ASSERT_TRUE(LoadScene("Main", scene));
  // Fatal, because the lines below index the first object.
  ASSERT_EQ(scene.size(), 1u);
  EXPECT_EQ(scene[0]->typeCode, 0);
  EXPECT_EQ(GetProperty(scene[0], "_iXRes"), "800");
  EXPECT_EQ(GetProperty(scene[0], "_iYRes"), "600");
  EXPECT_FALSE(GetProperty(scene[0], "_sNameGame").empty());
  EXPECT_FALSE(GetProperty(scene[0], "_sVersion").empty());
  DeleteScene(scene);
}

TEST_F(BuiltData, EveryResourcePictureLoadsOnItsCelGrid) {
  ASSERT_FALSE(gResourceRecords.empty());
  for (const ResourceRecord& record : gResourceRecords) {
    SCOPED_TRACE(record.key);
    // Both counts must be at least 1 before they serve as divisors below. A sheet 100 pixels wide
    // with 3 columns would leave a remainder of 1 and fail.
    ASSERT_GE(record.columns, 1);
    ASSERT_GE(record.rows, 1);
    Kivo::Image* image = GetResImage(record.key);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth() % record.columns, 0);
    EXPECT_EQ(image->GetHeight() % record.rows, 0);
  }
  // The loop above sees only keys that are in the list, so a key dropped from it would go
  // unnoticed; these are asked for by name.
  for (const char* key : {"cust_cursor", "card_back", "card1", "card8", "button", "dialog_panel"}) {
    EXPECT_NE(GetResImage(key), nullptr) << key;
  }
  EXPECT_LE(GetResImage("cust_cursor")->GetWidth(), 64);
}

// Each face has a background colour of its own, so a face can be told from a screen grab.
TEST_F(BuiltData, CardFacesShowColoursOfTheirOwn) {
  std::vector<std::array<int, 3>> colours;
  for (int card = 1; card <= 8; ++card) {
    const std::string path = "data/images/cards/card" + std::to_string(card) + ".png";
    const std::unique_ptr<ImageLib::Image> face = ImageLib::LoadAnyImage(path, true);
    ASSERT_NE(face, nullptr) << path;
    // Samples row 18 at the middle column: in a face 100 pixels wide that is index 18 * 100 + 50 =
    // 1850. Alpha is in the top byte, then red, green and blue.
    const std::uint32_t pixel = face->GetBits()[18 * face->GetWidth() + face->GetWidth() / 2];
    EXPECT_EQ(pixel >> 24, 0xFFu) << path;
    colours.push_back({int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)});
  }
  for (std::size_t a = 0; a < colours.size(); ++a) {
    for (std::size_t b = a + 1; b < colours.size(); ++b) {
      // The distance is the sum of the three channel differences, from 0 to 765. Colours (200, 50,
      // 50) and (180, 70, 50) are only 40 apart and would fail.
      const int distance = std::abs(colours[a][0] - colours[b][0]) + std::abs(colours[a][1] - colours[b][1]) +
                           std::abs(colours[a][2] - colours[b][2]);
      EXPECT_GT(distance, 60) << "cards " << a + 1 << " and " << b + 1;
    }
  }
}

TEST_F(BuiltData, TheFontsHoldEveryCharacterOfTheTexts) {
  int codePage = 1251;
  // ReadIniInt answers false when it has read the value, hence the negative assertion. The code
  // page read here decides which bytes the texts become, and so which glyphs are looked up.
  ASSERT_FALSE(ReadIniInt("settings.ini", "main", "code_page", codePage));
  ASSERT_TRUE(LoadTexts(static_cast<UINT>(codePage)));
  ASSERT_TRUE(LoadDialogTexts(static_cast<UINT>(codePage)));
  std::string characters;
  for (const TextTable* table : {&gTexts, &gDialogTexts}) {
    ASSERT_FALSE(table->empty());
    for (const TextEntry& entry : *table) {
      characters += entry.text;
    }
  }
  int fonts = 0;
  for (const auto& file : std::filesystem::directory_iterator("data/fonts")) {
    // Only the descriptors are opened; other files in the folder are passed over.
    if (file.path().extension() != ".txt") {
      continue;
    }
    ++fonts;
    SCOPED_TRACE(file.path().string());
    Kivo::ImageFont font(mApp.get(), file.path().string());
    ASSERT_NE(font.fontData, nullptr);
    ASSERT_TRUE(font.fontData->loaded);
    // With exactly one layer, checking the front layer's glyphs covers the whole font.
    ASSERT_EQ(font.fontData->layers.size(), 1u);
    const Kivo::GlyphLayer& layer = font.fontData->layers.front();
    for (char c : characters) {
      // A plain char may be signed, so a byte such as 0xE9 could become a negative index into
      // charMap; as unsigned it is 233.
      const auto byte = static_cast<unsigned char>(c);
      if (byte == '\n' || byte == '\r') {
        continue;
      }
      EXPECT_GT(font.CharWidth(c), 0) << "character " << int(byte);
      // A space needs an advance width but may have an empty picture, so only the other characters
      // must have one.
      if (byte != ' ') {
        EXPECT_GT(layer.glyphs[font.fontData->charMap[byte]].imageRect.mWidth, 0)
            << "character " << int(byte);
      }
    }
  }
  // Without this count, a folder with no descriptors would pass, since the loop would check
  // nothing.
  EXPECT_EQ(fonts, 6);
  // The fixture does not clear the text tables, so the test that filled them does.
  gTexts.clear();
  gDialogTexts.clear();
}

TEST_F(BuiltData, TheMusicTracksDecodeToLoopsOfSeveralSeconds) {
  // The cast holds because AddSoundManager creates a DSoundManager and returns it as its base
  // class.
  auto* sounds = static_cast<Kivo::DSoundManager*>(AddSoundManager());
  unsigned slot = 0;
  for (const char* track : {"menu", "music1", "music2", "music3", "music4", "music5"}) {
    SCOPED_TRACE(track);
    ASSERT_TRUE(sounds->LoadSoundAt(slot, std::string("data/sound/") + track));
    // Mono 16-bit samples at 22050 a second: ten seconds at least.
    EXPECT_GT(sounds->GetSlotByteSize(slot), 10u * 22050u * 2u);
    ++slot;
  }
}

TEST_F(BuiltData, SettingsAndMapDescribeTheDemo) {
  int codePage = 0;
  EXPECT_FALSE(ReadIniInt("settings.ini", "main", "code_page", codePage));
  EXPECT_EQ(codePage, 1252);
  char value[64];
  EXPECT_EQ(ReadIniString("settings.ini", "music_levels", "1_1_1", value, sizeof value), 0);
  EXPECT_STREQ(value, "music1");
  EXPECT_EQ(ReadIniString("settings.ini", "music_levels", "2_1_1", value, sizeof value), 0);
  EXPECT_STREQ(value, "music5");

  const char* map = "data\\images\\map\\map.ini";
  int locations[2] = {0, 0};
  for (int stage = 0; stage < 2; ++stage) {
    const std::string section = "stage" + std::to_string(stage);
    // Counts loc0, loc1 and so on until a read returns non-zero, so a gap ends the count: loc0,
    // loc1 and loc3 would give 2.
    while (ReadIniString(map, section.c_str(), ("loc" + std::to_string(locations[stage])).c_str(), value,
                         sizeof value) == 0) {
      ++locations[stage];
    }
  }
  EXPECT_EQ(locations[0], 4);
  EXPECT_EQ(locations[1], 2); // the tower and its secret place
  // Starts at -1, a value the map is not expected to hold, so that a 0 afterwards shows it was
  // really read.
  int final = -1;
  EXPECT_FALSE(ReadIniInt(map, "stage0", "final", final));
  EXPECT_EQ(final, 0);
  EXPECT_FALSE(ReadIniInt(map, "stage1", "final", final));
  EXPECT_EQ(final, 1);
  // A result of 1 means the entry is absent: there must be no third stage.
  EXPECT_EQ(ReadIniString(map, "stage2", "loc0", value, sizeof value), 1);
  for (const char* folder : {"data/animations", "data/dialogs", "data/tutorial", "data/effect"}) {
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  }
}

TEST_F(BuiltData, TheArchiveDumpsToADescriptionThatCompilesToTheSameBytes) {
  std::ifstream in("data/data.dtm", std::ios::binary);
  const std::vector<std::uint8_t> built((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  // Two empty archives would compare equal, so an empty file is ruled out first.
  ASSERT_FALSE(built.empty());
  std::string text;
  std::string error;
  ASSERT_TRUE(scenec::DumpArchive(built.data(), built.size(), text, error)) << error;
  scenec::SceneDescription description;
  std::vector<std::string> errors;
  ASSERT_TRUE(scenec::ParseDescription(text, "dump.scene", description, errors)) << errors.front();
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(scenec::WriteArchive(description, again, errors));
  // Compares length and content, so anything the text form loses or reorders on the way from
  // archive to description and back shows up here.
  EXPECT_EQ(again, built);
}
