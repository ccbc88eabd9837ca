/*
 * Turns the text of a level property into a bounded int or float and writes the caller's variable
 * only once the number has passed the range test. The four public readers differ in number type
 * and in where refusals go, and all end in one template, which fetches the text, hands it to the
 * integer or float parser and composes the refusal line. Callers must set their default
 * beforehand, since an absent property leaves it in place and still counts as success.
 */
#include "game/minigames/LevelNumbers.h"

#include "game/minigames/cObjMiniBase.h"
#include "scene/sObj.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trimmed(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && Blank(text[first])) {
    ++first;
  }
  while (last > first && Blank(text[last - 1])) {
    --last;
  }
  return text.substr(first, last - first);
}

const sObj* Root(const cObjMiniBase& game) {
  return game.levelScene != nullptr && !game.levelScene->empty() ? game.levelScene->front() : nullptr;
}

// Both bounds are inclusive, and the test runs in long long or double, before the value is
// accepted as a T. With bounds 2..12, "12" is stored, "13" is refused as outside 2..12, and "2.5"
// read as an integer is refused as no number.
template <class T>
bool Read(std::vector<std::string>& refusals, const sObj* root, const sObj* object, const char* key, T low,
          T high, T& value, bool integer) {
  const sObj* from = object != nullptr ? object : root;
  const std::string text = GetProperty(from, key);
  if (Trimmed(text).empty()) {
    return true;
  }
  bool number = false;
  bool inRange = false;
  T read = value;
  if (integer) {
    long long n = 0;
    number = ParseLevelInt(text, n);
    inRange = number && n >= static_cast<long long>(low) && n <= static_cast<long long>(high);
    read = static_cast<T>(n);
  } else {
    double d = 0.0;
    number = ParseLevelFloat(text, d);
    inRange = number && d >= static_cast<double>(low) && d <= static_cast<double>(high);
    read = static_cast<T>(d);
  }
  if (inRange) {
    value = read;
    return true;
  }
  std::ostringstream why;
  // Only an object other than the root gets a name prefix.
  if (from != root && from != nullptr) {
    why << "object \"" << from->name << "\": ";
  }
  why << "\"" << key << "\" is \"" << text << "\", ";
  if (number) {
    why << "outside " << low << ".." << high;
  } else {
    why << "no number";
  }
  refusals.push_back(why.str());
  return false;
}

} // namespace

bool ParseLevelInt(const std::string& text, long long& value) {
  const std::string trimmed = Trimmed(text);
  if (trimmed.empty()) {
    return false;
  }
  // strtoll reports overflow through errno but does not clear it on success, so an old error would
  // otherwise refuse a good number. The end pointer catches leftovers: "12x" stops at the x and
  // fails, although `value` already holds 12 by then.
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(trimmed.c_str(), &end, 10);
  return errno == 0 && end != nullptr && *end == '\0';
}

bool ParseLevelFloat(const std::string& text, double& value) {
  const std::string trimmed = Trimmed(text);
  if (trimmed.empty()) {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  value = std::strtod(trimmed.c_str(), &end);
  // strtod also accepts words such as "inf" and "nan", which the finiteness test turns away.
  return errno == 0 && end != nullptr && *end == '\0' && std::isfinite(value);
}

bool ReadLevelNumber(cObjMiniBase& game, const sObj* object, const char* key, int low, int high, int& value) {
  return Read<int>(game.refusals, Root(game), object, key, low, high, value, true);
}

bool ReadLevelNumber(cObjMiniBase& game, const sObj* object, const char* key, float low, float high,
                     float& value) {
  return Read<float>(game.refusals, Root(game), object, key, low, high, value, false);
}

bool ReadLevelNumber(std::vector<std::string>& refusals, const sObj* root, const sObj* object,
                     const char* key, int low, int high, int& value) {
  return Read<int>(refusals, root, object, key, low, high, value, true);
}

bool ReadLevelNumber(std::vector<std::string>& refusals, const sObj* root, const sObj* object,
                     const char* key, float low, float high, float& value) {
  return Read<float>(refusals, root, object, key, low, high, value, false);
}
