// Folder and file-time helpers, through the platform's file functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Kivo {

// Creates every folder level of the path; failures, existing folders included, are ignored.
void MakeDirectories(const std::string& path);
// Removes the folder and everything in it; links are removed, never followed. True when all went.
bool DeleteDirectoryTree(const std::string& directory);
// Seconds since 1970 of the last write of the first match of the path or pattern; 0 when none.
std::int64_t GetFileModificationTime(const std::string& path);

// Replaces `path` so that no reader, and no kill at any moment, ever finds it torn: `write` makes
// the whole file under the temporary name it is given (beside `path`) and says whether every
// write went; that file is then flushed to the disk and renamed over `path` in one step. On any
// failure the temporary file is removed and `path` is left as it was.
bool ReplaceFileWith(const std::string& path, const std::function<bool(const std::string& temporary)>& write);
// The same for bytes in memory.
bool ReplaceFileWithBytes(const std::string& path, const void* data, std::size_t size);

} // namespace Kivo
