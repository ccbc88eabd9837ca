/*
 * Runs a board of connector tiles that burn away once they link up. Cells are numbered column by
 * column, and board and views share that index: board holds the tile logic, views the pictures on
 * screen. A click turns the board's tile at once and Update lets the picture catch up. When a
 * picture comes to rest, the network may be rebuilt; connected tiles then blink, burn and leave
 * holes. Update ends by shifting tiles right into holes and spawning new ones in the first column,
 * keeping filled, tiles and views in step.
 */
#include "game/minigames/cObjGameMini10.h"

#include "game/minigames/LevelNumbers.h"
#include "game/minigames/MiniGameRegistry.h"
#include "game/minigames/PuzzleGeometry.h"
#include "game/ResourceIds.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "scene/DataArchive.h"
#include "scene/GameRandom.h"
#include "scene/sObj.h"

#include <cmath>
#include <cstdlib>
#include <utility>

using namespace Kivo::Puzzles;

namespace {

MiniGameRegistration kind10Registration("fusewright", [] { return std::make_unique<cObjGameMini10>(); });

constexpr int kMaxFuseSide = 32;

} // namespace

void cObjGameMini10::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  killEffect = FindObject("effKillEl");
  lampEffect = FindObject("effLampOn");
  const sObj* root = LevelRoot(*this);
  board = {};
  views.clear();
  lamps.clear();
  const char* keys[4] = {"_keyImg_tile1", "_keyImg_tile2", "_keyImg_tile3", "_keyImg_tile4"};
  for (int i = 0; i < 4; ++i) {
    const std::string key = GetProperty(root, keys[i]);
    tileImages[i] = key.empty() ? nullptr : GetResImage(key);
    if (tileImages[i] == nullptr) {
      Refuse(std::string("no tile picture \"") + keys[i] + "\"");
    }
  }
  const std::string lampKey = GetProperty(root, "_keyImg_lamp");
  lampImage = lampKey.empty() ? nullptr : GetResImage(lampKey);
  if (lampImage == nullptr) {
    Refuse("no lamp picture \"_keyImg_lamp\"");
  }
  float offX = 0.0f;
  float offY = 0.0f;
  int rows = 0;
  int columns = 0;
  ReadLevelNumber(*this, root, "_iOffX", -kMaxLevelCoordinate, kMaxLevelCoordinate, offX);
  ReadLevelNumber(*this, root, "_iOffY", -kMaxLevelCoordinate, kMaxLevelCoordinate, offY);
  for (auto [key, value] : {std::pair{"_iNumRows", &rows}, std::pair{"_iNumCols", &columns}}) {
    if (GetProperty(root, key).empty()) {
      Refuse(std::string("no \"") + key + "\"");
    } else {
      ReadLevelNumber(*this, root, key, 1, kMaxFuseSide, *value);
    }
  }
  if (Refused()) {
    return;
  }
  cellSize = static_cast<float>(tileImages[0]->GetWidth());
  board.Deal(rows, columns);
  views.resize(board.tiles.size());
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) {
      FuseCellView& view = views[board.Index(c, r)];
      view.cell = GridCellQuad(0, 0, cellSize, {offX + c * cellSize, offY + r * cellSize});
      view.quad = view.target = view.cell;
    }
  }
  // The board's tiles are dealt turned: draw them the way their connectors now face.
  for (std::size_t k = 0; k < views.size(); ++k) {
    const std::array<bool, 4> upright = FuseOpenings(board.tiles[k].kind);
    // Tries one quarter turn, then two and so on, until the upright openings match the dealt ones.
    // A quarter passes side s on to s + 1, so openings 0 and 1 become 1 and 2. The picture then
    // gets the same number of turns; one that already matches gets none.
    for (int t = 0; t < 4 && upright != board.tiles[k].open; ++t) {
      // Each clockwise quarter of the picture is a code-0 turn of its corners.
      FuseTile probe = board.tiles[k];
      probe.open = upright;
      for (int q = 0; q <= t; ++q) {
        const std::array<bool, 4> old = probe.open;
        for (int s = 0; s < 4; ++s) {
          probe.open[s] = old[(s + 3) % 4];
        }
      }
      if (probe.open == board.tiles[k].open) {
        for (int q = 0; q <= t; ++q) {
          TurnQuadCorners(views[k].quad, 0);
        }
        views[k].target = views[k].quad;
        break;
      }
    }
  }
  // Centres a lamp in the cell's width: a 64 wide cell and a 40 wide lamp give 12 on each side.
  // The three lamps then stack upwards, 45 apart in that case, with index 0 lowest.
  const float inset = (cellSize - static_cast<float>(lampImage->GetWidth())) * 0.5f;
  const float rise = static_cast<float>(lampImage->GetWidth()) + 5.0f;
  lamps.resize(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns && rows > 0; ++c) {
    sQuad q = views[board.Index(c, 0)].cell;
    q.corners[0].x += inset, q.corners[0].y += inset;
    q.corners[1].x -= inset, q.corners[1].y += inset;
    q.corners[2].x -= inset, q.corners[2].y -= inset;
    q.corners[3].x += inset, q.corners[3].y -= inset;
    MoveQuad(q, 0, -82);
    for (int l = 0; l < 3; ++l) {
      lamps[c].quads[l] = q;
      MoveQuad(q, 0, -rise);
    }
  }
}

int cObjGameMini10::CellAt(float x, float y) const {
  for (int k = 0; k < static_cast<int>(views.size()); ++k) {
    if (IsPointInQuad(views[k].cell, x, y)) {
      return k;
    }
  }
  return -1;
}

// The target is the present quad with its corners passed round, so the picture must be at rest;
// OnMouseDown turns moving tiles away for that reason.
void cObjGameMini10::TurnTile(int cell, bool clockwise) {
  const int c = cell / board.rows, r = cell % board.rows;
  board.Turn(c, r, clockwise);
  FuseCellView& view = views[cell];
  view.target = view.quad;
  TurnQuadCorners(view.target, clockwise ? 0 : 2);
  view.moving = true;
}

void cObjGameMini10::OnMouseDown(int x, int y, int clickCode) {
  const int k = CellAt(static_cast<float>(x), static_cast<float>(y));
  if (k < 0 || !board.filled[k] || views[k].moving || views[k].burnState == 2) {
    return;
  }
  // The low byte of the click code is read as signed: 0 to 127 turns clockwise, 128 to 255 the
  // other way.
  TurnTile(k, static_cast<signed char>(clickCode & 0xff) >= 0);
  PlayGameSound(SOUND_ROCKET_TRESK);
}

// Each corner goes 5 straight towards its target and snaps when closer than that. The result is
// true one call after the last corner lands: a corner 12 away goes to 7, 2 and 0, and the fourth
// call reports rest.
bool cObjGameMini10::StepTile(FuseCellView& view) {
  bool moved = false;
  for (int i = 0; i < 4; ++i) {
    sVector2& p = view.quad.corners[i];
    const sVector2& t = view.target.corners[i];
    const float dx = t.x - p.x, dy = t.y - p.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d == 0.0f) {
      continue;
    }
    moved = true;
    if (d < 5.0f) {
      p = t;
    } else {
      p.x += dx / d * 5.0f;
      p.y += dy / d * 5.0f;
    }
  }
  if (!moved) {
    view.moving = false;
  }
  return !moved;
}

// A turned picture has its corner 0 elsewhere, so the corner nearest the screen origin is taken as
// its top left and sent to the cell's corner 0, the others following in order. With corner 2
// nearest, corner 3 goes to the cell's corner 1. This keeps the turn while the tile slides.
void cObjGameMini10::AlignToCell(FuseCellView& view) {
  int nearest = -1;
  float best = 0.0f;
  for (int k : {0, 3, 1, 2}) {
    const sVector2& p = view.quad.corners[k];
    const float d = p.x * p.x + p.y * p.y;
    if (nearest < 0 || d < best) {
      nearest = k, best = d;
    } else if (d == best) {
      nearest = -2;
    }
  }
  if (nearest >= 0) {
    for (int i = 0; i < 4; ++i) {
      view.target.corners[(nearest + i) % 4] = view.cell.corners[i];
    }
  }
  view.moving = true;
}

void cObjGameMini10::Spawn(int cell) {
  const int r = cell % board.rows, c = cell / board.rows;
  const FuseKind kind = board.ChooseSpawnKind(r, FuseKindAtSpawn(Rand(7)));
  FuseTile& tile = board.tiles[cell];
  tile = {};
  tile.kind = kind;
  tile.open = FuseOpenings(kind);
  board.filled[cell] = true;
  FuseCellView& view = views[cell];
  const sQuad place = view.cell;
  view = {};
  view.cell = place;
  view.quad = place;
  const int code = static_cast<int>(Rand(3));
  board.ApplyRotationCode(c, r, code);
  // The codes are crossed: board code 0 goes with corner turn 2 and code 2 with corner turn 0,
  // while code 1 leaves the picture as it is.
  if (code == 0) {
    TurnQuadCorners(view.quad, 2);
  } else if (code == 2) {
    TurnQuadCorners(view.quad, 0);
  }
  MoveQuad(view.quad, -cellSize, 0);
  view.target = view.quad;
  AlignToCell(view);
}

bool cObjGameMini10::IsSolved() const {
  for (const FuseLamps& column : lamps) {
    if (!column.lit[2]) {
      return false;
    }
  }
  return true;
}

void cObjGameMini10::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  int gate = 0;
  for (int k = 0; k < static_cast<int>(views.size()); ++k) {
    if (!board.filled[k]) {
      continue;
    }
    FuseCellView& view = views[k];
    FuseTile& tile = board.tiles[k];
    if (tile.connected) {
      // gate is 0 with no connected tile, 1 when those found are at rest and 2 once one is moving.
      // The 2 sticks, so burning waits for the whole network to stop.
      gate = view.moving ? 2 : (gate == 0 ? 1 : gate);
    } else {
      view.alpha = std::min(view.alpha + 15, 255);
    }
    if (view.moving) {
      const bool wasPowered = tile.powered;
      // A tile that had power may have broken its network by turning, so it asks for a rebuild
      // just as one that now reaches power does.
      if (StepTile(view) && (wasPowered || board.IsConnectedToPower(k / board.rows, k % board.rows))) {
        // A network burns together: each tile it reaches blinks in step with its neighbour.
        board.Rebuild([this](int from, int to) {
          views[to].burnState = views[from].burnState;
          views[to].alpha = views[from].alpha;
          views[to].counter = views[from].counter;
        });
        for (int j = 0; j < static_cast<int>(views.size()); ++j) {
          if (board.filled[j] && board.tiles[j].connected) {
            views[j].burnState = 0;
          }
        }
      }
    }
  }
  if (gate == 1) {
    bool removed = false;
    for (int k = 0; k < static_cast<int>(views.size()); ++k) {
      if (!board.filled[k] || !board.tiles[k].connected) {
        continue;
      }
      FuseCellView& view = views[k];
      // Alpha falls to 100 and climbs back to 255, and counter says how many more times. A new
      // tile's counter of 1 gives two blinks; then the effect starts, counter becomes 30, and the
      // tile is removed after those updates have run down.
      if (view.burnState == 0) {
        view.alpha > 100 ? view.alpha -= 5 : view.burnState = 1;
      } else if (view.burnState == 1) {
        if (view.alpha < 255) {
          view.alpha += 5;
        } else if (view.counter > 0) {
          --view.counter;
          view.burnState = 0;
        } else {
          StartEffectAt(killEffect, QuadCentre(view.cell));
          view.counter = 30;
          view.burnState = 2;
        }
      } else if (view.counter > 0) {
        --view.counter;
      } else {
        const int c = k / board.rows, r = k % board.rows;
        // A burnt top tile lights one lamp, the lowest dark one of its column. IsSolved can
        // therefore test just the third lamp of each column.
        if (r == 0 && board.tiles[k].open[kTop]) {
          for (int l = 0; l < 3; ++l) {
            if (!lamps[c].lit[l]) {
              lamps[c].lit[l] = true;
              StartEffectAt(lampEffect, QuadCentre(lamps[c].quads[l]));
              break;
            }
          }
          if (!won && IsSolved()) {
            won = true;
          }
        }
        board.filled[k] = false;
        board.tiles[k] = {};
        removed = true;
      }
    }
    if (removed) {
      PlayGameSound(SOUND_GOOD_OBJECT);
    }
  }
  // Going from the last cell down lets a row shift one column in a single pass, as each hole
  // passes to the left. With 4 rows, cell 9 takes the tile of cell 5, cell 5 that of cell 1, and
  // cell 1 is left for a new tile.
  for (int k = static_cast<int>(views.size()) - 1; k >= 0; --k) {
    if (board.filled[k]) {
      continue;
    }
    const int c = k / board.rows, r = k % board.rows;
    if (c > 0) {
      const int from = board.Index(c - 1, r);
      if (board.filled[from]) {
        board.tiles[k] = board.tiles[from];
        board.filled[k] = true;
        board.filled[from] = false;
        board.tiles[from] = {};
        const sQuad place = views[k].cell;
        views[k] = views[from];
        views[k].cell = place;
        AlignToCell(views[k]);
      }
      continue;
    }
    int nearest = -1;
    for (int cc = 1; cc < board.columns && nearest < 0; ++cc) {
      if (board.filled[board.Index(cc, r)]) {
        nearest = board.Index(cc, r);
      }
    }
    // A new tile waits until the nearest one in its row is a full cell width away, so the two
    // don't overlap while sliding in.
    const float here = QuadCentre(views[k].cell).x;
    if (nearest < 0 ||
        (views[nearest].quad.corners[0].x + views[nearest].quad.corners[2].x) * 0.5f >= here + cellSize) {
      Spawn(k);
    }
  }
}

void cObjGameMini10::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDraw(*this, g);
  for (int k = 0; k < static_cast<int>(views.size()); ++k) {
    if (!board.filled[k]) {
      continue;
    }
    const std::uint8_t shade = board.tiles[k].powered ? 255 : 150;
    g->SetColorARGB(static_cast<std::uint8_t>(views[k].alpha), shade, shade, shade);
    g->DrawCellQuad(tileImages[board.tiles[k].kind], views[k].quad, 1, 1);
  }
  g->SetColorARGB(255, 255, 255, 255);
  for (const FuseLamps& column : lamps) {
    for (int l = 0; l < 3; ++l) {
      g->DrawCellQuad(lampImage, column.quads[l], 1, column.lit[l] ? 2 : 1);
    }
  }
  EndLevelDraw(g);
}
