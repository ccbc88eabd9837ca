// A run of the program's application recorded on the headless host and played back: the replay
// goes through the same updates, draws the same random numbers and ends on the same screen.
#include "DemoSession.h"

#include "framework/Common.h"
#include "framework/DemoFile.h"
#include "framework/Dialog.h"
#include "framework/DialogButton.h"
#include "program/testscreen/TestApp.h"
#include "program/testscreen/TestScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// XDG_DATA_HOME has to be set before the tests run, since the string is built straight from what
// getenv returns.
std::string ReplayDemoPath(const char* name) {
  return std::string(std::getenv("XDG_DATA_HOME")) + "/" + name;
}

// Opens the dialog, closes it with its OK, types, scrolls and moves about, then closes the window.
void TestScreenSession(TestApp& app, int update) {
  const Kivo::Rect& button = TestScreen::kButtonRect;
  switch (update) {
  case 20:
    PostMessageA(app.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
    PostMessageA(app.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(131, 69)); // a short step
    PostMessageA(app.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(131, 69)); // no step at all
    break;
  case 45: // more than 15 updates after the last event: skips bridge the gap
    // The click goes to the middle of the button, worked out from the rectangle the screen itself
    // uses, so moving the button does not break the script.
    DemoTest::PostClick(app.hwnd, button.mX + button.mWidth / 2, button.mY + button.mHeight / 2);
    break;
  case 70:
    // Both pointers are checked because the dialog exists only if the click of update 45 opened
    // it; without it the script simply goes on to its later steps.
    if (Kivo::Dialog* dialog = app.GetDialog(TestScreen::kDialogId);
        dialog != nullptr && dialog->mFirstButton != nullptr) {
      Kivo::DialogButton* ok = dialog->mFirstButton;
      DemoTest::PostClick(app.hwnd, ok->mX + ok->mWidth / 2, ok->mY + ok->mHeight / 2);
    }
    break;
  case 90:
    DemoTest::PostKey(app.hwnd, 'A', 'a');
    // The wheel distance travels in the high word: -240 is two notches of 120 towards the user,
    // and the cast to WORD keeps its 16 bits (65296), which the receiver reads back as signed.
    PostMessageA(app.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), MAKELPARAM(300, 300));
    PostMessageA(app.hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(300, 300));
    PostMessageA(app.hwnd, WM_RBUTTONUP, 0, MAKELPARAM(300, 300));
    break;
  case 130:
    PostMessageA(app.hwnd, WM_CLOSE, 0, 0);
    break;
  default:
    break;
  }
}

TEST(Replay, ARecordedRunOfTheTestScreenPlaysBackToTheSameState) {
  const std::string file = ReplayDemoPath("session.dmo");
  bool dialogSeen = false;
  auto script = [&](TestApp& app, int update) {
    // Looked up on each update and latched, because the script closes the dialog again at update
    // 70 and a check after the run would find nothing.
    dialogSeen = dialogSeen || app.GetDialog(TestScreen::kDialogId) != nullptr;
    TestScreenSession(app, update);
  };
  DemoTest::Outcome recorded = DemoTest::DemoSession<TestApp>::Record(file, script);
  ASSERT_TRUE(recorded.initialized);
  EXPECT_TRUE(dialogSeen) << "the scripted click reached the button";
  // The close is posted at update 130, so a run that ended sooner did not follow the whole script.
  EXPECT_GE(recorded.updates, 130);
  EXPECT_LT(recorded.updates, 3000) << "the close ended the recorded run";
  ASSERT_EQ(_access(file.c_str(), 0), 0);

  // The player's own settings differ from the recorder's; the replay leaves them as they are.
  Kivo::KivoAppBase settings;
  settings.registryKey = "Kivo";
  ASSERT_TRUE(settings.WriteRegistryInteger("SfxVolume", 33));
  // The mark is read after the recording and before the replay, so the later comparison needs no
  // assumption about which value a finished recording leaves.
  int inProgress = -1;
  ASSERT_TRUE(settings.ReadRegistryInteger("InProgress", &inProgress));

  DemoTest::Outcome played = DemoTest::DemoSession<TestApp>::Play(file);
  ASSERT_TRUE(played.initialized);
  EXPECT_FALSE(played.playbackBroken) << played.brokenReason;
  int value = -1;
  EXPECT_TRUE(settings.ReadRegistryInteger("SfxVolume", &value));
  EXPECT_EQ(value, 33);
  EXPECT_TRUE(settings.ReadRegistryInteger("InProgress", &value));
  EXPECT_EQ(value, inProgress) << "not even the run's in-progress mark";
  EXPECT_EQ(played.updates, recorded.updates);
  EXPECT_EQ(played.randoms, recorded.randoms);
  ASSERT_EQ(played.width, recorded.width);
  ASSERT_EQ(played.height, recorded.height);
  // Two empty pixel vectors would compare equal, so the recording must have caught a frame before
  // the comparison below means anything.
  ASSERT_FALSE(recorded.pixels.empty());
  EXPECT_TRUE(played.pixels == recorded.pixels) << "the last frame differs";
}

// The recording with an unknown command in place of its first event at or after `update`; the
// update of the last event left whole, or -1.
int DamageFrom(const std::string& file, int update) {
  std::vector<std::uint8_t> bytes;
  {
    // The inner block closes the input stream before the same path is opened again for writing.
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  Kivo::DemoFileContents contents;
  std::string error;
  if (!Kivo::ParseDemoFile(bytes.data(), bytes.size(), "", contents, error)) {
    return -1;
  }
  Kivo::Buffer stream;
  stream.PutBytes(contents.stream.data(), static_cast<int>(contents.stream.size()));
  int at = 0;
  int cut = -1;
  int lastWhole = 0;
  while (!Kivo::DemoStreamAtEnd(stream)) {
    // The position is taken before the header is read, so that a cut drops the event whole. Deltas
    // add up to the update of each event: with `update` 60 and events at 45, 58 and 71, the cut is
    // where the third begins and 58 is returned.
    const int start = stream.ReadBitPos();
    Kivo::DemoHeader header;
    Kivo::DemoPayload payload;
    if (!Kivo::ReadDemoHeader(stream, header, error) ||
        !Kivo::ReadDemoPayload(stream, header, payload, error)) {
      return -1;
    }
    at += header.delta;
    if (at >= update) {
      cut = start;
      break;
    }
    lastWhole = at;
  }
  // With no event that late there is nothing to replace, and the file stays as it was recorded.
  if (cut < 0) {
    return -1;
  }
  Kivo::Buffer damaged;
  // The search has moved the read position, so it goes back to the start; the copy then runs bit
  // by bit, because an event need not begin on a byte boundary.
  stream.Rewind();
  for (int i = 0; i < cut; ++i) {
    damaged.PutBits(stream.GetBits(1, false), 1);
  }
  damaged.PutBits(0, 4);
  damaged.PutBits(0, 1);
  damaged.PutBits(13, 5);
  // Seed, version and total updates are carried over, so the stream is the part that differs: the
  // header still gives the length of the full run.
  std::vector<std::uint8_t> out =
      Kivo::WriteDemoFile(contents.seed, contents.productVersion, {}, contents.totalUpdates, damaged);
  std::ofstream write(file, std::ios::binary | std::ios::trunc);
  write.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return lastWhole;
}

TEST(Replay, ADamagedRecordingStopsThePlaybackWithAMessageWhereTheDamageIs) {
  const std::string file = ReplayDemoPath("damaged.dmo");
  DemoTest::Outcome recorded = DemoTest::DemoSession<TestApp>::Record(file, TestScreenSession);
  ASSERT_TRUE(recorded.initialized);
  // Update 60 lies between the click on the button at 45 and the click on the dialog's OK at 70,
  // so the damage falls while the dialog is open.
  const int lastWhole = DamageFrom(file, 60);
  ASSERT_GE(lastWhole, 45) << "the click is before the damage";

  DemoTest::Outcome played = DemoTest::DemoSession<TestApp>::Play(file);
  ASSERT_TRUE(played.initialized);
  EXPECT_TRUE(played.playbackBroken);
  EXPECT_EQ(played.brokenReason, "the recording holds an unknown command (13)");
  EXPECT_EQ(played.updates, lastWhole) << "the replay stops at the last whole event";
  // This has to hold before std::equal runs, since that form reads as many recorded numbers as the
  // replay has and does not check the recording's own end.
  ASSERT_LE(played.randoms.size(), recorded.randoms.size());
  EXPECT_TRUE(std::equal(played.randoms.begin(), played.randoms.end(), recorded.randoms.begin()))
      << "up to the damage the replay is the recorded run";
}

} // namespace
