// The screenshot key on the game's running main menu: with the developer keys off it saves
// nothing; with them on (Ctrl+Alt+D) it writes a PNG into the pictures folder whose pixels are
// those of the frame the window shows.
#include "GameFixture.h"

#include "framework/WidgetManager.h"
#include "game/CFade.h"
#include "game/DialogIds.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/win32/user/WindowHost.h"
#include "resources/ImageLib.h"
#include "scene/PlayerProfiles.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>

namespace {

class MenuScreenshot : public GameRun {
protected:
  // Past the splash and the loading screen, with a player added as the name dialog would, in a
  // window, at rest.
  void ToMainMenu() {
    Start();
    app->FadeToScreen(Kivo::kScreenLoading, Kivo::kScreenSplash, 0);
    StepUntilIdle();
    StepUntilLoaded();
    ASSERT_TRUE(AddProfile("Anna"));
    Click(50, 560); // away from the menu's buttons
    StepUntilIdle();
    ASSERT_EQ(ShownScreen(), Kivo::kScreenMainMenu);
    app->SetWindowed(true);
    // The game's cursor is laid over the frame only when it is presented; the screenshot is the
    // frame as drawn, so the system cursor leaves the shown frame alike.
    app->EnableCustomCursors(false);
    Step(30);
    ASSERT_TRUE(app->windowed);
    ASSERT_EQ(app->GetDialog(Kivo::kDialogName), nullptr) << "a player is asked no name";
  }

  // Presses the key with the modifiers held, as the keyboard sends them.
  void Chord(int key, std::initializer_list<int> modifiers) {
    for (int modifier : modifiers) {
      KeyEvent(Kivo::HostEventType::KeyDown, modifier);
    }
    Key(key);
    for (int modifier : modifiers) {
      KeyEvent(Kivo::HostEventType::KeyUp, modifier);
    }
  }

  void KeyEvent(Kivo::HostEventType type, int virtualKey) {
    Kivo::HostEvent e;
    e.type = type;
    e.window = Kivo::HostWindowOf(app->hwnd);
    e.virtualKey = virtualKey;
    Kivo::HeadlessHost::Active()->InjectEvent(e);
    Pump();
  }

  std::filesystem::path Shots() const {
    return std::filesystem::path(std::getenv("HOME")) / "Pictures" / app->productName / "_screenshots";
  }
};

TEST_F(MenuScreenshot, F11SavesTheShownFrameOnlyWithTheDeveloperKeysOn) {
  ToMainMenu();
  std::filesystem::remove_all(Shots());

  Key(VK_F11);
  EXPECT_FALSE(app->developerKeysEnabled);
  EXPECT_FALSE(std::filesystem::exists(Shots())) << "off, the key saves nothing";

  Chord('D', {VK_CONTROL, VK_MENU});
  ASSERT_TRUE(app->developerKeysEnabled);
  Frame();
  ASSERT_EQ(frameWidth, app->width);
  ASSERT_EQ(frameHeight, app->height);
  EXPECT_GT(Brightness(0, 0, 800, 600), 10.0) << "the menu shows";
  Key(VK_F11);

  std::unique_ptr<ImageLib::Image> png = ImageLib::LoadPngImage((Shots() / "image1.png").string());
  ASSERT_NE(png, nullptr);
  ASSERT_EQ(png->GetWidth(), frameWidth);
  ASSERT_EQ(png->GetHeight(), frameHeight);
  int different = 0;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    const std::uint32_t p = png->GetBits()[i];
    different += (p >> 24) != 0xFF || (p & 0xFFFFFFu) != (frame[i] & 0xFFFFFFu);
  }
  EXPECT_EQ(different, 0);

  Chord('D', {VK_CONTROL, VK_MENU});
  EXPECT_FALSE(app->developerKeysEnabled);
  Key(VK_F11);
  EXPECT_FALSE(std::filesystem::exists(Shots() / "image2.png")) << "off again, nothing more is saved";
}

} // namespace
