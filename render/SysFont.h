// A font drawn with a GDI font of the system: measured on the main window's DC, drawn straight
// into device surfaces, or into memory images through two antialiased renderings over white and
// black from which colour and coverage are recovered.
#pragma once

#include "platform/win32/Windows.h"
#include "render/Font.h"

#include <string>

namespace Kivo {

class KivoAppBase;

class SysFont : public Font {
public:
  HFONT hfont = nullptr; // owned
  KivoAppBase* app = nullptr;
  bool shadow = false;       // a black copy one pixel right and down, drawn first
  bool simulateBold = false; // every text twice, one pixel apart

  // The global application, 96 dots per inch, the ANSI character set.
  SysFont(const std::string& face, int pointSize, bool bold = false, bool italic = false,
          bool underline = false);
  // The display's dots per inch; not bold, italic or underlined.
  SysFont(KivoAppBase* application, const std::string& face, int pointSize, int charSet);
  // A new GDI font from the other's LOGFONTA; shadow and bold simulation start clear.
  SysFont(const SysFont& other);
  SysFont& operator=(const SysFont&) = delete;
  ~SysFont() override;

  int StringWidth(const std::string& text) override;
  void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                  const Rect& clip) override;
  Font* Clone() override;

private:
  void CreateGdiFont(KivoAppBase* application, const std::string& face, int pointSize, bool bold, bool italic,
                     bool underline, int charSet, bool useDisplayDpi);
  void DrawToMemoryImage(Graphics* g, int x, int y, const std::string& text, const Color& color);
  bool DrawToDeviceImage(Graphics* g, int x, int y, const std::string& text, const Color& color,
                         const Rect& clip);
  HWND MetricsWindow() const;
};

} // namespace Kivo
