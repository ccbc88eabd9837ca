// A plain coloured rectangle, normal or additive.
#pragma once

#include "scene/sObj.h"

class sObjQuad : public sObj {
public:
  bool additive = false;

  void ApplyProperties() override;
  void FitToImage() override;
  // The rectangle spanned by the left-up corner, the top edge's width and the left edge's height.
  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
};
