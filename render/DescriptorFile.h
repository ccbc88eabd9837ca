// How descriptor files are read. The pack layer installs its reader (a file in a mounted pack,
// else from the folder); until then files are read from the folder by the path as given.
#pragma once

#include <string>

namespace Kivo {

// Fills `contents` with the whole file; false when it cannot be opened.
using DescriptorFileReader = bool (*)(const std::string& path, std::string& contents);

void SetDescriptorFileReader(DescriptorFileReader reader);
bool ReadDescriptorFile(const std::string& path, std::string& contents);
// A whole file from the folder (never from the pack); false when it cannot be opened.
bool ReadFolderFile(const std::string& path, std::string& contents);

} // namespace Kivo
