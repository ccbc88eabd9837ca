/*
 * Exercises the scene's base object, the object factory, the camera and the listener interface on
 * objects made in memory. Most tests fill the fields of a stack object directly, call one method,
 * and then compare the quads, centres, animation pointers or links it leaves. The links between
 * objects are raw pointers to locals of the same test, so those locals have to outlive the calls
 * that follow them. One kind registered at namespace scope lets the factory test tell its own code
 * from the others.
 */
#include "scene/ObjectFactory.h"
#include "scene/sCamera.h"
#include "scene/Scene.h"
#include "scene/sListener.h"
#include "scene/sObj.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Corners run left top, right top, right bottom, left bottom, so Rect(0, 0, 4, 2) has (4, 2) as
// corners[2].
sQuad Rect(float left, float top, float right, float bottom) {
  return sQuad{{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
}

// Compares exactly, without a tolerance, so expected coordinates must be numbers a float holds
// without rounding.
void ExpectSameQuad(const sQuad& a, const sQuad& b) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.corners[i].x, b.corners[i].x) << "corner " << i;
    EXPECT_EQ(a.corners[i].y, b.corners[i].y) << "corner " << i;
  }
}

// A kind of the tests' own, under a code no archive kind uses.
class CountingKind : public sObj {
public:
  int applied = 0;
  void ApplyProperties() override { ++applied; }
};

} // namespace

// No test calls anything to register the kind, so the factory test depends on this line having
// taken effect before it runs.
KIVO_REGISTER_OBJECT_KIND(277, CountingKind)

TEST(SceneObject, FreshObjectIsVisibleWhiteOpaqueAndIdle) {
  sObj object;
  EXPECT_TRUE(object.visible);
  EXPECT_EQ(object.red, 255);
  EXPECT_EQ(object.green, 255);
  EXPECT_EQ(object.blue, 255);
  EXPECT_EQ(object.alpha, 255);
  ExpectSameQuad(object.quad, sQuad{});
  EXPECT_EQ(object.center.x, 0.0f);
  EXPECT_EQ(object.currentAnimation, nullptr);
  EXPECT_EQ(object.playType, 0);
  EXPECT_EQ(object.parent, nullptr);
  EXPECT_EQ(object.listener, nullptr);
  EXPECT_EQ(object.camera, nullptr);
  // The value is stored unclamped, so code that reads alpha can't assume it lies in 0 to 255.
  object.SetAlpha(300);
  EXPECT_EQ(object.alpha, 300);
}

TEST(SceneObject, PropertyLookupsTakeTheFirstExactKey) {
  sObj object;
  // "_iAlph" stands twice, and the earlier value, 100, has to win. A key with an empty value and a
  // missing key both give "", so the result alone doesn't tell them apart.
  object.properties = {{"_iAlph", "100"}, {"_sFont", "big"}, {"_iAlph", "200"}, {"_empty", ""}};
  EXPECT_EQ(GetProperty(&object, "_iAlph"), "100");
  EXPECT_EQ(GetProperty(&object, "_sFont"), "big");
  EXPECT_EQ(GetProperty(&object, "_empty"), "");
  // Near misses: a prefix, one character too many, another case, the empty key and a trailing
  // blank. Keys match whole and untrimmed.
  for (const char* missing : {"_iAl", "_iAlphX", "_ialph", "", "_sFont "}) {
    EXPECT_EQ(GetProperty(&object, missing), "") << missing;
  }
  EXPECT_EQ(GetProperty(nullptr, "_iAlph"), "");
}

TEST(SceneObject, FindObjectTakesTheFirstExactName) {
  sObj first, second, third;
  first.name = "button";
  second.name = "button";
  third.name = "buttonPlay";
  // The null entry stands before the other objects searched for, so finding "buttonPlay" means
  // stepping over it.
  const Scene scene = {&first, nullptr, &second, &third};
  EXPECT_EQ(FindObject(scene, "button"), &first);
  EXPECT_EQ(FindObject(scene, "buttonPlay"), &third);
  EXPECT_EQ(FindObject(scene, "butto"), nullptr);
  EXPECT_EQ(FindObject(scene, "buttonPlayX"), nullptr);
  EXPECT_EQ(FindObject(Scene{}, "button"), nullptr);
}

TEST(SceneObject, CentreIsTheMidpointOfTheEdgeMidpoints) {
  sObj object;
  // The first and third edges have the midpoints (5, 1) and (8, 10), and halfway between them is
  // (6.5, 5.5). The bounding box would give (7, 6), so a skewed quad shows the difference.
  object.quad = sQuad{{{0, 0}, {10, 2}, {14, 12}, {2, 8}}};
  object.UpdateCenter();
  EXPECT_FLOAT_EQ(object.center.x, 6.5f);
  EXPECT_FLOAT_EQ(object.center.y, 5.5f);
  object.animatedQuad = Rect(0, 0, 4, 2);
  object.UpdateAnimatedCenter();
  EXPECT_EQ(object.animatedCenter.x, 2.0f);
  EXPECT_EQ(object.animatedCenter.y, 1.0f);
}

TEST(SceneObject, SetCenterAndMoveByKeepTheShape) {
  sObj object;
  // A rotated quad: every corner moves by the same offset.
  object.quad = sQuad{{{5, 0}, {10, 5}, {5, 10}, {0, 5}}};
  object.UpdateCenter();
  // The centre is (5, 5), so this is an offset of (100, 200) for each corner. The animated quad
  // was not set here and must still end up equal to the moved quad.
  object.SetCenter(sVector2{105, 205});
  const sQuad moved{{{105, 200}, {110, 205}, {105, 210}, {100, 205}}};
  ExpectSameQuad(object.quad, moved);
  ExpectSameQuad(object.animatedQuad, moved);
  EXPECT_EQ(object.center.x, 105.0f);
  EXPECT_EQ(object.animatedCenter.y, 205.0f);

  object.MoveBy(sVector2{-5, 1});
  ExpectSameQuad(object.quad, sQuad{{{100, 201}, {105, 206}, {100, 211}, {95, 206}}});
  ExpectSameQuad(object.animatedQuad, object.quad);
  EXPECT_EQ(object.center.x, 100.0f);
  EXPECT_EQ(object.animatedCenter.y, 206.0f);
}

TEST(SceneObject, PointerFocusStaysAmongSiblings) {
  sObj root, a, b, stranger, otherRoot;
  a.parent = &root;
  b.parent = &root;
  stranger.parent = &otherRoot;
  // Focus is recorded in the parent's focusChild, so an object without a parent can't take it and
  // gets false.
  EXPECT_FALSE(root.TakeFocus());
  EXPECT_EQ(root.focusChild, nullptr);

  EXPECT_TRUE(a.TakeFocus());
  EXPECT_EQ(root.focusChild, &a);
  EXPECT_TRUE(b.TakeFocus());
  EXPECT_EQ(root.focusChild, &b);

  EXPECT_TRUE(b.YieldFocus(&a));
  EXPECT_EQ(root.focusChild, &a);
  // The stranger has another parent. The request is refused, a keeps the focus, and neither root
  // changes.
  EXPECT_FALSE(a.YieldFocus(&stranger));
  EXPECT_EQ(root.focusChild, &a);
  EXPECT_EQ(otherRoot.focusChild, nullptr);
}

TEST(SceneObject, ApplyPropertiesCopiesTheQuadIntoTheAnimatedQuad) {
  sObj object;
  object.quad = Rect(10, 20, 30, 60);
  // Starts out different, so equality afterwards has to come from the copy. Both centres follow:
  // (10 + 30) / 2 = 20 and (20 + 60) / 2 = 40.
  object.animatedQuad = Rect(0, 0, 1, 1);
  object.ApplyProperties();
  ExpectSameQuad(object.animatedQuad, object.quad);
  EXPECT_EQ(object.center.x, 20.0f);
  EXPECT_EQ(object.animatedCenter.y, 40.0f);
  EXPECT_EQ(object.currentAnimation, nullptr);
}

TEST(SceneObject, CopiesOwnTheirAnimationsAndShareTheirLinks) {
  sObj parent;
  sObj child;
  sObj source;
  source.name = "mover";
  source.parent = &parent;
  source.children = {&child};
  source.properties = {{"_sAnimYet", "walk"}};
  source.animations.resize(2);
  source.animations[0].name = "idle";
  source.animations[1].name = "walk";
  source.animations[1].frames.resize(3);

  const sObj idleCopy(source);
  EXPECT_EQ(idleCopy.currentAnimation, nullptr);
  EXPECT_EQ(idleCopy.fromKey, nullptr);
  EXPECT_EQ(idleCopy.toKey, nullptr);

  // These pointers aim into the source's own vectors. Copied as they are, they would still point
  // into the source and dangle once it is gone, so copying must aim them at the same positions in
  // the copy's vectors.
  source.currentAnimation = &source.animations[1];
  source.fromKey = &source.animations[1].frames[1];
  source.toKey = &source.animations[1].frames[2];
  // The segment in progress may still be on the frames of the animation that ran before.
  source.animations[0].frames.resize(2);
  // fromKey and toKey now lie in different animations, so looking only through the current
  // animation would not place both.
  source.fromKey = &source.animations[0].frames[1];

  sObj copy;
  copy = source;
  EXPECT_EQ(copy.currentAnimation, &copy.animations[1]);
  EXPECT_EQ(copy.fromKey, &copy.animations[0].frames[1]);
  EXPECT_EQ(copy.toKey, &copy.animations[1].frames[2]);
  EXPECT_EQ(copy.parent, &parent);
  ASSERT_EQ(copy.children.size(), 1u);
  EXPECT_EQ(copy.children[0], &child);
  EXPECT_EQ(GetProperty(&copy, "_sAnimYet"), "walk");
  copy.animations[1].name = "changed";
  EXPECT_EQ(source.animations[1].name, "walk");

  // Copy construction is a separate path from the assignment above and must aim the pointers anew
  // as well.
  const sObj constructed(source);
  EXPECT_EQ(constructed.currentAnimation, &constructed.animations[1]);
  EXPECT_EQ(constructed.toKey, &constructed.animations[1].frames[2]);
}

TEST(SceneObject, AnimationsAreFoundByExactName) {
  sObj object;
  object.animations.resize(2);
  object.animations[0].name = "appear";
  object.animations[1].name = "appear2";
  EXPECT_EQ(object.FindAnimation("appear"), &object.animations[0]);
  EXPECT_EQ(object.FindAnimation("appear2"), &object.animations[1]);
  EXPECT_EQ(object.FindAnimation("appea"), nullptr);
  EXPECT_FALSE(object.HasAnimation("hide"));
}

TEST(SceneObject, AttachedObjectsAreUpdatedWithTheirHolder) {
  struct Counter : sObj {
    std::vector<int> counts;
    void Update(int count) override { counts.push_back(count); }
  };
  Counter first, second;
  sObj holder;
  holder.children = {&first, &second};
  holder.Update(7);
  EXPECT_EQ(first.counts, std::vector<int>{7});
  EXPECT_EQ(second.counts, std::vector<int>{7});
}

TEST(ObjectFactory, RegisteredKindsAndPlainObjects) {
  std::unique_ptr<sObj> counted = CreateObjByType(277);
  ASSERT_NE(dynamic_cast<CountingKind*>(counted.get()), nullptr);
  EXPECT_TRUE(IsObjectKindRegistered(277));
  // Other codes, even -1, still give an object and not null, but not the test's own kind.
  for (int code : {1, 2, 20, 1000, -1}) {
    std::unique_ptr<sObj> plain = CreateObjByType(code);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<CountingKind*>(plain.get()), nullptr) << code;
  }
  // The archive's table of kinds, which descriptions name by word.
  ASSERT_NE(FindObjectKind(19), nullptr);
  EXPECT_STREQ(FindObjectKind(19)->className, "sCamera");
  EXPECT_EQ(FindObjectKindByWord("button")->typeCode, 4);
  // The factory made objects for 2 and 20 above, yet the table has no entry for them, so a caller
  // must check this lookup for null.
  EXPECT_EQ(FindObjectKind(2), nullptr);
  EXPECT_EQ(FindObjectKind(20), nullptr);
  EXPECT_EQ(FindObjectKindByWord("Button"), nullptr);
}

TEST(Camera, MapsItsViewOntoTheScreen) {
  sCamera camera;
  const sQuad quad{{{12.5f, 7}, {300, 7}, {300, 400}, {12.5f, 400}}};
  sQuad mapped;
  // Without an animation the mapping changes nothing; 12.5 also shows that coordinates aren't
  // rounded.
  EXPECT_TRUE(camera.MapQuad(quad, mapped));
  ExpectSameQuad(mapped, quad);

  AnimationRecord zoom;
  camera.animations.push_back(zoom);
  // Taken after push_back, since growing the vector would move the record and leave the pointer
  // dangling.
  camera.currentAnimation = &camera.animations[0];
  camera.animatedQuad = Rect(100, 50, 500, 350);
  camera.UpdateMapping();
  // The view is 400 by 300 and the screen 800 by 600, a factor of 2: (500, 350) less (100, 50) is
  // (400, 300), which becomes (800, 600).
  camera.MapQuad(Rect(100, 50, 500, 350), mapped);
  ExpectSameQuad(mapped, Rect(0, 0, 800, 600));
}

TEST(Listener, UnhandledEventsAreIgnoredAndOthersArriveInOrder) {
  // Overrides one callback only. The calls for the others go through the base reference and must
  // end in base versions that do nothing.
  struct ButtonsOnly : sListener {
    std::vector<std::string> pressed;
    void OnButtonPressed(std::string name) override { pressed.push_back(name); }
  };
  ButtonsOnly screen;
  sListener& asListener = screen;
  asListener.OnCheckChanged("sound", 1);
  asListener.OnValueChanged("volume", 0.5f);
  asListener.OnButtonPressed("play");
  asListener.OnAnimationEnd("logo", "appear");
  asListener.OnButtonPressed("quit");
  EXPECT_EQ(screen.pressed, (std::vector<std::string>{"play", "quit"}));

  sObj button;
  button.SetListener(&screen);
  EXPECT_EQ(button.listener, &screen);
}
