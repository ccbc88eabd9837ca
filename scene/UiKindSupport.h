// What the interface kinds share: the font named by "_sFont", the pointer-focus negotiation with
// the object's siblings, and the text position of a one-line caption.
#pragma once

#include <string>

class sObj;

namespace Kivo {
class Font;
}

// The font bound to the identifier that `name` names; `found` tells whether the name is an
// identifier at all (a sound's name is one, and gives no font).
Kivo::Font* FontByResourceName(const std::string& name, bool& found);

// Asks the parent's focus child to yield to `object`; without one, takes the focus. True when
// `object` holds its parent's focus afterwards.
bool NegotiateFocus(sObj& object);

// Baseline offset that centres one line of the font on a centre line.
int CaptionBaselineOffset(Kivo::Font* font);
