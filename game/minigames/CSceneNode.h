// A node of the mini-games' 2D scene graph: a position in its parent's space, a world matrix made
// from its own transform and its parent's, and children it does not own.
#pragma once

#include "render/Matrix3x3.h"
#include "scene/sVector2.h"

#include <cstdint>
#include <vector>

class CSceneNode;

class CSceneNodeListener {
public:
  // The node's world matrix has just been recomputed.
  virtual void OnNodeTransformed(CSceneNode* node) = 0;

protected:
  ~CSceneNodeListener() = default;
};

class CSceneNode {
public:
  static constexpr std::uint8_t dirty = 1;

  std::uint8_t flags = 0; // bits 1 and 2 belong to the owning game
  Kivo::Matrix3x3 world;
  std::vector<CSceneNode*> children;
  CSceneNode* parent = nullptr;
  int tag = 0;
  float x = 0.0f;
  float y = 0.0f;
  CSceneNodeListener* listener = nullptr;

  CSceneNode() { Reset(); }
  CSceneNode(const CSceneNode&) = default;
  CSceneNode& operator=(const CSceneNode&) = default;
  virtual ~CSceneNode() = default;

  virtual void TickProcess() {}
  // Applies the node's own operations to `matrix`, which starts as the identity.
  virtual void BuildLocalMatrix(Kivo::Matrix3x3& matrix);

  void Reset();
  void AddChild(CSceneNode* child);
  bool RemoveChild(CSceneNode* child);
  void SetDirty();
  // Once per update on the root: processes advance, dirty nodes recompute, parents before children.
  void UpdateTransform();
  void ComputeWorldMatrix();

  bool IsDirty() const { return (flags & dirty) != 0; }
  sVector2 WorldPosition() const { return {world.m[0][2], world.m[1][2]}; }
};
