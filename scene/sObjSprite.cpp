/*
 * Draws one cel of a picture grid on the object's quad, or on its animated quad while an animation
 * is current. Two kinds of motion run side by side: sObj::Update handles the object's animation,
 * and the code after it steps through the cels on a timer. StartCelAnimation loads the direction
 * and the timer; each time the timer runs out, Update calls AdvanceCel, and the play type decides
 * what happens at the end of the grid. Columns and rows count from 1.
 */
#include "scene/sObjSprite.h"

#include "framework/StringUtils.h"
#include "render/DrawMode.h"
#include "render/Graphics.h"
#include "render/MemoryImage.h"
#include "scene/AnimationLibrary.h"
#include "scene/DataArchive.h"
#include "scene/KindProperties.h"
#include "scene/ObjectFactory.h"

#include <algorithm>
#include <limits>

void sObjSprite::ApplyProperties() {
  celPlayType = kPlayOnce;
  configuredStep = 1;
  celRate = 12.0f;
  for (const auto& [key, value] : properties) {
    if (ReadColourKey(*this, key, value)) {
      continue;
    }
    if (key == "_keyImg") {
      image = GetResImage(value);
    } else if (key == "_sModeDraw") {
      additive = IsAdditiveDrawMode(value);
    } else if (key == "_iPlayRenderAniYet") {
      playAtStart = value == "1";
    } else if (key == "_fRateRenderAni") {
      celRate = DataToFloat(value);
    } else if (key == "_sTypeRenderAni") {
      celPlayType = value == "RENDER_CIRCLE"      ? kPlayLoop
                    : value == "RENDER_PING_PONG" ? kPlayPingPong
                                                  : kPlayOnce;
    } else if (key == "_iVelRenderAni") {
      configuredStep = DataToInt(value);
    }
  }
  if (image != nullptr) {
    // A 4 x 2 grid at a rate of 12 gives a total of 8 / 12, about 0.67. Update reloads it after
    // every step, so it is the wait before each cel.
    const float cels = static_cast<float>(image->mCelColumns) * static_cast<float>(image->mCelRows);
    // A rate of 0 never reaches the next cel.
    celTimer.total = celRate != 0.0f ? cels / celRate : std::numeric_limits<float>::infinity();
    celTimer.remaining = 0.0f;
    celTimer.step = 0.01f;
    // Starting copies the timer's total and the configured step, so both must be set by now.
    if (playAtStart) {
      StartCelAnimation();
    }
  }
  sObj::ApplyProperties();
}

void sObjSprite::StartCelAnimation() {
  if (image == nullptr || (image->mCelColumns <= 1 && image->mCelRows < 2)) {
    return;
  }
  // Ping-pong play flips this copy, while configuredStep keeps the direction for the next start.
  currentStep = configuredStep;
  // Backward play begins at the last cel; forward play goes on from the current one.
  if (currentStep < 0) {
    celColumn = image->mCelColumns;
    celRow = image->mCelRows;
  }
  playing = true;
  celTimer.remaining = celTimer.total;
}

void sObjSprite::StopCelAnimation() {
  playing = false;
  celTimer.remaining = 0.0f;
}

// Only the sign of the step counts: the move is one cel, and 0 stays put and returns true. In a 4
// x 2 grid, forward from column 4, row 1 leads to column 1, row 2; from column 4, row 2 the result
// is false and the cel stays.
bool sObjSprite::AdvanceCel(int step) {
  const int columns = image != nullptr ? image->mCelColumns : 1;
  const int rows = image != nullptr ? image->mCelRows : 1;
  if (step > 0) {
    if (celColumn + 1 <= columns) {
      ++celColumn;
    } else if (celRow == rows) {
      return false;
    } else {
      ++celRow;
      celColumn = 1;
    }
  } else if (step < 0) {
    if (celColumn - 1 >= 1) {
      --celColumn;
    } else if (celRow == 1) {
      return false;
    } else {
      --celRow;
      celColumn = columns;
    }
  }
  return true;
}

void sObjSprite::Update(int updateCount) {
  sObj::Update(updateCount);
  if (!playing || image == nullptr) {
    return;
  }
  celTimer.Tick();
  // An unknown play type holds its cel; without this check the switch's default would play it as
  // ping-pong.
  if (celPlayType != kPlayOnce && celPlayType != kPlayLoop && celPlayType != kPlayPingPong) {
    return;
  }
  if (celTimer.IsRunning()) {
    return;
  }
  switch (celPlayType) {
  case kPlayOnce:
    if (!AdvanceCel(currentStep)) {
      playing = false;
      return;
    }
    break;
  case kPlayLoop:
    if (!AdvanceCel(currentStep)) {
      if (currentStep <= 0) {
        celColumn = image->mCelColumns;
        celRow = image->mCelRows;
      } else {
        celColumn = 1;
        celRow = 1;
      }
    }
    break;
  default:
    if (!AdvanceCel(currentStep)) {
      // Turning and stepping in the same update keeps the end cel from being shown twice: a row of
      // three runs 1, 2, 3, 2, 1, 2.
      currentStep = -currentStep;
      AdvanceCel(currentStep);
    }
    break;
  }
  celTimer.remaining = celTimer.total;
}

void sObjSprite::DrawCel(Kivo::Graphics* g, const sQuad& target) {
  if (image->mCelColumns < 1 || image->mCelRows < 1) {
    // A grid without cels has no texture coordinates to draw with.
    if (!mReportedBadCel) {
      mReportedBadCel = true;
      Kivo::DebugPrint("sprite \"%s\": its picture has a grid of %d x %d cels; nothing is drawn\n",
                       name.c_str(), image->mCelColumns, image->mCelRows);
    }
    return;
  }
  // Reported once per sprite, since this runs at every draw; the drawing itself still goes ahead.
  if (!mReportedBadCel &&
      (celColumn < 1 || celColumn > image->mCelColumns || celRow < 1 || celRow > image->mCelRows)) {
    mReportedBadCel = true;
    Kivo::DebugPrint("sprite \"%s\": cel (%d, %d) lies outside its %d x %d picture grid\n", name.c_str(),
                     celColumn, celRow, image->mCelColumns, image->mCelRows);
  }
  SetObjectColour(g, *this);
  if (additive) {
    g->SetDrawMode(Kivo::DRAWMODE_ADDITIVE);
  }
  DrawObjectCel(g, target, image, celColumn, celRow, camera);
  g->SetDrawMode(Kivo::DRAWMODE_NORMAL);
}

void sObjSprite::Draw(Kivo::Graphics* g) {
  if (image == nullptr || !visible) {
    return;
  }
  if (currentAnimation != nullptr) {
    ApplyCurrentFrame();
    DrawCel(g, animatedQuad);
  } else {
    DrawCel(g, quad);
  }
}

// Only a MemoryImage has bits to read here; for other pictures the list stays as it is.
void sObjSprite::CollectOpaquePixels() {
  auto* pixels = dynamic_cast<Kivo::MemoryImage*>(image);
  if (pixels == nullptr) {
    return;
  }
  const std::uint32_t* bits = pixels->GetBits();
  if (bits == nullptr) {
    return;
  }
  // Widened before multiplying, so the product cannot overflow an int.
  const long long count = static_cast<long long>(pixels->GetWidth()) * pixels->GetHeight();
  for (long long i = count - 1; i >= 0; --i) {
    // The top byte is the alpha, so even a faintly visible pixel counts. Indices are stored from
    // the last pixel to the first.
    if ((bits[i] >> 24) != 0) {
      opaquePixels.push_back(static_cast<int>(i));
    }
  }
}

// Pixel indices run row by row: in a picture 64 wide, index 131 is column 3, row 2, so the point
// lies 3 right of and 2 below the left-up corner.
sVector2 sObjSprite::PixelToPoint(int pixelIndex, sVector2& out) {
  const int width = image != nullptr ? image->GetWidth() : 0;
  const sVector2& lu = quad.corners[0];
  out = width > 0 ? sVector2{lu.x + static_cast<float>(pixelIndex % width),
                             lu.y + static_cast<float>(pixelIndex / width)}
                  : lu;
  return out;
}

void sObjSprite::FitToImage() {
  if (image == nullptr) {
    return;
  }
  const sVector2 lu = quad.corners[0];
  // The size is that of one cel, not of the whole grid.
  const float w = CelWidth(*image);
  const float h = CelHeight(*image);
  quad = sQuad{{lu, {lu.x + w, lu.y}, {lu.x + w, lu.y + h}, {lu.x, lu.y + h}}};
}

void sObjSprite::ReleaseResources() {
  ReleaseResImage(GetProperty(this, "_keyImg"));
  image = nullptr;
  // These indices refer to the released picture's pixels, so they go with it.
  opaquePixels.clear();
}

KIVO_REGISTER_OBJECT_KIND(3, sObjSprite)
