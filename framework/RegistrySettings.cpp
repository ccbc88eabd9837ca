// Typed registry values under HKCU\SOFTWARE\<registry key>, and the engine's saved settings.
#include "framework/KivoAppBase.h"

#include "framework/Common.h"

#include <algorithm>
#include <cstring>

namespace Kivo {

namespace {

// "Test3D\RuntimeError" names the value "RuntimeError" of the subkey "Test3D".
void SplitValueName(const std::string& registryKey, const std::string& name, std::string* keyPath,
                    std::string* valueName) {
  *keyPath = "SOFTWARE\\" + RemoveTrailingSlash(registryKey);
  // Splitting at the last backslash allows nested subkeys: A\B\C names value C of subkey A\B.
  size_t slash = name.rfind('\\');
  if (slash == std::string::npos) {
    *valueName = name;
  } else {
    *keyPath += "\\" + name.substr(0, slash);
    *valueName = name.substr(slash + 1);
  }
}

// Window positions travel as signed 16-bit words; -1 asks for a centred window.
bool IsWindowCoordinate(int value) {
  return value >= -32768 && value <= 32767;
}

} // namespace

// Writes a value through the demo layer. A normal run writes to the registry, a recording run also
// stores whether that succeeded, and a replay returns the stored outcome without touching the
// registry.
bool KivoAppBase::WriteRegistryValue(const std::string& name, DWORD type, const BYTE* data, DWORD length) {
  if (registryKey.empty()) {
    return false;
  }
  if (playingDemo) {
    // A replayed run answers from its recording and never changes the player's settings.
    if (demoClosing || demoBroken) {
      // Once playback is over or broken, writes report success so that callers carry on.
      return true;
    }
    ReadDemoCommandHeader();
    // The flag still being set after the read means that no further command was available.
    if (demoNeedHeader) {
      return true; // the recording has ended
    }
    // Marks this command as consumed, so the next demo read fetches a new header. This happens
    // before the checks, so it holds for a mismatch as well.
    demoNeedHeader = true;
    DemoPayload payload;
    std::string error;
    if (demoShortCommand || demoCommand != DEMO_REGISTRY_WRITE) {
      BreakDemoPlayback("the recording does not match this run (a settings write was expected)");
      return true;
    }
    if (!ReadDemoPayload(demoBuffer, {0, false, DEMO_REGISTRY_WRITE}, payload, error)) {
      BreakDemoPlayback(error);
      return true;
    }
    return payload.flag;
  }
  bool stored = WriteRegistryValueDirect(name, type, data, length);
  if (recordingDemo) {
    WriteDemoCommand(false, DEMO_REGISTRY_WRITE);
    // One bit follows the command: the outcome that a replay will return.
    demoBuffer.PutBits(stored ? 1 : 0, 1);
  }
  return stored;
}

// Goes straight to the registry, past recording and replay. RestoreSettingsForReplay depends on
// this, since the demo-aware version would take its answer from the recording.
bool KivoAppBase::WriteRegistryValueDirect(const std::string& name, DWORD type, const BYTE* data,
                                           DWORD length) {
  if (registryKey.empty()) {
    return false;
  }
  std::string keyPath;
  std::string valueName;
  SplitValueName(registryKey, name, &keyPath, &valueName);
  HKEY key = nullptr;
  // Opening is tried first; the key, with any missing parents, is created only when that fails, as
  // on a first run.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
    DWORD disposition = 0;
    char keyClass[] = "Key";
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, keyClass, 0, KEY_ALL_ACCESS, nullptr, &key,
                        &disposition) != ERROR_SUCCESS) {
      return false;
    }
  }
  bool stored = RegSetValueExA(key, valueName.c_str(), 0, type, data, length) == ERROR_SUCCESS;
  RegCloseKey(key);
  return stored;
}

bool KivoAppBase::WriteRegistryString(const std::string& name, const std::string& text) {
  // The size of a REG_SZ value includes its terminating zero, hence the added one.
  return WriteRegistryValue(name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
}

bool KivoAppBase::WriteRegistryInteger(const std::string& name, int value) {
  DWORD data = static_cast<DWORD>(value);
  return WriteRegistryValue(name, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
}

bool KivoAppBase::WriteRegistryBoolean(const std::string& name, bool value) {
  // Booleans are stored as integers 0 and 1, so either reader can fetch them.
  return WriteRegistryInteger(name, value ? 1 : 0);
}

// On entry length holds the buffer's capacity, and on success the size of the value. A replay that
// has ended or broken returns false, so callers keep their defaults, unlike the write side, which
// reports success.
bool KivoAppBase::ReadRegistryValue(const std::string& name, DWORD* type, BYTE* data, DWORD* length) {
  if (registryKey.empty()) {
    return false;
  }
  if (playingDemo) {
    if (demoClosing || demoBroken) {
      return false;
    }
    ReadDemoCommandHeader();
    if (demoNeedHeader) {
      return false;
    }
    demoNeedHeader = true;
    DemoPayload payload;
    std::string error;
    if (demoShortCommand || demoCommand != DEMO_REGISTRY_READ) {
      BreakDemoPlayback("the recording does not match this run (a settings read was expected)");
      return false;
    }
    if (!ReadDemoPayload(demoBuffer, {0, false, DEMO_REGISTRY_READ}, payload, error)) {
      BreakDemoPlayback(error);
      return false;
    }
    // The recorded read had failed, for example because the value did not exist, so it fails here
    // too.
    if (!payload.flag) {
      return false;
    }
    // A recorded value longer than the caller's buffer is refused, never copied past it.
    if (length == nullptr || payload.bytes.size() > *length) {
      return false;
    }
    if (type != nullptr) {
      *type = static_cast<DWORD>(payload.value);
    }
    if (data != nullptr && !payload.bytes.empty()) {
      std::memcpy(data, payload.bytes.data(), payload.bytes.size());
    }
    *length = static_cast<DWORD>(payload.bytes.size());
    return true;
  }
  DWORD typeRead = 0;
  // Saved now because the query overwrites the length with the size of the stored value.
  const DWORD capacity = length != nullptr ? *length : 0;
  bool read = ReadRegistryValueDirect(name, &typeRead, data, length);
  if (type != nullptr) {
    *type = typeRead;
  }
  if (recordingDemo) {
    WriteDemoCommand(false, DEMO_REGISTRY_READ);
    // Only what reached the caller's buffer is recorded.
    const bool recorded = read && data != nullptr && length != nullptr && *length <= capacity;
    // A 1 bit is followed by type, length and bytes; a 0 bit stands alone.
    demoBuffer.PutBits(recorded ? 1 : 0, 1);
    if (recorded) {
      demoBuffer.PutInt32(static_cast<std::int32_t>(typeRead));
      demoBuffer.PutInt32(static_cast<std::int32_t>(*length));
      demoBuffer.PutBytes(data, static_cast<int>(*length));
    }
    // A query without a data buffer can succeed in Windows, yet it was recorded as failed.
    // Returning false here gives the recording run the same answer that the replay will get.
    if (read && !recorded) {
      return false;
    }
  }
  return read;
}

// Reads past the demo layer and does not create a missing key; an absent key or value simply gives
// false.
bool KivoAppBase::ReadRegistryValueDirect(const std::string& name, DWORD* type, BYTE* data, DWORD* length) {
  if (registryKey.empty()) {
    return false;
  }
  std::string keyPath;
  std::string valueName;
  SplitValueName(registryKey, name, &keyPath, &valueName);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  bool read = RegQueryValueExA(key, valueName.c_str(), nullptr, type, data, length) == ERROR_SUCCESS;
  RegCloseKey(key);
  return read;
}

// Leaves the caller's variable unchanged on failure, which is how LoadSettings keeps its defaults.
// A value that is not REG_DWORD, or is longer than four bytes, is refused.
bool KivoAppBase::ReadRegistryInteger(const std::string& name, int* value) {
  DWORD type = 0;
  // Zeroed so that a stored value shorter than four bytes still gives a defined number.
  BYTE data[4] = {};
  DWORD length = sizeof(data);
  if (!ReadRegistryValue(name, &type, data, &length) || type != REG_DWORD || length > sizeof(data)) {
    return false;
  }
  DWORD stored = 0;
  std::memcpy(&stored, data, sizeof(stored));
  *value = static_cast<int>(stored);
  return true;
}

bool KivoAppBase::ReadRegistryBoolean(const std::string& name, bool* value) {
  int stored = 0;
  if (!ReadRegistryInteger(name, &stored)) {
    return false;
  }
  *value = stored != 0;
  return true;
}

void KivoAppBase::EraseRegistryValue(const std::string& name) {
  // An erase is not recorded, so a replay returns without consuming a command.
  if (registryKey.empty() || playingDemo) {
    return;
  }
  std::string keyPath;
  std::string valueName;
  SplitValueName(registryKey, name, &keyPath, &valueName);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, valueName.c_str());
    RegCloseKey(key);
  }
}

// Loads the saved settings over the current defaults and marks this run as in progress. Each value
// is independent: a missing or refused one leaves its member as it was.
void KivoAppBase::LoadSettings() {
  settingsLoaded = true;
  // The string table may replace the key name, so this must come before the first read.
  registryKey = LookupString("RegistryKey", registryKey);
  if (registryKey.empty()) {
    return;
  }
  // The file is the user's to edit: volumes are clamped, and a mute count or window position
  // that no run of ours writes is refused.
  int value = 0;
  if (ReadRegistryInteger("MusicVolume", &value)) {
    // Stored as a percentage: 250 is clamped to 100 and gives 1.0, and -5 gives 0.0.
    musicVolume = std::clamp(value, 0, 100) / 100.0;
  }
  if (ReadRegistryInteger("SfxVolume", &value)) {
    sfxVolume = std::clamp(value, 0, 100) / 100.0;
  }
  if (ReadRegistryInteger("Muted", &value) && (value == 0 || value == 1)) {
    muteCount = value;
  }
  if (ReadRegistryInteger("ScreenMode", &value)) {
    // The stored value has the opposite sense to the member: 0 means windowed.
    windowed = value == 0;
  }
  if (ReadRegistryInteger("PreferredX", &value) && IsWindowCoordinate(value)) {
    preferredX = value;
  }
  if (ReadRegistryInteger("PreferredY", &value) && IsWindowCoordinate(value)) {
    preferredY = value;
  }
  if (ReadRegistryInteger("CustomCursors", &value)) {
    EnableCustomCursors(value != 0);
  }
  bool flag = false;
  if (ReadRegistryBoolean("WaitForVSync", &flag)) {
    waitForVSync = flag;
  }
  // Must be read before the 1 is written below, or the earlier run's value would be lost.
  // SaveSettings writes 0, so a nonzero value here means that the last run to set the mark did not
  // clear it. Whether the value existed is kept apart from its content, because the restore treats
  // a missing value differently from 0.
  inProgressStored = ReadRegistryInteger("InProgress", &value);
  if (inProgressStored) {
    inProgressAtStart = value != 0;
    inProgressStoredValue = value;
  }
  if (!screenSaverMode) {
    WriteRegistryInteger("InProgress", 1);
  }
}

void KivoAppBase::RestoreSettingsForReplay() {
  // The settings were loaded before the command line asked for the replay; what loading wrote
  // is put back, so a replay leaves the registry as it found it.
  if (!settingsLoaded || registryKey.empty() || screenSaverMode) {
    // In these cases loading wrote nothing, so there is nothing to put back.
    return;
  }
  // An earlier value is written back, while one that did not exist is deleted again. Both ways
  // bypass the demo layer.
  if (inProgressStored) {
    DWORD data = static_cast<DWORD>(inProgressStoredValue);
    WriteRegistryValueDirect("InProgress", REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
  } else {
    std::string keyPath;
    std::string valueName;
    SplitValueName(registryKey, "InProgress", &keyPath, &valueName);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
      RegDeleteValueA(key, valueName.c_str());
      RegCloseKey(key);
    }
  }
}

// Writes the values that LoadSettings reads, in the same encodings. While recording or replaying,
// each call is one demo command, so adding or removing a write shifts which recorded command the
// later calls consume.
void KivoAppBase::SaveSettings() {
  WriteRegistryInteger("MusicVolume", static_cast<int>(musicVolume * 100));
  WriteRegistryInteger("SfxVolume", static_cast<int>(sfxVolume * 100));
  // Automatic mutes are subtracted so that only the player's own mute is remembered: 2 mutes of
  // which 2 are automatic save 0, and 3 of which 2 are automatic save 1.
  WriteRegistryInteger("Muted", muteCount - autoMuteCount > 0 ? 1 : 0);
  WriteRegistryInteger("ScreenMode", windowed ? 0 : 1);
  WriteRegistryInteger("PreferredX", preferredX);
  WriteRegistryInteger("PreferredY", preferredY);
  WriteRegistryInteger("CustomCursors", customCursorsEnabled ? 1 : 0);
  // Clears the mark set by LoadSettings, so the next start can tell that this run got as far as
  // saving.
  WriteRegistryInteger("InProgress", 0);
  WriteRegistryBoolean("WaitForVSync", waitForVSync);
}

} // namespace Kivo
