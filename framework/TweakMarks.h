// The short marks of tweakable constants, M(literal) and M1(literal) to M9(literal), as the
// reparse finds them in the source. Include this only in files that mark constants: the names
// are macros.
#pragma once

#include "framework/Tweaker.h"

#define M(literal) KIVO_TWEAK(literal)
#define M1(literal) KIVO_TWEAK(literal)
#define M2(literal) KIVO_TWEAK(literal)
#define M3(literal) KIVO_TWEAK(literal)
#define M4(literal) KIVO_TWEAK(literal)
#define M5(literal) KIVO_TWEAK(literal)
#define M6(literal) KIVO_TWEAK(literal)
#define M7(literal) KIVO_TWEAK(literal)
#define M8(literal) KIVO_TWEAK(literal)
#define M9(literal) KIVO_TWEAK(literal)
