// The host without a window: a fake desktop, a memory screen per window that tests read, input
// that tests inject, message boxes answered from a script and printed to stderr, and audio that
// is pulled by hand or consumed at real-time speed with no device.
#pragma once

#include "platform/host/Host.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace Kivo {

class HeadlessHost : public Host {
public:
  struct Window {
    HostWindowDesc desc;
    bool visible = false;
    bool fullScreen = false;
    bool minimized = false;
    std::vector<std::uint32_t> frame; // last presented frame, packed rows
    int frameWidth = 0;
    int frameHeight = 0;
    int frameCount = 0;
    const void* frameSource = nullptr; // who made the last frame
  };

  struct ShownMessageBox {
    std::string text;
    std::string caption;
    HostMessageBoxButtons buttons;
    HostMessageBoxIcon icon;
    HostMessageBoxAnswer answer;
  };

  struct Cursor {
    bool system = false;
    HostSystemCursor shape = HostSystemCursor::Arrow;
    HostCursorImage image;
  };

  HeadlessHost();
  ~HeadlessHost() override;

  // The running host when it is this one, else null.
  static HeadlessHost* Active();

  // Test controls.
  void SetDesktopMode(const HostDisplayMode& mode); // also resets the work area to the whole desktop
  void SetWorkArea(const HostRect& area);
  void InjectEvent(const HostEvent& event);
  // Answers for the next boxes, as in KIVO_MSGBOX_ANSWERS ("yes,no,ok"); replaces the pending ones.
  void SetMessageBoxAnswers(const std::string& answers);
  std::vector<ShownMessageBox> ShownMessageBoxes() const;
  const Window* FindWindow(HostWindowId window) const;
  HostCursorId CurrentCursor() const;
  bool CursorVisible() const;
  const Cursor* FindCursor(HostCursorId cursor) const;
  bool MouseCaptured() const;
  // Runs the audio callback for `frames` frames into `out` (silence when no audio is open).
  void PullAudio(std::vector<std::int16_t>& out, int frames);
  // Whether open, unpaused audio is drained at the clock's pace on its own (on by default).
  void SetAudioAutoConsume(bool on);

  const char* Name() const override { return "headless"; }
  HostDisplayMode DesktopMode() const override;
  HostRect WorkArea() const override;
  HostWindowId CreateWindow(const HostWindowDesc& desc) override;
  void DestroyWindow(HostWindowId window) override;
  void ShowWindow(HostWindowId window, bool visible) override;
  void SetWindowTitle(HostWindowId window, const std::string& title) override;
  void SetWindowClient(HostWindowId window, const HostRect& client) override;
  void SetWindowFullScreen(HostWindowId window, bool fullScreen) override;
  void MinimizeWindow(HostWindowId window) override;
  void RestoreWindow(HostWindowId window) override;
  void RaiseWindow(HostWindowId window) override;
  void PresentFrame(HostWindowId window, const HostFrame& frame) override;
  bool ReadWindowFrame(HostWindowId window, std::vector<std::uint32_t>& pixels, int& width,
                       int& height) override;
  bool PollEvent(HostEvent& event) override;
  bool WaitEvent(HostEvent& event, int timeoutMs) override;
  void Wake() override;
  void GetCursorPosition(int& x, int& y) override;
  void SetCursorPosition(int x, int y) override;
  HostWindowId WindowAt(int x, int y) override;
  void CaptureMouse(bool on) override;
  HostCursorId CreateSystemCursor(HostSystemCursor shape) override;
  HostCursorId CreateImageCursor(const HostCursorImage& image) override;
  void DestroyCursor(HostCursorId cursor) override;
  void SetCursor(HostCursorId cursor) override;
  void ShowCursor(bool visible) override;
  bool SetClipboardText(const std::string& text) override;
  bool GetClipboardText(std::string& text) override;
  HostMessageBoxAnswer ShowMessageBox(HostWindowId owner, const std::string& text, const std::string& caption,
                                      HostMessageBoxButtons buttons, HostMessageBoxIcon icon) override;
  bool OpenAudio(const HostAudioSpec& format, HostAudioCallback callback) override;
  void PauseAudio(bool paused) override;
  void CloseAudio() override;

private:
  bool NextAnswer(HostMessageBoxAnswer& answer);
  void ConsumeAudio();

  mutable std::mutex mMutex;
  std::condition_variable_any mWakeup;
  HostDisplayMode mDesktop;
  HostRect mWorkArea;
  std::map<HostWindowId, Window> mWindows;
  std::vector<HostWindowId> mZOrder; // topmost last
  HostWindowId mNextWindow = 1;
  std::deque<HostEvent> mEvents;
  bool mWoken = false;
  int mCursorX = 0;
  int mCursorY = 0;
  bool mCaptured = false;
  std::map<HostCursorId, Cursor> mCursors;
  HostCursorId mNextCursor = 1;
  HostCursorId mCurrentCursor = 0;
  bool mCursorVisible = true;
  std::string mClipboard;
  std::deque<std::string> mAnswers;
  std::string mAnswersFromEnvironment;
  std::vector<ShownMessageBox> mShownBoxes;
  std::mutex mAudioMutex;
  HostAudioSpec mAudioSpec;
  HostAudioCallback mAudio;
  bool mAudioPaused = true;
  bool mAudioStop = false;
  bool mAudioAutoConsume = true;
  std::uint64_t mAudioFramesDue = 0; // in thousandths of a frame
  std::thread mAudioThread;
};

} // namespace Kivo
