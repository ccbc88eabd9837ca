// Looks at a real program's window on an X display from outside.
//
//   kivo_screen_probe shot TITLE WIDTH HEIGHT SHOT.ppm X,Y,RRGGBB[,TOLERANCE]...
//     waits until a window with the title is mapped, checks its size, takes a screenshot of the
//     root window (written to SHOT.ppm) and checks the window's pixels in it; positions are in
//     the window's client coordinates, the tolerance is per channel (6 by default).
//   kivo_screen_probe close TITLE
//     asks the window to close, as a window manager's close button does.
//   kivo_screen_probe click TITLE X Y
//     moves the pointer to the window's client point and sends a left press and release there.
//   kivo_screen_probe varied TITLE WIDTH HEIGHT SHOT.ppm COLOURS
//     like shot, but checks only that the window shows at least COLOURS different colours.
//   kivo_screen_probe move TITLE X Y
//     moves the pointer to the window's client point.
//   kivo_screen_probe cursor TITLE X Y AWAYX AWAYY SHOT.ppm
//     checks that a picture the program draws follows the pointer with its tip at the pointer:
//     with the pointer away and then at X,Y it compares the screen around X,Y, and the first row
//     and column that changed must be those of the pointer. The second screenshot is kept.
//   kivo_screen_probe syscursor TITLE X Y shown|hidden
//     moves the pointer there and checks whether the X server shows a cursor picture there.
//
// Exit codes: 0 done, 1 a check failed, 77 no X display.
#include <X11/extensions/Xfixes.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Expected {
  int x = 0;
  int y = 0;
  unsigned rgb = 0;
  int tolerance = 6;
};

std::string TitleOf(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

Window FindTitled(Display* display, Window parent, const std::string& title) {
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) {
    return 0;
  }
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
        TitleOf(display, children[i]) == title) {
      found = children[i];
    } else {
      found = FindTitled(display, children[i], title);
    }
  }
  if (children != nullptr) {
    XFree(children);
  }
  return found;
}

bool Near(unsigned a, unsigned b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -tolerance || d > tolerance) {
      return false;
    }
  }
  return true;
}

// The root window's pixels as 0xRRGGBB, whatever the visual's channel layout.
std::vector<unsigned> Screenshot(Display* display, int& width, int& height) {
  Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  width = attributes.width;
  height = attributes.height;
  std::vector<unsigned> pixels;
  XImage* image = XGetImage(display, root, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) {
    return pixels;
  }
  auto channel = [](unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
      return 0u;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
      ++shift;
    }
    unsigned long bits = mask >> shift;
    return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / bits);
  };
  pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      pixels[static_cast<size_t>(y) * width + x] = channel(p, image->red_mask) << 16 |
                                                   channel(p, image->green_mask) << 8 |
                                                   channel(p, image->blue_mask);
    }
  }
  XDestroyImage(image);
  return pixels;
}

void WritePpm(const std::string& path, const std::vector<unsigned>& pixels, int width, int height) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    return;
  }
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  for (unsigned p : pixels) {
    unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                            static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, out);
  }
  std::fclose(out);
}

// Waits up to 15 seconds for the window; 0 when it never appears.
Window WaitForWindow(Display* display, const std::string& title) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Window window = FindTitled(display, DefaultRootWindow(display), title); window != 0) {
      return window;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::fprintf(stderr, "probe: no window titled \"%s\" appeared\n", title.c_str());
  return 0;
}

// The window named by a command's TITLE, once the command has its `needed` arguments; 0, with the
// reason on stderr, when it lacks some or the window never appears.
Window CommandWindow(Display* display, int argc, char** argv, int needed, const char* usage) {
  if (argc < needed) {
    std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
    return 0;
  }
  return WaitForWindow(display, argv[2]);
}

// The window's top-left client pixel on the root window.
void WindowOrigin(Display* display, Window window, int& x, int& y) {
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
}

int Close(Display* display, const std::string& title) {
  Window window = WaitForWindow(display, title);
  if (window == 0) {
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  return 0;
}

int Click(Display* display, int argc, char** argv) {
  Window window = CommandWindow(display, argc, argv, 5, "click TITLE X Y");
  if (window == 0) {
    return 1;
  }
  const int x = std::atoi(argv[3]);
  const int y = std::atoi(argv[4]);
  XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.time = CurrentTime;
    XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return 0;
}

void MovePointer(Display* display, Window window, int x, int y) {
  XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
  XSync(display, False);
}

int Move(Display* display, int argc, char** argv) {
  Window window = CommandWindow(display, argc, argv, 5, "move TITLE X Y");
  if (window == 0) {
    return 1;
  }
  MovePointer(display, window, std::atoi(argv[3]), std::atoi(argv[4]));
  return 0;
}

// The changed pixels between two screenshots inside a box; false when none changed.
bool ChangedBox(const std::vector<unsigned>& a, const std::vector<unsigned>& b, int width, int height, int x0,
                int y0, int x1, int y1, int& left, int& top, int& right, int& bottom, int& count) {
  left = x1;
  top = y1;
  right = x0 - 1;
  bottom = y0 - 1;
  count = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      if (!Near(a[i], b[i], 24)) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
        ++count;
      }
    }
  }
  return count > 0;
}

int PointerPicture(Display* display, int argc, char** argv) {
  Window window = CommandWindow(display, argc, argv, 8, "cursor TITLE X Y AWAYX AWAYY SHOT.ppm");
  if (window == 0) {
    return 1;
  }
  const int x = std::atoi(argv[3]);
  const int y = std::atoi(argv[4]);
  int originX = 0;
  int originY = 0;
  WindowOrigin(display, window, originX, originY);
  // Around the pointer: the tip is its top-left corner, a picture at another hot spot shows
  // changes above or left of it.
  constexpr int kAbove = 24;
  constexpr int kBelow = 48;
  const int sx = originX + x;
  const int sy = originY + y;
  int width = 0;
  int height = 0;
  int left = 0, top = 0, right = 0, bottom = 0, count = 0;
  std::vector<unsigned> away;
  std::vector<unsigned> at;
  // The program's own frames animate: look again until the change is the cursor's or time is up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool found = false;
  do {
    MovePointer(display, window, std::atoi(argv[5]), std::atoi(argv[6]));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    away = Screenshot(display, width, height);
    MovePointer(display, window, x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    at = Screenshot(display, width, height);
    found = ChangedBox(away, at, width, height, sx - kAbove, sy - kAbove, sx + kBelow, sy + kBelow, left, top,
                       right, bottom, count);
    if (found && std::abs(left - sx) <= 2 && std::abs(top - sy) <= 2 && count >= 40) {
      break;
    }
  } while (std::chrono::steady_clock::now() < deadline);
  WritePpm(argv[7], at, width, height);
  if (!found) {
    std::fprintf(stderr, "probe: nothing is drawn at the pointer %d,%d\n", x, y);
    return 1;
  }
  std::printf("probe: %d pixels changed at the pointer %d,%d, from %d,%d to %d,%d\n", count, x, y,
              left - originX, top - originY, right - originX, bottom - originY);
  if (std::abs(left - sx) > 2 || std::abs(top - sy) > 2 || count < 40) {
    std::fprintf(stderr, "probe: the picture at the pointer does not start at it\n");
    return 1;
  }
  return 0;
}

int SystemCursor(Display* display, int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s syscursor TITLE X Y shown|hidden\n", argv[0]);
    return 1;
  }
  int base = 0;
  int error = 0;
  if (!XFixesQueryExtension(display, &base, &error)) {
    std::fprintf(stderr, "probe: the X server cannot tell its cursor\n");
    return 77;
  }
  Window window = WaitForWindow(display, argv[2]);
  if (window == 0) {
    return 1;
  }
  MovePointer(display, window, std::atoi(argv[3]), std::atoi(argv[4]));
  const bool wanted = std::string(argv[5]) == "shown";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool shown = false;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    shown = false;
    if (XFixesCursorImage* image = XFixesGetCursorImage(display); image != nullptr) {
      for (int i = 0; i < image->width * image->height && !shown; ++i) {
        shown = (image->pixels[i] >> 24) != 0;
      }
      XFree(image);
    }
  } while (shown != wanted && std::chrono::steady_clock::now() < deadline);
  std::printf("probe: the pointer at %s,%s shows %s\n", argv[3], argv[4], shown ? "a cursor" : "no cursor");
  return shown == wanted ? 0 : 1;
}

int Varied(Display* display, int argc, char** argv) {
  Window window = CommandWindow(display, argc, argv, 7, "varied TITLE WIDTH HEIGHT SHOT.ppm COLOURS");
  if (window == 0) {
    return 1;
  }
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  if (attributes.width != std::atoi(argv[3]) || attributes.height != std::atoi(argv[4])) {
    std::fprintf(stderr, "probe: window is %dx%d, expected %sx%s\n", attributes.width, attributes.height,
                 argv[3], argv[4]);
    return 1;
  }
  int originX = 0;
  int originY = 0;
  WindowOrigin(display, window, originX, originY);
  const size_t wanted = static_cast<size_t>(std::atoi(argv[6]));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<unsigned> shot;
  int shotWidth = 0;
  int shotHeight = 0;
  size_t colours = 0;
  do {
    shot = Screenshot(display, shotWidth, shotHeight);
    std::vector<unsigned> seen;
    for (int y = std::max(originY, 0); y < std::min(originY + attributes.height, shotHeight); y += 2) {
      for (int x = std::max(originX, 0); x < std::min(originX + attributes.width, shotWidth); x += 2) {
        seen.push_back(shot[static_cast<size_t>(y) * shotWidth + x]);
      }
    }
    std::sort(seen.begin(), seen.end());
    colours = static_cast<size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
    if (colours < wanted) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  } while (colours < wanted && std::chrono::steady_clock::now() < deadline);
  WritePpm(argv[5], shot, shotWidth, shotHeight);
  std::printf("probe: the window shows %zu colours\n", colours);
  return colours >= wanted ? 0 : 1;
}

int Shot(Display* display, int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s shot TITLE WIDTH HEIGHT SHOT.ppm X,Y,RRGGBB[,TOLERANCE]...\n", argv[0]);
    return 1;
  }
  const std::string title = argv[2];
  const int wantWidth = std::atoi(argv[3]);
  const int wantHeight = std::atoi(argv[4]);
  const std::string shotPath = argv[5];
  std::vector<Expected> expected;
  for (int i = 6; i < argc; ++i) {
    Expected e;
    if (std::sscanf(argv[i], "%d,%d,%x,%d", &e.x, &e.y, &e.rgb, &e.tolerance) < 3) {
      std::fprintf(stderr, "probe: bad pixel argument %s\n", argv[i]);
      return 1;
    }
    expected.push_back(e);
  }
  Window window = WaitForWindow(display, title);
  if (window == 0) {
    return 1;
  }
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  int originX = 0;
  int originY = 0;
  WindowOrigin(display, window, originX, originY);
  std::printf("probe: window %dx%d at %d,%d\n", attributes.width, attributes.height, originX, originY);
  bool ok = true;
  if (attributes.width != wantWidth || attributes.height != wantHeight) {
    std::fprintf(stderr, "probe: window is %dx%d, expected %dx%d\n", attributes.width, attributes.height,
                 wantWidth, wantHeight);
    ok = false;
  }

  // The first frames may still be on their way: look again until every pixel matches or time is up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<unsigned> shot;
  int shotWidth = 0;
  int shotHeight = 0;
  std::vector<std::string> mismatches;
  do {
    shot = Screenshot(display, shotWidth, shotHeight);
    mismatches.clear();
    for (const Expected& e : expected) {
      int x = originX + e.x;
      int y = originY + e.y;
      if (x < 0 || y < 0 || x >= shotWidth || y >= shotHeight) {
        mismatches.push_back("pixel " + std::to_string(e.x) + "," + std::to_string(e.y) +
                             " is off the screen");
        continue;
      }
      unsigned got = shot[static_cast<size_t>(y) * shotWidth + x];
      if (!Near(got, e.rgb, e.tolerance)) {
        char text[128];
        std::snprintf(text, sizeof(text), "pixel %d,%d is %06X, expected %06X", e.x, e.y, got, e.rgb);
        mismatches.push_back(text);
      }
    }
    if (!mismatches.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  } while (!mismatches.empty() && std::chrono::steady_clock::now() < deadline);
  WritePpm(shotPath, shot, shotWidth, shotHeight);
  for (const std::string& m : mismatches) {
    std::fprintf(stderr, "probe: %s\n", m.c_str());
  }
  return ok && mismatches.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode != "shot" && mode != "close" && mode != "click" && mode != "varied" && mode != "move" &&
      mode != "cursor" && mode != "syscursor") {
    std::fprintf(stderr, "usage: %s shot|close|click|varied|move|cursor|syscursor TITLE ...\n", argv[0]);
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "probe: no X display\n");
    return 77;
  }
  int result = mode == "shot"        ? Shot(display, argc, argv)
               : mode == "click"     ? Click(display, argc, argv)
               : mode == "varied"    ? Varied(display, argc, argv)
               : mode == "move"      ? Move(display, argc, argv)
               : mode == "cursor"    ? PointerPicture(display, argc, argv)
               : mode == "syscursor" ? SystemCursor(display, argc, argv)
                                     : Close(display, argv[2]);
  XCloseDisplay(display);
  return result;
}
