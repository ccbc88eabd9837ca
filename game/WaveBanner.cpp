/*
 * Animates a picture as a row of vertical strips. Start lays out the edges between the strips,
 * Update runs the timed entrance and then the exit chosen by mode, and Draw spans a textured quad
 * between linked neighbours. The list order serves drawing depth, while firstEdge and the
 * previous/next links keep the left-to-right order that the wave and the roll walk along. Start
 * has to come first, since Update and Draw do nothing while active is false.
 */
#include "game/WaveBanner.h"

#include "render/Graphics.h"
#include "render/Image.h"
#include "render/Vertex3D.h"

#include <cmath>

WaveBanner gWaveBanner;

WaveBanner::~WaveBanner() {
  holdTotal = 0;
  holdRemaining = 0;
  edges.clear();
}

void WaveBanner::Start(int newMode, int strips, float newSpeed, float newRadius, Kivo::Image* picture,
                       float posX, float posY, int holdSeconds, float newWobble) {
  // A refused call leaves a banner that is already running as it was.
  if (picture == nullptr || strips < 1) {
    return;
  }
  image = picture;
  wobble = newWobble;
  mode = newMode;
  time = 0;
  leaving = false;
  alpha = 0;
  holdTotal = holdRemaining = static_cast<float>(holdSeconds);
  holdStep = 0.01f;
  edges.clear();
  // One edge more than there are strips, because a strip lies between two edges.
  edges.resize(static_cast<std::size_t>(strips) + 1);
  radius = newRadius;
  depthAmplitude = radius * 0.001f;
  speed = newSpeed;
  // The angle whose arc on the roll is speed long, so the roll turns as far as it travels;
  // newRadius must not be 0.
  phaseAdvance = speed / radius;
  const float pi = 3.14159265358979f;
  // At -pi/2 the cosine is 0 and the sine -1, so MoveStrip starts from the banner's own x and
  // depth 0.
  startPhase = -1.5707964f;
  const float w = static_cast<float>(picture->mWidth);
  const float circumference = radius * 2.0f * pi;
  const float turns = w / circumference;
  const float angle = turns * 2.0f * pi;
  // The angle the picture's width covers on the roll, shared out between strips: width 314, radius
  // 100 and 11 strips give about 3.14 / 10 = 0.314. A single strip would divide by zero.
  phaseStep = strips > 1 ? angle / static_cast<float>(strips - 1) : angle;
  x = posX;
  y = posY;
  stripWidth = w * (1.0f / static_cast<float>(strips));
  const float uStep = 1.0f / static_cast<float>(strips);
  float u = 0;
  WaveBannerStrip* previous = nullptr;
  for (WaveBannerStrip& edge : edges) {
    edge.topU = edge.bottomU = u;
    u += uStep;
    edge.topV = 0;
    edge.bottomV = 1;
    edge.phase = startPhase;
    edge.depthAmplitude = depthAmplitude;
    edge.radius = radius;
    edge.topX = previous == nullptr ? x : previous->topX + stripWidth;
    edge.topY = y;
    edge.topZ = 0;
    edge.bottomX = edge.topX;
    edge.bottomY = y + static_cast<float>(picture->mHeight);
    edge.bottomZ = 0;
    // The links stay valid because list nodes do not move, not even when the list is sorted.
    edge.previous = previous;
    edge.next = nullptr;
    if (previous != nullptr) {
      previous->next = &edge;
    }
    previous = &edge;
  }
  firstEdge = &edges.front();
  active = true;
}

void WaveBanner::Update(int updateCount) {
  if (!active) {
    return;
  }
  // Each call takes off 0.01, so a hold of 3 lasts about 300 calls; the clamp lets the tests below
  // compare with exactly 0.
  holdRemaining = holdRemaining - 0.01f < 0 ? 0 : holdRemaining - 0.01f;
  if (holdRemaining != 0 && holdTotal != 0) {
    const float t = 1.0f - holdRemaining / holdTotal;
    if (!leaving) {
      // Full opacity comes after two thirds of the hold. With holdTotal 3 and 2 remaining, t is
      // 1/3, g is 0.5 and alpha 127; in the last third g is above 1 and the wave is flat.
      const float g = 1.5f * t;
      alpha = static_cast<int>(255.0f * g);
      AdvanceWave(g);
    } else {
      const float h = 1.0f - 1.5f * t;
      alpha = static_cast<int>(255.0f * h);
      if (alpha <= 0) {
        active = false;
      }
      AdvanceWave(h);
    }
    if (alpha > 255) {
      alpha = 255;
    }
  }
  if (!active || (holdRemaining != 0 && holdTotal != 0)) {
    return;
  }
  if (mode == 1) {
    if (!leaving) {
      leaving = true;
      // Runs the same timer again for the exit, which ends once alpha reaches 0, after about two
      // thirds of it.
      holdRemaining = holdTotal;
    } else {
      active = false; // a leave without a hold to run in
    }
    return;
  }
  if (mode == 2) {
    active = false;
    return;
  }
  MoveStrip(*firstEdge, firstEdge->phase);
  int i = 1;
  for (WaveBannerStrip* edge = firstEdge->next; edge != nullptr; edge = edge->next, ++i) {
    const WaveBannerStrip* p = edge->previous;
    // Edges wait in place until the left neighbour has turned more than one step ahead, so the
    // picture peels off from the left. From then on the edge trails the first one by i steps.
    if (edge->phase - p->phase > phaseStep) {
      const float phase = firstEdge->phase + static_cast<float>(i) * phaseStep;
      edge->phase = phase;
      MoveStrip(*edge, phase);
    }
  }
  x += speed;
  firstEdge->phase -= phaseAdvance;
  if (x - radius > 800.0f) {
    active = false;
  }
  if (updateCount % 2 == 0) {
    edges.sort(&WaveBanner::CompareStrips);
  }
}

void WaveBanner::MoveStrip(WaveBannerStrip& edge, float phase) {
  edge.topX = edge.radius * std::cos(phase) + x;
  edge.topZ = edge.depthAmplitude * std::sin(phase) + edge.depthAmplitude;
  edge.bottomX = edge.topX;
  edge.bottomZ = edge.topZ;
  // The radius shrinks with each call, which tightens the roll, and stops before it would reach 0.
  if (edge.radius - 0.3f > 0) {
    edge.radius -= 0.3f;
    edge.depthAmplitude = radius * 0.001f;
  }
}

void WaveBanner::AdvanceWave(float factor) {
  // Factor 0 gives the full wobble, 0.25 three quarters of it, and 1 or more a flat picture.
  const float amplitude = factor > 1.0f ? 0.0f : (1.0f - factor) * wobble;
  const float height = image != nullptr ? static_cast<float>(image->mHeight) : 0.0f;
  int i = 0;
  for (WaveBannerStrip* edge = firstEdge; edge != nullptr && i < static_cast<int>(edges.size());
       edge = edge->next, ++i) {
    const float s = std::sin(time + static_cast<float>(i) * 0.1f);
    edge->topY = y + s * amplitude;
    edge->bottomY = y + s * amplitude + height;
  }
  time += 0.1f;
}

bool WaveBanner::CompareStrips(const WaveBannerStrip& a, const WaveBannerStrip& b) {
  // Sorts by rising topZ; equal depths compare false both ways, as the sort requires.
  return b.topZ > a.topZ;
}

void WaveBanner::Draw(Kivo::Graphics* g) {
  if (!active || alpha == 0 || image == nullptr) {
    return;
  }
  g->SetColorARGB(static_cast<std::uint8_t>(alpha), 255, 255, 255);
  for (const WaveBannerStrip& edge : edges) {
    // The left side comes from the link, not from the list neighbour, which may be any edge after
    // sorting. The first edge has no left side and draws nothing.
    const WaveBannerStrip* p = edge.previous;
    if (p == nullptr) {
      continue;
    }
    Kivo::Vertex3D v[4];
    auto set = [](Kivo::Vertex3D& out, float px, float py, float pz, float u, float vv) {
      out.x = px;
      // Picture coordinates grow downward, the 3D ones upward.
      out.y = -py;
      out.z = pz;
      out.u = u;
      out.v = vv;
    };
    set(v[0], p->bottomX, p->bottomY, p->bottomZ, p->bottomU, p->bottomV);
    set(v[1], p->topX, p->topY, p->topZ, p->topU, p->topV);
    set(v[2], edge.bottomX, edge.bottomY, edge.bottomZ, edge.bottomU, edge.bottomV);
    set(v[3], edge.topX, edge.topY, edge.topZ, edge.topU, edge.topV);
    g->DrawTriangleStrip3D(image, v, 2);
  }
}
