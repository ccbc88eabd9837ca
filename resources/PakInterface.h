// The pack-file layer: mounted packs are mapped read-only and their entries are served by name,
// anything else comes from the folder.
#pragma once

#include "platform/win32/Windows.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <string>

// The byte every stored byte of a pack is XORed with; by default kPakScrambleValue. Packs made with
// another value mount only after it is set here.
std::uint8_t GetPakScrambleByte();
void SetPakScrambleByte(std::uint8_t value);

struct MountedPak {
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE mapping = nullptr;
  const std::uint8_t* view = nullptr;
  std::size_t size = 0;
};

struct PakEntry {
  MountedPak* pak = nullptr;
  std::string name;
  FILETIME fileTime{};
  int start = 0;
  int size = 0;
};

// An open file: a pack entry (entry set) or a folder file (file set).
struct PakFile {
  PakEntry* entry = nullptr;
  int position = 0;
  std::FILE* file = nullptr;
  // The latest character reads of an entry, so that an unget returns to just before the carriage
  // returns its read skipped; any other read or seek forgets them.
  struct CharRead {
    int start = 0;
    bool reachedEnd = false; // gave -1 after skipping carriage returns
  };
  std::array<CharRead, 4> charReads{};
  int charReadCount = 0;
};

struct PakFindState {
  // INVALID_HANDLE_VALUE while pack entries are being matched.
  HANDLE findHandle = INVALID_HANDLE_VALUE;
  std::string lastKey;
  std::string pattern;
};

void DeletePakFindState(PakFindState* state);

class PakInterfaceBase {
public:
  virtual PakFile* OpenWide(const wchar_t* name, const wchar_t* mode) = 0;
  virtual PakFile* Open(const char* name, const char* mode) = 0;
  virtual int Close(PakFile* file) = 0;
  virtual int Seek(PakFile* file, long offset, int origin) = 0;
  virtual long Tell(PakFile* file) = 0;
  virtual std::size_t Read(void* buffer, std::size_t elementSize, std::size_t count, PakFile* file) = 0;
  virtual int GetChar(PakFile* file) = 0;
  virtual int UngetChar(int character, PakFile* file) = 0;
  virtual wchar_t* GetWideLine(wchar_t* buffer, int count, PakFile* file) = 0;
  virtual char* GetLine(char* buffer, int length, PakFile* file) = 0;
  virtual int AtEnd(PakFile* file) = 0;
  // The find handle is INVALID_HANDLE_VALUE when nothing matched.
  virtual HANDLE FindFirst(const char* pattern, WIN32_FIND_DATAA* findData) = 0;
  virtual BOOL FindNext(HANDLE find, WIN32_FIND_DATAA* findData) = 0;
  virtual BOOL EndFind(HANDLE find) = 0;

protected:
  PakInterfaceBase() = default;
  ~PakInterfaceBase() = default;
};

class PakInterface final : public PakInterfaceBase {
public:
  // The first interface built in the process registers itself with FindPakInterface.
  PakInterface();
  ~PakInterface();
  PakInterface(const PakInterface&) = delete;
  PakInterface& operator=(const PakInterface&) = delete;

  // Maps a pack and adds its entries. A missing, damaged or truncated pack, or one whose entries
  // reach past its end, gives false and changes nothing.
  bool MountPak(const std::string& fileName);

  PakFile* OpenWide(const wchar_t* name, const wchar_t* mode) override;
  PakFile* Open(const char* name, const char* mode) override;
  int Close(PakFile* file) override;
  int Seek(PakFile* file, long offset, int origin) override;
  long Tell(PakFile* file) override;
  std::size_t Read(void* buffer, std::size_t elementSize, std::size_t count, PakFile* file) override;
  int GetChar(PakFile* file) override;
  int UngetChar(int character, PakFile* file) override;
  wchar_t* GetWideLine(wchar_t* buffer, int count, PakFile* file) override;
  char* GetLine(char* buffer, int length, PakFile* file) override;
  int AtEnd(PakFile* file) override;
  HANDLE FindFirst(const char* pattern, WIN32_FIND_DATAA* findData) override;
  BOOL FindNext(HANDLE find, WIN32_FIND_DATAA* findData) override;
  BOOL EndFind(HANDLE find) override;

  bool MatchNextEntry(PakFindState* state, WIN32_FIND_DATAA* findData);

private:
  std::list<MountedPak> mPaks;
  std::map<std::string, PakEntry> mEntries;
};

// The interface the pack-aware file functions use, or null when none is registered. The pointer
// lives in this process only: nothing outside it may steer where the program reads from.
PakInterface* FindPakInterface();

// The process-wide interface, built before the entry point and never destroyed; null when it
// could not be allocated.
extern PakInterface* gPakInterface;
