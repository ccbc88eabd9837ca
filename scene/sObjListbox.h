// A vertical list of text items in fixed-height rows, with a selected and a hovered item drawn
// over a two-cel selector picture, pixel scrolling with the wheel, and a click that selects an
// item and reports its text to the listener.
#pragma once

#include "render/Rect.h"
#include "scene/sObj.h"

#include <string>
#include <vector>

namespace Kivo {
class Font;
}

class sObjListbox : public sObj {
public:
  int hoverRed = 255, hoverGreen = 255, hoverBlue = 255;
  int selectedRed = 255, selectedGreen = 255, selectedBlue = 255;
  Kivo::Image* selector = nullptr; // a resource image, not owned
  Kivo::Font* font = nullptr;      // not owned
  std::string fontName;
  std::vector<std::string> items;
  int selected = -1;
  int hovered = -1;
  int itemHeight = 0;
  int scroll = 0; // pixels added to every row; negative scrolls the list up

  void ApplyProperties() override;
  void ReleaseResources() override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseMove(int x, int y) override;
  bool OnMouseDown(int x, int y, int clickCode) override;
  void OnMouseWheel(int x, int y, int delta) override;
  void Update(int updateCount) override;
  virtual void AddItem(std::string text);
  virtual void RemoveItem(int itemIndex);
  virtual void RemoveItemByText(std::string text);
  virtual int ScrollUp(int pixels);
  virtual int ScrollDown(int pixels);
  virtual void Select(int itemIndex);
  virtual void SelectByText(std::string text);
  virtual const char* GetSelectedText();
  virtual void UpdateHover(int y);
  virtual int ScrollIntoView(int itemIndex);
  // Pixels the row lies above the top (negative) or below the bottom (positive); 0 inside.
  virtual int GetItemOverflow(int itemIndex);
  virtual int FindItem(std::string text);
  virtual void Clear();
  ~sObjListbox() override = default;

private:
  int Top() const;
  void DrawRowHighlight(Kivo::Graphics* g, int itemIndex, int column, int red, int green, int blue);
  Kivo::Rect RowTextRect(int itemIndex) const;
};
