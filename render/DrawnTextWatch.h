// What the drawing context is asked to write, for a checker that reads the screen as words rather
// than pixels: every string drawn, and every text laid into a box with how wide it came out.
// Nobody watches in a normal run, and a report then costs one test of a pointer.
#pragma once

#include "render/Rect.h"

#include <functional>
#include <string>

namespace Kivo {

struct DrawnText {
  std::string text;
  // The box the text was laid into; zero-sized when it was drawn at a point.
  Rect box;
  // Its widest line as measured by the font.
  int width = 0;
  // From the box's top to the last line's descent; 0 for a string drawn at a point.
  int height = 0;
  // A word longer than the box's width was cut across lines.
  bool brokenWord = false;
};

using DrawnTextWatch = std::function<void(const DrawnText&)>;

// Replaces the watch; an empty one stops watching. Only the drawing thread reports.
void WatchDrawnText(DrawnTextWatch watch);
bool DrawnTextWatched();
void ReportDrawnText(const DrawnText& drawn);

} // namespace Kivo
