// The key form of a path, under which pack entries are looked up.
#pragma once

#include <string>

// Upper case, every run of '/' or '\' as one '\', ".." after a separator folding away the
// component before it; a drive-letter path inside the current folder becomes relative. Keys are
// at most this long; a longer result never names a pack entry.
inline constexpr std::size_t kPakMaxKeyLength = 255;
std::string NormalizePakPath(const std::string& path);
