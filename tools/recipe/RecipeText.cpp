/*
 * Cuts recipe text into numbered lines of words, turns single words into numbers or colours, and
 * reads and writes whole files. SplitLines hands each raw line to SplitWords and stops at the
 * first broken one, so a caller gets at most one error. Line numbers count blank and comment lines
 * too, which keeps messages in step with the text as typed.
 */
#include "tools/recipe/RecipeText.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace recipe {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Outside quotes a backslash or a quote inside a word is an ordinary character.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& reason) {
  words.clear();
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) {
      ++i;
    }
    // The '#' test holds only while no word has been taken, so a colour such as #ff8000 can stand
    // later on the line.
    if (i >= line.size() || (words.empty() && line[i] == '#')) {
      return true;
    }
    std::string word;
    if (line[i] != '"') {
      while (i < line.size() && !IsBlank(line[i])) {
        word += line[i++];
      }
      words.push_back(std::move(word));
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size()) {
      const char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      // Before any other character the backslash stays in the word: "a\n" keeps both the backslash
      // and the n.
      if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
        word += line[i++];
        continue;
      }
      word += c;
    }
    if (!closed) {
      reason = "a quoted word has no closing quote";
      return false;
    }
    words.push_back(std::move(word));
  }
}

int Hex(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

} // namespace

bool SplitLines(const std::string& text, const std::string& fileName, std::vector<Line>& lines,
                std::string& error) {
  lines.clear();
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    Line line;
    line.number = number;
    std::string reason;
    if (!SplitWords(raw, line.words, reason)) {
      error = fileName + ":" + std::to_string(number) + ": " + reason;
      return false;
    }
    if (!line.words.empty()) {
      lines.push_back(std::move(line));
    }
  }
  return true;
}

bool ReadTextFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return !in.bad();
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size) {
  const std::filesystem::path target(path);
  std::error_code error;
  if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path(), error);
  }
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a full disk shows in the stream state before the rename
    // replaces the target.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  std::filesystem::rename(temporary, target, error);
  return !error;
}

std::optional<double> ParseNumber(const std::string& word) {
  double value = 0;
  const char* end = word.data() + word.size();
  const char* begin = word.data();
  // std::from_chars accepts a minus sign but no plus.
  if (begin != end && *begin == '+') {
    ++begin;
  }
  const auto [stop, code] = std::from_chars(begin, end, value);
  if (code != std::errc() || stop != end) {
    return std::nullopt;
  }
  return value;
}

std::optional<Rgba> ParseColor(const std::string& word) {
  if ((word.size() != 7 && word.size() != 9) || word[0] != '#') {
    return std::nullopt;
  }
  // Alpha starts at 255, so the short form is opaque. For "#ff8000" the loop runs with i = 0, 2
  // and 4 and fills 255, 128 and 0.
  int bytes[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i + 1 < word.size(); i += 2) {
    const int high = Hex(word[i + 1]);
    const int low = Hex(word[i + 2]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    bytes[i / 2] = high * 16 + low;
  }
  return Rgba{bytes[0] / 255.0, bytes[1] / 255.0, bytes[2] / 255.0, bytes[3] / 255.0};
}

} // namespace recipe
