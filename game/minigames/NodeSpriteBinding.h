// Ties a scene object's picture to a scene node: the object's corners, kept relative to the node,
// are projected through the node's world matrix whenever that is recomputed.
#pragma once

#include "scene/sQuad.h"

#include <map>

class CSceneNode;
class sObj;

namespace Kivo {
class Image;
}

struct NodeSpriteBinding {
  sObj* sprite = nullptr;     // not owned
  CSceneNode* node = nullptr; // not owned
  sVector2 corners[4];        // the quad's corners less its centre at capture time

  void Capture(CSceneNode* boundNode, sObj* boundSprite);
  void Project();
};

class BindingMap {
public:
  // Replaces an earlier binding of the node.
  bool Add(CSceneNode* node, sObj* sprite);
  NodeSpriteBinding* Find(CSceneNode* node);
  bool Remove(CSceneNode* node);
  bool ProjectNode(CSceneNode* node);
  void Clear() { mBindings.clear(); }
  bool Empty() const { return mBindings.empty(); }

private:
  std::map<CSceneNode*, NodeSpriteBinding> mBindings;
};

// The picture an object draws: a sprite's image; none for other kinds.
Kivo::Image* ObjectImage(const sObj* object);

// Inside the quad, inside the unturned image placed around the object's centre, and on a pixel
// of it that is not fully transparent.
bool HitTestSpriteQuad(const sObj* sprite, const sQuad& quad, int x, int y);
bool HitTestBoundSprite(const NodeSpriteBinding& binding, int x, int y);
