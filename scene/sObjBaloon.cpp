/*
 * Lays a frame of picture pieces around an inner quad, sizes that quad to a text, and shows or
 * hides the whole through the "appear" and "hide" animations. ApplyProperties must run first,
 * since without a font SetText merely stores the text and Draw paints nothing. ShowAt hides a
 * visible balloon and parks the new text; Update waits until no animation is running and then
 * hands it to SetText, which resizes the quad and starts "appear". LayOutFrame derives the pieces
 * from the quad, and Draw repeats it while an animation runs.
 */
#include "scene/sObjBaloon.h"

#include "render/Font.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/Rect.h"
#include "scene/AnimationLibrary.h"
#include "scene/DataArchive.h"
#include "scene/KindProperties.h"
#include "scene/NamedResources.h"
#include "scene/ObjectFactory.h"
#include "scene/sMatrix3.h"

#include <cmath>

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

sQuad Rectangle(float left, float top, float right, float bottom) {
  return sQuad{{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
}

sVector2 Plus(sVector2 a, float dx, float dy) {
  return sVector2{a.x + dx, a.y + dy};
}

// The order matches the corners Rectangle builds and the numbering of arrowAnchor.
enum Corner { LU = 0, RU = 1, RD = 2, LD = 3 };

} // namespace

void sObjBaloon::ApplyProperties() {
  const std::pair<const char*, Kivo::Image**> images[] = {
      {"_keyImgLU", &cornerLU}, {"_keyImgRU", &cornerRU},       {"_keyImgRD", &cornerRD},
      {"_keyImgLD", &cornerLD}, {"_keyImgHR", &edgeHorizontal}, {"_keyImgVR", &edgeVertical},
      {"_keyImgArr", &arrow},   {"_keyImgFon", &background},
  };
  for (const auto& [key, value] : properties) {
    if (ReadColourKey(*this, key, value)) {
      continue;
    }
    bool isImage = false;
    for (const auto& [imageKey, target] : images) {
      if (key == imageKey) {
        *target = GetResImage(value);
        isImage = true;
      }
    }
    if (isImage) {
      if (key == "_keyImgArr" && arrow != nullptr) {
        const sVector2 lu = arrowQuad.corners[LU];
        arrowQuad = Rectangle(lu.x, lu.y, lu.x + static_cast<float>(arrow->GetWidth()),
                              lu.y + static_cast<float>(arrow->GetHeight()));
      }
    } else if (key == "_iAlign") {
      justification = DataToInt(value);
    } else if (key == "_iLineSpacing") {
      lineSpacing = DataToInt(value);
    } else if (key == "_sFont") {
      fontName = value;
    } else if (key == "_iDeltaFrom") {
      arrowAnchor = DataToInt(value);
    } else if (key == "_fXPointArr") {
      arrowOffsetX = DataToFloat(value);
    } else if (key == "_fYPointArr") {
      arrowOffsetY = DataToFloat(value);
    } else if (key == "_fAngleArrow") {
      // Parsed as a whole number of degrees: 90 becomes about 1.571.
      arrowAngle = static_cast<float>(DataToInt(value)) * kDegreesToRadians;
    }
  }
  // Kept apart from the quad because SetText rebuilds the quad's width from it for each text.
  wrapWidth = quad.corners[RD].x - quad.corners[LU].x;
  // A sound's identifier is no font.
  const NamedResource named = NamedResourceByName(fontName);
  // Returning here also skips the layout, the base class's properties and the "appear" pose.
  if (!named.isFont) {
    return;
  }
  font = named.font;
  LayOutFrame(quad);
  if (arrow != nullptr) {
    // These steps shift, turn and shift the arrow again. A later LayOutFrame puts its middle back
    // at the anchor plus the offset, so what lasts from here is the arrow's direction.
    const float halfW = static_cast<float>(arrow->GetWidth() / 2);
    const float halfH = static_cast<float>(arrow->GetHeight() / 2);
    for (sVector2& corner : arrowQuad.corners) {
      corner.x -= halfW;
      corner.y -= halfH;
    }
    sMatrix3 rotation;
    rotation.SetZero();
    rotation.SetIdentity();
    rotation.SetRotation(arrowAngle);
    TransformPoints(rotation, arrowQuad.corners, 4);
    for (sVector2& corner : arrowQuad.corners) {
      corner.x += arrowOffsetX;
      corner.y += arrowOffsetY;
    }
  }
  sObj::ApplyProperties();
  // Comes last, because ApplyFirstKeyFrame does nothing if "appear" is not yet among the records.
  ApplyFirstKeyFrame("appear");
}

// The corner pieces sit outside the inner quad: an inner corner at (100, 100) and a 16 by 16
// picture put pieceLU from (84, 84) to (100, 100). They come first because the strips and bands
// take their points from them. A missing picture leaves its pieces as they were.
void sObjBaloon::LayOutFrame(const sQuad& q) {
  auto size = [](Kivo::Image* image, float& w, float& h) {
    w = static_cast<float>(image->GetWidth());
    h = static_cast<float>(image->GetHeight());
  };
  float w = 0.0f;
  float h = 0.0f;
  if (cornerLU != nullptr) {
    size(cornerLU, w, h);
    pieceLU = Rectangle(q.corners[LU].x - w, q.corners[LU].y - h, q.corners[LU].x, q.corners[LU].y);
  }
  if (cornerRU != nullptr) {
    size(cornerRU, w, h);
    pieceRU = Rectangle(q.corners[RU].x, q.corners[RU].y - h, q.corners[RU].x + w, q.corners[RU].y);
  }
  if (cornerRD != nullptr) {
    size(cornerRD, w, h);
    pieceRD = Rectangle(q.corners[RD].x, q.corners[RD].y, q.corners[RD].x + w, q.corners[RD].y + h);
  }
  if (cornerLD != nullptr) {
    size(cornerLD, w, h);
    pieceLD = Rectangle(q.corners[LD].x - w, q.corners[LD].y, q.corners[LD].x, q.corners[LD].y + h);
  }
  if (edgeVertical != nullptr) {
    size(edgeVertical, w, h);
    // The strip follows the outer edge from the upper corner piece down to the lower one and
    // reaches one picture width inwards.
    stripLeft.corners[LU] = pieceLU.corners[LD];
    stripLeft.corners[LD] = pieceLD.corners[LU];
    stripLeft.corners[RU] = Plus(stripLeft.corners[LU], w, 0.0f);
    stripLeft.corners[RD] = Plus(stripLeft.corners[LD], w, 0.0f);
    // Drawn mirrored left to right.
    stripRight.corners[LU] = pieceRU.corners[RD];
    stripRight.corners[LD] = pieceRD.corners[RU];
    stripRight.corners[RU] = Plus(stripRight.corners[LU], -w, 0.0f);
    stripRight.corners[RD] = Plus(stripRight.corners[LD], -w, 0.0f);
  }
  if (edgeHorizontal != nullptr) {
    size(edgeHorizontal, w, h);
    stripTop.corners[LU] = pieceLU.corners[RU];
    stripTop.corners[RU] = pieceRU.corners[LU];
    stripTop.corners[LD] = Plus(stripTop.corners[LU], 0.0f, h);
    stripTop.corners[RD] = Plus(stripTop.corners[RU], 0.0f, h);
    // Drawn mirrored top to bottom.
    stripBottom.corners[LU] = pieceLD.corners[RD];
    stripBottom.corners[RU] = pieceRD.corners[LD];
    stripBottom.corners[LD] = Plus(stripBottom.corners[LU], 0.0f, -h);
    stripBottom.corners[RD] = Plus(stripBottom.corners[RU], 0.0f, -h);
  }
  // The bands fill the gaps between the corner pieces, so the background reaches beyond the inner
  // quad to the outer edge.
  bandTop = sQuad{{pieceLU.corners[RU], pieceRU.corners[LU], pieceRU.corners[LD], pieceLU.corners[RD]}};
  bandBottom = sQuad{{pieceLD.corners[RU], pieceRD.corners[LU], pieceRD.corners[LD], pieceLD.corners[RD]}};
  bandLeft = sQuad{{pieceLU.corners[LD], pieceLU.corners[RD], pieceLD.corners[RU], pieceLD.corners[LU]}};
  bandRight = sQuad{{pieceRU.corners[LD], pieceRU.corners[RD], pieceRD.corners[RU], pieceRD.corners[LU]}};
  UpdateCenter();
  if (arrow != nullptr) {
    // The arrow's present middle is subtracted, so repeating the layout for each animated draw
    // does not make the arrow drift.
    const float midX = (arrowQuad.corners[LU].x + arrowQuad.corners[RD].x) * 0.5f;
    const float midY = (arrowQuad.corners[LU].y + arrowQuad.corners[RD].y) * 0.5f;
    const sVector2 anchor = arrowAnchor == 0   ? pieceLU.corners[LU]
                            : arrowAnchor == 1 ? pieceRU.corners[RU]
                            : arrowAnchor == 2 ? pieceRD.corners[RD]
                                               : pieceLD.corners[LD];
    for (sVector2& corner : arrowQuad.corners) {
      corner.x += anchor.x + arrowOffsetX - midX;
      corner.y += anchor.y + arrowOffsetY - midY;
    }
  }
}

// The position is ignored and the upper left corner of the quad is kept. An empty text is stored,
// but the balloon is neither resized nor shown.
void sObjBaloon::SetText(int, int, const std::string& newText) {
  text = newText;
  if (font == nullptr || text.empty()) {
    return;
  }
  const float width = static_cast<float>(font->StringWidth(text));
  // A balloon without width holds its text on one line.
  const int lines = wrapWidth > 0.0f ? std::max(1, TruncateToInt(std::ceil(width / wrapWidth))) : 1;
  const sVector2 lu = quad.corners[LU];
  // A text 250 wide with wrapWidth 100 gives ceil(2.5) = 3 lines; a font height of 20 and a
  // spacing of 22 then give 20 + 2 * 22 = 64.
  const float height = static_cast<float>(font->GetHeight()) + static_cast<float>(lines - 1) * lineSpacing;
  quad = Rectangle(lu.x, lu.y, lu.x + wrapWidth, lu.y + height);
  LayOutFrame(quad);
  StopAnimation();
  PlayAnimation("appear");
  shown = true;
}

void sObjBaloon::ShowAt(int x, int y, const std::string& newText) {
  if (pending) {
    // A second text while one waits is shown at once, in the final pose of "appear".
    pending = false;
    StopAnimation();
    SetText(x, y, newText);
    // SetText has just started "appear", and this jumps to its end.
    StopAnimation();
    return;
  }
  // Hidden first, then stored: hiding drops a pending text, which must be the new one.
  if (shown) {
    Hide();
  }
  pendingX = x;
  pendingY = y;
  pendingText = newText;
  // Update shows the text on the first call that finds no animation running, so after "hide" if
  // that was started above.
  pending = true;
}

// An alpha of 0 counts as hidden already. Dropping a pending text also clears shown, so the "hide"
// started below is cut straight to its final pose instead of being played.
void sObjBaloon::Hide() {
  if (alpha == 0) {
    return;
  }
  if (pending) {
    pending = false;
    shown = false;
  }
  StopAnimation();
  PlayAnimation("hide");
  if (!shown) {
    StopAnimation();
  }
  shown = false;
}

void sObjBaloon::Update(int updateCount) {
  // Runs first, so a "hide" that ends in this very call lets the waiting text in without a further
  // update.
  sObj::Update(updateCount);
  if (pending && currentAnimation == nullptr) {
    pending = false;
    SetText(pendingX, pendingY, pendingText);
  }
}

void sObjBaloon::Draw(Kivo::Graphics* g) {
  if (!visible || font == nullptr) {
    return;
  }
  const sQuad* inner = &quad;
  if (currentAnimation != nullptr) {
    ApplyCurrentFrame();
    inner = &animatedQuad;
    LayOutFrame(*inner);
  }
  const sQuad& q = *inner;
  SetObjectColour(g, *this);
  auto draw = [g](Kivo::Image* image, const sQuad& on) {
    if (image != nullptr) {
      g->DrawCellQuad(image, on, 1, 1);
    }
  };
  // The order is the stacking: the arrow lies under everything else, and the corner pieces come
  // after the strips that meet them.
  draw(arrow, arrowQuad);
  draw(background, q);
  draw(background, bandTop);
  draw(background, bandBottom);
  draw(background, bandLeft);
  draw(background, bandRight);
  draw(edgeVertical, stripLeft);
  draw(edgeVertical, stripRight);
  draw(edgeHorizontal, stripTop);
  draw(edgeHorizontal, stripBottom);
  draw(cornerLU, pieceLU);
  draw(cornerRU, pieceRU);
  draw(cornerRD, pieceRD);
  draw(cornerLD, pieceLD);
  g->SetFont(font);
  if (!text.empty()) {
    // The area is an upright rectangle built from three corners, so a rotated pose does not turn
    // the text.
    const Kivo::Rect area(TruncateToInt(q.corners[LU].x), TruncateToInt(q.corners[LU].y),
                          TruncateToInt(q.corners[RU].x - q.corners[LU].x),
                          TruncateToInt(q.corners[LD].y - q.corners[LU].y));
    g->WriteWrappedText(area, text, lineSpacing, justification, nullptr, -1, nullptr);
  }
}

void sObjBaloon::FitToImage() {
  const sVector2 lu = quad.corners[LU];
  quad = Rectangle(lu.x, lu.y, lu.x + 200.0f, lu.y + 32.0f);
}

// The images are released by the names still held in the properties. Each pointer is cleared, so a
// second call releases nothing.
void sObjBaloon::ReleaseResources() {
  const std::pair<const char*, Kivo::Image**> images[] = {
      {"_keyImgLU", &cornerLU}, {"_keyImgRU", &cornerRU},       {"_keyImgRD", &cornerRD},
      {"_keyImgLD", &cornerLD}, {"_keyImgHR", &edgeHorizontal}, {"_keyImgVR", &edgeVertical},
      {"_keyImgArr", &arrow},   {"_keyImgFon", &background},
  };
  for (const auto& [key, target] : images) {
    if (*target != nullptr) {
      ReleaseResImage(GetProperty(this, key));
      *target = nullptr;
    }
  }
}

KIVO_REGISTER_OBJECT_KIND(16, sObjBaloon)
