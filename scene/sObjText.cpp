/*
 * Turns scene properties into a text, a font and a layout, and draws the text wrapped inside the
 * object's quad. Draw shows nothing until a font is set, normally by ApplyProperties, and the text
 * is not empty.
 */
#include "scene/sObjText.h"

#include "render/Graphics.h"
#include "scene/AnimationLibrary.h"
#include "scene/KindProperties.h"
#include "scene/ObjectFactory.h"
#include "scene/TextTable.h"
#include "scene/UiKindSupport.h"

#include <algorithm>

namespace {

constexpr int kMaxLineSpacing = 4096;

} // namespace

void sObjText::ApplyProperties() {
  for (const auto& [key, value] : properties) {
    if (ReadColourKey(*this, key, value)) {
      continue;
    }
    if (key == "_keyText") {
      text = GetText(value);
    } else if (key == "_sFont") {
      fontName = value;
    } else if (key == "_iAlign") {
      align = DataToInt(value);
    } else if (key == "_iLineSpacing") {
      // Far beyond any screen; keeps the wrapping's line sums in range.
      lineSpacing = std::clamp(DataToInt(value), -kMaxLineSpacing, kMaxLineSpacing);
    }
  }
  bool named = false;
  // The lookup waits for the loop to end, so it uses the final font name whatever the order of the
  // properties.
  Kivo::Font* boundFont = FontByResourceName(fontName, named);
  if (named) {
    font = boundFont;
    sObj::ApplyProperties();
  }
}

void sObjText::Draw(Kivo::Graphics* g) {
  if (!visible || text.empty() || font == nullptr) {
    return;
  }
  g->SetFont(font);
  SetObjectColour(g, *this);
  const sQuad* box = &quad;
  if (currentAnimation != nullptr) {
    ApplyCurrentFrame();
    box = &animatedQuad;
  }
  const sVector2& lu = box->corners[0];
  // Three corners are enough for an upright box, which a rotated quad also gets. Sizes are
  // truncated after the subtraction: x from 10.6 to 20.5 gives left 10, width 9.
  const Kivo::Rect rect(TruncateToInt(lu.x), TruncateToInt(lu.y), TruncateToInt(box->corners[1].x - lu.x),
                        TruncateToInt(box->corners[3].y - lu.y));
  g->WriteWrappedText(rect, text, lineSpacing, align);
}

KIVO_REGISTER_OBJECT_KIND(5, sObjText)
