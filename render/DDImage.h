// The device image: a memory image that may also hold its picture in a DirectDraw surface of the
// display, and that routes each draw to Direct3D, to its own 16/32-bit surface loops or to the
// memory pixels.
#pragma once

#include "platform/ddraw/DDraw.h"
#include "render/MemoryImage.h"

namespace Kivo {

class DDInterface;

class DDImage : public MemoryImage {
public:
  DDInterface* mDisplay;
  IDirectDrawSurface* mSurface = nullptr; // one reference owned
  bool mSurfaceGiven = false;             // attached from outside: never dropped or recreated here
  bool mNoReadBack = false;               // a video-memory surface that is never read back
  bool mWantVideoMemory = false;
  bool mSurfaceWanted = false;
  int mLockCount = 0;
  DDSURFACEDESC mLockedDesc{};

  explicit DDImage(DDInterface* display);
  DDImage(const DDImage&) = delete;
  DDImage& operator=(const DDImage&) = delete;
  ~DDImage() override;

  bool UsesD3D() const;
  static bool ImageUsesD3D(Image* image);
  bool CreateSurfaceFromBits();
  IDirectDrawSurface* EnsureSurface();
  void DropSurface();
  void DiscardMemoryPixels();

  // Refinements of the memory image.
  void PurgePixels() override;
  void DropExtraBuffers() override;
  void Reinitialize() override;
  void NoteBitsChanged() override;
  void ScanAlpha() override;
  void DropNativeData() override;
  void Create(int width, int height) override;
  std::uint32_t* GetBits() override;
  bool ConvertToPalette() override;

  // Drawing.
  void FillRect(const Rect& rect, const Color& color, int drawMode) override;
  void Blit(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) override;
  void BlitMirrored(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                    int drawMode) override;
  void BlitFloat(Image* source, float x, float y, const Rect& sourceRect, const Rect& clipRect,
                 const Color& color, int drawMode) override;
  void BlitRotated(Image* source, float x, float y, const Rect& sourceRect, const Rect& clipRect,
                   const Color& color, int drawMode, double angle, float centerX, float centerY) override;
  void BlitStretched(Image* source, const Rect& destRect, const Rect& sourceRect, const Rect& clipRect,
                     const Color& color, int drawMode, bool fast) override;
  void BlitStretchedMirrored(Image* source, const Rect& destRect, const Rect& sourceRect,
                             const Rect& clipRect, const Color& color, int drawMode, bool fast) override;
  void BlitTransformed(Image* source, float x, float y, const Matrix3x3& matrix, const Rect& clipRect,
                       const Color& color, int drawMode, const Rect& sourceRect, bool linearBlend) override;
  void DrawTriangleStrip3D(Image* source, const Vertex3D* vertices, int triangleCount, const Rect& clipRect,
                           const Color& color, int drawMode, float offsetX, float offsetY,
                           bool linearBlend) override;
  void DrawTriangleStripWrapped3D(Image* source, const Vertex3D* vertices, int triangleCount,
                                  const Rect& clipRect, const Color& color, int drawMode, float offsetX,
                                  float offsetY, bool linearBlend) override;
  void Begin3DTransforms(const _D3DMATRIX& world, const _D3DMATRIX& projection,
                         const _D3DMATRIX& view) override;
  void End3DTransforms() override;
  void FillRect3D(const Rect& rect, const Color& color, int drawMode) override;
  void FillRect3DClipped(const Rect& rect, const Rect& clip, const Color& color, int drawMode) override;
  void DrawTriangleStripDualTexture3D(Image* source, const Vertex3D* vertices, int triangleCount,
                                      const Rect& clipRect, const Color& color, int drawMode,
                                      Image* secondImage, float offsetX, float offsetY,
                                      bool linearBlend) override;

  // Operations added by device images, in slot order.
  virtual void FillRectNormal(const Rect& rect, const Color& color);
  virtual void FillRectAdditive(const Rect& rect, const Color& color);
  virtual void BlitNormal(Image* source, int x, int y, const Rect& sourceRect, const Color& color);
  virtual void BlitAdditive(Image* source, int x, int y, const Rect& sourceRect, const Color& color);
  virtual void BlitMirroredNormal(Image* source, int x, int y, const Rect& sourceRect, const Color& color);
  virtual void BlitMirroredAdditive(Image* source, int x, int y, const Rect& sourceRect, const Color& color);
  virtual bool LockPixels();
  virtual bool UnlockPixels();
  virtual void AttachSurface(IDirectDrawSurface* surface);

private:
  // The surface-to-surface copy of an opaque or colour-keyed device image, around a held lock.
  void SurfaceCopy(DDImage* source, const RECT& dest, const RECT& sourceRect);
  bool IsCursorImage() const;
  bool FitsBlit(const MemoryImage& source, int x, int y, const Rect& sourceRect) const;
  // The unscaled blits that walk the source's run tables: normal or additive, plain or mirrored.
  void BlitThroughRuns(Image* source, int x, int y, const Rect& sourceRect, const Color& color, bool additive,
                       bool mirrored);
  void RotatedSoftware(MemoryImage* source, float x, float y, const Rect& sourceRect, const Rect& clipRect,
                       const Color& color, int drawMode, double angle, float centerX, float centerY);
  void StretchFastSoftware(MemoryImage* source, const Rect& clipped, const DoubleRect& sourceRect,
                           const Color& color, int drawMode, bool mirrored);
};

} // namespace Kivo
