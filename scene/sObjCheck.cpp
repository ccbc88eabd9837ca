/*
 * Keeps a check box's state and turns it into a column of the picture. ApplyProperties has to load
 * the image before SetListener runs, because SetListener also picks the columns. OnMouseMove sets
 * the hover flag that OnMouseDown depends on, and a press that counts flips the state and reaches
 * the listener through OnToggle.
 */
#include "scene/sObjCheck.h"

#include "render/Graphics.h"
#include "render/Image.h"
#include "scene/DataArchive.h"
#include "scene/KindProperties.h"
#include "scene/ObjectFactory.h"
#include "scene/sListener.h"
#include "scene/UiKindSupport.h"

#include <algorithm>

void sObjCheck::ApplyProperties() {
  for (const auto& [key, value] : properties) {
    if (!ReadColourKey(*this, key, value) && key == "_keyImg") {
      image = GetResImage(value);
    }
  }
  UpdateCenter();
}

void sObjCheck::ReleaseResources() {
  // The image is released by its key, and the null test keeps a second call from releasing it
  // again.
  if (image != nullptr) {
    ReleaseResImage(GetProperty(this, "_keyImg"));
    image = nullptr;
  }
}

void sObjCheck::SetListener(sListener* value) {
  listener = value;
  if (image == nullptr) {
    return;
  }
  // Indexed by the column count less 2, then by state. With two columns the disabled and unchecked
  // states share column 1; any other count shows column 1 for all three states.
  static const int kCels[][3] = {{1, 1, 2}, {1, 2, 3}};
  const int columns = image->mCelColumns;
  for (int i = 0; i < 3; ++i) {
    stateCels[i] = columns == 2 || columns == 3 ? kCels[columns - 2][i] : 1;
  }
}

void sObjCheck::SetChecked(bool checked) {
  state = checked ? kChecked : kUnchecked;
}

void sObjCheck::OnToggle() {
  if (listener != nullptr) {
    listener->OnCheckChanged(name, state != kUnchecked ? 1 : 0);
  }
}

void sObjCheck::OnMouseMove(int x, int y) {
  if (!visible || state == kDisabled) {
    return;
  }
  if (!IsPointInQuad(quad, static_cast<float>(x), static_cast<float>(y))) {
    hover = false;
  } else if (NegotiateFocus(*this)) {
    hover = true;
  }
}

bool sObjCheck::OnMouseDown(int, int, int clickCode) {
  if (!hover || clickCode < 0) {
    return false;
  }
  state = state == kUnchecked ? kChecked : kUnchecked;
  OnToggle();
  return true;
}

void sObjCheck::Update(int) {}

void sObjCheck::Draw(Kivo::Graphics* g) {
  if (!visible) {
    return;
  }
  SetObjectColour(g, *this);
  if (image != nullptr) {
    g->DrawCellQuad(image, quad, stateCels[std::clamp(state, 0, 2)], 1);
  }
}

KIVO_REGISTER_OBJECT_KIND(11, sObjCheck)
