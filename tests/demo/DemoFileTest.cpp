// The demo file's layout, read back as written, and the clear refusal of every damaged file; the
// event stream read event by event, never past its end.
#include "framework/DemoFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low byte first whatever the host's byte order, so 0x01020304 becomes 4, 3, 2, 1.
void U32(Bytes& out, std::uint32_t v) {
  for (int s = 0; s < 32; s += 8) {
    out.push_back(static_cast<std::uint8_t>(v >> s));
  }
}

// A file as the fields go, with the stream `stream` and the marker block `markers` (version 2).
Bytes File(std::uint32_t version, const std::string& product, const Bytes& markers, const Bytes& stream,
           bool withTotal = true) {
  // The fields are laid down by hand because WriteDemoFile takes no format version and cannot be
  // asked for a damaged marker block or a missing total.
  Bytes out;
  U32(out, Kivo::kDemoMagic);
  U32(out, version);
  U32(out, 99);
  // The length takes two bytes, low one first: 300 is written as 44, 1.
  out.push_back(static_cast<std::uint8_t>(product.size()));
  out.push_back(static_cast<std::uint8_t>(product.size() >> 8));
  out.insert(out.end(), product.begin(), product.end());
  if (version >= 2) {
    // This length counts the bytes of the block, which itself begins with the number of markers;
    // an empty list is therefore a length of 4 and a count of 0.
    U32(out, static_cast<std::uint32_t>(markers.size()));
    out.insert(out.end(), markers.begin(), markers.end());
  }
  if (withTotal) {
    U32(out, 250);
  }
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

TEST(DemoFile, WritesTheLayoutAndReadsItBack) {
  Kivo::Buffer stream;
  stream.PutBits(0x2AB, 10);
  Bytes file = Kivo::WriteDemoFile(0x01020304, "1.5", {}, 321, stream);
  // In order: magic, format 2, seed, string length 3 with its text, block length 4, marker count
  // 0, and the total 321 as 0x41, 1. That makes 29 bytes, and the ten stream bits add two more.
  const Bytes head = {0x78, 0xEF, 0xBE, 0x42, 2, 0, 0, 0, 4, 3, 2,    1, 3, 0, '1',
                      '.',  '5',  4,    0,    0, 0, 0, 0, 0, 0, 0x41, 1, 0, 0};
  // Stops the test on a wrong size, since the range built below would otherwise run past the end
  // of a shorter file.
  ASSERT_EQ(file.size(), head.size() + 2);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(head.size())), head)
      << "an empty marker list is a block of four zero bytes";

  std::vector<Kivo::DemoMarker> markers = {{"start", 5}, {"boss", 4000}};
  file = Kivo::WriteDemoFile(7, "1.5", markers, 4500, stream);
  Kivo::DemoFileContents read;
  std::string error;
  ASSERT_TRUE(Kivo::ParseDemoFile(file.data(), file.size(), "1.5", read, error)) << error;
  EXPECT_EQ(read.version, 2);
  EXPECT_EQ(read.seed, 7u);
  EXPECT_EQ(read.totalUpdates, 4500);
  // Must hold before the second marker is indexed.
  ASSERT_EQ(read.markers.size(), 2u);
  EXPECT_EQ(read.markers[1].name, "boss");
  EXPECT_EQ(read.markers[1].update, 4000);
  EXPECT_EQ(read.stream, Bytes(stream.Data(), stream.Data() + stream.ByteLength()));

  // Version 1 has no marker block; a version string over 255 bytes counts by its first 255.
  const Bytes one = File(1, "v", {}, {0xAA});
  // Assigning an empty value while passing it clears the results of the previous parse, so a field
  // left over from it cannot satisfy the checks.
  ASSERT_TRUE(Kivo::ParseDemoFile(one.data(), one.size(), "v", read = {}, error)) << error;
  EXPECT_EQ(read.stream, Bytes{0xAA});
  const std::string longVersion(300, 'x');
  // The file states all 300 characters, so the parser has to step over the 45 beyond the compared
  // 255 to find the marker block.
  const Bytes cut = File(2, longVersion, {0, 0, 0, 0}, {0xBB});
  ASSERT_TRUE(Kivo::ParseDemoFile(cut.data(), cut.size(), longVersion, read = {}, error)) << error;
  EXPECT_EQ(read.stream, Bytes{0xBB}) << "the rest of the long string is skipped, not read as fields";
}

TEST(DemoFile, DamagedFilesAreRefusedWithTheirReason) {
  const std::string invalid = "Invalid demo file.";
  // One marker takes 4 + 2 + 1 + 4 = 11 bytes with the count, so the second would have to come
  // from the total and the stream behind the block.
  Bytes markerPastEnd = {2, 0, 0, 0, 1, 0, 'a', 1, 0, 0, 0}; // two announced, one there
  Bytes markerCut = {1, 0, 0, 0, 9, 0, 'a'};                 // its name runs out
  Bytes wrongMagic = File(2, "v", {0, 0, 0, 0}, {1});
  wrongMagic[0] = 0x79;
  Bytes truncatedVersion = File(2, "version", {0, 0, 0, 0}, {1});
  // The fixed fields and the string length fill 14 bytes, which leaves three of the seven letters.
  truncatedVersion.resize(17);
  // The last two cases mark the lower limit of a file: one stops before the total, the other has a
  // total but an empty stream, and both are refused.
  struct Case {
    const char* name;
    Bytes file;
    std::string error;
  } cases[] = {
      {"empty", {}, invalid},
      {"wrong magic", wrongMagic, invalid},
      {"cut in the version string", truncatedVersion, invalid},
      {"newer format", File(3, "v", {0, 0, 0, 0}, {1}),
       "This demo file has format version 3, which this version cannot play (it plays versions 1 and 2)."},
      {"format 0", File(0, "v", {}, {1}),
       "This demo file has format version 0, which this version cannot play (it plays versions 1 and 2)."},
      {"another product version", File(2, "9.9", {0, 0, 0, 0}, {1}),
       "This demo file appears to be for '9.9'"},
      {"markers announced past the block", File(2, "v", markerPastEnd, {1}), invalid},
      {"a marker name past the block", File(2, "v", markerCut, {1}), invalid},
      {"a marker block reaching the end", File(2, "v", {0, 0, 0, 0, 0, 0, 0, 0}, {}, false), invalid},
      {"nothing after the total", File(2, "v", {0, 0, 0, 0}, {}), invalid},
  };
  for (const Case& c : cases) {
    Kivo::DemoFileContents read;
    std::string error;
    // The expected product is "v" throughout, so only the file written for "9.9" can fail on that
    // comparison.
    EXPECT_FALSE(Kivo::ParseDemoFile(c.file.data(), c.file.size(), "v", read, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// Copies whole bytes into a fresh buffer, as when a stream comes from a file: the exact bit count
// of the written buffer is lost and the padding of its last byte becomes readable.
Kivo::Buffer Loaded(const Kivo::Buffer& written) {
  Kivo::Buffer loaded;
  loaded.PutBytes(written.Data(), written.ByteLength());
  return loaded;
}

TEST(DemoStream, EventsReadBackAndTheLastBytesPaddingIsNoEvent) {
  Kivo::Buffer w;
  w.PutBits(3, 4); // delta 3, long form, absolute move to (-5, 2047)
  w.PutBits(0, 1);
  w.PutBits(Kivo::DEMO_MOUSE_MOVE, 5);
  // The mask keeps the low 12 bits of the two's complement, so -5 is stored as 0xFFB and the
  // reader has to extend the sign. 2047 below is the largest value that fits.
  w.PutBits(static_cast<std::uint32_t>(-5) & 0xFFF, 12);
  w.PutBits(2047, 12);
  w.PutBits(0, 4); // short button: right double click down
  w.PutBits(1, 1);
  w.PutBits(Kivo::DEMO_SHORT_BUTTON, 1);
  w.PutBits(1, 1);
  // Three signed bits hold -2 as 6.
  w.PutBits(static_cast<std::uint32_t>(-2) & 7, 3);
  // The events take 34 and 10 bits, so 44 of 48 are used and four are padding, just as wide as the
  // delta that starts an event.
  ASSERT_NE(w.BitLength() % 8, 0) << "the fixture must end inside a byte";
  Kivo::Buffer r = Loaded(w);
  Kivo::DemoHeader header;
  Kivo::DemoPayload payload;
  std::string error;
  // The header has to be read first because the payload's layout depends on it; both calls advance
  // the same read position, so the next pair continues with the second event.
  ASSERT_TRUE(Kivo::ReadDemoHeader(r, header, error) && Kivo::ReadDemoPayload(r, header, payload, error));
  EXPECT_EQ(header.delta, 3);
  EXPECT_EQ(payload.x, -5);
  EXPECT_EQ(payload.y, 2047);
  ASSERT_TRUE(Kivo::ReadDemoHeader(r, header, error) && Kivo::ReadDemoPayload(r, header, payload, error));
  EXPECT_TRUE(header.shortForm);
  EXPECT_TRUE(payload.flag);
  EXPECT_EQ(payload.value, -2);
  // Four bits are still unread here, and they must count as the end rather than as another delta.
  EXPECT_TRUE(Kivo::DemoStreamAtEnd(r));
}

TEST(DemoStream, DamageIsReportedAndNothingIsReadPastTheEnd) {
  // Writes the ten bits that open a long event: a delta of 0, the long form flag and the command.
  auto longHeader = [](Kivo::Buffer& b, int command) {
    b.PutBits(0, 4);
    b.PutBits(0, 1);
    b.PutBits(static_cast<std::uint32_t>(command), 5);
  };
  Kivo::Buffer unknown;
  longHeader(unknown, 13);
  Kivo::Buffer hugeBlock;
  longHeader(hugeBlock, Kivo::DEMO_DATA);
  // Near the top of the int range, so a bounds check that turned it into bits with int arithmetic
  // would overflow.
  hugeBlock.PutInt32(0x7FFFFFFF);
  Kivo::Buffer negativeBlock;
  longHeader(negativeBlock, Kivo::DEMO_REGISTRY_READ);
  negativeBlock.PutBits(1, 1);
  negativeBlock.PutInt32(4);
  // A negative length is less than the bytes left, so comparing it with the remainder alone would
  // let it through.
  negativeBlock.PutInt32(-1);
  Kivo::Buffer cutPayload;
  longHeader(cutPayload, Kivo::DEMO_MOUSE_MOVE);
  // Half of the 24 bits a move needs; the two padding bits added by Loaded do not make up the
  // rest.
  cutPayload.PutBits(0, 12);
  Kivo::Buffer longBody;
  longHeader(longBody, Kivo::DEMO_HTTP_RESULT);
  longBody.PutInt32(1);
  longBody.PutByte(0);
  // Announces 200 bytes where a single one follows.
  longBody.PutInt16(200);
  longBody.PutByte('x');
  struct Case {
    const char* name;
    Kivo::Buffer* stream;
    std::string error;
  } cases[] = {
      {"unknown command", &unknown, "the recording holds an unknown command (13)"},
      {"block past the end", &hugeBlock, "a length in the recording reaches past its end"},
      {"negative value length", &negativeBlock, "a length in the recording reaches past its end"},
      {"payload cut", &cutPayload, "the recording ends inside an event"},
      {"body past the end", &longBody, "a length in the recording reaches past its end"},
  };
  for (const Case& c : cases) {
    // Reading from a copy leaves the fixture as it was written and starts at its first bit.
    Kivo::Buffer r = Loaded(*c.stream);
    Kivo::DemoHeader header;
    Kivo::DemoPayload payload;
    std::string error;
    // Either call may be the one that refuses; the order keeps a payload from being read under a
    // failed header.
    const bool read =
        Kivo::ReadDemoHeader(r, header, error) && Kivo::ReadDemoPayload(r, header, payload, error);
    EXPECT_FALSE(read) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    // Holds after a failure too: a refused length must not have moved the position beyond the
    // data.
    EXPECT_LE(r.ReadBitPos(), r.BitLength()) << c.name;
  }
}

} // namespace
