// Every reader over cut-short and bit-flipped copies of a good file: a defined answer each time,
// and never a read outside the bytes (the sanitizer build checks that).
#include "GameDataTestSupport.h"
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/IniReader.h"
#include "scene/PlayerProfiles.h"
#include "scene/ScriptReader.h"
#include "scene/TextTable.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives a view of the string's own bytes without a copy, so the pointer is valid only while the
// string lives unchanged.
const std::uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Copies cut at every length, and copies with one byte's bits flipped at every place.
std::vector<std::string> DamagedCopies(const std::string& good) {
  // A text of n bytes gives 2n copies: n cuts, from the empty one to the one lacking its last
  // byte, and n flips of all eight bits of one byte, such as 0x41 to 0xBE. The undamaged text is
  // not among them.
  std::vector<std::string> copies;
  for (std::size_t length = 0; length < good.size(); ++length) {
    copies.push_back(good.substr(0, length));
  }
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::string flipped = good;
    flipped[i] = static_cast<char>(~flipped[i]);
    copies.push_back(flipped);
  }
  return copies;
}

TEST(DamagedCopies, TextTablesAreRefusedOrReadWhole) {
  KivoDebugOutput::Capture quiet;
  const std::string good = Utf16Table(u"PLAY\tPlay\r\nHELLO\t\u041F\u0440\u0438\\n\r\n");
  for (std::size_t length = 0; length < good.size(); ++length) {
    // With only the two bytes of the mark the read succeeds with an empty table, while an odd
    // length is refused because half a unit is left over.
    TextTable table;
    const bool read = ParseTextTable(Bytes(good), length, 1251, "t.txt", "caption", table);
    // Only whole UTF-16 units after the mark are read, and a cut never adds an entry.
    EXPECT_EQ(read, length >= 2 && length % 2 == 0) << length;
    EXPECT_LE(table.size(), 2u) << length;
  }
  for (const std::string& copy : DamagedCopies(good)) {
    TextTable table;
    // A flip may leave the file readable or not, so the result is not checked here, only that the
    // table stays small.
    ParseTextTable(Bytes(copy), copy.size(), 1251, "t.txt", "caption", table);
    EXPECT_LE(table.size(), 3u);
  }
}

TEST(DamagedCopies, IniLookupsGiveAResultAndATerminatedValue) {
  KivoDebugOutput::Capture quiet;
  const std::string good = "[main]\r\ncode_page=1251\r\n[stage0]\r\nloc0=forest\r\n";
  for (const std::string& copy : DamagedCopies(good)) {
    for (const char* key : {"code_page", "loc0"}) {
      char buffer[16];
      // The filling shows that a terminator found later was written by the lookup and was not
      // there by chance. It must be written for a missing section or key too, as an empty value.
      std::memset(buffer, '#', sizeof buffer);
      const int result = FindIniValue(Bytes(copy), copy.size(), key[0] == 'c' ? "main" : "stage0", key,
                                      buffer, sizeof buffer);
      EXPECT_TRUE(result == kIniFound || result == kIniNoSection || result == kIniNoKey);
      EXPECT_NE(std::memchr(buffer, '\0', sizeof buffer), nullptr);
      if (result != kIniFound) {
        EXPECT_EQ(buffer[0], '\0');
      }
    }
  }
}

TEST(DamagedCopies, ScriptsSplitIntoTrimmedLines) {
  const std::string good = "personage(\"a\", \"hero\", 1.5, 2, \"x\", 0)\r\n  start:\r\nwait_time=2\r\n";
  for (const std::string& copy : DamagedCopies(good)) {
    ScriptProgram program;
    SplitScriptLines(Bytes(copy), copy.size(), program);
    for (const std::string& line : program.lines) {
      ASSERT_FALSE(line.empty());
      EXPECT_NE(line.front(), ' ');
      EXPECT_NE(line.back(), ' ');
      // The length 3 is needed: without it the string would end before the zero byte, and that
      // byte would not be searched for.
      EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
      char* first = nullptr;
      char* second = nullptr;
      float real = 0;
      int number = 0;
      const std::size_t open = line.find('(');
      // Scanning starts after the bracket, or at the line's start when damage has removed it. The
      // format asks for a number second where the good line has "hero", so mismatched arguments
      // are covered too. The pointers begin as null, so a string that was not read reaches
      // DataFree as null and not as garbage.
      ScanScriptArgs(line.c_str() + (open == std::string::npos ? 0 : open + 1), "sifs", &first, &number,
                     &real, &second);
      DataFree(first);
      DataFree(second);
    }
  }
}

TEST(DamagedCopies, ACutProfileFileKeepsItsWholeRecords) {
  KivoDebugOutput::Capture quiet;
  ProfileHeader header;
  header.count = 2;
  std::strcpy(header.currentName, "two");
  std::list<PlayerProfile> profiles(2);
  std::strcpy(profiles.front().name, "one");
  std::strcpy(profiles.back().name, "two");
  const std::string good = EncodeProfiles(header, profiles);
  for (std::size_t length = 0; length < good.size(); ++length) {
    ProfileHeader readHeader;
    std::list<PlayerProfile> read;
    std::string reason;
    // The header takes 28 bytes and each record 108. A length of 135 holds no whole record and
    // counts as Damaged; 136 holds one and is Partial. The test for less than 28 keeps the
    // unsigned subtraction from wrapping round.
    const std::size_t whole = length < 28 ? 0 : (length - 28) / 108;
    EXPECT_EQ(DecodeProfiles(Bytes(good), length, readHeader, read, reason),
              whole == 0 ? ProfileFileState::Damaged : ProfileFileState::Partial)
        << length;
    EXPECT_EQ(read.size(), whole) << length;
    // The count given back is that of the records kept, not the 2 stored in the header, so callers
    // can rely on it matching the list.
    EXPECT_EQ(readHeader.count, whole) << length;
    EXPECT_FALSE(reason.empty());
  }
  for (const std::string& copy : DamagedCopies(good)) {
    ProfileHeader readHeader;
    std::list<PlayerProfile> read;
    std::string reason;
    const ProfileFileState state = DecodeProfiles(Bytes(copy), copy.size(), readHeader, read, reason);
    // Contents are checked only for accepted files. Whichever byte was flipped, names must end
    // within their array and the location must stay in range.
    if (state == ProfileFileState::Read || state == ProfileFileState::Partial) {
      EXPECT_EQ(read.size(), readHeader.count);
      for (const PlayerProfile& p : read) {
        EXPECT_NE(std::memchr(p.name, '\0', sizeof p.name), nullptr);
        EXPECT_GE(p.location, 0);
        EXPECT_LT(p.location, PlayerProfile::kLocations);
      }
    }
  }
}

} // namespace
