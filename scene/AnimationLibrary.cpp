/*
 * Reads animation text files into the records of gAnimationLibrary, evaluates the curved paths of
 * their key frames, and lists mistakes in such texts. ReadAnimationLine is the common core:
 * LoadAnimationFile, ReadAnimationText and CheckAnimationText all feed it line by line with one
 * KeyFrame that they reuse, and it passes key lines to ParseKeyFrame. The checks then look again
 * at the raw text and the finished record, so their rules must change together with those of the
 * parser. LoadAnimations refills the library from the folder, which invalidates pointers obtained
 * from FindLoadedAnimation before.
 */
#include "scene/AnimationLibrary.h"

#include "framework/StringUtils.h"
#include "platform/win32/Kernel.h"
#include "scene/Interpolation.h"
#include "scene/ScriptReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

std::vector<AnimationRecord> gAnimationLibrary;

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr const char* kExtension = ".atxt";

bool StartsWith(const std::string& text, const char* prefix) {
  // With a start position of 0, rfind can only match at the beginning and does not search the rest
  // of the text.
  return text.rfind(prefix, 0) == 0;
}

// The fallback applies only to an empty argument; text that is not a number yields 0 from
// DataToFloat, even where the fallback is 1 or 255.
float OrDefault(const std::string& text, float fallback) {
  return text.empty() ? fallback : DataToFloat(text);
}

} // namespace

// Text without leading digits gives 0, and "12abc" gives 12. Numbers too large for an int end at
// its limits instead of wrapping.
int DataToInt(const std::string& text) {
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

float DataToFloat(const std::string& text) {
  return std::strtof(text.c_str(), nullptr);
}

// Any text other than these two names, the empty one included, means play once.
std::int32_t AnimationPlayTypeOf(const std::string& value) {
  if (value == "CIRCLE") {
    return kPlayLoop;
  }
  if (value == "PING_PONG") {
    return kPlayPingPong;
  }
  return kPlayOnce;
}

// Splits what stands between the brackets at commas, without trimming blanks: "t(3,,5)" gives "3",
// "" and "5", and "t()" gives one empty string. An empty list means that the tag is absent or has
// no closing bracket, and callers can't tell which.
std::vector<std::string> GetTagArguments(const std::string& text, const std::string& tag) {
  // A plain substring search: "s(" is also found at the end of "icos(".
  const std::size_t found = text.find(tag + "(");
  if (found == std::string::npos) {
    return {};
  }
  std::vector<std::string> arguments;
  std::string current;
  bool open = false;
  for (std::size_t i = found; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      open = true;
    } else if (!open) {
      continue;
    } else if (c == ',') {
      arguments.push_back(current);
      current.clear();
    } else if (c == ')') {
      arguments.push_back(current);
      return arguments;
    } else {
      current += c;
    }
  }
  return {};
}

// A missing tag, an index out of range and an empty argument all give an empty string.
std::string GetTagArgument(const std::string& text, const std::string& tag, int n) {
  const std::vector<std::string> arguments = GetTagArguments(text, tag);
  if (n < 0 || static_cast<std::size_t>(n) >= arguments.size()) {
    return {};
  }
  return arguments[static_cast<std::size_t>(n)];
}

void ParseKeyFrame(KeyFrame& frame, const std::string& text) {
  // The callers reuse one frame for all lines, so these fields have to be cleared or they would
  // carry over from the previous key.
  frame.useCorners = false;
  frame.cosine = false;
  frame.path.clear();
  frame.pathLengths.clear();
  frame.pathLength = 0.0f;

  // Rotation is read as whole degrees: "45.9" counts as 45 and is stored as about 0.785 radians.
  frame.rotation = static_cast<float>(DataToInt(GetTagArgument(text, "r", 0))) * kDegreesToRadians;
  frame.cosine = GetTagArgument(text, "icos", 0) == "1";

  // Corners take precedence. When "v" has a first argument, scale, translation and path are not
  // read, and scale and translation keep what the frame held before.
  const std::vector<std::string> corners = GetTagArguments(text, "v");
  if (!corners.empty() && !corners[0].empty()) {
    frame.useCorners = true;
    for (std::size_t i = 0; i < 8; ++i) {
      frame.corners[i] = i < corners.size() ? OrDefault(corners[i], 0.0f) : 0.0f;
    }
  } else {
    const std::vector<std::string> scale = GetTagArguments(text, "s");
    frame.scaleX = scale.size() > 0 ? OrDefault(scale[0], 1.0f) : 1.0f;
    frame.scaleY = scale.size() > 1 ? OrDefault(scale[1], 1.0f) : 1.0f;
    const std::vector<std::string> move = GetTagArguments(text, "t");
    frame.translateX = move.size() > 0 ? OrDefault(move[0], 0.0f) : 0.0f;
    frame.translateY = move.size() > 1 ? OrDefault(move[1], 0.0f) : 0.0f;
    const std::vector<std::string> points = GetTagArguments(text, "in");
    // Arguments are taken in pairs, and the first pair with both halves empty ends the list. An
    // odd last value gets 0 as its y: "in(1,2,3)" yields (1,2) and (3,0).
    for (std::size_t i = 0; i < points.size(); i += 2) {
      const std::string& x = points[i];
      const std::string y = i + 1 < points.size() ? points[i + 1] : std::string();
      if (x.empty() && y.empty()) {
        break;
      }
      AddPathPoint(frame, sVector2{OrDefault(x, 0.0f), OrDefault(y, 0.0f)});
    }
    // A curve segment needs four points, so a shorter path is removed and the frame counts as
    // having none.
    if (frame.path.size() < 4) {
      frame.path.clear();
      frame.pathLengths.clear();
      frame.pathLength = 0.0f;
    }
  }

  const std::vector<std::string> colour = GetTagArguments(text, "c");
  // Alpha comes first, so "c(128)" means alpha 128 with all three colours at 255.
  float* const channels[4] = {&frame.alpha, &frame.red, &frame.green, &frame.blue};
  for (std::size_t i = 0; i < 4; ++i) {
    *channels[i] = i < colour.size() ? OrDefault(colour[i], 255.0f) : 255.0f;
  }
  const std::vector<std::string> pivot = GetTagArguments(text, "pp");
  frame.pivot.x = pivot.size() > 0 ? OrDefault(pivot[0], 0.0f) : 0.0f;
  frame.pivot.y = pivot.size() > 1 ? OrDefault(pivot[1], 0.0f) : 0.0f;
}

// Keeps pathLengths at three entries fewer than path, which PathPointAt relies on. From the fourth
// point on, each new point completes the segment between the third and the second last.
void AddPathPoint(KeyFrame& frame, const sVector2& point) {
  frame.path.push_back(point);
  const std::size_t n = frame.path.size();
  if (n < 4) {
    return;
  }
  sVector2 near;
  CatmullRom(near, frame.path[n - 4], frame.path[n - 3], frame.path[n - 2], frame.path[n - 1], 0.001f);
  // Estimates the segment's length from its start: the distance covered in the first thousandth,
  // times 1000. If that step covers 0.05 units, the segment counts as 50 long.
  const float length = 1000.0f * frame.path[n - 3].Distance(near);
  frame.pathLengths.push_back(length);
  frame.pathLength += length;
}

// Maps t from 0 to 1 onto the whole path by length, so that longer segments take a larger share.
// Returns false and leaves out untouched when the frame has no usable path.
bool PathPointAt(const KeyFrame& frame, float t, sVector2& out) {
  const std::vector<sVector2>& p = frame.path;
  const std::size_t n = p.size();
  if (n < 4 || frame.pathLengths.size() != n - 3) {
    return false;
  }
  t = std::clamp(t, 0.0f, 1.0f);
  // Both ends are taken directly from the first and last segment, so rounding in the sums below
  // can't shift them.
  if (t == 0.0f) {
    CatmullRom(out, p[0], p[1], p[2], p[3], 0.0f);
    return true;
  }
  if (t == 1.0f) {
    CatmullRom(out, p[n - 4], p[n - 3], p[n - 2], p[n - 1], 1.0f);
    return true;
  }
  const float target = t * frame.pathLength;
  float sum = 0.0f;
  std::size_t m = 0;
  // Finds the segment holding the target. With lengths 10 and 30 and t = 0.5 the target is 20; the
  // sum reaches 40 at the second segment, so m is 2 and u is 1 - 20 / 30, about 0.33.
  while (m < frame.pathLengths.size()) {
    sum += frame.pathLengths[m];
    ++m;
    if (sum >= target) {
      break;
    }
  }
  const float length = frame.pathLengths[m - 1];
  // A segment of length zero would divide by zero, so its end is used.
  const float u = length > 0.0f ? 1.0f - (sum - target) / length : 1.0f;
  CatmullRom(out, p[m - 1], p[m], p[m + 1], p[m + 2], u);
  return true;
}

// Returns false only for a line without a name or a key line without a number. Unknown names are
// accepted without effect, so they are not reported.
bool ReadAnimationLine(AnimationRecord& record, KeyFrame& frame, const std::string& line) {
  std::string value;
  const std::string name = SplitKeyValue(line, '=', value);
  if (name.empty()) {
    return false;
  }
  if (name == "keys") {
    record.keyCount = DataToInt(value);
  } else if (name == "rate") {
    record.rate = static_cast<std::uint32_t>(DataToInt(value));
  } else if (name == "type") {
    record.playType = AnimationPlayTypeOf(value);
  } else if (name == "time_wait_rnd") {
    // Both wait settings share waitTime, so whichever line comes last decides the time and whether
    // it is random.
    record.waitTime = DataToFloat(value);
    record.waitRandom = true;
  } else if (name == "time_wait") {
    record.waitTime = DataToFloat(value);
    record.waitRandom = false;
  } else if (StartsWith(name, "key_")) {
    const std::string number = name.substr(4);
    // Only the first character is tested, so "key_3x" passes and is read as key 3.
    if (number.empty() || std::isdigit(static_cast<unsigned char>(number[0])) == 0) {
      return false;
    }
    ParseKeyFrame(frame, value);
    // Keys are numbered from 1 in the text and from 0 in the record: "key_12" is stored as 11.
    frame.key = DataToInt(number) - 1;
    // Stores a copy, in the order of the lines and without sorting; CheckAnimationRecord depends
    // on that order.
    record.frames.push_back(frame);
  } else if (name == "effBegin") {
    record.effBegin = value;
  } else if (name == "effPlayed") {
    record.effPlayed = value;
  } else if (name == "effEnd") {
    record.effEnd = value;
  } else if (name == "sound_begin") {
    record.soundBegin = value;
  } else if (name == "sound_end") {
    record.soundEnd = value;
  }
  return true;
}

// Adds to the record as it stands, so frames already in it are kept. Lines that can't be read are
// printed and skipped.
void ReadAnimationText(AnimationRecord& record, const std::uint8_t* bytes, std::size_t length,
                       const std::string& source) {
  ScriptProgram program;
  SplitScriptLines(bytes, length, program);
  KeyFrame frame;
  for (std::size_t i = 0; i < program.lines.size(); ++i) {
    if (!ReadAnimationLine(record, frame, program.lines[i])) {
      Kivo::DebugPrint("%s: line %zu is not read: %s\n", source.c_str(), i + 1, program.lines[i].c_str());
    }
  }
}

// Expects record.name to be set, since the path is built from it. False means only that the script
// could not be loaded; unreadable lines are printed and the result is still true.
bool LoadAnimationFile(AnimationRecord& record) {
  const std::string path = std::string(kAnimationFolder) + record.name + kExtension;
  ScriptProgram program;
  if (!LoadScript(path.c_str(), program, nullptr)) {
    return false;
  }
  KeyFrame frame;
  for (std::size_t i = 0; i < program.lines.size(); ++i) {
    if (!ReadAnimationLine(record, frame, program.lines[i])) {
      Kivo::DebugPrint("%s: line %zu is not read: %s\n", path.c_str(), i + 1, program.lines[i].c_str());
    }
  }
  return true;
}

void LoadAnimations() {
  gAnimationLibrary.clear();
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  const std::string pattern = std::string(kAnimationFolder) + "*" + kExtension;
  HANDLE find = FindFirstFileA(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    return;
  }
  do {
    const std::size_t length = std::strlen(found.cFileName);
    // The name must be longer than the extension, so a file called just ".atxt" is left out.
    // "walk.atxt" has 9 characters, of which 5 are cut to give "walk".
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && length > std::strlen(kExtension)) {
      names.emplace_back(found.cFileName, length - std::strlen(kExtension));
    }
  } while (FindNextFileA(find, &found) != FALSE);
  FindClose(find);
  for (const std::string& name : names) {
    AnimationRecord record;
    record.name = name;
    gAnimationLibrary.push_back(std::move(record));
  }
  for (AnimationRecord& record : gAnimationLibrary) {
    // The result is not used: a file that fails to load keeps its place in the library with only
    // its name set.
    LoadAnimationFile(record);
  }
}

// Compares names exactly, including case. The pointer leads into the vector, so it lasts only
// until the library is refilled or grows.
AnimationRecord* FindLoadedAnimation(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  for (AnimationRecord& record : gAnimationLibrary) {
    if (record.name == name) {
      return &record;
    }
  }
  return nullptr;
}

namespace {

bool IsNumber(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  std::strtof(start, &end);
  // strtof leaves end at the start when it could convert nothing, which also covers an empty text.
  if (end == start) {
    return false;
  }
  // Trailing blanks are fine; other trailing text is ignored by the game but is no number.
  for (; *end != '\0'; ++end) {
    if (*end != ' ' && *end != '\t') {
      return false;
    }
  }
  return true;
}

} // namespace

std::vector<std::string> CheckKeyFrameText(const std::string& text) {
  std::vector<std::string> problems;
  const char* const tags[] = {"r", "icos", "v", "s", "t", "in", "c", "pp"};
  for (const char* tag : tags) {
    const std::size_t found = text.find(std::string(tag) + "(");
    if (found == std::string::npos) {
      continue;
    }
    // Repeats the search of GetTagArguments to see what it would hit. In "icos(1)s(2,2)" the first
    // "s(" is at index 3, preceded by "ico", so the scale would get the argument of icos.
    if (std::strcmp(tag, "s") == 0 && found >= 3 && text.compare(found - 3, 3, "ico") == 0) {
      problems.push_back("the scale is read from \"icos(\": write s(...) before icos(...)");
      continue;
    }
    const std::vector<std::string> arguments = GetTagArguments(text, tag);
    if (arguments.empty()) {
      problems.push_back(std::string("tag \"") + tag + "\" has no closing \")\"");
      continue;
    }
    for (const std::string& argument : arguments) {
      // Empty arguments are allowed because ParseKeyFrame replaces them with defaults.
      if (!argument.empty() && !IsNumber(argument)) {
        problems.push_back(std::string("tag \"") + tag + "\": \"" + argument + "\" is not a number");
      }
    }
    if (std::strcmp(tag, "in") == 0) {
      std::size_t pairs = 0;
      // Counts pairs by the same rule as ParseKeyFrame: it stops at the first pair with both
      // halves empty, and a lone last value counts as a pair.
      while (2 * pairs < arguments.size() &&
             !(arguments[2 * pairs].empty() &&
               (2 * pairs + 1 >= arguments.size() || arguments[2 * pairs + 1].empty()))) {
        ++pairs;
      }
      if (pairs < 4) {
        problems.push_back("path of " + std::to_string(pairs) +
                           " points: at least four are needed, so it is dropped");
      }
    }
  }
  return problems;
}

std::vector<std::string> CheckAnimationRecord(const AnimationRecord& record) {
  std::vector<std::string> problems;
  if (record.rate == 0) {
    problems.push_back("rate 0: the animation never leaves its first pose");
  }
  for (const KeyFrame& frame : record.frames) {
    if (frame.key < 0 || frame.key >= record.keyCount) {
      // Adds 1 to match the numbering in the text, in long long so that the largest int doesn't
      // overflow.
      problems.push_back("key " + std::to_string(static_cast<long long>(frame.key) + 1) +
                         " lies outside the " + std::to_string(record.keyCount) + " keys");
    }
  }
  // The walk the playback makes from key 0: it must reach the last key.
  int key = 0;
  std::size_t steps = 0;
  const long long lastKey = static_cast<long long>(record.keyCount) - 1;
  // From the first frame with the current key the walk moves to the next one in the list, which
  // must have a higher key. Keys 0, 4, 9 reach the end of 10 keys, while 0, 4, 2 stop at 4.
  // Without a frame for key 0 it doesn't start.
  while (key < lastKey && steps <= record.frames.size()) {
    std::size_t i = 0;
    while (i + 1 < record.frames.size() && record.frames[i].key != key) {
      ++i;
    }
    // Written as i + 1 so that an empty frame list ends the walk here instead of wrapping size() -
    // 1.
    if (i + 1 >= record.frames.size() || record.frames[i + 1].key <= key) {
      break;
    }
    key = record.frames[i + 1].key;
    ++steps;
  }
  if (record.keyCount >= 2 && key < lastKey) {
    problems.push_back(
        "the frames stop at key " + std::to_string(static_cast<long long>(key) + 1) + " of " +
        std::to_string(record.keyCount) +
        (record.playType == kPlayOnce ? ": the animation never ends" : ": the rest is never shown"));
  }
  return problems;
}

std::vector<std::string> CheckAnimationText(const std::uint8_t* bytes, std::size_t length) {
  std::vector<std::string> problems;
  ScriptProgram program;
  SplitScriptLines(bytes, length, program);
  AnimationRecord record;
  KeyFrame frame;
  for (std::size_t i = 0; i < program.lines.size(); ++i) {
    const std::string& line = program.lines[i];
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    if (!ReadAnimationLine(record, frame, line)) {
      problems.push_back(where + "not read: \"" + line + "\"");
      continue;
    }
    std::string value;
    // Split a second time because the record holds only parsed values, while CheckKeyFrameText
    // needs the text as written.
    const std::string name = SplitKeyValue(line, '=', value);
    if (StartsWith(name, "key_")) {
      for (const std::string& problem : CheckKeyFrameText(value)) {
        problems.push_back(where + problem);
      }
    }
  }
  // These checks need the complete record, so they come after all lines and carry no line number.
  for (const std::string& problem : CheckAnimationRecord(record)) {
    problems.push_back(problem);
  }
  return problems;
}
