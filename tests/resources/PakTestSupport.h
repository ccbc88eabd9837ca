// A small pack writer and a fresh working folder for the pack tests.
#pragma once

#include "resources/PakFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// One file to be packed. The name is written as given, so a test must spell it in the form it
// wants stored.
struct PakRecord {
  std::string name;
  std::string data;
  std::uint32_t timeLow = 0;
  std::uint32_t timeHigh = 0;
};

// Appends the value low byte first, whatever the machine's byte order: 0x12345678 becomes 78 56 34
// 12.
inline void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// The plain (unscrambled) layout: header, table, then the data back to back.
inline std::string PlainPak(const std::vector<PakRecord>& records, std::uint32_t magic = kPakMagic,
                            std::uint32_t version = kPakVersion) {
  std::string out;
  PutU32(out, magic);
  PutU32(out, version);
  for (const PakRecord& record : records) {
    // A zero flag byte opens each record, which sets it apart from the end-of-table flag written
    // after the last one.
    out += '\0';
    // The length takes a single byte, so a name must not exceed 255 characters; 256 would be
    // written as 0.
    out += static_cast<char>(record.name.size());
    out += record.name;
    // The table holds sizes but no offsets. A record's data starts after the sizes of all records
    // before it, so the data loop below must keep the table's order.
    PutU32(out, static_cast<std::uint32_t>(record.data.size()));
    PutU32(out, record.timeLow);
    PutU32(out, record.timeHigh);
  }
  out += static_cast<char>(kPakEndOfTableFlag);
  for (const PakRecord& record : records) {
    out += record.data;
  }
  return out;
}

// XOR with the same value undoes itself, so a second call with that value gives back the plain
// bytes.
inline std::string Scramble(std::string bytes, std::uint8_t value = kPakScrambleValue) {
  for (char& c : bytes) {
    c = static_cast<char>(static_cast<std::uint8_t>(c) ^ value);
  }
  return bytes;
}

// Returns void because ASSERT_NE needs it; a failed open leaves this function but not the calling
// test. A bare file name has an empty parent path, for which "." stands in.
inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path().empty() ? "." : path.parent_path());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

inline void WritePak(const std::filesystem::path& path, const std::vector<PakRecord>& records) {
  WriteBytes(path, Scramble(PlainPak(records)));
}

// Each test runs in an empty folder of its own, as the program runs in its own folder.
class PakFolderTest : public ::testing::Test {
protected:
  // The folder is named after the test alone, so tests of the same name in different suites would
  // share it. XDG_DATA_HOME must be set, since getenv returns null otherwise.
  void SetUp() override {
    mPrevious = std::filesystem::current_path();
    mFolder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(mFolder);
    std::filesystem::current_path(mFolder);
  }
  void TearDown() override { std::filesystem::current_path(mPrevious); }

  std::filesystem::path mPrevious;
  std::filesystem::path mFolder;
};
