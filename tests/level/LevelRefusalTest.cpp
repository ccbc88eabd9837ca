// Level data that cannot make a winnable level, and numbers outside their range: each kind refuses
// the level and names what is wrong, with the level's own key and value.
#include "../scene/ArchiveFixture.h"

#include "game/minigames/cObjMiniBase.h"
#include "game/minigames/LevelNumbers.h"
#include "game/minigames/MiniGameRegistry.h"
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/DataArchive.h"

#include <memory>
#include <string>

namespace {

// One level that must be refused. The refusal is looked up as a part of the collected messages, so
// it needs only the telling words, with the key and the value as the level spells them.
struct Case {
  const char* what;
  const char* kind;
  const char* body; // the root's properties and children
  const char* refusal;
};

// Each body is scene text that lands inside the root object: the root's own properties come first,
// then child objects closed by their own "end". A level may lack more than its row asks about: the
// code lock without key has no handle either, and just the key's message is looked for. The
// weights 1 and 2 add up to 3, and no choice of them reaches the half of 1.5. The rows with a bad
// time limit still carry a valid "_iNumCard", so the limit is what is wrong.
const Case kCases[] = {
    {"pict_move of one piece", "pict_move", "  prop _iNumQuad 1\n", "\"_iNumQuad\" is \"1\", outside 2..12"},
    {"pict_15 of no piece", "pict_15", "  prop _iNumQuad 0\n", "\"_iNumQuad\" is \"0\", outside 2..12"},
    {"pict_15 without its picture", "pict_15", "", "no sprite \"sprGame\""},
    {"pict_move without its picture", "pict_move", "  prop _iNumQuad 3\n", "no sprite \"sprGame\""},
    {"an empty find list", "find_list_mask", "  prop _iNumObjList 0\n",
     "\"_iNumObjList\" is \"0\", outside 1..20"},
    {"a find list beyond memory", "find_list_text", "  prop _iNumObjList 2000000000\n",
     "\"_iNumObjList\" is \"2000000000\", outside 1..20"},
    {"find_list_object without candidates", "find_list_object",
     "  object bush gamesprite\n    prop _iGroup 0\n  end\n", "no game sprite outside group 0 to find"},
    {"find_diff without differences", "find_diff", "", "no difference to find"},
    {"find_diff finding none", "find_diff",
     "  prop _iNumObjFind 0\n  object spot gamesprite\n    prop _iGroup 1\n  end\n",
     "\"_iNumObjFind\" is \"0\", outside 1..1000"},
    {"find_ident without the wanted group", "find_ident",
     "  prop _iGroupFind 5\n  object owl gamesprite\n    prop _iGroup 2\n  end\n",
     "no game sprite of the wanted group 5"},
    {"dusk without patches", "dusk", "", "no dark patch"},
    {"lamps without their picture", "lamps", "  prop _iNumQuad 3\n", "no lamp picture \"_keyImg_lamp\""},
    {"lamps beyond their side", "lamps", "  prop _iNumQuad 40\n", "\"_iNumQuad\" is \"40\", outside 1..12"},
    {"the connector without rows", "fusewright", "  prop _iNumCols 4\n", "no \"_iNumRows\""},
    {"the connector without a tile picture", "fusewright", "  prop _iNumRows 3\n  prop _iNumCols 4\n",
     "no tile picture \"_keyImg_tile1\""},
    {"the quest without its end", "quest", "  object door gamesprite\n    prop _iGroup 3\n  end\n",
     "no element with \"_sElem\" \"final\" and no \"end_level_wo_click\""},
    {"a quest count beyond memory", "quest",
     "  object door gamesprite\n    prop _iGroup 3\n    prop _sElem final\n    prop _iNumElemToOpen "
     "200000000\n"
     "  end\n",
     "object \"door\": \"_iNumElemToOpen\" is \"200000000\", outside 0..1000"},
    {"the code lock without handle", "seif",
     "  object rc_clip object\n  end\n  object sprKey sprite\n  end\n", "no handle \"sprRuchka\""},
    {"the code lock's handle that cannot turn", "seif",
     "  object rc_clip object\n  end\n  object sprKey sprite\n  end\n  object sprRuchka sprite\n  end\n",
     "the handle \"sprRuchka\" has no animation \"rot\""},
    {"the code lock without key", "seif", "  object rc_clip object\n  end\n", "no key \"sprKey\""},
    {"the code lock without its clip", "seif", "  object sprKey sprite\n  end\n",
     "no clip object \"rc_clip\""},
    {"fishing without the delivered numbers", "akva",
     "  object sprStone1 sprite\n    prop _iStoneNumber 4\n  end\n",
     "no text \"txtNumber0\" for the delivered stone 1"},
    {"balance without pans", "balance", "  object sprWeight1 sprite\n  end\n",
     "no pans \"sprPan0\" and \"sprPan1\""},
    {"balance with weights that cannot be split", "balance",
     "  object sprPan0 sprite\n  end\n  object sprPan1 sprite\n  end\n"
     "  object sprWeight1 sprite\n    prop _fWeight 1\n  end\n  object sprWeight2 sprite\n    prop _fWeight "
     "2\n  end\n",
     "the weights cannot be split into two equal halves"},
    {"cards without their number", "cards", "", "no \"_iNumCard\""},
    {"a time limit that is no number", "cards", "  prop _iTimeMinut soon\n  prop _iNumCard 2\n",
     "\"_iTimeMinut\" is \"soon\", no number"},
    {"a time limit beyond reason", "cards", "  prop _iTimeMinut 100000\n  prop _iNumCard 2\n",
     "\"_iTimeMinut\" is \"100000\", outside 0..600"},
};

// Adds nothing to the archive fixture; it gives these tests their own group name.
class LevelRefusal : public ArchiveFolder {};

} // namespace

TEST_F(LevelRefusal, EachKindNamesWhatItsDataLacks) {
  KivoDebugOutput::Capture quiet;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Wraps the body into a whole one-object archive. For "dusk" the body is empty, and the root
    // is left with its quad and "prop type_game dusk" alone.
    const std::string description = std::string("layout Level_1_1_1\nobject Level_1_1_1 object\n") +
                                    "  quad 0 0 680 0 680 600 0 600\n  prop type_game " + c.kind + "\n" +
                                    c.body + "end\n";
    // The archive of the preceding row is closed before the new one is installed, so that
    // LoadScene reads this row's description.
    CloseDataArchive();
    Install(description);
    ASSERT_TRUE(LoadScene("Level_1_1_1", mScene));
    Scene hud;
    std::unique_ptr<cObjMiniBase> game = CreateMiniGame(c.kind);
    ASSERT_NE(game, nullptr);
    game->Load(&mScene, &hud);
    // An ASSERT ends the whole test, so the rows after a level that is wrongly accepted are not
    // run. A wrong message below is only recorded and the loop goes on.
    ASSERT_TRUE(game->Refused());
    // A level can give several reasons; joining them lets the expected one stand anywhere and
    // prints them together on failure.
    std::string all;
    for (const std::string& why : game->refusals) {
      all += why + "\n";
    }
    EXPECT_NE(all.find(c.refusal), std::string::npos) << all;
    // The game was loaded from the scene's objects, so it goes before they are deleted. The scene
    // must be emptied here for the next row to load into it.
    game.reset();
    DeleteScene(mScene);
  }
}

TEST(LevelNumbers, OnlyWholeNumbersInRangeAreTaken) {
  const struct {
    const char* text;
    // Chooses the parser: true for ParseLevelInt, false for ParseLevelFloat. The field after it is
    // the expected return value.
    bool integer;
    bool read;
  } cases[] = {
      {"12", true, true},
      {" 12 ", true, true},
      {"-3", true, true},
      {"12abc", true, false},
      {"", true, false},
      {"1.5", true, false},
      {"99999999999999999999", true, false},
      {"1.5", false, true},
      {"-0.25", false, true},
      {"nan", false, false},
      {"1e999", false, false},
      {"x", false, false},
  };
  // "1.5" appears twice, refused as an integer and taken as a float. The twenty nines exceed the
  // largest long long, about 9.2e18, and 1e999 exceeds the largest double, about 1.8e308. Blanks
  // around a number are accepted, letters after it are not.
  for (const auto& c : cases) {
    long long n = 0;
    double d = 0;
    EXPECT_EQ(c.integer ? ParseLevelInt(c.text, n) : ParseLevelFloat(c.text, d), c.read) << c.text;
  }
}
