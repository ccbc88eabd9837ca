// The balance game's play: a two-pan scale built of scene nodes, weights dragged onto the pans, the
// beam tipping towards the heavier side and the stand rocking before the scale settles, and further
// puzzles loaded behind a black fade. The mini-game kind holds one and forwards its slots to it.
#pragma once

#include "game/minigames/HangingNodes.h"
#include "game/minigames/NodeSpriteBinding.h"
#include "game/minigames/RotatorNodes.h"
#include "scene/Scene.h"
#include "scene/sListener.h"
#include "scene/sObjQuad.h"

#include <list>
#include <string>
#include <vector>

class BalanceScale : public zkt::time_process_listner<int>, public CSceneNodeListener, public sListener {
public:
  static constexpr int kRootTag = 0;
  static constexpr int kBeamTag = 1;
  static constexpr int kStandTag = 2;
  static constexpr int kPanTags[2] = {3, 4};
  static constexpr int kWeightTag = -1;
  static constexpr int kSwingTicks = 26;

  int dragX = 0, dragY = 0, dragWidth = 640, dragHeight = 600;
  bool atRest = true;
  BindingMap bindings;
  CBeamNode beam;
  CSwingNode stand;
  CPanNode pans[2];
  CSceneNode root;
  std::list<CWeightNode> weights; // pointers into it stay valid
  CWeightNode* dragged = nullptr;
  float dragOffsetX = 0.0f;
  float dragOffsetY = 0.0f;
  sObjQuad fader;
  std::vector<std::string> puzzles;
  bool won = false;
  Scene* levelScene = nullptr; // not owned
  // Why the level's puzzles cannot be balanced; the kind refuses the level with them.
  std::vector<std::string> refusals;

  BalanceScale();
  BalanceScale(const BalanceScale&) = delete;
  BalanceScale& operator=(const BalanceScale&) = delete;
  virtual ~BalanceScale() = default;

  // Sets up the first puzzle from the level's objects and reads the names of the further ones.
  void Load(Scene* level);
  void Update(int updateCount);
  void OnMouseDown(int x, int y);
  void OnMouseMove(int x, int y);
  void OnMouseUp(int x, int y);
  void HandleAnimationEnd(const std::string& objectName, const std::string& animationName);

  float TargetAngle() const;
  bool IsBalanced() const;
  CWeightNode* PickWeight(int x, int y);
  CPanNode* PanAt(int x, int y);
  void AddWeight(sObj* object);
  void SetupPuzzle();
  // A puzzle's pans, and weights that can be split into two equal halves.
  static void CheckPuzzle(const Scene& scene, const std::string& prefix, std::vector<std::string>& refusals);
  void ClearPuzzle();
  void LoadPuzzle(const std::string& sceneName);
  bool OnPan(const CSceneNode& weight) const {
    return weight.parent != nullptr && weight.parent->tag != kRootTag;
  }

  void OnProcessEvent(zkt::time_process<int>* process, int event, int parameter) override;
  void OnNodeTransformed(CSceneNode* node) override;
  void OnAnimationEnd(std::string objectName, std::string animationName) override;

protected:
  // A new puzzle's objects replaced the level scene's.
  virtual void OnPuzzleLoaded() {}
  virtual void PlayClick();
};
