// The calls the back end makes into the library, recorded by swapping the shared object's entry
// points: module songs (which this platform's library cannot play), flags, positions and volumes.
#include "tests/audio/SoundFixtures.h"

#include "audio/BassInstance.h"
#include "audio/BassMusicInterface.h"

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <map>

using namespace SoundTest;
using Kivo::BassMusicInterface;
using Kivo::BassSongInfo;
using Kivo::gBass;

namespace {

// Each test builds a real BassMusicInterface and then points the entries of gBass at fakes that
// append one line of text to gCalls. A test drives the interface, takes the recorded lines and
// compares them with an exact list, so the order, number and arguments of the calls all count.
// Channel states flow the other way: a test writes them into gActive and the interface reads them
// through the fake. The entries are swapped after the interface is built and put back before it is
// destroyed, so its constructor and destructor run on the real ones.
constexpr DWORD kModule = 77;
constexpr DWORD kStream = 55;

// Global because the entries are plain function pointers, which cannot carry a pointer to the
// fixture.
std::vector<std::string> gCalls;
// A channel no test has set reads as 0, which is BASS_ACTIVE_STOPPED.
std::map<DWORD, DWORD> gActive;

// A line longer than 127 characters would be cut by snprintf, and the format must match the
// argument widths, hence PRIu64 for each QWORD.
template <typename... Args> void Record(const char* format, Args... args) {
  char text[128];
  std::snprintf(text, sizeof(text), format, args...);
  gCalls.emplace_back(text);
}

// Every module gets the same handle, so two loaded modules cannot be told apart in the record. The
// data pointer is left out because its value differs from run to run.
HMUSIC WINAPI FakeMusicLoad(BOOL mem, const void*, QWORD offset, DWORD length, DWORD flags, DWORD freq) {
  Record("MusicLoad %d %" PRIu64 " %u %x %u", mem, offset, length, flags, freq);
  return kModule;
}
HSTREAM WINAPI FakeStreamCreateFile(BOOL mem, const void*, QWORD offset, QWORD length, DWORD flags) {
  Record("StreamCreateFile %d %" PRIu64 " %" PRIu64 " %x", mem, offset, length, flags);
  return kStream;
}
BOOL WINAPI FakeStop(DWORD channel) {
  Record("Stop %u", channel);
  return TRUE;
}
BOOL WINAPI FakePause(DWORD channel) {
  Record("Pause %u", channel);
  return TRUE;
}
BOOL WINAPI FakePlay(DWORD channel, BOOL restart) {
  Record("Play %u %d", channel, restart);
  return TRUE;
}
BOOL WINAPI FakeSetAttributes(DWORD channel, int freq, int volume, int pan) {
  Record("SetAttributes %u %d %d %d", channel, freq, volume, pan);
  return TRUE;
}
// Printed in hex at the full 64 bits, so that a module position widened from a negative 32-bit
// value shows its leading f digits.
BOOL WINAPI FakeSetPosition(DWORD channel, QWORD position) {
  Record("SetPosition %u %" PRIx64, channel, position);
  return TRUE;
}
BOOL WINAPI FakeSetFlags(DWORD channel, DWORD flags) {
  Record("SetFlags %u %x", channel, flags);
  return TRUE;
}
// Not recorded, so the expected lists need not say how often the interface asks for a state.
DWORD WINAPI FakeIsActive(DWORD channel) {
  return gActive[channel];
}
BOOL WINAPI FakeMusicSetAttribute(HMUSIC channel, DWORD attribute, DWORD value) {
  Record("MusicSetAttribute %u %u %u", channel, attribute, value);
  return TRUE;
}
// Stands in for both BASS_MusicFree and BASS_StreamFree; only the handle in the line tells which
// kind was freed.
BOOL WINAPI FakeFree(DWORD handle) {
  Record("Free %u", handle);
  return TRUE;
}
DWORD WINAPI FakeSetConfig(DWORD option, DWORD value) {
  Record("SetConfig %u %u", option, value);
  return value;
}
BOOL WINAPI FakeSetGlobalVolumes(int music, int sample, int stream) {
  Record("SetGlobalVolumes %d %d %d", music, sample, stream);
  return TRUE;
}

class BassCallsTest : public SoundFolder {
protected:
  void SetUp() override {
    SoundFolder::SetUp();
    // Must come before the swaps, which write through gBass.
    mMusic = std::make_unique<BassMusicInterface>(TestWindow());
    Swap(gBass->BASS_MusicLoad, &FakeMusicLoad);
    Swap(gBass->BASS_StreamCreateFile, &FakeStreamCreateFile);
    Swap(gBass->BASS_ChannelStop, &FakeStop);
    Swap(gBass->BASS_ChannelPause, &FakePause);
    Swap(gBass->BASS_ChannelPlay, &FakePlay);
    Swap(gBass->BASS_ChannelSetAttributes, &FakeSetAttributes);
    Swap(gBass->BASS_ChannelSetPosition, &FakeSetPosition);
    Swap(gBass->BASS_ChannelSetFlags, &FakeSetFlags);
    Swap(gBass->BASS_ChannelIsActive, &FakeIsActive);
    Swap(gBass->BASS_MusicSetAttribute, &FakeMusicSetAttribute);
    Swap(gBass->BASS_MusicFree, &FakeFree);
    Swap(gBass->BASS_StreamFree, &FakeFree);
    Swap(gBass->BASS_SetConfig, &FakeSetConfig);
    Swap(gBass->BASS_SetGlobalVolumes, &FakeSetGlobalVolumes);
    // Both globals outlive a test, so what the previous one left is dropped here.
    gCalls.clear();
    gActive.clear();
  }
  void TearDown() override {
    // Runs in the order of swapping, which is right only while each entry is swapped once: after a
    // second swap the last restore would put the first fake back.
    for (auto& restore : mRestore) {
      restore();
    }
    // The volume test clears this flag, and no restore function covers it.
    gBass->mVersion2 = true;
    mMusic.reset();
    SoundFolder::TearDown();
  }
  // T is deduced from both arguments, so a fake whose signature differs from the entry's does not
  // compile. The restore function keeps a reference into gBass, which must still exist when it
  // runs.
  template <typename T> void Swap(T& entry, T fake) {
    T saved = entry;
    entry = fake;
    mRestore.emplace_back([&entry, saved] { entry = saved; });
  }
  // Empties the record as it returns it, so each check sees only the calls made since the last
  // one.
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls;
    calls.swap(gCalls);
    return calls;
  }
  // The file has to exist for the load to succeed, but its content does not matter, since the fake
  // never parses it. A failed ASSERT here leaves only this helper; the test itself goes on.
  void LoadModule(int id) {
    WriteFile("tune.mod", Bytes(64, 1));
    ASSERT_TRUE(mMusic->LoadSong(id, "tune.mod"));
    gCalls.clear();
  }
  // Needs no file: the fake stream call succeeds for whatever name it is given.
  void LoadStream(int id) {
    ASSERT_TRUE(mMusic->LoadSong(id, "song.ogg"));
    gCalls.clear();
  }

  std::unique_ptr<BassMusicInterface> mMusic;
  std::vector<std::function<void()>> mRestore;
};

using Calls = std::vector<std::string>;

TEST_F(BassCallsTest, SongsAreStreamsOrModulesByTheirLowerCasedExtension) {
  WriteFile("tune.mod", Bytes(64, 1));
  WriteFile("tune", Bytes(64, 1));
  EXPECT_TRUE(mMusic->LoadSong(0, "a.OGG"));
  EXPECT_TRUE(mMusic->LoadSong(1, "b.Wav"));
  EXPECT_TRUE(mMusic->LoadSong(2, "c.mp3"));
  EXPECT_TRUE(mMusic->LoadSong(3, "tune.mod"));
  EXPECT_TRUE(mMusic->LoadSong(4, "tune"));
  // This load leaves no line, so it fails before the library is called: six loads, five recorded
  // calls.
  EXPECT_FALSE(mMusic->LoadSong(5, "absent.xm")) << "a module must open through the file functions";
  EXPECT_EQ(TakeCalls(),
            (Calls{"StreamCreateFile 0 0 0 0", "StreamCreateFile 0 0 0 0", "StreamCreateFile 0 0 0 0",
                   "MusicLoad 0 0 0 204 0", "MusicLoad 0 0 0 204 0"}));
}

TEST_F(BassCallsTest, AModuleSongPlaysFromAnOrderPosition) {
  LoadModule(0);
  // Order 3 becomes 0x80000003, and widening it as a signed value gives ffffffff80000003. The
  // position is set before Play, and Play does not restart, which would lose it.
  mMusic->PlaySong(0, 3, false);
  EXPECT_EQ(TakeCalls(), (Calls{"SetAttributes 77 -1 100 -101", "Stop 77", "Stop 77",
                                "SetPosition 77 ffffffff80000003", "SetFlags 77 8204", "Play 77 0"}));
  // Only the low 16 bits of the order are kept: 0x12345 becomes 2345. Playing once drops the 4 bit
  // from the flags, 8204 to 8200.
  mMusic->PlaySong(0, 0x12345, true);
  EXPECT_EQ(TakeCalls(), (Calls{"SetAttributes 77 -1 100 -101", "Stop 77", "Stop 77",
                                "SetPosition 77 ffffffff80002345", "SetFlags 77 8200", "Play 77 0"}));
}

TEST_F(BassCallsTest, AModuleFadesInFromTheStartOrFromAnOrder) {
  LoadModule(0);
  // With -1 no position or flags are set and Play restarts the module; with an order, as below,
  // the position is set and Play goes on from it. Both start at volume 0.
  mMusic->FadeSongIn(0, -1, 0.01, false);
  EXPECT_EQ(TakeCalls(), (Calls{"Stop 77", "SetAttributes 77 -1 0 -101", "Play 77 1"}));
  mMusic->FadeSongIn(0, 2, 0.01, true);
  EXPECT_EQ(TakeCalls(), (Calls{"Stop 77", "SetAttributes 77 -1 0 -101", "Stop 77",
                                "SetPosition 77 ffffffff80000002", "SetFlags 77 200", "Play 77 0"}));
  mMusic->SetSongAmplify(0, 1.5);
  EXPECT_EQ(TakeCalls(), (Calls{"MusicSetAttribute 77 0 150"}));
  mMusic->UnloadSong(0);
  EXPECT_EQ(TakeCalls(), (Calls{"Stop 77", "Free 77"}));
}

TEST_F(BassCallsTest, AStreamRestartsUnlessItGoesOnAndThenJumpsToItsByteOffset) {
  LoadStream(0);
  // 5000 is 1388 in hex. Unlike a module's, a stream's position is set after Play, as the restart
  // would undo it.
  mMusic->PlaySong(0, 5000, false);
  EXPECT_EQ(TakeCalls(), (Calls{"SetAttributes 55 -1 100 -101", "Stop 55", "SetFlags 55 4", "Play 55 1",
                                "SetPosition 55 1388"}));
  mMusic->PlaySong(0, 0, true);
  EXPECT_EQ(TakeCalls(), (Calls{"SetAttributes 55 -1 100 -101", "Stop 55", "SetFlags 55 0", "Play 55 1"}));
  // -1 means go on from where the stream is: no restart and no position. An offset of 0 restarts
  // but needs no jump.
  mMusic->PlaySong(0, -1, false);
  EXPECT_EQ(TakeCalls(), (Calls{"SetAttributes 55 -1 100 -101", "Stop 55", "SetFlags 55 4", "Play 55 0"}));
}

TEST_F(BassCallsTest, ASlowFadeInReachesTheCapOnTheTwoHundredthUpdate) {
  LoadStream(0);
  // 200 steps of 0.005 make 1.0, so after 199 the volume is near 0.995 and the fade is still
  // running.
  mMusic->FadeSongIn(0, 0, 0.005, false);
  for (int i = 0; i < 199; ++i) {
    mMusic->UpdateFades();
  }
  BassSongInfo info;
  ASSERT_TRUE(mMusic->GetSongInfo(0, info));
  EXPECT_NE(info.mVolumeAdd, 0.0);
  EXPECT_LT(info.mVolume, 1.0);
  gCalls.clear();
  mMusic->UpdateFades();
  ASSERT_TRUE(mMusic->GetSongInfo(0, info));
  // An exact comparison works because the volume is set to the cap; a sum of 200 rounded steps
  // need not be exactly 1.0.
  EXPECT_EQ(info.mVolume, 1.0);
  EXPECT_EQ(info.mVolumeAdd, 0.0);
  EXPECT_EQ(TakeCalls(), (Calls{"SetAttributes 55 -1 100 -101"}));
  mMusic->UpdateFades();
  EXPECT_TRUE(TakeCalls().empty()) << "a finished fade makes no more calls";
}

TEST_F(BassCallsTest, PauseAndResumeAllLookAtEachChannelsState) {
  WriteFile("tune.mod", Bytes(64, 1));
  ASSERT_TRUE(mMusic->LoadSong(0, "tune.mod"));
  ASSERT_TRUE(mMusic->LoadSong(1, "song.ogg"));
  gCalls.clear();
  // The two handles differ, so each song has its own state: pausing touches only the playing one,
  // and resuming only the paused one, without a restart.
  gActive[kModule] = BASS_ACTIVE_PLAYING;
  gActive[kStream] = BASS_ACTIVE_STOPPED;
  mMusic->PauseAllSongs();
  EXPECT_EQ(TakeCalls(), (Calls{"Pause 77"}));
  gActive[kModule] = BASS_ACTIVE_STOPPED;
  gActive[kStream] = BASS_ACTIVE_PAUSED;
  mMusic->ResumeAllSongs();
  EXPECT_EQ(TakeCalls(), (Calls{"Play 55 0"}));
  EXPECT_FALSE(mMusic->IsSongPlaying(1));
  gActive[kStream] = BASS_ACTIVE_PLAYING;
  EXPECT_TRUE(mMusic->IsSongPlaying(1));
}

TEST_F(BassCallsTest, TheMusicVolumeGoesToTheConfigOrToTheOlderGlobalVolumes) {
  mMusic->SetMusicVolume(0.5);
  EXPECT_EQ(TakeCalls(), (Calls{"SetConfig 6 50", "SetConfig 5 50"}));
  gBass->mVersion2 = false;
  mMusic->SetMusicVolume(0.5);
  EXPECT_EQ(TakeCalls(), (Calls{"SetGlobalVolumes 20 20 20"}));
  // A null entry must be skipped, not called. The restore function made in SetUp puts the pointer
  // back.
  gBass->BASS_SetGlobalVolumes = nullptr;
  mMusic->SetMusicVolume(0.5);
  EXPECT_TRUE(TakeCalls().empty());
}

} // namespace
