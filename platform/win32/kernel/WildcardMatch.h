// File-name patterns with '*' and '?', compared without regard to ASCII case, with the system's
// rules for a trailing ".*" (also names without an extension) and a trailing "." (only those).
#pragma once

#include <string_view>

namespace KivoKernel {

bool WildcardMatch(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view pattern);

} // namespace KivoKernel
