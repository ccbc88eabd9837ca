// The SDL2 host. Every SDL call that touches windows runs on the thread that started the host
// (the main thread); other threads read the cached cursor state, post wake-ups, and hand their
// frames to the main thread.
#include "platform/host/sdl/SdlHost.h"
#include "platform/host/sdl/SdlPresenter.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace Kivo {

namespace {

// Maps the host interface onto SDL2: window, cursor and audio calls go out to SDL, and SDL's
// events come back through PollEvent, where Translate turns them into HostEvents or drops them.
// Start has to succeed before the rest is used, because it starts SDL and records the main thread.
// A frame presented on that thread is shown at once; one from another thread is kept by the
// window's presenter and drawn when the main thread next polls. Windows and cursors are known by
// ids counted from 1, so 0 stands for none or failure. mLock guards the maps, while the cursor
// position and mouse focus are atomics.
class SdlHost : public Host {
public:
  bool Start() {
    // The hints go in before SDL_Init so that they already hold when SDL sets itself up. With this
    // one off, closing the last window yields a Close event for that window but no Quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The click that brings a window to the front is also delivered as a button event instead of
    // being swallowed.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      return false;
    }
    // PresentFrame and AwaitFrameSlot compare against this id, so Start must run on the thread
    // that will later poll events.
    mMainThread = std::this_thread::get_id();
    mWakeEvent = SDL_RegisterEvents(1);
    // SDL sends SDL_TEXTINPUT only while text input is on; Translate relies on it for Text events.
    SDL_StartTextInput();
    return true;
  }

  const char* Name() const override { return "sdl"; }

  HostDisplayMode DesktopMode() const override {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
      return {1024, 768, 32, 60};
    }
    // Counts storage bits, not colour bits: a format with 4 bytes per pixel gives 32 even if only
    // 24 carry colour. An unknown format gives 0 and falls back to 32, as a refresh rate of 0
    // falls back to 60.
    int bits = SDL_BYTESPERPIXEL(mode.format) * 8;
    return {mode.w, mode.h, bits > 0 ? bits : 32, mode.refresh_rate > 0 ? mode.refresh_rate : 60};
  }

  // Usable bounds of display 0, without areas such as a task bar; if SDL cannot tell, the whole
  // desktop from the origin.
  HostRect WorkArea() const override {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) {
      HostDisplayMode mode = DesktopMode();
      return {0, 0, mode.width, mode.height};
    }
    return {area.x, area.y, area.w, area.h};
  }

  HostWindowId CreateWindow(const HostWindowDesc& desc) override {
    // Created hidden whatever desc.visible says, so the presenter and layout are in place before
    // the window first appears.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!desc.decorated) {
      flags |= SDL_WINDOW_BORDERLESS;
    }
    // SDL gets a size of at least 1 by 1, while win.client below keeps the size that was asked
    // for, even 0.
    SDL_Window* window =
        SDL_CreateWindow(desc.title.c_str(), desc.client.x, desc.client.y, std::max(desc.client.width, 1),
                         std::max(desc.client.height, 1), flags);
    if (window == nullptr) {
      std::fprintf(stderr, "kivo: cannot make a window: %s\n", SDL_GetError());
      return 0;
    }
    std::lock_guard guard(mLock);
    HostWindowId id = mNextWindow++;
    Win& win = mWindows[id];
    win.window = window;
    win.presenter = std::make_unique<SdlPresenter>(window);
    win.client = desc.client;
    UpdateLayout(win);
    // SDL events carry SDL's own window id; this map lets IdOf turn it back into the host's id.
    mBySdlId[SDL_GetWindowID(window)] = id;
    if (desc.visible) {
      SDL_ShowWindow(window);
    }
    return id;
  }

  // Unknown ids are ignored. The order matters: the presenter was built on the SDL window and goes
  // first, and the SDL id must be read while the window still exists.
  void DestroyWindow(HostWindowId id) override {
    std::lock_guard guard(mLock);
    auto it = mWindows.find(id);
    if (it == mWindows.end()) {
      return;
    }
    Win& win = it->second;
    win.presenter.reset();
    mBySdlId.erase(SDL_GetWindowID(win.window));
    SDL_DestroyWindow(win.window);
    mWindows.erase(it);
    if (mMouseFocus == id) {
      mMouseFocus = 0;
    }
  }

  void ShowWindow(HostWindowId id, bool visible) override {
    if (SDL_Window* window = Find(id)) {
      visible ? SDL_ShowWindow(window) : SDL_HideWindow(window);
    }
  }

  void SetWindowTitle(HostWindowId id, const std::string& title) override {
    if (SDL_Window* window = Find(id)) {
      SDL_SetWindowTitle(window, title.c_str());
    }
  }

  // In full screen only the stored rectangle and the layout change; SetWindowFullScreen applies
  // the rectangle to the window when full screen ends.
  void SetWindowClient(HostWindowId id, const HostRect& client) override {
    std::lock_guard guard(mLock);
    auto it = mWindows.find(id);
    if (it == mWindows.end()) {
      return;
    }
    Win& win = it->second;
    win.client = client;
    UpdateLayout(win);
    if (!win.fullScreen) {
      SDL_SetWindowPosition(win.window, client.x, client.y);
      SDL_SetWindowSize(win.window, std::max(client.width, 1), std::max(client.height, 1));
    }
  }

  void SetWindowFullScreen(HostWindowId id, bool fullScreen) override {
    std::lock_guard guard(mLock);
    auto it = mWindows.find(id);
    if (it == mWindows.end()) {
      return;
    }
    it->second.fullScreen = fullScreen;
    UpdateLayout(it->second);
    if (fullScreen) {
      // Without a window manager nothing resizes the window for full screen: cover the desktop first.
      SDL_DisplayMode desktop;
      if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(it->second.window), &desktop) == 0) {
        SDL_SetWindowPosition(it->second.window, 0, 0);
        SDL_SetWindowSize(it->second.window, desktop.w, desktop.h);
      }
    }
    // The desktop keeps its mode; the window covers it and the frames are scaled onto it.
    SDL_SetWindowFullscreen(it->second.window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // The client rectangle survives full screen because Translate ignores moves during it, so the
    // window returns to its old place, or to one set meanwhile by SetWindowClient.
    if (!fullScreen) {
      const HostRect& c = it->second.client;
      SDL_SetWindowPosition(it->second.window, c.x, c.y);
      SDL_SetWindowSize(it->second.window, std::max(c.width, 1), std::max(c.height, 1));
    }
  }

  void MinimizeWindow(HostWindowId id) override {
    if (SDL_Window* window = Find(id)) {
      SDL_MinimizeWindow(window);
    }
  }

  void RestoreWindow(HostWindowId id) override {
    if (SDL_Window* window = Find(id)) {
      SDL_RestoreWindow(window);
    }
  }

  void RaiseWindow(HostWindowId id) override {
    if (SDL_Window* window = Find(id)) {
      SDL_RaiseWindow(window);
    }
  }

  void PresentFrame(HostWindowId id, const HostFrame& frame) override {
    // Pixels take 4 bytes, so a frame 640 wide needs a pitch of at least 2560; a larger pitch
    // means padded rows. Frames that fail the test are dropped silently.
    if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0 || frame.pitch < frame.width * 4) {
      return;
    }
    std::lock_guard guard(mLock);
    auto it = mWindows.find(id);
    if (it == mWindows.end()) {
      return;
    }
    Win& win = it->second;
    if (std::this_thread::get_id() == mMainThread) {
      // This frame is newer than one still waiting from another thread, so the pending draw is
      // cancelled.
      win.renderPending = false;
      win.presenter->Show(frame);
    } else {
      // Keep, flag and wake-up all happen under mLock, so the main thread cannot see the flag
      // before the frame is there. Wake ends a wait in WaitEvent, and the poll that follows draws
      // the frame.
      win.presenter->Keep(frame);
      win.renderPending = true; // the screen belongs to the main thread
      Wake();
    }
  }

  // Sleeps until the presenter's next slot for this window. Other threads return at once, since
  // their frames are only kept and not shown by them.
  void AwaitFrameSlot(HostWindowId id) override {
    if (std::this_thread::get_id() != mMainThread) {
      return;
    }
    SdlPresenter::Clock::time_point slot;
    {
      std::lock_guard guard(mLock);
      auto it = mWindows.find(id);
      if (it == mWindows.end()) {
        return;
      }
      slot = it->second.presenter->NextSlot();
    }
    // Outside the lock: other threads' frames are kept meanwhile.
    if (slot > SdlPresenter::Clock::now()) {
      std::this_thread::sleep_until(slot);
    }
  }

  bool ReadWindowFrame(HostWindowId id, std::vector<std::uint32_t>& pixels, int& width,
                       int& height) override {
    std::lock_guard guard(mLock);
    auto it = mWindows.find(id);
    return it != mWindows.end() && it->second.presenter->Read(pixels, width, height);
  }

  // Draws frames left by other threads first, then takes SDL events until one translates. Events
  // that Translate rejects, wake-ups among them, are used up here without reaching the caller.
  bool PollEvent(HostEvent& event) override {
    RenderPending();
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
      if (Translate(e, event)) {
        return true;
      }
    }
    return false;
  }

  bool WaitEvent(HostEvent& event, int timeoutMs) override {
    if (PollEvent(event)) {
      return true;
    }
    // With a null event SDL leaves what arrived in its queue, so the PollEvent below can fetch it.
    // That poll also draws frames whose wake-up ended the wait. The result can be false before the
    // timeout is over, when only a wake-up or a dropped event came in. Negative timeouts count as
    // 0.
    SDL_WaitEventTimeout(nullptr, std::max(timeoutMs, 0));
    return PollEvent(event);
  }

  // Queues an event of the type registered in Start. Translate has no case for it, so its only
  // effect is to end a wait.
  void Wake() override {
    SDL_Event e{};
    e.type = mWakeEvent;
    SDL_PushEvent(&e);
  }

  void GetCursorPosition(int& x, int& y) override {
    x = mCursorX.load();
    y = mCursorY.load();
  }

  void SetCursorPosition(int x, int y) override {
    SDL_WarpMouseGlobal(x, y);
    // Cached right away, so GetCursorPosition gives the new place without waiting for the motion
    // event.
    mCursorX = x;
    mCursorY = y;
  }

  // Tests only the window that last reported the mouse entering; a point over another window gives
  // 0. The right and bottom edges are exclusive: a client at x 100 with width 640 holds 100 to
  // 739.
  HostWindowId WindowAt(int x, int y) override {
    HostWindowId focus = mMouseFocus.load();
    std::lock_guard guard(mLock);
    auto it = mWindows.find(focus);
    if (it == mWindows.end()) {
      return 0;
    }
    const Win& win = it->second;
    HostRect c = win.client;
    if (win.fullScreen) {
      // The window covers the desktop and positions are in the frames' pixels: the screen is a
      // display mode of the frames' size, whatever the window's own geometry.
      c = HostRect{0, 0, win.client.width, win.client.height};
      if (win.presenter->FrameWidth() > 0 && win.presenter->FrameHeight() > 0) {
        c.width = win.presenter->FrameWidth();
        c.height = win.presenter->FrameHeight();
      }
    }
    return x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height ? focus : 0;
  }

  void CaptureMouse(bool on) override { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

  HostCursorId CreateSystemCursor(HostSystemCursor shape) override {
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (shape) {
    // SDL2 has no up-arrow or help cursor, so both become the plain arrow.
    case HostSystemCursor::Arrow:
    case HostSystemCursor::UpArrow:
    case HostSystemCursor::Help:
      id = SDL_SYSTEM_CURSOR_ARROW;
      break;
    case HostSystemCursor::IBeam:
      id = SDL_SYSTEM_CURSOR_IBEAM;
      break;
    case HostSystemCursor::Wait:
      id = SDL_SYSTEM_CURSOR_WAIT;
      break;
    case HostSystemCursor::Cross:
      id = SDL_SYSTEM_CURSOR_CROSSHAIR;
      break;
    case HostSystemCursor::SizeNWSE:
      id = SDL_SYSTEM_CURSOR_SIZENWSE;
      break;
    case HostSystemCursor::SizeNESW:
      id = SDL_SYSTEM_CURSOR_SIZENESW;
      break;
    case HostSystemCursor::SizeWE:
      id = SDL_SYSTEM_CURSOR_SIZEWE;
      break;
    case HostSystemCursor::SizeNS:
      id = SDL_SYSTEM_CURSOR_SIZENS;
      break;
    case HostSystemCursor::SizeAll:
      id = SDL_SYSTEM_CURSOR_SIZEALL;
      break;
    case HostSystemCursor::No:
      id = SDL_SYSTEM_CURSOR_NO;
      break;
    case HostSystemCursor::Hand:
      id = SDL_SYSTEM_CURSOR_HAND;
      break;
    case HostSystemCursor::AppStarting:
      id = SDL_SYSTEM_CURSOR_WAITARROW;
      break;
    }
    return AddCursor(SDL_CreateSystemCursor(id));
  }

  HostCursorId CreateImageCursor(const HostCursorImage& image) override {
    // A 32 by 32 image needs at least 1024 pixels; surplus ones are ignored. One factor is widened
    // first so the product is not computed in int.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
      return 0;
    }
    // The surface borrows this memory instead of copying it, so the copy must outlive the surface.
    // It also gives SDL the writable pointer it asks for.
    std::vector<std::uint32_t> pixels = image.pixels;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
      return 0;
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
    SDL_FreeSurface(surface);
    return AddCursor(cursor);
  }

  void DestroyCursor(HostCursorId id) override {
    std::lock_guard guard(mLock);
    auto it = mCursors.find(id);
    if (it != mCursors.end()) {
      SDL_FreeCursor(it->second);
      mCursors.erase(it);
    }
  }

  // An unknown id, 0 included, leaves the current cursor as it is.
  void SetCursor(HostCursorId id) override {
    std::lock_guard guard(mLock);
    auto it = mCursors.find(id);
    if (it != mCursors.end()) {
      SDL_SetCursor(it->second);
    }
  }

  void ShowCursor(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

  bool SetClipboardText(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }

  bool GetClipboardText(std::string& text) override {
    char* data = SDL_GetClipboardText();
    if (data == nullptr) {
      return false;
    }
    // SDL hands over an allocated string, which is copied here and must be released with SDL_free.
    // On null the caller's text stays untouched.
    text = data;
    SDL_free(data);
    return true;
  }

  // Builds the button list for the requested set, shows it through SDL and turns the pressed
  // button's id back into an answer. It blocks until the box is closed.
  HostMessageBoxAnswer ShowMessageBox(HostWindowId owner, const std::string& text, const std::string& caption,
                                      HostMessageBoxButtons buttons, HostMessageBoxIcon icon) override {
    using A = HostMessageBoxAnswer;
    std::vector<A> answers;
    switch (buttons) {
    case HostMessageBoxButtons::Ok:
      answers = {A::Ok};
      break;
    case HostMessageBoxButtons::OkCancel:
      answers = {A::Ok, A::Cancel};
      break;
    case HostMessageBoxButtons::AbortRetryIgnore:
      answers = {A::Abort, A::Retry, A::Ignore};
      break;
    case HostMessageBoxButtons::YesNoCancel:
      answers = {A::Yes, A::No, A::Cancel};
      break;
    case HostMessageBoxButtons::YesNo:
      answers = {A::Yes, A::No};
      break;
    case HostMessageBoxButtons::RetryCancel:
      answers = {A::Retry, A::Cancel};
      break;
    }
    // Indexed by the numeric value of HostMessageBoxAnswer, so the order must follow that enum; a
    // new answer there needs a label here.
    static const char* const kLabels[] = {"OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
    A fallback = DefaultMessageBoxAnswer(buttons);
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < answers.size(); ++i) {
      Uint32 flags = 0;
      // Return presses the first button and Escape the default answer. When both are the same
      // button, it carries both flags.
      if (i == 0) {
        flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      }
      if (answers[i] == fallback) {
        flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      }
      // The answer's own number serves as the button id, which is why the result can be cast
      // straight back at the end.
      data.push_back({flags, static_cast<int>(answers[i]), kLabels[static_cast<int>(answers[i])]});
    }
    SDL_MessageBoxData box{};
    box.flags = icon == HostMessageBoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                : icon == HostMessageBoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                      : SDL_MESSAGEBOX_INFORMATION;
    box.flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = Find(owner);
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    // SDL leaves -1 when the box is closed without a button. That case and a failed box both print
    // the text to stderr and give the default answer.
    if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0) {
      std::fprintf(stderr, "kivo: message box [%s] %s\n", caption.c_str(), text.c_str());
      return fallback;
    }
    return static_cast<A>(pressed);
  }

  bool OpenAudio(const HostAudioSpec& format, HostAudioCallback callback) override {
    // Closing first stops the old device's callback before mAudioCallback is replaced. It also
    // means that a failed open leaves no audio running.
    CloseAudio();
    if (!callback || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      return false;
    }
    mAudioCallback = std::move(callback);
    SDL_AudioSpec want{};
    want.freq = format.sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = 1024;
    // SDL calls this on its audio thread. The buffer is zeroed first so that samples the callback
    // does not write are silence. A frame is one 16-bit sample per channel: 4096 bytes in stereo
    // are 4096 / (2 * 2) = 1024 frames.
    want.callback = [](void* self, Uint8* stream, int bytes) {
      auto* host = static_cast<SdlHost*>(self);
      std::memset(stream, 0, static_cast<std::size_t>(bytes));
      int frames = bytes / (2 * host->mAudioChannels);
      host->mAudioCallback(reinterpret_cast<std::int16_t*>(stream), frames);
    };
    want.userdata = this;
    SDL_AudioSpec have{};
    // Set before the device is opened, because the audio callback divides by it.
    mAudioChannels = format.channels;
    // Allowing no changes makes SDL convert to the requested format if the hardware differs, so
    // `have` need not be checked. The device starts paused; sound begins with PauseAudio(false).
    mAudioDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (mAudioDevice == 0) {
      mAudioCallback = nullptr;
      return false;
    }
    return true;
  }

  void PauseAudio(bool paused) override {
    if (mAudioDevice != 0) {
      SDL_PauseAudioDevice(mAudioDevice, paused ? 1 : 0);
    }
  }

  void CloseAudio() override {
    if (mAudioDevice != 0) {
      // Must come before the callback is cleared: once this returns, SDL no longer calls into it.
      SDL_CloseAudioDevice(mAudioDevice);
      mAudioDevice = 0;
    }
    mAudioCallback = nullptr;
  }

private:
  // Per-window state, guarded by mLock. `client` is the windowed rectangle even during full
  // screen, and mouseX and mouseY hold the last position after mapping, for wheel events.
  struct Win {
    SDL_Window* window = nullptr;
    std::unique_ptr<SdlPresenter> presenter;
    HostRect client;
    bool fullScreen = false;
    bool renderPending = false;
    int mouseX = 0;
    int mouseY = 0;
  };

  // The lock is released on return, so the pointer holds only until DestroyWindow; callers use it
  // on the main thread, where windows are also destroyed.
  SDL_Window* Find(HostWindowId id) {
    std::lock_guard guard(mLock);
    auto it = mWindows.find(id);
    return it == mWindows.end() ? nullptr : it->second.window;
  }

  HostWindowId IdOf(Uint32 sdlId) {
    std::lock_guard guard(mLock);
    auto it = mBySdlId.find(sdlId);
    return it == mBySdlId.end() ? 0 : it->second;
  }

  // Takes over the SDL cursor and gives it an id; a null from a failed creation becomes 0.
  // DestroyCursor frees it.
  HostCursorId AddCursor(SDL_Cursor* cursor) {
    if (cursor == nullptr) {
      return 0;
    }
    std::lock_guard guard(mLock);
    HostCursorId id = mNextCursor++;
    mCursors[id] = cursor;
    return id;
  }

  // Caller holds mLock; before the window changes size or mode. Full screen shows the frames as
  // the display mode they were made for, letterboxed on the desktop; mouse positions come back in
  // their pixels.
  void UpdateLayout(Win& win) {
    win.presenter->SetLayout(win.fullScreen, win.client.width, win.client.height);
  }

  // Caller holds mLock; main thread only.
  void Render(Win& win) {
    win.renderPending = false;
    win.presenter->ShowKept();
  }

  // One flag per window means that several frames kept between two polls cause a single draw.
  void RenderPending() {
    std::lock_guard guard(mLock);
    for (auto& [id, win] : mWindows) {
      if (win.renderPending) {
        Render(win);
      }
    }
  }

  void MapMouse(HostEvent& event) {
    std::lock_guard guard(mLock);
    auto it = mWindows.find(event.window);
    if (it != mWindows.end()) {
      it->second.presenter->MapMouse(event.x, event.y);
    }
  }

  // For a 640 by 480 frame, x of -1 or 640 is outside and 639 is inside. Before the first frame
  // there is no size to test, so nothing counts as outside.
  bool OutsideFullScreenFrame(HostWindowId id, int x, int y) {
    std::lock_guard guard(mLock);
    auto it = mWindows.find(id);
    if (it == mWindows.end() || !it->second.fullScreen) {
      return false;
    }
    const SdlPresenter& presenter = *it->second.presenter;
    return presenter.FrameWidth() > 0 && presenter.FrameHeight() > 0 &&
           (x < 0 || y < 0 || x >= presenter.FrameWidth() || y >= presenter.FrameHeight());
  }

  // Takes mapped coordinates and caches the desktop position: with the client at (100, 50), a
  // mouse at (20, 30) gives (120, 80). In full screen the frame's corner is the origin, so it
  // stays (20, 30).
  void NoteMouse(HostWindowId id, int x, int y) {
    std::lock_guard guard(mLock);
    auto it = mWindows.find(id);
    if (it == mWindows.end()) {
      return;
    }
    it->second.mouseX = x;
    it->second.mouseY = y;
    const HostRect& c = it->second.client;
    mCursorX = (it->second.fullScreen ? 0 : c.x) + x;
    mCursorY = (it->second.fullScreen ? 0 : c.y) + y;
  }

  // Fills `event` and returns true if the caller should see it. False means dropped, or used only
  // to update state here, such as the mouse focus.
  bool Translate(const SDL_Event& e, HostEvent& event) {
    event = HostEvent{};
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      bool extended = false;
      int vk = SdlKeyToVirtualKey(e.key.keysym.scancode, e.key.keysym.sym, extended);
      // Keys without a virtual key code are dropped; typed characters arrive separately as Text
      // events.
      if (vk == 0) {
        return false;
      }
      event.type = e.type == SDL_KEYDOWN ? HostEventType::KeyDown : HostEventType::KeyUp;
      event.window = IdOf(e.key.windowID);
      event.virtualKey = vk;
      event.extended = extended;
      event.repeat = e.key.repeat != 0;
      return true;
    }
    case SDL_TEXTINPUT:
      event.type = HostEventType::Text;
      event.window = IdOf(e.text.windowID);
      event.text = e.text.text;
      return true;
    case SDL_MOUSEMOTION:
      event.type = HostEventType::MouseMove;
      event.window = IdOf(e.motion.windowID);
      event.x = e.motion.x;
      event.y = e.motion.y;
      MapMouse(event);
      NoteMouse(event.window, event.x, event.y);
      // Full screen, the bars beside letterboxed frames lie outside the screen the frames make:
      // there the pointer moves nothing, and the program sees it outside its window.
      if (e.motion.state == 0 && OutsideFullScreenFrame(event.window, event.x, event.y)) {
        return false;
      }
      return event.window != 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT &&
          e.button.button != SDL_BUTTON_MIDDLE) {
        return false;
      }
      event.type =
          e.type == SDL_MOUSEBUTTONDOWN ? HostEventType::MouseButtonDown : HostEventType::MouseButtonUp;
      event.window = IdOf(e.button.windowID);
      event.button = e.button.button == SDL_BUTTON_LEFT    ? HostMouseButton::Left
                     : e.button.button == SDL_BUTTON_RIGHT ? HostMouseButton::Right
                                                           : HostMouseButton::Middle;
      event.x = e.button.x;
      event.y = e.button.y;
      MapMouse(event);
      NoteMouse(event.window, event.x, event.y);
      return event.window != 0;
    case SDL_MOUSEWHEEL: {
      event.type = HostEventType::MouseWheel;
      event.window = IdOf(e.wheel.windowID);
      // A flipped direction means that the system reversed the values; negating restores the usual
      // sign. One notch is 120, so y = -2 when flipped gives 240.
      int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      event.wheel = notches * 120;
      std::lock_guard guard(mLock);
      auto it = mWindows.find(event.window);
      if (it == mWindows.end() || event.wheel == 0) {
        return false;
      }
      // The position comes from the last motion or button event in this window, already in frame
      // pixels.
      event.x = it->second.mouseX;
      event.y = it->second.mouseY;
      return true;
    }
    case SDL_WINDOWEVENT:
      event.window = IdOf(e.window.windowID);
      if (event.window == 0) {
        return false;
      }
      switch (e.window.event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        event.type = HostEventType::FocusGained;
        return true;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        event.type = HostEventType::FocusLost;
        return true;
      case SDL_WINDOWEVENT_MINIMIZED:
        event.type = HostEventType::Minimized;
        return true;
      case SDL_WINDOWEVENT_RESTORED:
        event.type = HostEventType::Restored;
        return true;
      case SDL_WINDOWEVENT_CLOSE:
        event.type = HostEventType::Close;
        return true;
      case SDL_WINDOWEVENT_ENTER:
        mMouseFocus = event.window;
        return false;
      case SDL_WINDOWEVENT_LEAVE:
        // If the enter event of the next window came before this leave, the focus already belongs
        // to that window and must stay.
        if (mMouseFocus == event.window) {
          mMouseFocus = 0;
        }
        return false;
      case SDL_WINDOWEVENT_EXPOSED: {
        std::lock_guard guard(mLock);
        auto it = mWindows.find(event.window);
        if (it != mWindows.end()) {
          // The window's content may be lost, so the kept frame is drawn again before the program
          // hears of it.
          Render(it->second);
        }
        event.type = HostEventType::Exposed;
        return true;
      }
      case SDL_WINDOWEVENT_MOVED: {
        std::lock_guard guard(mLock);
        auto it = mWindows.find(event.window);
        // Moves in full screen come from covering the desktop; storing them would lose the
        // position to return to.
        if (it == mWindows.end() || it->second.fullScreen) {
          return false;
        }
        it->second.client.x = e.window.data1;
        it->second.client.y = e.window.data2;
        event.type = HostEventType::Moved;
        event.x = e.window.data1;
        event.y = e.window.data2;
        return true;
      }
      default:
        return false;
      }
    case SDL_QUIT:
      event.type = HostEventType::Quit;
      return true;
    default:
      return false;
    }
  }

  // Guards the window and cursor maps and the state in each Win, since other threads may present
  // or read frames while the main thread handles events.
  std::recursive_mutex mLock;
  std::thread::id mMainThread;
  Uint32 mWakeEvent = 0;
  std::map<HostWindowId, Win> mWindows;
  std::map<Uint32, HostWindowId> mBySdlId;
  HostWindowId mNextWindow = 1;
  std::map<HostCursorId, SDL_Cursor*> mCursors;
  HostCursorId mNextCursor = 1;
  std::atomic<int> mCursorX{0};
  std::atomic<int> mCursorY{0};
  // The window the mouse is in, or 0; set by enter and leave events and read by WindowAt.
  std::atomic<HostWindowId> mMouseFocus{0};
  SDL_AudioDeviceID mAudioDevice = 0;
  int mAudioChannels = 2;
  HostAudioCallback mAudioCallback;
};

} // namespace

// Gives null when SDL's video cannot start. Call it on the thread that will own the windows and
// poll events.
std::unique_ptr<Host> CreateSdlHost() {
  auto host = std::make_unique<SdlHost>();
  if (!host->Start()) {
    return nullptr;
  }
  return host;
}

} // namespace Kivo
