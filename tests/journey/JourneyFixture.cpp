#include "JourneyFixture.h"

#include "framework/WidgetManager.h"
#include "game/CFade.h"
#include "scene/PlayerProfiles.h"
#include "SceneDescription.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Two clickable places; "card0" is what a tutorial may frame, and "list_panel" stands where the
// demo's own tutorial frames the list of its first level. The kind is the end-to-end test's.
const char* const kTestLevel = R"(
layout Level_1_1_1
object Level_1_1_1 object
  quad 0 0 680 0 680 600 0 600
  prop type_game journey_kind
  object card0 object
    quad 100 300 200 300 200 400 100 400
  end
  object card1 object
    quad 500 300 600 300 600 400 500 400
  end
  object list_panel object
    quad 572 130 678 130 678 530 572 530
  end
end
)";

} // namespace

TestLevel::TestLevel(const std::string& layoutName) : CBaseMenu(layoutName) {
  tutor = std::make_unique<Kivo::CMenuTutor>("mnTutor");
  // Start runs the script up to its first wait, and script lines look up level objects by name, so
  // the scene has to be attached first.
  tutor->AttachToLevel(&scene);
  tutor->Start();
}

void TestLevel::Update() {
  CBaseMenu::Update();
  tutor->Update();
  // The tutorial is updated first, so a hold that it ends in this update no longer stops the game
  // step.
  if (!tutor->IsInputBlocked()) {
    ++gameSteps;
  }
}

void TestLevel::Draw(Kivo::Graphics* g) {
  CBaseMenu::Draw(g);
  Kivo::DrawSceneObjects(g, tutor->scene);
}

void TestLevel::OnMouseDownCode(int x, int y, int clickCode) {
  if (tutor->FilterMouseDown(x, y, clickCode)) {
    pressesTaken.push_back(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(clickCode));
  }
}

void Journey::SetUp() {
  GameRun::SetUp();
  AddTestLevel();
  Kivo::GameApp::RegisterLevelScreen(
      [](Kivo::GameApp&, const std::string& name) -> Kivo::CBaseMenu* { return new TestLevel(name); });
}

void Journey::TearDown() {
  GameRun::TearDown();
  Kivo::GameApp::RegisterLevelScreen(nullptr);
}

void Journey::WriteData(const std::string& relative, const std::string& text) {
  const std::filesystem::path path = data / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

void Journey::RemoveData(const std::string& relative) {
  std::filesystem::remove(data / relative);
}

void Journey::AddTestLevel() {
  const std::filesystem::path archive = data / "data" / "data.dtm";
  std::ifstream in(archive, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  in.close();
  std::string text;
  std::string error;
  ASSERT_TRUE(scenec::DumpArchive(bytes.data(), bytes.size(), text, error)) << error;
  // The demo's own levels make way: the test level is the only one of its place.
  for (std::size_t own = text.find("layout Level_"); own != std::string::npos;
       own = text.find("layout Level_")) {
    std::size_t end = text.find("\nlayout ", own + 1);
    const std::size_t resources = text.find("\nresource", own + 1);
    // npos is the largest size_t, so min picks whichever block start was found; npos from both
    // means the level runs to the end of the text.
    end = std::min(end, resources);
    // The extra one takes the newline as well: with own 100 and end 180, 81 characters go and the
    // next block starts at 100, at the head of a line.
    text.erase(own, end == std::string::npos ? std::string::npos : end + 1 - own);
  }
  scenec::SceneDescription description;
  std::vector<std::string> errors;
  ASSERT_TRUE(scenec::ParseDescription(text + kTestLevel, "test", description, errors)) << errors.front();
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(scenec::WriteArchive(description, out, errors)) << errors.front();
  std::ofstream(archive, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

void Journey::ToMainMenu() {
  GameRun::ToMainMenu("Bo", true);
}

TestLevel* Journey::Level() const {
  return dynamic_cast<TestLevel*>(app->ScreenAt(Kivo::kScreenLevel));
}
