// Reads the input as a level's data for its kind: the first line names the kind, every further line
// "object key value" gives a property to the object of that name (made on first use; the first
// object is the level's root). Each kind loads it: a refusal names what is wrong, and nothing a
// count asks for is built beyond its bound.
#include "game/minigames/cObjMiniBase.h"
#include "game/minigames/LevelNumbers.h"
#include "game/minigames/MiniGameRegistry.h"
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/ObjectFactory.h"
#include "scene/sObj.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (KivoDebugOutput::SetSink([](std::string_view) {}), true);
  (void)quiet;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string kind;
  std::getline(in, kind);
  std::unique_ptr<cObjMiniBase> game = CreateMiniGame(kind);
  if (game == nullptr) {
    return 0;
  }
  std::vector<std::unique_ptr<sObj>> owned;
  Scene level;
  auto object = [&](const std::string& name) -> sObj* {
    for (sObj* o : level) {
      if (o->name == name) {
        return o;
      }
    }
    if (level.size() >= 64) {
      return nullptr;
    }
    // Plain objects, sprites and game sprites, as the kinds look for them.
    const std::int32_t type = level.empty() ? 1 : name.rfind("spr", 0) == 0 ? 3 : 7;
    std::unique_ptr<sObj> made = CreateObjByType(type);
    made->name = name;
    made->typeCode = type;
    level.push_back(made.get());
    owned.push_back(std::move(made));
    return level.back();
  };
  object("Level_1_1_1")->properties.push_back({"type_game", kind});
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name, key, value;
    fields >> name >> key;
    std::getline(fields, value);
    if (sObj* target = name.empty() || key.empty() ? nullptr : object(name)) {
      target->properties.push_back({key, value.empty() ? value : value.substr(1)});
    }
  }
  for (sObj* o : level) {
    o->ApplyProperties();
  }
  Scene hud;
  game->Load(&level, &hud);
  for (const std::string& why : game->refusals) {
    if (why.empty()) {
      __builtin_trap();
    }
  }
  game.reset();
  for (sObj* o : level) {
    o->ReleaseResources();
  }
  return 0;
}
