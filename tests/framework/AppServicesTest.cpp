// The application's string table, sound front, settings, dialog registry and shutdown.
#include "audio/MusicInterface.h"
#include "audio/SoundInstance.h"
#include "audio/SoundManager.h"
#include "framework/Dialog.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "platform/win32/kernel/Clock.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Plants recording fakes in the public members of an application object, calls its methods, then
// reads back what reached the fakes, the members and the registry. ServicesApp records the
// overridable hooks in the same way, so a test can see which notifications a call raised. The
// settings tests often write with one application object and load with another that uses the same
// registry key, which makes the registry the only link between the two. Some tests also change
// state of the whole process, such as the URL launcher and the current directory, and put it back
// at the end.
class FakeMusic : public Kivo::MusicInterface {
public:
  std::vector<double> volumes;
  int fades = 0;
  void SetMusicVolume(double volume) override { volumes.push_back(volume); }
  void UpdateFades() override { ++fades; }
};

class FakeInstance : public Kivo::SoundInstance {
public:
  int pan = 0;
  // looping starts as true so that a false after PlaySound proves that Play ran and was asked not
  // to loop.
  bool played = false, looping = true, autoRelease = false;
  void Release() override {}
  void SetBaseVolume(double) override {}
  void SetBasePan(int) override {}
  void ShiftPitch(double) override {}
  void SetVolume(double) override {}
  void SetPan(int value) override { pan = value; }
  bool Play(bool loop, bool release) override {
    played = true;
    looping = loop;
    autoRelease = release;
    return true;
  }
  void Stop() override {}
  bool IsPlaying() override { return played; }
  bool IsReleased() override { return false; }
  double GetVolume() override { return 1; }
};

class FakeSounds : public Kivo::SoundManager {
public:
  // CreateInstance hands out addresses inside this vector, so it must keep its size while a test
  // runs. The same id gives the same element each time, which lets a test look at instances[1]
  // after PlaySound(1).
  std::vector<FakeInstance> instances = std::vector<FakeInstance>(4);
  std::vector<double> scales;
  int stopAlls = 0;
  double systemVolume = 0.3;
  bool IsInitialized() override { return true; }
  Kivo::SoundId LoadSoundByName(const std::string&) override { return -1; }
  bool LoadSoundAt(unsigned, const std::string&) override { return false; }
  void ReleaseSound(unsigned) override {}
  void SetVolumeScale(double scale) override { scales.push_back(scale); }
  bool SetBaseVolume(unsigned, double) override { return true; }
  bool SetBasePan(unsigned, int) override { return true; }
  // Sounds 0..3 exist; others hold nothing.
  Kivo::SoundInstance* CreateInstance(unsigned id) override {
    return id < instances.size() ? &instances[id] : nullptr;
  }
  void ReleaseAllSounds() override {}
  void ReleaseAllChannels() override {}
  double GetSystemVolume() override { return systemVolume; }
  void SetSystemVolume(double volume) override { systemVolume = volume; }
  void NoOpHook() override {}
  void SetWindow(HWND) override {}
  void StopAll() override { ++stopAlls; }
  Kivo::SoundId FindFreeSoundId() override { return 0; }
  int CountLoadedSounds() override { return 4; }
};

class ServicesApp : public Kivo::KivoAppBase {
public:
  std::vector<int> buttonDowns, buttonClicks;
  int modalOpened = 0, modalClosed = 0;
  bool modalLayerPresentAtClose = false;
  void OnButtonDown(int id) override { buttonDowns.push_back(id); }
  void OnButtonClicked(int id) override { buttonClicks.push_back(id); }
  void OnModalDialogOpened() override { ++modalOpened; }
  // Samples the modal layers inside the hook, because a check after the call would come too late.
  // When ShowDialog replaces a modal dialog, the new one has its own layer by the time the call
  // returns, and that would hide whether the old layer was still there.
  void OnModalDialogClosed() override {
    ++modalClosed;
    modalLayerPresentAtClose = !widgetManager->mModalLayers.empty();
  }
};

TEST(StringTable, LookupReturnsDefinedTextOrTheDefault) {
  ServicesApp app;
  EXPECT_EQ(app.LookupString("DIALOG_BUTTON_OK", "x"), "OK");
  EXPECT_EQ(app.LookupString("NEW_VERSION_TITLE", "x"), "New Version");
  // The default comes back byte for byte: E9 is not valid UTF-8 on its own here, yet it must pass
  // through without any conversion.
  EXPECT_EQ(app.LookupString("NOT_DEFINED", "Default \xE9 text"), "Default \xE9 text");
  app.DefineString("GREETING", L"first");
  app.DefineString("GREETING", L"second");
  EXPECT_EQ(app.LookupString("GREETING", ""), "second");
  // Texts outside ASCII come back in the code page of the game's texts.
  app.DefineString("CAFE", L"Caf\u00E9 \u201Cnoir\u201D");
  EXPECT_EQ(app.LookupString("CAFE", ""), "Caf\xE9 \x93noir\x94");
  app.DefineString("PRIVET", L"\u041F\u0440\u0438\u0432\u0435\u0442");
  // The code page changes after the text is defined, and the lookup must still give Windows-1251
  // bytes. The table therefore has to keep the wide text and convert it at lookup: U+041F comes
  // back as CF.
  app.textCodePage = 1251;
  EXPECT_EQ(app.LookupString("PRIVET", ""), "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(app.demoFileName, "kivoapp.dmo");
  EXPECT_EQ(Kivo::gKivoApp, &app);
}

TEST(SoundFront, PlaysOnceWithAutoReleaseAndPan) {
  ServicesApp app;
  // The fake is handed over as a heap object that the test never deletes. The raw pointer stays
  // here only to read what was recorded.
  auto* sounds = new FakeSounds;
  app.soundManager = sounds;
  app.PlaySound(1);
  app.PlaySoundPanned(2, -3000);
  app.PlaySound(77); // holds no sound: nothing happens
  EXPECT_TRUE(sounds->instances[1].played);
  EXPECT_FALSE(sounds->instances[1].looping);
  EXPECT_TRUE(sounds->instances[1].autoRelease);
  EXPECT_EQ(sounds->instances[2].pan, -3000);
  app.StopAllSounds();
  EXPECT_EQ(sounds->stopAlls, 1);
  app.SetMasterVolume(0.6);
  EXPECT_DOUBLE_EQ(app.GetMasterVolume(), 0.6);
  EXPECT_DOUBLE_EQ(app.sfxVolume, 0.6);
}

TEST(SoundFront, MutesNestAndTheSavedFlagCountsOnlyUserMutes) {
  ServicesApp app;
  auto* music = new FakeMusic;
  auto* sounds = new FakeSounds;
  app.musicInterface = music;
  app.soundManager = sounds;

  // Mutes are counted. Two mutes and one unmute leave a count of 1, so the application is still
  // muted, and only the second unmute brings the sound back.
  app.Mute(true);
  app.Mute(true);
  app.Unmute(true);
  EXPECT_TRUE(app.IsMuted());
  // A volume set while muted is remembered but not heard: the music gets 0.0 now, and 0.5 when the
  // last mute goes.
  app.SetMusicVolume(0.5);
  EXPECT_DOUBLE_EQ(music->volumes.back(), 0.0);
  app.Unmute(true);
  EXPECT_FALSE(app.IsMuted());
  EXPECT_DOUBLE_EQ(music->volumes.back(), 0.5);
  EXPECT_DOUBLE_EQ(sounds->scales.back(), 0.85);
  app.Unmute(false); // without a mute: stays at zero
  EXPECT_EQ(app.muteCount, 0);
  EXPECT_EQ(app.autoMuteCount, 0);
}

class Settings : public ::testing::Test {
protected:
  // Reads through the registry API and not through the application, so a test checks the real key
  // path and value type. 0xDEADBEEF stands for a key or value that could not be read, including
  // data longer than four bytes. If the key does not open, type is left untouched.
  static DWORD ReadDword(const char* key, const char* value, DWORD* type) {
    HKEY hkey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &hkey) != ERROR_SUCCESS) {
      return 0xDEADBEEF;
    }
    DWORD data = 0;
    DWORD length = sizeof(data);
    LONG result = RegQueryValueExA(hkey, value, nullptr, type, reinterpret_cast<BYTE*>(&data), &length);
    RegCloseKey(hkey);
    return result == ERROR_SUCCESS ? data : 0xDEADBEEF;
  }
};

TEST_F(Settings, IntegersAndSubkeyStringsLandUnderTheSoftwareKey) {
  ServicesApp app;
  // The key is given with a trailing backslash, and the values must still land in SOFTWARE\Game.
  app.registryKey = "Game\\";
  ASSERT_TRUE(app.WriteRegistryInteger("MusicVolume", 85));
  DWORD type = 0;
  EXPECT_EQ(ReadDword("SOFTWARE\\Game", "MusicVolume", &type), 85u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));

  // The part before the backslash names a subkey and the rest names the value, so this text goes
  // to RuntimeError in SOFTWARE\Game\Test3D.
  ASSERT_TRUE(app.WriteRegistryString("Test3D\\RuntimeError", "abc"));
  HKEY sub = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Game\\Test3D", 0, KEY_READ, &sub), ERROR_SUCCESS);
  char text[16] = {};
  DWORD length = sizeof(text);
  ASSERT_EQ(RegQueryValueExA(sub, "RuntimeError", nullptr, &type, reinterpret_cast<BYTE*>(text), &length),
            ERROR_SUCCESS);
  RegCloseKey(sub);
  EXPECT_STREQ(text, "abc");
  // The stored length counts the terminator: three letters and a zero byte make 4.
  EXPECT_EQ(length, 4u);

  int read = 0;
  EXPECT_FALSE(app.ReadRegistryInteger("Test3D\\RuntimeError", &read)) << "a string is not an integer";
  app.EraseRegistryValue("MusicVolume");
  EXPECT_FALSE(app.ReadRegistryInteger("MusicVolume", &read));

  ServicesApp keyless;
  EXPECT_FALSE(keyless.WriteRegistryInteger("MusicVolume", 1)) << "no key, no settings";
}

TEST_F(Settings, SaveThenLoadRestoresTheEngineSettings) {
  {
    // The inner block ends this application before the next one is built, so the second starts
    // from its own defaults and gets these values from the registry.
    ServicesApp app;
    app.registryKey = "Game";
    // Expected back as 0.85, as a whole-percent setting gives: 0.855 is 85.5 percent, and the
    // fraction is dropped, not rounded up.
    app.musicVolume = 0.855;
    app.sfxVolume = 0.3;
    app.windowed = false;
    app.preferredX = 12;
    app.preferredY = 34;
    app.customCursorsEnabled = true;
    app.waitForVSync = true;
    // One user mute and one automatic mute make a count of 2. Saving leaves out the automatic one,
    // so the next run loads 1.
    app.Mute(false);
    app.Mute(true);
    app.SaveSettings();
  }
  ServicesApp app;
  app.registryKey = "Game";
  app.LoadSettings();
  EXPECT_TRUE(app.settingsLoaded);
  EXPECT_DOUBLE_EQ(app.musicVolume, 0.85);
  EXPECT_DOUBLE_EQ(app.sfxVolume, 0.3);
  EXPECT_EQ(app.muteCount, 1) << "only the user's mute is saved";
  EXPECT_FALSE(app.windowed);
  EXPECT_EQ(app.preferredX, 12);
  EXPECT_EQ(app.preferredY, 34);
  EXPECT_TRUE(app.customCursorsEnabled);
  EXPECT_TRUE(app.waitForVSync);
  EXPECT_FALSE(app.inProgressAtStart) << "the previous run saved and ended cleanly";
  // Loading first keeps the old flag in inProgressAtStart and then stores 1 for the run that has
  // just begun, so the member and the registry differ here.
  int inProgress = 0;
  EXPECT_TRUE(app.ReadRegistryInteger("InProgress", &inProgress));
  EXPECT_EQ(inProgress, 1);
}

TEST_F(Settings, AValueOfTheWrongTypeIsIgnored) {
  ServicesApp app;
  app.registryKey = "Game";
  ASSERT_TRUE(app.WriteRegistryString("ScreenMode", "1"));
  app.windowed = true;
  app.LoadSettings();
  EXPECT_TRUE(app.windowed);
}

TEST_F(Settings, OutOfRangeValuesAreClampedOrRefused) {
  struct Case {
    const char* name;
    int stored;
  } stored[] = {{"MusicVolume", 5000},
                {"SfxVolume", -20},
                {"Muted", -3},
                {"PreferredX", 1 << 20},
                {"PreferredY", -70000}};
  ServicesApp writer;
  writer.registryKey = "Game";
  for (const Case& c : stored) {
    ASSERT_TRUE(writer.WriteRegistryInteger(c.name, c.stored)) << c.name;
  }
  ServicesApp app;
  app.registryKey = "Game";
  // Marker values. A volume outside its range is moved to the nearest end, so 5000 gives 1.0 and
  // -20 gives 0.0, but a position outside its range is dropped and must leave 7 and 8 as they are.
  app.preferredX = 7;
  app.preferredY = 8;
  app.LoadSettings();
  EXPECT_DOUBLE_EQ(app.musicVolume, 1.0);
  EXPECT_DOUBLE_EQ(app.sfxVolume, 0.0);
  EXPECT_EQ(app.muteCount, 0) << "a negative mute count is refused";
  EXPECT_EQ(app.preferredX, 7);
  EXPECT_EQ(app.preferredY, 8);

  ASSERT_TRUE(writer.WriteRegistryInteger("Muted", 1));
  ASSERT_TRUE(writer.WriteRegistryInteger("PreferredX", -1));
  // A second load on the same object takes up the new values. The range check on positions cannot
  // simply refuse negative numbers, since -1 has a meaning of its own.
  app.LoadSettings();
  EXPECT_EQ(app.muteCount, 1);
  EXPECT_EQ(app.preferredX, -1) << "-1 still centres the window";
}

TEST_F(Settings, DemoPlaybackNeitherReadsNorWritesTheRegistry) {
  ServicesApp before;
  before.registryKey = "Replay";
  ASSERT_TRUE(before.WriteRegistryInteger("MusicVolume", 60));
  ASSERT_TRUE(before.WriteRegistryInteger("Is3D", 1));

  ServicesApp player;
  player.registryKey = "Replay";
  // Has to be set before LoadSettings, because from here on loading, saving, erasing and shutdown
  // must all leave the registry alone.
  player.playingDemo = true;
  player.LoadSettings();
  EXPECT_DOUBLE_EQ(player.musicVolume, 0.85) << "the player's own settings stay out of the replay";
  player.musicVolume = 0.4;
  player.SaveSettings();
  player.EraseRegistryValue("Is3D");
  player.ShutdownApp();
  EXPECT_DOUBLE_EQ(player.musicVolume, 0.4) << "no volume was saved by the playback keys to restore";

  DWORD type = 0;
  EXPECT_EQ(ReadDword("SOFTWARE\\Replay", "MusicVolume", &type), 60u);
  EXPECT_EQ(ReadDword("SOFTWARE\\Replay", "Is3D", &type), 1u);
  // A normal load would have created InProgress, so its absence shows that the load wrote nothing
  // either.
  EXPECT_EQ(ReadDword("SOFTWARE\\Replay", "InProgress", &type), 0xDEADBEEFu);
}

TEST(DialogRegistry, ShowingTheSameIdTwiceKeepsOneDialogAndDefersTheFirst) {
  ServicesApp app;
  app.width = 800;
  app.height = 600;
  // The dialog is centred across: (800 - 400) / 2 = 200. Its top at 120 is a fifth of the height
  // of 600, and its height is what the dialog prefers at that width.
  Kivo::Dialog* first = app.ShowDialog(7, true, "Header", "Lines", "", 1);
  EXPECT_EQ(first->mWidth, 400);
  EXPECT_EQ(first->mX, 200);
  EXPECT_EQ(first->mY, 120);
  EXPECT_EQ(first->mHeight, first->GetPreferredHeight(400));
  EXPECT_EQ(app.modalOpened, 1);

  Kivo::Dialog* second = app.ShowDialog(7, true, "Header", "Lines", "", 1);
  EXPECT_EQ(app.DialogCount(), 1);
  EXPECT_EQ(app.GetDialog(7), second);
  EXPECT_FALSE(app.widgetManager->HasWidget(first));
  EXPECT_EQ(app.modalClosed, 1);
  EXPECT_TRUE(app.modalLayerPresentAtClose) << "the hook runs before the layer is popped";
  ASSERT_EQ(app.deferredDeletes.size(), 1u) << "the first dialog is deleted later, not inside the call";
  EXPECT_EQ(static_cast<Kivo::WidgetContainer*>(first), app.deferredDeletes.front().object);
  // Until this call the replaced dialog still exists, so first may be compared and read. After it
  // the pointer must not be used.
  app.RunDeferredDeletes();
  EXPECT_TRUE(app.deferredDeletes.empty());

  EXPECT_TRUE(app.CloseDialog(7));
  EXPECT_FALSE(app.CloseDialog(7));
  EXPECT_EQ(app.DialogCount(), 0);
  app.RunDeferredDeletes();
}

TEST(DialogRegistry, AddingTheRegisteredDialogAgainKeepsIt) {
  ServicesApp app;
  auto* dialog = new Kivo::Dialog(nullptr, nullptr, 4, true, "H", "L", "", 2);
  app.AddDialog(dialog);
  // Treating this as a replacement, as for a second dialog with the same id, would close the
  // dialog and queue it for deletion while it is still registered. The call has to notice that it
  // is the same object.
  app.AddDialogWithId(4, dialog);
  EXPECT_EQ(app.GetDialog(4), dialog);
  EXPECT_EQ(app.DialogCount(), 1);
  EXPECT_EQ(app.dialogList.size(), 1u);
  EXPECT_TRUE(app.deferredDeletes.empty()) << "the dialog in use must not be queued for deletion";
  EXPECT_TRUE(app.widgetManager->HasWidget(dialog));
  EXPECT_EQ(app.modalOpened, 1);
  EXPECT_TRUE(app.CloseDialog(4));
  EXPECT_TRUE(app.widgetManager->mModalLayers.empty());
  app.RunDeferredDeletes();
}

TEST(DialogRegistry, DialogButtonsBecomeApplicationButtonIds) {
  ServicesApp app;
  // The application id is built from the button and the dialog: for dialog 7, button 1001 becomes
  // 3000 + 7 and button 1000 becomes 2000 + 7. Button 5 has no such mapping and reports nothing.
  app.OnDialogButtonDown(7, 1001);
  app.OnDialogButtonClicked(7, 1001);
  app.OnDialogButtonClicked(7, 1000);
  app.OnDialogButtonClicked(7, 5);
  EXPECT_EQ(app.buttonDowns, std::vector<int>{3007});
  EXPECT_EQ(app.buttonClicks, (std::vector<int>{3007, 2007}));
}

TEST(DialogRegistry, LoadingProgressIsZeroUntilLoadingCompletes) {
  ServicesApp app;
  EXPECT_DOUBLE_EQ(app.LoadingProgress(), 0.0);
  app.LaunchLoadingThread();
  app.LaunchLoadingThread(); // a second call starts nothing
  app.AwaitLoadingThread();
  EXPECT_TRUE(app.loadingDone);
  // The end of the loading thread does not move the progress by itself. ProcessUpdate has to
  // notice it on the main loop's side, and only then does the progress jump from 0 to 1.
  EXPECT_DOUBLE_EQ(app.LoadingProgress(), 0.0);
  EXPECT_TRUE(app.ProcessUpdate());
  EXPECT_TRUE(app.loadingNoticed);
  EXPECT_FALSE(app.loadingPacing);
  EXPECT_DOUBLE_EQ(app.LoadingProgress(), 1.0);
}

TEST(Shutdown, DestructionWaitsForTheLoadingThreadBeforeDeletingWhatItUses) {
  // Static because a local class cannot use the automatic variables of the function around it, and
  // atomic because the loading thread writes while the test thread reads.
  static std::atomic<bool> sawWidgetManager{false};
  static std::atomic<bool> loading{false};
  struct SlowLoader : ServicesApp {
    void LoadContent() override {
      loading = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // Neither SlowLoader nor ServicesApp declares a destructor, so the wait happens while the
      // base class is being destroyed. The derived members are gone by then, which is why this
      // reads only widgetManager, a member of the base.
      sawWidgetManager = widgetManager != nullptr && widgetManager->mModalLayers.empty();
    }
  };
  {
    auto app = std::make_unique<SlowLoader>();
    app->LaunchLoadingThread();
    // Without this wait the object could be destroyed before LoadContent had begun. Once the flag
    // is up, destruction overlaps the 50 ms sleep, and the widget manager must outlast it.
    while (!loading) {
      std::this_thread::yield();
    }
  }
  EXPECT_TRUE(sawWidgetManager);
}

TEST(Shutdown, FromAnotherThreadOnlyRaisesTheRequest) {
  ServicesApp app;
  // Set by hand, since this application never goes through InitApp. ShutdownApp needs it to tell
  // that the worker is not the main thread.
  app.mainThreadId = GetCurrentThreadId();
  std::thread worker([&app] { app.ShutdownApp(); });
  worker.join();
  EXPECT_TRUE(app.shutdownRequested);
  EXPECT_FALSE(app.quitting);
  // The request is carried out here, on the main thread, by the next timing step.
  app.TimingStep(true);
  EXPECT_TRUE(app.quitting);
  EXPECT_TRUE(app.leaveNestedLoops);
  bool updated = true;
  EXPECT_FALSE(app.PumpStep(&updated)) << "nested pumps end";
}

TEST(Shutdown, RunsOnceAndSavesLoadedSettings) {
  int begins = 0;
  struct CountingApp : ServicesApp {
    // Points at a counter declared before the application, so it is still valid if the destructor
    // enters shutdown again.
    int* begins;
    explicit CountingApp(int* counter) : begins(counter) {}
    void OnShutdownBegin() override { ++*begins; }
  } app(&begins);
  app.registryKey = "Game";
  // Shutdown saves only settings that were loaded. Loading also stores InProgress as 1, so the 0
  // read at the end must come from the save.
  app.LoadSettings();
  app.ShutdownApp();
  app.ShutdownApp();
  EXPECT_EQ(begins, 1);
  int inProgress = -1;
  EXPECT_TRUE(app.ReadRegistryInteger("InProgress", &inProgress));
  EXPECT_EQ(inProgress, 0);
}

} // namespace

namespace {

// A global because the launcher is a plain function pointer and cannot carry state.
int gLaunches = 0;
bool CountingLauncher(const char*) {
  ++gLaunches;
  return true;
}

TEST(WebAddress, ASecondOpenOfThePendingAddressDoesNotCallTheShellAgain) {
  // The launcher is shared by the whole process, so the previous one is kept and put back at the
  // end. The checks between are EXPECT and not ASSERT, so a failed one cannot skip that step.
  KivoUrlLauncher previous = KivoSetUrlLauncher(&CountingLauncher);
  gLaunches = 0;
  ServicesApp app;
  EXPECT_TRUE(app.OpenUrlInBrowser("https://example.org/a", false));
  EXPECT_TRUE(app.OpenUrlInBrowser("https://example.org/a", false));
  EXPECT_EQ(gLaunches, 1);
  EXPECT_TRUE(app.OpenUrlInBrowser("https://example.org/b", false));
  EXPECT_EQ(gLaunches, 2);
  EXPECT_EQ(app.pendingUrl, "https://example.org/b");

  EXPECT_FALSE(app.OpenUrlInBrowser("file:///etc/passwd", false)) << "the shell refuses what is not http(s)";
  EXPECT_FALSE(app.urlPending);
  EXPECT_EQ(gLaunches, 2);

  // The quit wish given here takes effect once OnUrlOpenConfirmed reports the same address.
  app.OpenUrlInBrowser("https://example.org/c", true);
  app.OnUrlOpenConfirmed("https://example.org/c");
  EXPECT_TRUE(app.quitting) << "quit-after asks for shutdown once the browser took over";
  KivoSetUrlLauncher(previous);
}

TEST(ScreenSaverLog, TheFirstLineOfARunReplacesTheFileAndLaterOnesAppend) {
  std::string folder = std::string(std::getenv("XDG_DATA_HOME"));
  char previousFolder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, previousFolder);
  // The log is opened by a bare file name, so the current directory decides where it lands. It is
  // restored at the end for the tests that follow.
  ASSERT_EQ(_chdir(folder.c_str()), 0);
  // Plants an old line. If the first message were appended, the file would hold three lines and
  // not two.
  std::FILE* old = KivoFileOpen("ScrError.txt", "w");
  ASSERT_NE(old, nullptr);
  std::fputs("from an earlier run\n", old);
  std::fclose(old);

  ServicesApp app;
  app.screenSaverMode = true;
  EXPECT_EQ(app.ShowMessageBox("first", "caption", MB_OK), 1) << "no box: the text is logged";
  app.ShowErrorBox("second");
  std::FILE* log = KivoFileOpen("ScrError.txt", "r");
  ASSERT_NE(log, nullptr);
  char line[128];
  std::vector<std::string> lines;
  while (std::fgets(line, sizeof(line), log) != nullptr) {
    lines.emplace_back(line);
  }
  std::fclose(log);
  ASSERT_EQ(lines.size(), 2u);
  unsigned hours = 0, minutes = 0, seconds = 0, tick = 0;
  char text[32] = {};
  // A log line is the text, a time as h:m:s and one more number, which makes five conversions.
  // %31s stops at the first space, so this works only for a message of one word, and it leaves
  // room for the terminator in text.
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%31s %2u:%2u:%2u %u", text, &hours, &minutes, &seconds, &tick), 5)
      << lines[0];
  EXPECT_STREQ(text, "first");
  EXPECT_LT(hours, 24u);
  EXPECT_EQ(lines[1].rfind("second ", 0), 0u);
  _chdir(previousFolder);
}

} // namespace
