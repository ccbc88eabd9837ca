// The story scene before a level: the demo scene's script with its two characters, speech lines
// one click at a time, the skip button, damaged scripts, and the ways straight to the level or
// back to the main menu.
#include "JourneyFixture.h"

#include "framework/WidgetManager.h"
#include "game/CFade.h"
#include "game/CMenuDialogs.h"
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/DataArchive.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjBaloon.h"
#include "scene/sObjSprite.h"
#include "scene/TextTable.h"

namespace {

// The balloon's text once it shows, or "" while it is hidden.
std::string Said(const Kivo::PersonageSlot& slot) {
  // A missing balloon, a hidden one and a shown one with an empty text all give the same result.
  if (slot.balloon == nullptr || !slot.balloon->shown) {
    return "";
  }
  return slot.balloon->text;
}

// Corner 0 is the top left and corner 1 the top right of an unmirrored quad, so mirroring swaps
// their sides: x values of 100 and 200 are normal, 200 and 100 are mirrored.
bool Mirrored(const sObj& object) {
  return object.quad.corners[0].x > object.quad.corners[1].x;
}

class StoryScreen : public Journey {
protected:
  // From the main menu to the story screen, with the fade over.
  Kivo::CMenuDialogs* OpenStory() {
    app->FadeToScreen(Kivo::kScreenStory, Kivo::kScreenMainMenu, 0);
    Step(51);
    // The result is null if another screen stands there, so callers assert it before use.
    return dynamic_cast<Kivo::CMenuDialogs*>(app->ScreenAt(Kivo::kScreenStory));
  }
  // Steps until the story screen is gone and the fader rests.
  void ToLevel() {
    // Both conditions are needed, since the fader can still be busy after the screen has gone. The
    // limit of 200 steps keeps a stuck scene from hanging the run; nothing is asserted here, so
    // callers check which screen they reached.
    for (int i = 0;
         i < 200 && (app->ScreenAt(Kivo::kScreenStory) != nullptr || app->fader->state != Kivo::Idle); ++i) {
      Step();
    }
  }
};

} // namespace

TEST_F(StoryScreen, TheDemoSceneSpeaksLineByLineThenTheLevelTakesOver) {
  ToMainMenu();
  Kivo::CMenuDialogs* story = OpenStory();
  ASSERT_NE(story, nullptr);
  ASSERT_FALSE(story->finished);
  ASSERT_NE(Level(), nullptr) << "the level is built before the scene plays";
  EXPECT_EQ(Level()->mManager, nullptr) << "and shown only at the end";

  // These references point into the story screen's slots, so they must not be read once ToLevel
  // has seen that screen go.
  Kivo::PersonageSlot& mira = story->slots[0];
  Kivo::PersonageSlot& tobin = story->slots[1];
  EXPECT_EQ(mira.name, "heroine");
  EXPECT_EQ(tobin.name, "keeper");
  EXPECT_EQ(story->FindPersonage("pers2"), nullptr) << "a renamed slot is found by its new name only";
  EXPECT_EQ(mira.body->image, GetResImage("heroine_body"));
  // A head picture is named from the slot's name, "_head_" and the speech line's suffix. Without a
  // suffix the name ends in the underscore; with "smile" it becomes "heroine_head_smile".
  EXPECT_EQ(tobin.head->image, GetResImage("keeper_head_"));
  EXPECT_FALSE(Mirrored(*mira.body));
  EXPECT_TRUE(Mirrored(*tobin.body));
  EXPECT_TRUE(Mirrored(*tobin.head));
  // The head stands on the middle of the body's top edge, moved by its offset.
  const sQuad& body = mira.body->quad;
  const sQuad& head = mira.head->quad;
  // Corners 0 and 2 are opposite, so their mean is the head's center. The offset checked here is 0
  // across and 50 up.
  EXPECT_FLOAT_EQ((head.corners[0].x + head.corners[2].x) / 2, (body.corners[0].x + body.corners[1].x) / 2);
  EXPECT_FLOAT_EQ((head.corners[0].y + head.corners[2].y) / 2, body.corners[0].y - 50);
  EXPECT_TRUE(story->waitingTimer);

  // The scene opens with a timed wait, so the steps have to outlast the timer and then give the
  // balloon time to show.
  Step(80);
  EXPECT_EQ(Said(tobin), GetDialogText("intro_1"));
  EXPECT_EQ(Said(mira), "");
  EXPECT_TRUE(story->waitingClick);

  Click(400, 300, 2); // any button continues
  Step(30);
  EXPECT_EQ(Said(tobin), "") << "every balloon hides before the next line";
  EXPECT_EQ(Said(mira), GetDialogText("intro_2"));
  EXPECT_EQ(mira.head->image, GetResImage("heroine_head_smile")) << "the head of the speech line's suffix";

  Click(400, 300);
  Step(30);
  EXPECT_EQ(Said(tobin), GetDialogText("intro_3"));
  EXPECT_FLOAT_EQ(tobin.body->center.x, 560.0f) << "moved before speaking";
  EXPECT_EQ(app->ScreenAt(Kivo::kScreenStory), story);

  Click(400, 300);
  // No step comes between the click and this check: the press itself runs the script to its end
  // and adds the level.
  ASSERT_TRUE(story->finished);
  EXPECT_NE(Level()->mManager, nullptr) << "the level is added behind everything";
  ToLevel();
  EXPECT_EQ(ShownScreen(), Kivo::kScreenLevel);
  // The focus has to move along with the screen, so that it does not stay with a story that is
  // gone.
  EXPECT_EQ(app->widgetManager->mFocusWidget, static_cast<Kivo::Widget*>(Level()));
}

TEST_F(StoryScreen, TheSkipButtonLeavesAWaitingLineForTheLevel) {
  ToMainMenu();
  Kivo::CMenuDialogs* story = OpenStory();
  ASSERT_NE(story, nullptr);
  Step(60);
  ASSERT_TRUE(story->waitingClick);
  // The scene has three lines and a press elsewhere would only bring the next one, so reaching the
  // level after this single press shows that the rest was dropped.
  Click(730, 570); // "btnNextMenu"
  Step();
  ToLevel();
  EXPECT_EQ(app->ScreenAt(Kivo::kScreenStory), nullptr);
  EXPECT_EQ(ShownScreen(), Kivo::kScreenLevel);
}

TEST_F(StoryScreen, DamagedLinesAreReportedAndTheSceneGoesOn) {
  // The script has to be in place before the story opens. Its speech lines and the timer are the
  // stops that the calls below step through one by one; the faulty commands between them must not
  // stop the scene.
  WriteData("data/dialogs/dlg_1_1_1.dtxt", "pers1=intro_1\n"
                                           "pers2_sad=intro_2\n"
                                           "wait_time(0)\n"
                                           "nobody=intro_3\n"
                                           "pers1=no_such_text\n"
                                           "personage(\"pers3\", \"keeper\", 0, -50, \"\", 1)\n"
                                           "personage(\"keeper\", \"keeper\", 0, -50, \"\", 1)\n"
                                           "fly(\"away\")\n"
                                           "center(\"nobody\", 1, 2)\n"
                                           "center(\"keeper\", oops)\n"
                                           "pers3=intro_1\n");
  ToMainMenu();
  KivoDebugOutput::Capture capture;
  Kivo::CMenuDialogs* story = OpenStory();
  ASSERT_NE(story, nullptr);
  // The scene has not yet come to this line, so unknown commands are reported when the script is
  // loaded, while unknown names are reported only when their line runs.
  EXPECT_NE(capture.Text().find("fly"), std::string::npos)
      << "the unknown command is reported: " << capture.Text();
  Kivo::PersonageSlot* slots = story->slots;
  EXPECT_TRUE(story->waitingClick) << "a first speech line shows at once";
  Step(30);
  EXPECT_EQ(Said(slots[0]), GetDialogText("intro_1"));
  EXPECT_EQ(slots[0].head->image, nullptr) << "no picture \"pers1_head_\": the head keeps its own";

  story->OnBackgroundMouseDown(0, 0, 1);
  Step(30);
  EXPECT_EQ(Said(slots[1]), GetDialogText("intro_2")) << "the name is cut at its last \"_\"";

  story->OnBackgroundMouseDown(0, 0, 1);
  EXPECT_TRUE(story->waitingTimer);
  EXPECT_FALSE(story->waitingClick);
  Step(); // a timer of 0 s does not run: the next update resumes
  EXPECT_NE(capture.Text().find("no personage named nobody"), std::string::npos) << capture.Text();
  // The line of the unknown speaker is reported but still waits for a click, which is why the next
  // press leads to the missing text and not past it.
  EXPECT_TRUE(story->waitingClick);

  story->OnBackgroundMouseDown(0, 0, 1);
  EXPECT_NE(capture.Text().find("no dialog text for the key no_such_text"), std::string::npos)
      << capture.Text();
  Step(30);
  EXPECT_EQ(Said(slots[0]), "") << "an empty text for a missing key";

  story->OnBackgroundMouseDown(0, 0, 1);
  EXPECT_EQ(slots[2].name, "keeper");
  // The first call renames "pers3" to "keeper", so the second finds the same slot under its new
  // name. Each call passes 1 to flip it: false, true, false.
  EXPECT_FALSE(slots[2].mirrored) << "the second mirror argument flips the first back";
  EXPECT_FALSE(Mirrored(*slots[2].body));
  EXPECT_EQ(slots[2].body->image, GetResImage("keeper_body"));
  EXPECT_NE(capture.Text().find("no personage named pers3"), std::string::npos)
      << "renamed: " << capture.Text();
  // As with "nobody" above, the line for the old name shows nothing but holds the scene until one
  // more press ends it.
  EXPECT_TRUE(story->waitingClick);
  story->OnBackgroundMouseDown(0, 0, 1);
  EXPECT_TRUE(story->finished);
  ToLevel();
  EXPECT_EQ(ShownScreen(), Kivo::kScreenLevel);
}

TEST_F(StoryScreen, WithoutAScriptTheLevelStartsAndWithoutALevelTheMenuReturns) {
  RemoveData("data/dialogs/dlg_1_1_1.dtxt");
  ToMainMenu();
  Kivo::CMenuDialogs* story = OpenStory();
  ASSERT_NE(story, nullptr);
  EXPECT_TRUE(story->finished);
  ToLevel();
  EXPECT_EQ(ShownScreen(), Kivo::kScreenLevel);

  // The fourth place of the first stage has no level in the demo data.
  app->FadeToScreen(Kivo::kScreenMap, Kivo::kScreenLevel, 0);
  StepUntilIdle();
  // This is set after the map has opened, because the map chooses a place itself on opening and
  // would overwrite the value.
  gCurrentProfile->location = 3;
  KivoDebugOutput::Capture capture;
  app->FadeToScreen(Kivo::kScreenStory, Kivo::kScreenMap, 0);
  // The helper waits just for the story to go and the fader to rest, so it also serves where the
  // way leads back to the menu.
  ToLevel();
  EXPECT_EQ(ShownScreen(), Kivo::kScreenMainMenu);
  EXPECT_EQ(Level(), nullptr);
  EXPECT_NE(capture.Text().find("does not exist"), std::string::npos) << capture.Text();
}
