/*
 * Fills a font's glyph layers, character map and default size, either by running the commands of a
 * descriptor or by reading a plain list of character widths. ExecuteCommand finds the command in
 * kCommands, checks the argument count and gives the handler a CommandArgs. The handler converts
 * its arguments, stores what is good and usually ends with Finish, which turns the collected flags
 * into one error report. Commands find layers by upper-case name in layerNames, so a layer must be
 * created before another command can name it. Both loaders refuse to run again once loaded is set.
 */
#include "render/FontData.h"

#include "framework/PathUtils.h"
#include "framework/StringUtils.h"
#include "render/DescriptorFile.h"
#include "render/Image.h"
#include "render/ImageRegistry.h"
#include "render/MemoryImage.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace Kivo {

namespace {

// Gives null for a missing element as well as for a list, so callers need a single test. The
// isList check is what makes the cast valid.
const SingleDataElement* AsWord(const DataElement* element) {
  return element != nullptr && !element->isList ? static_cast<const SingleDataElement*>(element) : nullptr;
}

bool EqualNoCase(const std::string& a, const char* b) {
  return CompareNoCase(a, b) == 0;
}

// Sizes, offsets and orders beyond this are refused, so no sum of them a font makes can overflow.
constexpr long long kMaxFontValue = 1 << 20;

// Both ends are included: 1048576 passes and 1048577 does not. The wide parameter lets a running
// sum be tested before it could overflow an int.
bool IsSaneValue(long long value) {
  return value >= -kMaxFontValue && value <= kMaxFontValue;
}

// An empty list passes, so a caller that needs a fixed number of values must check the size
// itself.
bool AreSaneValues(const std::vector<int>& values) {
  return std::all_of(values.begin(), values.end(), [](int v) { return IsSaneValue(v); });
}

// The arguments of one command, converted in order; problems are collected into two flags.
class CommandArgs {
public:
  // Holds references only, so it must not outlive the command; ExecuteCommand makes one on the
  // stack for each command it runs.
  CommandArgs(FontData& data, ListDataElement& command) : mData(data), mCommand(command) {}

  // Element 0 is the command's own name and is not counted, which is also why At adds one to its
  // index.
  int Count() const { return static_cast<int>(mCommand.elements.size()) - 1; }
  // Does no range check. ExecuteCommand has already compared Count with the table entry, so a
  // handler may ask for any index below its declared argument count.
  const DataElement* At(int i) const { return mCommand.elements[static_cast<std::size_t>(i) + 1].get(); }

  // Upper case is the form in which layerNames and defines are keyed.
  bool Name(int i, std::string& out) {
    const SingleDataElement* word = AsWord(At(i));
    if (word == nullptr) {
      return Bad();
    }
    out = ToUpper(word->text);
    return true;
  }
  // Null means the lookup failed and the error flag is set. Handlers still convert their other
  // arguments and test the pointer before they write through it.
  GlyphLayer* Layer(int i) {
    GlyphLayer* layer = nullptr;
    if (!mData.LookupLayer(At(i), layer)) {
      Bad();
      return nullptr;
    }
    return layer;
  }
  // A number outside the range is refused after out has been written, so out may be used only when
  // the result is true.
  bool Int(int i, int& out) {
    const SingleDataElement* word = AsWord(At(i));
    if (word == nullptr || !StringToInteger(word->text, out) || !IsSaneValue(out)) {
      return Bad();
    }
    return true;
  }
  // Bad returns false, so the right side of || raises the flag on failure and leaves the result
  // false. The converters below use the same form.
  bool String(int i, std::string& out) { return mData.ElementToString(At(i), out) || Bad(); }
  bool StringList(int i, std::vector<std::string>& out) {
    return mData.ElementToStringList(At(i), out) || Bad();
  }
  bool IntList(int i, std::vector<int>& out) {
    return (mData.ElementToIntList(At(i), out) && AreSaneValues(out)) || Bad();
  }
  // Kerning amounts keep only their low byte, so any number is fine.
  bool AnyIntList(int i, std::vector<int>& out) { return mData.ElementToIntList(At(i), out) || Bad(); }
  bool List(int i, ListDataElement& out) { return mData.ElementToList(At(i), out) || Bad(); }
  bool Colour(int i, Color& out) { return mData.ParseColor(At(i), out) || Bad(); }

  // One character of a string list: its single byte, unsigned.
  bool Char(const std::string& text, unsigned char& out) {
    if (text.size() != 1) {
      return Bad();
    }
    out = static_cast<unsigned char>(text[0]);
    return true;
  }
  // Callers index two lists with one counter and must skip that loop when this returns false, or
  // they would read past the end of the shorter list.
  bool SameSize(std::size_t a, std::size_t b) {
    if (a != b) {
      mSizeError = true;
      return false;
    }
    return true;
  }
  bool Bad() {
    mParamError = true;
    return false;
  }
  // Ends a handler with a single report however many arguments were wrong. A parameter error takes
  // precedence over a size mismatch.
  bool Finish() {
    if (mParamError) {
      return mData.ReportError("Invalid Paramater Type");
    }
    if (mSizeError) {
      return mData.ReportError("List Size Mismatch");
    }
    return true;
  }

private:
  FontData& mData;
  ListDataElement& mCommand;
  bool mParamError = false;
  bool mSizeError = false;
};

using Handler = bool (*)(FontData&, CommandArgs&);

// The argument count leaves out the command's name, as CommandArgs::Count does.
struct CommandEntry {
  const char* name;
  int arguments;
  Handler handler;
};

// Stores a value under an upper-case name. Defines used in the value are looked up now, not at the
// time of use: after "Define A 5" and "Define B A", B holds its own clone of A's value. A literal
// token cannot serve as a name.
bool DoDefine(FontData& data, CommandArgs& args) {
  const SingleDataElement* word = AsWord(args.At(0));
  if (word == nullptr || DescParser::IsLiteralToken(word->text)) {
    args.Bad();
    return args.Finish();
  }
  std::string name = ToUpper(word->text);
  // The old value goes before the new one is worked out, so a definition that then fails leaves
  // the name undefined.
  data.defines.erase(name);
  const DataElement* value = args.At(1);
  if (value->isList) {
    auto copy = std::make_unique<ListDataElement>();
    if (!data.ResolveDefines(*static_cast<const ListDataElement*>(value), *copy)) {
      return false;
    }
    data.defines[name] = std::move(copy);
  } else if (DataElement* defined = data.LookupDefine(AsWord(value)->text)) {
    // The size is charged before cloning, so a refused copy is never made.
    if (!data.ChargeElements(DescParser::CountElements(*defined))) {
      return false;
    }
    data.defines[name] = defined->Clone();
  } else {
    data.defines[name] = value->Clone();
  }
  return true;
}

// Defines a list of rectangles standing side by side, one for each width. The base gives the
// starting x, the y and the height; its own width is not used. A base of (10, 0, 99, 20) with
// widths 5 and 7 gives (10, 0, 5, 20) and (15, 0, 7, 20).
bool DoCreateHorzSpanRectList(FontData& data, CommandArgs& args) {
  std::string name;
  std::vector<int> rect;
  std::vector<int> widths;
  bool ok = args.Name(0, name);
  // The call stands left of && so that it runs even after an earlier failure. Swapped round,
  // short-circuiting would skip the conversion and its error flag.
  ok = args.IntList(1, rect) && ok;
  ok = args.IntList(2, widths) && ok;
  if (ok && rect.size() != 4) {
    ok = args.Bad();
  }
  // Each width makes a list with four numbers, and the outer list adds one more: 100 widths count
  // as 501 elements. The limit is tested before anything is built.
  if (ok && widths.size() * 5 + 1 > DescParser::kMaxResolvedElements) {
    return data.ReportError("List Too Large");
  }
  if (ok && !data.ChargeElements(widths.size() * 5 + 1)) {
    return false;
  }
  if (ok) {
    auto list = std::make_unique<ListDataElement>();
    long long x = rect[0];
    for (int width : widths) {
      // Single widths are in range, but their sum may not be, so x is tested again for each
      // rectangle. Leaving here drops the unfinished list and keeps any earlier definition of the
      // name.
      if (!IsSaneValue(x)) {
        args.Bad();
        return args.Finish();
      }
      auto item = std::make_unique<ListDataElement>();
      for (long long value : {x, static_cast<long long>(rect[1]), static_cast<long long>(width),
                              static_cast<long long>(rect[3])}) {
        item->elements.push_back(std::make_unique<SingleDataElement>(std::to_string(value)));
      }
      list->elements.push_back(std::move(item));
      x += width;
    }
    data.defines[name] = std::move(list);
  }
  return args.Finish();
}

bool DoSetDefaultPointSize(FontData& data, CommandArgs& args) {
  int size = 0;
  if (args.Int(0, size)) {
    data.defaultPointSize = size;
  }
  return args.Finish();
}

// Pairs the two lists by position, so {a, b} with {A, B} makes Map('a') give 'A'. Characters not
// listed keep their present mapping. A bad pair is skipped while the rest are stored, but the
// command still fails in Finish.
bool DoSetCharMap(FontData& data, CommandArgs& args) {
  std::vector<std::string> from;
  std::vector<std::string> to;
  bool ok = args.StringList(0, from);
  ok = args.StringList(1, to) && ok;
  if (ok && args.SameSize(from.size(), to.size())) {
    for (std::size_t i = 0; i < from.size(); ++i) {
      unsigned char a = 0;
      unsigned char b = 0;
      bool itemOk = args.Char(from[i], a);
      itemOk = args.Char(to[i], b) && itemOk;
      if (itemOk) {
        data.charMap[a] = b;
      }
    }
  }
  return args.Finish();
}

// The shape of every "layer, value" setter.
template <typename Apply> bool WithLayerInt(CommandArgs& args, Apply apply) {
  // The setter runs only when both the layer and the number are good. Int has limited the size of
  // the number, but negative values do reach the setter.
  GlyphLayer* layer = args.Layer(0);
  int value = 0;
  bool ok = args.Int(1, value);
  if (layer != nullptr && ok) {
    apply(*layer, value);
  }
  return args.Finish();
}

// Tags are appended, so repeated commands add up, and a layer made by CreateLayerFrom starts with
// the tags of its source.
bool DoLayerTags(CommandArgs& args, bool required) {
  GlyphLayer* layer = args.Layer(0);
  std::vector<std::string> tags;
  bool ok = args.StringList(1, tags);
  if (layer != nullptr && ok) {
    auto& target = required ? layer->requiredTags : layer->excludedTags;
    for (const std::string& tag : tags) {
      target.push_back(ToUpper(tag));
    }
  }
  return args.Finish();
}

// Both limits change together or not at all; a bad second number leaves the first one unstored.
bool DoLayerPointRange(FontData&, CommandArgs& args) {
  GlyphLayer* layer = args.Layer(0);
  int low = 0;
  int high = 0;
  bool ok = args.Int(1, low);
  ok = args.Int(2, high) && ok;
  if (layer != nullptr && ok) {
    layer->minPointSize = low;
    layer->maxPointSize = high;
  }
  return args.Finish();
}

// The file name is taken relative to the descriptor's folder, so data.path must be set before any
// command runs. Without an image registry the handle stays empty and the command ends with the
// load error.
bool DoLayerSetImage(FontData& data, CommandArgs& args) {
  GlyphLayer* layer = args.Layer(0);
  std::string file;
  bool ok = args.String(1, file);
  if (layer == nullptr || !ok) {
    return args.Finish();
  }
  std::string resolved = ResolveRelativePath(file, DirectoryOf(data.path));
  SharedImageHandle handle;
  bool created = false;
  if (gImageRegistry != nullptr) {
    gImageRegistry->AcquireSharedImage(handle, resolved, "", &created);
  }
  Image* image = handle.GetImage();
  if (image == nullptr) {
    return data.ReportError("Failed to Load Image");
  }
  // Only a picture this call brought into the registry is converted. One that was already shared
  // may be in use elsewhere and is left as it is.
  if (created) {
    if (auto* memory = dynamic_cast<MemoryImage*>(image)) {
      memory->ConvertToPalette();
    }
  }
  layer->image = handle;
  return args.Finish();
}

// Accepts 0 and 1 only. The initial -1, which leaves the choice to the drawing context, cannot be
// set again by this command.
bool DoLayerSetDrawMode(FontData&, CommandArgs& args) {
  GlyphLayer* layer = args.Layer(0);
  int mode = 0;
  bool ok = args.Int(1, mode);
  if (ok && mode != 0 && mode != 1) {
    ok = args.Bad();
  }
  if (layer != nullptr && ok) {
    layer->drawMode = mode;
  }
  return args.Finish();
}

// Serves both colour commands; the flag chooses the member to replace.
bool DoLayerColor(CommandArgs& args, bool multiply) {
  GlyphLayer* layer = args.Layer(0);
  Color color;
  bool ok = args.Colour(1, color);
  if (layer != nullptr && ok) {
    (multiply ? layer->colorMult : layer->colorAdd) = color;
  }
  return args.Finish();
}

bool DoLayerSetOffset(FontData&, CommandArgs& args) {
  GlyphLayer* layer = args.Layer(0);
  std::vector<int> offset;
  bool ok = args.IntList(1, offset);
  // The size must be settled before the two values are indexed below.
  if (ok && offset.size() != 2) {
    ok = args.Bad();
  }
  if (layer != nullptr && ok) {
    layer->offsetX = offset[0];
    layer->offsetY = offset[1];
  }
  return args.Finish();
}

// "layer, characters, integers" commands: one value per character.
template <typename Apply> bool WithCharInts(CommandArgs& args, Apply apply) {
  // Values belong to characters by position. A character that is not a single byte is skipped and
  // flagged, while the others are still applied.
  GlyphLayer* layer = args.Layer(0);
  std::vector<std::string> chars;
  std::vector<int> values;
  bool ok = args.StringList(1, chars);
  ok = args.IntList(2, values) && ok;
  if (layer != nullptr && ok && args.SameSize(chars.size(), values.size())) {
    for (std::size_t i = 0; i < chars.size(); ++i) {
      unsigned char c = 0;
      if (args.Char(chars[i], c)) {
        apply(*layer, c, values[i]);
      }
    }
  }
  return args.Finish();
}

// Gives each listed character its rectangle on the sheet. LayerSetImage must come first, because
// the rectangles are checked against the picture's size.
bool DoLayerSetImageMap(FontData& data, CommandArgs& args) {
  GlyphLayer* layer = args.Layer(0);
  std::vector<std::string> chars;
  ListDataElement rects;
  bool ok = args.StringList(1, chars);
  ok = args.List(2, rects) && ok;
  if (layer == nullptr || !ok || !args.SameSize(chars.size(), rects.elements.size())) {
    return args.Finish();
  }
  Image* image = layer->GetImage();
  if (image == nullptr) {
    return data.ReportError("Layer image not set");
  }
  for (std::size_t i = 0; i < chars.size(); ++i) {
    unsigned char c = 0;
    std::vector<int> r;
    bool itemOk = args.Char(chars[i], c);
    // Converted without the range check of IntList, as the bounds test below is stricter.
    if (!data.ElementToIntList(rects.elements[i].get(), r) || r.size() != 4) {
      itemOk = args.Bad();
    }
    if (!itemOk) {
      continue;
    }
    // The sums are made in long long because two large ints could overflow. Touching the edge is
    // allowed: on a sheet 64 wide, x 60 with width 4 passes and width 5 fails. Glyphs stored
    // before a failing one keep their new rectangles.
    if (r[0] < 0 || r[1] < 0 || r[2] < 0 || r[3] < 0 ||
        static_cast<long long>(r[0]) + r[2] > image->GetWidth() ||
        static_cast<long long>(r[1]) + r[3] > image->GetHeight()) {
      return data.ReportError("Image rectangle out of bounds");
    }
    layer->glyphs[c].imageRect = Rect(r[0], r[1], r[2], r[3]);
  }
  // Goes over all 256 glyphs, so characters mapped by earlier commands count too. A rectangle 12
  // high with offset 3 reaches 15. Offsets are read as they stand now; a later LayerSetCharOffsets
  // does not update defaultHeight.
  int tallest = 0;
  for (const GlyphInfo& glyph : layer->glyphs) {
    tallest = std::max(tallest, glyph.imageRect.mHeight + glyph.offsetY);
  }
  layer->defaultHeight = tallest;
  return args.Finish();
}

bool DoLayerSetCharOffsets(FontData& data, CommandArgs& args) {
  GlyphLayer* layer = args.Layer(0);
  std::vector<std::string> chars;
  ListDataElement offsets;
  bool ok = args.StringList(1, chars);
  ok = args.List(2, offsets) && ok;
  if (layer != nullptr && ok && args.SameSize(chars.size(), offsets.elements.size())) {
    for (std::size_t i = 0; i < chars.size(); ++i) {
      unsigned char c = 0;
      std::vector<int> offset;
      bool itemOk = args.Char(chars[i], c);
      // The items are converted directly and not through IntList, so the range test has to be made
      // here.
      if (!data.ElementToIntList(offsets.elements[i].get(), offset) || offset.size() != 2 ||
          !AreSaneValues(offset)) {
        itemOk = args.Bad();
      }
      if (itemOk) {
        layer->glyphs[c].offsetX = offset[0];
        layer->glyphs[c].offsetY = offset[1];
      }
    }
  }
  return args.Finish();
}

// The amount is stored with the first character of the pair and indexed by the second: "AV" with
// -2 sets kerning['V'] of glyph 'A'. These are raw bytes, not yet passed through charMap.
bool DoLayerSetKerningPairs(FontData&, CommandArgs& args) {
  GlyphLayer* layer = args.Layer(0);
  std::vector<std::string> pairs;
  std::vector<int> amounts;
  bool ok = args.StringList(1, pairs);
  ok = args.AnyIntList(2, amounts) && ok;
  if (layer != nullptr && ok && args.SameSize(pairs.size(), amounts.size())) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (pairs[i].size() != 2) {
        args.Bad();
        continue;
      }
      auto a = static_cast<unsigned char>(pairs[i][0]);
      auto b = static_cast<unsigned char>(pairs[i][1]);
      // Keeps the low byte and reads it as signed: -3 becomes 253 and then -3 again, 200 becomes
      // -56, and 300 becomes 44.
      layer->glyphs[a].kerning[b] = static_cast<signed char>(static_cast<unsigned char>(amounts[i] & 0xFF));
    }
  }
  return args.Finish();
}

// Declared ahead because the table's lambdas call it, while its body follows the table.
bool DoCreateLayer(FontData& data, CommandArgs& args, bool copy);

// Each count must match the indexes its handler passes to At, since this is the only check on
// them. The lambdas capture nothing, which lets them convert to the plain function pointer
// Handler.
const CommandEntry kCommands[] = {
    {"Define", 2, DoDefine},
    {"CreateHorzSpanRectList", 3, DoCreateHorzSpanRectList},
    {"SetDefaultPointSize", 1, DoSetDefaultPointSize},
    {"SetCharMap", 2, DoSetCharMap},
    {"CreateLayer", 1, [](FontData& d, CommandArgs& a) { return DoCreateLayer(d, a, false); }},
    {"CreateLayerFrom", 2, [](FontData& d, CommandArgs& a) { return DoCreateLayer(d, a, true); }},
    {"LayerRequireTags", 2, [](FontData&, CommandArgs& a) { return DoLayerTags(a, true); }},
    {"LayerExcludeTags", 2, [](FontData&, CommandArgs& a) { return DoLayerTags(a, false); }},
    {"LayerPointRange", 3, DoLayerPointRange},
    {"LayerSetPointSize", 2,
     [](FontData&, CommandArgs& a) {
       return WithLayerInt(a, [](GlyphLayer& l, int v) { l.pointSize = v; });
     }},
    {"LayerSetHeight", 2,
     [](FontData&, CommandArgs& a) { return WithLayerInt(a, [](GlyphLayer& l, int v) { l.height = v; }); }},
    {"LayerSetImage", 2, DoLayerSetImage},
    {"LayerSetDrawMode", 2, DoLayerSetDrawMode},
    {"LayerSetColorMult", 2, [](FontData&, CommandArgs& a) { return DoLayerColor(a, true); }},
    {"LayerSetColorAdd", 2, [](FontData&, CommandArgs& a) { return DoLayerColor(a, false); }},
    {"LayerSetAscent", 2,
     [](FontData&, CommandArgs& a) { return WithLayerInt(a, [](GlyphLayer& l, int v) { l.ascent = v; }); }},
    {"LayerSetAscentPadding", 2,
     [](FontData&, CommandArgs& a) {
       return WithLayerInt(a, [](GlyphLayer& l, int v) { l.ascentPadding = v; });
     }},
    {"LayerSetLineSpacingOffset", 2,
     [](FontData&, CommandArgs& a) {
       return WithLayerInt(a, [](GlyphLayer& l, int v) { l.lineSpacingOffset = v; });
     }},
    {"LayerSetOffset", 2, DoLayerSetOffset},
    {"LayerSetCharWidths", 3,
     [](FontData&, CommandArgs& a) {
       return WithCharInts(a, [](GlyphLayer& l, unsigned char c, int v) { l.glyphs[c].width = v; });
     }},
    {"LayerSetSpacing", 2,
     [](FontData&, CommandArgs& a) { return WithLayerInt(a, [](GlyphLayer& l, int v) { l.spacing = v; }); }},
    {"LayerSetImageMap", 3, DoLayerSetImageMap},
    {"LayerSetCharOffsets", 3, DoLayerSetCharOffsets},
    {"LayerSetKerningPairs", 3, DoLayerSetKerningPairs},
    {"LayerSetBaseOrder", 2,
     [](FontData&, CommandArgs& a) {
       return WithLayerInt(a, [](GlyphLayer& l, int v) { l.baseOrder = v; });
     }},
    {"LayerSetCharOrders", 3,
     [](FontData&, CommandArgs& a) {
       return WithCharInts(a, [](GlyphLayer& l, unsigned char c, int v) { l.glyphs[c].order = v; });
     }},
};

bool DoCreateLayer(FontData& data, CommandArgs& args, bool copy) {
  std::string name;
  bool ok = args.Name(0, name);
  // For a copy the source must exist before AddLayer is called; otherwise the command ends here
  // and no layer is added.
  GlyphLayer* from = copy ? args.Layer(1) : nullptr;
  if (!ok || (copy && from == nullptr)) {
    return args.Finish();
  }
  bool taken = false;
  data.AddLayer(name, from, taken);
  if (taken) {
    // The layer stays in the list without a name, and the file goes on.
    data.ReportError("Layer Already Exists");
    return true;
  }
  return args.Finish();
}

} // namespace

// Starts with every byte mapped to itself, so a font that sets no map draws each character with
// its own glyph.
FontData::FontData() {
  for (int i = 0; i < 256; ++i) {
    charMap[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
  }
}

FontData::~FontData() = default;

// Returns false on every path, so that callers can report and fail in one statement. Nothing is
// shown without an application, but the failure still counts.
bool FontData::ReportError(const std::string& text) {
  if (app == nullptr) {
    return false;
  }
  std::string message = errorHeader + text;
  if (!commandText.empty()) {
    // A 32-bit number takes at most 11 characters, the colon and line ends five, the terminator
    // one: 17 of the 32 bytes.
    char line[32];
    std::snprintf(line, sizeof(line), "%d:\r\n\r\n", commandLine);
    // The command text is file content: appended as data, never used as a format.
    message += " on Line ";
    message += line;
    message += commandText;
  }
  if (gFontErrorBox != nullptr) {
    gFontErrorBox(app, message);
  }
  return false;
}

// The command must have at least one element. When the first one is a list, the name stays empty,
// matches no table entry and ends as an unknown command.
bool FontData::ExecuteCommand(ListDataElement& command) {
  const SingleDataElement* word = AsWord(command.elements.front().get());
  const std::string name = word != nullptr ? word->text : std::string();
  for (const CommandEntry& entry : kCommands) {
    if (!EqualNoCase(name, entry.name)) {
      continue;
    }
    CommandArgs args(*this, command);
    if (args.Count() != entry.arguments) {
      return ReportError("Invalid Number of Parameters");
    }
    return entry.handler(*this, args);
  }
  return ReportError("Unknown Command");
}

bool FontData::LoadFontDescriptor(KivoAppBase* application, const std::string& descriptorPath) {
  if (loaded) {
    return false;
  }
  app = application;
  // Cleared so that an error raised before the first command does not quote an old one. The header
  // and path must also be set before parsing, because ReportError and DoLayerSetImage read them.
  commandText.clear();
  errorHeader = "Font Descriptor Error in " + descriptorPath + "\r\n";
  path = descriptorPath;
  loaded = ParseDescriptorFile(descriptorPath);
  return true;
}

// Builds a font of one layer from a sheet with its glyphs in a single row. The text gives the
// width of the space, the ascent, then pairs of character and width. "4 12 A 8 B 6" puts A at x 0
// with width 8 and B at x 8 with width 6, if the sheet is at least 14 wide.
bool FontData::LoadImageWidthsFont(Image* image, const std::string& widthsPath) {
  // Wrapped before any test, so each early return deletes the image.
  std::unique_ptr<Image> owned(image);
  if (loaded || image == nullptr) {
    return false;
  }
  bool taken = false;
  GlyphLayer& layer = AddLayer("", nullptr, taken);
  if (taken) {
    return false;
  }
  // The move changes the owner and not the object, so the raw pointer stays valid for the layer
  // and the lines below.
  widthsImage = std::move(owned);
  layer.image.AssignUnsharedImage(image);
  const int imageWidth = image->GetWidth();
  const int imageHeight = image->GetHeight();
  layer.defaultHeight = imageHeight;
  layer.ascent = imageHeight;

  std::string text;
  if (!ReadFolderFile(widthsPath, text)) {
    return false;
  }
  std::istringstream file(text);
  path = widthsPath;
  int spaceWidth = 0;
  int ascent = 0;
  // Reading a char with >> skips blanks, so the space could never appear in the pairs; its width
  // therefore comes first. If either number is missing, the ascent stays at the sheet's height and
  // no pairs are read.
  if (file >> spaceWidth >> ascent) {
    layer.glyphs[' '].width = spaceWidth;
    layer.ascent = ascent;
    int sum = 0;
    char c = 0;
    int width = 0;
    // Bad numbers end the list instead of giving glyphs arbitrary widths.
    while (file >> c >> width) {
      width = std::max(0, width);
      GlyphInfo& glyph = layer.glyphs[static_cast<unsigned char>(c)];
      glyph.width = width;
      // Glyphs beyond the sheet's right edge keep their advance but draw nothing.
      if (static_cast<long long>(sum) + width <= imageWidth) {
        glyph.imageRect = Rect(sum, 0, width, imageHeight);
      }
      // The cap keeps the running position within an int however many widths the file holds.
      sum = static_cast<int>(std::min<long long>(static_cast<long long>(sum) + width, 1 << 30));
    }
  }
  // A letter without a width borrows the glyph of its other case: in a font with capitals only,
  // 'b' maps to 'B'. Both loops test widths and not the map, so neither disturbs the other, and a
  // letter missing in both cases stays mapped to itself.
  for (char upper = 'A'; upper <= 'Z'; ++upper) {
    char lower = static_cast<char>(upper - 'A' + 'a');
    if (layer.glyphs[static_cast<unsigned char>(upper)].width == 0 &&
        layer.glyphs[static_cast<unsigned char>(lower)].width != 0) {
      charMap[static_cast<unsigned char>(upper)] = static_cast<unsigned char>(lower);
    }
  }
  for (char lower = 'a'; lower <= 'z'; ++lower) {
    char upper = static_cast<char>(lower - 'a' + 'A');
    if (layer.glyphs[static_cast<unsigned char>(lower)].width == 0 &&
        layer.glyphs[static_cast<unsigned char>(upper)].width != 0) {
      charMap[static_cast<unsigned char>(lower)] = static_cast<unsigned char>(upper);
    }
  }
  loaded = true;
  return true;
}

void FontData::Retain() {
  refCount.fetch_add(1);
}

// fetch_sub returns the count before the subtraction, so 1 marks the last holder. The object must
// come from new and must not be touched after this call. The count starts at 0, so each holder has
// to call Retain first.
void FontData::Release() {
  if (refCount.fetch_sub(1) == 1) {
    delete this;
  }
}

// Sets layer to null on every failure. An unknown name is reported here, whereas an element that
// is not a word fails silently and leaves the report to the caller.
bool FontData::LookupLayer(const DataElement* element, GlyphLayer*& layer) {
  layer = nullptr;
  const SingleDataElement* word = AsWord(element);
  if (word == nullptr) {
    return false;
  }
  auto found = layerNames.find(ToUpper(word->text));
  if (found == layerNames.end()) {
    return ReportError("Undefined Layer");
  }
  layer = found->second;
  return true;
}

// Accepts one packed integer or a list of four fractions, where 1 stands for 255. Scaled values
// are cut, not rounded: 0.5 gives 127.5 and becomes 127. A NaN fails the comparisons and is
// refused.
bool FontData::ParseColor(const DataElement* element, Color& color) {
  if (const SingleDataElement* word = AsWord(element)) {
    int value = 0;
    if (!StringToInteger(word->text, value)) {
      return false;
    }
    color = Color(static_cast<std::uint32_t>(value));
    return true;
  }
  std::vector<double> values;
  if (!ElementToRealList(element, values) || values.size() != 4 ||
      !std::all_of(values.begin(), values.end(), [](double v) {
        // Also refuses what no int holds, before it is converted.
        return v * 255 >= -kMaxFontValue && v * 255 <= kMaxFontValue;
      })) {
    return false;
  }
  color = Color(static_cast<int>(values[0] * 255), static_cast<int>(values[1] * 255),
                static_cast<int>(values[2] * 255), static_cast<int>(values[3] * 255));
  return true;
}

// layerNames keeps pointers into layers, and from may point there as well; both survive the append
// because a std::list never moves its elements. When the name is taken, the earlier layer keeps it
// and the new one is reachable only through the list. Names must arrive in upper case, as
// LookupLayer searches for that form.
GlyphLayer& FontData::AddLayer(const std::string& name, const GlyphLayer* from, bool& nameTaken) {
  layers.push_back(from != nullptr ? *from : GlyphLayer());
  GlyphLayer& layer = layers.back();
  layer.owner = this;
  nameTaken = layerNames.count(name) != 0;
  if (!nameTaken) {
    layerNames[name] = &layer;
  }
  return layer;
}

} // namespace Kivo
