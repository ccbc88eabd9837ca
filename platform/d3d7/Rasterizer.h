// Software triangle rasterizer behind the Direct3D 7 device. It follows Direct3D's pixel rules:
// pixel centres on integer coordinates, the top-left fill rule, texel centres at i + 0.5.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace d3d7 {

enum class TargetFormat : std::uint8_t { X8R8G8B8, R5G6B5, X1R5G5B5 };

struct RasterTarget {
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0; // bytes per row
  TargetFormat format = TargetFormat::X8R8G8B8;
};

// Textures are sampled as 32-bit ARGB; the device converts other formats once per change.
struct RasterTexture {
  const std::uint32_t* texels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0; // texels per row
  // Changes whenever the texels change; 0 when unknown, and a draw from it never counts as the
  // same draw again.
  std::uint64_t version = 0;
  bool opaque = false; // every texel's alpha is 255
};

// Pixels [left, right) x [top, bottom) of a target.
struct RasterRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

enum class BlendFactor : std::uint8_t { Zero, One, SrcAlpha, InvSrcAlpha };
enum class TexOp : std::uint8_t { Disable, SelectArg1, SelectArg2, Modulate };
enum class TexArg : std::uint8_t { Diffuse, Current, Texture, Factor };
enum class Filter : std::uint8_t { Point, Linear };
enum class Address : std::uint8_t { Wrap, Clamp };
enum class Cull : std::uint8_t { None, Clockwise, CounterClockwise };

struct StageState {
  TexOp colorOp = TexOp::Disable;
  TexArg colorArg1 = TexArg::Texture;
  TexArg colorArg2 = TexArg::Current;
  TexOp alphaOp = TexOp::Disable;
  TexArg alphaArg1 = TexArg::Texture;
  TexArg alphaArg2 = TexArg::Current;
  Address addressU = Address::Wrap;
  Address addressV = Address::Wrap;
  Filter magFilter = Filter::Point;
  Filter minFilter = Filter::Point;
  std::uint8_t texCoordIndex = 0;
  const RasterTexture* texture = nullptr; // without one, operations on the texture pass the current value

  bool operator==(const StageState&) const = default;
};

struct RasterState {
  bool blendEnable = false;
  BlendFactor srcBlend = BlendFactor::One;
  BlendFactor destBlend = BlendFactor::Zero;
  Cull cull = Cull::None;
  bool flatShade = false;
  std::uint32_t textureFactor = 0xFFFFFFFF;
  StageState stage[2];
  // Pixels outside [clipLeft, clipRight) x [clipTop, clipBottom) are never written.
  int clipLeft = 0;
  int clipTop = 0;
  int clipRight = 0;
  int clipBottom = 0;

  bool operator==(const RasterState&) const = default;
};

// A vertex in screen space. q is 1/w (1 for affine interpolation); u, v, colour are the plain values.
struct RasterVertex {
  float x = 0;
  float y = 0;
  float q = 1;
  float u[2] = {0, 0};
  float v[2] = {0, 0};
  std::uint32_t diffuse = 0xFFFFFFFF;
};

struct SpanSetup;
struct RasterJob;

// The span routines' instruction sets; every level gives the same pixels.
enum class SimdLevel : std::uint8_t { Plain, Sse2, Avx2 };

// The best level this processor runs.
SimdLevel DetectSimdLevel();

// The highest level every rasterizer of the process draws with from its next triangle on (tests
// compare whole frames of the plain routines against the best); the best one by default.
void LimitSimdLevel(SimdLevel level);

// Process-wide: whether rasterizers asked to reuse their frames may do so (tests compare frames
// drawn whole against reused ones); allowed by default.
void AllowFrameReuse(bool allow);
// Flushes of the process so far that rendered only a part of what they recorded.
std::uint64_t PartialFlushCount();
// Tests: every partial flush also renders its jobs whole onto a copy of the target as it was, and
// counts the pixels where the two differ.
void CheckFrameReuse(bool check);
std::uint64_t FrameReuseMismatches();

// Threads that render deferred drawing: 0 means the default, the number in KIVO_RASTER_THREADS or
// else up to one per core, as many as a flush has drawing for (about 256K pixels a thread); a
// number asked for is used for every flush; 1 renders every draw at once on the caller's thread.
void SetRasterThreads(int count);
int RasterThreads();

class Rasterizer {
public:
  Rasterizer();
  ~Rasterizer();
  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;

  // The state's texture pointers may be stale between draws: the span is chosen again only at the
  // next SetState or draw.
  void SetTarget(const RasterTarget& target) {
    mTarget = target;
    mSpanDirty = true;
  }
  const RasterTarget& Target() const { return mTarget; }

  // Chooses the span routine for the state; call again after any change of state or textures.
  void SetState(const RasterState& state);
  const RasterState& State() const { return mState; }

  void DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);

  // Fills the rectangle, clipped to the target, with a packed ARGB colour.
  void Clear(int left, int top, int right, int bottom, std::uint32_t argb);

  // Deferred: draws and clears are recorded, with copies of their state and textures' layout, and
  // rendered in order by Flush, in bands of rows spread over the worker threads. The target's and
  // textures' pixels must stay where they are until then.
  void SetDeferred(bool deferred);
  bool Deferred() const { return mDeferred; }
  bool HasPending() const;
  void Flush();

  // Frame reuse, for a deferred target that keeps its pixels between flushes: a flush whose
  // draws repeat the previous flush's into the same target, all but a few, renders only the rows
  // and columns those few touch. That gives the pixels of a whole redraw where every pixel the
  // draws reach is replaced by one of them (an opaque draw), which a flush must show to be
  // reused. Areas written by others since the last flush are drawn again too.
  void SetFrameReuse(bool reuse);
  void TargetChangedElsewhere(const RasterRect& area);
  // Forgets the previous flush: the target was replaced or changed in ways not known.
  void TargetReplacedElsewhere();
  // What the last flush changed on the target: rectangles that do not overlap.
  const std::vector<RasterRect>& FlushedDamage() const { return mDamage; }

  // Tests compare the specialised span routines against the general one.
  void SetForceGeneric(bool force) {
    mForceGeneric = force;
    mSpanDirty = true;
  }
  void SetSimdLevel(SimdLevel level);
  SimdLevel GetSimdLevel() const { return mSimd; }

  using SpanFn = void (*)(std::uint8_t* dst, int count, const SpanSetup& setup, int x, int y);

private:
  void DrawClippedToGuardBand(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
  void RasterizeTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
  void ChooseSpan();
  const RasterState* RecordedState();

  RasterTarget mTarget;
  RasterState mState;
  bool mForceGeneric = false;
  bool mSpanIsFast = false;
  bool mSpanDirty = true;
  bool mDeferred = false;
  SimdLevel mSimd = SimdLevel::Plain;
  int mFastTexMode = 0;
  int mFastBlendMode = 0;
  struct Recording;
  // Which jobs of the previous flush changed, as damage in bands of rows; false when all must be
  // drawn.
  bool FindChanges(const Recording& rec);
  bool ReplacesAllItReaches(const Recording& rec);
  // The same within the damaged bands, for the jobs that reach them.
  bool ReplacesWithin(const Recording& rec, const std::vector<int>& bands);
  bool CoverageHolds(const Recording& rec, const std::vector<std::uint32_t>* jobs, const RasterRect& area);
  void AddBandDamage(const RasterRect& area);
  std::unique_ptr<Recording> mRecording;
  std::unique_ptr<Recording> mPrevious; // the last flush's jobs, while reuse may compare with them
  bool mReuse = false;
  bool mForeignUnknown = false;
  std::vector<RasterRect> mForeign;
  std::vector<RasterRect> mDamage;
  std::vector<RasterRect> mBandDamage;
  std::vector<std::uint64_t> mCoverage;
};

// Exact rounded a * b / 255 for 8-bit values.
inline std::uint32_t Mul8(std::uint32_t a, std::uint32_t b) {
  std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

} // namespace d3d7
