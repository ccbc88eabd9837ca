// Reads the input as the properties of one interface object from the scene archive ("key value"
// lines; the first byte picks the kind and the quad), then feeds it pointer moves, presses, the
// wheel, keys and typed bytes taken from the input, updates and draws it with a bound font (FONT_TEXT), so
// that damaged counts, limits, colours and speeds reach every path of the kinds.
#include "game/ResourceIds.h"
#include "platform/win32/kernel/DebugOutput.h"
#include "render/FontData.h"
#include "render/Graphics.h"
#include "render/ImageFont.h"
#include "render/MemoryImage.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "scene/sObj.h"
#include "scene/sObjEditBox.h"
#include "scene/sObjListbox.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSlideBar.h"
#include "scene/sObjText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

const int kKinds[] = {4, 5, 6, 8, 10, 11, 12};

// Every byte a 3 x 5 block, 4 pixels apart, bound as FONT_TEXT.
Kivo::ImageFont* BoundFont() {
  // The sheet and the font are made on the first call and kept for the life of the process, so
  // every input draws with the same font.
  static Kivo::MemoryImage* sheet = [] {
    auto* image = new Kivo::MemoryImage();
    image->Create(3, 5);
    for (int i = 0; i < 15; ++i) {
      image->GetBits()[i] = 0xFFFFFFFFu;
    }
    return image;
  }();
  static Kivo::ImageFont* font = [] {
    auto* made = new Kivo::ImageFont(static_cast<Kivo::Image*>(nullptr), std::string());
    bool nameTaken = false;
    Kivo::GlyphLayer& layer = made->fontData->AddLayer("", nullptr, nameTaken);
    layer.image.AssignUnsharedImage(sheet);
    layer.ascent = 5;
    layer.defaultHeight = 5;
    // Every glyph shares the one white block, so any byte of text draws something; width 4 against
    // a 3-pixel image leaves the gap.
    for (Kivo::GlyphInfo& glyph : layer.glyphs) {
      glyph.imageRect = Kivo::Rect(0, 0, 3, 5);
      glyph.width = 4;
    }
    // No font file is read here, so the flag is set by hand.
    made->fontData->loaded = true;
    made->BuildActiveLayers();
    BindFontId(ResourceIdByName("FONT_TEXT"), made);
    return made;
  }();
  return font;
}

// Splits each line at its first space, so "a b c" gives key "a" and value "b c". A line without a
// space gets an empty value, and an empty line still adds an entry with an empty key. Repeated
// keys are kept in input order.
void ReadProperties(sObj& object, std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string_view line = text.substr(start, end - start);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) {
      object.properties.emplace_back(std::string(line), "");
    } else {
      object.properties.emplace_back(std::string(line.substr(0, space)), std::string(line.substr(space + 1)));
    }
    start = end + 1;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The comma expression installs the empty sink once, while the static is initialised, so debug
  // output is dropped before any input is handled.
  static const bool quiet = (KivoDebugOutput::SetSink([](std::string_view) {}), true);
  (void)quiet;
  BoundFont();
  if (size < 2) {
    return 0;
  }
  // A first byte of 9 gives 9 % 7 = 2, which is kind 6.
  const int kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
  // Ranges from -64 to 191, and a byte of 64 collapses the quad to a point. A byte of 94 gives 30,
  // so the quad spans (10, 10) to (40, 20).
  const float extent = static_cast<float>(data[1]) - 64.0f; // negative sizes flip the quad
  std::unique_ptr<sObj> object = CreateObjByType(kind);
  sObj root;
  object->parent = &root;
  object->quad = sQuad{{{10, 10}, {10 + extent, 10}, {10 + extent, 10 + extent / 3}, {10, 10 + extent / 3}}};
  object->UpdateCenter();
  // A view into the input, not a copy. The same bytes serve as properties, as text for some kinds
  // and as the event stream below.
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  ReadProperties(*object, rest);
  object->ApplyProperties();
  object->SetListener(nullptr);

  // Runs after ApplyProperties, so these calls act on top of whatever the properties set. A kind
  // that matches no branch goes on with its properties alone.
  if (auto* list = dynamic_cast<sObjListbox*>(object.get())) {
    list->AddItem("ONE");
    list->AddItem(std::string(rest.substr(0, 40)));
    list->AddItem("THREE");
  } else if (auto* box = dynamic_cast<sObjEditBox*>(object.get())) {
    box->SetText(std::string(rest.substr(0, 300)));
  } else if (auto* bar = dynamic_cast<sObjProgress*>(object.get())) {
    bar->SetDraggable(true);
    // Reaches 2.55, so targets beyond 1 are tried too.
    bar->SetTarget(static_cast<float>(data[1]) / 100.0f);
  } else if (auto* slide = dynamic_cast<sObjSlideBar*>(object.get())) {
    slide->maxIndex = data[1];
    slide->SelectItem(0);
  } else if (auto* text = dynamic_cast<sObjText*>(object.get())) {
    text->text = std::string(rest);
  }

  Kivo::MemoryImage target;
  // Smaller than the largest quad, whose right edge is at 201, so drawing also runs past the
  // target's edge.
  target.Create(96, 64);
  // Each step takes three bytes: two for the position or value, and one that picks the event. The
  // limit of 600 allows at most 200 steps, which bounds the time spent on long inputs.
  for (std::size_t i = 2; i + 2 < size && i < 600; i += 3) {
    // Coordinates run from -40 to 215, so the pointer also lands outside the quad on either side.
    const int x = data[i] - 40;
    const int y = data[i + 1] - 40;
    switch (data[i + 2] % 8) {
    case 0:
      object->OnMouseMove(x, y);
      object->TrackMouseLeave(x, y);
      break;
    case 1:
      // The picking byte also gives the click code, from -2 to 2: byte 9 selects this case and
      // gives 9 % 5 - 2 = 2.
      object->OnMouseDown(x, y, static_cast<int>(data[i + 2] % 5) - 2);
      break;
    case 2:
      object->OnMouseUp(x, y, 1);
      break;
    case 3:
      // The x byte is read again as a signed delta: 200 is x = 160 but a wheel step of -56.
      object->OnMouseWheel(x, y, static_cast<int>(static_cast<std::int8_t>(data[i])));
      break;
    case 4:
      object->OnKeyDown(data[i]);
      break;
    case 5:
      object->OnKeyChar(static_cast<char>(data[i]));
      break;
    case 6:
      object->Update(static_cast<int>(i));
      break;
    default: {
      Kivo::Graphics g(&target);
      object->Draw(&g);
      break;
    }
    }
  }
  object->ReleaseResources();
  return 0;
}
