// The text operations of the drawing context: plain strings, inline colour codes with
// justification, and word-wrapped text with a character limit.
#include "render/DrawnTextWatch.h"
#include "render/Font.h"
#include "render/Graphics.h"

#include <algorithm>
#include <cmath>

namespace Kivo {

namespace {

// Other characters count as 0, so a malformed colour code still yields a colour instead of
// failing.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return 0;
}

// Set while a text is only measured, which draws nothing a watcher should hear of.
thread_local int gMeasuring = 0;

// A context without a font measures every text as 0 instead of failing.
int Width(Font* font, const std::string& text) {
  return font != nullptr ? font->StringWidth(text) : 0;
}

} // namespace

void Graphics::DrawString(const std::string& text, int x, int y) {
  if (font != nullptr) {
    font->DrawString(this, x, y, text, color, clipRect);
    // A plain string is reported with an empty rectangle and height 0; text measured on this
    // thread is not reported.
    if (gMeasuring == 0 && DrawnTextWatched()) {
      ReportDrawnText({text, Rect(), font->StringWidth(text), 0, false});
    }
  }
}

int Graphics::WriteColoredString(const std::string& text, int x, int y, int width, int justification,
                                 bool draw, int start, int length, int oldColor) {
  // Resolved before the walk, because inline codes change the current colour and the "oldclr" code
  // must still find the one from the start.
  if (oldColor == -1) {
    oldColor = static_cast<int>(color.ToInt());
  }
  if (draw && (justification == 0 || justification == 1)) {
    // A first pass with drawing off finds the width without touching the colour; its justification
    // of -1 keeps it from recursing again. With width 100 and 40 measured, centring adds 30 to x
    // and right-aligning adds 60.
    int measured = WriteColoredString(text, x, y, width, -1, false, start, length, oldColor);
    x += justification == 0 ? (width - measured) / 2 : width - measured;
  }
  const int size = static_cast<int>(text.size());
  start = std::max(0, start);
  int end = start + length;
  // A negative length, or a span reaching past the text, stops at the end of the text.
  if (length < 0 || static_cast<long long>(start) + length > size) {
    end = size;
  }
  std::string piece;
  int accumulated = 0;
  int pos = start;
  while (pos < end) {
    char c = text[static_cast<std::size_t>(pos)];
    if (colorCodes && c == '^') {
      // A doubled caret stands for one literal caret and stays in the current piece.
      if (pos + 1 < end && text[static_cast<std::size_t>(pos) + 1] == '^') {
        piece.push_back('^');
        pos += 2;
        continue;
      }
      // A code takes eight characters: the caret, six for the colour and one closing character
      // that is skipped unchecked.
      if (pos > end - 8) {
        break; // a code cut by the end of the span ends the walk
      }
      std::uint32_t code = 0;
      // The letter o is no hex digit, so it marks the return to the old colour; any other word
      // starting with it gives black.
      if (text[static_cast<std::size_t>(pos) + 1] == 'o') {
        code = text.compare(static_cast<std::size_t>(pos) + 1, 6, "oldclr") == 0
                   ? static_cast<std::uint32_t>(oldColor)
                   : 0;
      } else {
        for (int i = 1; i <= 6; ++i) {
          // Each digit shifts in four bits: FF8000 becomes red 255, green 128, blue 0.
          code = (code << 4) | static_cast<std::uint32_t>(HexDigit(text[static_cast<std::size_t>(pos + i)]));
        }
      }
      if (draw) {
        // The piece gathered so far must go out before the colour changes. The new colour keeps
        // the current alpha, as codes carry none.
        DrawString(piece, x + accumulated, y);
        color = Color(static_cast<int>((code >> 16) & 0xFF), static_cast<int>((code >> 8) & 0xFF),
                      static_cast<int>(code & 0xFF), color.mAlpha);
      }
      accumulated += Width(font, piece);
      piece.clear();
      pos += 8;
      continue;
    }
    piece.push_back(c);
    ++pos;
  }
  if (draw) {
    DrawString(piece, x + accumulated, y);
  }
  return accumulated + Width(font, piece);
}

int Graphics::WriteColoredLine(const std::string& text, int x, int y, int width, int justification, int start,
                               int length, int limit, int oldColor) {
  // The limit is a position in the whole text, not a count for this line: start 10, length 8 and
  // limit 15 leave 5 characters.
  if (start + length > limit) {
    length = limit - start;
    if (length <= 0) {
      return -1;
    }
  }
  return WriteColoredString(text, x, y, width, justification, true, start, length, oldColor);
}

// Walks the text once, adding up kerned widths and remembering the last space or newline. When the
// width overflows, the line is drawn up to that break, or up to the current character if there is
// none, and the walk resumes behind it. What remains after the loop is the last line.
int Graphics::WriteWrappedText(const Rect& rect, const std::string& text, int lineSpacing, int justification,
                               int* widestLine, int limit, int* lastLineWidth) {
  if (font == nullptr) {
    return 0;
  }
  // Codes change the current colour and carry over from one drawn line to the next, so it is put
  // back only after the last line.
  const Color saved = color;
  std::uint32_t packed = saved.ToInt();
  // Opaque colours lose their alpha byte so that opaque white never reads as "current colour" (-1).
  if ((packed >> 24) == 255) {
    packed &= 0x00FFFFFF;
  }
  const int oldColor = static_cast<int>(packed);
  const int size = static_cast<int>(text.size());
  if (limit < 0) {
    limit = size;
  }
  if (lineSpacing == -1) {
    lineSpacing = font->GetLineSpacing();
  }
  // Baseline of the first line, relative to the rectangle's top.
  int curY = font->GetAscent() - font->GetAscentPadding();
  int lineStart = 0;
  int running = 0;
  int lastBreak = -1;
  char previous = 0;
  int widest = 0;
  int indent = 0;
  // The value passed in is where the first line begins, so text can continue behind an earlier
  // piece; on the way out it receives a line width.
  if (lastLineWidth != nullptr) {
    indent = *lastLineWidth;
    running = *lastLineWidth;
  }
  char lastExamined = 0;
  int newlineWidth = 0;
  int drawnWidest = 0;
  bool brokenWord = false;
  int pos = 0;
  bool ended = false;
  while (pos < size && !ended) {
    char ch = text[static_cast<std::size_t>(pos)];
    lastExamined = ch;
    if (colorCodes && ch == '^') {
      if (pos + 1 < size && text[static_cast<std::size_t>(pos) + 1] == '^') {
        // Steps onto the second caret, so the pair is measured as the single caret that gets
        // drawn.
        ++pos;
      } else if (pos + 1 < size) {
        pos += 8; // a colour code takes no width
        continue;
      }
    } else if (ch == ' ') {
      lastBreak = pos;
    } else if (ch == '\n') {
      // The forced overflow must not count as the line's width: keep what the line measured.
      newlineWidth = running;
      // One more than the width sends the newline through the same line-ending branch as an
      // overflow.
      running = rect.mWidth + 1;
      lastBreak = pos;
      ++pos;
    }
    running += font->KernedCharWidth(ch, previous);
    previous = ch;
    if (running <= rect.mWidth) {
      ++pos;
      continue;
    }

    int candidate = 0;
    if (lastBreak == -1) {
      // Without this step a rectangle narrower than one character would never advance the walk.
      if (pos < lineStart + 1) {
        ++pos; // every line takes at least one character
      }
      brokenWord = true;
      int drawn = WriteColoredLine(text, rect.mX + indent, rect.mY + curY, rect.mWidth, justification,
                                   lineStart, pos - lineStart, limit, oldColor);
      if (drawn < 0) {
        break;
      }
      candidate = drawn;
      drawnWidest = std::max(drawnWidest, drawn);
      if (lastLineWidth != nullptr) {
        *lastLineWidth = drawn;
      }
      if (widestLine != nullptr) {
        *widestLine = std::max(*widestLine, drawn);
      }
    } else {
      // The clip rectangle is in destination coordinates, hence the added translation. The test
      // uses the baseline, and glyphs rise above it, so one extra line spacing is allowed below
      // the clip. A skipped line still advances curY and counts in the height.
      int destY = static_cast<int>(transY + static_cast<float>(rect.mY + curY));
      if (destY >= clipRect.mY && destY < clipRect.mY + clipRect.mHeight + lineSpacing) {
        drawnWidest = std::max(drawnWidest, WriteColoredLine(text, rect.mX + indent, rect.mY + curY,
                                                             rect.mWidth, justification, lineStart,
                                                             lastBreak - lineStart, limit, oldColor));
      }
      // For a newline the saved width already contains the indent, so it is taken off before being
      // added: indent 20 and saved width 70 give 70.
      candidate =
          indent + (text[static_cast<std::size_t>(lastBreak)] == '\n' ? newlineWidth - indent : running);
      if (candidate < 0) {
        ended = true;
      }
      pos = lastBreak + 1;
      // Spaces after a wrap are swallowed so the next line starts with a word; after a newline
      // they are kept as typed.
      if (text[static_cast<std::size_t>(lastBreak)] != '\n') {
        while (pos < size && text[static_cast<std::size_t>(pos)] == ' ') {
          ++pos;
        }
      }
    }
    widest = std::max(widest, candidate);
    curY += lineSpacing;
    lineStart = pos;
    lastBreak = -1;
    running = 0;
    previous = 0;
    indent = 0;
  }
  if (lineStart < size) {
    int drawn = WriteColoredLine(text, rect.mX + indent, rect.mY + curY, rect.mWidth, justification,
                                 lineStart, size - lineStart, limit, oldColor);
    // A negative result means the character limit was already reached, so no line is added to the
    // height.
    if (drawn >= 0) {
      widest = std::max(widest, drawn);
      drawnWidest = std::max(drawnWidest, drawn);
      if (widestLine != nullptr) {
        *widestLine = std::max(*widestLine, drawn);
      }
      if (lastLineWidth != nullptr) {
        *lastLineWidth = drawn;
      }
      curY += lineSpacing;
    }
  } else if (lastExamined == '\n') {
    curY += lineSpacing;
    if (lastLineWidth != nullptr) {
      *lastLineWidth = 0;
    }
  }
  color = saved;
  if (widestLine != nullptr) {
    *widestLine = widest;
  }
  // curY stands one spacing past the last baseline. With an ascent of 10 without padding, spacing
  // 14 and descent 3, one line gives 13 and two give 27.
  const int height = curY - lineSpacing + font->GetDescent();
  if (gMeasuring == 0 && DrawnTextWatched()) {
    ReportDrawnText({text, rect, drawnWidest, height, brokenWord});
  }
  return height;
}

int Graphics::MeasureWrappedText(int width, const std::string& text, int lineSpacing) {
  // A separate context on the dummy image runs the real layout, so this context's colour stays
  // untouched and the result follows the same wrapping rules.
  Graphics measuring;
  measuring.SetFont(font);
  // Silences reports to the text watcher during the layout; being a counter, it must be lowered
  // again on the way out.
  ++gMeasuring;
  const int height =
      measuring.WriteWrappedText(Rect(0, 0, width, 0), text, lineSpacing, -1, nullptr, -1, nullptr);
  --gMeasuring;
  return height;
}

} // namespace Kivo
