// Slots, channels, base values and volumes of the sound manager and its instances.
#include "SoundFixtures.h"

#include <cstdlib>

using namespace SoundTest;
using Kivo::DSoundInstance;
using Kivo::DSoundManager;

namespace {

// Gives each test two sounds of a tenth of a second in the working folder: "beep" with 2205 mono
// frames at 22050 Hz, and "tone" with 4410 stereo frames at 44100 Hz. The tests load them into
// slots, create instances from the slots, and use the static helpers to read volume, pan and
// frequency back from the DirectSound buffer itself, so they see what reached the buffer and not
// what the instance remembers. Instances are plain pointers that the tests give back through
// Release and never delete.
class SoundManagerTest : public SoundFolder {
protected:
  void SetUp() override {
    SoundFolder::SetUp();
    WavLayout mono22{};
    mono22.channels = 1;
    mono22.rate = 22050;
    WriteFile("beep.wav", MakeWav(ConstantPcm16(2205, 1, 8000), mono22));
    WriteFile("tone.wav", MakeWav(ConstantPcm16(4410, 2, 8000)));
  }

  static LONG Volume(Kivo::SoundInstance* instance) {
    // DirectSound volumes run from -10000 to 0, so a 1 that survives the call shows that GetVolume
    // failed.
    LONG value = 1;
    static_cast<DSoundInstance*>(instance)->GetBuffer()->GetVolume(&value);
    return value;
  }
  static LONG Pan(Kivo::SoundInstance* instance) {
    LONG value = 1;
    static_cast<DSoundInstance*>(instance)->GetBuffer()->GetPan(&value);
    return value;
  }
  static DWORD Frequency(Kivo::SoundInstance* instance) {
    DWORD value = 0;
    static_cast<DSoundInstance*>(instance)->GetBuffer()->GetFrequency(&value);
    return value;
  }
};

TEST(VolumeToDecibels, FollowsTheLogCurveAndCutsQuietVolumesToSilence) {
  struct Case {
    double volume;
    LONG expected;
  };
  // Results are in hundredths of a decibel. The curve is not the plain 20 * log10, which would
  // give -602 for 0.5. The cut to silence lies between 0.04 and 0.0432: the louder one still gives
  // -2000, the quieter one drops straight to -10000. Negative input counts as silence.
  for (Case c : {Case{1.0, 0}, Case{0.5, -605}, Case{0.0432, -2000}, Case{0.04, -10000}, Case{0.0, -10000},
                 Case{-1.0, -10000}}) {
    EXPECT_EQ(Kivo::VolumeToDecibels(c.volume), c.expected) << c.volume;
  }
}

TEST_F(SoundManagerTest, ASilentManagerAcceptsEverythingAndPlaysNothing) {
  // Without a window the manager stays uninitialized, yet callers need no special case: loading
  // reports success even for a file that does not exist, and instances can be created and
  // adjusted. Play returning false and a loaded count of 0 are what give it away.
  DSoundManager silent(nullptr, false);
  EXPECT_FALSE(silent.IsInitialized());
  EXPECT_TRUE(silent.LoadSoundAt(4, "beep"));
  EXPECT_TRUE(silent.LoadSoundAt(5, "no such sound"));
  EXPECT_EQ(silent.CountLoadedSounds(), 0);
  Kivo::SoundInstance* instance = silent.CreateInstance(5);
  ASSERT_NE(instance, nullptr);
  instance->SetVolume(0.5);
  instance->SetPan(300);
  instance->ShiftPitch(2);
  EXPECT_FALSE(instance->Play(false, false));
  EXPECT_FALSE(instance->IsPlaying());
  EXPECT_DOUBLE_EQ(instance->GetVolume(), 0.5);
  instance->Release();
  EXPECT_TRUE(instance->IsReleased());
}

TEST_F(SoundManagerTest, WithoutTheSoundLibraryTheManagerIsSilent) {
  setenv("KIVO_HIDE_MODULES", "dsound.dll", 1);
  DSoundManager manager(TestWindow(), false);
  // The variable belongs to the whole process, so it is removed as soon as the constructor has
  // run; otherwise managers in later tests would be affected too.
  unsetenv("KIVO_HIDE_MODULES");
  EXPECT_FALSE(manager.IsInitialized());
  EXPECT_TRUE(manager.LoadSoundAt(0, "beep"));
  EXPECT_EQ(manager.GetSlotBuffer(0), nullptr);
}

TEST_F(SoundManagerTest, IdsBeyondTheSlotsAreRefused) {
  auto manager = LiveManager();
  // Valid ids are 0 to 255, so 256 is the first one refused.
  EXPECT_FALSE(manager->LoadSoundAt(256, "beep"));
  EXPECT_FALSE(manager->SetBaseVolume(256, 0.5));
  EXPECT_FALSE(manager->SetBasePan(256, 100));
  EXPECT_EQ(manager->CreateInstance(256), nullptr);
  // The last slot is still empty here: base values can be set before a sound is loaded.
  EXPECT_TRUE(manager->SetBaseVolume(255, 0.5));
  EXPECT_TRUE(manager->SetBasePan(255, 100));
}

TEST_F(SoundManagerTest, SlotsLoadByIdAndByNameAndReleaseAgain) {
  auto manager = LiveManager();
  // Free ids are searched from the bottom, while loading by name takes slots from the top, so the
  // two ways of filling the table meet only when it is nearly full.
  EXPECT_EQ(manager->FindFreeSoundId(), 0);
  ASSERT_TRUE(manager->LoadSoundAt(0, "beep"));
  EXPECT_EQ(manager->FindFreeSoundId(), 1);
  EXPECT_EQ(manager->GetSlotFileName(0), "beep");
  // 2205 mono frames of two bytes each.
  EXPECT_EQ(manager->GetSlotByteSize(0), 4410u);

  // By name: the highest empty slot, and the same slot again for the same name.
  EXPECT_EQ(manager->LoadSoundByName("tone"), 255);
  EXPECT_EQ(manager->LoadSoundByName("tone"), 255);
  // The name search also finds a sound that was loaded by id, so "beep" stays in slot 0 and is not
  // loaded twice.
  EXPECT_EQ(manager->LoadSoundByName("beep"), 0);
  EXPECT_EQ(manager->CountLoadedSounds(), 2);

  // A name that failed keeps its slot and is not tried again.
  EXPECT_EQ(manager->LoadSoundByName("missing"), -1);
  // The second call finds the name in slot 254 and returns that id although no sound is there. An
  // id of 0 or more therefore does not prove that a sound is loaded; the count below stays at 2.
  EXPECT_EQ(manager->LoadSoundByName("missing"), 254);
  EXPECT_EQ(manager->CountLoadedSounds(), 2);

  // Releasing one slot clears its name as well, unlike ReleaseAllSounds below, which drops the
  // buffers and leaves the names.
  manager->ReleaseSound(255);
  EXPECT_EQ(manager->GetSlotBuffer(255), nullptr);
  EXPECT_EQ(manager->GetSlotFileName(255), "");
  manager->ReleaseAllSounds();
  EXPECT_EQ(manager->CountLoadedSounds(), 0);
  EXPECT_EQ(manager->GetSlotFileName(0), "beep") << "names stay when all sounds go";
  EXPECT_EQ(manager->CreateInstance(0), nullptr) << "an empty slot gives no instance";
}

TEST_F(SoundManagerTest, InstancesTakeBaseVolumeAndPanAndFollowTheVolumeScale) {
  auto manager = LiveManager();
  ASSERT_TRUE(manager->LoadSoundAt(1, "tone"));
  Kivo::SoundInstance* plain = manager->CreateInstance(1);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Volume(plain), 0);
  plain->SetVolume(0.5);
  EXPECT_EQ(Volume(plain), -605);

  // Base values apply to instances created afterwards. "plain" already exists and keeps its
  // volume: at the end it is back at -605, the value for 0.5, and not the quieter one for 0.5 *
  // 0.5.
  EXPECT_TRUE(manager->SetBaseVolume(1, 0.5));
  EXPECT_TRUE(manager->SetBasePan(1, 6000));
  Kivo::SoundInstance* based = manager->CreateInstance(1);
  ASSERT_NE(based, nullptr);
  EXPECT_EQ(Volume(based), -605);
  EXPECT_EQ(Pan(based), 6000);
  // The instance's pan is added to the base pan: 6000 - 2000 = 4000. The next call would reach
  // 11000, beyond DirectSound's limit of 10000, so the sum is clamped first.
  based->SetPan(-2000);
  EXPECT_EQ(Pan(based), 4000);
  based->SetPan(5000);
  EXPECT_EQ(Pan(based), 10000) << "the sum is held at the right edge, not refused";

  // The scale reaches instances that already exist, at once. It multiplies their own volume
  // without replacing it, so going back to 1.0 restores -605 with no new SetVolume call.
  manager->SetVolumeScale(0.0);
  EXPECT_EQ(Volume(plain), -10000);
  EXPECT_EQ(Volume(based), -10000);
  manager->SetVolumeScale(1.0);
  EXPECT_EQ(Volume(plain), -605);
  EXPECT_DOUBLE_EQ(plain->GetVolume(), 0.5);
}

TEST_F(SoundManagerTest, PitchStepsAreSemitonesFromTheSoundsOwnRate) {
  auto manager = LiveManager();
  ASSERT_TRUE(manager->LoadSoundAt(0, "beep"));
  ASSERT_TRUE(manager->LoadSoundAt(1, "tone"));
  Kivo::SoundInstance* low = manager->CreateInstance(0);
  Kivo::SoundInstance* high = manager->CreateInstance(1);
  ASSERT_NE(low, nullptr);
  ASSERT_NE(high, nullptr);
  // Twelve semitones are one octave, so 22050 Hz becomes 44100. A step counts from the rate of the
  // sound, not from the current frequency, which is why the same call again changes nothing.
  low->ShiftPitch(12);
  EXPECT_EQ(Frequency(low), 44100u);
  low->ShiftPitch(12);
  EXPECT_EQ(Frequency(low), 44100u) << "steps are not cumulative";
  // Ten octaves down would be 44100 / 1024, about 43 Hz, and is held at 100. Four octaves up would
  // be 705600 Hz and is held at 100000.
  high->ShiftPitch(-120);
  EXPECT_EQ(Frequency(high), 100u);
  high->ShiftPitch(48);
  EXPECT_EQ(Frequency(high), 100000u);
}

TEST_F(SoundManagerTest, ThirtyTwoChannelsAndReleaseFreesOne) {
  auto manager = LiveManager();
  ASSERT_TRUE(manager->LoadSoundAt(0, "beep"));
  std::vector<Kivo::SoundInstance*> instances;
  for (int i = 0; i < 32; ++i) {
    instances.push_back(manager->CreateInstance(0));
    ASSERT_NE(instances.back(), nullptr) << i;
  }
  // All 32 channels are taken, and an instance that was never played still holds its own, so the
  // next request gets a null pointer.
  EXPECT_EQ(manager->CreateInstance(0), nullptr);
  // Never played: asking whether it is released does not release it.
  EXPECT_FALSE(instances[7]->IsPlaying());
  EXPECT_FALSE(instances[7]->IsReleased());
  instances[7]->Release();
  // Exactly one channel came back: this request succeeds and the one after it fails again.
  Kivo::SoundInstance* again = manager->CreateInstance(0);
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(manager->CreateInstance(0), nullptr);
  manager->ReleaseAllChannels();
  EXPECT_NE(manager->CreateInstance(0), nullptr);
}

TEST_F(SoundManagerTest, StopAllKeepsAutoReleaseSoTheChannelsComeBack) {
  auto manager = LiveManager();
  ASSERT_TRUE(manager->LoadSoundAt(0, "tone"));
  std::vector<Kivo::SoundInstance*> instances;
  for (int i = 0; i < 32; ++i) {
    Kivo::SoundInstance* instance = manager->CreateInstance(0);
    ASSERT_NE(instance, nullptr);
    // The sounds loop, so none can end by itself and hand back its channel while the others are
    // still being created.
    ASSERT_TRUE(instance->Play(true, true));
    EXPECT_TRUE(instance->IsPlaying());
    instances.push_back(instance);
  }
  EXPECT_EQ(manager->CreateInstance(0), nullptr) << "playing instances hold their channels";
  manager->StopAll();
  EXPECT_FALSE(instances[0]->IsPlaying());
  // The stopped instances were played with auto-release and StopAll leaves that setting on, so a
  // new request can take over one of their channels.
  EXPECT_NE(manager->CreateInstance(0), nullptr) << "a stopped auto-release instance gives its channel";
}

TEST_F(SoundManagerTest, AnInstanceStoppedByItsUserKeepsItsChannel) {
  auto manager = LiveManager();
  ASSERT_TRUE(manager->LoadSoundAt(0, "tone"));
  for (int i = 0; i < 32; ++i) {
    Kivo::SoundInstance* instance = manager->CreateInstance(0);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Play(true, true));
    // Stop on the instance itself cancels auto-release, the opposite of StopAll in the test above.
    // The caller may want to play it again, so all 32 channels stay taken until someone releases
    // them.
    instance->Stop();
  }
  EXPECT_EQ(manager->CreateInstance(0), nullptr);
}

TEST_F(SoundManagerTest, SystemVolumeRoundTripsThroughTheMixer) {
  auto manager = LiveManager();
  double before = manager->GetSystemVolume();
  manager->SetSystemVolume(0.25);
  // The mixer stores 16-bit steps: 0.25 * 65535 = 16383.75 is cut to 16383, so the value read back
  // is slightly below 0.25.
  EXPECT_NEAR(manager->GetSystemVolume(), 16383 / 65535.0, 1e-9);
  // The setting outlives the manager, so the old level is put back.
  manager->SetSystemVolume(before);
}

using SoundInstanceDeathTest = SoundManagerTest;

TEST_F(SoundInstanceDeathTest, ABufferThatCannotBeCopiedEndsTheProgramAfterSayingWhy) {
  // The threadsafe style starts the test program afresh for the child instead of only forking,
  // which matters once threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto manager = LiveManager();
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
        IDirectSoundBuffer* primary = nullptr;
        if (FAILED(manager->GetDirectSound()->CreateSoundBuffer(&desc, &primary, nullptr))) {
          // A code other than the expected 1, so a failed setup cannot pass for the exit under
          // test.
          std::exit(7);
        }
        DSoundInstance instance(primary, manager.get()); // a primary buffer has no copies
      },
      ::testing::ExitedWithCode(1), "DSERR_INVALIDCALL");
}

TEST_F(SoundInstanceDeathTest, TheFmodOptionEndsTheProgramWithoutTheFmodLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("KIVO_HIDE_MODULES", "fmod.dll", 1);
        DSoundManager manager(TestWindow(), true);
      },
      ::testing::ExitedWithCode(1), "Can't find fmod.dll.");
  DSoundManager silent(nullptr, true);
  EXPECT_FALSE(silent.IsInitialized()) << "without a window the library is never asked for";
}

} // namespace
