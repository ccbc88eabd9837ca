/*
 * Plays songs through the shared bass.dll object, keeping one entry per song id with its library
 * handle and fade state. LoadSong picks a stream or a module by file extension and stores the
 * handle; the play, fade, volume and pause calls then look the song up under the mutex and act on
 * its channel, ignoring unknown ids. Fades are only set up by the fade calls: the volume moves
 * when UpdateFades is called regularly. The constructor acquires the library object and the
 * destructor gives it back, so gBass is valid throughout the object's life.
 */
#include "audio/BassMusicInterface.h"

#include "audio/BassInstance.h"
#include "platform/dsound/DSound.h"
#include "resources/PakFile.h"

#include <cctype>

namespace Kivo {

namespace {

// The mixer's wave-out volume control, opened once around the library's start so that starting
// it leaves the user's volume as it was.
class WaveOutVolume {
public:
  // Finds the wave-out line of mixer 0, then that line's volume control, and reads its value at
  // once. If any step fails, mHasControl ends up false and Restore does nothing.
  WaveOutVolume() {
    if (mixerOpen(&mMixer, 0, 0, 0, 0) != MMSYSERR_NOERROR) {
      mMixer = nullptr;
      return;
    }
    auto object = reinterpret_cast<HMIXEROBJ>(mMixer);
    MIXERCAPSA caps{};
    mixerGetDevCapsA(0, &caps, sizeof(caps));
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    if (mixerGetLineInfoA(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) !=
        MMSYSERR_NOERROR) {
      // The mixer stays open on this path, and the destructor closes it.
      return;
    }
    MIXERCONTROLA control{};
    control.cbStruct = sizeof(control);
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof(controls);
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof(control);
    controls.pamxctrl = &control;
    if (mixerGetLineControlsA(object, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
        MMSYSERR_NOERROR) {
      mControlId = control.dwControlID;
      mHasControl = true;
      Access(false);
    }
  }
  ~WaveOutVolume() {
    if (mMixer != nullptr) {
      mixerClose(mMixer);
    }
  }
  WaveOutVolume(const WaveOutVolume&) = delete;
  WaveOutVolume& operator=(const WaveOutVolume&) = delete;

  void Restore() { Access(true); }

private:
  // Reads the volume into mValue or writes mValue back, using the same request for both
  // directions. A failed read clears mHasControl, so that Restore cannot write the initial 0 and
  // mute the user.
  void Access(bool write) {
    if (!mHasControl) {
      return;
    }
    auto object = reinterpret_cast<HMIXEROBJ>(mMixer);
    MIXERCONTROLDETAILS_UNSIGNED detail{mValue};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = mControlId;
    // One channel means a single value stands for the whole line, left and right together.
    details.cChannels = 1;
    details.cbDetails = sizeof(detail);
    details.paDetails = &detail;
    if (write) {
      mixerSetControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
    } else if (mixerGetControlDetailsA(object, &details,
                                       MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) ==
               MMSYSERR_NOERROR) {
      mValue = detail.dwValue;
    } else {
      mHasControl = false;
    }
  }

  HMIXER mMixer = nullptr;
  DWORD mControlId = 0;
  DWORD mValue = 0;
  bool mHasControl = false;
};

// "Theme.OGG" gives "ogg". A name with no dot gives an empty string, which LoadSong treats as a
// module.
std::string LowerExtension(const std::string& fileName) {
  std::size_t dot = fileName.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
  for (char& ch : extension) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which plain char can hold.
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return extension;
}

// The library loads modules from the plain file; the pack-aware open only rejects names that
// cannot be opened at all.
bool CanOpenFile(const std::string& fileName) {
  PakFile* file = PakFileOpen(fileName.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  PakFileClose(file);
  return true;
}

// Truncates and does not limit the range: 0.5 gives 50, but 0.29 gives 28 because the product
// falls just short of 29.
int Percent(double volume) {
  return static_cast<int>(volume * 100.0);
}

} // namespace

BassMusicInterface::BassMusicInterface(HWND window) {
  AcquireBassInstance();
  {
    // The volume must be read before the library starts, since this is the value put back below.
    WaveOutVolume waveOut;
    if (gBass->mVersion2) {
      gBass->BASS_Init(1, 44100, 0, window, nullptr);
      if (gBass->BASS_SetConfig != nullptr) {
        // The playback buffer length is in milliseconds, so this is two seconds.
        gBass->BASS_SetConfig(BASS_CONFIG_BUFFER, 2000);
      }
    } else {
      gBass->BASS_InitOld(-1, 44100, 0, window);
    }
    waveOut.Restore();
    gBass->BASS_Start();
  }
  mMaxMusicVolume = 40;
  // These flags go to module loads; streams are created with 0.
  mMusicLoadFlags = gBass->mVersion2 ? 0x204 : 4;
}

// The library is stopped and freed before the reference is dropped, because the release may unload
// the module and null gBass.
BassMusicInterface::~BassMusicInterface() {
  gBass->BASS_Stop();
  gBass->BASS_Free();
  ReleaseBassInstance();
}

// The -1 and -101 tell the library to leave frequency and pan as they are, so that just the volume
// changes; 0.4 is sent as 40.
void BassMusicInterface::SetChannelVolume(DWORD channel, double volume) {
  gBass->BASS_ChannelSetAttributes(channel, -1, Percent(volume), -101);
}

// Exactly one of the two handles is non-zero in a stored song, and the other methods rely on that
// to tell streams from modules. Nothing is stored when loading fails.
bool BassMusicInterface::LoadSong(int songId, const std::string& fileName) {
  std::string extension = LowerExtension(fileName);
  DWORD music = 0;
  DWORD stream = 0;
  if (extension == "wav" || extension == "ogg" || extension == "mp3") {
    stream = gBass->BASS_StreamCreateFile(FALSE, fileName.c_str(), 0, 0, 0);
    if (stream == 0) {
      return false;
    }
  } else {
    if (!CanOpenFile(fileName)) {
      return false;
    }
    if (gBass->mVersion2) {
      music = gBass->BASS_MusicLoad(FALSE, fileName.c_str(), 0, 0, static_cast<DWORD>(mMusicLoadFlags), 0);
    } else {
      music = gBass->BASS_MusicLoadOld(FALSE, fileName.c_str(), 0, 0, static_cast<DWORD>(mMusicLoadFlags));
    }
    if (music == 0) {
      return false;
    }
  }
  BassSongInfo info;
  info.mHMusic = music;
  info.mHStream = stream;
  // The lock is taken after the file has been loaded, so a slow load does not hold up calls on
  // other songs.
  std::lock_guard lock(mMutex);
  // A second load under a known id keeps the first song; the new handle would be lost, so free it.
  if (!mMusicMap.emplace(songId, info).second) {
    if (stream != 0) {
      gBass->BASS_StreamFree(stream);
    } else {
      gBass->BASS_MusicFree(music);
    }
  }
  return true;
}

// The caller must hold the mutex. For a module the offset is an order position; for a stream it is
// a byte position, where -1 continues without restarting, 0 restarts, and 5000 restarts and then
// seeks to byte 5000.
void BassMusicInterface::StartChannel(BassSongInfo& song, int offset, bool noLoop, DWORD moduleFlags) {
  DWORD channel = song.Channel();
  DWORD loop = noLoop ? 0 : BASS_SAMPLE_LOOP;
  if (song.mHMusic != 0) {
    // The extra module flags are dropped for the older library, leaving just the loop flag.
    gBass->BassPlayModuleFrom(channel, offset, loop | (gBass->mVersion2 ? moduleFlags : 0));
  } else {
    gBass->BassPlayWithFlags(channel, loop, offset != -1 ? TRUE : FALSE);
    if (offset > 0) {
      gBass->BASS_ChannelSetPosition(channel, static_cast<QWORD>(offset));
    }
  }
}

// Cancels any fade and returns the song to its volume cap, whatever an earlier fade or
// SetSongVolume left behind.
void BassMusicInterface::PlaySong(int songId, int offset, bool noLoop) {
  std::lock_guard lock(mMutex);
  BassSongInfo* song = Find(songId);
  if (song == nullptr) {
    return;
  }
  song->mVolume = song->mVolumeCap;
  song->mVolumeAdd = 0.0;
  song->mStopOnFade = noLoop;
  // The volume is set before the channel starts, so that no sound comes out at the old level.
  SetChannelVolume(song->Channel(), song->mVolumeCap);
  gBass->BASS_ChannelStop(song->Channel());
  StartChannel(*song, offset, noLoop, BASS_MUSIC_POSRESET | BASS_MUSIC_RAMP);
}

// The fade begins at the song's current volume, not at zero, so a song caught halfway through a
// fade-out rises from there.
void BassMusicInterface::FadeSongIn(int songId, int offset, double speed, bool noLoop) {
  std::lock_guard lock(mMutex);
  BassSongInfo* song = Find(songId);
  if (song == nullptr) {
    return;
  }
  song->mVolumeAdd = speed;
  song->mStopOnFade = noLoop;
  gBass->BASS_ChannelStop(song->Channel());
  SetChannelVolume(song->Channel(), song->mVolume);
  // For a module, -1 is not an order: StartChannel would turn it into order 65535. It means the
  // beginning here, so the channel is restarted instead.
  if (song->mHMusic != 0 && offset == -1) {
    gBass->BassChannelRestart(song->Channel());
  } else {
    StartChannel(*song, offset, noLoop, BASS_MUSIC_RAMP);
  }
}

void BassMusicInterface::FadeSongOut(int songId, bool stopSong, double speed) {
  std::lock_guard lock(mMutex);
  BassSongInfo* song = Find(songId);
  if (song == nullptr) {
    return;
  }
  // A fade-in that has not reached its first update is still silent, yet must turn around too.
  if (song->mVolume != 0.0 || song->mVolumeAdd > 0.0) {
    song->mVolumeAdd = -speed;
  }
  song->mStopOnFade = stopSong;
}

void BassMusicInterface::FadeAllOut(bool stopSong, double speed) {
  FadeEverySongOut(stopSong, speed);
}

// The inherited walk over the songs decides what happens to each one; the first callback silences
// a channel and the second sends the volume already stored in the song to the library.
void BassMusicInterface::UpdateFades() {
  AdvanceFades([](int, BassSongInfo& song) { gBass->BASS_ChannelStop(song.Channel()); },
               [this](int, BassSongInfo& song) { SetChannelVolume(song.Channel(), song.mVolume); });
}

void BassMusicInterface::StopSong(int songId) {
  std::lock_guard lock(mMutex);
  if (BassSongInfo* song = Find(songId)) {
    // Zeroing the volume makes a later FadeSongIn start from silence; PlaySong is unaffected
    // because it goes back to the cap.
    song->mVolume = 0.0;
    gBass->BASS_ChannelStop(song->Channel());
  }
}

void BassMusicInterface::StopAllSongs() {
  StopEverySong([](int, BassSongInfo& song) { gBass->BASS_ChannelStop(song.Channel()); });
}

void BassMusicInterface::UnloadSong(int songId) {
  std::lock_guard lock(mMutex);
  auto it = mMusicMap.find(songId);
  if (it == mMusicMap.end()) {
    return;
  }
  // StopSong locks the mutex again on the same thread, so mMutex has to be recursive. It does not
  // erase anything, which keeps the iterator valid for the freeing below.
  StopSong(songId);
  // Streams and modules have separate free functions, so the handle kind decides the call.
  if (it->second.mHStream != 0) {
    gBass->BASS_StreamFree(it->second.mHStream);
  } else {
    gBass->BASS_MusicFree(it->second.mHMusic);
  }
  mMusicMap.erase(it);
}

void BassMusicInterface::UnloadAllSongs() {
  std::lock_guard lock(mMutex);
  // Locks the mutex a second time, as in UnloadSong. The channels are stopped before their handles
  // are freed, and the map is cleared last because the loop reads the handles from it.
  StopAllSongs();
  for (auto& [id, song] : mMusicMap) {
    if (song.mHStream != 0) {
      gBass->BASS_StreamFree(song.mHStream);
    } else {
      gBass->BASS_MusicFree(song.mHMusic);
    }
  }
  mMusicMap.clear();
}

void BassMusicInterface::PauseSong(int songId) {
  std::lock_guard lock(mMutex);
  if (BassSongInfo* song = Find(songId)) {
    gBass->BASS_ChannelPause(song->Channel());
  }
}

void BassMusicInterface::PauseAllSongs() {
  std::lock_guard lock(mMutex);
  for (auto& [id, song] : mMusicMap) {
    // Channels that are not playing are skipped, so stopped songs do not end up paused and get
    // started by ResumeAllSongs.
    if (gBass->BASS_ChannelIsActive(song.Channel()) == BASS_ACTIVE_PLAYING) {
      gBass->BASS_ChannelPause(song.Channel());
    }
  }
}

void BassMusicInterface::ResumeSong(int songId) {
  std::lock_guard lock(mMutex);
  if (BassSongInfo* song = Find(songId)) {
    gBass->BassChannelResume(song->Channel());
  }
}

void BassMusicInterface::ResumeAllSongs() {
  std::lock_guard lock(mMutex);
  for (auto& [id, song] : mMusicMap) {
    // Picks every paused channel, including those paused one at a time through PauseSong.
    if (gBass->BASS_ChannelIsActive(song.Channel()) == BASS_ACTIVE_PAUSED) {
      gBass->BassChannelResume(song.Channel());
    }
  }
}

// Leaves the cap alone, so the next PlaySong returns to the cap and not to this volume.
void BassMusicInterface::SetSongVolume(int songId, double volume) {
  std::lock_guard lock(mMutex);
  if (BassSongInfo* song = Find(songId)) {
    song->mVolume = volume;
    SetChannelVolume(song->Channel(), volume);
  }
}

void BassMusicInterface::SetSongVolumeCap(int songId, double volume) {
  std::lock_guard lock(mMutex);
  if (BassSongInfo* song = Find(songId)) {
    song->mVolumeCap = volume;
    // The new cap is also applied as the current volume at once, whether it is higher or lower.
    song->mVolume = volume;
    SetChannelVolume(song->Channel(), volume);
  }
}

// A paused song counts as not playing, and so does an unknown id.
bool BassMusicInterface::IsSongPlaying(int songId) {
  std::lock_guard lock(mMutex);
  BassSongInfo* song = Find(songId);
  return song != nullptr && gBass->BASS_ChannelIsActive(song->Channel()) == BASS_ACTIVE_PLAYING;
}

// Sets the overall level on top of the volumes of single songs. For 0.5 the newer library gets 50
// for both modules and streams, while the older one gets 0.5 * 40 = 20 for its three global
// volumes. Without the needed entry point the call does nothing.
void BassMusicInterface::SetMusicVolume(double volume) {
  if (gBass->mVersion2) {
    if (gBass->BASS_SetConfig != nullptr) {
      gBass->BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, static_cast<DWORD>(Percent(volume)));
      gBass->BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, static_cast<DWORD>(Percent(volume)));
    }
  } else if (gBass->BASS_SetGlobalVolumes != nullptr) {
    int x = static_cast<int>(volume * mMaxMusicVolume);
    gBass->BASS_SetGlobalVolumes(x, x, x);
  }
}

void BassMusicInterface::SetSongAmplify(int songId, double volume) {
  std::lock_guard lock(mMutex);
  if (BassSongInfo* song = Find(songId)) {
    // A volume of 1.0 is sent as 100; the attribute belongs to modules.
    gBass->BassSetModuleAmplify(song->Channel(), static_cast<DWORD>(Percent(volume)));
  }
}

} // namespace Kivo
