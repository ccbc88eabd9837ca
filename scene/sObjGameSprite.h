// The mini-games' item: a sprite with its display text and group, flags for the find games, a
// silhouette built from its own pixels (white shape, black rim) and sparkles that glint over its
// opaque pixels.
#pragma once

#include "scene/sObjSprite.h"

#include <memory>
#include <string>
#include <vector>

namespace Kivo {
class DDImage;
}

struct Sparkle {
  sQuad quad;
  float x = 0.0f;
  float y = 0.0f;
  int red = 255;
  int green = 255;
  int blue = 255;
  int alpha = 0;
  CountdownTimer timer;
};

class sObjGameSprite : public sObjSprite {
public:
  std::string title;
  int group = 0; // 0: not an item of the find games
  bool gameFlag = false;
  bool quadHit = false; // hit-tested against the quad, not the pixels
  std::unique_ptr<Kivo::DDImage> maskImage;
  bool isStatic = false;
  bool showMask = false;
  int gameState = 0;
  sQuad savedQuad; // the mini-games' own copy; never written here
  bool sparklesOn = false;
  std::vector<Sparkle> sparkles;
  Kivo::Image* glintImage = nullptr; // the caller's

  sObjGameSprite();
  // The silhouette is not copied; the copy builds its own when it wants one.
  sObjGameSprite(const sObjGameSprite& other);
  sObjGameSprite& operator=(const sObjGameSprite&) = delete;
  ~sObjGameSprite() override;

  void ApplyProperties() override;
  void ReleaseResources() override;
  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
  virtual void BuildMaskImage();
  virtual void ShowMask(bool show);
  virtual void InitSparkles(int count, float shortest, float longest);
  virtual void StartSparkles(Kivo::Image* glint);
  virtual void StopSparkles();

  // The item's hit test: its quad when quadHit, else its picture's opaque pixels at the quad's
  // left-up corner.
  bool IsHitAt(float x, float y) const;
};
