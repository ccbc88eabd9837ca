// What an application writes into the demo stream while recording, and what it does with the
// stream while playing: timing, mouse events, settings, data blocks, the playback keys, the mute
// switch, damage, and the two playback dialogs.
#include "framework/CrashReport.h"
#include "framework/CrashWindows.h"
#include "framework/DemoDialogs.h"
#include "framework/HttpTransfer.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One decoded event. The stream stores only the distance from the event before, so update holds
// the running sum, which the tests can compare directly.
struct Event {
  int update;
  bool shortForm;
  int command;
  Kivo::DemoPayload payload;
};

// Every event of a recorded stream, with the update it falls on.
std::vector<Event> Events(const Kivo::Buffer& written) {
  // Reads from a copy, so the read position of the caller's buffer does not move. The copy is made
  // in whole bytes, so a few padding bits can follow the last event.
  Kivo::Buffer r;
  r.PutBytes(written.Data(), written.ByteLength());
  std::vector<Event> out;
  int update = 0;
  std::string error;
  while (!Kivo::DemoStreamAtEnd(r)) {
    Kivo::DemoHeader header;
    Event e{};
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
    // vector.
    EXPECT_TRUE(Kivo::ReadDemoHeader(r, header, error) && Kivo::ReadDemoPayload(r, header, e.payload, error))
        << error;
    // A delta counts from the preceding event, skips included: after deltas 0, 15, 15 and 10 the
    // event falls on update 40.
    update += header.delta;
    e.update = update;
    e.shortForm = header.shortForm;
    e.command = header.command;
    out.push_back(e);
  }
  return out;
}

// Plays `stream` from its start in `app`.
void Load(Kivo::KivoAppBase& app, const Kivo::Buffer& stream) {
  // Clear, fill, then rewind, so that reading starts at the first bit of the new stream. The bytes
  // are copied, so the stream passed in can be loaded again.
  app.demoBuffer.Clear();
  app.demoBuffer.PutBytes(stream.Data(), stream.ByteLength());
  app.demoBuffer.Rewind();
  app.recordingDemo = false;
  app.playingDemo = true;
  // The update count and the update of the last event start together at 0, because the first delta
  // is counted from there. demoBroken is not reset, so load into an app whose playback has not
  // broken.
  app.updateCount = 0;
  app.demoLastEventUpdate = 0;
  app.demoNeedHeader = true;
}

MSG Message(UINT message, WPARAM wParam, LPARAM lParam) {
  // The braces zero the window, time and point; a mouse position travels in lParam alone.
  MSG msg{};
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  return msg;
}

TEST(Recording, TimingMouseAndDisplayEventsTakeTheirShortestForm) {
  Kivo::KivoAppBase app;
  app.demoFileName = std::string(std::getenv("XDG_DATA_HOME")) + "/recording.dmo";
  app.recordingDemo = true;
  app.RecordDisplayMode();
  // 4 bits of delta, 1 of form, 5 of command and 16 of payload make 26, which round up to the 4
  // bytes checked next.
  EXPECT_EQ(app.demoBuffer.BitLength(), 26) << "display only: delta, form, command and 16 bits";
  EXPECT_EQ(app.demoBuffer.ByteLength(), 4);

  // A delta has four bits and so reaches 15 at most. Going from update 0 to 40 therefore takes two
  // skips of 15 and a delta of 10 on the first move; the messages after it fall on the same
  // update.
  app.updateCount = 40;
  // The short move holds each step in six signed bits, -32 to 31. From (0, 0) this step of (31,
  // -31) just fits. The WORD cast keeps the low 16 bits of -31, and the event has to give the sign
  // back.
  app.RecordQueuedMessage(Message(WM_MOUSEMOVE, 0, MAKELPARAM(31, static_cast<WORD>(-31))));
  // x goes from 31 to 63, a step of 32, one more than six signed bits can hold, although y does
  // not change.
  app.RecordQueuedMessage(Message(WM_MOUSEMOVE, 0, MAKELPARAM(63, static_cast<WORD>(-31))));
  app.RecordQueuedMessage(Message(WM_LBUTTONDOWN, 0, MAKELPARAM(63, static_cast<WORD>(-31))));
  // The mouse was last at x = 63, so this message yields two events: a short move by 7, then the
  // button.
  app.RecordQueuedMessage(Message(WM_RBUTTONDBLCLK, 0, MAKELPARAM(70, static_cast<WORD>(-31))));
  // The wheel distance sits in the high word in units of 120, so -240 is recorded as -2.
  app.RecordQueuedMessage(Message(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0));
  app.RecordQueuedMessage(Message(WM_CHAR, 'q', 0));
  app.RecordQueuedMessage(Message(WM_TIMER, 100, 0));

  std::vector<Event> events = Events(app.demoBuffer);
  // One display event, two skips, two events for the moves, one for the press, two for the
  // double-click, one for the wheel and one for the character. The timer message adds none.
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(events[0].command, Kivo::DEMO_DISPLAY_MODE);
  for (int i : {1, 2}) {
    EXPECT_EQ(events[i].command, Kivo::DEMO_SKIP) << "40 updates later: 15 + 15 in skips";
    EXPECT_FALSE(events[i].shortForm);
  }
  EXPECT_EQ(events[3].update, 40) << "then the event with delta 10";
  EXPECT_TRUE(events[3].shortForm) << "(31, -31) is a relative move";
  EXPECT_EQ(events[3].payload.x, 31);
  EXPECT_EQ(events[3].payload.y, -31);
  EXPECT_FALSE(events[4].shortForm) << "a step of 32 is an absolute move";
  EXPECT_EQ(events[4].payload.x, 63);
  EXPECT_EQ(events[4].payload.y, -31);
  EXPECT_TRUE(events[5].shortForm && events[5].command == Kivo::DEMO_SHORT_BUTTON)
      << "a press where the mouse is has no move";
  EXPECT_EQ(events[5].payload.value, 1);
  EXPECT_EQ(events[6].command, Kivo::DEMO_SHORT_MOVE);
  EXPECT_EQ(events[7].payload.value, -2);
  EXPECT_TRUE(events[7].payload.flag);
  EXPECT_EQ(events[8].command, Kivo::DEMO_MOUSE_WHEEL);
  EXPECT_EQ(events[8].payload.value, -2);
  EXPECT_EQ(events[9].command, Kivo::DEMO_CHAR);
  EXPECT_EQ(events[9].payload.value, 'q');
  // Switched off while app still exists, so that it is not destroyed as an app in the middle of a
  // recording.
  app.recordingDemo = false;
}

// Message box answers belong to the active host and not to an app, so they can outlast the test
// that set them. Each test of this fixture begins by setting its own.
class Settings : public ::testing::Test {
protected:
  void SetUp() override { Kivo::HeadlessHost::Active()->SetMessageBoxAnswers(""); }
};

TEST_F(Settings, ARecordedRunsSettingsAreReplayedWithoutTouchingTheRegistry) {
  Kivo::KivoAppBase recorder;
  recorder.demoFileName = std::string(std::getenv("XDG_DATA_HOME")) + "/settings.dmo";
  recorder.registryKey = "DemoSettings";
  // Written before recording starts, so it is in the registry but adds no event; the four events
  // counted below come from the calls after recordingDemo is set.
  ASSERT_TRUE(recorder.WriteRegistryInteger("MusicVolume", 70));
  recorder.recordingDemo = true;
  int value = 0;
  EXPECT_TRUE(recorder.ReadRegistryInteger("MusicVolume", &value));
  // A failed read is recorded too, as an event whose flag is false. Without it the replay could
  // not repeat the failure, and later reads would take the wrong event.
  EXPECT_FALSE(recorder.ReadRegistryInteger("Missing", &value));
  EXPECT_TRUE(recorder.WriteRegistryInteger("SfxVolume", 30));
  std::string verdict = "Too slow";
  recorder.DemoExchangeString(verdict);
  recorder.recordingDemo = false;
  std::vector<Event> events = Events(recorder.demoBuffer);
  ASSERT_EQ(events.size(), 4u);
  // The value is stored as the four raw bytes of the integer, lowest first.
  EXPECT_EQ(events[0].payload.bytes, (std::vector<std::uint8_t>{70, 0, 0, 0}));
  EXPECT_FALSE(events[1].payload.flag);
  EXPECT_EQ(events[2].command, Kivo::DEMO_REGISTRY_WRITE);
  EXPECT_EQ(events[3].command, Kivo::DEMO_DATA);

  // The player's registry says otherwise; the replay sees what the recording saw and writes nothing.
  ASSERT_TRUE(recorder.WriteRegistryInteger("MusicVolume", 10));
  // Now the value exists, so a replay that looked in the registry would succeed where the
  // recording failed. The recorder is no longer recording, so these two writes add nothing to its
  // stream.
  ASSERT_TRUE(recorder.WriteRegistryInteger("Missing", 5));
  Kivo::KivoAppBase player;
  player.registryKey = "DemoSettings";
  Load(player, recorder.demoBuffer);
  // The replay has to make the same kinds of call in the same order as the recording, since each
  // call takes the next event of the stream.
  EXPECT_TRUE(player.ReadRegistryInteger("MusicVolume", &value));
  EXPECT_EQ(value, 70);
  EXPECT_FALSE(player.ReadRegistryInteger("Missing", &value));
  EXPECT_TRUE(player.WriteRegistryInteger("SfxVolume", 99));
  std::string replayed = "Fine";
  player.DemoExchangeString(replayed);
  EXPECT_EQ(replayed, "Too slow");
  EXPECT_FALSE(player.demoBroken);
  // With playback off, reads go to the registry again, which lets the test see what is really
  // there: the recorder's 30 and not the 99 of the replayed write.
  player.playingDemo = false;
  EXPECT_TRUE(player.ReadRegistryInteger("SfxVolume", &value));
  EXPECT_EQ(value, 30) << "the replayed write never reached the registry";
}

TEST_F(Settings, ARecordedValueLongerThanTheCallersBufferIsRefusedAndTheStreamStaysInStep) {
  Kivo::Buffer stream;
  // Writes a long-form header: delta 0, so the event is due at once, form bit 0 and a five-bit
  // command.
  auto header = [&](int command) {
    stream.PutBits(0, 4);
    stream.PutBits(0, 1);
    stream.PutBits(static_cast<std::uint32_t>(command), 5);
  };
  header(Kivo::DEMO_REGISTRY_READ);
  // A read event is a success bit, the value type, the length in bytes and the data. Here the
  // length is 8, twice what the caller's int can take.
  stream.PutBits(1, 1);
  stream.PutInt32(REG_DWORD);
  stream.PutInt32(8);
  stream.PutInt32(0x11111111);
  stream.PutInt32(0x22222222);
  header(Kivo::DEMO_REGISTRY_READ);
  stream.PutBits(1, 1);
  stream.PutInt32(REG_DWORD);
  stream.PutInt32(4);
  stream.PutInt32(12);
  Kivo::KivoAppBase player;
  player.registryKey = "DemoSettings";
  Load(player, stream);
  int value = 0;
  // The refused read must still consume all eight data bytes; otherwise the next read would look
  // for its header inside them. The names asked for are not in the stream, so only the order pairs
  // a call with its event.
  EXPECT_FALSE(player.ReadRegistryInteger("Long", &value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(player.ReadRegistryInteger("Next", &value));
  EXPECT_EQ(value, 12);
}

TEST_F(Settings, AMismatchOrDamageEndsThePlaybackWithAMessage) {
  Kivo::Buffer stream;
  stream.PutBits(0, 4);
  stream.PutBits(0, 1);
  // A key event stands where the replayed program will ask for a setting.
  stream.PutBits(Kivo::DEMO_KEY_DOWN, 5);
  stream.PutBits('A', 8);
  Kivo::KivoAppBase player;
  player.registryKey = "DemoSettings";
  Load(player, stream);
  // The host's list of shown boxes may already hold some from earlier tests, so the check is for
  // one more than before.
  const size_t before = Kivo::HeadlessHost::Active()->ShownMessageBoxes().size();
  int value = 0;
  EXPECT_FALSE(player.ReadRegistryInteger("MusicVolume", &value));
  EXPECT_TRUE(player.demoBroken);
  auto shown = Kivo::HeadlessHost::Active()->ShownMessageBoxes();
  ASSERT_EQ(shown.size(), before + 1);
  EXPECT_NE(shown.back().text.find("a settings read was expected"), std::string::npos) << shown.back().text;
  EXPECT_FALSE(player.ReadRegistryInteger("MusicVolume", &value)) << "the stream is read no further";
}

TEST(Playback, EventsAreDispatchedAtTheirUpdates) {
  Kivo::Buffer stream;
  // The form bit decides the width of the command: one bit in the short form, five in the long
  // one.
  auto header = [&](int delta, bool shortForm, int command) {
    stream.PutBits(static_cast<std::uint32_t>(delta), 4);
    stream.PutBits(shortForm ? 1 : 0, 1);
    stream.PutBits(static_cast<std::uint32_t>(command), shortForm ? 1 : 5);
  };
  header(0, false, Kivo::DEMO_MOUSE_MOVE);
  // Masking keeps the low 12 bits of the two's complement, so -5 is written as 0xFFB and has to be
  // sign-extended on reading.
  stream.PutBits(static_cast<std::uint32_t>(-5) & 0xFFF, 12);
  stream.PutBits(7, 12);
  header(0, false, Kivo::DEMO_DATA); // nobody asks for it: its payload is passed over
  // The length, 2, comes before the two bytes. Playback needs it to step over the block; otherwise
  // the bytes would be taken for the next header.
  stream.PutInt32(2);
  stream.PutByte(9);
  stream.PutByte(9);
  header(3, false, Kivo::DEMO_KEY_DOWN);
  stream.PutBits('B', 8);
  header(0, true, Kivo::DEMO_SHORT_MOVE);
  stream.PutBits(2, 6);
  stream.PutBits(static_cast<std::uint32_t>(-1) & 0x3F, 6);

  Kivo::KivoAppBase app;
  // Source and destination rectangles are equal, so replayed positions are not scaled.
  app.widgetManager->SetCoordinateMapping({0, 0, 640, 480}, {0, 0, 640, 480});
  Load(app, stream);
  app.ReplayDemoEvents();
  EXPECT_EQ(app.demoMouseX, -5) << "a position outside the window replays as it was";
  EXPECT_EQ(app.demoMouseY, 7);
  // The delta of the waiting key is already counted here, although the key itself has not been
  // dispatched.
  EXPECT_EQ(app.DemoLastUpdate(), 3) << "the key is due at update 3 and waits";
  EXPECT_FALSE(app.widgetManager->mKeyStates['B']);
  // Sets the clock by hand instead of running updates. The key is now due, and the short move
  // behind it adds (2, -1) to (-5, 7), giving (-3, 6).
  app.updateCount = 3;
  app.ReplayDemoEvents();
  EXPECT_TRUE(app.widgetManager->mKeyStates['B']);
  EXPECT_EQ(app.demoMouseX, -3) << "the move with delta 0 came in the same call";
  EXPECT_EQ(app.demoMouseY, 6);
  EXPECT_FALSE(app.demoBroken);
  EXPECT_TRUE(Kivo::DemoStreamAtEnd(app.demoBuffer));
}

TEST(Playback, TheKeysSetSpeedTargetsPauseAndSteps) {
  Kivo::KivoAppBase app;
  app.playingDemo = true;
  app.demoTotalUpdates = 50000;
  app.updateCount = 100;
  // The cases run in order on one app, so state carries over: '-' gives 1.0 because '+' has just
  // made it 1.5. The digits 4 to 9 aim a fixed distance before the end, such as 50000 - 12000 =
  // 38000 for '4'. 'n' aims one past update 100, and that target still stands after '1'.
  struct Case {
    char key;
    double speed;
    int target;
  } cases[] = {{'+', 1.5, 0},     {'-', 1.0, 0},     {'=', 1.0, 0},     {'0', 1.0, 50000},
               {'4', 1.0, 38000}, {'5', 1.0, 41000}, {'6', 1.0, 44000}, {'7', 1.0, 47000},
               {'8', 1.0, 49000}, {'9', 1.0, 49500}, {'n', 1.0, 101},   {'1', 1.0, 101}};
  for (const Case& c : cases) {
    app.HandleDemoPlaybackKey(c.key);
    EXPECT_DOUBLE_EQ(app.updateSpeed, c.speed) << c.key;
    EXPECT_EQ(app.demoTargetUpdate, c.target) << c.key;
  }
  // Set by the 'n' case above; the step is to be drawn as well as run.
  EXPECT_TRUE(app.demoStepDraw);
  app.HandleDemoPlaybackKey('P');
  EXPECT_TRUE(app.demoPaused);
  app.HandleDemoPlaybackKey('p');
  EXPECT_FALSE(app.demoPaused);
  app.HandleDemoPlaybackKey('M');
  EXPECT_TRUE(app.demoFastForward);
  app.playingDemo = false;
}

TEST(Playback, TheMuteSwitchTogglesMusicAndEffectsAndShutdownPutsThemBack) {
  Kivo::KivoAppBase app;
  app.playingDemo = true;
  app.SetMusicVolume(0);
  app.SetSfxVolume(0.6);
  // Music and effects toggle separately. A volume above 0 is saved and set to 0, while one already
  // at 0 gets its saved value back, so this call mutes the effects but tries to restore the music.
  app.ToggleDemoMute();
  EXPECT_DOUBLE_EQ(app.musicVolume, 0.0) << "already 0: the saved value, 0 before any save";
  EXPECT_DOUBLE_EQ(app.sfxVolume, 0.0);
  app.ToggleDemoMute();
  EXPECT_DOUBLE_EQ(app.sfxVolume, 0.6);
  app.SetMusicVolume(0.8);
  app.ToggleDemoMute();
  // Shuts down while both are muted, so 0.8 and 0.6 can only come from the saved values.
  app.ShutdownApp();
  EXPECT_DOUBLE_EQ(app.musicVolume, 0.8);
  EXPECT_DOUBLE_EQ(app.sfxVolume, 0.6);
}

TEST(PlaybackDialogs, TypedTimesAndMarkerLines) {
  // The time counts back from the end, at 10 ms an update, with one second added: "1:30" is 90 s,
  // or 9000 updates, plus 100. A lone number is seconds, and no time leaves just the extra 100. A
  // time longer than the demo gives a negative target, which is not clamped.
  struct Case {
    const char* text;
    int target;
  } cases[] = {{"0:10", 10000 - 1100},
               {"1:30", 10000 - 9100},
               {"1:02:03", 10000 - 372400},
               {"", 10000 - 100},
               {"5", 10000 - 600}};
  for (const Case& c : cases) {
    EXPECT_EQ(Kivo::DemoJumpTarget(c.text, 10000, 10), c.target) << c.text;
  }
  // The marker time is in milliseconds: 3723000 is 3600 + 120 + 3 seconds.
  EXPECT_EQ(Kivo::DemoMarkerLine("boss", 3723000), "boss (01:02:03)");
}

TEST(PlaybackDialogs, JumpToTimeStartsWithTheLastTimeAndItsOkSetsTheTarget) {
  Kivo::KivoAppBase app;
  app.registryKey = "DemoJump";
  app.demoTotalUpdates = 10000;
  app.playingDemo = true;
  HKEY key = nullptr;
  DWORD disposition = 0;
  // A writable array, because the class parameter of RegCreateKeyExA is not const.
  char keyClass[] = "Key";
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\DemoJump", 0, keyClass, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  const char stored[] = "0:10";
  // sizeof counts the terminating zero, which REG_SZ data has to include.
  RegSetValueExA(key, "DemoJumpTime", 0, REG_SZ, reinterpret_cast<const BYTE*>(stored), sizeof(stored));

  Kivo::HeadlessHost* host = Kivo::HeadlessHost::Active();
  // Cancel is tried first, while the target is still 0, so a target set by mistake would show.
  host->SetMessageBoxAnswers("no"); // the second button: Cancel
  EXPECT_EQ(app.ShowDemoJumpDialog(), 0);
  EXPECT_EQ(app.demoTargetUpdate, 0);
  host->SetMessageBoxAnswers("yes"); // the first button: Ok
  EXPECT_EQ(app.ShowDemoJumpDialog(), 1);
  EXPECT_EQ(app.demoTargetUpdate, 10000 - 1100);
  EXPECT_NE(host->ShownMessageBoxes().back().text.find("0:10"), std::string::npos)
      << "the edit held the stored time: " << host->ShownMessageBoxes().back().text;
  char text[16] = {};
  DWORD type = 0;
  DWORD length = sizeof(text);
  ASSERT_EQ(RegQueryValueExA(key, "DemoJumpTime", nullptr, &type, reinterpret_cast<BYTE*>(text), &length),
            ERROR_SUCCESS);
  EXPECT_STREQ(text, "0:10");
  RegCloseKey(key);
  app.playingDemo = false;
}

Kivo::KivoAppBase* gListApp = nullptr;
// A timer callback receives no pointer of the caller's, so the lines it reads reach the test
// through this global. The test clears it before use.
std::vector<std::string> gListed;

// Reads the list once the dialog runs, then double-clicks its second line.
void CALLBACK ChooseSecondMarker(HWND, UINT, UINT_PTR timer, DWORD) {
  // A timer set with SetTimer repeats, so it is stopped first; otherwise the lines could be
  // collected again and a second double-click posted.
  KillTimer(nullptr, timer);
  HWND dialog = GetActiveWindow();
  HWND list = GetDlgItem(dialog, 100);
  char line[64];
  for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
    // LB_GETTEXT is not told the size of the buffer, so line must have room for the longest entry
    // and its terminator.
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
    gListed.push_back(line);
  }
  RECT box{};
  GetWindowRect(list, &box);
  // One item height plus 3 pixels below the top of the list lands in the second row, as long as
  // the list is not scrolled.
  POINT at{box.left + 5, box.top + static_cast<LONG>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0)) + 3};
  // GetWindowRect gives screen coordinates, but the message goes to the dialog and must carry a
  // point in the dialog's client area.
  ScreenToClient(dialog, &at);
  PostMessageA(dialog, WM_LBUTTONDBLCLK, 0, MAKELPARAM(at.x, at.y));
}

TEST(PlaybackDialogs, TheMarkerListShowsLaterMarkersAndADoubleClickJumpsThere) {
  Kivo::KivoAppBase app;
  app.playingDemo = true;
  app.demoTotalUpdates = 1000;
  app.updateCount = 100;
  // At update 100 "start" is past and "now" is not later than the present, so neither is listed.
  // The time shown is what remains to the end: (1000 - 500) updates of 10 ms are 5 s for "middle",
  // and 100 updates are 1 s for "end".
  app.demoMarkers = {{"start", 50}, {"middle", 500}, {"end", 900}, {"now", 100}};
  gListApp = &app;
  gListed.clear();
  // Set before the dialog opens, because the next call does not return until the dialog closes;
  // the timer fires from the dialog's own message loop.
  SetTimer(nullptr, 0, 1, &ChooseSecondMarker);
  EXPECT_EQ(app.ShowDemoMarkerList(), 0);
  EXPECT_EQ(gListed, (std::vector<std::string>{"middle (00:00:05)", "end (00:00:01)"}));
  EXPECT_EQ(app.demoTargetUpdate, 900);

  // Nobody there to choose on the headless host: the dialog is closed, nothing changes.
  app.demoTargetUpdate = 0;
  EXPECT_EQ(app.ShowDemoMarkerList(), 0);
  EXPECT_EQ(app.demoTargetUpdate, 0);
  app.playingDemo = false;
}

} // namespace

namespace {

TEST(Recording, ACrashClosesTheRecordingWithASkipAndWritesIt) {
  Kivo::KivoAppBase app;
  app.demoFileName = std::string(std::getenv("XDG_DATA_HOME")) + "/crashed/at-crash.dmo";
  app.recordingDemo = true;
  app.RecordDisplayMode();
  // Nothing is recorded between update 0 and 20, so the saver has to bridge the gap itself with
  // two skips, 15 and 5.
  app.updateCount = 20;
  // The test does not install this hook; it has to be in place by the time an app exists.
  ASSERT_NE(Kivo::gCrashDemoSaver, nullptr);
  Kivo::gCrashDemoSaver(app);
  app.recordingDemo = false;

  std::FILE* file = KivoFileOpen(app.demoFileName.c_str(), "rb");
  ASSERT_NE(file, nullptr) << "the folder is made for it";
  std::vector<std::uint8_t> bytes(4096);
  // Shrinks the buffer to the bytes read, so the parser does not see the unused zeros as part of
  // the file.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  Kivo::DemoFileContents contents;
  std::string error;
  ASSERT_TRUE(Kivo::ParseDemoFile(bytes.data(), bytes.size(), app.productVersion, contents, error)) << error;
  EXPECT_EQ(contents.totalUpdates, 20);
  Kivo::Buffer stream;
  stream.PutBytes(contents.stream.data(), static_cast<int>(contents.stream.size()));
  std::vector<Event> events = Events(stream);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].command, Kivo::DEMO_SKIP);
  EXPECT_EQ(events[2].update, 20) << "the recording reaches the moment of the crash";
}

// What is not a regular file, or is larger than any recording can be, is refused before it is
// read, as a damaged file is; a good file next to them loads.
TEST(Playback, ADeviceAPipeOrAnOversizedFileIsRefusedAsDamaged) {
  const std::string folder = std::string(std::getenv("XDG_DATA_HOME")) + "/";
  const std::string fifo = folder + "pipe.dmo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int keepOpen = open(fifo.c_str(), O_RDWR | O_NONBLOCK); // so opening it to read does not wait
  ASSERT_GE(keepOpen, 0);
  const std::string huge = folder + "huge.dmo";
  {
    Kivo::Buffer stream;
    stream.PutBits(0, 4);
    std::vector<std::uint8_t> bytes = Kivo::WriteDemoFile(1, "", {}, 10, stream);
    std::FILE* file = std::fopen(huge.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
  }
  const std::string good = folder + "good.dmo";
  // Copied before the resize, so good.dmo stays a small valid file. The oversized one begins with
  // the same bytes, which leaves its size as the only reason to refuse it.
  std::filesystem::copy_file(huge, good);
  std::filesystem::resize_file(huge, Kivo::kMaxDemoFileBytes + 1); // sparse: no disk is used

  // /dev/zero has no end and nothing is ever written to the pipe, so a loader that read first and
  // judged afterwards might not come back from either.
  struct Case {
    std::string file;
    bool loads;
  } cases[] = {{"/dev/zero", false}, {fifo, false}, {folder, false}, {huge, false}, {good, true}};
  for (const Case& c : cases) {
    Kivo::KivoAppBase app;
    app.productVersion.clear();
    app.demoFileName = c.file;
    std::string error;
    EXPECT_EQ(app.LoadDemoFile(error), c.loads) << c.file;
    EXPECT_EQ(error, c.loads ? "" : "Invalid demo file.") << c.file;
  }
  // Kept open until the loop is over, since the pipe case depends on it.
  close(keepOpen);
}

TEST(Playback, ATransferTakesItsResultsFromTheRecordingAndTouchesNoNetwork) {
  Kivo::KivoAppBase app;
  // Set before the request is sent, so that SendRequest already runs as part of a playback.
  app.playingDemo = true;
  Kivo::crashServerAddress = "http://127.0.0.1:9/report";
  Kivo::HTTPTransfer transfer;
  transfer.SendRequest("GET / HTTP/1.0\r\n\r\n");
  // The id is given out at run time, so the stream can only be built after the transfer exists.
  const int id = transfer.TransferId();
  Kivo::Buffer stream;
  auto result = [&](int delta, int transferId, int code, const std::string& body) {
    stream.PutBits(static_cast<std::uint32_t>(delta), 4);
    stream.PutBits(0, 1);
    stream.PutBits(Kivo::DEMO_HTTP_RESULT, 5);
    stream.PutInt32(transferId);
    stream.PutByte(static_cast<std::uint8_t>(code));
    stream.PutString(body);
  };
  // Another transfer's result comes first. Polling must neither take it nor pass over it to reach
  // the matching one behind it.
  result(0, id + 1000, Kivo::TRANSFER_NOT_FOUND, "");
  result(0, id, Kivo::TRANSFER_DONE, "thanks");
  Load(app, stream);
  EXPECT_EQ(transfer.PollResult(), Kivo::TRANSFER_IN_PROGRESS) << "another transfer's result waits for it";
  // The poll may have read the first header already, so the stream is rewound and that event is
  // read by hand, as its owner would have done. The next read then starts at the header of this
  // transfer's result.
  app.demoNeedHeader = true;
  app.demoBuffer.Rewind();
  Kivo::DemoHeader header;
  Kivo::DemoPayload skipped;
  std::string error;
  ASSERT_TRUE(Kivo::ReadDemoHeader(app.demoBuffer, header, error) &&
              Kivo::ReadDemoPayload(app.demoBuffer, header, skipped, error));
  EXPECT_EQ(transfer.PollResult(), Kivo::TRANSFER_DONE);
  EXPECT_EQ(transfer.ResponseBody(), "thanks");
  // The address is a global, so it is cleared to keep it from reaching later tests.
  Kivo::crashServerAddress.clear();
  app.playingDemo = false;
}

} // namespace
