// The line format shared by the recipes of the content tools (pictures, font sheets, sounds):
// one statement a line, words separated by blanks, a word in double quotes when it holds blanks
// (escapes \" and \\); a line whose first word starts with '#' is a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recipe {

struct Line {
  int number = 0;
  std::vector<std::string> words;
};

// Every non-empty statement of the text, or false with "file:line: reason" in `error`.
bool SplitLines(const std::string& text, const std::string& fileName, std::vector<Line>& lines,
                std::string& error);

bool ReadTextFile(const std::string& path, std::string& text);
// Through a temporary file renamed over the target, so a failed run never leaves half a file.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size);

std::optional<double> ParseNumber(const std::string& word);

struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
};
// "#rrggbb" or "#rrggbbaa".
std::optional<Rgba> ParseColor(const std::string& word);

} // namespace recipe
