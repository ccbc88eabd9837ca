/*
 * Edits a line of text around a caret kept in two forms, an index into the text and a pixel
 * offset, which must change together. Key presses go through OnKeyDown and typed characters
 * through OnKeyChar, with MoveCaret shifting both forms by the character it crosses. The mouse
 * places the caret through SetCaretFromX, on a press and while dragging. ApplyProperties has to
 * bind the font first, because without one every width counts as 0.
 */
#include "scene/sObjEditBox.h"

#include "render/Font.h"
#include "render/Graphics.h"
#include "scene/AnimationLibrary.h"
#include "scene/KindProperties.h"
#include "scene/ObjectFactory.h"
#include "scene/UiKindSupport.h"

void sObjEditBox::ApplyProperties() {
  for (const auto& [key, value] : properties) {
    if (ReadColourKey(*this, key, value)) {
      continue;
    }
    if (key == "_intNumChar") {
      maxCharacters = DataToInt(value);
    } else if (key == "_sFont") {
      fontName = value;
    }
  }
  bool named = false;
  Kivo::Font* boundFont = FontByResourceName(fontName, named);
  // If the lookup reports no named font, the font, caret height and centre stay as they were.
  if (!named) {
    return;
  }
  font = boundFont;
  caretHeight = TruncateToInt(quad.corners[3].y - quad.corners[0].y);
  UpdateCenter();
}

int sObjEditBox::CharWidth(char character) const {
  return font != nullptr ? font->CharWidth(character) : 0;
}

int sObjEditBox::TextWidth() const {
  return font != nullptr ? font->StringWidth(text) : 0;
}

void sObjEditBox::SetText(std::string value) {
  text = std::move(value);
  CaretToEnd();
}

const char* sObjEditBox::GetText() {
  return text.c_str();
}

void sObjEditBox::CaretToEnd() {
  caretX = TextWidth();
  // The index names the last character, so an empty text gives -1, the place before the first.
  caretIndex = static_cast<int>(text.size()) - 1;
}

void sObjEditBox::MoveCaret(bool left) {
  if (left) {
    if (caretIndex < 0) {
      return;
    }
    // The width is read before the index drops, while the index still names the character being
    // crossed; moving right needs the opposite order.
    caretX -= CharWidth(text[static_cast<std::size_t>(caretIndex)]);
    --caretIndex;
  } else if (caretIndex < static_cast<int>(text.size()) - 1) {
    ++caretIndex;
    caretX += CharWidth(text[static_cast<std::size_t>(caretIndex)]);
  }
}

// Walks the characters, taking each width off the distance until one covers the point, then picks
// that character's nearer edge. With widths of 10, a distance of 14 leaves 4 inside the second
// character and puts the caret at 10; a distance of 16 leaves 6 and puts it at 20.
void sObjEditBox::SetCaretFromX(int x) {
  int a = x - TruncateToInt(quad.corners[0].x);
  if (a <= 0) {
    caretX = 0;
    caretIndex = -1;
    return;
  }
  if (TextWidth() < a) {
    CaretToEnd();
    return;
  }
  int left = 0;
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    const int c = CharWidth(text[static_cast<std::size_t>(i)]);
    if (a - c <= 0) {
      if (c / 2 < c - a) {
        caretIndex = i - 1;
        caretX = left;
      } else {
        caretIndex = i;
        caretX = left + c;
      }
      return;
    }
    a -= c;
    left += c;
  }
}

bool sObjEditBox::YieldFocus(sObj* other) {
  // A drag in progress keeps the focus here, and only an object under the same parent may take it.
  if (dragging || other == nullptr || other->parent != parent) {
    return false;
  }
  return other->TakeFocus();
}

void sObjEditBox::OnKeyDown(int virtualKey) {
  switch (virtualKey) {
  case kKeyBackspace:
    if (caretIndex >= 0) {
      // Moving first takes the width off caretX while the character still exists. With "abc" and
      // index 2, the index becomes 1 and position 2 is erased.
      MoveCaret(true);
      text.erase(static_cast<std::size_t>(caretIndex + 1), 1);
    }
    break;
  case kKeyEnd:
    CaretToEnd();
    break;
  case kKeyHome:
    caretX = 0;
    caretIndex = -1;
    break;
  case kKeyLeft:
    MoveCaret(true);
    break;
  case kKeyRight:
    MoveCaret(false);
    break;
  case kKeyDelete:
    if (caretIndex < static_cast<int>(text.size()) - 1) {
      text.erase(static_cast<std::size_t>(caretIndex + 1), 1);
    }
    break;
  default:
    break;
  }
}

void sObjEditBox::OnKeyChar(char character) {
  if (static_cast<long long>(text.size()) >= maxCharacters) {
    return;
  }
  // A plain char may be signed, and bytes from 192 up would then compare as negative.
  const unsigned byte = static_cast<unsigned char>(character);
  const bool accepted = byte == ' ' || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                        (byte >= 'a' && byte <= 'z') || byte >= 192;
  if (!accepted) {
    return;
  }
  // The new character goes just right of the caret, so one step right passes it and adds its
  // width.
  text.insert(static_cast<std::size_t>(caretIndex + 1), 1, character);
  MoveCaret(false);
}

void sObjEditBox::OnMouseMove(int x, int y) {
  if (!visible || !IsPointInQuad(quad, static_cast<float>(x), static_cast<float>(y))) {
    dragging = false;
    return;
  }
  if (dragging) {
    SetCaretFromX(x);
  }
  if (parent == nullptr) {
    return;
  }
  if (parent->focusChild != nullptr) {
    parent->focusChild->YieldFocus(this);
  } else {
    TakeFocus();
  }
}

bool sObjEditBox::OnMouseDown(int x, int y, int) {
  if (visible && IsPointInQuad(quad, static_cast<float>(x), static_cast<float>(y))) {
    dragging = true;
    SetCaretFromX(x);
  }
  return false;
}

bool sObjEditBox::OnMouseUp(int, int, int) {
  dragging = false;
  return false;
}

void sObjEditBox::Update(int) {}

void sObjEditBox::Draw(Kivo::Graphics* g) {
  if (!visible) {
    return;
  }
  g->SetFont(font);
  SetObjectColour(g, *this);
  const sVector2& lu = quad.corners[0];
  if (!text.empty()) {
    int x = 0;
    int y = 0;
    if (font != nullptr) {
      x = TruncateToInt(lu.x);
      y = TruncateToInt(center.y + static_cast<float>(CaptionBaselineOffset(font)));
    }
    g->DrawString(text, x, y);
  }
  g->FillRect3D(TruncateToInt(lu.x + static_cast<float>(caretX)), TruncateToInt(lu.y), caretWidth,
                caretHeight);
}

KIVO_REGISTER_OBJECT_KIND(8, sObjEditBox)
