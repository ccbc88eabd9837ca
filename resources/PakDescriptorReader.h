// Font descriptors read through the pack layer: a file in a mounted pack, else from the folder.
#pragma once

#include <string>

namespace Kivo {

bool ReadDescriptorThroughPak(const std::string& path, std::string& contents);
// Makes the font descriptor reader use ReadDescriptorThroughPak.
void InstallPakDescriptorReader();

} // namespace Kivo
