// The tutorial overlay on its own over the test level's objects: which presses reach the level,
// the held game step, panels and arrows, level events, the timer, the skip button and damaged
// scripts.
#include "JourneyFixture.h"

#include "game/CMenuTutor.h"
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/DataArchive.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjButton.h"
#include "scene/sObjText.h"
#include "scene/TextTable.h"

#include <cmath>
#include <memory>

namespace {

class Tutorial : public Journey {
protected:
  // The overlay runs here without a level screen: the scene is loaded straight from the archive,
  // and time passes for the tutorial only when a test calls its Update.
  void SetUp() override {
    Journey::SetUp();
    ToMainMenu();
    ASSERT_TRUE(LoadScene("Level_1_1_1", levelScene));
  }
  void TearDown() override {
    // The tutorial holds a pointer to levelScene, so it is destroyed before the scene's objects
    // are deleted.
    tutor.reset();
    DeleteScene(levelScene);
    Journey::TearDown();
  }
  // Writes the script, builds a fresh tutorial and starts it, which runs the script up to its
  // first wait, so tests can check panels and arrows right away. A second call destroys the
  // tutorial of the first, and references returned earlier must not be used after it.
  Kivo::CMenuTutor& Run(const std::string& script) {
    WriteData("data/tutorial/tut_1_1_1.txt", script);
    tutor = std::make_unique<Kivo::CMenuTutor>("mnTutor");
    tutor->AttachToLevel(&levelScene);
    tutor->Start();
    return *tutor;
  }
  // The marker text tells a hidden panel from a visible one with no text.
  std::string PanelText() const { return tutor->text->visible ? tutor->text->text : "<hidden>"; }

  Scene levelScene;
  std::unique_ptr<Kivo::CMenuTutor> tutor;
};

constexpr int kLeft = 1;
// A double press arrives with a code of its own, so a check for a left press has to accept both 1
// and 2.
constexpr int kLeftDouble = 2;
constexpr int kRight = -1;

} // namespace

TEST_F(Tutorial, AClickWaitTakesOnlyALeftPressInsideItsAreaAndHoldsTheGameMeanwhile) {
  // Everything before the click wait runs inside Start. The area and the hold belong to that step
  // and are gone once the second panel is up.
  Kivo::CMenuTutor& t = Run("show(\"tut_1\", 400, 140)\n"
                            "arrow_show(150, 250, 90)\n"
                            "rect_strict(\"card0\")\n"
                            "block_quant()\n"
                            "wait_event_click_left()\n"
                            "show(\"tut_2\", 400, 140)\n"
                            "wait_event_btn_pressed(\"ok\")\n");
  EXPECT_EQ(PanelText(), GetText("tut_1"));
  EXPECT_FLOAT_EQ(t.back->center.x, 400.0f);
  EXPECT_FLOAT_EQ(t.back->center.y, 140.0f);
  EXPECT_FALSE(t.okButton->visible);
  EXPECT_TRUE(t.arrows[0]->visible);
  EXPECT_FLOAT_EQ(t.arrows[0]->center.x, 150.0f);
  EXPECT_TRUE(t.IsInputBlocked());

  struct Press {
    int x, y, code;
    bool reaches;
  };
  // card0 covers 100 to 200 across and 300 to 400 down. The first press is inside it but with the
  // right button, the second is on card1 and the third is on neither card; each must be refused
  // and leave the wait armed.
  for (const Press& p :
       {Press{150, 350, kRight, false}, Press{550, 350, kLeft, false}, Press{700, 100, kLeft, false}}) {
    EXPECT_EQ(t.FilterMouseDown(p.x, p.y, p.code), p.reaches) << p.x << "," << p.y << " " << p.code;
    EXPECT_TRUE(t.waitingLeftClick);
  }
  // An accepted press does two things in this one call: it is let through to the level and it
  // resumes the script, so the next panel is up without an Update.
  EXPECT_TRUE(t.FilterMouseDown(150, 350, kLeftDouble)) << "a double click counts as a left click";
  EXPECT_EQ(PanelText(), GetText("tut_2"));
  EXPECT_FALSE(t.arrows[0]->visible) << "a new panel hides the arrows";
  EXPECT_FALSE(t.IsInputBlocked()) << "the hold lasts one step";
  EXPECT_TRUE(t.okButton->visible);

  // Only the panel's button goes on; no area is in use, so the level gets nothing.
  EXPECT_FALSE(t.FilterMouseDown(150, 350, kLeft));
  // This name merely begins like that of the skip button, so it shows that names are compared in
  // full.
  t.OnButtonPressed("btnNextMenuX");
  EXPECT_FALSE(t.finished);
  t.OnButtonPressed("ok");
  EXPECT_TRUE(t.finished);
  EXPECT_FALSE(FindObject(t.scene, "btnNextMenu")->visible);
  // A finished tutorial lets presses through with either button and at any place, even outside the
  // former area.
  EXPECT_TRUE(t.FilterMouseDown(700, 100, kRight));
}

TEST_F(Tutorial, ArrowsAreReusedInOrderAndKeepTheirTurnAcrossPanels) {
  // There are three arrows, so the fourth arrow_show has none left to take. The timer step has an
  // area of its own, which the second panel has to give up.
  Kivo::CMenuTutor& t = Run("show(\"tut_1\", 400, 140)\n"
                            "arrow_show(100, 100, 90)\n"
                            "arrow_show(200, 200, 0)\n"
                            "arrow_show(300, 300, 0)\n"
                            "arrow_show(400, 400, 0)\n"
                            "rect_strict_vert(0, 0, 10, 0, 10, 10, 0, 10)\n"
                            "wait_event_time(0.1)\n"
                            "show(\"tut_2\", 400, 140)\n"
                            "arrow_show(500, 500, 90)\n"
                            "wait_event_click_right()\n");
  const sObj& first = *t.arrows[0];
  // The vector from corner 0 to corner 1 is the arrow's top edge, 64 long. Unturned it would be
  // (64, 0); a quarter turn makes it (0, 64) or (0, -64), hence the absolute value below.
  const sVector2 edge{first.quad.corners[1].x - first.quad.corners[0].x,
                      first.quad.corners[1].y - first.quad.corners[0].y};
  EXPECT_NEAR(edge.x, 0.0f, 0.01f) << "turned a quarter: the top edge stands upright";
  EXPECT_NEAR(std::fabs(edge.y), 64.0f, 0.01f);
  EXPECT_TRUE(t.arrows[1]->visible);
  EXPECT_TRUE(t.arrows[2]->visible);
  EXPECT_FLOAT_EQ(t.arrows[2]->center.x, 300.0f) << "a fourth arrow finds none free";
  EXPECT_TRUE(t.FilterMouseDown(5, 5, kLeft))
      << "while the timer runs, a press inside the step's area reaches the level";
  EXPECT_FALSE(t.FilterMouseDown(50, 50, kLeft));

  // Nine updates make 90 ms, just short of the 0.1 s, so the first panel must still stand.
  for (int i = 0; i < 9; ++i) {
    t.Update();
  }
  EXPECT_EQ(PanelText(), GetText("tut_1"));
  // The tenth update completes the 100 ms; the one after it leaves room for the script to resume.
  t.Update();
  t.Update();
  EXPECT_EQ(PanelText(), GetText("tut_2")) << "0.1 s of 10 ms steps";
  // The new panel has hidden all the arrows, so the search for a free one starts again at the
  // first, and the second stays hidden.
  EXPECT_TRUE(t.arrows[0]->visible);
  EXPECT_FLOAT_EQ(t.arrows[0]->center.x, 500.0f);
  EXPECT_FALSE(t.arrows[1]->visible);
  // This arrow already stands at 90 degrees and is asked for 90 again. If the angle were added to
  // the old one, it would reach 180 and the edge would lie flat, with y near 0 instead of 64.
  const sVector2 again{first.quad.corners[1].x - first.quad.corners[0].x,
                       first.quad.corners[1].y - first.quad.corners[0].y};
  EXPECT_NEAR(again.x, edge.x, 0.01f) << "the same angle turns it no further";
  EXPECT_NEAR(again.y, edge.y, 0.01f);
  // The right button is what this step waits for, so the press is refused for lack of an area, not
  // for its button.
  EXPECT_FALSE(t.FilterMouseDown(5, 5, kRight)) << "the area of the previous step is free again";
}

TEST_F(Tutorial, LevelEventsJumpToTheirLabels) {
  // Wait lines in a row form one wait: both events are registered before the script stops, and
  // whichever comes first chooses the label.
  Kivo::CMenuTutor& t = Run("wait_event(\"found\", \"got\")\n"
                            "wait_event(\"missed\", \"lost\")\n"
                            "got:\n"
                            "show(\"tut_2\", 400, 140)\n"
                            "wait_event(\"again\", \"lost\")\n"
                            "lost:\n"
                            "show(\"tut_1\", 200, 100)\n"
                            "wait_event_btn_pressed(\"ok\")\n");
  EXPECT_EQ(PanelText(), "<hidden>");
  EXPECT_TRUE(t.waitingLevelEvent);
  t.OnLevelEvent("unknown");
  EXPECT_EQ(PanelText(), "<hidden>") << "an event not awaited leaves the wait armed";
  t.OnLevelEvent("found");
  EXPECT_EQ(PanelText(), GetText("tut_2"));
  t.OnLevelEvent("missed");
  EXPECT_EQ(PanelText(), GetText("tut_1")) << "an event registered by an earlier step still jumps";
  EXPECT_FLOAT_EQ(t.back->center.x, 200.0f);
  // "found" is still registered from the first step, but a button wait takes no events, so the
  // script does not jump back to "got".
  t.OnLevelEvent("found");
  EXPECT_EQ(PanelText(), GetText("tut_1")) << "no event is awaited while the button is";
}

TEST_F(Tutorial, TheSkipButtonEndsTheTutorialForGood) {
  Kivo::CMenuTutor& t = Run("show(\"tut_1\", 400, 140)\n"
                            "rect_strict(\"card1\")\n"
                            "block_quant()\n"
                            "wait_event_click_left()\n");
  sObj* skip = FindObject(t.scene, "btnNextMenu");
  ASSERT_TRUE(skip->visible);
  EXPECT_FALSE(t.FilterMouseDown(735, 438, kLeft)) << "a press on the skip button is the overlay's";
  t.OnButtonPressed("btnNextMenu");
  EXPECT_TRUE(t.finished);
  EXPECT_FALSE(skip->visible);
  EXPECT_FALSE(t.back->visible);
  EXPECT_FALSE(t.IsInputBlocked());
  // This point lies on card0, outside the area framed on card1, so it would have been refused
  // before the skip.
  EXPECT_TRUE(t.FilterMouseDown(150, 350, kLeft));
  // Neither a late event nor an update may start the script again.
  t.OnLevelEvent("anything");
  t.Update();
  EXPECT_TRUE(t.finished);
}

TEST_F(Tutorial, NoScriptMeansNoTutorialAndDamagedLinesAreReported) {
  RemoveData("data/tutorial/tut_1_1_1.txt");
  // Run would write a script, so the tutorial is built by hand here.
  tutor = std::make_unique<Kivo::CMenuTutor>("mnTutor");
  tutor->AttachToLevel(&levelScene);
  tutor->Start();
  EXPECT_TRUE(tutor->finished);
  EXPECT_FALSE(FindObject(tutor->scene, "btnNextMenu")->visible);
  EXPECT_TRUE(tutor->FilterMouseDown(400, 300, kLeft));

  KivoDebugOutput::Capture capture;
  // The first five lines are an unknown command, a missing argument, a word in place of a number,
  // an unknown object and an unknown label. Each is passed over, and the script still gets to its
  // click wait.
  Kivo::CMenuTutor& t = Run("frobnicate(1)\n"
                            "show(400)\n"
                            "arrow_show(\"x\")\n"
                            "rect_strict(\"nothing\")\n"
                            "goto(\"nowhere\")\n"
                            "wait_event_click_left()\n"
                            "wait_event(\"found\", \"end\")\n"
                            "end:\n");
  EXPECT_NE(capture.Text().find("frobnicate"), std::string::npos) << capture.Text();
  EXPECT_NE(capture.Text().find("nothing"), std::string::npos) << capture.Text();
  EXPECT_TRUE(t.waitingLeftClick);
  // The area named an unknown object and was never set, so even a left press on card0 is refused
  // and the wait goes on.
  EXPECT_FALSE(t.FilterMouseDown(150, 350, kLeft)) << "no area in use: nothing reaches the level";
  // The panel's button does not answer a click wait; each wait ends only by its own kind of input.
  t.OnButtonPressed("ok");
  EXPECT_TRUE(t.waitingLeftClick);

  // A wait for events on the last line still waits.
  Kivo::CMenuTutor& last = Run("wait_event(\"found\", \"done\")\n");
  EXPECT_FALSE(last.finished);
  last.OnLevelEvent("found");
  EXPECT_TRUE(last.finished) << "an unknown label changes nothing, and the script has ended";
}

TEST_F(Tutorial, AScriptThatJumpsBackWithoutWaitingIsEnded) {
  // The whole loop runs inside Start, so capturing has to begin before Run.
  KivoDebugOutput::Capture capture;
  // No line between the label and the jump waits, so Start would never return if the tutorial did
  // not give up and finish by itself.
  Kivo::CMenuTutor& t = Run("again:\n"
                            "show(\"tut_1\", 400, 140)\n"
                            "goto(\"again\")\n");
  EXPECT_TRUE(t.finished);
  EXPECT_NE(capture.Text().find("runs on without waiting"), std::string::npos) << capture.Text();
  EXPECT_TRUE(t.FilterMouseDown(400, 300, kLeft));
}
