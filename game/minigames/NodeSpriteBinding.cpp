/*
 * Makes a sprite follow a scene node by storing its corners as offsets from its centre and writing
 * them back through the node's world matrix. Capture must come before Project, and the map holds
 * one binding per node for lookup and projection. The hit tests read the quad and centre that
 * Project leaves on the sprite.
 */
#include "game/minigames/NodeSpriteBinding.h"

#include "game/minigames/cObjMiniBase.h"
#include "game/minigames/CSceneNode.h"
#include "render/Image.h"
#include "scene/sObj.h"
#include "scene/sObjSprite.h"

// Both pointers must be valid here and for as long as the binding is projected. A corner at (110,
// 60) with the centre at (100, 50) is kept as (10, 10); a node that only shifts by (200, 80) later
// puts it at (210, 90).
void NodeSpriteBinding::Capture(CSceneNode* boundNode, sObj* boundSprite) {
  node = boundNode;
  sprite = boundSprite;
  for (int i = 0; i < 4; ++i) {
    corners[i].x = sprite->quad.corners[i].x - sprite->center.x;
    corners[i].y = sprite->quad.corners[i].y - sprite->center.y;
  }
}

void NodeSpriteBinding::Project() {
  // Starting from the captured offsets each time keeps rounding errors from building up over many
  // projections.
  for (int i = 0; i < 4; ++i) {
    const float in[2] = {corners[i].x, corners[i].y};
    float out[2];
    node->world.TransformPoint(out, in);
    sprite->quad.corners[i].x = out[0];
    sprite->quad.corners[i].y = out[1];
  }
  sprite->UpdateCenter();
  sprite->animatedQuad = sprite->quad;
  sprite->UpdateAnimatedCenter();
}

bool BindingMap::Add(CSceneNode* node, sObj* sprite) {
  NodeSpriteBinding binding;
  binding.Capture(node, sprite);
  mBindings[node] = binding;
  return true;
}

NodeSpriteBinding* BindingMap::Find(CSceneNode* node) {
  auto it = mBindings.find(node);
  return it != mBindings.end() ? &it->second : nullptr;
}

bool BindingMap::Remove(CSceneNode* node) {
  return mBindings.erase(node) != 0;
}

bool BindingMap::ProjectNode(CSceneNode* node) {
  NodeSpriteBinding* binding = Find(node);
  if (binding == nullptr) {
    return false;
  }
  binding->Project();
  return true;
}

Kivo::Image* ObjectImage(const sObj* object) {
  const auto* sprite = dynamic_cast<const sObjSprite*>(object);
  return sprite != nullptr ? sprite->image : nullptr;
}

bool HitTestSpriteQuad(const sObj* sprite, const sQuad& quad, int x, int y) {
  if (sprite == nullptr || !IsPointInQuad(quad, static_cast<float>(x), static_cast<float>(y))) {
    return false;
  }
  Kivo::Image* image = ObjectImage(sprite);
  if (image == nullptr) {
    return false;
  }
  const int width = image->GetWidth();
  const int height = image->GetHeight();
  // The pixel lookup ignores any turn of the quad. A picture 51 wide centred at x 100 starts at 75
  // and covers columns 75 to 125.
  const int left = static_cast<int>(sprite->center.x) - (width >> 1);
  const int top = static_cast<int>(sprite->center.y) - (height >> 1);
  if (x < left || x >= left + width || y < top || y >= top + height) {
    return false;
  }
  return HitTestImage(image, sVector2{static_cast<float>(x - left), static_cast<float>(y - top)});
}

bool HitTestBoundSprite(const NodeSpriteBinding& binding, int x, int y) {
  return binding.sprite != nullptr && HitTestSpriteQuad(binding.sprite, binding.sprite->quad, x, y);
}
