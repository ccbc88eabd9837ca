// The key/value pairs of an archive record, in record order; duplicates stay, the first wins.
#pragma once

#include <string>
#include <utility>
#include <vector>

using PropertyList = std::vector<std::pair<std::string, std::string>>;
