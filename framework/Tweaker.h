// The value tweaker: constants marked in the source (see framework/TweakMarks.h) are read again
// from their source files at Alt+R, and the running code uses the new values. A marked constant
// registers itself in a table the first time it is evaluated; nothing scans or unprotects the
// program's memory.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <type_traits>

namespace Kivo {

struct TweakValue {
  bool overridden = false;
  int intValue = 0;
  double floatValue = 0.0;
  std::string textValue;
};

// One marked constant, in writable static storage: pending until it registers, then its value.
// The marker is "KIVOMODVAL" + source file name + "," + sequence number + "," + line number.
struct TweakSite {
  bool pending = true;
  TweakValue* value = nullptr;
  const char* marker = "";
};

struct TweakSiteEntry {
  TweakSite* site = nullptr;
  int line = 0;
};

struct TweakFileEntry {
  bool reparse = false;
  std::map<int, TweakSiteEntry> sites; // by sequence number
};

// Source file name (byte-wise order) to its registered sites.
std::map<std::string, TweakFileEntry>& TweakFileTable();
// Names a site may give in place of an integer literal.
std::map<std::string, int>& TweakConstantTable();

// Flags the site's file, enters the site and gives it its value record.
TweakValue* RegisterTweakSite(TweakSite& site);

// Reads every flagged source file again and writes the sites' values; a damaged or missing file
// is reported in a message box and ends the reparse. True when a file changed since the newest
// time seen so far (at first, the program's own file).
bool ReparseTweakableValues();

// The parse of one file's text: values for the file's registered sites. False with the message
// of the first error (the file is left as it is).
bool ParseTweakText(const std::string& fileName, const std::string& text, std::string& error);

// After "KIVOMODVAL": the file name, the sequence number and the line number.
bool SplitMarkerText(const std::string& text, std::string& fileName, int& sequence, int& line);

// The literal parsers, given the text after the opening parenthesis.
bool ParseTweakString(const std::string& text, std::string& value);
bool ParseTweakInteger(const std::string& text, int& value);
bool ParseTweakFloat(const std::string& text, double& value);

// What a marked constant evaluates to: its own literal until a reparse gave it a value.
template <typename T> T TweakedValue(TweakSite& site, T literal) {
  TweakValue* value = site.pending ? RegisterTweakSite(site) : site.value;
  if (value == nullptr || !value->overridden) {
    return literal;
  }
  if constexpr (std::is_same_v<T, const char*>) {
    return value->textValue.c_str();
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(value->floatValue);
  } else {
    return static_cast<T>(value->intValue);
  }
}

} // namespace Kivo

#define KIVO_TWEAK_TEXT_(x) #x
#define KIVO_TWEAK_TEXT(x) KIVO_TWEAK_TEXT_(x)
// A marked constant: the counter numbers the sites of a file in source order.
#define KIVO_TWEAK(literal)                                                                                  \
  ([]() {                                                                                                    \
    static ::Kivo::TweakSite kivoTweakSite{true, nullptr,                                                    \
                                           "KIVOMODVAL" __FILE__                                             \
                                           "," KIVO_TWEAK_TEXT(__COUNTER__) "," KIVO_TWEAK_TEXT(__LINE__)};  \
    return ::Kivo::TweakedValue(kivoTweakSite, literal);                                                     \
  }())
