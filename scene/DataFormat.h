// printf formats that come from the game's data (time and counter texts): used only when they
// hold exactly the integer conversions expected, and always written into a bounded buffer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Number of integer conversions ("%d", "%02d", "%i", "%u", "%x", "%X" with flags and a width)
// in the format, "%%" not counted; -1 when it holds any other conversion or a lone '%'.
int CountIntegerConversions(const std::string& format);

// The format filled with the values and cut to `bound` - 1 bytes, as a buffer of `bound` bytes
// would hold it; the format itself when its conversions are not exactly one integer per value.
std::string FormatDataText(const std::string& format, const std::vector<int>& values, std::size_t bound);

// A counter's format for code that fills it with one int: the format itself when it holds exactly
// one integer conversion, else the text with every '%' doubled, so that printf shows it as it stands.
std::string OneIntegerFormat(const std::string& format);
