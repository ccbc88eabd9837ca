// The one reader of the numbers a level's data gives its kind: each within a range. A missing or
// empty key keeps the default; a value that is no number, or lies outside its range, is refused
// with a line that names the level, the object, the key and the value, and the level is refused.
#pragma once

#include <string>
#include <vector>

class cObjMiniBase;
class sObj;

// Bounds of what a level may ask for: beyond them the data is a mistake, and loading it would cost
// memory and time without end.
inline constexpr int kMaxLevelItems = 1000; // things to find, elements, counts of a kind
inline constexpr int kMaxListSlots = 20;    // places of the find list
inline constexpr float kMaxLevelCoordinate = 10000.0f;

// Reads `key` of `object` (the level's root when null) into `value`. False when refused; `value`
// then keeps its default.
bool ReadLevelNumber(cObjMiniBase& game, const sObj* object, const char* key, int low, int high, int& value);
bool ReadLevelNumber(cObjMiniBase& game, const sObj* object, const char* key, float low, float high,
                     float& value);
// The same for the parts of a kind that keep their own list of refusals; `root` is the level's
// first object, which the lines do not name.
bool ReadLevelNumber(std::vector<std::string>& refusals, const sObj* root, const sObj* object,
                     const char* key, int low, int high, int& value);
bool ReadLevelNumber(std::vector<std::string>& refusals, const sObj* root, const sObj* object,
                     const char* key, float low, float high, float& value);

// Parses the whole text as a decimal integer or number (blanks around allowed).
bool ParseLevelInt(const std::string& text, long long& value);
bool ParseLevelFloat(const std::string& text, double& value);
