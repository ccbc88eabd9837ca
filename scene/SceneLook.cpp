/*
 * Builds a byte string from the fields that decide how a scene is drawn, so that two equal strings
 * mean an unchanged look. It walks the list once, adds the common fields and then those of the
 * object's exact kind, and gives up with no value at the first object that may move by itself.
 */
#include "scene/SceneLook.h"

#include "scene/sObj.h"
#include "scene/sObjButton.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSprite.h"
#include "scene/sObjText.h"

#include <typeinfo>

namespace {

// Copies the raw bytes, so a pointer counts by its address: another image changes the look, new
// pixels in the same image do not.
template <class T> void Put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The length goes first so that the text's end cannot be confused with the fields that follow it.
void PutText(std::string& out, const std::string& text) {
  Put(out, text.size());
  out += text;
}

} // namespace

std::optional<std::string> StillSceneLook(const Scene& scene) {
  std::string look;
  for (const sObj* object : scene) {
    if (object == nullptr) {
      continue;
    }
    if (object->currentAnimation != nullptr || object->camera != nullptr) {
      return std::nullopt;
    }
    // The object's own address is part of the look, so swapping two otherwise equal objects still
    // counts as a change.
    Put(look, object);
    Put(look, object->visible);
    Put(look, object->red);
    Put(look, object->green);
    Put(look, object->blue);
    Put(look, object->alpha);
    Put(look, object->quad);
    Put(look, object->center);
    // Exact kinds only: a derived kind may move by itself in ways these fields do not show.
    const std::type_info& kind = typeid(*object);
    // A plain object has no further fields to add.
    if (kind == typeid(sObj)) {
      continue;
    }
    if (kind == typeid(sObjSprite)) {
      const auto* sprite = static_cast<const sObjSprite*>(object);
      if (sprite->playing) {
        return std::nullopt;
      }
      Put(look, sprite->image);
      Put(look, sprite->additive);
      Put(look, sprite->celRow);
      Put(look, sprite->celColumn);
    } else if (kind == typeid(sObjText)) {
      const auto* text = static_cast<const sObjText*>(object);
      PutText(look, text->text);
      Put(look, text->font);
      Put(look, text->align);
      Put(look, text->lineSpacing);
    } else if (kind == typeid(sObjButton)) {
      const auto* button = static_cast<const sObjButton*>(object);
      if (button->fadeAlpha != 0) {
        return std::nullopt;
      }
      Put(look, button->image);
      Put(look, button->state);
      Put(look, button->stateCels);
      PutText(look, button->caption);
      Put(look, button->captionFont);
      Put(look, button->captionOffsetX);
      Put(look, button->captionOffsetY);
    } else if (kind == typeid(sObjProgress)) {
      // Still while its shown value has reached its target; the knob follows the value.
      const auto* bar = static_cast<const sObjProgress*>(object);
      if (bar->value != bar->target || bar->dragging) {
        return std::nullopt;
      }
      Put(look, bar->value);
      Put(look, bar->barImage);
      Put(look, bar->backImage);
      Put(look, bar->slider.image);
    } else {
      // A new kind lands here and makes its whole scene count as moving until it gets a branch
      // above.
      return std::nullopt;
    }
  }
  return look;
}
