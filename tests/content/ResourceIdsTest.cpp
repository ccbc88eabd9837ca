// The resource-id binding: the name table, the slots, and binding the built game's fonts and
// sounds from its manifest.
#include "ContentFixture.h"

#include "game/ResourceIds.h"
#include "render/Font.h"
#include "resources/ResourceManager.h"

#include <fstream>
#include <set>
#include <sstream>

using contenttest::BuiltGame;

namespace {

// Tests the table that ties resource names to numeric ids, and the global slots that hold a font
// pointer or a sound number for each id. The slots outlive a test, so those that bind clear them
// before and after. With the built game the order is fixed: load the manifest, load a group, then
// bind that group's ids. An unbound font slot reads as null and an unbound sound slot as -1.
void ClearSlots() {
  for (ResourceId id = 0; id < kNoResourceId; ++id) {
    // Both binders are called for every id, which is harmless because each ignores ids of the
    // other kind.
    BindFontId(id, nullptr);
    BindSoundId(id, -1);
  }
}

} // namespace

TEST(ResourceIdNames, NamesAndIdentifiersMatchBothWays) {
  for (ResourceId id = 0; id < kNoResourceId; ++id) {
    EXPECT_EQ(ResourceIdByName(ResourceIdName(id)), id) << ResourceIdName(id);
  }
  // Pins some numbers and shows that a name must match exactly: lower case, a trailing space or a
  // bare prefix gives kNoResourceId.
  const std::pair<const char*, ResourceId> cases[] = {{"FONT_GENERAL", 0},
                                                      {"FONT_TEXT", 4},
                                                      {"FONT_SMALL", 5},
                                                      {"SOUND_BTN_CLK", 6},
                                                      {"SOUND_QUES_VENTIL", 34},
                                                      {"SOUND_QUEST_VENTILATOR", 40},
                                                      {"SOUND_KAMIN", 47},
                                                      {"SOUND_APPLAUSE", 52},
                                                      {"font_text", kNoResourceId},
                                                      {"sound_applause", kNoResourceId},
                                                      {"", kNoResourceId},
                                                      {"SOUND_KAMIN ", kNoResourceId},
                                                      {"SOUND_", kNoResourceId}};
  for (const auto& [name, id] : cases) {
    EXPECT_EQ(ResourceIdByName(name), id) << name;
  }
  // Ids just outside the range on either side give an empty name.
  EXPECT_EQ(ResourceIdName(-1), "");
  EXPECT_EQ(ResourceIdName(kNoResourceId), "");
  EXPECT_EQ(ResId::SOUND_KAMIN, 47);
  EXPECT_EQ(ResId::FONT_TUTORIAL, 3);
}

TEST(ResourceIdSlots, EachIdentifierHasItsOwnSlotOfItsKind) {
  ClearSlots();
  // Serves only as a distinct address that is not null, so a slot can be recognised without
  // creating a real font.
  alignas(16) static char storage[16];
  Kivo::Font* const font = reinterpret_cast<Kivo::Font*>(storage); // never dereferenced
  BindFontId(ResId::FONT_STAGE, font);
  BindSoundId(ResId::SOUND_BTN_CLK, 17);
  // An identifier of the other kind, or none, binds nothing.
  BindFontId(ResId::SOUND_FIND, font);
  // FONT_TEXT is a font id, so the 5 must not turn up anywhere; SoundById still gives -1 for it
  // below.
  BindSoundId(ResId::FONT_TEXT, 5);
  BindSoundId(kNoResourceId, 9);

  // The named variable and the lookup by id must show the same slot, so both are read after one
  // binding.
  EXPECT_EQ(FONT_STAGE, font);
  EXPECT_EQ(ResourceById(ResId::FONT_STAGE).font, font);
  EXPECT_EQ(ResourceById(ResId::FONT_STAGE).sound, -1);
  EXPECT_EQ(SOUND_BTN_CLK, 17);
  EXPECT_EQ(ResourceById(ResId::SOUND_BTN_CLK).sound, 17);
  EXPECT_EQ(ResourceById(ResId::SOUND_BTN_CLK).font, nullptr);
  EXPECT_EQ(SOUND_FIND, -1);
  EXPECT_EQ(FontById(ResId::SOUND_FIND), nullptr);
  EXPECT_EQ(SoundById(ResId::FONT_TEXT), -1);
  EXPECT_EQ(ResourceById(kNoResourceId).font, nullptr);
  EXPECT_EQ(ResourceById(kNoResourceId).sound, -1);
  // A negative id is answered like an unknown one, without reading outside the slots.
  EXPECT_EQ(ResourceById(-3).sound, -1);
  ClearSlots();
}

class BuiltResourceBinding : public BuiltGame {};

TEST_F(BuiltResourceBinding, TheManifestsGroupsLoadAndBindEveryIdentifier) {
  ClearSlots();
  AddSoundManager();
  Kivo::ResourceManager& manager = *mApp->resourceManager;
  ASSERT_TRUE(manager.LoadManifest("data/data.xml")) << manager.GetErrorText();
  ASSERT_TRUE(manager.LoadGroup("Loading")) << manager.GetErrorText();
  // Binding comes after the group is loaded; fonts of a group that is not loaded do not bind.
  ASSERT_TRUE(BindLoadingResources(&manager)) << manager.GetErrorText();
  std::set<Kivo::Font*> fonts;
  for (ResourceId id = kFirstFontId; id <= kLastFontId; ++id) {
    Kivo::Font* font = FontById(id);
    ASSERT_NE(font, nullptr) << ResourceIdName(id);
    EXPECT_GT(font->StringWidth("Lantern Grove"), 0) << ResourceIdName(id);
    fonts.insert(font);
  }
  // A set of pointers drops duplicates, so a size of 6 means that no two ids share a font.
  EXPECT_EQ(fonts.size(), 6u);
  EXPECT_GT(FONT_STAGE->GetHeight(), FONT_SMALL->GetHeight());

  // The sound ids run from 6 to 52, which makes 52 - 6 + 1 = 47, one for each sound in the group.
  EXPECT_EQ(manager.CountGroupSounds("Game"), 47);
  ASSERT_TRUE(manager.LoadGroup("Game")) << manager.GetErrorText();
  ASSERT_TRUE(BindGameResources(&manager)) << manager.GetErrorText();
  std::set<int> sounds;
  for (ResourceId id = kFirstSoundId; id <= kLastSoundId; ++id) {
    EXPECT_GE(SoundById(id), 0) << ResourceIdName(id);
    sounds.insert(SoundById(id));
  }
  // As with the fonts, 47 different numbers show that no sound was bound to two ids.
  EXPECT_EQ(sounds.size(), 47u);
  manager.UnloadGroup("");
  // The next test has a new application, so no slot may keep a font pointer from this one.
  ClearSlots();
}

TEST_F(BuiltResourceBinding, AMissingSoundStopsTheBindingInAlphabeticalOrder) {
  ClearSlots();
  AddSoundManager();
  std::ifstream in("data/data.xml");
  std::ostringstream kept;
  for (std::string line; std::getline(in, line);) {
    // Drops every line that names the sound and keeps the rest, so the group still loads and only
    // the binding can notice the gap.
    if (line.find("SOUND_KAMIN") == std::string::npos) {
      kept << line << "\n";
    }
  }
  // The shortened manifest is written outside the game folder. Loading its group still works
  // because the working folder is the game's own.
  const std::string manifest = (contenttest::TestHome() / "no_kamin.xml").string();
  std::ofstream(manifest) << kept.str();

  Kivo::ResourceManager& manager = *mApp->resourceManager;
  ASSERT_TRUE(manager.LoadManifest(manifest)) << manager.GetErrorText();
  ASSERT_TRUE(manager.LoadGroup("Game")) << manager.GetErrorText();
  EXPECT_FALSE(BindGameResources(&manager));
  EXPECT_EQ(manager.GetErrorText(), "Sound resource not found: SOUND_KAMIN");
  // Binding is not undone on failure: sounds bound before the missing one keep their numbers, and
  // those after it stay at the -1 set by ClearSlots.
  EXPECT_GE(SOUND_AKVA_BURBULATOR, 0);
  EXPECT_GE(SOUND_FONTAIN, 0); // before KAMIN
  EXPECT_EQ(SOUND_KAMIN, -1);
  EXPECT_EQ(SOUND_KONVEER, -1); // after it
  EXPECT_EQ(SOUND_WHEIGHT, -1);

  // Fonts of a group that was never loaded do not bind either.
  EXPECT_FALSE(BindLoadingResources(&manager));
  EXPECT_EQ(FONT_GENERAL, nullptr);
  manager.UnloadGroup("");
  ClearSlots();
}
