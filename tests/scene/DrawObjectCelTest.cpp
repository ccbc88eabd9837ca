/*
 * Checks where a picture lands on the target and how animations find their event objects. Drawing
 * is observed through a fake target that records corner positions instead of pixels, first without
 * a camera and then through one that enlarges part of the scene. The binding test builds a scene
 * by hand, gives names to the events, and looks at the object pointers after one call to
 * BindAnimationEvents.
 */
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/Vertex3D.h"
#include "scene/DataArchive.h"
#include "scene/sCamera.h"
#include "scene/sObj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A drawing target that keeps the corners of the last quad drawn on it.
class QuadTarget : public Kivo::Image {
public:
  std::vector<sVector2> corners;
  int strips = 0;

  // The size is set by hand, without any pixels; the corners expected through the camera are in
  // this 800 by 600 space.
  QuadTarget() {
    mWidth = 800;
    mHeight = 600;
  }
  void DrawTriangleStrip3D(Kivo::Image*, const Kivo::Vertex3D* vertices, int, const Kivo::Rect&,
                           const Kivo::Color&, int, float offsetX, float offsetY, bool) override {
    ++strips;
    corners.clear();
    for (int i = 0; i < 4; ++i) {
      // Vertices arrive with y pointing up, so y is negated before the offset is added, which
      // gives screen positions with y pointing down.
      corners.push_back(sVector2{vertices[i].x + offsetX, -vertices[i].y + offsetY});
    }
  }
};

// Looks for the corner at any index, so the tests do not depend on the order of the strip's
// vertices. The leeway absorbs float rounding.
bool HasCorner(const std::vector<sVector2>& corners, float x, float y) {
  return std::any_of(corners.begin(), corners.end(), [&](const sVector2& c) {
    return std::abs(c.x - x) < 0.01f && std::abs(c.y - y) < 0.01f;
  });
}

} // namespace

TEST(DrawObjectCel, DrawsTheQuadOrItsCameraMapping) {
  QuadTarget target;
  Kivo::Image picture;
  picture.mWidth = 64;
  picture.mHeight = 32;
  picture.mCelColumns = 2;
  Kivo::Graphics g(&target);
  const sQuad quad{{{100, 50}, {300, 50}, {300, 350}, {100, 350}}};

  DrawObjectCel(&g, quad, &picture, 1, 1, nullptr);
  ASSERT_EQ(target.strips, 1);
  EXPECT_TRUE(HasCorner(target.corners, 100, 50));
  EXPECT_TRUE(HasCorner(target.corners, 300, 350));

  // A camera looking at (100, 50)-(500, 350) doubles everything from that corner.
  sCamera camera;
  camera.animations.emplace_back();
  camera.currentAnimation = &camera.animations[0];
  // The view is 400 by 300 on an 800 by 600 target, a scale of 2. The quad's corner (300, 350)
  // therefore goes to ((300 - 100) * 2, (350 - 50) * 2) = (400, 600). UpdateMapping has to run
  // after the quad is set.
  camera.animatedQuad = sQuad{{{100, 50}, {500, 50}, {500, 350}, {100, 350}}};
  camera.UpdateMapping();
  DrawObjectCel(&g, quad, &picture, 2, 1, &camera);
  ASSERT_EQ(target.strips, 2);
  EXPECT_TRUE(HasCorner(target.corners, 0, 0));
  EXPECT_TRUE(HasCorner(target.corners, 400, 600));

  // Without a picture nothing is drawn, so the count stays at 2.
  DrawObjectCel(&g, quad, nullptr, 1, 1, nullptr);
  EXPECT_EQ(target.strips, 2);
}

TEST(BindAnimationEvents, ResolvesEventObjectsByNameWithinTheScene) {
  // All three are plain sObj, so the effect and sound events here are resolved by name alone.
  sObj mover, spark, ding;
  spark.name = "spark";
  ding.name = "ding";
  mover.animations.resize(2);
  mover.animations[0].effBegin = "spark";
  // A name that is set but not found in the scene gives a null pointer.
  mover.animations[0].effEnd = "missing";
  mover.animations[0].soundEnd = "ding";
  mover.animations[1].soundBegin = "ding";
  mover.animations[1].effPlayed = "spark";
  sObj stale;
  mover.animations[1].effEndObject = &stale; // an empty name leaves the pointer alone
  Scene scene = {&mover, &spark, &ding};
  BindAnimationEvents(scene);
  EXPECT_EQ(mover.animations[0].effBeginObject, &spark);
  EXPECT_EQ(mover.animations[0].effEndObject, nullptr);
  EXPECT_EQ(mover.animations[0].soundEndObject, &ding);
  EXPECT_EQ(mover.animations[0].effPlayedObject, nullptr);
  EXPECT_EQ(mover.animations[1].soundBeginObject, &ding);
  EXPECT_EQ(mover.animations[1].effPlayedObject, &spark);
  EXPECT_EQ(mover.animations[1].effEndObject, &stale);
}
