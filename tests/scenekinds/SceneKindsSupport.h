// What the kind tests share: a listener and a drawing target that record what they receive,
// objects with a square quad, and running a number of 10 ms updates.
#pragma once

#include "render/Image.h"
#include "render/Vertex3D.h"
#include "scene/sListener.h"
#include "scene/sObj.h"

#include <string>
#include <utility>
#include <vector>

struct RecordingListener : sListener {
  std::vector<std::pair<std::string, std::string>> ends;
  void OnAnimationEnd(std::string objectName, std::string animationName) override {
    ends.emplace_back(objectName, animationName);
  }
};

// Every 3D-only call handed to it, with the screen corners of the quads (strip order bottom-left,
// top-left, bottom-right, top-right, y back on the screen's downward axis).
class DrawRecorder : public Kivo::Image {
public:
  struct Draw {
    std::string kind; // "strip", "wrapped", "dual", "fill"
    Kivo::Image* image = nullptr;
    Kivo::Image* second = nullptr;
    std::vector<Kivo::Vertex3D> vertices;
    Kivo::Color color;
    int drawMode = 0;
    Kivo::Rect rect;
  };
  std::vector<Draw> draws;

  DrawRecorder() {
    mWidth = 800;
    mHeight = 600;
  }
  void DrawTriangleStrip3D(Kivo::Image* image, const Kivo::Vertex3D* v, int, const Kivo::Rect&,
                           const Kivo::Color& color, int drawMode, float, float, bool) override {
    Record("strip", image, nullptr, v, color, drawMode);
  }
  void DrawTriangleStripWrapped3D(Kivo::Image* image, const Kivo::Vertex3D* v, int, const Kivo::Rect&,
                                  const Kivo::Color& color, int drawMode, float, float, bool) override {
    Record("wrapped", image, nullptr, v, color, drawMode);
  }
  void DrawTriangleStripDualTexture3D(Kivo::Image* image, const Kivo::Vertex3D* v, int, const Kivo::Rect&,
                                      const Kivo::Color& color, int drawMode, Kivo::Image* second, float,
                                      float, bool) override {
    Record("dual", image, second, v, color, drawMode);
  }
  void FillRect3D(const Kivo::Rect& rect, const Kivo::Color& color, int drawMode) override {
    Draw d;
    d.kind = "fill";
    d.rect = rect;
    d.color = color;
    d.drawMode = drawMode;
    draws.push_back(d);
  }

  // Screen corners of a recorded quad in left-up, right-up, right-down, left-down order.
  static sQuad Corners(const Draw& d) {
    auto at = [&](int i) { return sVector2{d.vertices[i].x, -d.vertices[i].y}; };
    return sQuad{{at(1), at(3), at(2), at(0)}};
  }

private:
  void Record(const char* kind, Kivo::Image* image, Kivo::Image* second, const Kivo::Vertex3D* v,
              const Kivo::Color& color, int drawMode) {
    Draw d;
    d.kind = kind;
    d.image = image;
    d.second = second;
    d.vertices.assign(v, v + 4);
    d.color = color;
    d.drawMode = drawMode;
    draws.push_back(d);
  }
};

inline sQuad Square(float left, float top, float size) {
  return sQuad{{{left, top}, {left + size, top}, {left + size, top + size}, {left, top + size}}};
}

template <class Object> void RunUpdates(Object& object, int updates) {
  for (int i = 0; i < updates; ++i) {
    object.Update(i);
  }
}
