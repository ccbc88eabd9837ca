/*
 * Turns the bytes of a demo file into DemoFileContents and back, and reads the recorded events
 * from the bit stream inside it. ByteReader walks the byte-aligned file header, while the events
 * are read through Buffer at bit positions. An event takes two calls, ReadDemoHeader and then
 * ReadDemoPayload with the header it gave. Nothing in the stream marks where an event ends, so a
 * payload left unread or read at the wrong width would garble all that follows. Failures return
 * false and put the reason in error.
 */
#include "framework/DemoFile.h"

#include <algorithm>
#include <cstring>

namespace Kivo {

namespace {

constexpr const char* kInvalid = "Invalid demo file.";
// Applied both when writing and when comparing, so a longer product version still matches its own
// recordings.
constexpr std::size_t kMaxVersionLength = 255;

// Little-endian reads over the file's bytes; false once the bytes run out.
class ByteReader {
public:
  ByteReader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
  // mPos never passes mSize, because each read tests Left() before it moves; the subtraction
  // therefore cannot wrap.
  std::size_t Left() const { return mSize - mPos; }
  bool U16(std::uint16_t& out) {
    if (Left() < 2) {
      return false;
    }
    out = static_cast<std::uint16_t>(mData[mPos] | mData[mPos + 1] << 8);
    mPos += 2;
    return true;
  }
  bool U32(std::uint32_t& out) {
    if (Left() < 4) {
      return false;
    }
    // The bytes are widened to unsigned before the shift, since a top byte of 0x80 or more would
    // not fit a signed int after it.
    out = static_cast<std::uint32_t>(mData[mPos]) | static_cast<std::uint32_t>(mData[mPos + 1]) << 8 |
          static_cast<std::uint32_t>(mData[mPos + 2]) << 16 |
          static_cast<std::uint32_t>(mData[mPos + 3]) << 24;
    mPos += 4;
    return true;
  }
  // The result points into the caller's bytes and lives only as long as they do. On null nothing
  // has been consumed.
  const std::uint8_t* Take(std::size_t count) {
    if (Left() < count) {
      return nullptr;
    }
    const std::uint8_t* at = mData + mPos;
    mPos += count;
    return at;
  }

private:
  const std::uint8_t* mData;
  std::size_t mSize;
  std::size_t mPos = 0;
};

// Lowest byte first, as ByteReader::U32 reads it: 0x42BEEF78 is written as 78 EF BE 42.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// The count is not used to reserve memory: a marker takes at least 6 bytes, so a false count fails
// as soon as the block runs out. Markers read before a failure stay in the vector.
bool ParseMarkers(const std::uint8_t* block, std::size_t size, std::vector<DemoMarker>& markers) {
  ByteReader reader(block, size);
  std::uint32_t count = 0;
  if (!reader.U32(count)) {
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint16_t length = 0;
    std::uint32_t update = 0;
    if (!reader.U16(length) || length > 0x7FFF) {
      return false;
    }
    const std::uint8_t* name = reader.Take(length);
    if (name == nullptr || !reader.U32(update)) {
      return false;
    }
    markers.push_back(
        {std::string(reinterpret_cast<const char*>(name), length), static_cast<std::int32_t>(update)});
  }
  return true;
}

// Has to come before each read from the stream; it consumes nothing itself.
bool Need(const Buffer& stream, int bits, std::string& error) {
  if (DemoBitsLeft(stream) < bits) {
    error = "the recording ends inside an event";
    return false;
  }
  return true;
}

// The numbers have gaps, such as 10 and 13 to 16. An unknown command has to be refused here,
// because ReadDemoPayload takes one it does not list as having no payload. A new command that
// carries data needs a case in both places.
bool IsKnownLongCommand(int command) {
  switch (command) {
  case DEMO_MOUSE_MOVE:
  case DEMO_ACTIVATE:
  case DEMO_MINIMIZE:
  case DEMO_KEY_DOWN:
  case DEMO_KEY_UP:
  case DEMO_CHAR:
  case DEMO_CLOSE:
  case DEMO_MOUSE_ENTER:
  case DEMO_MOUSE_LEAVE:
  case DEMO_LOADING_DONE:
  case DEMO_REGISTRY_READ:
  case DEMO_REGISTRY_WRITE:
  case DEMO_HTTP_RESULT:
  case DEMO_DATA:
  case DEMO_MOUSE_WHEEL:
  case DEMO_DISPLAY_MODE:
  case DEMO_SKIP:
    return true;
  default:
    return false;
  }
}

// A byte count from the stream, checked against what the stream still holds.
bool ReadCount(Buffer& stream, std::int32_t& count, std::string& error) {
  if (!Need(stream, 32, error)) {
    return false;
  }
  count = stream.GetInt32();
  // Dividing the bits left avoids the overflow that count * 8 could have. With 100 bits left, 12
  // bytes are the most that pass.
  if (count < 0 || count > DemoBitsLeft(stream) / 8) {
    error = "a length in the recording reaches past its end";
    return false;
  }
  return true;
}

// Expects a count that ReadCount has passed.
void ReadBytes(Buffer& stream, std::int32_t count, std::vector<std::uint8_t>& bytes) {
  bytes.resize(static_cast<std::size_t>(count));
  if (count > 0) {
    stream.GetBytes(bytes.data(), count);
  }
}

} // namespace

// Reads the fields strictly in file order. On failure contents may be partly filled, so it is of
// use only after true.
bool ParseDemoFile(const std::uint8_t* data, std::size_t size, const std::string& productVersion,
                   DemoFileContents& contents, std::string& error) {
  ByteReader reader(data, size);
  std::uint32_t magic = 0;
  std::uint32_t version = 0;
  if (!reader.U32(magic) || magic != kDemoMagic || !reader.U32(version) || !reader.U32(contents.seed)) {
    error = kInvalid;
    return false;
  }
  // As a signed number, a version with the top bit set turns negative and fails the lower bound.
  contents.version = static_cast<std::int32_t>(version);
  if (contents.version < 1 || contents.version > kDemoVersion) {
    error = "This demo file has format version " + std::to_string(contents.version) +
            ", which this version cannot play (it plays versions 1 and 2).";
    return false;
  }
  std::uint16_t length = 0;
  const std::uint8_t* versionBytes = nullptr;
  if (!reader.U16(length) || (versionBytes = reader.Take(length)) == nullptr) {
    error = kInvalid;
    return false;
  }
  // Only the first 255 bytes count, up to a zero byte; the rest is skipped, not read as the next field.
  std::size_t shown = std::min<std::size_t>(length, kMaxVersionLength);
  shown = std::find(versionBytes, versionBytes + shown, 0) - versionBytes;
  contents.productVersion.assign(reinterpret_cast<const char*>(versionBytes), shown);
  if (contents.productVersion != productVersion.substr(0, kMaxVersionLength)) {
    error = "This demo file appears to be for '" + contents.productVersion + "'";
    return false;
  }
  // Format version 1 has no marker block; its total follows the product version directly.
  if (contents.version >= 2) {
    std::uint32_t blockLength = 0;
    // A block that fills the rest exactly is refused too, since the total still has to follow.
    if (!reader.U32(blockLength) || blockLength >= reader.Left()) {
      error = kInvalid;
      return false;
    }
    // The block gets a reader of its own, so bytes left over after its last marker do not shift
    // the fields behind it.
    if (!ParseMarkers(reader.Take(blockLength), blockLength, contents.markers)) {
      error = kInvalid;
      return false;
    }
  }
  std::uint32_t total = 0;
  if (!reader.U32(total) || reader.Left() == 0) {
    error = kInvalid;
    return false;
  }
  contents.totalUpdates = static_cast<std::int32_t>(total);
  const std::size_t rest = reader.Left();
  const std::uint8_t* stream = reader.Take(rest);
  contents.stream.assign(stream, stream + rest);
  return true;
}

// Writes the current format version only, with a marker block even when there are no markers. The
// order must stay that of ParseDemoFile.
std::vector<std::uint8_t> WriteDemoFile(std::uint32_t seed, const std::string& productVersion,
                                        const std::vector<DemoMarker>& markers, std::int32_t totalUpdates,
                                        const Buffer& stream) {
  std::vector<std::uint8_t> out;
  PutU32(out, kDemoMagic);
  PutU32(out, static_cast<std::uint32_t>(kDemoVersion));
  PutU32(out, seed);
  const std::size_t length = std::min(productVersion.size(), kMaxVersionLength);
  out.push_back(static_cast<std::uint8_t>(length));
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  out.insert(out.end(), productVersion.begin(), productVersion.begin() + static_cast<std::ptrdiff_t>(length));
  // Built apart from the output because its length in bytes has to be written before it.
  Buffer block;
  block.PutInt32(static_cast<std::int32_t>(markers.size()));
  for (const DemoMarker& marker : markers) {
    block.PutString(marker.name);
    block.PutInt32(marker.update);
  }
  PutU32(out, static_cast<std::uint32_t>(block.ByteLength()));
  out.insert(out.end(), block.Data(), block.Data() + block.ByteLength());
  PutU32(out, static_cast<std::uint32_t>(totalUpdates));
  // A file written from an empty stream is one ParseDemoFile refuses, as it wants at least one
  // byte after the total.
  if (stream.ByteLength() > 0) {
    out.insert(out.end(), stream.Data(), stream.Data() + stream.ByteLength());
  }
  return out;
}

int DemoBitsLeft(const Buffer& stream) {
  return std::max(0, stream.BitLength() - stream.ReadBitPos());
}

// The shortest events take 10 bits, for example 4 of delta, 1 of form and 5 of command without a
// payload, while padding is at most 7.
bool DemoStreamAtEnd(const Buffer& stream) {
  return DemoBitsLeft(stream) < 8;
}

bool ReadDemoHeader(Buffer& stream, DemoHeader& header, std::string& error) {
  // Six bits are the short header. Only the form bit tells whether four more are needed, hence the
  // second test below.
  if (!Need(stream, 6, error)) {
    return false;
  }
  // Four bits hold 0 to 15 updates since the previous event; a longer gap has to be bridged by
  // events in between, which DEMO_SKIP can do without carrying data.
  header.delta = static_cast<int>(stream.GetBits(4, false));
  header.shortForm = stream.GetBits(1, false) == 1;
  const int commandBits = header.shortForm ? 1 : 5;
  if (!Need(stream, commandBits, error)) {
    return false;
  }
  header.command = static_cast<int>(stream.GetBits(commandBits, false));
  // The short form needs no such test, as both values of its single bit are commands.
  if (!header.shortForm && !IsKnownLongCommand(header.command)) {
    error = "the recording holds an unknown command (" + std::to_string(header.command) + ")";
    return false;
  }
  return true;
}

bool ReadDemoPayload(Buffer& stream, const DemoHeader& header, DemoPayload& payload, std::string& error) {
  // Fields the command does not set read as zero or empty, whatever the caller passed in.
  payload = DemoPayload{};
  if (header.shortForm) {
    if (header.command == DEMO_SHORT_MOVE) {
      if (!Need(stream, 12, error)) {
        return false;
      }
      // Six signed bits give steps from -32 to 31; larger moves need the long form with its 12
      // bits.
      payload.x = static_cast<std::int32_t>(stream.GetBits(6, true));
      payload.y = static_cast<std::int32_t>(stream.GetBits(6, true));
    } else {
      if (!Need(stream, 4, error)) {
        return false;
      }
      payload.flag = stream.GetBits(1, false) != 0;
      payload.value = static_cast<std::int32_t>(stream.GetBits(3, true));
    }
    return true;
  }
  switch (header.command) {
  case DEMO_MOUSE_MOVE:
    if (!Need(stream, 24, error)) {
      return false;
    }
    payload.x = static_cast<std::int32_t>(stream.GetBits(12, true));
    payload.y = static_cast<std::int32_t>(stream.GetBits(12, true));
    return true;
  case DEMO_ACTIVATE:
    if (!Need(stream, 1, error)) {
      return false;
    }
    payload.flag = stream.GetBits(1, false) != 0;
    return true;
  case DEMO_MINIMIZE:
    if (!Need(stream, 8, error)) {
      return false;
    }
    // This flag takes a whole byte, unlike the one-bit flags of the other input events.
    payload.flag = stream.GetBool();
    return true;
  case DEMO_KEY_DOWN:
  case DEMO_KEY_UP:
    if (!Need(stream, 8, error)) {
      return false;
    }
    payload.value = static_cast<int>(stream.GetBits(8, false));
    return true;
  case DEMO_CHAR: {
    if (!Need(stream, 1, error)) {
      return false;
    }
    payload.flag = stream.GetBits(1, false) != 0;
    const int bits = payload.flag ? 16 : 8;
    if (!Need(stream, bits, error)) {
      return false;
    }
    payload.value = static_cast<int>(stream.GetBits(bits, false));
    return true;
  }
  case DEMO_REGISTRY_READ: {
    if (!Need(stream, 1, error)) {
      return false;
    }
    payload.flag = stream.GetBits(1, false) != 0;
    // A failed registry read was recorded as the flag alone, so nothing follows it.
    if (!payload.flag) {
      return true;
    }
    if (!Need(stream, 32, error)) {
      return false;
    }
    payload.value = stream.GetInt32();
    std::int32_t count = 0;
    if (!ReadCount(stream, count, error)) {
      return false;
    }
    ReadBytes(stream, count, payload.bytes);
    return true;
  }
  case DEMO_REGISTRY_WRITE:
    if (!Need(stream, 1, error)) {
      return false;
    }
    payload.flag = stream.GetBits(1, false) != 0;
    return true;
  case DEMO_HTTP_RESULT: {
    // Transfer id, result and text length are tested together, 56 bits in all; the text is tested
    // once its length is known.
    if (!Need(stream, 32 + 8 + 16, error)) {
      return false;
    }
    payload.id = stream.GetInt32();
    payload.value = stream.GetByte();
    const std::int16_t length = stream.GetInt16();
    if (length < 0 || length > DemoBitsLeft(stream) / 8) {
      error = "a length in the recording reaches past its end";
      return false;
    }
    for (int i = 0; i < length; ++i) {
      payload.text += static_cast<char>(stream.GetByte());
    }
    return true;
  }
  case DEMO_DATA: {
    std::int32_t count = 0;
    if (!ReadCount(stream, count, error)) {
      return false;
    }
    ReadBytes(stream, count, payload.bytes);
    return true;
  }
  case DEMO_MOUSE_WHEEL:
    if (!Need(stream, 8, error)) {
      return false;
    }
    payload.value = static_cast<std::int32_t>(stream.GetBits(8, true));
    return true;
  case DEMO_DISPLAY_MODE:
    if (!Need(stream, 16, error)) {
      return false;
    }
    payload.flag = stream.GetBool();
    payload.value = stream.GetByte();
    return true;
  // Reached by the commands that are complete with their header, such as DEMO_CLOSE and DEMO_SKIP.
  default:
    return true; // no payload
  }
}

} // namespace Kivo
