// The error manager the JPEG reader and writer share: library errors jump back to the caller.
#pragma once

// The platform header comes first: the library's headers define TRUE and FALSE as macros.
#include "platform/win32/Types.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace ImageLib {

struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// Outputs the library's message and jumps back to the routine that set up the manager.
void JpegErrorExit(j_common_ptr cinfo);

} // namespace ImageLib
