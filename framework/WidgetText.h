// The text operations of the drawing context and the default system font, as the widgets use
// them. The context's wrapped and coloured text writers and the system font come from the
// rendering layer; until a build has them these fall back as noted below.
#pragma once

#include "render/Font.h"
#include "render/Graphics.h"

#if __has_include("render/SysFont.h")
#include "render/SysFont.h"
#define KIVO_WIDGETS_HAVE_SYSFONT 1
#endif

#include <string>

namespace Kivo {

class AppServices;

namespace widget_text {

// y is the baseline; nothing is drawn without a font.
template <typename G> void DrawString(G* g, const std::string& text, int x, int y) {
  if constexpr (requires { g->DrawString(text, x, y); }) {
    g->DrawString(text, x, y);
  } else if (g->font != nullptr) {
    g->font->DrawString(g, x, y, text, g->color, g->clipRect);
  }
}

// Without the context's writer the text is drawn and measured as it stands, colour codes and
// all, left-aligned.
template <typename G>
int WriteColoredString(G* g, const std::string& text, int x, int y, int width, int justification, bool draw,
                       int start, int length, int oldColor) {
  if constexpr (requires {
                  g->WriteColoredString(text, x, y, width, justification, draw, start, length, oldColor);
                }) {
    return g->WriteColoredString(text, x, y, width, justification, draw, start, length, oldColor);
  } else {
    (void)width;
    (void)justification;
    (void)oldColor;
    if (g->font == nullptr || start < 0 || static_cast<std::size_t>(start) > text.size()) {
      return 0;
    }
    std::string span = text.substr(static_cast<std::size_t>(start),
                                   length < 0 ? std::string::npos : static_cast<std::size_t>(length));
    if (draw) {
      DrawString(g, span, x, y);
    }
    return g->font->StringWidth(span);
  }
}

// Without the context's writer the text is drawn as one line.
template <typename G>
int WriteWrappedText(G* g, const Rect& rect, const std::string& text, int lineSpacing, int justification) {
  if constexpr (requires(int* out) {
                  g->WriteWrappedText(rect, text, lineSpacing, justification, out, -1, out);
                }) {
    return g->WriteWrappedText(rect, text, lineSpacing, justification, nullptr, -1, nullptr);
  } else {
    (void)lineSpacing;
    (void)justification;
    if (g->font == nullptr) {
      return 0;
    }
    Font* font = g->font;
    DrawString(g, text, rect.mX, rect.mY + font->GetAscent() - font->GetAscentPadding());
    return font->GetAscent() - font->GetAscentPadding() + font->GetDescent();
  }
}

template <typename G> int MeasureWrappedText(G* g, int width, const std::string& text, int lineSpacing) {
  if constexpr (requires { g->MeasureWrappedText(width, text, lineSpacing); }) {
    return g->MeasureWrappedText(width, text, lineSpacing);
  } else {
    (void)width;
    (void)lineSpacing;
    if (g->font == nullptr || text.empty()) {
      return 0;
    }
    return g->font->GetAscent() - g->font->GetAscentPadding() + g->font->GetDescent();
  }
}

} // namespace widget_text

// The widgets' default face at the given size for the application; null when the build has no
// system font (the widget then draws no text until it is given a font).
Font* CreateDefaultSystemFont(AppServices* app, int points, int charset);

} // namespace Kivo
