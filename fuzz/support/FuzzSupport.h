// What every fuzz target shares: a private folder for the inputs (and the process's home, config
// and data folders, so a target never touches the user's files) and a window for the sound readers.
#pragma once

#include "platform/win32/Windows.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Created on first use and removed when the process exits normally; ends in "/".
const std::string& Folder();

// Writes the input to Folder() + name and gives that path.
std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size);

// A hidden window on the headless host, made once.
HWND Window();

} // namespace fuzz

namespace fuzz {

// Rewrites the checksums a mutated file would fail on long before its reader sees the damage:
// every whole Ogg page's CRC, and every whole PNG chunk's CRC. Anything that does not parse as
// pages or chunks is left as it is.
void FixOggChecksums(std::uint8_t* data, std::size_t size);
void FixPngChecksums(std::uint8_t* data, std::size_t size);

} // namespace fuzz
