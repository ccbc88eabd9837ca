// The Direct3D 7 renderer of the display: its device on the draw surface, the frame's scene and
// states, the images' textures, and the 2D and 3D-only drawing operations.
#pragma once

#include "platform/d3d7/D3D7.h"
#include "render/Color.h"
#include "render/D3DSurfaceServices.h"
#include "render/Rect.h"
#include "render/Vertex3D.h"
#include "render/VertexList.h"

#include <set>
#include <string>

namespace Kivo {

class D3DHost;
class Image;
class Matrix3x3;
class MemoryImage;

// The values are single bits, so a set of formats fits one int: A8R8G8B8 with R5G6B5 is 1 | 4 = 5.
// A new format needs the next free bit, 16.
enum class TextureFormat : int { None = 0, A8R8G8B8 = 1, A4R4G4B4 = 2, R5G6B5 = 4, Palette8 = 8 };

// The enumerator's value is already its bit. None gives 0, so adding it to a mask changes nothing
// and testing for it finds nothing.
constexpr int FormatBit(TextureFormat f) {
  return static_cast<int>(f);
}

// The starting values equal the fallback that InitDevice applies when a device reports no maximum
// width, so code reading them early sees small square textures.
struct TextureLimitsData {
  int MinWidth = 64;
  int MinHeight = 64;
  int MaxWidth = 64;
  int MaxHeight = 64;
  int MaxAspect = 1;
  // Filled by the format enumeration in InitDevice; 0 until then, meaning that no texture format
  // is known to work.
  int Formats = 0; // mask of TextureFormat bits
};

// Process-wide Direct3D state.
extern TextureLimitsData TextureLimits;
// Holds the latest failure as the step, a colon and the error name. BindToDisplay empties it, and
// so does EndFrameScene unless told to keep it.
extern std::string D3DErrorText;
extern bool D3DRenderTargetLost;

int NextPowerOfTwo(int n);
bool IsPowerOfTwo(int n);

// Polygon passes: append the part of `in` on the kept side of `limit` on component `selector`.
void ClipTLEdgeKeepAtLeast(const TLVertex& previous, int selector, float limit, const TLVertex& current,
                           VertexList<TLVertex>& out);
void ClipTLEdgeKeepBelow(const TLVertex& previous, int selector, float limit, const TLVertex& current,
                         VertexList<TLVertex>& out);
void ClipEdgeKeepAtLeast(const D3DVertex& previous, int selector, float limit, const D3DVertex& current,
                         VertexList<D3DVertex>& out);
void ClipEdgeKeepBelow(const D3DVertex& previous, int selector, float limit, const D3DVertex& current,
                       VertexList<D3DVertex>& out);
void ClipTLPolygonKeepAtLeast(const VertexList<TLVertex>& in, int selector, float limit,
                              VertexList<TLVertex>& out);
void ClipTLPolygonKeepBelow(const VertexList<TLVertex>& in, int selector, float limit,
                            VertexList<TLVertex>& out);
void ClipPolygonKeepAtLeast(const VertexList<D3DVertex>& in, int selector, float limit,
                            VertexList<D3DVertex>& out);
void ClipPolygonKeepBelow(const VertexList<D3DVertex>& in, int selector, float limit,
                          VertexList<D3DVertex>& out);

// Starts unbound, with null pointers; BindToDisplay has to succeed before anything can be drawn.
// The limits, the error text and the lost flag lie outside the object and are shared by all
// instances, so two bound displays would overwrite each other's values.
class D3DInterface {
public:
  HWND mWindow = nullptr;
  // The size is copied once in BindToDisplay and does not follow later changes of the display's
  // buffer; 640 x 480 holds only before that.
  int mTargetWidth = 640;
  int mTargetHeight = 480;
  IUnknown* mDirectDraw7 = nullptr; // the display's, not owned
  // Comes from the display's QueryDrawSurface7 and is given back through mSurfaces. It is null
  // after a failed query, so that no stale surface is released on the next bind.
  IDirectDrawSurface7* mTargetSurface = nullptr;
  IDirect3D7* mDirect3D = nullptr;
  // Null until InitDevice has created it. Scene, viewport and blend methods check for that and
  // return without drawing.
  IDirect3DDevice7* mDevice = nullptr;
  // The viewport last asked for. The device may have refused it, so this need not be what is in
  // force.
  D3DVIEWPORT7 mViewport{};
  // True from a successful BeginFrameScene until EndFrameScene, which makes repeated calls of
  // either harmless.
  bool mInScene = false;
  // Plain pointers: the set holds an image at most once and does not keep it alive.
  std::set<MemoryImage*> mTexturedImages;
  D3DMATRIX mSavedWorld{};
  D3DMATRIX mSavedView{};
  D3DMATRIX mSavedProjection{};
  // Null until BindToDisplay. The minimised test, the client size and the display lock all go
  // through it and are skipped while it is null.
  D3DHost* mHost = nullptr;
  // Taken from the same display as mHost, so the two belong together and must be replaced
  // together.
  D3DSurfaceServices* mSurfaces = nullptr;

  D3DInterface();
  // A copy would share the raw surface and device pointers, and both destructors would then
  // release them.
  D3DInterface(const D3DInterface&) = delete;
  D3DInterface& operator=(const D3DInterface&) = delete;
  virtual ~D3DInterface();

  // Device, scene and states.
  static bool CheckD3DResult(const std::string& step, HRESULT result);
  bool BindToDisplay(D3DHost* display);
  bool InitDevice();
  // Reads the client size at the moment of the call, so it has to be called again after the window
  // changes size.
  void SetupViewport();
  // On false no scene was opened by this call, so nothing should be drawn.
  bool BeginFrameScene();
  // keepError: the scene closes around system-font text, and a failure of the frame must reach the present.
  void EndFrameScene(bool keepError = false);
  void SetDrawModeBlend(int drawMode);
  // Direct3D takes a plain function pointer here, so there is no object to write to and the result
  // goes into the shared TextureLimits.
  static HRESULT OnTextureFormat(DDPIXELFORMAT* format, void* context);

  // Texture surfaces.
  static PixelFormatDesc DescribeTextureFormat(int format);
  // The result is in TextureFormat bits, ready to be combined into a mask with |, as both
  // enumeration callbacks do.
  static int ClassifyTextureFormat(const PixelFormatDesc& format);
  static IDirectDrawSurface7* CreateTextureSurface(D3DSurfaceServices* surfaces, IDirect3DDevice7* device,
                                                   int width, int height, int format);
  static void UploadTextureRegion(D3DSurfaceServices* surfaces, MemoryImage* image,
                                  IDirectDrawSurface7* texture, int x, int y, int width, int height,
                                  int format);
  bool ReadTextureBits(MemoryImage* image);
  static void ComputeTextureTileSize(int& width, int& height, bool powersOfTwo, int textureFlags);
  bool PrepareImageTexture(MemoryImage* image);
  void ReleaseImageTexture(MemoryImage* image);
  void ReleaseAll3D();

  // 2D drawing.
  void Blit(MemoryImage* image, float x, float y, const Rect& sourceRect, const Color& color, int drawMode);
  void BlitMirrored(MemoryImage* image, float x, float y, const Rect& sourceRect, const Color& color,
                    int drawMode);
  void BlitFloat(MemoryImage* image, float x, float y, const Rect& sourceRect, const Rect& clipRect,
                 const Color& color, int drawMode);
  void BlitStretched(const Rect& destRect, const Rect& sourceRect, MemoryImage* image, const Rect& clipRect,
                     const Color& color, int drawMode, bool mirror);
  void BlitRotated(MemoryImage* image, float x, float y, const Rect& clipRect, const Color& color,
                   int drawMode, float centerX, float centerY, const Rect& sourceRect, double angle);
  void BlitTransformed(const Matrix3x3& matrix, MemoryImage* image, const Rect* clipRect, const Color& color,
                       int drawMode, const Rect& sourceRect, float x, float y, bool centered);
  void FillRect(const Rect& rect, const Color& color, int drawMode);

  // Polygon clipping.
  static TLVertex LerpTLVertex(const TLVertex& a, const TLVertex& b, float t);
  static D3DVertex LerpVertex(const D3DVertex& a, const D3DVertex& b, float t);
  static float GetTLVertexComponent(const TLVertex& v, int selector);
  static float GetVertexComponent(const D3DVertex& v, int selector);
  // Changes the list it is given, unlike the single passes above, which read one list and write
  // another.
  static void ClipPolygonToUnitUV(VertexList<D3DVertex>& list);
  static void DrawClippedPolygon(const Rect& clipRect, const VertexList<TLVertex>& list,
                                 IDirect3DDevice7* device);

  // 3D-only drawing.
  void DrawTriangleStrip3D(MemoryImage* image, const Vertex3D* strip, int triangleCount, const Color& color,
                           int drawMode, float tx, float ty);
  void DrawTriangleStripWrapped3D(MemoryImage* image, const Vertex3D* strip, int triangleCount,
                                  const Color& color, int drawMode, float tx, float ty);
  void DrawTriangleStripDualTexture3D(MemoryImage* image, const Vertex3D* strip, int triangleCount,
                                      const Color& color, int drawMode, MemoryImage* second, float tx,
                                      float ty);
  // A list takes three vertices for each triangle, so 4 triangles need 12 vertices, where a strip
  // of 4 needs 6.
  void DrawTriangleList3D(MemoryImage* image, const Vertex3D* list, int triangleCount, const Color& color,
                          int drawMode, float tx, float ty);
  void DrawTriangleListWrapped3D(MemoryImage* image, const Vertex3D* list, int triangleCount,
                                 const Color& color, int drawMode, float tx, float ty);
  void DrawTriangleListDualTexture3D(MemoryImage* image, const Vertex3D* list, int triangleCount,
                                     const Color& color, int drawMode, MemoryImage* second, float tx,
                                     float ty);
  void Begin3DTransforms(const D3DMATRIX& world, const D3DMATRIX& projection, const D3DMATRIX& view);
  void End3DTransforms();
  void FillRect3D(const Rect& rect, const Color& color, int drawMode);
  // Limits the 3D-only drawing to the drawing context's clip rectangle; null lifts the limit.
  void SetScissor(const Rect* clip);

private:
  // Mirrors the public strip and list calls, which come in the same three variants; the dual ones
  // are those that take a second image.
  enum class ListKind { Plain, Wrapped, Dual };
  void DrawStrip(ListKind kind, MemoryImage* image, const Vertex3D* strip, int triangleCount,
                 const Color& color, int drawMode, MemoryImage* second, float tx, float ty);
  void DrawList(ListKind kind, MemoryImage* image, const Vertex3D* list, int triangleCount,
                const Color& color, int drawMode, MemoryImage* second, float tx, float ty);
  void LockDisplay();
  void UnlockDisplay();
};

// The packed ARGB word of a colour, as Direct3D takes it.
inline std::uint32_t PackD3DColor(const Color& c) {
  // Each channel is cut to its low eight bits, not clamped: 256 becomes 0 and -1 becomes 255.
  // Alpha 255, red 16, green 32 and blue 48 give 0xFF102030. The cast to unsigned comes before the
  // shift so that alpha can reach the top bit without signed overflow.
  return (static_cast<std::uint32_t>(c.GetAlpha()) & 255) << 24 |
         (static_cast<std::uint32_t>(c.GetRed()) & 255) << 16 |
         (static_cast<std::uint32_t>(c.GetGreen()) & 255) << 8 |
         (static_cast<std::uint32_t>(c.GetBlue()) & 255);
}

} // namespace Kivo
