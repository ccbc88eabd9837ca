// Narrow text in a Windows code page, to characters.
#pragma once

#include "platform/win32/Types.h"

#include <string>

namespace gdi {

std::u32string DecodeCodePage(UINT codePage, const char* text, int length);

} // namespace gdi
