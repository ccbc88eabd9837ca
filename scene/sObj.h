// The scene object: a four-corner quad with a centre and an animated copy of both, colour and
// alpha, visibility, a key/value property list from the scene archive, links to its parent,
// listener and camera, its own key-frame animations and the objects attached to it. The kinds
// derive from it and add their virtual operations after these.
#pragma once

#include "scene/AnimationRecord.h"
#include "scene/CountdownTimer.h"
#include "scene/KeyFrame.h"
#include "scene/PropertyList.h"
#include "scene/sQuad.h"
#include "scene/sVector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kivo {
class Graphics;
class Image;
} // namespace Kivo

class sListener;
class sCamera;

class sObj {
public:
  std::string name;
  sQuad quad;
  sVector2 center;
  std::int32_t typeCode = 0;
  PropertyList properties;
  sObj* parent = nullptr;
  sObj* focusChild = nullptr;
  bool visible = true;
  std::int32_t red = 255;
  std::int32_t green = 255;
  std::int32_t blue = 255;
  std::int32_t alpha = 255;
  std::int32_t index = 0;
  sListener* listener = nullptr;
  sCamera* camera = nullptr;
  sQuad animatedQuad;
  sVector2 animatedCenter;
  AnimationRecord* currentAnimation = nullptr; // one of `animations`
  std::string initialAnimation;
  std::int32_t playType = kPlayNone;
  std::int32_t keyIndex = 0;
  KeyFrame* fromKey = nullptr; // frames of `currentAnimation`
  KeyFrame* toKey = nullptr;
  float secondsPerKey = 0.0f;
  std::int32_t direction = 0;
  std::vector<AnimationRecord> animations;
  CountdownTimer segmentTimer;
  CountdownTimer passTimer;
  CountdownTimer waitTimer;
  std::vector<sObj*> children; // attached, not owned

  sObj() = default;
  // Deep copies; the animation references of the copy point into its own records.
  sObj(const sObj& other);
  sObj& operator=(const sObj& other);

  virtual int GetIndex();
  virtual void SetIndex(int value);
  virtual void ApplyProperties();
  virtual void FitToImage();
  virtual void OnLoaded();
  virtual void ReleaseResources();
  virtual void SetListener(sListener* value);
  virtual void Draw(Kivo::Graphics* g);
  virtual void OnMouseMove(int x, int y);
  virtual bool OnMouseDown(int x, int y, int clickCode);
  virtual bool OnMouseUp(int x, int y, int clickCode);
  virtual void OnMouseWheel(int x, int y, int delta);
  virtual void OnKeyUp(int virtualKey);
  virtual void OnKeyDown(int virtualKey);
  virtual void OnKeyChar(char character);
  virtual void SetVisible(bool value);
  virtual bool TakeFocus();
  virtual bool YieldFocus(sObj* other);
  virtual void UpdateCenter();
  virtual void UpdateAnimatedCenter();
  virtual void SetAlpha(int value);
  virtual void TrackMouseLeave(int x, int y);
  virtual void SetCenter(sVector2 point);
  virtual void MoveBy(sVector2 offset);
  // The animation operations.
  virtual void Update(int updateCount);
  virtual void PlayAnimation(const char* animationName);
  virtual void PlayAnimationMode(const char* animationName, int mode);
  virtual AnimationRecord* FindAnimation(const char* animationName);
  virtual bool HasAnimation(const char* animationName);
  virtual void OnAnimationEnd();
  virtual void NextKeySegment(AnimationRecord* record, KeyFrame*& from, KeyFrame*& to, int& key, int walk);
  virtual void InterpolateKeyFrames(const KeyFrame& a, const KeyFrame& b, KeyFrame& out, float t);
  virtual void ApplyKeyFrame(const KeyFrame& frame);
  virtual void ReadAnimationProperties();
  virtual void TransformQuad(sVector2 pivotOffset, sVector2 centre, sQuad& target, const KeyFrame& frame);
  virtual void TransformChildren(sVector2 pivotOffset, const KeyFrame& frame);
  virtual void ApplyCurrentFrame();
  virtual void ApplyFirstKeyFrame(const char* animationName);
  virtual void StopAnimation();
  virtual void StartWait();

  virtual ~sObj();

private:
  void RebaseAnimationReferences(const sObj& source);
};

// The value of the first pair with exactly this key; "" when there is none.
std::string GetProperty(const sObj* object, const std::string& key);

// Centre of a quad: the midpoint of the top edge's and the bottom edge's midpoints.
sVector2 QuadCenter(const sQuad& quad);

// Draws cel (column, row), both from 1, of the image on the quad, through the camera when one is
// given. The caller sets colour, alpha and draw mode first.
void DrawObjectCel(Kivo::Graphics* g, const sQuad& quad, Kivo::Image* image, int column, int row,
                   sCamera* camera);
