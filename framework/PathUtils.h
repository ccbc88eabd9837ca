// Path text helpers. Paths may use '\' and '/' in any mix, as the data files do.
#pragma once

#include <string>

namespace Kivo {

// The path resolved against a base directory; ".." and "." components are folded into the base.
std::string ResolveRelativePath(const std::string& path, const std::string& base);
// The text before the last separator; empty when there is none.
std::string DirectoryOf(const std::string& path);
// The file name without its folder and without its last extension.
std::string FileStemOf(const std::string& path);
std::string RemoveTrailingSlash(const std::string& path);
// Appends '\' unless the path is empty or already ends with a separator.
std::string AddTrailingSlash(const std::string& path);

} // namespace Kivo
