/*
 * Translates effect files both ways between their binary form and a text with one "emitter" to
 * "end" block per record. CompileEffect hands the text to a Compiler, which reads it line by line,
 * fills one record per block, collects the errors it meets and writes bytes only when there are
 * none. DumpEffect checks a binary file and prints the lines the Compiler reads. Both directions
 * share the tables of domain forms, flag words and free areas, so an entry changed there changes
 * both. Bytes that belong to no field travel as "raw" lines.
 */
#include "tools/effc/EffectSource.h"

#include "scene/EmitterDefinition.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace effc {

namespace {

// Ties a domain's word in the text to its kind and to the places its values take in the record.
// The places need not be consecutive: the third value written for a "sector" goes to v[6], the
// third for a "ring" to v[8].
struct DomainForm {
  const char* word;
  std::int32_t kind;
  std::vector<int> slots; // indices into SpawnDomain::v, in the order they are written
};

const std::vector<DomainForm>& DomainForms() {
  static const std::vector<DomainForm> forms = {
      {"point", kDomainPoint, {0, 1}},     {"line", kDomainLine, {0, 1, 2, 3}},
      {"box", kDomainBox, {0, 1, 2, 3}},   {"parallelogram", kDomainParallelogram, {0, 1, 4, 5, 6, 7}},
      {"ring", kDomainRing, {0, 1, 8, 9}}, {"sector", kDomainSector, {0, 1, 6, 7, 8, 9}},
  };
  return forms;
}

const struct {
  const char* word;
  std::uint32_t bit;
} kFlagWords[] = {{"rotated", kParticleRotated},
                  {"scaled", kParticleScaled},
                  {"additive", kParticleAdditive},
                  {"toward", kParticleTowardOrigin},
                  {"away", kParticleAwayFromOrigin}};

// Areas of a record no field writes; "raw" lines fill them.
struct Area {
  std::size_t from;
  std::size_t to;
};
// Each range includes `from` and excludes `to`, so the first covers bytes 0 to 35. The bytes
// behind the image key are free as well, but where they begin depends on the key's length, so Run
// and DumpEffect work that out per record.
constexpr Area kFreeAreas[] = {{0, 36}, {144, 172}, {264, 272}};

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) {
    words.push_back(w);
  }
  return words;
}

// Takes either a number or "#" with eight hex digits giving the bits, so "#3f800000" is 1.0. The
// bit form is the way to write infinities, NaNs and subnormals, because the plain form refuses
// non-finite values and range errors. `out` is set only on success.
bool ParseFloat(const std::string& word, float& out) {
  if (word.size() == 9 && word[0] == '#') {
    char* end = nullptr;
    const unsigned long bits = std::strtoul(word.c_str() + 1, &end, 16);
    if (*end != '\0') {
      return false;
    }
    out = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    return true;
  }
  errno = 0;
  char* end = nullptr;
  const float value = std::strtof(word.c_str(), &end);
  if (end == word.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) {
    return false;
  }
  out = value;
  return true;
}

// Both limits are allowed values. Base 0 lets the prefix choose the base: "0x10" is 16 and "010"
// is 8. The long long result holds the signed and the unsigned 32-bit ranges the callers pass.
bool ParseInteger(const std::string& word, long long low, long long high, long long& out) {
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 0);
  if (end == word.c_str() || *end != '\0' || errno == ERANGE || value < low || value > high) {
    return false;
  }
  out = value;
  return true;
}

// The counterpart of ParseFloat: what it returns reads back to the same bits, which keeps a dumped
// file unchanged when it is compiled again.
std::string FloatText(float value) {
  // Subnormals read back with a range error, so they go as bits like the non-finite ones.
  if (!std::isfinite(value) || (value != 0.0f && !std::isnormal(value))) {
    char text[16];
    std::snprintf(text, sizeof text, "#%08x", std::bit_cast<std::uint32_t>(value));
    return text;
  }
  // The shortest text that reads back as the same float.
  char text[32];
  // Nine significant digits are enough for any 32-bit float. 0.1f stops at once with "0.1", while
  // one third needs eight digits, "0.33333334". The bits are compared because negative zero equals
  // zero as a number.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::bit_cast<std::uint32_t>(std::strtof(text, nullptr)) == std::bit_cast<std::uint32_t>(value)) {
      break;
    }
  }
  return text;
}

// Serves one text: the line counter runs on and Run fails on any entry in the error list, so
// CompileEffect makes a new one with an empty list for each call.
class Compiler {
public:
  Compiler(const std::string& name, std::vector<std::string>& errors) : mName(name), mErrors(errors) {}

  bool Run(const std::string& text, std::vector<std::uint8_t>& bytes) {
    std::istringstream in(text);
    std::string line;
    EffectFileHeader header;
    std::vector<EmitterDefinition> records;
    // Runs parallel to `records`: raws[i] holds the offsets and bytes for records[i]. They wait
    // until the whole text is read, because an "image" line may follow a "raw" line and its length
    // decides which bytes are free.
    std::vector<std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>>> raws;
    bool inside = false;
    while (std::getline(in, line)) {
      ++mLine;
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      const std::size_t hash = line.find_first_not_of(" \t");
      // Comments are recognised only at the start of a line. A later "#" must stay, since it
      // begins a float given as bits.
      if (hash == std::string::npos || line[hash] == ';' || line[hash] == '#') {
        continue;
      }
      std::vector<std::string> w = Words(line);
      if (!inside) {
        if (w[0] == "emitter" && w.size() == 1) {
          records.emplace_back();
          raws.emplace_back();
          inside = true;
        } else if (w[0] == "header" && w.size() == 3) {
          long long a = 0, b = 0;
          if (!ParseInteger(w[1], 0, UINT32_MAX, a) || !ParseInteger(w[2], 0, UINT32_MAX, b)) {
            Error("header words are two unsigned 32-bit numbers");
          }
          header.unread[0] = static_cast<std::uint32_t>(a);
          header.unread[1] = static_cast<std::uint32_t>(b);
        } else {
          Error("expected \"emitter\" or \"header\", found \"" + w[0] + "\"");
        }
        continue;
      }
      if (w[0] == "end" && w.size() == 1) {
        inside = false;
        continue;
      }
      Field(w, line, records.back(), raws.back());
    }
    if (inside) {
      Error("the last emitter has no \"end\"");
    }
    if (records.size() > kMaxEmitterDefinitions) {
      // Zero makes Error leave out the line number, as the fault belongs to the whole text.
      mLine = 0;
      Error("more than " + std::to_string(kMaxEmitterDefinitions) + " emitters; the game reads no more");
    }
    for (std::size_t r = 0; r < records.size(); ++r) {
      auto* record = reinterpret_cast<std::uint8_t*>(&records[r]);
      // The image key starts at byte 272 and its terminating zero belongs to it. With the key
      // "star.png" this is 272 + 8 + 1 = 281, so raw bytes may fill 281 to 399.
      const std::size_t keyEnd = 272 + std::strlen(records[r].imageKey) + 1;
      for (const auto& [offset, data] : raws[r]) {
        // Raw bytes must lie wholly within one free range: 8 bytes at offset 30 would end at 38,
        // past the first area's 36, and are refused.
        bool fits = offset >= keyEnd && offset + data.size() <= 400;
        for (const Area& area : kFreeAreas) {
          fits = fits || (offset >= area.from && offset + data.size() <= area.to);
        }
        if (!fits) {
          mLine = 0;
          Error("emitter " + std::to_string(r + 1) + ": raw bytes at " + std::to_string(offset) +
                " overlap a field");
          continue;
        }
        std::memcpy(record + offset, data.data(), data.size());
      }
    }
    if (!mErrors.empty()) {
      return false;
    }
    header.headerSize = kEffectHeaderSize;
    header.count = static_cast<std::uint32_t>(records.size());
    bytes.resize(sizeof header + records.size() * sizeof(EmitterDefinition));
    std::memcpy(bytes.data(), &header, sizeof header);
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
    if (!records.empty()) {
      std::memcpy(bytes.data() + sizeof header, records.data(), records.size() * sizeof(EmitterDefinition));
    }
    return true;
  }

private:
  void Error(const std::string& text) {
    mErrors.push_back(mName + (mLine > 0 ? ":" + std::to_string(mLine) : std::string()) + ": " + text);
  }

  // Wants exactly `count` words from index `first` on, and `out` must have room for them. A bad
  // word leaves the earlier values already stored, so callers with several targets read into a
  // local array and copy it only on success.
  bool Floats(const std::vector<std::string>& w, std::size_t first, std::size_t count, float* out) {
    if (w.size() != first + count) {
      Error("\"" + w[0] + "\" takes " + std::to_string(count) + " values");
      return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!ParseFloat(w[first + i], out[i])) {
        Error("\"" + w[first + i] + "\" is no 32-bit float");
        return false;
      }
    }
    return true;
  }

  void Domain(const std::vector<std::string>& w, SpawnDomain& domain) {
    if (w.size() < 2) {
      Error("\"" + w[0] + "\" needs a domain kind");
      return;
    }
    // Starts afresh, so a repeated line replaces the earlier domain as a whole and leaves none of
    // its values in unlisted slots.
    domain = SpawnDomain();
    if (w[1] == "raw") {
      long long kind = 0;
      if (w.size() != 13 || !ParseInteger(w[2], INT32_MIN, INT32_MAX, kind)) {
        Error("\"" + w[0] + " raw\" takes a 32-bit kind and ten floats");
        return;
      }
      domain.kind = static_cast<std::int32_t>(kind);
      Floats(w, 3, 10, domain.v);
      return;
    }
    for (const DomainForm& form : DomainForms()) {
      if (w[1] == form.word) {
        domain.kind = form.kind;
        // Six is the longest slot list in DomainForms; a longer form needs a larger array here.
        float values[6] = {};
        if (w.size() != 2 + form.slots.size()) {
          Error("\"" + w[0] + " " + w[1] + "\" takes " + std::to_string(form.slots.size()) + " values");
          return;
        }
        if (Floats(w, 2, form.slots.size(), values)) {
          for (std::size_t i = 0; i < form.slots.size(); ++i) {
            domain.v[form.slots[i]] = values[i];
          }
        }
        return;
      }
    }
    Error("unknown domain kind \"" + w[1] + "\"");
  }

  // Sets one field from one line. A repeated field overwrites the earlier one, while "raw" lines
  // add up. After an error the reading goes on, so that one run can report several.
  void Field(const std::vector<std::string>& w, const std::string& line, EmitterDefinition& d,
             std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>>& raws) {
    const std::string& key = w[0];
    long long number = 0;
    if (key == "flags") {
      std::uint32_t flags = 0;
      for (std::size_t i = 1; i < w.size(); ++i) {
        bool known = false;
        for (const auto& flag : kFlagWords) {
          if (w[i] == flag.word) {
            flags |= flag.bit;
            known = true;
          }
        }
        if (!known) {
          // Bits without a word may be given as a number and are combined with the named ones;
          // DumpEffect writes them that way.
          if (ParseInteger(w[i], 0, UINT32_MAX, number)) {
            flags |= static_cast<std::uint32_t>(number);
          } else {
            Error("unknown flag \"" + w[i] + "\"");
          }
        }
      }
      d.flags = flags;
    } else if (key == "life") {
      Floats(w, 1, 1, &d.life);
    } else if (key == "velocity_multiplier") {
      Floats(w, 1, 1, &d.velocityMultiplier);
    } else if (key == "acceleration") {
      float a[2] = {};
      if (Floats(w, 1, 2, a)) {
        d.accelerationX = a[0];
        d.accelerationY = a[1];
      }
    } else if (key == "middle") {
      Floats(w, 1, 1, &d.middleFraction);
    } else if (key == "repeat" || key == "rate") {
      if (w.size() != 2 || !ParseInteger(w[1], INT32_MIN, INT32_MAX, number)) {
        Error("\"" + key + "\" takes one 32-bit integer");
      } else {
        (key == "repeat" ? d.repeatCount : d.rate) = static_cast<std::int32_t>(number);
      }
    } else if (key == "start_look" || key == "middle_look" || key == "end_look") {
      ParticleLook& look = key == "start_look"    ? d.startLook
                           : key == "middle_look" ? d.middleLook
                                                  : d.endLook;
      float v[6] = {};
      if (Floats(w, 1, 6, v)) {
        look = ParticleLook{v[0], v[1], v[2], v[3], v[4], v[5]};
      }
    } else if (key == "emission") {
      Floats(w, 1, 1, &d.emissionTime);
    } else if (key == "delay") {
      Floats(w, 1, 1, &d.startDelay);
    } else if (key == "position") {
      Domain(w, d.positionDomain);
    } else if (key == "velocity") {
      Domain(w, d.velocityDomain);
    } else if (key == "image") {
      // The path is cut from the line itself and not from the split words, so blanks inside it
      // survive; those around it are dropped.
      const std::size_t start = line.find("image") + 5;
      const std::size_t from = line.find_first_not_of(" \t", start);
      const std::size_t to = line.find_last_not_of(" \t");
      const std::string path = from == std::string::npos ? std::string() : line.substr(from, to - from + 1);
      if (path.size() >= EmitterDefinition::kImageKeySize) {
        Error("image key of " + std::to_string(path.size()) + " bytes; at most " +
              std::to_string(EmitterDefinition::kImageKeySize - 1) + " fit");
      } else {
        std::memset(d.imageKey, 0, sizeof d.imageKey);
        std::memcpy(d.imageKey, path.data(), path.size());
      }
    } else if (key == "raw") {
      std::vector<std::uint8_t> data;
      const std::string& hex = w.size() == 3 ? w[2] : std::string();
      // "raw 4 0aff" puts 0a at byte 4 and ff at byte 5. Only the start and the digits are checked
      // here; whether the bytes fit is settled at the end of Run.
      if (w.size() != 3 || !ParseInteger(w[1], 0, 399, number) || hex.size() % 2 != 0 ||
          hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        Error("\"raw\" takes a record offset and hex bytes");
        return;
      }
      for (std::size_t i = 0; i < hex.size(); i += 2) {
        data.push_back(static_cast<std::uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
      }
      raws.emplace_back(static_cast<std::size_t>(number), std::move(data));
    } else {
      Error("unknown field \"" + key + "\"");
    }
  }

  const std::string& mName;
  std::vector<std::string>& mErrors;
  int mLine = 0;
};

// Uses the named form only when each slot it does not list has all bits zero, since the named line
// has no place for such a value. A point with 5 in v[2], or a kind without a form, is written as
// "raw" with all ten floats.
void DumpDomain(std::ostringstream& out, const char* key, const SpawnDomain& domain) {
  for (const DomainForm& form : DomainForms()) {
    if (form.kind != domain.kind) {
      continue;
    }
    bool others = false;
    for (int i = 0; i < 10; ++i) {
      bool listed = false;
      for (int slot : form.slots) {
        listed = listed || slot == i;
      }
      others = others || (!listed && std::bit_cast<std::uint32_t>(domain.v[i]) != 0);
    }
    if (!others) {
      out << "  " << key << " " << form.word;
      for (int slot : form.slots) {
        out << " " << FloatText(domain.v[slot]);
      }
      out << "\n";
      return;
    }
  }
  out << "  " << key << " raw " << domain.kind;
  for (float value : domain.v) {
    out << " " << FloatText(value);
  }
  out << "\n";
}

// Writes one line per run of non-zero bytes and skips the zeros. The bytes 00 1a 2b 00 3c from
// offset 144 on give "raw 145 1a2b" and "raw 148 3c".
void DumpRaw(std::ostringstream& out, const std::uint8_t* record, std::size_t from, std::size_t to) {
  std::size_t i = from;
  while (i < to) {
    if (record[i] == 0) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    out << "  raw " << start << " ";
    for (; i < to && record[i] != 0; ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", record[i]);
      out << hex;
    }
    out << "\n";
  }
}

// The order of the six values must match the one in which Field fills a ParticleLook.
void DumpLook(std::ostringstream& out, const char* key, const ParticleLook& l) {
  out << "  " << key << " " << FloatText(l.scale) << " " << FloatText(l.angle) << " " << FloatText(l.red)
      << " " << FloatText(l.green) << " " << FloatText(l.blue) << " " << FloatText(l.alpha) << "\n";
}

} // namespace

bool CompileEffect(const std::string& text, const std::string& name, std::vector<std::uint8_t>& bytes,
                   std::vector<std::string>& errors) {
  const std::size_t before = errors.size();
  // Run takes any entry in its list as failure, so errors the caller already holds must not be in
  // it. They are kept, and the new ones are added behind them.
  std::vector<std::string> own;
  Compiler compiler(name, own);
  const bool ok = compiler.Run(text, bytes);
  errors.insert(errors.end(), own.begin(), own.end());
  return ok && errors.size() == before;
}

bool DumpEffect(const std::uint8_t* data, std::size_t size, std::string& text, std::string& error) {
  EffectFileHeader header;
  if (size < sizeof header) {
    error = "shorter than the 16-byte header";
    return false;
  }
  std::memcpy(&header, data, sizeof header);
  if (header.headerSize != kEffectHeaderSize) {
    error = "header size " + std::to_string(header.headerSize) + ", not 16";
    return false;
  }
  // Dividing first bounds the count by what the file can hold before it is multiplied below. With
  // 400-byte records, 816 bytes hold two: a count of 3 is refused here, a count of 1 as bytes left
  // over.
  const std::size_t records = (size - sizeof header) / sizeof(EmitterDefinition);
  if (header.count > records) {
    error = std::to_string(header.count) + " emitters listed, " + std::to_string(records) + " in the file";
    return false;
  }
  if (size != sizeof header + header.count * sizeof(EmitterDefinition)) {
    error = "bytes after the last emitter";
    return false;
  }
  if (header.count > kMaxEmitterDefinitions) {
    error = "more than " + std::to_string(kMaxEmitterDefinitions) + " emitters";
    return false;
  }
  std::ostringstream out;
  if (header.unread[0] != 0 || header.unread[1] != 0) {
    out << "header " << header.unread[0] << " " << header.unread[1] << "\n";
  }
  for (std::uint32_t r = 0; r < header.count; ++r) {
    EmitterDefinition d;
    const std::uint8_t* record = data + sizeof header + r * sizeof(EmitterDefinition);
    // Copied because the input bytes need not be aligned for the struct; `record` stays for
    // DumpRaw, which needs plain bytes.
    std::memcpy(&d, record, sizeof d);
    const char* key = d.imageKey;
    const std::size_t keyLength = strnlen(key, sizeof d.imageKey);
    if (keyLength == sizeof d.imageKey) {
      error = "emitter " + std::to_string(r + 1) + ": image key without its terminating zero";
      return false;
    }
    const std::string path(key, keyLength);
    // A line break would split the "image" line, and blanks at either end would be trimmed on
    // reading, so such a key is an error. An empty key also meets this condition and is let
    // through by the inner test.
    if (path.find_first_of("\r\n") != std::string::npos || path.find_first_not_of(" \t") != 0 ||
        path.find_last_not_of(" \t") + 1 != path.size()) {
      if (!path.empty()) {
        error = "emitter " + std::to_string(r + 1) + ": image key a description cannot hold";
        return false;
      }
    }
    out << "emitter\n";
    out << "  flags";
    // Starts with all flags and loses each one that has a word; what is left is printed in hex,
    // and std::dec then restores the stream for the integers that follow.
    std::uint32_t unnamed = d.flags;
    for (const auto& flag : kFlagWords) {
      if ((d.flags & flag.bit) != 0) {
        out << " " << flag.word;
        unnamed &= ~flag.bit;
      }
    }
    if (unnamed != 0) {
      out << " 0x" << std::hex << unnamed << std::dec;
    }
    out << "\n";
    out << "  life " << FloatText(d.life) << "\n";
    out << "  velocity_multiplier " << FloatText(d.velocityMultiplier) << "\n";
    out << "  acceleration " << FloatText(d.accelerationX) << " " << FloatText(d.accelerationY) << "\n";
    out << "  middle " << FloatText(d.middleFraction) << "\n";
    out << "  repeat " << d.repeatCount << "\n";
    DumpLook(out, "start_look", d.startLook);
    DumpLook(out, "middle_look", d.middleLook);
    DumpLook(out, "end_look", d.endLook);
    out << "  emission " << FloatText(d.emissionTime) << "\n";
    out << "  delay " << FloatText(d.startDelay) << "\n";
    out << "  rate " << d.rate << "\n";
    DumpDomain(out, "position", d.positionDomain);
    DumpDomain(out, "velocity", d.velocityDomain);
    if (!path.empty()) {
      out << "  image " << path << "\n";
    }
    for (const Area& area : kFreeAreas) {
      DumpRaw(out, record, area.from, area.to);
    }
    // Starts behind the key's terminating zero, the same limit Run sets for raw bytes, so
    // leftovers after the key are kept.
    DumpRaw(out, record, 272 + keyLength + 1, 400);
    out << "end\n";
  }
  text = out.str();
  return true;
}

} // namespace effc
