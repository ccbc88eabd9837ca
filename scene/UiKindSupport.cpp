/*
 * Helpers that look up a font, pass focus between siblings and place a caption's text.
 */
#include "scene/UiKindSupport.h"

#include "render/Font.h"
#include "scene/NamedResources.h"
#include "scene/sObj.h"

Kivo::Font* FontByResourceName(const std::string& name, bool& found) {
  const NamedResource resource = NamedResourceByName(name);
  found = resource.known;
  return resource.font;
}

bool NegotiateFocus(sObj& object) {
  sObj* parent = object.parent;
  if (parent == nullptr) {
    return false;
  }
  if (parent->focusChild != nullptr && parent->focusChild->YieldFocus(&object)) {
    // The focus link itself decides, not the holder's answer alone.
    return parent->focusChild == &object;
  }
  if (parent->focusChild == nullptr) {
    object.TakeFocus();
  }
  return parent->focusChild == &object;
}

int CaptionBaselineOffset(Kivo::Font* font) {
  if (font == nullptr) {
    return 0;
  }
  const int ascent = font->GetAscent();
  // Integer division throughout: an ascent of 24 gives (24 - 4 - 1) / 2 = 9.
  return (ascent - ascent / 6 - 1) / 2;
}
