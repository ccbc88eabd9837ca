// The multimedia mixer: one device whose only control, the wave output's volume, is the master
// gain of the software mixer.
#include "platform/dsound/AudioMixer.h"
#include "platform/dsound/DSound.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// The two lines form a small tree: the speakers are the only destination, and the wave output is
// its only source and the only line with a control.
constexpr DWORD kSpeakersLineId = 0xFFFF0000;
constexpr DWORD kWaveOutLineId = 0x00000000;
constexpr DWORD kVolumeControlId = 0x00000001;
// The flags carry two fields: the low four bits choose the query and the top four say what the
// object argument is. For example, 0x80000003 splits into query 3 and object kind 0x80000000, an
// open mixer handle.
constexpr DWORD kQueryMask = 0x0000000F;
constexpr DWORD kObjectMask = 0xF0000000;
constexpr DWORD kMaxVolume = 65535;

// State shared by the mixer functions below; lock guards the other three fields.
struct MixerState {
  std::mutex lock;
  std::set<std::uintptr_t> open;
  // Handles are plain counter values, not pointers. Starting at 1 keeps a handle distinct from
  // null, and counting upwards means a closed handle is not mistaken for one opened later.
  std::uintptr_t next = 1;
  DWORD volume = kMaxVolume;
};

// Built on the first call, so it is ready even for a caller that runs during static
// initialisation.
MixerState& State() {
  static MixerState state;
  return state;
}

// Only device 0 exists; other object kinds (wave devices...) are not mixer objects here.
MMRESULT CheckObject(HMIXEROBJ object, DWORD flags) {
  const DWORD kind = flags & kObjectMask;
  const auto value = reinterpret_cast<std::uintptr_t>(object);
  if (kind == MIXER_OBJECTF_HMIXER) {
    MixerState& state = State();
    // This lock is not recursive. It is released on return, so callers must run this check before
    // they lock the state themselves.
    std::lock_guard guard(state.lock);
    return state.open.count(value) != 0 ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
  }
  if (kind != MIXER_OBJECTF_MIXER) {
    return MMSYSERR_NOTSUPPORTED;
  }
  // With no object kind in the flags, the argument is read as a device id instead of a handle.
  return value == 0 ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
}

// Copies at most size - 1 characters, so the zeroed last byte always ends the string and a longer
// name is cut. The size must be at least 1.
void CopyName(CHAR* to, std::size_t size, const char* from) {
  std::memset(to, 0, size);
  std::strncpy(to, from, size - 1);
}

void FillLine(MIXERLINEA& line, bool waveOut) {
  // The caller's structure size is saved because the memset below wipes the whole line, including
  // the fields that selected it.
  const DWORD cbStruct = line.cbStruct;
  std::memset(&line, 0, sizeof(line));
  line.cbStruct = cbStruct;
  line.dwDestination = 0;
  // All bits set stands for "no source", since this line is itself the destination.
  line.dwSource = waveOut ? 0 : 0xFFFFFFFF;
  line.dwLineID = waveOut ? kWaveOutLineId : kSpeakersLineId;
  line.fdwLine = MIXERLINE_LINEF_ACTIVE | (waveOut ? MIXERLINE_LINEF_SOURCE : 0);
  line.dwComponentType = waveOut ? MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT : MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  // One channel matches the uniform volume control, for which CheckDetails accepts a channel count
  // of exactly 1.
  line.cChannels = waveOut ? 1 : 2;
  line.cConnections = waveOut ? 0 : 1;
  // Must agree with mixerGetLineControlsA, which lists one control for the wave line and refuses
  // the speakers line.
  line.cControls = waveOut ? 1 : 0;
  CopyName(line.szShortName, sizeof(line.szShortName), waveOut ? "Wave" : "Speakers");
  CopyName(line.szName, sizeof(line.szName), waveOut ? "Wave Out" : "Speakers");
  line.Target.dwType = waveOut ? MIXERLINE_TARGETTYPE_WAVEOUT : MIXERLINE_TARGETTYPE_UNDEFINED;
  line.Target.vDriverVersion = 0x0100;
  CopyName(line.Target.szPname, sizeof(line.Target.szPname), "Software Mixer");
}

void FillVolumeControl(MIXERCONTROLA& control) {
  std::memset(&control, 0, sizeof(control));
  control.cbStruct = sizeof(MIXERCONTROLA);
  control.dwControlID = kVolumeControlId;
  control.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  control.fdwControl = 0x00000001; // uniform: one value for every channel
  CopyName(control.szShortName, sizeof(control.szShortName), "Volume");
  CopyName(control.szName, sizeof(control.szName), "Wave Volume");
  control.Bounds.dwMinimum = 0;
  control.Bounds.dwMaximum = kMaxVolume;
  control.Metrics.cSteps = kMaxVolume;
}

// Shared by the get and set calls, so both accept the same shape: the volume control, one channel,
// no multiple items and room for one unsigned value. Once it succeeds, paDetails can be read as
// MIXERCONTROLDETAILS_UNSIGNED.
MMRESULT CheckDetails(LPMIXERCONTROLDETAILS details) {
  if (details == nullptr || details->cbStruct < sizeof(MIXERCONTROLDETAILS)) {
    return MMSYSERR_INVALPARAM;
  }
  if (details->dwControlID != kVolumeControlId) {
    return MIXERR_INVALCONTROL;
  }
  if (details->cChannels != 1 || details->cMultipleItems != 0 || details->paDetails == nullptr ||
      details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED)) {
    return MMSYSERR_INVALPARAM;
  }
  return MMSYSERR_NOERROR;
}

} // namespace

UINT mixerGetNumDevs() {
  return 1;
}

MMRESULT mixerOpen(LPHMIXER mixer, UINT deviceId, DWORD_PTR, DWORD_PTR, DWORD) {
  if (mixer == nullptr) {
    return MMSYSERR_INVALPARAM;
  }
  if (deviceId != 0) {
    return MMSYSERR_BADDEVICEID;
  }
  MixerState& state = State();
  std::lock_guard guard(state.lock);
  // Taken and inserted under one lock, so two threads opening at once get different handles.
  const std::uintptr_t handle = state.next++;
  state.open.insert(handle);
  *mixer = reinterpret_cast<HMIXER>(handle);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
  MixerState& state = State();
  std::lock_guard guard(state.lock);
  // erase returns how many entries it removed; 0 means the handle was unknown or already closed.
  return state.open.erase(reinterpret_cast<std::uintptr_t>(mixer)) != 0 ? MMSYSERR_NOERROR
                                                                        : MMSYSERR_INVALHANDLE;
}

MMRESULT mixerGetDevCapsA(UINT_PTR deviceId, LPMIXERCAPSA caps, UINT capsSize) {
  if (caps == nullptr) {
    return MMSYSERR_INVALPARAM;
  }
  // Win32 takes an open handle in place of the id as well.
  if (deviceId != 0 &&
      CheckObject(reinterpret_cast<HMIXEROBJ>(deviceId), MIXER_OBJECTF_HMIXER) != MMSYSERR_NOERROR) {
    return MMSYSERR_BADDEVICEID;
  }
  // The answer is built in full and then copied up to the caller's size, so a smaller, older
  // structure gets its leading fields and nothing is written past its end.
  MIXERCAPSA full{};
  full.wMid = 1;
  full.wPid = 1;
  full.vDriverVersion = 0x0100;
  CopyName(full.szPname, sizeof(full.szPname), "Software Mixer");
  full.fdwSupport = 0;
  full.cDestinations = 1;
  std::memcpy(caps, &full, std::min<std::size_t>(capsSize, sizeof(full)));
  return MMSYSERR_NOERROR;
}

// The line structure is both question and answer: the query flag decides which of its fields are
// read, then FillLine overwrites all of it except cbStruct.
MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, LPMIXERLINEA line, DWORD flags) {
  if (MMRESULT checked = CheckObject(mixer, flags); checked != MMSYSERR_NOERROR) {
    return checked;
  }
  if (line == nullptr || line->cbStruct < sizeof(MIXERLINEA)) {
    return MMSYSERR_INVALPARAM;
  }
  switch (flags & kQueryMask) {
  case MIXER_GETLINEINFOF_DESTINATION:
    if (line->dwDestination != 0) {
      return MMSYSERR_INVALPARAM;
    }
    FillLine(*line, false);
    return MMSYSERR_NOERROR;
  case MIXER_GETLINEINFOF_SOURCE:
    // The only source is number 0 of destination 0.
    if (line->dwDestination != 0 || line->dwSource != 0) {
      return MMSYSERR_INVALPARAM;
    }
    FillLine(*line, true);
    return MMSYSERR_NOERROR;
  case MIXER_GETLINEINFOF_LINEID:
    if (line->dwLineID != kWaveOutLineId && line->dwLineID != kSpeakersLineId) {
      return MIXERR_INVALLINE;
    }
    // The comparison is evaluated before the call, so the id is read before FillLine clears it.
    FillLine(*line, line->dwLineID == kWaveOutLineId);
    return MMSYSERR_NOERROR;
  case MIXER_GETLINEINFOF_COMPONENTTYPE:
    if (line->dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT) {
      FillLine(*line, true);
    } else if (line->dwComponentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS) {
      FillLine(*line, false);
    } else {
      return MIXERR_INVALLINE;
    }
    return MMSYSERR_NOERROR;
  case MIXER_GETLINEINFOF_TARGETTYPE:
    // Only the target type is compared; the device id, name and other target fields are ignored.
    if (line->Target.dwType != MIXERLINE_TARGETTYPE_WAVEOUT) {
      return MIXERR_INVALLINE;
    }
    FillLine(*line, true);
    return MMSYSERR_NOERROR;
  default:
    return MMSYSERR_INVALFLAG;
  }
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, LPMIXERLINECONTROLSA controls, DWORD flags) {
  if (MMRESULT checked = CheckObject(mixer, flags); checked != MMSYSERR_NOERROR) {
    return checked;
  }
  if (controls == nullptr || controls->cbStruct < sizeof(MIXERLINECONTROLSA) ||
      controls->pamxctrl == nullptr || controls->cbmxctrl < sizeof(MIXERCONTROLA)) {
    return MMSYSERR_INVALPARAM;
  }
  switch (flags & kQueryMask) {
  case MIXER_GETLINECONTROLSF_ALL:
    if (controls->dwLineID != kWaveOutLineId) {
      // The speakers line exists but has no controls, so it gives a parameter error, while an
      // unknown id gives a line error.
      return controls->dwLineID == kSpeakersLineId ? MMSYSERR_INVALPARAM : MIXERR_INVALLINE;
    }
    // The caller must ask for exactly the number of controls that FillLine reported for the line,
    // which is 1.
    if (controls->cControls != 1) {
      return MMSYSERR_INVALPARAM;
    }
    break;
  case MIXER_GETLINECONTROLSF_ONEBYID:
    if (controls->dwControlID != kVolumeControlId) {
      return MIXERR_INVALCONTROL;
    }
    // A lookup by control id needs no line from the caller, so the owning line is reported back.
    controls->dwLineID = kWaveOutLineId;
    break;
  case MIXER_GETLINECONTROLSF_ONEBYTYPE:
    // An unknown line is told apart from a known line that lacks the requested control type.
    if (controls->dwLineID != kWaveOutLineId && controls->dwLineID != kSpeakersLineId) {
      return MIXERR_INVALLINE;
    }
    if (controls->dwLineID != kWaveOutLineId || controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) {
      return MIXERR_INVALCONTROL;
    }
    break;
  default:
    return MMSYSERR_INVALFLAG;
  }
  // The remaining cases all lead to the same control, so a single entry is written.
  FillVolumeControl(*controls->pamxctrl);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags) {
  if (MMRESULT checked = CheckObject(mixer, flags); checked != MMSYSERR_NOERROR) {
    return checked;
  }
  if ((flags & kQueryMask) != MIXER_GETCONTROLDETAILSF_VALUE) {
    return MMSYSERR_INVALFLAG;
  }
  if (MMRESULT checked = CheckDetails(details); checked != MMSYSERR_NOERROR) {
    return checked;
  }
  MixerState& state = State();
  std::lock_guard guard(state.lock);
  // Returns the stored integer, not one derived from the mixer's gain, so a value reads back
  // exactly as it was set, after clamping.
  static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue = state.volume;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags) {
  if (MMRESULT checked = CheckObject(mixer, flags); checked != MMSYSERR_NOERROR) {
    return checked;
  }
  if ((flags & kQueryMask) != MIXER_SETCONTROLDETAILSF_VALUE) {
    return MMSYSERR_INVALFLAG;
  }
  if (MMRESULT checked = CheckDetails(details); checked != MMSYSERR_NOERROR) {
    return checked;
  }
  // Values above the maximum are clamped, not refused: 70000 is stored as 65535.
  const DWORD value =
      std::min(static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue, kMaxVolume);
  MixerState& state = State();
  std::lock_guard guard(state.lock);
  state.volume = value;
  // Maps 0..65535 linearly to 0..1, so 32768 gives about 0.5. It is done while the lock is held,
  // so that with two setters at once the stored volume and the gain come from the same call.
  Kivo::AudioMixer::Instance().SetMasterGain(static_cast<float>(value) / static_cast<float>(kMaxVolume));
  return MMSYSERR_NOERROR;
}
