// The one application object: owns the windows, the display, the widget tree, sound and music,
// the string table and the main loop, and offers the engine's shell services as virtual operations.
#pragma once

#include "framework/AppServices.h"
#include "framework/Buffer.h"
#include "framework/DemoFile.h"
#include "platform/win32/Windows.h"
#include "render/DisplayApp.h"
#include "render/HardwareTester.h"
#include "render/ImageRegistry.h"
#include "render/Ratio.h"
#include "render/Rect.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kivo {

class WidgetManager;
class ResourceManager;
class DDInterface;
class SoundManager;
class MusicInterface;
class Dialog;
class WidgetContainer;
class DDImage;
class Image;
class MemoryImage;
class SharedImageEntry;
class SharedImageHandle;
class DeveloperOverlay;

// The window procedure of the main and the hidden window.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class KivoAppBase : public AppServices, public ImageRegistry, public DisplayApp, public D3DTesterApp {
public:
  KivoAppBase();
  KivoAppBase(const KivoAppBase&) = delete;
  KivoAppBase& operator=(const KivoAppBase&) = delete;
  ~KivoAppBase() override;

  // String table.
  std::string LookupString(const std::string& id, const std::string& defaultText) const;
  void DefineString(const std::string& id, const std::wstring& text);

  // Main loop (1 ms timer resolution, fixed update step).
  virtual bool TimingStep(bool allowSleep);
  virtual void UpdateOnce();
  virtual bool ProcessUpdate();
  virtual void UpdateSmooth(float fraction);
  virtual void OnContentLoaded() {}
  virtual MusicInterface* ChooseMusicInterface(HWND window);
  virtual void OnInitDone() {}
  virtual void OnShutdownBegin() {}
  virtual void OnRunLoopDone() {}
  virtual void LoadContent() {}
  virtual void SaveSettings();
  virtual void LoadSettings();
  virtual Dialog* NewDialog(int dialogId, bool modal, const std::string& header, const std::string& lines,
                            const std::string& footer, int buttonMode);
  virtual void OnBeforeDisplayInit() {}
  virtual void BeginPopup();
  virtual void EndPopup();
  virtual int ShowMessageBoxWide(const std::wstring& text, const std::wstring& caption, UINT type);
  virtual int ShowMessageBox(const std::string& text, const std::string& caption, UINT type);
  virtual void ShowErrorBoxWide(const std::wstring& text);
  virtual void ShowErrorBox(const std::string& text);
  virtual void LogScreenSaverError(const std::string& text);
  virtual void DeferDelete(WidgetContainer* object);
  virtual void OnUrlOpenTimedOut(const std::string& address);
  virtual void OnUrlOpenConfirmed(const std::string& address);
  virtual bool OpenUrlInBrowser(const std::string& address, bool quitAfter);
  virtual std::string GetProductVersion(const std::string& path);
  virtual void ShutdownApp();
  virtual void ReadCommandLine();
  virtual void SplitCommandLine(const std::string& text);
  // The text after the program's name, and its options as name and value in order.
  static std::string CommandLineArguments();
  static std::vector<std::pair<std::string, std::string>> CommandLineOptions(const std::string& text);
  // The folder "-changedir" names (the last one), else changeDirectory; nothing is applied.
  std::string CommandLineChangeDirectory();
  // Returns only for a recognised option; any other ends the process after an error box.
  virtual void ApplyCommandLineOption(const std::string& name, const std::string& value);
  virtual void OnDisplayResetBegin() {}
  virtual void OnDisplayResetEnd() {}
  virtual bool OverrideChangeDirectory(const std::string&) { return false; }
  virtual void PlaySoundPanned(int id, int pan);
  virtual void PlaySound(int id);
  virtual void StopAllSounds();
  virtual double GetMasterVolume();
  virtual double GetMusicVolume();
  virtual double GetSfxVolume();
  virtual bool IsMuted();
  virtual void SetMasterVolume(double volume);
  virtual void SetMusicVolume(double volume);
  virtual void SetSfxVolume(double volume);
  virtual void Mute(bool automatic);
  virtual void Unmute(bool automatic);
  virtual void SetSongVolumeCap(int songId, double volume);
  virtual double LoadingProgress();
  virtual Dialog* ShowDialog(int dialogId, bool modal, const std::string& header, const std::string& lines,
                             const std::string& footer, int buttonMode);
  virtual Dialog* GetDialog(int dialogId);
  virtual void AddDialog(Dialog* dialog);
  virtual void AddDialogWithId(int dialogId, Dialog* dialog);
  virtual bool CloseDialogObject(Dialog* dialog);
  bool CloseDialog(int dialogId) override;
  virtual bool CloseDialogFull(int dialogId, bool removeWidget, bool deleteIt);
  virtual int DialogCount();
  virtual void OnModalDialogOpened() {}
  virtual void OnModalDialogClosed() {}
  virtual void OnAppActivated() {}
  virtual void OnAppDeactivated() {}
  virtual void OnCloseRequest() {}
  void OnHardwareTestResult() override {}
  virtual void BuildMainWindow();
  virtual void RefreshCursor();
  virtual void ReinitializeImages();
  virtual void DropImagesNativeData();
  virtual void DropImagesExtraBuffers();
  virtual void SwitchScreenMode(bool wantWindowed, bool threeD, bool force);
  virtual void SetWindowed(bool wantWindowed);
  virtual void ReapplyScreenMode();
  virtual void SetVideoMemoryDrawing(bool on);
  virtual DDImage* LoadDDImage(const std::string& fileName, bool commit);
  virtual void HandleNotifyMessage(WPARAM wParam, LPARAM lParam);
  virtual void HandleSecondInstance();
  virtual void InitApp();
  virtual void StartApp();
  // StartApp's two halves around RunLoop, for a host that runs the loop's passes itself.
  void BeginMainLoop();
  void EndMainLoop();
  virtual void EnterCrashMode();
  virtual std::string GetCrashInfoText();
  // A file to send with a crash report, and extra fields of its upload form; none in the engine.
  virtual std::string GetCrashUploadFileName() { return {}; }
  virtual std::map<std::string, std::string> GetCrashFormFields() { return {}; }
  virtual bool MayRestoreWindow() { return !windowDisabled; }
  virtual bool InterceptKeyDown(int, bool, bool) { return false; }
  virtual bool FilterSystemChar(int character);
  virtual bool HandleDeveloperKey(int key);
  virtual bool DrawFrame();
  virtual void PresentScreen(const Rect* clip);
  virtual void OnBeforeLoadSettings() {}
  virtual void RunLoop();
  bool PumpStep(bool* updated) override;
  virtual bool PumpUntilUpdate();

  // Dialog listener part: the first and second dialog buttons become button events.
  void OnDialogButtonDown(int dialogId, int buttonId) override;
  void OnDialogButtonClicked(int dialogId, int buttonId) override;

  // Hardware-acceleration state reported by the display.
  bool HardwareTestPassed() const;
  bool HardwareTestRecommends3D() const;
  bool IsHardware3DOn() const override;
  void SetCursorKind(int kind) override;
  void SetHardware3D(bool on, bool apply);
  int ReinitDisplay();
  void RecordDisplayMode();
  DDImage* DuplicateImage(Image* image);
  DDImage* DuplicateImageRect(const Rect& rect, Image* image);

  // The tables of live and shared images; the display's lock guards them.
  void RegisterMemoryImage(MemoryImage* image) override;
  void UnregisterMemoryImage(MemoryImage* image) override;
  void ReleaseImageFromDisplay(MemoryImage* image) override;
  const NativeDisplay* GetNativeDisplay() const override;
  bool ReadTextureBits(MemoryImage* image) override;
  void RequestSharedImagePurge() override;
  SharedImageHandle& AcquireSharedImage(SharedImageHandle& handle, const std::string& fileName,
                                        const std::string& variant, bool* created) override;
  void PurgeUnusedSharedImages() override;
  void LockDisplay();
  void UnlockDisplay();

  // What the display reads of the application.
  DisplaySettings GetDisplaySettings() const override;
  void SetPresentationRect(const Rect& rect) override;
  void SetRefreshGuessed(bool guessed) override;
  bool IsPopupShowing() const override;
  std::unique_ptr<DisplayTester> CreateHardwareTester() override;
  ImageRegistry* GetImageRegistry() override;
  void WriteRuntimeError(const std::string& text) override;

  // What the hardware test asks of the application.
  std::string TesterRegistryKey() override { return registryKey; }
  bool IsPlayingDemo() override { return playingDemo; }
  // Recorded into the demo stream while recording, replaced by the recorded values while playing.
  void DemoExchangeString(std::string& value) override;
  void DemoExchangeBool(bool& value) override;
  void DemoExchangeBuffer(Buffer& block);

  // Demo files and the event stream.
  void SaveDemoFile();
  bool LoadDemoFile(std::string& error);
  void WriteDemoTimingPrefix();
  // Appends the header of an event due now: timing prefix, form bit and command.
  void WriteDemoCommand(bool shortForm, int command);
  bool ReadDemoCommandHeader();
  // Records a message taken from the queue as the input events it makes.
  void RecordQueuedMessage(const MSG& msg);
  void RecordMouseMessage(const MSG& msg);
  // Stops the replay of a damaged or mismatched recording with a message; the program stays open.
  void BreakDemoPlayback(const std::string& reason);
  // The display event a replay starts with, read right after the main window is built.
  void ReadDemoDisplayMode();
  void RestoreSettingsForReplay();
  void HandleDemoPlaybackKey(int key);
  void ToggleDemoMute();
  int ShowDemoMarkerList();
  int ShowDemoJumpDialog();
  // The replayed mouse position in window coordinates, for the cursor thread.
  POINT DemoMousePosition() const { return {demoMouseX, demoMouseY}; }

  // The window procedure's work once it has found the application.
  LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT DefaultWindowProcessing(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool ScreenSaverMessageFilter(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  void AccumulateFrameTime();
  void ResetFrameTiming();
  void RunDeferredDeletes();
  void CheckIdle(DWORD now);
  void LaunchLoadingThread();
  void LaunchCursorThread();
  void AwaitLoadingThread();
  void PutTextOnClipboard(const std::string& text);
  // The largest number of the numbered demo files baseName<n>.dmo, deleting the smallest when asked
  // and `count` are already there.
  int PickDemoFileNumber(const std::string& baseName, int count, bool deleteOldest);
  // Ends the process at once.
  [[noreturn]] void HardExit(int code);
  // Reads the resource manifest; a failure is shown and ends the process.
  void ParseResourceManifest(const std::string& fileName);
  void ReportResourceError(bool exit);
  void ResetKeyStates();
  void UpdateActiveState();
  bool ProcessQueuedMessage();
  void EnableCustomCursors(bool on);

  // Typed registry access under HKCU\SOFTWARE\<registryKey>; a name with a backslash names a subkey value.
  bool WriteRegistryValue(const std::string& name, DWORD type, const BYTE* data, DWORD length);
  // The registry itself, outside recording and replay.
  bool WriteRegistryValueDirect(const std::string& name, DWORD type, const BYTE* data, DWORD length);
  bool ReadRegistryValueDirect(const std::string& name, DWORD* type, BYTE* data, DWORD* length);
  bool WriteRegistryString(const std::string& name, const std::string& text);
  bool WriteRegistryInteger(const std::string& name, int value);
  bool WriteRegistryBoolean(const std::string& name, bool value);
  bool ReadRegistryValue(const std::string& name, DWORD* type, BYTE* data, DWORD* length);
  bool ReadRegistryInteger(const std::string& name, int* value);
  bool ReadRegistryBoolean(const std::string& name, bool* value);
  void EraseRegistryValue(const std::string& name);

  // Configuration; a derived application may change it in its constructor.
  std::string productName = "Product";
  std::string title = "KivoApp";
  std::string productVersion;
  std::string registryKey;
  std::string captionPrefix;
  std::string dataFolderGroup;
  std::string changeDirectory;
  int width = 640;
  int height = 480;
  int fullScreenDepth = 32;
  bool windowed = true;
  int preferredX = -1;
  int preferredY = -1;
  int updatePeriod = 10;
  double updateSpeed = 1.0;
  double musicVolume = 0.85;
  double sfxVolume = 0.85;
  // Set by a program before InitApp: no sound effects (a silent sound manager), no music (the
  // silent music interface), or the second music library, which also decodes MP3 sound effects.
  bool noSound = false;
  bool noMusic = false;
  bool useFmod = false;
  bool customCursorsEnabled = false;
  bool waitForVSync = false;
  bool enforceSingleInstance = true;
  bool autoEnable3D = true;
  bool forceHardwareTest = false;
  int minVideoMemoryMB = 6;
  int recommendedVideoMemoryMB = 14;
  Ratio hackAspect{4, 3};
  bool widenToAspect = false;
  bool useHackAspect = false;
  bool pageFlipAllowed = true;
  int refreshRate = 100;

  // Owned objects and handles.
  WidgetManager* widgetManager = nullptr;
  ResourceManager* resourceManager = nullptr;
  DDInterface* display = nullptr;
  SoundManager* soundManager = nullptr;
  MusicInterface* musicInterface = nullptr;
  HWND hwnd = nullptr;
  HWND invisibleWindow = nullptr;
  // The main window as the cursor thread sees it; a mode switch replaces the window.
  std::atomic<HWND> cursorThreadWindow{nullptr};
  HANDLE instanceMutex = nullptr;
  UINT notifyMessage = 0;
  HMODULE versionModule = nullptr;
  HMODULE ddrawModule = nullptr;
  HMODULE dsoundModule = nullptr;
  std::map<std::string, std::wstring> stringTable;
  // The code page the game's narrow texts are in: 1252, or 1251 for Cyrillic.
  unsigned textCodePage = 1252;
  std::list<MSG> messageQueue;
  struct DeferredDelete {
    int depth;
    WidgetContainer* object;
  };
  std::list<DeferredDelete> deferredDeletes;

  // Start-up and shutdown state.
  DWORD mainThreadId = 0;
  DWORD randomSeed = 0;
  DWORD loopStartTime = 0;
  DWORD startTick = 0;
  std::atomic<bool> quitting{false};
  std::atomic<bool> leaveNestedLoops{false};
  std::atomic<bool> shutdownRequested{false};
  bool initialized = false;
  bool crashMode = false;
  bool screenSaverMode = false;
  bool settingsLoaded = false;
  bool loopRunning = false;
  bool inProgressAtStart = false;
  // Set by the playback mute key when it saves the volumes; only then are they restored.
  bool playbackVolumesSaved = false;
  double savedMusicVolume = 0;
  double savedSfxVolume = 0;

  // Main-loop timing.
  double timeAccumulator = 0;
  DWORD lastTimingTick = 0;
  int pumpState = 0;
  int pumpDepth = 0;
  int updatesInARow = 0;
  bool updatedSinceDraw = true;
  bool drawingFrame = false;
  int frameStepMode = 0;
  int updateCount = 0;
  int changedUpdateCount = 0;
  std::atomic<int> drawCount{0}; // read by the cursor thread
  int sleepCount = 0;
  int presentCount = 0;
  int drawTime = 0;
  DWORD lastPresentTime = 0;
  int lastPresentDuration = 0;
  std::atomic<DWORD> nextFrameTime{0}; // read by the cursor thread
  bool forcePresent = false;
  DWORD lastModeChangeTime = 0;
  DWORD lastInputTime = 0;
  DWORD lastIdleCheck = 0;
  // Idle rule: no updates, drawing or presents while the system screen saver could start.
  bool idleFrozen = false;
  bool displayLost = false;
  DWORD lastRecreateTick = 0;
  DWORD lastIdleRefresh = 0;
  bool screenSaverActiveCached = true;
  DWORD idleThreshold = 60000;
  DWORD lastFastForwardDraw = 0;
  bool fastForwardStarted = false;
  bool minimized = false;
  bool isWindowedNow = true;
  bool fullScreenFailed = false;
  bool active = true;
  bool hasFocus = true;
  bool sizeMinimized = false;
  bool windowDisabled = false;
  bool ctrlDown = false;
  bool altDown = false;
  bool forcedFullScreen = false;
  bool mouseInWindow = false;
  DWORD lastTimerTick = 0;
  DWORD timerRunStart = 0;
  bool developerKeysEnabled = false;

  // Developer overlays and picture tools (behind the developer keys).
  bool overlayVisible = false;
  int overlayKind = 0; // 0 frames per second, 1 mouse position
  std::unique_ptr<DeveloperOverlay> developerOverlay;
  void DrawFpsOverlay();
  void DrawMouseOverlay(int x, int y);
  void DrawDemoClockOverlay();
  void ShowVideoStats();
  // Before the widgets are drawn, and after them into the screen image, on every drawn frame.
  void RefreshDeveloperOverlays();
  void DrawDeveloperOverlays();
  // The drawn frame as the next numbered PNG; every live image into an HTML page with its pictures.
  void SaveScreenshot();
  void WriteImageDump();
  bool demoClosing = false;

  // Demo recording and playback.
  bool playingDemo = false;
  bool recordingDemo = false;
  Buffer demoBuffer;
  std::int32_t demoTotalUpdates = 0;
  std::atomic<int> demoMouseX{0}; // read by the cursor thread
  std::atomic<int> demoMouseY{0};
  int demoLastEventUpdate = 0;
  bool demoNeedHeader = true;
  bool demoShortCommand = false;
  int demoCommand = 0;
  bool demoLoadingDone = false;
  // A damaged recording stopped the replay; the stream is read no further.
  bool demoBroken = false;
  std::string demoBrokenReason;
  std::vector<DemoMarker> demoMarkers;
  // Whether "InProgress" was in the registry before the settings were loaded, so a replay can put
  // it back as it was.
  bool inProgressStored = false;
  int inProgressStoredValue = 0;
  bool demoPaused = false;
  int demoTargetUpdate = 0;
  bool demoFastForward = false;
  bool demoStepDraw = false;
  bool demoFastForwardMuted = false;
  std::string demoFileName;
  std::string demoBaseName = "kivoapp";
  bool commandLineRead = false;

  // Loading and cursor threads: cross-thread flags.
  std::atomic<bool> loadingStarted{false};
  std::atomic<bool> loadingDone{false};
  bool loadingNoticed = false;
  bool loadingPacing = false;
  std::atomic<bool> cursorThreadRunning{false};
  int expectedLoadingTasks = 0;
  std::atomic<int> completedLoadingTasks{0};

  // Sound front.
  int muteCount = 0;
  int autoMuteCount = 0;
  bool popupActive = false;
  // Screen-saver mode: input closes the program, but the first few mouse moves do not.
  struct ScreenSaverState {
    bool closing = false;
    bool started = false;
    POINT cursor{};
    int moves = 0;
  } screenSaver;

  // Dialog registry and web addresses.
  std::map<int, Dialog*> dialogMap;
  std::list<Dialog*> dialogList;
  bool urlPending = false;
  bool quitAfterUrl = false;
  std::string pendingUrl;
  DWORD urlTime = 0;

  static constexpr int kCursorKinds = 13;
  int cursorKind = 0;
  Image* cursorImages[kCursorKinds] = {};
  HCURSOR handCursor = nullptr;
  HCURSOR dragCursor = nullptr;
  HINSTANCE instanceHandle = nullptr;

  // Screen mode and images.
  bool wanted3D = false;
  bool videoMemoryDrawing = false;
  Rect presentRect;
  Rect presentationRect;
  bool refreshGuessed = false;
  std::set<MemoryImage*> liveImages;
  std::map<std::pair<std::string, std::string>, std::unique_ptr<SharedImageEntry>> sharedImages;
  std::atomic<bool> sharedImagePurgeWanted{false}; // set by a handle released on any thread
  // Guards the image tables before the display exists.
  CRITICAL_SECTION imageTablesLock;

  // Hardware-acceleration bookkeeping read at destruction.
  bool threeDChangedThisSession = false;

protected:
  // The sound manager InitApp makes for the main window, as the no-sound and second-library
  // options ask.
  SoundManager* CreateSoundManager(HWND window);

protected:
  // The wanted cursor position of the cursor thread (demo playback replaces it).
  virtual POINT CursorThreadWantedPosition();

public:
  // The main loop's demo hooks; without a demo they answer as a live run.
  void ReplayDemoEvents();
  bool DemoLoadingDoneReplayed() const;
  int DemoLastUpdate() const;
  void RecordLoadingDone();

private:
  void NoticeLoadingDone();
  static void LoadingThreadBody(void* app);
  static void CursorThreadBody(void* app);
  void AskHardwareAccelerationQuestions();

  // The application's use of the display, which does not exist before the main window is built.
  int DisplayRefreshPeriod() const;
  bool D3DFrameTroubled() const;
  void SetDisplay3DFlag(bool on);
  // False when the display has no DirectDraw object.
  bool DisplayFlipToGDISurface();
  void DisplayRestoreMode();
  POINT DisplayCursorPosition() const;
  void DisplayMoveCursor(POINT position);
  void DisplaySetPendingCursor(POINT position);
  void DestroyDisplay();
  HCURSOR WindowsCursorOf(int kind) const;
  void CreateCustomCursors();
  bool MountPackFile(const std::string& fileName);
  // Decodes an image file into 32-bit pixels; false when it cannot.
  bool DecodeImageFile(const std::string& fileName, std::vector<std::uint32_t>* bits, int* imageWidth,
                       int* imageHeight);
  // The size of the drawing area in window pixels.
  SIZE DisplayWindowSize() const;
  void ProcessTimerMessage();
  void ProcessMouseMessage(const MSG& msg);
  void DeleteSharedImages();

  using GetFileVersionInfoSizeFn = DWORD (*)(LPCSTR, LPDWORD);
  using GetFileVersionInfoFn = BOOL (*)(LPCSTR, DWORD, DWORD, LPVOID);
  using VerQueryValueFn = BOOL (*)(LPCVOID, LPCSTR, LPVOID*, UINT*);
  bool versionFunctionsLooked = false;
  GetFileVersionInfoSizeFn getFileVersionInfoSize = nullptr;
  GetFileVersionInfoFn getFileVersionInfo = nullptr;
  VerQueryValueFn verQueryValue = nullptr;
};

// The process-wide application, set by the constructor and cleared by the destructor.
extern KivoAppBase* gKivoApp;

} // namespace Kivo
