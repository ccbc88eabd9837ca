// The two custom Windows cursors: a hand pointing up and an open hand for dragging. Each is a
// 32 x 32 monochrome cursor: transparent around the shape, black outline, white fill.
#include "framework/KivoAppBase.h"

#include <array>

namespace Kivo {

namespace {

// 'X' outline (black), '.' fill (white), anything else transparent.
constexpr std::array<const char*, 22> kHand = {
    "          XX          ", "         X..X         ", "         X..X         ", "         X..X         ",
    "         X..X         ", "         X..XXX       ", "         X..X..XXX    ", "         X..X..X..XX  ",
    "      XX X..X..X..X.X ", "     X..XX........X.X ", "     X...X..........X ", "      X.............X ",
    "      X.............X ", "       X............X ", "       X............X ", "        X..........X  ",
    "        X..........X  ", "         X........X   ", "         X........X   ", "         XXXXXXXXXX   ",
    "                      ", "                      "};

constexpr std::array<const char*, 22> kOpenHand = {
    "                      ", "       XX XX XX       ", "      X..X..X..X      ", "      X..X..X..X XX   ",
    "      X..X..X..XX..X  ", "   XX X..X..X..X...X  ", "  X..XX..X..X..X..X   ", "  X...X........X..X   ",
    "   X..X...........X   ", "   X..............X   ", "    X.............X   ", "    X............X    ",
    "     X...........X    ", "     X..........X     ", "      X.........X     ", "      X.........X     ",
    "      XXXXXXXXXXX     ", "                      ", "                      ", "                      ",
    "                      ", "                      "};

// AND 1 + XOR 0 is transparent, AND 0 + XOR 0 black, AND 0 + XOR 1 white; most significant bit leftmost.
template <size_t Rows>
HCURSOR MakeCursor(HINSTANCE instance, const std::array<const char*, Rows>& shape, int hotX, int hotY,
                   int originX, int originY) {
  BYTE andMask[128];
  BYTE xorMask[128] = {};
  for (BYTE& b : andMask) {
    b = 0xFF;
  }
  for (size_t row = 0; row < Rows; ++row) {
    for (int column = 0; shape[row][column] != '\0'; ++column) {
      char c = shape[row][column];
      int x = originX + column;
      int y = originY + static_cast<int>(row);
      if ((c != 'X' && c != '.') || x >= 32 || y >= 32) {
        continue;
      }
      int index = y * 4 + x / 8;
      BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
      andMask[index] = static_cast<BYTE>(andMask[index] & ~bit);
      if (c == '.') {
        xorMask[index] = static_cast<BYTE>(xorMask[index] | bit);
      }
    }
  }
  return CreateCursor(instance, hotX, hotY, 32, 32, andMask, xorMask);
}

} // namespace

void KivoAppBase::CreateCustomCursors() {
  // The fingertip of the pointing hand is at (11, 4); the open hand's grip at (15, 10).
  handCursor = MakeCursor(instanceHandle, kHand, 11, 4, 0, 4);
  dragCursor = MakeCursor(instanceHandle, kOpenHand, 15, 10, 4, 2);
}

} // namespace Kivo
