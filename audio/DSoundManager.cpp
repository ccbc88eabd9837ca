/*
 * Owns the sound buffers, kept in numbered slots, and the instances that play them, kept in
 * channels. LoadSoundAt tries several file formats for a slot, and the format readers finish by
 * handing a filled buffer to StoreSlot; CreateInstance then duplicates the slot's buffer into a
 * free channel. The slot tables are guarded by mSlotLock, while the channel table is used without
 * it. When DirectSound is unavailable the manager runs silently: loads report success and
 * instances are created without a buffer.
 */
#include "audio/DSoundManager.h"

#include "audio/DSoundInstance.h"
#include "audio/FmodInstance.h"
#include "framework/FileUtils.h"
#include "framework/PathUtils.h"
#include "framework/SystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kivo {

namespace {

// Names from the manifest are relative to the data folder; one that climbs out of it would put
// its cache file anywhere.
bool HasParentComponent(const std::string& name) {
  std::size_t start = 0;
  // Checks each piece between separators: "a\\..\\b" is caught, while "a..b" passes because the
  // dots are just part of a name.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) {
      end = name.size();
    }
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

} // namespace

// Maps linear volume to hundredths of a decibel on a logarithmic curve: 1.0 gives 0 and 0.5 gives
// -605, which is about -6 dB. Anything quieter than -2000, roughly a volume below 0.043, becomes
// full silence, and values above 1.0 are held at the maximum.
LONG VolumeToDecibels(double volume) {
  // Written as a negated test so that NaN also ends up silent.
  if (!(volume > 0.0)) {
    return DSBVOLUME_MIN;
  }
  double decibels = std::trunc((std::log10(volume * 9.0 + 1.0) - 1.0) * 2333.0);
  if (decibels < -2000.0) {
    return DSBVOLUME_MIN;
  }
  if (decibels > 0.0) {
    return DSBVOLUME_MAX;
  }
  return static_cast<LONG>(decibels);
}

DSoundManager::DSoundManager(HWND window, bool useFmod) : mUseFmod(useFmod) {
  mBaseVolumes.fill(1.0);
  mBasePans.fill(0);
  // Without a window the manager stays silent, with mDirectSound null.
  if (window == nullptr) {
    return;
  }
  // This does not load the library; it finds dsound.dll only if the process already has it loaded.
  HMODULE module = GetModuleHandleA("dsound.dll");
  auto create = reinterpret_cast<LPDIRECTSOUNDCREATE>(
      module != nullptr ? GetProcAddress(module, "DirectSoundCreate") : nullptr);
  if (create == nullptr || FAILED(create(nullptr, &mDirectSound, nullptr)) || mDirectSound == nullptr) {
    mDirectSound = nullptr;
    return;
  }
  // Reached only once DirectSound exists, and the destructor uses the same condition to decide
  // whether to close FMOD. The window and buffer size have to be set before FSOUND_Init.
  if (mUseFmod) {
    AcquireFmodInstance();
    gFmod->FSOUND_SetHWND(window);
    gFmod->FSOUND_SetBufferSize(200);
    gFmod->FSOUND_Init(44100, 64, 2);
  }
  // The primary buffer's format can be changed at priority level but not at normal level, so the
  // fallback returns before that step.
  if (FAILED(mDirectSound->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
    mDirectSound->SetCooperativeLevel(window, DSSCL_NORMAL);
    return;
  }
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  if (SUCCEEDED(mDirectSound->CreateSoundBuffer(&desc, &mPrimaryBuffer, nullptr)) &&
      mPrimaryBuffer != nullptr) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    // Two channels of two bytes make 4 bytes per frame, and 44100 * 4 = 176400 bytes per second.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 176400;
    mPrimaryBuffer->SetFormat(&format);
  }
}

// Goes from the dependents inward: instances, slot buffers, the primary buffer and then the
// DirectSound object. FMOD is closed while DirectSound is still alive, and its shared instance is
// given back last.
DSoundManager::~DSoundManager() {
  ReleaseAllChannels();
  for (IDirectSoundBuffer*& buffer : mBuffers) {
    if (buffer != nullptr) {
      buffer->Release();
      buffer = nullptr;
    }
  }
  if (mPrimaryBuffer != nullptr) {
    mPrimaryBuffer->Release();
    mPrimaryBuffer = nullptr;
  }
  if (mDirectSound != nullptr) {
    if (mUseFmod) {
      gFmod->FSOUND_Close();
    }
    mDirectSound->Release();
    mDirectSound = nullptr;
    if (mUseFmod) {
      ReleaseFmodInstance();
    }
  }
}

bool DSoundManager::IsInitialized() {
  return mDirectSound != nullptr;
}

// An empty result means the sound has no cache file. That covers names of one or two characters,
// names starting with a separator or a drive, and names with a parent component; "sounds\\hit"
// maps to "cached\\sounds\\hit.wav" under the shared data folder.
std::string DSoundManager::CachePathOf(const std::string& name) {
  if (name.size() <= 2 || name[0] == '\\' || name[0] == '/' || name[1] == ':' || HasParentComponent(name)) {
    return {};
  }
  return GetSharedDataFolder() + "cached\\" + name + ".wav";
}

// The name comes without an extension. The cached copy is tried first, then .wav, .mp3 (with
// FMOD), .ogg and .au. Formats other than .wav are written to the cache after loading, so that a
// later load can take the first and shortest path.
bool DSoundManager::LoadSoundAt(unsigned id, const std::string& fileName) {
  if (id >= kSlotCount) {
    return false;
  }
  ReleaseSound(id);
  if (mDirectSound == nullptr) {
    // A silent manager reports success so that callers carry on as if the sound were there.
    return true;
  }
  {
    std::lock_guard guard(mSlotLock);
    mFileNames[id] = fileName;
  }
  std::string cachePath = CachePathOf(fileName);
  if (!cachePath.empty()) {
    if (LoadWavFile(id, cachePath)) {
      return true;
    }
    // The folder is created now because the cached file may be written further down.
    MakeDirectories(DirectoryOf(cachePath));
  }
  if (LoadWavFile(id, fileName + ".wav")) {
    return true;
  }
  if (mUseFmod && LoadMp3ViaFmod(id, fileName + ".mp3")) {
    WriteCachedWav(cachePath, id, fileName + ".mp3");
    return true;
  }
  if (LoadOggFile(id, fileName + ".ogg")) {
    WriteCachedWav(cachePath, id, fileName + ".ogg");
    return true;
  }
  if (LoadAuFile(id, fileName + ".au")) {
    WriteCachedWav(cachePath, id, fileName + ".au");
    return true;
  }
  return false;
}

// A name already recorded returns its slot without loading again. Otherwise free slots are
// searched from the top down, the opposite of FindFreeSoundId, and -1 means that no slot was free
// or the load failed.
SoundId DSoundManager::LoadSoundByName(const std::string& fileName) {
  SoundId free = -1;
  {
    std::lock_guard guard(mSlotLock);
    for (int id = 0; id < kSlotCount; ++id) {
      if (mFileNames[id] == fileName) {
        return id;
      }
    }
    for (int id = kSlotCount - 1; id >= 0; --id) {
      if (mBuffers[id] == nullptr) {
        free = id;
        break;
      }
    }
  }
  if (free < 0) {
    return -1;
  }
  // The lock is already dropped here; LoadSoundAt takes it again for its own short steps.
  return LoadSoundAt(static_cast<unsigned>(free), fileName) ? free : -1;
}

// The slot's base volume and pan are left in place, so they apply to the next sound loaded there.
void DSoundManager::ReleaseSound(unsigned id) {
  if (id >= kSlotCount) {
    return;
  }
  std::lock_guard guard(mSlotLock);
  if (mBuffers[id] != nullptr) {
    // Instances hold their own duplicates, which keep playing.
    mBuffers[id]->Release();
    mBuffers[id] = nullptr;
    mFileNames[id].clear();
  }
}

void DSoundManager::ReleaseAllSounds() {
  std::lock_guard guard(mSlotLock);
  for (IDirectSoundBuffer*& buffer : mBuffers) {
    if (buffer != nullptr) {
      buffer->Release();
      buffer = nullptr;
    }
  }
}

// Deletes the instances even if they are playing, so pointers handed out by CreateInstance must
// not be used afterwards.
void DSoundManager::ReleaseAllChannels() {
  for (DSoundInstance*& instance : mChannels) {
    delete instance;
    instance = nullptr;
  }
}

// Live instances read the new scale back through GetVolumeScale; later ones pick it up when they
// are created.
void DSoundManager::SetVolumeScale(double scale) {
  mVolumeScale = scale;
  for (DSoundInstance* instance : mChannels) {
    if (instance != nullptr) {
      instance->ApplyVolume();
    }
  }
}

bool DSoundManager::SetBaseVolume(unsigned id, double volume) {
  if (id >= kSlotCount) {
    return false;
  }
  std::lock_guard guard(mSlotLock);
  // Instances copy this value when they are created, so those already playing keep their old one.
  mBaseVolumes[id] = volume;
  return true;
}

bool DSoundManager::SetBasePan(unsigned id, int pan) {
  if (id >= kSlotCount) {
    return false;
  }
  std::lock_guard guard(mSlotLock);
  mBasePans[id] = pan;
  return true;
}

// Returns an empty channel index, or -1 when every channel is in use. The caller has to fill the
// channel itself, as nothing is reserved.
int DSoundManager::AllocateChannel() {
  DWORD now = GetTickCount();
  // At most about once a second, all finished instances are swept out. The unsigned difference
  // survives the tick counter's wrap: from 0xFFFFFFFB to 5 it gives 10.
  if (now - mLastCleanupTick > 1000) {
    for (DSoundInstance*& instance : mChannels) {
      if (instance != nullptr && instance->IsReleased()) {
        delete instance;
        instance = nullptr;
      }
    }
    mLastCleanupTick = now;
  }
  for (int channel = 0; channel < kChannelCount; ++channel) {
    DSoundInstance*& instance = mChannels[channel];
    if (instance == nullptr) {
      return channel;
    }
    // Between sweeps a finished instance can still be found here, and its channel is reused at
    // once.
    if (instance->IsReleased()) {
      delete instance;
      instance = nullptr;
      return channel;
    }
  }
  return -1;
}

SoundInstance* DSoundManager::CreateInstance(unsigned id) {
  if (id >= kSlotCount) {
    return nullptr;
  }
  int channel = AllocateChannel();
  if (channel < 0) {
    return nullptr;
  }
  DSoundInstance* instance = nullptr;
  int basePan = 0;
  double baseVolume = 1.0;
  {
    std::lock_guard guard(mSlotLock);
    // An empty slot is a failure only with real sound; a silent manager gets an instance with no
    // buffer.
    if (mDirectSound != nullptr && mBuffers[id] == nullptr) {
      return nullptr;
    }
    // The manager owns its channel instances; the table holds plain pointers by design.
    instance = new DSoundInstance(mDirectSound != nullptr ? mBuffers[id] : nullptr, this);
    basePan = mBasePans[id];
    baseVolume = mBaseVolumes[id];
  }
  // The table keeps ownership: the caller must call Release on the instance and not delete it.
  mChannels[channel] = instance;
  instance->SetBasePan(basePan);
  instance->SetBaseVolume(baseVolume);
  return instance;
}

namespace {

// The wave-out line's volume of mixer device 0, read or written as one unsigned value. Failures
// leave the value as it was.
void AccessWaveOutVolume(DWORD* value, bool write) {
  HMIXER mixer = nullptr;
  if (mixerOpen(&mixer, 0, 0, 0, 0) != MMSYSERR_NOERROR) {
    return;
  }
  auto object = reinterpret_cast<HMIXEROBJ>(mixer);
  MIXERCAPSA caps{};
  mixerGetDevCapsA(0, &caps, sizeof(caps));
  MIXERLINEA line{};
  line.cbStruct = sizeof(line);
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
  MIXERCONTROLA control{};
  control.cbStruct = sizeof(control);
  MIXERLINECONTROLSA controls{};
  controls.cbStruct = sizeof(controls);
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof(control);
  controls.pamxctrl = &control;
  if (mixerGetLineInfoA(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) ==
      MMSYSERR_NOERROR) {
    controls.dwLineID = line.dwLineID;
    if (mixerGetLineControlsA(object, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
        MMSYSERR_NOERROR) {
      // Starts from the caller's value, so the same structure serves for writing it and for
      // receiving the one read.
      MIXERCONTROLDETAILS_UNSIGNED detail{*value};
      MIXERCONTROLDETAILS details{};
      details.cbStruct = sizeof(details);
      details.dwControlID = control.dwControlID;
      details.cChannels = 1;
      details.cMultipleItems = 0;
      details.cbDetails = sizeof(detail);
      details.paDetails = &detail;
      if (write) {
        mixerSetControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
      } else if (mixerGetControlDetailsA(object, &details,
                                         MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) ==
                 MMSYSERR_NOERROR) {
        *value = detail.dwValue;
      }
    }
  }
  // Reached whether or not the line and its control were found, so the mixer is closed once it has
  // been opened.
  mixerClose(mixer);
}

} // namespace

// Scales 0 to 65535 down to 0.0 to 1.0. The value starts at 0, so a failed read is reported as
// silence.
double DSoundManager::GetSystemVolume() {
  DWORD value = 0;
  AccessWaveOutVolume(&value, false);
  return value / 65535.0;
}

void DSoundManager::SetSystemVolume(double volume) {
  // The clamp keeps the product within the 16-bit range of the control: 0.5 gives 32767 and 3.0
  // gives 65535.
  auto value = static_cast<DWORD>(std::clamp(volume, 0.0, 1.0) * 65535.0);
  AccessWaveOutVolume(&value, true);
}

void DSoundManager::NoOpHook() {}

void DSoundManager::SetWindow(HWND window) {
  if (mDirectSound != nullptr) {
    mDirectSound->SetCooperativeLevel(window, DSSCL_NORMAL);
  }
}

void DSoundManager::StopAll() {
  for (DSoundInstance* instance : mChannels) {
    if (instance != nullptr) {
      // Stop clears the auto-release flag. Putting it back lets AllocateChannel still reclaim
      // stopped one-shot sounds, which would otherwise hold their channels until released by hand.
      bool autoRelease = instance->GetAutoRelease();
      instance->Stop();
      instance->SetAutoRelease(autoRelease);
    }
  }
}

// The slot is not reserved; it counts as free until StoreSlot puts a buffer in it.
SoundId DSoundManager::FindFreeSoundId() {
  std::lock_guard guard(mSlotLock);
  for (int id = 0; id < kSlotCount; ++id) {
    if (mBuffers[id] == nullptr) {
      return id;
    }
  }
  return -1;
}

int DSoundManager::CountLoadedSounds() {
  std::lock_guard guard(mSlotLock);
  int count = 0;
  for (IDirectSoundBuffer* buffer : mBuffers) {
    count += buffer != nullptr ? 1 : 0;
  }
  return count;
}

// No reference is added, so the pointer is good only while the slot keeps its buffer.
IDirectSoundBuffer* DSoundManager::GetSlotBuffer(unsigned id) {
  if (id >= kSlotCount) {
    return nullptr;
  }
  std::lock_guard guard(mSlotLock);
  return mBuffers[id];
}

std::string DSoundManager::GetSlotFileName(unsigned id) {
  if (id >= kSlotCount) {
    return {};
  }
  std::lock_guard guard(mSlotLock);
  return mFileNames[id];
}

std::uint32_t DSoundManager::GetSlotByteSize(unsigned id) {
  if (id >= kSlotCount) {
    return 0;
  }
  std::lock_guard guard(mSlotLock);
  return mByteSizes[id];
}

// Checks the format for the file readers before DirectSound sees it, and returns null for anything
// outside the limits or when the manager is silent. The caller owns the returned buffer until it
// passes it to StoreSlot.
IDirectSoundBuffer* DSoundManager::CreateSlotBuffer(int channels, DWORD rate, int bits, std::uint32_t bytes) {
  if (mDirectSound == nullptr || channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < 100 ||
      rate > 200000 || bytes == 0 || bytes > kMaxSoundBytes) {
    return nullptr;
  }
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = static_cast<WORD>(bits);
  // For 16-bit stereo this is 2 * 16 / 8 = 4 bytes per frame; 8-bit mono gives 1.
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = format.nBlockAlign * rate;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  // The control flags are what allow SetFrequency, SetPan and SetVolume on the instances'
  // duplicates. Global focus keeps sounds audible when another window is active.
  desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                 DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
  desc.dwBufferBytes = bytes;
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* buffer = nullptr;
  if (FAILED(mDirectSound->CreateSoundBuffer(&desc, &buffer, nullptr))) {
    return nullptr;
  }
  return buffer;
}

// Takes over the caller's reference and releases whatever the slot held before. The id is not
// checked here, so callers must have tested it against kSlotCount.
void DSoundManager::StoreSlot(unsigned id, IDirectSoundBuffer* buffer, std::uint32_t bytes) {
  std::lock_guard guard(mSlotLock);
  if (mBuffers[id] != nullptr) {
    mBuffers[id]->Release();
  }
  mBuffers[id] = buffer;
  mByteSizes[id] = bytes;
}

} // namespace Kivo
