// Easing and curves for key frames and paths.
#pragma once

#include "scene/sVector2.h"

// a at t = 0, b at t = 1, easing in and out along half a cosine wave.
float CosInterp(float a, float b, float t);
void CosInterp2D(sVector2& out, const sVector2& a, const sVector2& b, float t);
// The uniform Catmull-Rom point between p1 (t = 0) and p2 (t = 1).
void CatmullRom(sVector2& out, const sVector2& p0, const sVector2& p1, const sVector2& p2, const sVector2& p3,
                float t);
