// What the effect and game-sprite tests share: a definition builder, pictures in memory, the
// 2D draws a drawing target receives, and effect files compiled from description text.
#pragma once

#include "render/Image.h"
#include "render/Matrix3x3.h"
#include "render/MemoryImage.h"
#include "scene/EmitterDefinition.h"
#include "scene/ResourceRecord.h"
#include "tools/effc/EffectSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A point emitter at the origin with no delay that lives as long as it is asked.
inline EmitterDefinition PointDefinition(float life, int rate, float emission) {
  EmitterDefinition d;
  d.life = life;
  d.rate = rate;
  d.emissionTime = emission;
  return d;
}

inline std::unique_ptr<Kivo::MemoryImage> Picture(int width, int height,
                                                  const std::function<std::uint32_t(int, int)>& pixel) {
  auto image = std::make_unique<Kivo::MemoryImage>();
  image->Create(width, height);
  std::uint32_t* bits = image->GetBits();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bits[y * width + x] = pixel(x, y);
    }
  }
  image->NoteBitsChanged();
  return image;
}

// A resource the effects and sprites can find by key; the list owns the picture.
inline Kivo::Image* AddResource(const std::string& key, std::unique_ptr<Kivo::Image> image) {
  ResourceRecord record;
  record.key = key;
  record.path = "data\\images\\" + key + ".png";
  record.preload = true; // never deleted by a release
  record.image = std::move(image);
  gResourceRecords.push_back(std::move(record));
  return gResourceRecords.back().image.get();
}

// Every 2D picture draw handed to it.
class BlitRecorder : public Kivo::Image {
public:
  struct Draw {
    std::string kind; // "float", "stretched", "rotated", "matrix"
    float x = 0.0f;
    float y = 0.0f;
    Kivo::Rect dest;
    double angle = 0.0;
    Kivo::Color color;
    int drawMode = 0;
  };
  std::vector<Draw> draws;

  BlitRecorder() {
    mWidth = 800;
    mHeight = 600;
  }
  void BlitFloat(Image*, float x, float y, const Kivo::Rect&, const Kivo::Rect&, const Kivo::Color& color,
                 int drawMode) override {
    draws.push_back({"float", x, y, {}, 0.0, color, drawMode});
  }
  void BlitStretched(Image*, const Kivo::Rect& dest, const Kivo::Rect&, const Kivo::Rect&,
                     const Kivo::Color& color, int drawMode, bool) override {
    draws.push_back({"stretched", 0, 0, dest, 0.0, color, drawMode});
  }
  void BlitRotated(Image*, float x, float y, const Kivo::Rect&, const Kivo::Rect&, const Kivo::Color& color,
                   int drawMode, double angle, float, float) override {
    draws.push_back({"rotated", x, y, {}, angle, color, drawMode});
  }
  void BlitTransformed(Image*, float x, float y, const Kivo::Matrix3x3&, const Kivo::Rect&,
                       const Kivo::Color& color, int drawMode, const Kivo::Rect&, bool) override {
    draws.push_back({"matrix", x, y, {}, 0.0, color, drawMode});
  }
};

inline std::vector<std::uint8_t> CompileEffectText(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> errors;
  EXPECT_TRUE(effc::CompileEffect(text, "test.effect", bytes, errors));
  for (const std::string& error : errors) {
    ADD_FAILURE() << error;
  }
  return bytes;
}
