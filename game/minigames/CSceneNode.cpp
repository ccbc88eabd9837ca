/*
 * Keeps a tree of positioned nodes in step: SetDirty marks a subtree, and UpdateTransform later
 * ticks each node and rebuilds the marked world matrices, parents first because a child multiplies
 * by its parent's.
 */
#include "game/minigames/CSceneNode.h"

#include <algorithm>

// The tag survives a reset, and a former parent still lists the node.
void CSceneNode::Reset() {
  flags = 0;
  world.LoadIdentity();
  parent = nullptr;
  children.clear();
  listener = nullptr;
  x = 0.0f;
  y = 0.0f;
}

void CSceneNode::BuildLocalMatrix(Kivo::Matrix3x3& matrix) {
  matrix.Translate(x, y);
}

void CSceneNode::AddChild(CSceneNode* child) {
  child->parent = this;
  children.push_back(child);
}

bool CSceneNode::RemoveChild(CSceneNode* child) {
  auto it = std::find(children.begin(), children.end(), child);
  if (it == children.end()) {
    return false;
  }
  children.erase(it);
  child->parent = nullptr;
  return true;
}

// Descendants are marked too, because UpdateTransform tests each node's own flag and passes
// nothing down.
void CSceneNode::SetDirty() {
  flags |= dirty;
  for (CSceneNode* child : children) {
    child->SetDirty();
  }
}

void CSceneNode::UpdateTransform() {
  TickProcess();
  if (IsDirty()) {
    ComputeWorldMatrix();
    flags &= static_cast<std::uint8_t>(~dirty);
  }
  // A listener may re-hang nodes while the walk runs, so the list is walked by index.
  for (std::size_t i = 0; i < children.size(); ++i) {
    children[i]->UpdateTransform();
  }
}

void CSceneNode::ComputeWorldMatrix() {
  Kivo::Matrix3x3 local;
  BuildLocalMatrix(local);
  if (parent != nullptr) {
    parent->world.Multiply(local, world);
  } else {
    world = local;
  }
  if (listener != nullptr) {
    listener->OnNodeTransformed(this);
  }
}
