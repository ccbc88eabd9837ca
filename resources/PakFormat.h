// The layout constants of pack files, shared by the reader and the tool that builds packs.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kPakMagic = 0xBAC04AC0u;
inline constexpr std::uint32_t kPakVersion = 0;
// A flags byte with this bit set ends the entry table.
inline constexpr std::uint8_t kPakEndOfTableFlag = 0x80;
// Every stored byte is the plain byte XOR this value. It only keeps casual eyes off the data and
// protects nothing; packs built for the program must use the same value.
inline constexpr std::uint8_t kPakScrambleValue = 0xF7;
