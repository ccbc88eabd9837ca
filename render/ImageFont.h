// The bitmap font: glyphs from a shared FontData, drawn from the layers that fit its point size,
// scale and tags. Text is drawn by queuing one glyph draw per active layer and character into
// buckets by draw order, then drawing the buckets from the lowest order to the highest.
#pragma once

#include "render/Font.h"
#include "render/Rect.h"

#include <array>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kivo {

class FontData;
class GlyphLayer;
class Image;
class KivoAppBase;
class MemoryImage;

class ActiveFontLayer {
public:
  GlyphLayer* baseLayer = nullptr;
  Image* image = nullptr; // the layer's own sheet, or the scaled copy below
  bool ownsImage = false;
  std::array<Rect, 256> rects;

  ActiveFontLayer() = default;
  // A copy of an entry that owns its sheet gets a sheet of its own.
  ActiveFontLayer(const ActiveFontLayer& other);
  ActiveFontLayer& operator=(const ActiveFontLayer& other);
  virtual ~ActiveFontLayer();

  void TakeImage(std::unique_ptr<MemoryImage> sheet);

private:
  std::unique_ptr<MemoryImage> mOwned;
};

struct GlyphDrawCommand {
  Image* image = nullptr;
  int x = 0;
  int y = 0;
  Rect source;
  int drawMode = -1;
  Color color;
  GlyphDrawCommand* next = nullptr;
};

// Guards the process-wide glyph command pool shared by all image fonts.
extern std::recursive_mutex GlyphDrawLock;

class ImageFont : public Font {
public:
  FontData* fontData = nullptr;
  int pointSize = 0;
  std::vector<std::string> tags; // upper case
  bool activeValid = false;
  std::list<ActiveFontLayer> activeLayers;
  double scale = 1.0;

  ImageFont(KivoAppBase* app, const std::string& descriptorPath);
  // A one-layer font from a sheet and a widths file; takes ownership of the image.
  ImageFont(Image* image, const std::string& widthsPath);
  ImageFont(const ImageFont& other);
  ImageFont& operator=(const ImageFont&) = delete;
  ~ImageFont() override;

  int StringWidth(const std::string& text) override;
  int CharWidth(char character) override;
  int KernedCharWidth(char character, char previous) override;
  void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                  const Rect& clip) override;
  Font* Clone() override;

  virtual void BuildActiveLayers();
  // The clip is not used: the context's clip applies. Rectangles receive each queued glyph's
  // destination, width out the pen's advance.
  virtual void DrawStringDetailed(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                  const Rect& clip, std::vector<Rect>* rects = nullptr,
                                  int* widthOut = nullptr);
  virtual void SetPointSize(int size);
  virtual int GetPointSize();
  virtual void SetScale(double newScale);
  virtual int GetDefaultPointSize();
  virtual bool AddTag(const std::string& tag);
  virtual bool RemoveTag(const std::string& tag);
  virtual bool HasTag(const std::string& tag);
  virtual std::string GetDefineText(const std::string& name);
  virtual void EnsureActiveLayers();

private:
  // The layer's scaling: trunc(v * num / den).
  int Scaled(const GlyphLayer& layer, int value) const;
};

} // namespace Kivo
