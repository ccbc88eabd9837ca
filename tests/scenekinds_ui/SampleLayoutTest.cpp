// One compiled layout with an object of every interface kind, driven through the application by
// injected clicks, drags and typing: the events the screen hears, in order, and the frame drawn.
#include "UiFixture.h"

#include "scene/sObjButton.h"
#include "scene/sObjCheck.h"
#include "scene/sObjEditBox.h"
#include "scene/sObjListbox.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSlideBar.h"
#include "scene/sObjText.h"
#include "scene/TextTable.h"

namespace {

const char* const kOptions = R"(  object title text
    quad 0 0 400 0 400 60 0 60
    prop _keyText txtTitle
    prop _sFont FONT_TEXT
    prop _iAlign 0
  end
  object play button
    quad 100 100 200 100 200 140 100 140
    prop _keyImg btn
    prop _keyText txtPlay
    prop _sFont FONT_TEXT
  end
  object sound check
    quad 300 100 340 100 340 140 300 140
    prop _keyImg box
  end
  object name editbox
    quad 100 200 300 200 300 230 100 230
    prop _sFont FONT_TEXT
    prop _intNumChar 6
  end
  object players listbox
    quad 100 300 300 300 300 360 100 360
    prop _sFont FONT_TEXT
    prop _keyImgSelector sel
    prop _colObjPress 255
  end
  object stages slidebar
    quad 100 400 700 400 700 500 100 500
    prop _fWidthPic 150
    prop _fHeightPic 80
  end
  object volume progress
    quad 100 520 300 520 300 540 100 540
    prop _keyImg bar
    prop _keyImgBack back
    prop _keyImgCenter knob
    prop _fSpeed 0.05
  end
)";

std::vector<Picture> OptionPictures() {
  return {{"btn", 3, 120, 20, {0x0000C0, 0x00C000, 0xC00000}},
          {"box", 2, 40, 20, {0x606060, 0xE0E000}},
          {"sel", 2, 40, 20, {0x202080, 0x802020}},
          {"stage", 1, 16, 16, {0x40C040}},
          {"bar", 1, 32, 8, {0xF08000}},
          {"back", 1, 32, 8, {0x303030}},
          {"knob", 1, 10, 10, {0xFFFFFF}}};
}

} // namespace

class SampleLayout : public UiApp {
protected:
  void TearDown() override {
    gTexts.clear();
    UiApp::TearDown();
  }
};

TEST_F(SampleLayout, ClicksAndTypingReachEveryKindAndTheFrameShowsTheResult) {
  gTexts = {{"txtTitle", "OPTIONS"}, {"txtPlay", "PLAY"}};
  Load(kOptions, OptionPictures());
  auto* play = Get<sObjButton>("play");
  auto* sound = Get<sObjCheck>("sound");
  auto* name = Get<sObjEditBox>("name");
  auto* players = Get<sObjListbox>("players");
  auto* stages = Get<sObjSlideBar>("stages");
  auto* volume = Get<sObjProgress>("volume");
  auto* title = Get<sObjText>("title");
  ASSERT_TRUE(play && sound && name && players && stages && volume && title);
  EXPECT_EQ(play->caption, "PLAY");
  EXPECT_EQ(title->text, "OPTIONS");
  // What the owning dialog does when it is attached.
  name->SetText("");
  players->AddItem("ANNA");
  players->AddItem("BOB");
  for (const char* stage : {"s0", "s1", "s2", "s3"}) {
    ASSERT_TRUE(stages->AddItem(stage, "stage"));
  }
  stages->maxIndex = 3;
  volume->SetDraggable(true);

  Move(150, 120);
  Click(150, 120);
  Move(320, 120);
  Click(320, 120);
  Move(110, 215);
  Click(110, 215);
  Type("Ivanov1");
  Key(sObjEditBox::kKeyBackspace);
  Move(150, 305);
  Click(150, 305);
  Move(400, 450);
  Click(400, 450);
  Move(201, 530);
  Press(200, 530);
  Move(320, 530);
  Release(320, 530);
  Move(600, 580);

  const std::vector<std::string> events = log.Take();
  ASSERT_GE(events.size(), 6u);
  const std::vector<std::string> first(events.begin(), events.begin() + 5);
  EXPECT_EQ(first, (std::vector<std::string>{"button play", "check sound 1", "list players ANNA",
                                             "slide stages s1 1", events[4]}));
  EXPECT_EQ(events[4].rfind("value volume 0.4", 0), 0u) << events[4];
  EXPECT_EQ(events.back(), "value volume 1.000");
  EXPECT_STREQ(name->GetText(), "Ivano");
  EXPECT_STREQ(players->GetSelectedText(), "ANNA");
  EXPECT_EQ(volume->GetValue(), 1.0f);

  RunUpdates(60);
  Frame();
  // Button back to normal after the pointer left, check box checked.
  std::vector<DrawnQuad> button = QuadsAt(100, 100, 200, 140);
  ASSERT_EQ(button.size(), 1u);
  EXPECT_EQ(ColumnShown(button[0], 120, 3), 1);
  std::vector<DrawnQuad> box = QuadsAt(300, 100, 340, 140);
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(ColumnShown(box[0], 40, 2), 2);
  // The caption "PLAY" centred on the button: 4 blocks from x 134.
  const int block = kBlockWidth * kBlockHeight;
  EXPECT_EQ(Count(134, 100, 32, 40, 0xFFFFFF), 4 * block);
  // The title "OPTIONS" centred in its 400-pixel box.
  EXPECT_EQ(Count(200 - 28, 0, 56, 20, 0xFFFFFF), 7 * block);
  // "Ivano" and the caret after it.
  EXPECT_EQ(Count(100, 200, 200, 30, 0xFFFFFF), 5 * block);
  EXPECT_EQ(QuadsAt(140, 200, 143, 230).size(), 1u);
  // The chosen player on the selector's second cel, in the selected colour.
  std::vector<DrawnQuad> row = QuadsAt(100, 300, 300, 320);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(ColumnShown(row[0], 40, 2), 2);
  EXPECT_EQ(Count(100, 300, 200, 20, 0xFF0000), 4 * block);
  EXPECT_EQ(Count(100, 320, 200, 20, 0xFFFFFF), 3 * block);
  // The chosen stage has grown in place; the bar is full with its knob at the right end.
  EXPECT_EQ(QuadsAt(310, 402, 490, 498).size(), 1u);
  EXPECT_EQ(QuadsAt(100, 520, 300, 540).size(), 2u);
  EXPECT_EQ(QuadsAt(295, 525, 305, 535).size(), 1u);
}
