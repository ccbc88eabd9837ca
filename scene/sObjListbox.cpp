/*
 * Holds a list of text rows with one selected row, one hovered row and a pixel scroll offset that
 * the layout, hover and drawing code share. OnMouseMove works out the hovered row, and OnMouseDown
 * selects that row and reports its text to the listener. Select also scrolls its row into view,
 * using the overflow that GetItemOverflow measures. ApplyProperties has to set the row height
 * before any of this gives useful positions.
 */
#include "scene/sObjListbox.h"

#include "render/Font.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "scene/AnimationLibrary.h"
#include "scene/DataArchive.h"
#include "scene/KindProperties.h"
#include "scene/ObjectFactory.h"
#include "scene/sListener.h"
#include "scene/UiKindSupport.h"

namespace {

void ReadColour(const std::string& value, int& red, int& green, int& blue) {
  // Red sits in the lowest byte: 0xFF8040 gives red 64, green 128 and blue 255.
  const unsigned colour = static_cast<unsigned>(DataToInt(value));
  red = static_cast<int>(colour & 0xFF);
  green = static_cast<int>((colour >> 8) & 0xFF);
  blue = static_cast<int>((colour >> 16) & 0xFF);
}

} // namespace

void sObjListbox::ApplyProperties() {
  for (const auto& [key, value] : properties) {
    if (key == "_colObjNorm") {
      ReadColour(value, red, green, blue);
    } else if (key == "_colObjSel") {
      ReadColour(value, hoverRed, hoverGreen, hoverBlue);
    } else if (key == "_colObjPress") {
      ReadColour(value, selectedRed, selectedGreen, selectedBlue);
    } else if (key == "_iAlph") {
      alpha = DataToInt(value);
    } else if (key == "_sFont") {
      fontName = value;
    } else if (key == "_keyImgSelector") {
      selector = GetResImage(value);
    }
  }
  bool named = false;
  Kivo::Font* boundFont = FontByResourceName(fontName, named);
  // If no named font is reported, the method stops here and the font, row height and centre keep
  // their values.
  if (!named) {
    return;
  }
  font = boundFont;
  // The selector picture decides the row height when there is one, so that its bar fills a row
  // exactly.
  if (selector != nullptr) {
    itemHeight = selector->GetHeight();
  } else if (font != nullptr) {
    itemHeight = font->GetHeight();
  }
  UpdateCenter();
}

void sObjListbox::ReleaseResources() {
  ReleaseResImage(GetProperty(this, "_keyImgSelector"));
  selector = nullptr;
}

int sObjListbox::Top() const {
  return TruncateToInt(quad.corners[0].y);
}

// Ignores an empty text; otherwise the new row becomes the selected one and is scrolled into view.
void sObjListbox::AddItem(std::string text) {
  if (text.empty()) {
    return;
  }
  items.push_back(std::move(text));
  Select(static_cast<int>(items.size()) - 1);
}

void sObjListbox::RemoveItem(int itemIndex) {
  if (itemIndex < 0 || itemIndex >= static_cast<int>(items.size())) {
    return;
  }
  items.erase(items.begin() + itemIndex);
  if (!items.empty()) {
    // The last row becomes selected, whichever one was removed.
    Select(static_cast<int>(items.size()) - 1);
  } else {
    selected = -1;
    hovered = -1;
  }
  if (hovered >= static_cast<int>(items.size())) {
    hovered = -1;
  }
}

void sObjListbox::RemoveItemByText(std::string text) {
  // An unknown text gives -1, which RemoveItem ignores; of several equal rows only the first is
  // removed.
  RemoveItem(FindItem(std::move(text)));
}

void sObjListbox::Select(int itemIndex) {
  if (itemIndex >= 0 && itemIndex < static_cast<int>(items.size())) {
    selected = itemIndex;
    ScrollIntoView(itemIndex);
  }
}

void sObjListbox::SelectByText(std::string text) {
  Select(FindItem(std::move(text)));
}

// The pointer refers to the row's own string, so it is good only until that row is changed or
// removed. With no selection the result is an empty text.
const char* sObjListbox::GetSelectedText() {
  return selected >= 0 && selected < static_cast<int>(items.size())
             ? items[static_cast<std::size_t>(selected)].c_str()
             : "";
}

int sObjListbox::FindItem(std::string text) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void sObjListbox::Clear() {
  // The scroll offset stays as it was; the next added row corrects it, since selecting row 0 at an
  // offset of -40 brings it back to 0.
  items.clear();
  hovered = -1;
  selected = -1;
}

// Tells how far a row sticks out of the box: negative above the top, positive below the bottom, 0
// when it fits. With rows of 20 in a box from 100 to 150 and no scroll, row 2 starts at 40 and
// gives 100 + 40 + 20 - 150 = 10.
int sObjListbox::GetItemOverflow(int itemIndex) {
  const int a = itemIndex * itemHeight + scroll;
  if (a < 0) {
    return a;
  }
  const int below = Top() + a + itemHeight - TruncateToInt(quad.corners[3].y);
  return below > 0 ? below : 0;
}

int sObjListbox::ScrollIntoView(int itemIndex) {
  const int overflow = GetItemOverflow(itemIndex);
  // Subtracting works both ways: an overflow of 10 moves the rows up by 10, and one of -10 moves
  // them down.
  scroll -= overflow;
  return overflow;
}

int sObjListbox::ScrollUp(int pixels) {
  if (items.empty()) {
    return 0;
  }
  const int overflow = GetItemOverflow(0);
  // Moves only while the first row is still cut off above; the result is the overflow from before
  // the move.
  if (overflow < 0) {
    scroll += pixels;
  }
  return overflow;
}

int sObjListbox::ScrollDown(int pixels) {
  if (items.empty()) {
    return 0;
  }
  const int overflow = GetItemOverflow(static_cast<int>(items.size()) - 1);
  // The mirror case, where the last row must still reach below the bottom edge.
  if (overflow > 0) {
    scroll -= pixels;
  }
  return overflow;
}

void sObjListbox::UpdateHover(int y) {
  // Without a font the rows have no height and nothing can be hovered.
  if (itemHeight <= 0) {
    hovered = -1;
    return;
  }
  // The offset is at most 0 once rows have scrolled up, so subtracting it adds the hidden part:
  // with the top at 100, an offset of -10 and rows of 20, y 125 gives 35 / 20, row 1.
  const int row = (y - Top() - scroll) / itemHeight;
  hovered = row >= 0 && row < static_cast<int>(items.size()) ? row : -1;
}

void sObjListbox::OnMouseMove(int x, int y) {
  if (!visible || !IsPointInQuad(quad, static_cast<float>(x), static_cast<float>(y))) {
    hovered = -1;
    return;
  }
  UpdateHover(y);
  if (parent == nullptr) {
    return;
  }
  if (parent->focusChild != nullptr) {
    parent->focusChild->YieldFocus(this);
  } else {
    TakeFocus();
  }
}

bool sObjListbox::OnMouseDown(int, int, int) {
  // The press coordinates are not used; the row comes from the last mouse move.
  if (hovered < 0) {
    return false;
  }
  Select(hovered);
  if (selected < 0) {
    return false;
  }
  if (listener != nullptr) {
    // Sent for each press on a row, even when that row was already selected.
    listener->OnListItem(name, items[static_cast<std::size_t>(selected)]);
  }
  return true;
}

void sObjListbox::OnMouseWheel(int, int, int delta) {
  if (delta > 0) {
    ScrollUp(delta);
  } else if (delta < 0) {
    ScrollDown(-delta);
  }
}

void sObjListbox::Update(int) {}

// The rectangle's top is placed half a font height above the row's middle: row 1 of height 20 in a
// list starting at 100, with a font of 12, gives 20 + 10 + 100 - 6 = 124.
Kivo::Rect sObjListbox::RowTextRect(int itemIndex) const {
  const sVector2& lu = quad.corners[0];
  const int fontHeight = font != nullptr ? font->GetHeight() : 0;
  return Kivo::Rect(TruncateToInt(lu.x),
                    itemIndex * itemHeight + itemHeight / 2 + scroll + Top() - fontHeight / 2,
                    TruncateToInt(quad.corners[1].x - lu.x), itemHeight);
}

void sObjListbox::DrawRowHighlight(Kivo::Graphics* g, int itemIndex, int column, int textRed, int textGreen,
                                   int textBlue) {
  const auto a = static_cast<std::uint8_t>(alpha);
  // The bar is drawn only for a row that fits wholly in the box; a partly visible row gets just
  // its coloured text.
  if (selector != nullptr && GetItemOverflow(itemIndex) == 0) {
    // White keeps the selector's own colours, with only the alpha applied.
    g->SetColorARGB(a, 255, 255, 255);
    sQuad row = quad;
    const float top = quad.corners[0].y + static_cast<float>(scroll + itemIndex * itemHeight);
    row.corners[0].y = row.corners[1].y = top;
    row.corners[2].y = row.corners[3].y = top + static_cast<float>(itemHeight);
    DrawObjectCel(g, row, selector, column, 1, camera);
  }
  g->SetColorARGB(a, static_cast<std::uint8_t>(textRed), static_cast<std::uint8_t>(textGreen),
                  static_cast<std::uint8_t>(textBlue));
  // Written again because the bar covers the text Draw has already put there. The index is not
  // checked here, so the caller must pass an existing row.
  g->WriteWrappedText(RowTextRect(itemIndex), items[static_cast<std::size_t>(itemIndex)], itemHeight, 0);
}

void sObjListbox::Draw(Kivo::Graphics* g) {
  if (!visible || font == nullptr) {
    return;
  }
  const sVector2& lu = quad.corners[0];
  // Rows partly outside the box are cut at its edges; the clip is cleared again at the end so that
  // it does not affect later drawing.
  g->IntersectClip(TruncateToInt(lu.x), Top(), TruncateToInt(quad.corners[1].x - lu.x),
                   TruncateToInt(quad.corners[3].y - lu.y));
  g->SetFont(font);
  SetObjectColour(g, *this);
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    g->WriteWrappedText(RowTextRect(i), items[static_cast<std::size_t>(i)], itemHeight, 0);
  }
  const int count = static_cast<int>(items.size());
  if (selected >= 0 && selected < count) {
    DrawRowHighlight(g, selected, 2, selectedRed, selectedGreen, selectedBlue);
  }
  // A row that is both selected and hovered keeps the selected look.
  if (hovered >= 0 && hovered < count && hovered != selected) {
    DrawRowHighlight(g, hovered, 1, hoverRed, hoverGreen, hoverBlue);
  }
  g->ClearClip();
}

KIVO_REGISTER_OBJECT_KIND(10, sObjListbox)
