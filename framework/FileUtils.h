// Folder and file-time helpers, through the platform's file functions.
#pragma once

#include <cstdint>
#include <string>

namespace Kivo {

// Creates every folder level of the path; failures, existing folders included, are ignored.
void MakeDirectories(const std::string& path);
// Removes the folder and everything in it; links are removed, never followed. True when all went.
bool DeleteDirectoryTree(const std::string& directory);
// Seconds since 1970 of the last write of the first match of the path or pattern; 0 when none.
std::int64_t GetFileModificationTime(const std::string& path);

} // namespace Kivo
