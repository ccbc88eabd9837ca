// Symbolic names of DirectDraw, Direct3D and DirectSound result codes, for error texts.
#pragma once

#include "platform/win32/Windows.h"

#include <string>

namespace Kivo {

// The header name of a result code; codes without a name come back as "%x".
std::string DirectXErrorName(HRESULT result);

} // namespace Kivo
