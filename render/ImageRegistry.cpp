/*
 * Defines the process-wide registry pointer, which starts out null.
 */
#include "render/ImageRegistry.h"

namespace Kivo {

ImageRegistry* gImageRegistry = nullptr;

} // namespace Kivo
