// What the hidden-object kinds share: a list position, the item spin, and small steps every one of
// them takes on its items (drawing a travelling item, playing a sound object, starting an effect).
#pragma once

#include "scene/EffectEvents.h"
#include "scene/Scene.h"
#include "scene/sQuad.h"
#include "scene/sVector2.h"

#include <string>
#include <vector>

namespace Kivo {
class Graphics;
}

class sObj;
class sObjGameSprite;

// One position of the side list.
struct ListSlot {
  sQuad quad;
  sObjGameSprite* item = nullptr;
  int index = 0;
  int alpha = 0; // fades the listed item in
};

// Turns the quad by -0.1 rad about the item's centre.
void SpinQuad(sObjGameSprite* item);
// Turns the quad's corners by the angle about the point.
void TurnQuad(sQuad& quad, sVector2 pivot, float radians);
void MoveQuad(sQuad& quad, sVector2 offset);
// Each corner steps towards the target's matching corner, taking it when nearer than the step.
void MorphQuadTowards(sQuad& quad, const sQuad& target, float step);
// The vector scaled to the length; the zero vector stays zero.
sVector2 WithLength(sVector2 v, float length);
float Length(sVector2 v);
// The middle of the RU-LD diagonal.
sVector2 DiagonalMiddle(const sQuad& quad);

bool IsAnimating(const sObj* object);
// Plays the object when it is a sound object; nothing for none.
void PlaySoundObject(sObj* object);
// The "finded" animation of the library with the begin sound bound to the object; null when the
// library has none.
struct AnimationRecord;
AnimationRecord* PrepareFindedAnimation(sObj* beginSound);

// One 5-pixel step of an item spinning towards the point, leaving the trail effect; true (and no
// step) once the item is nearer than a step.
bool FlyTowards(sObjGameSprite* item, sVector2 target, sObj* trail);
// The counter text of the items not yet in the given state, and the part of them that is.
float ItemsInStateText(const std::vector<sObjGameSprite*>& items, int state, const char* format,
                       std::string& text);

// The game sprites of the level from the last to the first.
std::vector<sObjGameSprite*> GameSpritesReversed(const Scene& scene);

// An item in its colour and draw mode on its animated quad while it animates, else on its quad.
void DrawTravellingItem(Kivo::Graphics* g, sObjGameSprite* item, int alpha);
// Image tinting and the game application's transforms around the kind's drawing.
void BeginLevelDrawing(Kivo::Graphics* g);
void EndLevelDrawing(Kivo::Graphics* g);
