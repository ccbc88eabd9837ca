// The DirectSound and mixer calls themselves: creation, locking, formats and refused arguments.
#include "SoundFixture.h"

#include "platform/win32/Kernel.h"

namespace {

// Runs without the fixture: the object comes from the function pointer looked up in the module, so
// the test turns the host's automatic audio draining off itself and releases the object itself.
TEST(DirectSoundModule, CreateIsReachedThroughTheModuleAndRefusesOtherDevices) {
  Kivo::HeadlessHost::Active()->SetAudioAutoConsume(false);
  HMODULE module = LoadLibraryA("dsound.dll");
  ASSERT_NE(module, nullptr);
  auto create = reinterpret_cast<LPDIRECTSOUNDCREATE>(GetProcAddress(module, "DirectSoundCreate"));
  ASSERT_NE(create, nullptr);

  IDirectSound* sound = nullptr;
  ASSERT_EQ(create(&DSDEVID_DefaultPlayback, &sound, nullptr), DS_OK);
  // Asking an object for its own interface gives back the same pointer with one more reference.
  // The Release on `same` pays that back, which is why the last Release of `sound` can reach 0.
  IDirectSound* same = nullptr;
  ASSERT_EQ(sound->QueryInterface(IID_IDirectSound, reinterpret_cast<void**>(&same)), S_OK);
  EXPECT_EQ(same, sound);
  same->Release();
  // The out pointer starts as a dummy non-null value, so finding null afterwards proves that the
  // refused query cleared it. The dummy is never dereferenced.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(sound->QueryInterface(IID_IDirectSoundBuffer, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(sound->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DSERR_INVALIDPARAM);
  // The window handle 1 is the same in this call and the next, so it is the level 0 that gets
  // refused here, not the handle.
  EXPECT_EQ(sound->SetCooperativeLevel(reinterpret_cast<HWND>(1), 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(sound->SetCooperativeLevel(reinterpret_cast<HWND>(1), DSSCL_NORMAL), DS_OK);
  EXPECT_EQ(sound->Release(), 0u);

  // A device id other than the default one accepted above. The refused call must also overwrite
  // the dummy pointer with null.
  const GUID unknownDevice = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  sound = reinterpret_cast<IDirectSound*>(1);
  EXPECT_EQ(create(&unknownDevice, &sound, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(sound, nullptr);
  EXPECT_EQ(create(nullptr, &sound, reinterpret_cast<IUnknown*>(1)), DSERR_NOAGGREGATION);
  EXPECT_EQ(create(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
  FreeLibrary(module);
}

TEST_F(SoundTest, LockSplitsAtTheEndOfTheBuffer) {
  IDirectSoundBuffer* buffer = Make16(std::vector<std::int16_t>(200, 0)); // 400 bytes
  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD size1 = 0;
  DWORD size2 = 0;
  // DSBLOCK_ENTIREBUFFER makes the call disregard the byte count: 0 bytes succeeds here, while the
  // same 0, 0 without the flag is refused further down.
  ASSERT_EQ(buffer->Lock(0, 0, &part1, &size1, &part2, &size2, DSBLOCK_ENTIREBUFFER), DS_OK);
  // The address of the sound's first byte. The later checks compute their expected pointers from
  // it, so they rely on the samples staying at one address between locks.
  auto* base = static_cast<std::uint8_t*>(part1);
  EXPECT_EQ(size1, 400u);
  EXPECT_EQ(part2, nullptr);
  EXPECT_EQ(size2, 0u);
  ASSERT_EQ(buffer->Unlock(part1, size1, part2, size2), DS_OK);

  // 300 + 200 reaches 100 bytes past the 400-byte end. The lock therefore covers bytes 300 to 399
  // as the first part and bytes 0 to 99 as the second.
  ASSERT_EQ(buffer->Lock(300, 200, &part1, &size1, &part2, &size2, 0), DS_OK);
  EXPECT_EQ(part1, base + 300);
  EXPECT_EQ(size1, 100u);
  EXPECT_EQ(part2, base);
  EXPECT_EQ(size2, 100u);
  // Writing both parts lands at the end and then the start of the sound.
  std::memset(part1, 0x11, size1);
  std::memset(part2, 0x22, size2);
  ASSERT_EQ(buffer->Unlock(part1, size1, part2, size2), DS_OK);
  // Byte 398 is the last 16-bit sample, so two looping frames play one sample from each written
  // part: 0x1111 from the end, then 0x2222 from the start. Being mono, each appears on both sides.
  ASSERT_EQ(buffer->SetCurrentPosition(398), DS_OK);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Pull(2), (std::vector<std::int16_t>{0x1111, 0x1111, 0x2222, 0x2222}));

  // Without a second pointer only the first part is locked.
  ASSERT_EQ(buffer->Lock(300, 200, &part1, &size1, nullptr, nullptr, 0), DS_OK);
  // The 100 bytes that would have wrapped are dropped from the lock without an error, so a caller
  // has to look at the returned size.
  EXPECT_EQ(size1, 100u);
  ASSERT_EQ(buffer->Unlock(part1, size1, nullptr, 0), DS_OK);

  // From the write cursor: somewhere ahead of the play cursor.
  DWORD play = 0;
  DWORD write = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
  // The flag replaces the offset 0 with the write cursor. Nothing is pulled between the two calls,
  // so the cursor read just above is still where the lock begins.
  ASSERT_EQ(buffer->Lock(0, 10, &part1, &size1, &part2, &size2, DSBLOCK_FROMWRITECURSOR), DS_OK);
  EXPECT_EQ(part1, base + write);

  struct Refused {
    DWORD offset;
    DWORD bytes;
  };
  // One byte more than the buffer holds, an offset just past the last byte, and an empty range
  // without DSBLOCK_ENTIREBUFFER.
  for (Refused r : {Refused{0, 401}, Refused{400, 1}, Refused{0, 0}}) {
    SCOPED_TRACE(testing::Message() << r.offset << " + " << r.bytes);
    EXPECT_EQ(buffer->Lock(r.offset, r.bytes, &part1, &size1, &part2, &size2, 0), DSERR_INVALIDPARAM);
  }
  // The second pointer pair may be null, but the first pointer may not.
  EXPECT_EQ(buffer->Lock(0, 4, nullptr, &size1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  // Unlock checks what it is handed. Refused here are memory outside the buffer, a part whose end
  // at 396 + 8 = 404 passes byte 400, and a second part at byte 4, where the second part of a
  // wrapped lock begins at byte 0.
  std::uint8_t foreign[4];
  EXPECT_EQ(buffer->Unlock(foreign, 4, nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Unlock(base + 396, 8, nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Unlock(base, 4, base + 4, 4), DSERR_INVALIDPARAM);
}

// Goes through a table of formats and sizes first, then through descriptions and arguments that
// are wrong in one respect each. A refusal must give the right error and also leave a null buffer
// pointer.
TEST_F(SoundTest, CreateSoundBufferChecksTheDescriptionAndFormat) {
  struct Case {
    const char* what;
    WAVEFORMATEX format;
    DWORD bytes;
    HRESULT result;
  };
  // The refused rows are otherwise consistent, so the error can be traced to one cause: 120 bytes
  // is 20 whole three-channel frames, and 99 bytes is 33 whole 24-bit ones. The rates 99 and
  // 100001 lie one step outside 100 to 100000. The block align row says 2 where two 16-bit
  // channels need 4. The last row is accepted although 6 bytes is one and a half stereo frames.
  const Case cases[] = {
      {"not PCM", {3, 1, 44100, 176400, 4, 32, 0}, 100, DSERR_BADFORMAT},
      {"three channels", PcmFormat(3, 44100, 16), 120, DSERR_BADFORMAT},
      {"24 bits", PcmFormat(1, 44100, 24), 99, DSERR_BADFORMAT},
      {"rate too low", PcmFormat(1, 99, 16), 100, DSERR_BADFORMAT},
      {"rate too high", PcmFormat(1, 100001, 16), 100, DSERR_BADFORMAT},
      {"block align", {WAVE_FORMAT_PCM, 2, 44100, 176400, 2, 16, 0}, 100, DSERR_INVALIDPARAM},
      {"too small", PcmFormat(1, 44100, 8), 3, DSERR_INVALIDPARAM},
      {"too large", PcmFormat(1, 44100, 8), DSBSIZE_MAX + 1, DSERR_INVALIDPARAM},
      {"odd size", PcmFormat(2, 100, 16), 6, DS_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The description takes a non-const format pointer, so the const table row is copied first.
    WAVEFORMATEX format = c.format;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = kSoundFlags;
    desc.dwBufferBytes = c.bytes;
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(mSound->CreateSoundBuffer(&desc, &buffer, nullptr), c.result);
    if (c.result == DS_OK) {
      ASSERT_NE(buffer, nullptr);
      // This buffer never enters mBuffers, so it has to be released here.
      buffer->Release();
    } else {
      EXPECT_EQ(buffer, nullptr);
    }
  }

  WAVEFORMATEX format = PcmFormat(1, 44100, 16);
  DSBUFFERDESC desc{};
  // From here on one valid description is spoiled one way at a time and repaired before the next
  // check. The first fault is a structure size 4 bytes too large.
  desc.dwSize = sizeof(desc) + 4;
  desc.dwBufferBytes = 100;
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* buffer = nullptr;
  EXPECT_EQ(mSound->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_INVALIDPARAM);
  desc.dwSize = sizeof(desc);
  desc.lpwfxFormat = nullptr;
  EXPECT_EQ(mSound->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_INVALIDPARAM);
  desc.lpwfxFormat = &format;
  EXPECT_EQ(mSound->CreateSoundBuffer(&desc, &buffer, reinterpret_cast<IUnknown*>(1)), DSERR_NOAGGREGATION);
  EXPECT_EQ(mSound->CreateSoundBuffer(nullptr, &buffer, nullptr), DSERR_INVALIDPARAM);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  EXPECT_EQ(mSound->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_INVALIDPARAM); // a size and a format

  // A fresh buffer is silent, whatever its sample size.
  for (WORD bits : {8, 16}) {
    desc.dwFlags = kSoundFlags;
    // Silence is a different byte for each size: 0 in 16-bit data but 0x80 in 8-bit data. An 8-bit
    // buffer filled with zeros would play as -32768 instead.
    format = PcmFormat(1, 44100, bits);
    ASSERT_EQ(mSound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Pull(3), std::vector<std::int16_t>(6, 0)) << bits;
    // The loop reuses the pointer and the fixture does not know this buffer, so each round
    // releases its own.
    buffer->Release();
  }
}

TEST_F(SoundTest, ControlsNeedTheirFlagsAndRefuseValuesOutOfRange) {
  const std::vector<std::int16_t> silence(8, 0);
  // DSBCAPS_STATIC alone asks for no volume, pan or frequency control, so reading those values is
  // refused just like setting them.
  IDirectSoundBuffer* plain = MakeRaw(PcmFormat(1, 44100, 16), silence.data(), 16, DSBCAPS_STATIC);
  LONG value = 0;
  DWORD frequency = 0;
  EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->GetVolume(&value), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetPan(100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->GetPan(&value), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->GetFrequency(&frequency), DSERR_CONTROLUNAVAIL);
  DSBCAPS caps{};
  caps.dwSize = sizeof(caps);
  ASSERT_EQ(plain->GetCaps(&caps), DS_OK);
  // The buffer was created without a location flag, yet its caps report DSBCAPS_LOCSOFTWARE as
  // well.
  EXPECT_EQ(caps.dwFlags, DSBCAPS_STATIC | DSBCAPS_LOCSOFTWARE);
  EXPECT_EQ(caps.dwBufferBytes, 16u);

  // Made with kSoundFlags, so the three controls are available. The uneven values set next would
  // show up a refused call that clamped or reset a setting.
  IDirectSoundBuffer* buffer = Make16(silence);
  ASSERT_EQ(buffer->SetVolume(-1234), DS_OK);
  ASSERT_EQ(buffer->SetPan(-4321), DS_OK);
  ASSERT_EQ(buffer->SetFrequency(12345), DS_OK);
  // Each refused value is one step outside its range: volume -10000 to 0, pan -10000 to 10000,
  // frequency 100 to 100000.
  EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->SetVolume(-10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->SetPan(10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->SetPan(-10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->SetFrequency(99), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->SetFrequency(100001), DSERR_INVALIDPARAM);
  // Refused values leave the old ones.
  ASSERT_EQ(buffer->GetVolume(&value), DS_OK);
  EXPECT_EQ(value, -1234);
  ASSERT_EQ(buffer->GetPan(&value), DS_OK);
  EXPECT_EQ(value, -4321);
  ASSERT_EQ(buffer->GetFrequency(&frequency), DS_OK);
  EXPECT_EQ(frequency, 12345u);
  // An ordinary buffer's format is fixed at creation. The error is about the call itself, even
  // though the format pointer is null too.
  EXPECT_EQ(buffer->SetFormat(nullptr), DSERR_INVALIDCALL);
  // The first argument of Play is reserved and must be 0. The status check afterwards shows that
  // the refused call did not start the sound.
  EXPECT_EQ(buffer->Play(1, 0, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(Status(buffer), 0u);
}

TEST_F(SoundTest, PrimaryBufferKeepsItsFormatAndCannotBeDuplicatedOrLocked) {
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  // A primary buffer is described without a size or a format. Its format is set afterwards with
  // SetFormat.
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(mSound->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  // From here on TearDown releases it, like the buffers the fixture makes.
  mBuffers.push_back(primary);

  // SetFormat is allowed at this point because SetUp chose DSSCL_PRIORITY.
  WAVEFORMATEX format = PcmFormat(2, 44100, 16);
  ASSERT_EQ(primary->SetFormat(&format), DS_OK);
  DWORD size = 0;
  // With no structure to fill, GetFormat just reports the size needed, which is the 18 bytes of a
  // WAVEFORMATEX.
  ASSERT_EQ(primary->GetFormat(nullptr, 0, &size), DS_OK);
  EXPECT_EQ(size, 18u);
  WAVEFORMATEX read{};
  ASSERT_EQ(primary->GetFormat(&read, size, nullptr), DS_OK);
  EXPECT_EQ(read.nChannels, 2);
  EXPECT_EQ(read.nSamplesPerSec, 44100u);
  EXPECT_EQ(read.wBitsPerSample, 16);
  EXPECT_EQ(read.nBlockAlign, 4);
  EXPECT_EQ(read.nAvgBytesPerSec, 176400u);
  // 16 bytes is less than the 18 needed, and the call refuses it instead of returning a shortened
  // format.
  EXPECT_EQ(primary->GetFormat(&read, 16, nullptr), DSERR_INVALIDPARAM);

  // The normal level may not change the output's format.
  ASSERT_EQ(mSound->SetCooperativeLevel(reinterpret_cast<HWND>(1), DSSCL_NORMAL), DS_OK);
  // Differs from the stored format in channels, rate and bits, so a refused call that still
  // changed something could be noticed.
  format = PcmFormat(1, 22050, 8);
  EXPECT_EQ(primary->SetFormat(&format), DSERR_PRIOLEVELNEEDED);
  ASSERT_EQ(primary->GetFormat(&read, sizeof(read), nullptr), DS_OK);
  EXPECT_EQ(read.nChannels, 2);

  IDirectSoundBuffer* copy = reinterpret_cast<IDirectSoundBuffer*>(1);
  EXPECT_EQ(mSound->DuplicateSoundBuffer(primary, &copy), DSERR_INVALIDCALL);
  EXPECT_EQ(copy, nullptr);
  void* part = nullptr;
  DWORD bytes = 0;
  // Even arguments that would suit an ordinary buffer are refused, because the samples of the
  // primary buffer cannot be locked.
  EXPECT_EQ(primary->Lock(0, 4, &part, &bytes, nullptr, nullptr, 0), DSERR_INVALIDCALL);
  // This primary buffer was created without DSBCAPS_CTRLVOLUME.
  EXPECT_EQ(primary->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  // A primary buffer has no end to stop at, so Play demands the looping flag.
  EXPECT_EQ(primary->Play(0, 0, 0), DSERR_INVALIDPARAM);
  ASSERT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Status(primary), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
}

// Walks from the device to its speaker line, on to the wave output source and then to the volume
// control. Each step uses what the one before returned, so the order matters. Wrong queries are
// mixed in along the way.
TEST(MultimediaMixer, FindsTheWaveOutputVolumeAndRefusesOtherQueries) {
  EXPECT_EQ(mixerGetNumDevs(), 1u);
  HMIXER mixer = nullptr;
  // With one device, number 0 is the only valid one and 1 is the first bad number.
  EXPECT_EQ(mixerOpen(&mixer, 1, 0, 0, 0), MMSYSERR_BADDEVICEID);
  ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
  auto object = reinterpret_cast<HMIXEROBJ>(mixer);

  MIXERCAPS caps{};
  ASSERT_EQ(mixerGetDevCaps(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.cDestinations, 1u);
  EXPECT_GT(std::strlen(caps.szPname), 0u);
  // The open handle is accepted in place of a device number.
  EXPECT_EQ(mixerGetDevCaps(reinterpret_cast<UINT_PTR>(mixer), &caps, sizeof(caps)), MMSYSERR_NOERROR);

  MIXERLINE line{};
  line.cbStruct = sizeof(line);
  ASSERT_EQ(mixerGetLineInfo(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION),
            MMSYSERR_NOERROR);
  EXPECT_EQ(line.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
  EXPECT_EQ(line.cConnections, 1u);
  // The speaker line reported one connection, so source 0 is its only source.
  line.dwSource = 0;
  ASSERT_EQ(mixerGetLineInfo(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE),
            MMSYSERR_NOERROR);
  EXPECT_EQ(line.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
  EXPECT_EQ(line.cControls, 1u);
  // Kept aside because `line` is reused for failing queries before the id is needed.
  const DWORD waveLine = line.dwLineID;

  line.dwComponentType = 0x1003; // another source kind
  EXPECT_EQ(mixerGetLineInfo(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
            MIXERR_INVALLINE);
  // A structure size too small to hold the data is refused for the same query that succeeded
  // above.
  line.cbStruct = 8;
  EXPECT_EQ(mixerGetLineInfo(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION),
            MMSYSERR_INVALPARAM);

  MIXERCONTROL control{};
  MIXERLINECONTROLS controls{};
  controls.cbStruct = sizeof(controls);
  controls.dwLineID = waveLine;
  controls.dwControlType = 0x50030002; // not a volume
  controls.cControls = 1;
  controls.cbmxctrl = sizeof(control);
  controls.pamxctrl = &control;
  EXPECT_EQ(mixerGetLineControls(object, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
            MIXERR_INVALCONTROL);
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  ASSERT_EQ(mixerGetLineControls(object, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
            MMSYSERR_NOERROR);
  EXPECT_EQ(control.dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
  EXPECT_EQ(control.Bounds.dwMinimum, 0u);
  EXPECT_EQ(control.Bounds.dwMaximum, 65535u);

  MIXERCONTROLDETAILS_UNSIGNED value[2] = {};
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof(details);
  // An id one above the one just returned, so it names no control.
  details.dwControlID = control.dwControlID + 1;
  details.cChannels = 1;
  details.cbDetails = sizeof(value[0]);
  details.paDetails = value;
  EXPECT_EQ(mixerGetControlDetails(object, &details, MIXER_OBJECTF_HMIXER), MIXERR_INVALCONTROL);
  details.dwControlID = control.dwControlID;
  details.paDetails = nullptr;
  EXPECT_EQ(mixerGetControlDetails(object, &details, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALPARAM);

  EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
  // The valid pointer is put back so that the closed handle is the only thing left to refuse.
  details.paDetails = value;
  EXPECT_EQ(mixerGetControlDetails(object, &details, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(mixerClose(mixer), MMSYSERR_INVALHANDLE);
}

} // namespace
