/*
 * Measures and draws text with bitmap glyphs from a reference-counted FontData that copies of a
 * font share. Point size, scale and tags pick the active layers; changing one only clears a flag,
 * and the next measurement or drawing rebuilds the layers along with ascent, height and spacing. A
 * layer that needs no scaling draws from its own sheet, the others from a strip of resized glyphs
 * owned by the entry. Drawing holds GlyphDrawLock from the first queued glyph to the last one
 * drawn, since the queue is shared by the whole process.
 */
#include "render/ImageFont.h"

#include "framework/StringUtils.h"
#include "render/FontData.h"
#include "render/Graphics.h"
#include "render/MemoryImage.h"

#include <algorithm>
#include <cmath>

namespace Kivo {

// Recursive, so a thread that already holds it can still call the drawing code.
std::recursive_mutex GlyphDrawLock;

namespace {

constexpr int kPoolSize = 4096;
constexpr int kBuckets = 256;

// Shared by every image font, touched only under GlyphDrawLock; drawing allocates nothing.
GlyphDrawCommand gPool[kPoolSize];
// Each bucket is a linked list through the pool; appending at the tail keeps glyphs of equal order
// in the sequence they were queued.
GlyphDrawCommand* gHeads[kBuckets];
GlyphDrawCommand* gTails[kBuckets];

// Scales a channel by the layer's multiplier, adds its offset and caps the top: 255 * 200 / 255 +
// 60 gives 260, returned as 255.
int TintChannel(int mult, int value, int add) {
  int result = mult * value / 255 + add;
  return result > 254 ? 255 : result;
}

} // namespace

// Borrows the other entry's image pointer first, which is right for a layer's own sheet. An owned
// sheet is then cloned, because the other entry deletes its sheet when it goes.
ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : baseLayer(other.baseLayer), image(other.image), ownsImage(false), rects(other.rects) {
  if (other.ownsImage && other.mOwned) {
    TakeImage(std::make_unique<MemoryImage>(*other.mOwned));
  }
}

ActiveFontLayer& ActiveFontLayer::operator=(const ActiveFontLayer& other) {
  // Without this test a self-assignment would free the owned sheet before copying it.
  if (this != &other) {
    baseLayer = other.baseLayer;
    rects = other.rects;
    mOwned.reset();
    ownsImage = false;
    image = other.image;
    if (other.ownsImage && other.mOwned) {
      TakeImage(std::make_unique<MemoryImage>(*other.mOwned));
    }
  }
  return *this;
}

// Defined here because destroying the unique_ptr needs the complete MemoryImage, which the header
// only declares.
ActiveFontLayer::~ActiveFontLayer() = default;

void ActiveFontLayer::TakeImage(std::unique_ptr<MemoryImage> sheet) {
  mOwned = std::move(sheet);
  image = mOwned.get();
  ownsImage = image != nullptr;
}

ImageFont::ImageFont(KivoAppBase* app, const std::string& descriptorPath) : fontData(new FontData()) {
  // Takes the reference that the destructor gives back.
  fontData->Retain();
  fontData->LoadFontDescriptor(app, descriptorPath);
  pointSize = fontData->defaultPointSize;
  BuildActiveLayers();
  activeValid = true;
}

ImageFont::ImageFont(Image* image, const std::string& widthsPath) : fontData(new FontData()) {
  fontData->Retain();
  fontData->LoadImageWidthsFont(image, widthsPath);
  pointSize = fontData->defaultPointSize;
  BuildActiveLayers();
  activeValid = true;
}

// Shares the FontData, so the copied baseLayer pointers stay good. Layers waiting for a rebuild
// are not copied; the new font builds its own on first use.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other), fontData(other.fontData), pointSize(other.pointSize), tags(other.tags),
      activeValid(other.activeValid), scale(other.scale) {
  fontData->Retain();
  if (activeValid) {
    activeLayers = other.activeLayers;
  }
}

ImageFont::~ImageFont() {
  // The entries point into fontData's layers, so they go before the reference does.
  activeLayers.clear();
  fontData->Release();
}

Font* ImageFont::Clone() {
  return new ImageFont(*this);
}

// A layer with a point size scales by the font's size times scale over its own size; one with size
// 0 scales by scale alone. At size 10 and scale 1, a size-20 layer turns 7 into 3 and -7 into -3.
int ImageFont::Scaled(const GlyphLayer& layer, int value) const {
  double num = layer.pointSize != 0 ? pointSize * scale : scale;
  double den = layer.pointSize != 0 ? layer.pointSize : 1.0;
  if (num == den) {
    return value;
  }
  return static_cast<int>(std::trunc(value * num / den));
}

void ImageFont::BuildActiveLayers() {
  if (!fontData->loaded) {
    return;
  }
  activeLayers.clear();
  ascent = 0;
  ascentPadding = 0;
  height = 0;
  lineSpacingOffset = 0;
  bool first = true;
  for (GlyphLayer& layer : fontData->layers) {
    // A maximum of -1 means no upper limit; both ends of the range are included.
    if (pointSize < layer.minPointSize || (layer.maxPointSize != -1 && layer.maxPointSize < pointSize)) {
      continue;
    }
    // The font's tags are stored in upper case and compared exactly, so a layer's tags match only
    // in upper case.
    bool tagsFit =
        std::all_of(layer.requiredTags.begin(), layer.requiredTags.end(), [&](const std::string& tag) {
          return std::find(tags.begin(), tags.end(), tag) != tags.end();
        });
    bool excluded = std::any_of(tags.begin(), tags.end(), [&](const std::string& tag) {
      return std::find(layer.excludedTags.begin(), layer.excludedTags.end(), tag) != layer.excludedTags.end();
    });
    if (!tagsFit || excluded) {
      continue;
    }
    ActiveFontLayer& active = activeLayers.emplace_back();
    active.baseLayer = &layer;
    Image* sheet = layer.GetImage();
    if (scale == 1.0 && (layer.pointSize == 0 || layer.pointSize == pointSize)) {
      active.image = sheet;
      for (int c = 0; c < 256; ++c) {
        active.rects[static_cast<std::size_t>(c)] = layer.glyphs[static_cast<std::size_t>(c)].imageRect;
      }
    } else {
      // Scaled copies are made with the global application, which a widths font also reaches.
      int sum = 0;
      int tallest = 0;
      for (int c = 0; c < 256; ++c) {
        const Rect& from = layer.glyphs[static_cast<std::size_t>(c)].imageRect;
        int w = std::max(0, Scaled(layer, from.mWidth));
        int h = std::max(0, Scaled(layer, from.mHeight));
        // Glyphs are packed side by side in one row: scaled widths 5 and 3 land at x 0 and 5, in a
        // strip 8 wide.
        active.rects[static_cast<std::size_t>(c)] = Rect(sum, 0, w, h);
        sum += w;
        tallest = std::max(tallest, h);
      }
      auto scaled = std::make_unique<MemoryImage>();
      scaled->Create(sum, tallest);
      if (sheet != nullptr) {
        Graphics g(scaled.get());
        for (int c = 0; c < 256; ++c) {
          const Rect& to = active.rects[static_cast<std::size_t>(c)];
          if (to.mWidth > 0 && to.mHeight > 0) {
            g.DrawImageStretched(sheet, to, layer.glyphs[static_cast<std::size_t>(c)].imageRect);
          }
        }
      }
      // A strip of more than 256 colours simply stays in 32-bit form.
      scaled->ConvertToPalette();
      active.TakeImage(std::move(scaled));
    }
    int layerAscent = Scaled(layer, layer.ascent);
    int layerHeight = Scaled(layer, layer.height != 0 ? layer.height : layer.defaultHeight);
    int layerPadding = Scaled(layer, layer.ascentPadding);
    int layerSpacing = Scaled(layer, layer.lineSpacingOffset);
    ascent = std::max(ascent, layerAscent);
    height = std::max(height, layerHeight);
    // Both values are seeded from the first layer, because starting at 0 the minimum could never
    // rise above 0, nor the maximum fall below it.
    ascentPadding = first ? layerPadding : std::min(ascentPadding, layerPadding);
    lineSpacingOffset = first ? layerSpacing : std::max(lineSpacingOffset, layerSpacing);
    first = false;
  }
}

void ImageFont::EnsureActiveLayers() {
  if (!activeValid) {
    BuildActiveLayers();
    activeValid = true;
  }
}

int ImageFont::CharWidth(char character) {
  return KernedCharWidth(character, 0);
}

// Takes the widest active layer, never less than 0. Kerning comes from the previous glyph's table,
// and the layer's spacing counts only between two characters, so a character without a previous
// one gets neither.
int ImageFont::KernedCharWidth(char character, char previous) {
  EnsureActiveLayers();
  unsigned char c = fontData->Map(character);
  unsigned char p = previous != 0 ? fontData->Map(previous) : 0;
  int widest = 0;
  for (const ActiveFontLayer& active : activeLayers) {
    const GlyphLayer& layer = *active.baseLayer;
    int width = Scaled(layer, layer.glyphs[c].width);
    int kern = p != 0 ? Scaled(layer, layer.glyphs[p].kerning[c] + layer.spacing) : 0;
    widest = std::max(widest, width + kern);
  }
  return widest;
}

int ImageFont::StringWidth(const std::string& text) {
  int width = 0;
  char previous = 0;
  for (char c : text) {
    width += KernedCharWidth(c, previous);
    previous = c;
  }
  return width;
}

void ImageFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                           const Rect& clip) {
  DrawStringDetailed(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::DrawStringDetailed(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                   const Rect&, std::vector<Rect>* rects, int* widthOut) {
  std::lock_guard<std::recursive_mutex> guard(GlyphDrawLock);
  // The pool still holds the last string's commands; emptying the lists is what discards them.
  std::fill(std::begin(gHeads), std::end(gHeads), nullptr);
  std::fill(std::begin(gTails), std::end(gTails), nullptr);
  int used = 0;
  if (rects != nullptr) {
    rects->clear();
  }
  if (!fontData->loaded || g == nullptr) {
    if (widthOut != nullptr) {
      *widthOut = 0;
    }
    return;
  }
  EnsureActiveLayers();
  bool oldTinting = g->GetImageTinting();
  g->SetImageTinting(true);

  int pen = x;
  bool poolFull = false;
  for (std::size_t i = 0; i < text.size() && !poolFull; ++i) {
    unsigned char c = fontData->Map(text[i]);
    // Kerning looks ahead to the next character here, because it moves the pen, while
    // KernedCharWidth looks back.
    unsigned char n = i + 1 < text.size() ? fontData->Map(text[i + 1]) : 0;
    int nextPen = pen;
    for (const ActiveFontLayer& active : activeLayers) {
      const GlyphLayer& layer = *active.baseLayer;
      const GlyphInfo& glyph = layer.glyphs[c];
      int gx = pen + Scaled(layer, glyph.offsetX + layer.offsetX);
      int gy = y - Scaled(layer, layer.ascent - glyph.offsetY - layer.offsetY);
      int advance = Scaled(layer, glyph.width);
      int kern = n != 0 ? Scaled(layer, glyph.kerning[n] + layer.spacing) : 0;
      Color tint(TintChannel(layer.colorMult.mRed, color.mRed, layer.colorAdd.mRed),
                 TintChannel(layer.colorMult.mGreen, color.mGreen, layer.colorAdd.mGreen),
                 TintChannel(layer.colorMult.mBlue, color.mBlue, layer.colorAdd.mBlue),
                 TintChannel(layer.colorMult.mAlpha, color.mAlpha, layer.colorAdd.mAlpha));
      // An order sum of 0 falls in bucket 128; sums below -128 or above 127 share the end buckets.
      int bucket = std::clamp(glyph.order + layer.baseOrder + 128, 0, kBuckets - 1);
      // Every active layer takes a command per character, so with 2 layers the pool lasts for 2048
      // characters.
      if (used >= kPoolSize) {
        poolFull = true;
        break;
      }
      GlyphDrawCommand& command = gPool[used++];
      command.image = active.image;
      command.x = gx;
      command.y = gy;
      command.source = active.rects[c];
      command.drawMode = layer.drawMode;
      command.color = tint;
      command.next = nullptr;
      if (gTails[bucket] != nullptr) {
        gTails[bucket]->next = &command;
      } else {
        gHeads[bucket] = &command;
      }
      gTails[bucket] = &command;
      if (rects != nullptr) {
        rects->push_back(Rect(gx, gy, command.source.mWidth, command.source.mHeight));
      }
      // The layers of a character start from the same pen; the furthest advance wins, and the pen
      // never moves left.
      nextPen = std::max(nextPen, pen + advance + kern);
    }
    // Once the pool runs out nothing further is queued, so the pen stops there.
    pen = nextPen;
  }
  if (widthOut != nullptr) {
    *widthOut = pen - x;
  }

  Color oldColor = g->GetColor();
  for (int bucket = 0; bucket < kBuckets; ++bucket) {
    for (GlyphDrawCommand* command = gHeads[bucket]; command != nullptr; command = command->next) {
      int oldMode = g->GetDrawMode();
      // Mode -1 draws in the context's own mode, so that mode has to be put back after each
      // command.
      if (command->drawMode != -1) {
        g->SetDrawMode(command->drawMode);
      }
      g->SetColor(command->color);
      if (command->image != nullptr) {
        g->DrawImageRegion(command->image, command->x, command->y, command->source);
      }
      g->SetDrawMode(oldMode);
    }
  }
  g->SetColor(oldColor);
  g->SetImageTinting(oldTinting);
}

void ImageFont::SetPointSize(int size) {
  pointSize = size;
  activeValid = false;
}

int ImageFont::GetPointSize() {
  return pointSize;
}

void ImageFont::SetScale(double newScale) {
  scale = newScale;
  activeValid = false;
}

int ImageFont::GetDefaultPointSize() {
  return fontData->defaultPointSize;
}

// Tags are unique regardless of case; a repeat returns false and spares the rebuild.
bool ImageFont::AddTag(const std::string& tag) {
  if (HasTag(tag)) {
    return false;
  }
  tags.push_back(ToUpper(tag));
  activeValid = false;
  return true;
}

bool ImageFont::RemoveTag(const std::string& tag) {
  auto found = std::find(tags.begin(), tags.end(), ToUpper(tag));
  if (found == tags.end()) {
    return false;
  }
  tags.erase(found);
  activeValid = false;
  return true;
}

bool ImageFont::HasTag(const std::string& tag) {
  return std::find(tags.begin(), tags.end(), ToUpper(tag)) != tags.end();
}

// An unknown name gives an empty string.
std::string ImageFont::GetDefineText(const std::string& name) {
  DataElement* value = fontData->LookupDefine(name);
  return value != nullptr ? fontData->ElementToText(value) : std::string();
}

} // namespace Kivo
