// Effect descriptions: the text a game maker writes for an ".eff" file, compiled to the file's
// bytes, and any effect file dumped back to text that compiles to the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace effc {

// False, with one error per fault ("<name>:<line>: ..."), when the text does not describe a
// file the format can hold.
bool CompileEffect(const std::string& text, const std::string& name, std::vector<std::uint8_t>& bytes,
                   std::vector<std::string>& errors);
// False, with the reason, for bytes that are no effect file or that hold more than its records.
bool DumpEffect(const std::uint8_t* data, std::size_t size, std::string& text, std::string& error);

} // namespace effc
