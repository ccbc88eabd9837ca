// Everything a bitmap font's descriptor says: the character map, the default point size and the
// ordered glyph layers. It is the derived parser of the descriptor language and runs the font
// commands. Image fonts share one instance by reference count and never change it after loading.
#pragma once

#include "render/Color.h"
#include "render/DescParser.h"
#include "render/Rect.h"
#include "render/SharedImage.h"

#include <array>
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kivo {

class FontData;
class Image;
class KivoAppBase;

struct GlyphInfo {
  Rect imageRect; // empty draws nothing
  int offsetX = 0;
  int offsetY = 0;
  signed char kerning[256] = {}; // added to the advance when that character follows
  int width = 0;                 // advance
  int order = 0;                 // added to the layer's base order
};

class GlyphLayer {
public:
  FontData* owner = nullptr;
  std::vector<std::string> requiredTags; // upper case
  std::vector<std::string> excludedTags; // upper case
  std::array<GlyphInfo, 256> glyphs;     // indexed by the mapped byte
  Color colorMult{255, 255, 255, 255};
  Color colorAdd{0, 0, 0, 0};
  SharedImageHandle image;
  int drawMode = -1; // -1: the drawing context's mode
  int offsetX = 0;
  int offsetY = 0;
  int spacing = 0;
  int minPointSize = -1;
  int maxPointSize = -1; // -1: no upper bound
  int pointSize = 0;     // the size the sheet was drawn for; 0: any
  int ascent = 0;
  int ascentPadding = 0;
  int height = 0; // 0: the default height
  int defaultHeight = 0;
  int lineSpacingOffset = 0;
  int baseOrder = 0;

  Image* GetImage() const { return image.GetImage(); }
};

// Shows a descriptor error to the user. The default shows the application's error box (it waits
// for the user and does not end the program); tests replace it.
using FontErrorBoxFunction = void (*)(KivoAppBase* app, const std::string& message);
extern FontErrorBoxFunction gFontErrorBox;

class FontData : public DescParser {
public:
  bool loaded = false;
  std::atomic<int> refCount{0};
  KivoAppBase* app = nullptr;
  int defaultPointSize = 0;
  std::array<unsigned char, 256> charMap;
  std::list<GlyphLayer> layers; // creation order: the drawing and selection order
  std::map<std::string, GlyphLayer*> layerNames;
  std::string path;
  std::string errorHeader;
  // The sheet of a widths font, owned here.
  std::unique_ptr<Image> widthsImage;

  FontData();
  ~FontData() override;

  bool ReportError(const std::string& text) override;
  bool ExecuteCommand(ListDataElement& command) override;

  // True when a load was attempted; `loaded` says whether the whole file succeeded.
  bool LoadFontDescriptor(KivoAppBase* application, const std::string& descriptorPath);
  // Takes ownership of the image in every case.
  bool LoadImageWidthsFont(Image* image, const std::string& widthsPath);

  void Retain();
  void Release();

  bool LookupLayer(const DataElement* element, GlyphLayer*& layer);
  bool ParseColor(const DataElement* element, Color& color);

  unsigned char Map(char c) const { return charMap[static_cast<unsigned char>(c)]; }
  // Appends a layer (a copy of `from` when given) and names it unless the name is taken.
  GlyphLayer& AddLayer(const std::string& name, const GlyphLayer* from, bool& nameTaken);
};

} // namespace Kivo
