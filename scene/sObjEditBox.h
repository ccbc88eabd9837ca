// A one-line text input: the text at the left of the quad with a caret bar, the caret placed
// with the mouse and moved with the cursor keys, letters, digits and spaces typed up to a maximum
// count, Backspace and Delete. It reports nothing; its owner reads the text.
#pragma once

#include "scene/sObj.h"

#include <string>

namespace Kivo {
class Font;
}

class sObjEditBox : public sObj {
public:
  // Windows virtual-key codes the box answers.
  static constexpr int kKeyBackspace = 0x08;
  static constexpr int kKeyEnd = 0x23;
  static constexpr int kKeyHome = 0x24;
  static constexpr int kKeyLeft = 0x25;
  static constexpr int kKeyRight = 0x27;
  static constexpr int kKeyDelete = 0x2E;
  // A box without "_intNumChar" takes as many characters as a player name may hold.
  static constexpr int kDefaultMaxCharacters = 32;

  std::string text; // bytes of the game's code page
  int caretX = 0;   // pixels from the quad's left edge
  int caretWidth = 3;
  int caretHeight = 0;
  Kivo::Font* font = nullptr; // not owned
  std::string fontName;
  int maxCharacters = kDefaultMaxCharacters;
  int caretIndex = -1; // the character just left of the caret; -1 before the first
  bool dragging = false;

  void ApplyProperties() override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseMove(int x, int y) override;
  bool OnMouseDown(int x, int y, int clickCode) override;
  bool OnMouseUp(int x, int y, int clickCode) override;
  void OnKeyDown(int virtualKey) override;
  void OnKeyChar(char character) override;
  bool YieldFocus(sObj* other) override;
  void Update(int updateCount) override;
  ~sObjEditBox() override = default;
  virtual void SetCaretFromX(int x);
  virtual void MoveCaret(bool left);
  // No length check: a longer text is kept whole.
  virtual void SetText(std::string value);
  virtual const char* GetText();
  virtual void CaretToEnd();

private:
  int CharWidth(char character) const;
  int TextWidth() const;
};
