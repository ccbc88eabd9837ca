/*
 * Adds a silhouette, sparkles and a hit test to a sprite. BuildMaskImage has to run before
 * ShowMask has any effect, and Draw then swaps the silhouette in for the picture unless an
 * animation is playing. Sparkles need InitSparkles to size the list and StartSparkles to supply
 * the glint image; Update places and fades them, and Draw lays them additively over the item.
 * ReleaseResources drops both extras before the base class lets go of its own resources.
 */
#include "scene/sObjGameSprite.h"

#include "framework/KivoAppBase.h"
#include "framework/StringUtils.h"
#include "render/DDImage.h"
#include "render/DrawMode.h"
#include "render/Graphics.h"
#include "scene/AnimationLibrary.h"
#include "scene/GameRandom.h"
#include "scene/HitTestImage.h"
#include "scene/KindProperties.h"
#include "scene/ObjectFactory.h"
#include "scene/TextTable.h"

#include <algorithm>

namespace {

constexpr float kSpriteTimerStep = 0.01f;

std::unique_ptr<Kivo::DDImage> NewTransparentImage(int width, int height) {
  auto image = std::make_unique<Kivo::DDImage>(Kivo::gKivoApp != nullptr ? Kivo::gKivoApp->display : nullptr);
  image->Create(width, height);
  image->ConvertToPalette();
  return image;
}

// Every pixel that is not fully transparent takes the colour and keeps its alpha.
void Recolour(Kivo::MemoryImage& image, std::uint32_t rgb) {
  std::uint32_t* bits = image.GetBits();
  if (bits == nullptr) {
    return;
  }
  // The product is taken in 64 bits so that a large picture cannot overflow int.
  const long long count = static_cast<long long>(image.GetWidth()) * image.GetHeight();
  for (long long i = 0; i < count; ++i) {
    if ((bits[i] >> 24) != 0) {
      // The colour must have a zero top byte, since it is joined to the kept alpha: 0x80FF2010
      // recoloured with 0xFFFFFF becomes 0x80FFFFFF.
      bits[i] = (bits[i] & 0xFF000000u) | rgb;
    }
  }
  // The pixels were written directly, so the image has to be told of the change and its alpha
  // examined again.
  image.NoteBitsChanged();
  image.ScanAlpha();
}

} // namespace

sObjGameSprite::sObjGameSprite() = default;

// showMask is left out together with the silhouette, so a copy starts by showing its normal
// picture.
sObjGameSprite::sObjGameSprite(const sObjGameSprite& other)
    : sObjSprite(other), title(other.title), group(other.group), gameFlag(other.gameFlag),
      quadHit(other.quadHit), isStatic(other.isStatic), gameState(other.gameState),
      savedQuad(other.savedQuad), sparklesOn(other.sparklesOn), sparkles(other.sparkles),
      glintImage(other.glintImage) {}

sObjGameSprite::~sObjGameSprite() = default;

void sObjGameSprite::ApplyProperties() {
  // The old silhouette was made from the old picture, which the base call at the end may replace.
  maskImage.reset();
  isStatic = gameFlag = quadHit = showMask = sparklesOn = false;
  group = 0;
  gameState = 0;
  for (const auto& [key, value] : properties) {
    if (key == "_keyText") {
      title = GetText(value);
    } else if (key == "_iGroup") {
      group = DataToInt(value);
    } else if (key == "_iVertex") {
      quadHit = value != "0";
    } else if (key == "_iStatic") {
      isStatic = value == "1";
    }
  }
  sObjSprite::ApplyProperties();
}

// Makes the silhouette from two recoloured copies: a full-size black one, and a white one shrunk
// by 2 pixels on each side and laid over it. A 64 by 64 picture gives a 60 by 60 white shape at
// (2, 2), and the black left uncovered forms the rim.
void sObjGameSprite::BuildMaskImage() {
  if (image == nullptr) {
    return;
  }
  const int w = image->GetWidth();
  const int h = image->GetHeight();
  // The work image only ever lives in memory; the device image's stretch wants a display.
  auto work = std::make_unique<Kivo::MemoryImage>();
  work->Create(w, h);
  work->ConvertToPalette();
  std::unique_ptr<Kivo::DDImage> mask = NewTransparentImage(w, h);
  {
    Kivo::Graphics g(work.get());
    g.DrawImageStretched(image, Kivo::Rect(2, 2, w - 4, h - 4), Kivo::Rect(0, 0, w, h));
  }
  Recolour(*work, 0xFFFFFFu);
  {
    Kivo::Graphics g(mask.get());
    g.DrawImage(image, 0, 0);
  }
  Recolour(*mask, 0x000000u);
  {
    Kivo::Graphics g(mask.get());
    g.DrawImage(work.get(), 0, 0);
  }
  // Draw uses the same cel column and row for the silhouette as for the picture, so the grids must
  // match.
  image->CopyCellLayoutTo(mask.get());
  maskImage = std::move(mask);
}

void sObjGameSprite::ShowMask(bool show) {
  // Without a silhouette the request is ignored, and the flag is not remembered for one built
  // later.
  if (maskImage != nullptr) {
    showMask = show;
  }
}

// Gives each sparkle its own random full duration and leaves it idle; Update then looks for a
// place for it. A negative count empties the list.
void sObjGameSprite::InitSparkles(int count, float shortest, float longest) {
  sparkles.resize(static_cast<std::size_t>(std::max(count, 0)));
  for (Sparkle& sparkle : sparkles) {
    sparkle.timer.total = RandFloat(shortest, longest);
    sparkle.timer.remaining = 0.0f;
    sparkle.timer.step = kSpriteTimerStep;
  }
}

void sObjGameSprite::StartSparkles(Kivo::Image* glint) {
  if (glint == nullptr) {
    return;
  }
  sparklesOn = true;
  glintImage = glint;
  for (Sparkle& sparkle : sparkles) {
    // Clearing the timers makes the sparkles find new places instead of resuming old ones.
    sparkle.timer.remaining = 0.0f;
  }
}

void sObjGameSprite::StopSparkles() {
  sparklesOn = false;
}

void sObjGameSprite::ReleaseResources() {
  showMask = false;
  maskImage.reset();
  sparklesOn = false;
  sparkles.clear();
  sObjSprite::ReleaseResources();
}

void sObjGameSprite::Update(int updateCount) {
  sObjSprite::Update(updateCount);
  // Sparkles need readable pixels; a null picture or one of another image type fails the cast and
  // gets none.
  auto* pixels = dynamic_cast<Kivo::MemoryImage*>(image);
  if (!sparklesOn || pixels == nullptr || glintImage == nullptr) {
    return;
  }
  const std::uint32_t* bits = pixels->GetBits();
  const int width = pixels->GetWidth();
  const int height = pixels->GetHeight();
  if (bits == nullptr || width <= 0 || height <= 0) {
    return;
  }
  const float gw = static_cast<float>(glintImage->GetWidth());
  const float gh = static_cast<float>(glintImage->GetHeight());
  for (Sparkle& sparkle : sparkles) {
    sparkle.timer.Tick();
    if (!sparkle.timer.IsRunning()) {
      const int x = static_cast<int>(Rand(static_cast<std::uint32_t>(width)));
      const int y = static_cast<int>(Rand(static_cast<std::uint32_t>(height)));
      // One random pixel is tried per update, so over a picture that is one quarter opaque a
      // sparkle needs about four updates on average to find a place.
      if ((bits[static_cast<long long>(y) * width + x] >> 24) == 0) {
        continue; // dark this update; it tries again on the next
      }
      // Starting part of the way through the duration makes sparkles differ in length and in first
      // brightness.
      sparkle.timer.remaining = RandFloat(0.3f * sparkle.timer.total, sparkle.timer.total);
      sparkle.x = quad.corners[0].x + static_cast<float>(x);
      sparkle.y = quad.corners[0].y + static_cast<float>(y);
      // The glint is centred on the chosen pixel: 16 wide at x 100, it spans 92 to 108.
      const float l = sparkle.x - gw / 2;
      const float t = sparkle.y - gh / 2;
      const float r = sparkle.x + gw / 2;
      const float b = sparkle.y + gh / 2;
      sparkle.quad = sQuad{{{l, t}, {r, t}, {r, b}, {l, b}}};
    }
    // Fades with the timer: a progress of 0.5 gives an alpha of 127.
    sparkle.alpha = TruncateToInt((1.0f - sparkle.timer.Progress()) * 255.0f);
  }
}

void sObjGameSprite::Draw(Kivo::Graphics* g) {
  if (image == nullptr || !visible) {
    return;
  }
  SetObjectColour(g, *this);
  if (additive) {
    g->SetDrawMode(Kivo::DRAWMODE_ADDITIVE);
  }
  const sQuad* target = &quad;
  Kivo::Image* picture = image;
  // An animation takes precedence over the silhouette and draws at its own quad instead of the
  // resting one.
  if (currentAnimation != nullptr) {
    ApplyCurrentFrame();
    target = &animatedQuad;
  } else if (showMask && maskImage != nullptr) {
    picture = maskImage.get();
  }
  DrawObjectCel(g, *target, picture, celColumn, celRow, camera);
  if (sparklesOn && glintImage != nullptr) {
    g->SetDrawMode(Kivo::DRAWMODE_ADDITIVE);
    for (const Sparkle& sparkle : sparkles) {
      // Idle sparkles are skipped because their quad and alpha are left from an earlier glint or
      // were never set.
      if (sparkle.timer.IsRunning()) {
        g->SetColorARGB(static_cast<std::uint8_t>(std::clamp(sparkle.alpha, 0, 255)),
                        static_cast<std::uint8_t>(sparkle.red), static_cast<std::uint8_t>(sparkle.green),
                        static_cast<std::uint8_t>(sparkle.blue));
        DrawObjectCel(g, sparkle.quad, glintImage, 1, 1, camera);
      }
    }
  }
  g->SetDrawMode(Kivo::DRAWMODE_NORMAL);
}

bool sObjGameSprite::IsHitAt(float x, float y) const {
  if (quadHit) {
    return IsPointInQuad(quad, x, y);
  }
  // The point is made relative to the corner: (130, 85) with the corner at (100, 50) tests (30,
  // 35). The resting quad is used even during an animation.
  return HitTestImage(image, sVector2{x - quad.corners[0].x, y - quad.corners[0].y});
}

KIVO_REGISTER_OBJECT_KIND(7, sObjGameSprite)
