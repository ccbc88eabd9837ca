/*
 * Drives an application on the headless host for tests: injected host events are pumped through
 * the window messages and the application's own queue, and reach the scene objects through one
 * widget. SetUp has to run first, since it sets up virtual time, the data folder and Direct3D;
 * Load then fills the scene that the widget shares by pointer, and TearDown undoes the
 * process-wide settings. Listener callbacks gather as text lines in the log. Drawing is checked
 * from what Frame leaves behind, the recorded quads and the pixels read back.
 */
#include "UiFixture.h"

#include "../scene/ArchiveFixture.h"
#include "framework/WidgetManager.h"
#include "game/ResourceIds.h"
#include "platform/d3d7/D3DTestHooks.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/Host.h"
#include "platform/win32/kernel/Clock.h"
#include "platform/win32/user/TextEncoding.h"
#include "platform/win32/user/WindowHost.h"
#include "platform/win32/Windows.h"
#include "render/DDInterface.h"
#include "render/Graphics.h"
#include "render/ImageFont.h"
#include "render/Vertex3D.h"
#include "resources/ImageLib.h"
#include "scene/DataArchive.h"
#include "scene/sObj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// GetHost is called for its side effect, its result being unused. Abort ends the whole run if no
// headless host is active, because there would be nothing to inject events into.
Kivo::HeadlessHost& Headless() {
  Kivo::GetHost();
  Kivo::HeadlessHost* host = Kivo::HeadlessHost::Active();
  if (host == nullptr) {
    std::abort();
  }
  return *host;
}

constexpr ResourceId kTestFontId = 4; // FONT_TEXT

// Three fixed decimals let a test compare whole log lines exactly: 0.5 becomes "0.500".
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
  return text;
}

} // namespace

void EventLog::OnButtonPressed(std::string buttonName) {
  events.push_back("button " + buttonName);
}

void EventLog::OnCheckChanged(std::string checkName, int checked) {
  events.push_back("check " + checkName + " " + std::to_string(checked));
}

void EventLog::OnValueChanged(std::string progressName, float value) {
  events.push_back("value " + progressName + " " + Number(value));
}

void EventLog::OnListItem(std::string listName, std::string itemText) {
  events.push_back("list " + listName + " " + itemText);
}

void EventLog::OnSlideBarItem(std::string slideBarName, std::string itemName, int how) {
  events.push_back("slide " + slideBarName + " " + itemName + " " + std::to_string(how));
}

// The swap leaves the log empty, so the next call returns just the events that came after this
// one.
std::vector<std::string> EventLog::Take() {
  std::vector<std::string> taken;
  taken.swap(events);
  return taken;
}

// Null for an unset scene, an empty one, or a first object without a focus child; callers may
// therefore receive input before Load has filled the scene.
sObj* SceneWidget::FocusChild() const {
  return scene != nullptr && !scene->empty() ? (*scene)[0]->focusChild : nullptr;
}

// The counter rises before the loop, so the objects' first update is given 1, and all objects of
// one round see the same number.
void SceneWidget::Update() {
  Widget::Update();
  ++updates;
  if (scene != nullptr) {
    for (sObj* object : *scene) {
      object->Update(updates);
    }
  }
}

// The fill covers the whole widget, so nothing of an earlier frame shows between the objects.
// These are drawn in scene order, later ones on top.
void SceneWidget::Draw(Kivo::Graphics* g) {
  g->SetColor(Kivo::Color(0, 0, 1));
  g->FillRect(0, 0, mWidth, mHeight);
  if (scene != nullptr) {
    for (sObj* object : *scene) {
      object->Draw(g);
    }
  }
}

void SceneWidget::OnMouseMove(int x, int y) {
  if (scene == nullptr) {
    return;
  }
  for (sObj* object : *scene) {
    object->OnMouseMove(x, y);
    object->TrackMouseLeave(x, y);
  }
}

void SceneWidget::OnMouseDrag(int x, int y) {
  OnMouseMove(x, y);
}

void SceneWidget::OnMouseDownCode(int x, int y, int clickCode) {
  if (sObj* focus = FocusChild(); focus != nullptr) {
    focus->OnMouseDown(x, y, clickCode);
  }
}

// The focus child is looked up again here, so if a move between press and release changes it, the
// release goes to the new one.
void SceneWidget::OnMouseUpCode(int x, int y, int clickCode) {
  Widget::OnMouseUpCode(x, y, clickCode);
  if (sObj* focus = FocusChild(); focus != nullptr) {
    focus->OnMouseUp(x, y, clickCode);
  }
}

// The widget callback carries no position, so the object gets 0, 0 and cannot tell from the
// arguments where the pointer is.
void SceneWidget::OnMouseWheel(int delta) {
  if (sObj* focus = FocusChild(); focus != nullptr) {
    focus->OnMouseWheel(0, 0, delta);
  }
}

void SceneWidget::OnKeyDown(int key) {
  if (scene != nullptr) {
    for (sObj* object : *scene) {
      object->OnKeyDown(key);
    }
  }
}

void SceneWidget::OnKeyUp(int key) {
  if (scene != nullptr) {
    for (sObj* object : *scene) {
      object->OnKeyUp(key);
    }
  }
}

void SceneWidget::OnKeyChar(char character) {
  if (scene != nullptr) {
    for (sObj* object : *scene) {
      object->OnKeyChar(character);
    }
  }
}

UiApp::App::App() {
  // The 800 by 600 size recurs in SetUp's widget, in the root quad that Load writes and in the
  // half-size offsets of Frame; these must change together.
  width = 800;
  height = 600;
  productName = "SceneKindsTest";
  commandLineRead = true;
}

void UiApp::SetUp() {
  Headless().SetDesktopMode({1024, 768, 32, 60});
  // With virtual time, Press and DoubleClick set the gap between clicks by advancing the clock,
  // without sleeping.
  KivoClock::UseVirtualTime(100000);
  previousFolder = std::filesystem::current_path();
  // HOME must be set, as the path is built straight from getenv. The test's name gives the folder,
  // which TearDown deletes with all its contents.
  folder = std::filesystem::path(std::getenv("HOME")) /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::create_directories(folder / "data" / "images");

  app.InitApp();
  ASSERT_TRUE(app.initialized);
  // The application starts in its own folder; the data lies in the test's.
  std::filesystem::current_path(folder);
  // The quads of the kinds are drawn only by Direct3D.
  app.SetHardware3D(true, true);
  ASSERT_TRUE(app.IsHardware3DOn());
  // Drops what start-up queued, so that it cannot mix with the test's own input.
  app.messageQueue.clear();

  // The game's texts, and so what the player types, are in the Cyrillic code page.
  ASSERT_TRUE(Kivo::User::SetTypedTextCodePage(1251));
  font = MakeBlockFont();
  BindFontId(kTestFontId, font.get());
  widget.Resize(0, 0, 800, 600);
  // The widget keeps a pointer to the fixture's scene, still empty here; Load fills it later
  // without attaching the widget again.
  widget.scene = &scene;
  app.widgetManager->AddWidget(&widget);
  app.widgetManager->SetFocus(&widget);
  Pump();
}

// The order matters: the widget leaves the manager before the objects it points to are deleted,
// and the font id is unbound before the fixture's font is destroyed. Code page, clock and current
// folder are process-wide and would otherwise carry over into the next test. The folder is left
// before it is removed, and the error code keeps a failed removal from throwing.
void UiApp::TearDown() {
  app.widgetManager->RemoveWidget(&widget);
  DeleteScene(scene);
  CloseDataArchive();
  gResourceRecords.clear();
  BindFontId(kTestFontId, nullptr);
  Kivo::User::SetTypedTextCodePage(1252);
  app.ShutdownApp();
  KivoClock::UseRealTime();
  std::filesystem::current_path(previousFolder);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// The given objects are wrapped in a root that covers the window, and a resource entry is appended
// for each picture. A picture must be at least as wide as its number of columns, or the column
// width becomes zero and the division by it fails. A failed assertion returns from here but does
// not stop the calling test.
void UiApp::Load(const std::string& objects, const std::vector<Picture>& pictures) {
  std::string description =
      "layout ui\nobject root object\n  quad 0 0 800 0 800 600 0 600\n" + objects + "end\n";
  for (const Picture& picture : pictures) {
    std::unique_ptr<ImageLib::Image> image = ImageLib::CreateImage(picture.width, picture.height);
    const int columnWidth = picture.width / picture.columns;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        // The cap puts left-over pixels into the last column: a width of 10 with 3 columns gives a
        // column width of 3, so x = 9 yields 3 and is cut to 2.
        const std::size_t column = static_cast<std::size_t>(std::min(x / columnWidth, picture.columns - 1));
        image->GetBits()[y * picture.width + x] = 0xFF000000u | picture.columnColours.at(column);
      }
    }
    ASSERT_TRUE(
        ImageLib::SavePngImage((folder / "data" / "images" / (picture.key + ".png")).string(), *image));
    description += "resource\n  prop key " + picture.key + "\n  prop path data\\images\\" + picture.key +
                   ".png\n  prop preload 0\n  prop column " + std::to_string(picture.columns) +
                   "\n  prop row 1\nend\n";
  }
  const std::vector<std::uint8_t> bytes = CompileDescription(description);
  {
    // The inner block closes the stream, so the bytes are written out before the archive is
    // opened.
    std::ofstream out(folder / "data" / "data.dtm", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_TRUE(OpenDataArchive());
  ASSERT_TRUE(LoadScene("ui", scene));
  for (sObj* object : scene) {
    object->SetListener(&log);
  }
}

sObj* UiApp::Find(const std::string& name) const {
  return FindObject(scene, name);
}

// Window messages go first because dispatching them can fill the application's queue, which is
// then drained until empty.
void UiApp::Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  while (!app.messageQueue.empty()) {
    app.ProcessQueuedMessage();
  }
}

namespace {

Kivo::HostEvent MouseEvent(HWND hwnd, Kivo::HostEventType type, int x, int y, int button) {
  Kivo::HostEvent e;
  e.type = type;
  e.window = Kivo::HostWindowOf(hwnd);
  e.x = x;
  e.y = y;
  // Any number other than 2 or 3 means left, so the 1 passed for moves and the wheel is just
  // filler.
  e.button = button == 2   ? Kivo::HostMouseButton::Right
             : button == 3 ? Kivo::HostMouseButton::Middle
                           : Kivo::HostMouseButton::Left;
  return e;
}

} // namespace

void UiApp::Move(int x, int y) {
  Headless().InjectEvent(MouseEvent(app.hwnd, Kivo::HostEventType::MouseMove, x, y, 1));
  Pump();
}

void UiApp::Press(int x, int y, int button) {
  // Far enough from the last press that it never pairs into a double click.
  KivoClock::Advance(2000);
  Headless().InjectEvent(MouseEvent(app.hwnd, Kivo::HostEventType::MouseButtonDown, x, y, button));
  Pump();
}

void UiApp::Release(int x, int y, int button) {
  Headless().InjectEvent(MouseEvent(app.hwnd, Kivo::HostEventType::MouseButtonUp, x, y, button));
  Pump();
}

void UiApp::Click(int x, int y, int button) {
  Press(x, y, button);
  Release(x, y, button);
}

void UiApp::DoubleClick(int x, int y) {
  Click(x, y);
  // The second press bypasses Press, whose advance of 2000 would keep the two clicks apart.
  KivoClock::Advance(50);
  Headless().InjectEvent(MouseEvent(app.hwnd, Kivo::HostEventType::MouseButtonDown, x, y, 1));
  Pump();
  Release(x, y);
}

void UiApp::Wheel(int x, int y, int notches) {
  Kivo::HostEvent e = MouseEvent(app.hwnd, Kivo::HostEventType::MouseWheel, x, y, 1);
  // One notch is 120 units, as in Windows wheel messages: -2 notches give -240.
  e.wheel = notches * 120;
  Headless().InjectEvent(e);
  Pump();
}

void UiApp::Key(int virtualKey) {
  Kivo::HostEvent e;
  e.type = Kivo::HostEventType::KeyDown;
  e.window = Kivo::HostWindowOf(app.hwnd);
  e.virtualKey = virtualKey;
  Headless().InjectEvent(e);
  e.type = Kivo::HostEventType::KeyUp;
  Headless().InjectEvent(e);
  Pump();
}

void UiApp::Type(const std::string& utf8) {
  Kivo::HostEvent e;
  e.type = Kivo::HostEventType::Text;
  e.window = Kivo::HostWindowOf(app.hwnd);
  e.text = utf8;
  Headless().InjectEvent(e);
  Pump();
}

void UiApp::RunUpdates(int count) {
  for (int i = 0; i < count; ++i) {
    app.UpdateOnce();
  }
}

void UiApp::Frame() {
  // Both flags are set so that the drawing pass does not skip the widget when nothing has changed
  // since the last frame.
  widget.mDirty = true;
  app.widgetManager->mDirty = true;
  D3D7Test::ClearCalls();
  D3D7Test::SetRecording(true);
  app.widgetManager->DrawDirtyWidgets();
  D3D7Test::SetRecording(false);
  quads.clear();
  for (const D3D7Test::Call& call : D3D7Test::Calls()) {
    // Untransformed vertices of the 3D group: x, y up from the centre, z, colour, u, v, two more.
    if (call.name != "DrawPrimitive" || call.args.size() < 2 || call.args[1] != Kivo::kD3DVertexFormat) {
      continue;
    }
    // The box starts inside out, so the first vertex replaces every bound.
    DrawnQuad q{1e9f, 1e9f, -1e9f, -1e9f, 1e9f, -1e9f, 0};
    // The colour is a packed 32-bit value in a float slot; copying its bytes keeps the bits, where
    // a numeric conversion would change them. The first vertex stands for the whole quad.
    std::memcpy(&q.colour, &call.vertices[3], sizeof q.colour);
    for (std::size_t i = 0; i + 7 < call.vertices.size(); i += 8) {
      // The origin moves from the centre to the top left and y is flipped, with half a pixel taken
      // into account: vertex (-200.5, 99.5) becomes (200, 200).
      const float x = call.vertices[i] + 400.5f;
      const float y = 299.5f - call.vertices[i + 1];
      q.left = std::min(q.left, x);
      q.right = std::max(q.right, x);
      q.top = std::min(q.top, y);
      q.bottom = std::max(q.bottom, y);
      q.uLeft = std::min(q.uLeft, call.vertices[i + 4]);
      q.uRight = std::max(q.uRight, call.vertices[i + 4]);
    }
    quads.push_back(q);
  }
  ASSERT_TRUE(app.display->Redraw(nullptr));
  ASSERT_TRUE(Kivo::ReadWindowFrame(app.hwnd, frame, frameWidth, frameHeight));
}

std::vector<DrawnQuad> UiApp::QuadsAt(float left, float top, float right, float bottom) const {
  std::vector<DrawnQuad> found;
  for (const DrawnQuad& q : quads) {
    if (std::abs(q.left - left) <= 1 && std::abs(q.top - top) <= 1 && std::abs(q.right - right) <= 1 &&
        std::abs(q.bottom - bottom) <= 1) {
      found.push_back(q);
    }
  }
  return found;
}

// Texture coordinates are fractions of a texture whose width is rounded up to a power of two, not
// of the picture. For 48 pixels in 3 columns the texture is 64 wide; a quad from 0.25 to 0.5 has
// its middle at 24, and 24 / 16 = 1.5 gives column 2.
int UiApp::ColumnShown(const DrawnQuad& quad, int width, int columns) {
  int texture = 1;
  while (texture < width) {
    texture *= 2;
  }
  const float middle = (quad.uLeft + quad.uRight) / 2.0f * static_cast<float>(texture);
  return static_cast<int>(middle / (static_cast<float>(width) / static_cast<float>(columns))) + 1;
}

// Points outside the frame read as 0, the same as black, and so does every point before the first
// Frame. The mask drops the top byte, so colours compare as 0xRRGGBB.
std::uint32_t UiApp::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= frameWidth || y >= frameHeight) {
    return 0;
  }
  return frame[static_cast<std::size_t>(y) * static_cast<std::size_t>(frameWidth) +
               static_cast<std::size_t>(x)] &
         0xFFFFFFu;
}

int UiApp::Count(int x, int y, int width, int height, std::uint32_t rgb) const {
  int n = 0;
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) {
      const std::uint32_t p = At(column, row);
      bool near = true;
      // Red, green and blue are compared separately, each allowed to differ by 6: 0x46C03A still
      // matches 0x40C040, while 0x47C040 does not.
      for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF);
        near = near && d >= -6 && d <= 6;
      }
      n += near;
    }
  }
  return n;
}
