// Whether a point hits a picture: taken as pixel coordinates of the image, inside it and on a
// pixel that is not fully transparent. Callers pass the point relative to the picture's left-up
// corner on screen, so the picture is taken as drawn unrotated and unscaled.
#pragma once

#include "scene/sVector2.h"

namespace Kivo {
class Image;
}

bool HitTestImage(Kivo::Image* image, sVector2 point);
