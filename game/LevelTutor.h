// What the level screen asks of the tutorial overlay that runs a level's tutorial script. The
// overlay is no widget of its own: the level screen forwards drawing, updates and input to it.
// Without a registered maker a level has no tutorial and every press reaches the mini-game.
#pragma once

#include "scene/Scene.h"
#include "scene/sListener.h"

#include <functional>
#include <memory>
#include <string>

namespace Kivo {

class Graphics;

class LevelTutor : public sListener {
public:
  Scene scene; // the overlay's own objects ("mnTutor")

  virtual ~LevelTutor() = default;
  virtual void Start() {}
  virtual void Update() {}
  virtual void Draw(Graphics* g) { (void)g; }
  virtual void OnMouseMove(int x, int y) { (void)x, (void)y; }
  virtual void OnMouseUp(int x, int y, int clickCode) { (void)x, (void)y, (void)clickCode; }
  // True while the script holds the game.
  virtual bool IsInputBlocked() { return false; }
  // Whether the level may take the press.
  virtual bool FilterMouseDown(int x, int y, int clickCode) {
    (void)x, (void)y, (void)clickCode;
    return true;
  }
  virtual void OnLevelEvent(std::string eventName) { (void)eventName; }
  // The level's objects, for the script to reach; not owned.
  virtual void SetLevelScene(Scene* level) { levelScene = level; }

protected:
  Scene* levelScene = nullptr;
};

using LevelTutorMaker = std::function<std::unique_ptr<LevelTutor>(const std::string& layoutName)>;
// The overlay's maker; the level screen calls it with "mnTutor".
void RegisterLevelTutor(LevelTutorMaker maker);
std::unique_ptr<LevelTutor> MakeLevelTutor(const std::string& layoutName);

} // namespace Kivo
