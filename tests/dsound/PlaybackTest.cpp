// What the mixer makes of playing buffers: samples, gains, rates, looping and duplicates.
#include "SoundFixture.h"

#include "platform/win32/Kernel.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

TEST_F(SoundTest, StereoBufferPlaysItsSamplesExactlyThenStopsAtItsEnd) {
  // The ramp runs from -20000 to -20000 + 199 * 173 = 14427. It stays within 16 bits and no value
  // repeats, so a skipped or doubled frame would show.
  const std::vector<std::int16_t> samples = Ramp(200, -20000, 173); // 100 stereo frames
  IDirectSoundBuffer* buffer = Make16(samples, 2);
  EXPECT_EQ(Status(buffer), 0u);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING);

  std::vector<std::int16_t> out = Pull(60);
  EXPECT_EQ(std::vector<std::int16_t>(out.begin(), out.end()),
            std::vector<std::int16_t>(samples.begin(), samples.begin() + 120));
  DWORD play = 0;
  DWORD write = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
  // 60 frames of 4 bytes each: the position counts bytes, not samples.
  EXPECT_EQ(play, 60u * 4);
  EXPECT_NE(write, play); // the write cursor runs ahead while playing

  out = Pull(40);
  // 60 + 40 frames use up the 100 exactly. The buffer must stop and return to position 0 within
  // this pull, not at the start of the next one.
  EXPECT_EQ(out, std::vector<std::int16_t>(samples.begin() + 120, samples.end()));
  EXPECT_EQ(Status(buffer), 0u); // exactly at the end
  ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(Pull(10), std::vector<std::int16_t>(20, 0));

  // Played again, it starts over.
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  out = Pull(1);
  EXPECT_EQ(out[0], samples[0]);
  EXPECT_EQ(out[1], samples[1]);
}

TEST_F(SoundTest, MonoFeedsBothSidesAndEightBitIsUnsignedAroundMiddle) {
  IDirectSoundBuffer* mono = Make16({1234, -4321});
  ASSERT_EQ(mono->Play(0, 0, 0), DS_OK);
  // The two frames pulled are the whole sound, so the buffer has ended and adds nothing to the
  // checks that follow. The same holds for the 8-bit sound after it.
  EXPECT_EQ(Pull(2), (std::vector<std::int16_t>{1234, 1234, -4321, -4321}));

  const std::uint8_t bytes[] = {0x80, 0xFF, 0x00, 0x90};
  IDirectSoundBuffer* eight = MakeRaw(PcmFormat(1, 44100, 8), bytes, sizeof(bytes));
  ASSERT_EQ(eight->Play(0, 0, 0), DS_OK);
  // An 8-bit sample becomes (byte - 128) * 256: 0xFF gives 127 * 256 = 32512, 0x00 gives -32768
  // and 0x90 gives 16 * 256 = 4096.
  EXPECT_EQ(Pull(4), (std::vector<std::int16_t>{0, 0, 32512, 32512, -32768, -32768, 4096, 4096}));

  const std::uint8_t stereo8[] = {0x00, 0xFF, 0xFF, 0x00};
  IDirectSoundBuffer* eightStereo = MakeRaw(PcmFormat(2, 44100, 8), stereo8, sizeof(stereo8));
  ASSERT_EQ(eightStereo->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(Pull(2), (std::vector<std::int16_t>{-32768, 32512, 32512, -32768}));
}

// Volume and pan are in hundredths of a decibel, so a setting v scales samples by 10^(v/2000). A
// positive pan is taken off the left side and a negative one off the right. With volume -600 and
// pan 600 the left has -1200, a factor of 0.251189, and the right keeps -600.
TEST_F(SoundTest, VolumeAndPanFollowTheDecibelLaw) {
  struct Case {
    LONG volume;
    LONG pan;
    double left;
    double right;
  };
  const Case cases[] = {
      {0, 0, 1.0, 1.0},
      {-600, 0, 0.501187, 0.501187}, // 10^(-600/2000): about half
      {-2000, 0, 0.1, 0.1},
      {-10000, 0, 0.0, 0.0},
      {0, 10000, 0.0, 1.0}, // full right silences the left
      {0, -10000, 1.0, 0.0},
      {0, 600, 0.501187, 1.0}, // pan attenuates only the other side
      {0, -2000, 1.0, 0.1},
      {-600, 600, 0.251189, 0.501187}, // the two attenuations add up in dB
      {-5000, 5000, 0.0, 0.003162},    // -10000 in all is silence
  };
  constexpr double kLevel = 20000.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
    IDirectSoundBuffer* buffer = Make16(std::vector<std::int16_t>(8, static_cast<std::int16_t>(kLevel)));
    ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(buffer->SetPan(c.pan), DS_OK);
    LONG volume = 1;
    LONG pan = 1;
    ASSERT_EQ(buffer->GetVolume(&volume), DS_OK);
    ASSERT_EQ(buffer->GetPan(&pan), DS_OK);
    EXPECT_EQ(volume, c.volume);
    EXPECT_EQ(pan, c.pan);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    std::vector<std::int16_t> out = Pull(4);
    // Entries 6 and 7 are the left and right of the fourth frame pulled. The tolerance of 1 leaves
    // room for rounding.
    EXPECT_NEAR(out[6], kLevel * c.left, 1.0);
    EXPECT_NEAR(out[7], kLevel * c.right, 1.0);
    // Four of the eight frames are still unplayed. Without the stop they would be mixed into the
    // next case.
    buffer->Stop();
  }
}

TEST_F(SoundTest, FrequencyChangesThePlaybackSpeed) {
  const std::vector<std::int16_t> samples = Ramp(100, 0, 100);
  IDirectSoundBuffer* buffer = Make16(samples);
  DWORD frequency = 0;
  ASSERT_EQ(buffer->GetFrequency(&frequency), DS_OK);
  EXPECT_EQ(frequency, 44100u);

  // Twice the rate: every other sample, done in half the time.
  ASSERT_EQ(buffer->SetFrequency(88200), DS_OK);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  // 50 output frames at two samples each consume all 100, so the status below must already be
  // stopped.
  std::vector<std::int16_t> out = Pull(50);
  for (int i = 0; i < 50; ++i) {
    // out[2 * i] is the left side of output frame i.
    EXPECT_EQ(out[2 * i], samples[2 * i]) << i;
  }
  EXPECT_EQ(Status(buffer), 0u);

  // A 22050 Hz sound takes twice as long, the frames between samples interpolated.
  IDirectSoundBuffer* slow = Make16(samples, 1, 22050);
  ASSERT_EQ(slow->Play(0, 0, 0), DS_OK);
  // Half the rate moves half a sample per frame, so the 100 samples last 200 frames. Frame 2i
  // holds sample i, and frame 2i + 1 lies midway to the next, which is 50 higher on this ramp. The
  // loop ends at sample 98 because the last sample has no successor to blend with.
  out = Pull(198);
  for (int i = 0; i < 99; ++i) {
    EXPECT_EQ(out[4 * i], samples[i]) << i;
    EXPECT_EQ(out[4 * i + 2], samples[i] + 50) << i;
  }
  EXPECT_EQ(Status(slow), DSBSTATUS_PLAYING);
  // These are the remaining two of the 200 frames, after which the sound has ended.
  Pull(2);
  EXPECT_EQ(Status(slow), 0u);

  // Back to the format's own rate.
  ASSERT_EQ(slow->SetFrequency(88200), DS_OK);
  ASSERT_EQ(slow->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  ASSERT_EQ(slow->GetFrequency(&frequency), DS_OK);
  // The original rate is the 22050 Hz the buffer was created with, not the 44100 Hz of the other
  // buffer.
  EXPECT_EQ(frequency, 22050u);
}

TEST_F(SoundTest, LoopingBufferWrapsUntilStoppedAndStopKeepsThePosition) {
  const std::vector<std::int16_t> samples = Ramp(100, 1, 1);
  IDirectSoundBuffer* buffer = Make16(samples);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  std::vector<std::int16_t> out = Pull(250);
  for (int i = 0; i < 250; ++i) {
    // An ASSERT ends the test at the first wrong frame, so one slip does not fill the log with
    // hundreds of failures.
    ASSERT_EQ(out[2 * i], samples[i % 100]) << i;
  }
  EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);

  ASSERT_EQ(buffer->Stop(), DS_OK);
  EXPECT_EQ(Status(buffer), 0u);
  // Pulling while the buffer is stopped gives silence and must not move its position.
  EXPECT_EQ(Pull(20), std::vector<std::int16_t>(40, 0));
  DWORD play = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
  // 250 frames are two full rounds of 100 and 50 more, and each mono frame takes 2 bytes.
  EXPECT_EQ(play, 50u * 2);

  // Play without looping resumes where it stopped and ends at the end.
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  // 50 frames remain from the stopping point, so output frame 49 is the last sample and frame 50
  // is already silent.
  out = Pull(60);
  EXPECT_EQ(out[0], samples[50]);
  EXPECT_EQ(out[2 * 49], samples[99]);
  EXPECT_EQ(out[2 * 50], 0);
  EXPECT_EQ(Status(buffer), 0u);

  // Looping at twice the rate wraps the same way.
  ASSERT_EQ(buffer->SetCurrentPosition(0), DS_OK);
  ASSERT_EQ(buffer->SetFrequency(88200), DS_OK);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  out = Pull(120);
  for (int i = 0; i < 120; ++i) {
    // Output frame 50 has advanced 100 samples and is back at the first one.
    ASSERT_EQ(out[2 * i], samples[(2 * i) % 100]) << i;
  }

  // At half the rate the frame between the last and the first sample blends the two.
  IDirectSoundBuffer* slow = Make16({0, 1000}, 1, 22050);
  ASSERT_EQ(slow->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // The other buffer is still looping and would be added to the next pull.
  buffer->Stop();
  // Moving half a sample per frame gives 0, then 500, then 1000. The next frame lies between the
  // last sample and the first, (1000 + 0) / 2 = 500, and the round begins again.
  out = Pull(6);
  EXPECT_EQ(out, (std::vector<std::int16_t>{0, 0, 500, 500, 1000, 1000, 500, 500, 0, 0, 500, 500}));
}

TEST_F(SoundTest, SetCurrentPositionStartsMidBufferOnWholeFrames) {
  const std::vector<std::int16_t> samples = Ramp(20, 10, 10); // 10 stereo frames
  IDirectSoundBuffer* buffer = Make16(samples, 2);
  ASSERT_EQ(buffer->SetCurrentPosition(4 * 7 + 2), DS_OK); // inside frame 7
  DWORD play = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
  // Byte 30 lies inside frame 7, so the position is rounded down to that frame's start, 7 * 4 =
  // 28.
  EXPECT_EQ(play, 28u);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  // Frame 7 holds samples 14 and 15, which are 150 and 160. Three frames are left, and the fourth
  // one pulled is silence.
  EXPECT_EQ(Pull(4), (std::vector<std::int16_t>{150, 160, 170, 180, 190, 200, 0, 0}));
  // 40 is the buffer's length, one past its last byte. It is refused, not wrapped to 0.
  EXPECT_EQ(buffer->SetCurrentPosition(40), DSERR_INVALIDPARAM);
}

TEST_F(SoundTest, PlayingBuffersAddUpAndTheSumIsClamped) {
  IDirectSoundBuffer* a = Make16({1000, 30000, -30000});
  IDirectSoundBuffer* b = Make16({2000, 30000, -30000});
  ASSERT_EQ(a->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  // 30000 + 30000 = 60000 must stop at 32767 rather than wrap to a negative value, and likewise at
  // -32768 on the other side.
  EXPECT_EQ(Pull(3), (std::vector<std::int16_t>{3000, 3000, 32767, 32767, -32768, -32768}));
}

TEST_F(SoundTest, DuplicatesShareTheDataButPlayOnTheirOwn) {
  const std::vector<std::int16_t> samples = Ramp(100, 100, 100);
  IDirectSoundBuffer* original = Make16(samples);
  ASSERT_EQ(original->SetFrequency(22050), DS_OK);
  ASSERT_EQ(original->SetVolume(-600), DS_OK);
  ASSERT_EQ(original->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Moves the original's position away from 0, so that the copy's 0 below cannot simply be the
  // original's position.
  Pull(10);

  IDirectSoundBuffer* copy = Duplicate(original);
  ASSERT_NE(copy, nullptr);
  // The copy starts stopped, at 0, with the original's settings.
  EXPECT_EQ(Status(copy), 0u);
  DWORD play = 1;
  ASSERT_EQ(copy->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_EQ(play, 0u);
  DWORD frequency = 0;
  ASSERT_EQ(copy->GetFrequency(&frequency), DS_OK);
  // The copy takes over the playback rate that was set on the original, while its format still
  // reports the 44100 Hz of the data.
  EXPECT_EQ(frequency, 22050u);
  LONG volume = 0;
  ASSERT_EQ(copy->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -600);
  WAVEFORMATEX format{};
  ASSERT_EQ(copy->GetFormat(&format, sizeof(format), nullptr), DS_OK);
  EXPECT_EQ(format.nSamplesPerSec, 44100u);

  // Its own settings leave the original alone.
  ASSERT_EQ(original->Stop(), DS_OK);
  // The original was stopped just before, so the pulls further down contain the copy alone. At
  // 44100 Hz and full volume the copy's samples come out unchanged.
  ASSERT_EQ(copy->SetFrequency(44100), DS_OK);
  ASSERT_EQ(copy->SetVolume(0), DS_OK);
  ASSERT_EQ(original->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -600);
  ASSERT_EQ(original->GetFrequency(&frequency), DS_OK);
  EXPECT_EQ(frequency, 22050u);

  // Data written through the original is heard through the copy.
  void* part1 = nullptr;
  DWORD size1 = 0;
  // Two bytes cover just the first sample.
  ASSERT_EQ(original->Lock(0, 2, &part1, &size1, nullptr, nullptr, 0), DS_OK);
  *static_cast<std::int16_t*>(part1) = 7777;
  ASSERT_EQ(original->Unlock(part1, size1, nullptr, 0), DS_OK);

  // Releasing the original does not cut the copy.
  mBuffers.erase(mBuffers.begin());
  // The original was the first buffer made, so it was the front entry of mBuffers. It had to leave
  // the list before this call, or TearDown would release it a second time. The count of 0 shows
  // that the copy holds no reference to the original object.
  EXPECT_EQ(original->Release(), 0u);
  ASSERT_EQ(copy->Play(0, 0, 0), DS_OK);
  std::vector<std::int16_t> out = Pull(100);
  EXPECT_EQ(out[0], 7777);
  for (int i = 1; i < 100; ++i) {
    ASSERT_EQ(out[2 * i], samples[i]) << i;
  }
  EXPECT_EQ(Status(copy), 0u);

  // Two copies of one sound at once sum, each from its own position.
  IDirectSoundBuffer* second = Duplicate(copy);
  // `second` was duplicated from a duplicate and starts at 0, while `copy` is moved to sample 10.
  ASSERT_EQ(copy->SetCurrentPosition(2 * 10), DS_OK);
  ASSERT_EQ(copy->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(second->Play(0, 0, 0), DS_OK);
  out = Pull(2);
  // The first frame adds sample 10, 1100, to the changed sample 0, 7777. The second adds 1200 and
  // 200.
  EXPECT_EQ(out[0], samples[10] + 7777);
  EXPECT_EQ(out[2], samples[11] + samples[1]);
}

// Finds the wave output's volume control through the mixer functions, then changes it while a
// buffer plays. The control scales the finished mix and its value is not tied to a handle, so the
// test has to end with it back at the top.
TEST_F(SoundTest, MasterVolumeOfTheWaveOutputScalesTheMix) {
  HMIXER mixer = nullptr;
  ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
  MIXERLINE line{};
  line.cbStruct = sizeof(line);
  // Searching by component type reaches the line in one call, without going through its
  // destination first.
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
  ASSERT_EQ(mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(mixer), &line,
                             MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
            MMSYSERR_NOERROR);
  MIXERCONTROL control{};
  MIXERLINECONTROLS controls{};
  controls.cbStruct = sizeof(controls);
  controls.dwLineID = line.dwLineID;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof(control);
  controls.pamxctrl = &control;
  ASSERT_EQ(mixerGetLineControls(reinterpret_cast<HMIXEROBJ>(mixer), &controls,
                                 MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
            MMSYSERR_NOERROR);
  MIXERCONTROLDETAILS_UNSIGNED value{};
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof(details);
  details.dwControlID = control.dwControlID;
  details.cChannels = 1;
  details.cbDetails = sizeof(value);
  // `details` points at `value`, so a set call reads it and a get call overwrites it. The same
  // pair serves all the calls below.
  details.paDetails = &value;
  auto object = reinterpret_cast<HMIXEROBJ>(mixer);
  ASSERT_EQ(mixerGetControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE),
            MMSYSERR_NOERROR);
  EXPECT_EQ(value.dwValue, 65535u);

  // Four frames are enough for the three single-frame pulls, so the buffer is still playing at the
  // last check.
  IDirectSoundBuffer* buffer = Make16(std::vector<std::int16_t>(4, 20000));
  value.dwValue = 16383;
  ASSERT_EQ(mixerSetControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE),
            MMSYSERR_NOERROR);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  std::vector<std::int16_t> out = Pull(1);
  // 16383 of 65535 is close to a quarter, so 20000 comes out near 5000.
  EXPECT_NEAR(out[0], 20000.0 * 16383 / 65535, 1.0);

  value.dwValue = 0;
  ASSERT_EQ(mixerSetControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE),
            MMSYSERR_NOERROR);
  // The new value applies to a buffer that is already playing. The muted frame is still used up.
  EXPECT_EQ(Pull(1), (std::vector<std::int16_t>{0, 0}));
  // A value that was never set, so the 0 read back must come from the mixer.
  value.dwValue = 12345;
  ASSERT_EQ(mixerGetControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE),
            MMSYSERR_NOERROR);
  EXPECT_EQ(value.dwValue, 0u);
  EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);

  // The value outlives the handle, as the system's volume does.
  value.dwValue = 70000; // above the range: the top
  // With MIXER_OBJECTF_MIXER the object is a device number, so null stands for device 0 and no
  // open handle is needed. This also restores full volume for whatever plays afterwards in the
  // same process.
  ASSERT_EQ(mixerSetControlDetails(nullptr, &details, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
  ASSERT_EQ(mixerGetControlDetails(nullptr, &details, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(value.dwValue, 65535u);
  EXPECT_EQ(Pull(1), (std::vector<std::int16_t>{20000, 20000}));
}

TEST_F(SoundTest, PrimaryVolumeScalesTheWholeOutput) {
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  // Without DSBCAPS_CTRLVOLUME the SetVolume below would be refused.
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(mSound->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  mBuffers.push_back(primary);
  IDirectSoundBuffer* buffer = Make16(std::vector<std::int16_t>(4, 20000));
  ASSERT_EQ(primary->SetVolume(-2000), DS_OK);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  // -2000 is a factor of 0.1, so 20000 becomes 2000. The buffer's own volume is untouched, and the
  // primary buffer was never played.
  EXPECT_EQ(Pull(1), (std::vector<std::int16_t>{2000, 2000}));
}

// With the host draining audio at the clock's pace, a one-shot sound ends by itself.
TEST_F(SoundTest, AutoConsumedOutputEndsAOneShotSound) {
  // Overrides what SetUp chose. The SetUp of the next SoundTest turns it off again.
  mHost->SetAudioAutoConsume(true);
  IDirectSoundBuffer* buffer = Make16(std::vector<std::int16_t>(2205, 1000)); // 50 ms
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  // The deadline is far longer than the sound, so a slow machine passes and a sound that never
  // ends fails the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Status(buffer) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(Status(buffer), 0u);
}

} // namespace
