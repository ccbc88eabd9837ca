// "data.dat" and "highscore.dat": tables of fixed-size records that the game loads at start-up and
// does not interpret. Both are read from the per-user data folder when they are there, else from
// the program's folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GameDataRecord {
  std::uint8_t bytes[32];
};
static_assert(sizeof(GameDataRecord) == 32);

struct HighScoreEntry {
  std::uint8_t bytes[24];
};
static_assert(sizeof(HighScoreEntry) == 24);

extern std::vector<GameDataRecord> gGameData;
extern std::vector<HighScoreEntry> gHighScores;

// Every whole 32-byte record; trailing bytes are ignored. False when the file cannot be read.
bool LoadGameData(const std::string& name);
void ClearGameData();
// A count, then at most that many whole 24-byte entries. False when the file cannot be read or is
// too short to hold the count.
bool LoadHighScores(const std::string& name);

// The readers behind both, on bytes in memory; name is the file named in the debug output.
void DecodeGameData(const std::uint8_t* bytes, std::size_t size, std::vector<GameDataRecord>& records);
bool DecodeHighScores(const std::uint8_t* bytes, std::size_t size, const char* name,
                      std::vector<HighScoreEntry>& entries);
