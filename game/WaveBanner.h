// A message picture cut into vertical strips that enters with a wave, holds, and then rolls
// away to the right, fades out with a growing wave, or vanishes.
#pragma once

#include <list>

namespace Kivo {
class Graphics;
class Image;
} // namespace Kivo

struct WaveBannerStrip {
  float topX = 0, topY = 0, topZ = 0;
  float bottomX = 0, bottomY = 0, bottomZ = 0;
  float topU = 0, bottomU = 0;
  float topV = 0, bottomV = 1;
  float phase = 0;
  float depthAmplitude = 0;
  float radius = 0;
  WaveBannerStrip* previous = nullptr;
  WaveBannerStrip* next = nullptr;
};

class WaveBanner {
public:
  float x = 0, y = 0;
  Kivo::Image* image = nullptr; // not owned
  // Re-ordered by depth for drawing; the links keep the left-to-right order.
  std::list<WaveBannerStrip> edges;
  bool active = false;
  int mode = 0; // 0 travel right, 1 fade out with a growing wave, 2 vanish
  float speed = 0;
  float phaseAdvance = 0;
  float phaseStep = 0;
  WaveBannerStrip* firstEdge = nullptr;
  float startPhase = 0;
  float radius = 0;
  float depthAmplitude = 0;
  float holdTotal = 0;
  float holdRemaining = 0;
  float holdStep = 0;
  float stripWidth = 0;
  int alpha = 0;
  float wobble = 0;
  float time = 0;
  bool leaving = false;

  WaveBanner() = default;
  ~WaveBanner();
  WaveBanner(const WaveBanner&) = delete;
  WaveBanner& operator=(const WaveBanner&) = delete;

  void Start(int newMode, int strips, float newSpeed, float newRadius, Kivo::Image* picture, float posX,
             float posY, int holdSeconds, float newWobble);
  void Update(int updateCount);
  // Inside the banner transforms; draws only on the Direct3D path.
  void Draw(Kivo::Graphics* g);

  void MoveStrip(WaveBannerStrip& edge, float phase);
  void AdvanceWave(float factor);
  static bool CompareStrips(const WaveBannerStrip& a, const WaveBannerStrip& b);
};

extern WaveBanner gWaveBanner;
