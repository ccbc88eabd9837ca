/*
 * Draws a picture from a text recipe with cairo and can save it as a PNG. RenderPicture splits the
 * text into lines for a Painter, whose Block fills in the variables of a line and passes it to
 * Statement; Use and Scatter call Block again for the lines of a define. Shape statements just
 * build cairo's current path, which a later fill, stroke or glow paints, so the order of lines
 * matters. The size statement creates the surface and must come before drawing. A refused word or
 * statement throws Failure, which Run turns into a message with the line number.
 */
#include "tools/picmaker/PictureRecipe.h"

#include "tools/recipe/RecipeText.h"

#include <cairo.h>

#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace picmaker {

namespace {

using recipe::Line;
using Words = std::vector<std::string>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kLargestNumber = 1e6;
// Also what stops a define that uses itself. The message in Use spells the number out, so change
// both together.
constexpr int kMaxMacroDepth = 16;
// At four bytes a pixel the largest surface takes 4096 * 4096 * 4 bytes, which is 64 MiB. The
// message in Size repeats the number.
constexpr int kMaxSide = 4096;

// Thrown by the statement code and caught in Run, which adds the place from mLine; the methods
// between need no error returns.
struct Failure {
  std::string reason;
};

// The state of one recipe run. It owns the surface and the context, so it must not be copied: the
// second destructor would release them again. Variables, defines, grid and font last until the run
// ends.
class Painter {
public:
  explicit Painter(std::string name) : mName(std::move(name)) {}
  ~Painter() {
    if (mCairo != nullptr) {
      cairo_destroy(mCairo);
    }
    if (mSurface != nullptr) {
      cairo_surface_destroy(mSurface);
    }
  }

  bool Run(const std::vector<Line>& lines, std::string& error) {
    try {
      Block(lines, 0, lines.size(), 0);
      if (mSurface == nullptr) {
        throw Failure{"the recipe has no size statement"};
      }
    } catch (const Failure& failure) {
      // mLine is the line run last, so a mistake inside a define is reported at the line in its
      // body and not at the use. A missing size is reported at the last line run.
      error = mName + ":" + std::to_string(mLine) + ": " + failure.reason;
      return false;
    }
    return true;
  }

  // Call it after a successful Run, which guarantees that mSurface exists.
  bool Save(const std::string& path, std::string& error) {
    cairo_surface_flush(mSurface);
    std::vector<unsigned char> png;
    // Having no captures, the lambda converts to the C callback cairo wants; the vector reaches it
    // through the closure pointer.
    const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
      auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
      bytes->insert(bytes->end(), data, data + length);
      return CAIRO_STATUS_SUCCESS;
    };
    // The PNG is complete in memory before the file is written, so a failed encoding leaves path
    // untouched.
    if (cairo_surface_write_to_png_stream(mSurface, append, &png) != CAIRO_STATUS_SUCCESS ||
        !recipe::WriteFileAtomically(path, png.data(), png.size())) {
      error = path + ": cannot be written";
      return false;
    }
    return true;
  }

private:
  // Runs lines [from, to); "define" blocks are stored, not run.
  void Block(const std::vector<Line>& lines, std::size_t from, std::size_t to, int depth) {
    for (std::size_t i = from; i < to; ++i) {
      mLine = lines[i].number;
      // Variables are filled in just before a line runs, so a define's lines see the values at the
      // time of its use, not of its definition. Every line must hold at least one word, as
      // words[0] is read unchecked.
      Words words = Substitute(lines[i].words);
      if (words[0] == "define") {
        Need(words, 2, 2);
        std::size_t end = i + 1;
        while (end < to && lines[end].words[0] != "end") {
          if (lines[end].words[0] == "define") {
            mLine = lines[end].number;
            throw Failure{"a define inside a define"};
          }
          ++end;
        }
        if (end >= to) {
          throw Failure{"define " + words[1] + " has no end"};
        }
        mMacros[words[1]] = std::vector<Line>(lines.begin() + static_cast<long>(i) + 1,
                                              lines.begin() + static_cast<long>(end));
        i = end;
        continue;
      }
      Statement(words, depth);
    }
  }

  // Replaces whole words: with x set to 5, "$x" becomes "5" but "a$x" stays as it is. The result
  // is not searched again, and a lone "$" is kept.
  Words Substitute(const Words& words) const {
    Words out = words;
    for (std::string& word : out) {
      if (word.size() > 1 && word[0] == '$') {
        const auto found = mVariables.find(word.substr(1));
        if (found == mVariables.end()) {
          throw Failure{"no variable " + word};
        }
        word = found->second;
      }
    }
    return out;
  }

  // The counts include the statement's own name, so "grid 4 2" has three words.
  static void Need(const Words& words, std::size_t least, std::size_t most) {
    if (words.size() < least || words.size() > most) {
      throw Failure{words[0] + ": wrong number of words"};
    }
  }

  static double Number(const std::string& word) {
    const std::optional<double> value = recipe::ParseNumber(word);
    // Not-a-number has to be caught here, because it would pass the range test below: comparisons
    // with it are false.
    if (!value || !std::isfinite(*value)) {
      throw Failure{"\"" + word + "\" is not a number"};
    }
    // Far past any picture: cairo would take seconds to fill a shape of that size.
    if (std::fabs(*value) > kLargestNumber) {
      throw Failure{"\"" + word + "\" is out of range"};
    }
    return *value;
  }

  // A whole number inside int's range (fractions are cut off, as a count or a size takes them).
  static int Integer(const std::string& word) {
    const double value = Number(word);
    if (value <= static_cast<double>(INT_MIN) - 1.0 || value >= static_cast<double>(INT_MAX) + 1.0) {
      throw Failure{"\"" + word + "\" is out of range"};
    }
    // 3.7 gives 3 and -0.5 gives 0.
    return static_cast<int>(value);
  }

  static recipe::Rgba Color(const std::string& word) {
    const std::optional<recipe::Rgba> color = recipe::ParseColor(word);
    if (!color) {
      throw Failure{"\"" + word + "\" is not a colour (#rrggbb or #rrggbbaa)"};
    }
    return *color;
  }

  // Drawing code gets the context through here, so a recipe that draws before size ends in a
  // message and not in a null context.
  cairo_t* Cairo() const {
    if (mCairo == nullptr) {
      throw Failure{"drawing before the size statement"};
    }
    return mCairo;
  }

  // A paint: one colour, or a linear or radial gradient with evenly spaced stops.
  void SetPaint(const Words& words, std::size_t at) {
    if (at >= words.size()) {
      throw Failure{words[0] + ": no paint given"};
    }
    const std::string& kind = words[at];
    if (kind[0] == '#') {
      if (at + 1 != words.size()) {
        throw Failure{words[0] + ": a colour paint takes one colour"};
      }
      const recipe::Rgba c = Color(kind);
      cairo_set_source_rgba(Cairo(), c.r, c.g, c.b, c.a);
      return;
    }
    cairo_t* cr = Cairo();
    // Any word below can be refused; the pattern goes with the refusal.
    std::unique_ptr<cairo_pattern_t, decltype(&cairo_pattern_destroy)> pattern(nullptr,
                                                                               &cairo_pattern_destroy);
    // How many numbers stand between the kind and the first colour.
    std::size_t geometry = 0;
    if (kind == "linear") {
      geometry = 4;
      if (words.size() < at + 1 + geometry + 2) {
        throw Failure{"linear takes X0 Y0 X1 Y1 and two colours or more"};
      }
      pattern.reset(cairo_pattern_create_linear(Number(words[at + 1]), Number(words[at + 2]),
                                                Number(words[at + 3]), Number(words[at + 4])));
    } else if (kind == "radial") {
      geometry = 3;
      if (words.size() < at + 1 + geometry + 2) {
        throw Failure{"radial takes CX CY R and two colours or more"};
      }
      const double cx = Number(words[at + 1]);
      const double cy = Number(words[at + 2]);
      // Both circles share a centre and the inner one has radius 0, so the first colour lies at
      // the centre and the last at R.
      pattern.reset(cairo_pattern_create_radial(cx, cy, 0, cx, cy, Number(words[at + 3])));
    } else {
      throw Failure{"unknown paint \"" + kind + "\""};
    }
    // In "fill linear 0 0 0 100 #000000 #ffffff" at is 1, so the colours start at word 6 and count
    // is 2.
    const std::size_t first = at + 1 + geometry;
    const std::size_t count = words.size() - first;
    for (std::size_t i = 0; i < count; ++i) {
      const recipe::Rgba c = Color(words[first + i]);
      // The length checks above guarantee two colours, so count - 1 is at least 1. Three colours
      // land at 0, 0.5 and 1.
      cairo_pattern_add_color_stop_rgba(
          pattern.get(), static_cast<double>(i) / static_cast<double>(count - 1), c.r, c.g, c.b, c.a);
    }
    // cairo takes its own reference, so the local one may go. The gradient's numbers are read in
    // the coordinates in force now, so an earlier translate or scale applies to them too.
    cairo_set_source(cr, pattern.get());
  }

  // Drops the old path, painted or not, so a whole shape such as rect or star never joins the one
  // before it.
  void StartShape() {
    cairo_new_path(Cairo());
    mPainted = false;
  }

  // For move, to and curve, which build a path over several lines. The path goes on growing until
  // it has been painted; the first step after that starts a new one.
  void PathStep() {
    if (mPainted) {
      StartShape();
    }
  }

  void Statement(const Words& words, int depth) {
    const std::string& verb = words[0];
    if (verb == "size") {
      Size(words);
    } else if (verb == "grid") {
      Need(words, 3, 3);
      mColumns = Integer(words[1]);
      mRows = Integer(words[2]);
      // Whole cels let Cel use integer division without losing pixels: 256 wide takes 4 columns of
      // 64, but 5 columns are refused.
      if (mColumns < 1 || mRows < 1 || mWidth % mColumns != 0 || mHeight % mRows != 0) {
        throw Failure{"grid must divide the picture into whole cels"};
      }
    } else if (verb == "cel") {
      Cel(words);
    } else if (verb == "let") {
      Need(words, 3, 3);
      // The value has been filled in already, so "let b $a" stores what a holds now and does not
      // follow later changes of a.
      mVariables[words[1]] = words[2];
    } else if (verb == "use") {
      Need(words, 2, 2);
      Use(words[1], depth);
    } else if (verb == "scatter") {
      Scatter(words, depth);
    } else if (verb == "push") {
      Need(words, 1, 1);
      cairo_save(Cairo());
      // Counted so that pop can refuse to go below the recipe's own pushes and Cel knows how many
      // to undo.
      ++mPushed;
    } else if (verb == "pop") {
      Need(words, 1, 1);
      if (mPushed == 0) {
        throw Failure{"pop without push"};
      }
      cairo_restore(Cairo());
      --mPushed;
    } else if (verb == "translate") {
      Need(words, 3, 3);
      cairo_translate(Cairo(), Number(words[1]), Number(words[2]));
    } else if (verb == "rotate") {
      Need(words, 2, 2);
      // Degrees become radians: 90 gives about 1.571. As y grows downwards, a positive angle turns
      // clockwise.
      cairo_rotate(Cairo(), Number(words[1]) * kPi / 180.0);
    } else if (verb == "scale") {
      Need(words, 2, 3);
      const double sx = Number(words[1]);
      const double sy = words.size() == 3 ? Number(words[2]) : sx;
      // A scale of 0 cannot be inverted; cairo would put the context into an error state and
      // ignore the drawing that follows.
      if (sx == 0 || sy == 0) {
        throw Failure{"scale by 0"};
      }
      cairo_scale(Cairo(), sx, sy);
    } else if (verb == "font") {
      Need(words, 2, 4);
      mFamily = words[1];
      // Both are reset first, so a font line without "bold" ends an earlier bold.
      mBold = false;
      mItalic = false;
      for (std::size_t i = 2; i < words.size(); ++i) {
        if (words[i] == "bold") {
          mBold = true;
        } else if (words[i] == "italic") {
          mItalic = true;
        } else {
          throw Failure{"font takes a family and then bold or italic"};
        }
      }
    } else if (Shape(words)) {
    } else if (verb == "fill") {
      SetPaint(words, 1);
      // The path is kept, so a stroke or glow after the fill can paint the same shape.
      cairo_fill_preserve(Cairo());
      mPainted = true;
    } else if (verb == "stroke") {
      if (words.size() < 3) {
        throw Failure{"stroke takes a width and a paint"};
      }
      // The width is measured in the current scale: after "scale 2" a stroke of 3 is 6 pixels
      // wide.
      cairo_set_line_width(Cairo(), Number(words[1]));
      cairo_set_line_join(Cairo(), CAIRO_LINE_JOIN_ROUND);
      cairo_set_line_cap(Cairo(), CAIRO_LINE_CAP_ROUND);
      SetPaint(words, 2);
      cairo_stroke_preserve(Cairo());
      mPainted = true;
    } else if (verb == "glow") {
      Glow(words);
    } else if (verb == "shadow") {
      Need(words, 4, 4);
      const recipe::Rgba c = Color(words[3]);
      cairo_save(Cairo());
      cairo_translate(Cairo(), Number(words[1]), Number(words[2]));
      cairo_set_source_rgba(Cairo(), c.r, c.g, c.b, c.a);
      cairo_fill_preserve(Cairo());
      cairo_restore(Cairo());
      mPainted = true;
    } else if (verb == "clip") {
      Need(words, 1, 1);
      // The clip uses up the path, so a following fill has nothing to paint until a new shape is
      // given. It lasts until a pop or cel restores an older state.
      cairo_clip(Cairo());
      mPainted = true;
    } else if (verb == "background") {
      SetPaint(words, 1);
      // Covers the current clip and leaves the path alone, so after a cel statement it colours
      // that cel and not the whole picture.
      cairo_paint(Cairo());
    } else {
      throw Failure{"unknown statement \"" + verb + "\""};
    }
  }

  void Size(const Words& words) {
    Need(words, 3, 3);
    if (mSurface != nullptr) {
      throw Failure{"a second size statement"};
    }
    mWidth = Integer(words[1]);
    mHeight = Integer(words[2]);
    if (mWidth < 1 || mHeight < 1 || mWidth > kMaxSide || mHeight > kMaxSide) {
      throw Failure{"size must be 1 to 4096 pixels each way"};
    }
    mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mWidth, mHeight);
    mCairo = cairo_create(mSurface);
    cairo_save(mCairo); // the base state that "cel" returns to
  }

  // Cels are numbered row by row from 0. With a 256 by 128 picture and a grid of 4 by 2, cel 5 is
  // column 1, row 1, and its origin lies at 64, 64.
  void Cel(const Words& words) {
    Need(words, 2, 2);
    const int index = Integer(words[1]);
    if (index < 0 || index >= mColumns * mRows) {
      throw Failure{"cel " + words[1] + " is outside the grid"};
    }
    cairo_t* cr = Cairo();
    // First undo the recipe's open pushes, then the base save, then save again, so that the base
    // state stays one level deep for the next cel. A clip can only shrink within a state, so
    // without the restore the second cel would be cut to the first one's area.
    while (mPushed > 0) {
      cairo_restore(cr);
      --mPushed;
    }
    cairo_restore(cr);
    cairo_save(cr);
    const double w = mWidth / mColumns;
    const double h = mHeight / mRows;
    cairo_translate(cr, (index % mColumns) * w, (index / mColumns) * h);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    // A path left over from the last cel must not be painted in this one.
    StartShape();
  }

  void Use(const std::string& name, int depth) {
    const auto found = mMacros.find(name);
    if (found == mMacros.end()) {
      throw Failure{"no define " + name};
    }
    // The top level has depth 0, so bodies run at depths 1 to 16, and a use inside the sixteenth
    // is refused.
    if (depth >= kMaxMacroDepth) {
      throw Failure{"defines nest deeper than 16"};
    }
    const int line = mLine;
    const int pushed = mPushed;
    // Runs a copy, so a change to mMacros during the run cannot disturb the lines being run.
    const std::vector<Line> body = found->second;
    Block(body, 0, body.size(), depth + 1);
    // Checked before mLine goes back to the use, so the message names the line run last.
    if (mPushed != pushed) {
      throw Failure{"define " + name + " leaves pushes unpopped"};
    }
    mLine = line;
  }

  // scatter N SEED X Y W H MINSCALE MAXSCALE NAME: the define at N spots of the area, each
  // scaled and turned by the seed's fixed sequence.
  void Scatter(const Words& words, int depth) {
    Need(words, 10, 10);
    const int count = Integer(words[1]);
    // Unsigned arithmetic wraps by rule, so a seed gives the same sequence on every machine,
    // negative seeds included.
    std::uint32_t state = static_cast<std::uint32_t>(Integer(words[2])) * 2654435761u + 1;
    const double x = Number(words[3]), y = Number(words[4]), w = Number(words[5]), h = Number(words[6]);
    const double low = Number(words[7]), high = Number(words[8]);
    if (count < 0 || count > 10000) {
      throw Failure{"scatter takes 0 to 10000 copies"};
    }
    const auto next = [&state]() {
      state = state * 1664525u + 1013904223u;
      // The upper 24 bits over 2^24 give a value from 0 up to but not including 1. With seed 0 the
      // state starts at 1, becomes 1015568748 and yields about 0.236, so an X of 0 and a W of 100
      // put the first copy near 23.6.
      return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
      // Each copy draws four numbers in this order: x, y, scale, turn. Another order or an extra
      // draw would change the pictures of existing recipes.
      const double px = x + next() * w;
      const double py = y + next() * h;
      const double s = low + next() * (high - low);
      const double turn = next() * 360.0;
      // The define reads these as $i and $turn. The turn, 0 to 359 degrees, is not applied here;
      // the define has to pass it to rotate. Both are ordinary variables, so an inner scatter
      // overwrites the outer one's values.
      mVariables["i"] = std::to_string(i);
      mVariables["turn"] = std::to_string(static_cast<int>(turn));
      cairo_save(Cairo());
      cairo_translate(Cairo(), px, py);
      cairo_scale(Cairo(), s, s);
      Use(words[9], depth);
      cairo_restore(Cairo());
    }
  }

  // A soft halo: wide faint strokes under a narrow strong one.
  void Glow(const Words& words) {
    Need(words, 3, 3);
    const double width = Number(words[1]);
    const recipe::Rgba c = Color(words[2]);
    const int steps = 6;
    for (int i = steps; i >= 1; --i) {
      // Width 12 is stroked at 12, 10, 8, 6, 4 and 2, each with a sixth of the alpha. The outer
      // edge gets one layer and the middle all six; with alpha 1 they add up to about 0.67 there.
      cairo_set_line_width(Cairo(), width * i / steps);
      cairo_set_source_rgba(Cairo(), c.r, c.g, c.b, c.a / steps);
      cairo_stroke_preserve(Cairo());
    }
    mPainted = true;
  }

  // Adds to the path and paints nothing. False means that the word is no shape and Statement
  // should try its remaining names; a shape with bad arguments throws instead.
  bool Shape(const Words& words) {
    const std::string& verb = words[0];
    static const std::set<std::string> kShapes = {"rect", "circle", "ellipse", "poly",  "star",  "heart",
                                                  "line", "move",   "to",      "curve", "close", "text"};
    if (kShapes.count(verb) == 0) {
      return false;
    }
    cairo_t* cr = Cairo();
    if (verb == "rect") {
      Need(words, 5, 6);
      StartShape();
      const double x = Number(words[1]), y = Number(words[2]), w = Number(words[3]), h = Number(words[4]);
      // The radius is held to half the shorter side: 100 by 20 with radius 15 gets 10, which makes
      // the ends half circles. A radius of 0 or less gives square corners.
      const double r = words.size() == 6 ? std::min({Number(words[5]), w / 2, h / 2}) : 0;
      if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
      } else {
        cairo_new_sub_path(cr);
        // Goes clockwise from the top right corner. cairo_arc joins its start to the current point
        // with a line, and these lines form the straight sides.
        cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
        cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
        cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
        cairo_close_path(cr);
      }
    } else if (verb == "circle") {
      Need(words, 4, 4);
      StartShape();
      cairo_new_sub_path(cr);
      cairo_arc(cr, Number(words[1]), Number(words[2]), Number(words[3]), 0, 2 * kPi);
      cairo_close_path(cr);
    } else if (verb == "ellipse") {
      Need(words, 5, 5);
      StartShape();
      const double rx = Number(words[3]), ry = Number(words[4]);
      if (rx <= 0 || ry <= 0) {
        throw Failure{"ellipse radii must be above 0"};
      }
      // The path keeps its points when the scale is restored, so a circle of radius 1 becomes the
      // ellipse while a later stroke keeps an even width.
      cairo_save(cr);
      cairo_translate(cr, Number(words[1]), Number(words[2]));
      cairo_scale(cr, rx, ry);
      cairo_new_sub_path(cr);
      cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
      cairo_close_path(cr);
      cairo_restore(cr);
    } else if (verb == "poly") {
      // The name plus pairs makes an odd number of words; three points need 1 + 6 = 7.
      if (words.size() < 7 || words.size() % 2 == 0) {
        throw Failure{"poly takes three points or more, x then y"};
      }
      StartShape();
      for (std::size_t i = 1; i < words.size(); i += 2) {
        // On an empty path the first cairo_line_to acts as a move, so no separate start is needed.
        cairo_line_to(cr, Number(words[i]), Number(words[i + 1]));
      }
      cairo_close_path(cr);
    } else if (verb == "star") {
      Need(words, 6, 6);
      StartShape();
      const double cx = Number(words[1]), cy = Number(words[2]);
      const int points = Integer(words[3]);
      const double outer = Number(words[4]), inner = Number(words[5]);
      if (points < 2 || points > 100) {
        throw Failure{"a star has 2 to 100 points"};
      }
      for (int i = 0; i < points * 2; ++i) {
        // Starts straight up, as y grows downwards, and alternates outer and inner corners. Five
        // points give ten corners, 36 degrees apart.
        const double angle = -kPi / 2 + i * kPi / points;
        const double r = i % 2 == 0 ? outer : inner;
        cairo_line_to(cr, cx + r * std::cos(angle), cy + r * std::sin(angle));
      }
      cairo_close_path(cr);
    } else if (verb == "heart") {
      Need(words, 4, 4);
      StartShape();
      const double cx = Number(words[1]), cy = Number(words[2]), s = Number(words[3]);
      // From the lower tip up the left side to the notch, then mirrored down the right. With
      // centre 50, 50 and size 100 the tip is at 50, 92 and the notch at 50, 28.
      cairo_move_to(cr, cx, cy + 0.42 * s);
      cairo_curve_to(cr, cx - 0.62 * s, cy + 0.02 * s, cx - 0.42 * s, cy - 0.52 * s, cx, cy - 0.22 * s);
      cairo_curve_to(cr, cx + 0.42 * s, cy - 0.52 * s, cx + 0.62 * s, cy + 0.02 * s, cx, cy + 0.42 * s);
      cairo_close_path(cr);
    } else if (verb == "line") {
      Need(words, 5, 5);
      StartShape();
      cairo_move_to(cr, Number(words[1]), Number(words[2]));
      cairo_line_to(cr, Number(words[3]), Number(words[4]));
    } else if (verb == "move") {
      Need(words, 3, 3);
      PathStep();
      cairo_move_to(Cairo(), Number(words[1]), Number(words[2]));
    } else if (verb == "to") {
      Need(words, 3, 3);
      PathStep();
      cairo_line_to(Cairo(), Number(words[1]), Number(words[2]));
    } else if (verb == "curve") {
      Need(words, 7, 7);
      PathStep();
      cairo_curve_to(Cairo(), Number(words[1]), Number(words[2]), Number(words[3]), Number(words[4]),
                     Number(words[5]), Number(words[6]));
    } else if (verb == "close") {
      Need(words, 1, 1);
      cairo_close_path(Cairo());
    } else {
      // "text" is the one name in kShapes without a branch of its own; a name added to the set but
      // not to the chain would end up here.
      Text(words);
    }
    return true;
  }

  // text X Y SIZE left|center|right STRING: the outline of the text on its baseline, as a path.
  void Text(const Words& words) {
    Need(words, 6, 6);
    const std::string& align = words[4];
    if (align != "left" && align != "center" && align != "right") {
      throw Failure{"text alignment is left, center or right"};
    }
    const double x = Number(words[1]);
    const double y = Number(words[2]);
    const double size = Number(words[3]);
    cairo_t* cr = Cairo();
    StartShape();
    cairo_select_font_face(cr, mFamily.c_str(), mItalic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           mBold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, words[5].c_str(), &extents);
    // The advance is the distance the pen moves over the string. For an advance of 40 and X 100
    // the text starts at 100, 80 or 60 for left, center or right.
    const double shift = align == "center" ? extents.x_advance / 2 : align == "right" ? extents.x_advance : 0;
    cairo_move_to(cr, x - shift, y);
    cairo_text_path(cr, words[5].c_str());
  }

  std::string mName;
  int mLine = 0;
  cairo_surface_t* mSurface = nullptr;
  cairo_t* mCairo = nullptr;
  int mWidth = 0;
  int mHeight = 0;
  // One by one until a grid statement, so that "cel 0" alone means the whole picture.
  int mColumns = 1;
  int mRows = 1;
  // The recipe's open pushes; the base save and the saves that Scatter and Shape make for
  // themselves are not counted.
  int mPushed = 0;
  // Set once the path has been painted or clipped, and cleared by StartShape.
  bool mPainted = false;
  // The font is kept here and handed to cairo for each text, so pop and cel do not bring back an
  // earlier font.
  std::string mFamily = "DejaVu Sans";
  bool mBold = false;
  bool mItalic = false;
  // One set for the whole recipe: a let inside a define stays in force after the define ends.
  std::map<std::string, std::string> mVariables;
  std::map<std::string, std::vector<Line>> mMacros;
};

} // namespace

bool RenderPicture(const std::string& recipeText, const std::string& recipeName, const std::string& pngPath,
                   std::string& error) {
  std::vector<Line> lines;
  if (!recipe::SplitLines(recipeText, recipeName, lines, error)) {
    return false;
  }
  Painter painter(recipeName);
  // With an empty pngPath the recipe is still run in full, which checks it without writing a file.
  return painter.Run(lines, error) && (pngPath.empty() || painter.Save(pngPath, error));
}

} // namespace picmaker
