// The sprite: one cel of a grid image on the object's quad, optionally stepping through the cels
// as a frame animation (once, loop or ping-pong) independently of its key-frame animations.
#pragma once

#include "scene/sObj.h"

#include <vector>

class sObjSprite : public sObj {
public:
  Kivo::Image* image = nullptr; // a resource image, not owned
  bool additive = false;
  int celRow = 1; // from 1
  int celColumn = 1;
  CountdownTimer celTimer;
  bool playAtStart = false;
  int celPlayType = kPlayOnce;
  int configuredStep = 1; // its sign is the direction; 0 stands still
  int currentStep = 0;
  bool playing = false;
  std::vector<int> opaquePixels; // pixel indices y x width + x
  float celRate = 12.0f;

  void ApplyProperties() override;
  void FitToImage() override;
  void ReleaseResources() override;
  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
  virtual void StartCelAnimation();
  virtual void StopCelAnimation();
  virtual void CollectOpaquePixels();
  virtual sVector2 PixelToPoint(int pixelIndex, sVector2& out);

protected:
  // One cel forward or back in reading order; false at the end of the sheet.
  bool AdvanceCel(int step);
  // Draws the current cel on `target` with the object's colour and draw mode.
  void DrawCel(Kivo::Graphics* g, const sQuad& target);

private:
  bool mReportedBadCel = false;
};
