// The speech balloon: word-wrapped text in a frame of seven pictures with an arrow turned
// towards the speaker. It comes and goes through its own animations "appear" and "hide", and a
// new text waits until the previous one has been hidden.
#pragma once

#include "scene/sObj.h"

namespace Kivo {
class Font;
}

class sObjBaloon : public sObj {
public:
  // Resource images, not owned.
  Kivo::Image* cornerLU = nullptr;
  Kivo::Image* cornerRU = nullptr;
  Kivo::Image* cornerRD = nullptr;
  Kivo::Image* cornerLD = nullptr;
  Kivo::Image* edgeHorizontal = nullptr; // top and bottom strips
  Kivo::Image* edgeVertical = nullptr;   // left and right strips
  Kivo::Image* arrow = nullptr;
  Kivo::Image* background = nullptr;
  std::string text;
  int justification = 0;
  int lineSpacing = 0;
  Kivo::Font* font = nullptr;
  std::string fontName;
  sQuad pieceLU, pieceRU, pieceRD, pieceLD;
  sQuad stripLeft, stripRight, stripTop, stripBottom;
  sQuad bandTop, bandBottom, bandLeft, bandRight;
  float wrapWidth = 0.0f;
  bool shown = false;
  bool pending = false;
  int pendingX = 0;
  int pendingY = 0;
  std::string pendingText;
  int arrowAnchor = 0; // 0 left-up, 1 right-up, 2 right-down, else left-down
  float arrowOffsetX = 0.0f;
  float arrowOffsetY = 0.0f;
  sQuad arrowQuad;
  float arrowAngle = 0.0f; // radians

  void ApplyProperties() override;
  void FitToImage() override;
  void ReleaseResources() override;
  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
  virtual void SetText(int x, int y, const std::string& newText);
  virtual void ShowAt(int x, int y, const std::string& newText);
  virtual void Hide();

private:
  void LayOutFrame(const sQuad& inner);
};
