#include "scene/IniReader.h"

#include "platform/win32/Kernel.h"

#include <cstdlib>
#include <cstring>
#include <string>

FileBuffer gIniCache;

namespace {

bool IsBlank(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The span must be as long as the name; its characters that are not whitespace are compared in
// order with the name's first characters. So "[ main]" never matches "main", while blanks before
// a key at the start of its line are allowed.
bool SpanMatches(const std::uint8_t* span, std::size_t length, const char* name) {
  if (length != std::strlen(name)) {
    return false;
  }
  std::size_t n = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (IsBlank(span[i])) {
      continue;
    }
    if (span[i] != static_cast<std::uint8_t>(name[n])) {
      return false;
    }
    ++n;
  }
  return true;
}

// The position just after the "]" of the first bracket that names the section, or npos.
std::size_t FindSection(const std::uint8_t* text, std::size_t size, const char* section) {
  std::size_t open = std::string::npos;
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] == '[') {
      open = i + 1;
    } else if (text[i] == ']' && open != std::string::npos) {
      if (SpanMatches(text + open, i - open, section)) {
        return i + 1;
      }
      open = std::string::npos;
    }
  }
  return std::string::npos;
}

// The position just after the "=" of the key, searching up to the next "[", or npos.
std::size_t FindKey(const std::uint8_t* text, std::size_t size, std::size_t from, const char* key) {
  std::size_t start = std::string::npos;
  for (std::size_t i = from; i < size; ++i) {
    const std::uint8_t c = text[i];
    if (c == '[') {
      return std::string::npos;
    }
    if (c == '\n') {
      start = std::string::npos;
      continue;
    }
    if (start == std::string::npos && !IsBlank(c)) {
      start = i;
    }
    if (c == '=') {
      if (SpanMatches(text + start, i - start, key)) {
        return i + 1;
      }
      start = std::string::npos;
    }
  }
  return std::string::npos;
}

} // namespace

int FindIniValue(const std::uint8_t* text, std::size_t size, const char* section, const char* key,
                 char* buffer, std::size_t bufferSize) {
  if (buffer != nullptr && bufferSize > 0) {
    std::memset(buffer, 0, bufferSize);
  }
  if (text == nullptr || section == nullptr || key == nullptr) {
    return kIniNoSection;
  }
  const std::size_t body = FindSection(text, size, section);
  if (body == std::string::npos) {
    return kIniNoSection;
  }
  std::size_t value = FindKey(text, size, body, key);
  if (value == std::string::npos) {
    return kIniNoKey;
  }
  while (value < size && IsBlank(text[value])) {
    ++value;
  }
  std::size_t end = value;
  while (end < size && text[end] != '\r' && text[end] != '\n') {
    ++end;
  }
  const std::size_t length = end - value;
  if (buffer == nullptr || length >= bufferSize) {
    return kIniNoKey;
  }
  std::memcpy(buffer, text + value, length);
  return kIniFound;
}

void ReportMalformedIniLines(const std::uint8_t* text, std::size_t size, const char* file) {
  std::size_t lineStart = 0;
  int lineNumber = 1;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && text[i] != '\n') {
      continue;
    }
    std::size_t first = lineStart;
    while (first < i && IsBlank(text[first])) {
      ++first;
    }
    const char* fault = nullptr;
    if (first < i && text[first] == '[' && std::memchr(text + first, ']', i - first) == nullptr) {
      // The section stays open up to the next "]", wherever that is: later headers are swallowed.
      fault = "opens a section without closing it";
    } else if (first < i && text[first] != '[' && std::memchr(text + first, '=', i - first) == nullptr) {
      fault = "has no '=' and is no entry";
    }
    if (fault != nullptr) {
      std::size_t last = i;
      while (last > first && IsBlank(text[last - 1])) {
        --last;
      }
      const std::string line =
          std::string("INI file ") + file + ": line " + std::to_string(lineNumber) + " " + fault + ": \"" +
          std::string(reinterpret_cast<const char*>(text + first), last - first) + "\"\n";
      OutputDebugStringA(line.c_str());
    }
    lineStart = i + 1;
    ++lineNumber;
  }
}

int ReadIniString(const char* file, const char* section, const char* key, char* buffer,
                  std::size_t bufferSize) {
  if (buffer != nullptr && bufferSize > 0) {
    std::memset(buffer, 0, bufferSize);
  }
  if (file == nullptr) {
    return kIniNoFile;
  }
  if (std::strcmp(gIniCache.path, file) != 0 || gIniCache.data == nullptr) {
    FreeFileBuffer(gIniCache);
    // The name stays even when the load fails, so the next request tries again.
    if (!gIniCache.SetPath(file) || !LoadFileBuffer(gIniCache)) {
      return kIniNoFile;
    }
    ReportMalformedIniLines(gIniCache.data, gIniCache.size, file);
  }
  return FindIniValue(gIniCache.data, gIniCache.size, section, key, buffer, bufferSize);
}

bool ReadIniInt(const char* file, const char* section, const char* key, int& out) {
  char value[10];
  if (ReadIniString(file, section, key, value, sizeof value) != kIniFound) {
    return true;
  }
  out = static_cast<int>(std::strtol(value, nullptr, 10));
  return false;
}

void ReleaseIniCache() {
  FreeFileBuffer(gIniCache);
  std::memset(gIniCache.path, 0, FileBuffer::kPathSize);
}
