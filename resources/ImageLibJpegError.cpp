/*
 * Fatal libjpeg errors print their message and then longjmp, because error_exit must not return.
 */
#include "resources/ImageLibJpegError.h"

namespace ImageLib {

void JpegErrorExit(j_common_ptr cinfo) {
  // The cast relies on base being the first member of JpegErrorManager.
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->output_message)(cinfo);
  std::longjmp(manager->jump, 1);
}

} // namespace ImageLib
