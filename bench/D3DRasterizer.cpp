// The rasterizer's benchmark scene drawn side by side by our Direct3D device (one thread and all
// cores), by Mesa's llvmpipe through OSMesa (one thread and all cores) and by SDL2's software
// renderer, in short slices taken in turn so that the machine's noise falls on all alike. Prints
// each contestant's frames per second and the paired ratios (the median of the per-round ratios).
//
// The scene: a target cleared to (20, 20, 40); quads of 128x128 texels, 128 pixels wide, turned by
// rand() % 360 degrees about their centres, alpha-blended, white diffuse, linear filtering, the
// texture repeating; then additive 16x16 particles. Positions come from rand() after srand(1).
//
// usage: bench_D3DRasterizer [--seconds S] [--slice S] [--case 0|1|2]
// llvmpipe runs in child processes of this program, one per thread count, since its thread count
// is fixed once per process; a contestant whose library is missing is skipped.
#include "platform/d3d7/D3D7.h"
#include "platform/d3d7/Rasterizer.h"
#include "platform/d3d7/SurfaceBridge.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Times the same scene on several renderers and compares the pictures they draw. Scene builds
// textures and positions that come out the same in the parent and in the child processes, and the
// Contestant classes draw them behind one interface: Slice draws for a while and measures, Frame
// hands back the picture. RunCase interleaves short slices, prints rates and ratios, then lets
// CheckPictures judge correctness with a harsher texture. The llvmpipe contestant is a proxy that
// starts this same program again through main's hidden option and talks to it over two pipes. A
// Scene must outlive the contestants built on it, as two of them keep a reference to it.
struct SceneSize {
  int width, height, quads, particles;
};

// The full-HD target has 2073600 / 480000 = 4.32 times the pixels of the first, hence 200 * 4.32 =
// 864 quads and 500 * 4.32 = 2160 particles.
const SceneSize kCases[] = {
    {800, 600, 200, 500},    // the scene as defined
    {1920, 1080, 864, 2160}, // the same density on a full-HD target
    {1920, 1080, 1728, 2160} // twice the quads
};

// The steady clock does not jump when the system time is set, so differences between two calls are
// true durations.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- The scene ---------------------------------------------------------------------------------

struct Scene {
  SceneSize size;
  std::vector<std::uint32_t> quadTexels;     // 128 x 128 ARGB
  std::vector<std::uint32_t> particleTexels; // 16 x 16 ARGB
  // Parallel arrays: qx, qy and qa share the quad's index, px and py the particle's. The quad
  // position is its top left corner before turning, and qa is in degrees.
  std::vector<float> qx, qy, qa, px, py;

  // `detailed`: the quads' texture is a checker of 4x4 texels with noise in every channel, where a
  // wrong filter weight, sample position, wrap or blend shows (the smooth gradient hides them).
  Scene(const SceneSize& s, bool detailed) : size(s) {
    quadTexels.resize(128 * 128);
    // A fixed start value, so that the parent and the llvmpipe child make the same noise.
    std::uint32_t noise = 12345;
    for (int y = 0; y < 128; ++y) {
      for (int x = 0; x < 128; ++x) {
        // The plain texture is opaque in the upper left half and takes its alpha from x in the
        // other: texel (100, 100) has alpha 200, red 200 and green 200.
        std::uint32_t a = (x + y) < 128 ? 255u : static_cast<std::uint32_t>((x * 2) & 255);
        std::uint32_t texel =
            a << 24 | static_cast<std::uint32_t>(x * 2) << 16 | static_cast<std::uint32_t>(y * 2) << 8 | 0x40;
        if (detailed) {
          noise = noise * 1103515245u + 12345u;
          // The low bits of this kind of generator repeat after short periods, so the lowest eight
          // are dropped.
          const std::uint32_t n = noise >> 8;
          const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
          // Alpha takes all three kinds of value: 0 on thin diagonals 37 texels apart, 255 on the
          // dark squares and 96 to 223 on the light ones.
          a = (x + y) % 37 == 0 ? 0u : (dark ? 255u : 96u + (n >> 16 & 127));
          // The noise flips only the low six bits of a channel, so dark squares stay within 0 to
          // 63 and light ones within 192 to 255, and the checker keeps its contrast.
          texel = a << 24 | ((dark ? 0x202020u : 0xD0D0D0u) ^ (n & 0x3F3F3F));
        }
        quadTexels[static_cast<std::size_t>(y * 128 + x)] = texel;
      }
    }
    particleTexels.resize(256);
    for (int i = 0; i < 256; ++i) {
      const int x = i % 16 - 8, y = i / 16 - 8;
      // A round spot: alpha is 255 at the centre texel and falls with the squared distance,
      // reaching 0 at 8 texels, where 255 - 64 * 4 is below zero.
      const int a = std::max(0, 255 - (x * x + y * y) * 4);
      particleTexels[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(a) << 24 | 0xFFA040;
    }
    // The order of the rand() calls below is part of the scene. An extra call, or quads and
    // particles swapped, would move everything drawn.
    std::srand(1);
    for (int i = 0; i < s.quads; ++i) {
      // On an 800-pixel target the left side lies between 0 and 699, so a 128-pixel quad can stick
      // out on the right and the renderers have to clip it.
      qx.push_back(static_cast<float>(std::rand() % (s.width - 100)));
      qy.push_back(static_cast<float>(std::rand() % (s.height - 100)));
      qa.push_back(static_cast<float>(std::rand() % 360));
    }
    for (int i = 0; i < s.particles; ++i) {
      px.push_back(static_cast<float>(std::rand() % (s.width - 10)));
      py.push_back(static_cast<float>(std::rand() % (s.height - 10)));
    }
  }

  // Corner k of quad i (k in GL's quad order) with its texture coordinates.
  void QuadCorner(int i, int k, float& x, float& y, float& u, float& v) const {
    static const float ox[4] = {-1, 1, 1, -1}, oy[4] = {-1, -1, 1, 1}, us[4] = {0, 1, 1, 0},
                       vs[4] = {0, 0, 1, 1};
    // 0.01745 turns degrees into radians and 64 is half a side. At 0 degrees a quad at (100, 50)
    // has its centre at (164, 114) and corner 0 at (100, 50); at 90 degrees corner 0 moves to
    // about (228, 50).
    const float c = std::cos(qa[i] * 0.01745f) * 64, s = std::sin(qa[i] * 0.01745f) * 64;
    const float cx = qx[i] + 64, cy = qy[i] + 64;
    x = cx + ox[k] * c - oy[k] * s;
    y = cy + ox[k] * s + oy[k] * c;
    u = us[k];
    v = vs[k];
  }
};

// ---- Contestants -------------------------------------------------------------------------------

class Contestant {
public:
  virtual ~Contestant() = default;
  virtual const char* Name() const = 0;
  // Draws frames for about `seconds`; returns the frames drawn, the time taken and the processor
  // time all its threads took.
  virtual void Slice(double seconds, int& frames, double& elapsed, double& cpu) = 0;
  // The last frame as ARGB rows, top first; empty when not available.
  virtual std::vector<std::uint32_t> Frame() = 0;
};

// Adds up the time of all threads of the process, so it can grow faster than the wall clock.
double ProcessCpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The process's processor time counts only the contestant: the others wait meanwhile.
template <typename Draw>
void TimedFrames(double seconds, int& frames, double& elapsed, double& cpu, Draw draw) {
  frames = 0;
  const double start = Now();
  const double cpuStart = ProcessCpu();
  // The test comes after the draw, so even a slice of 0 seconds gives one frame, which OneFrame
  // relies on. A slice runs over by up to one frame: at 30 ms a frame, 0.2 s becomes 7 frames in
  // 0.21 s, and the rate is taken from that real time.
  do {
    draw();
    ++frames;
    elapsed = Now() - start;
  } while (elapsed < seconds);
  cpu = ProcessCpu() - cpuStart;
}

// Our device on plain memory surfaces, through IDirect3DDevice7 as the engine draws.
struct MemorySurface final : IUnknown {
  D3DSurfaceInfo info;
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The references are not counted: the surface is a member of its KivoDevice and lives and dies
  // with it, whatever the device releases.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // Only the IUnknown methods stand behind this pointer. The size, the pixels and the format reach
  // the device through Query, which casts the pointer back.
  IDirectDrawSurface7* AsSurface() { return reinterpret_cast<IDirectDrawSurface7*>(this); }
  static bool Query(IDirectDrawSurface7* surface, D3DSurfaceInfo* out) {
    *out = reinterpret_cast<MemorySurface*>(surface)->info;
    return true;
  }
  MemorySurface(void* bits, int w, int h, bool texture) {
    // The description holds the object's own address, so a surface must stay where it was built; a
    // copy would still point at the first one.
    info.object = this;
    info.bits = static_cast<std::uint8_t*>(bits);
    info.width = w;
    info.height = h;
    info.pitch = w * 4;
    // Both kinds are 32-bit words with the same colour masks. Only a texture has an alpha channel,
    // so the target's top byte carries no meaning.
    info.pixelFlags = kD3DPixelRGB | (texture ? kD3DPixelAlpha : 0);
    info.bitCount = 32;
    info.redMask = 0xFF0000;
    info.greenMask = 0xFF00;
    info.blueMask = 0xFF;
    info.alphaMask = texture ? 0xFF000000 : 0;
    info.caps = texture ? kD3DCapsTexture : 0;
    info.version = 1;
    // Nothing here reads the target before the end of the scene.
    info.flushesPendingDraws = true;
  }
};

// Draws the scene with our own device straight into a vector of pixels. The thread count is a
// setting of the whole rasterizer, not of one device, which is why it is applied at the start of a
// slice.
class KivoDevice : public Contestant {
public:
  KivoDevice(const Scene& scene, int threads)
      : mScene(scene), mThreads(threads),
        mPixels(static_cast<std::size_t>(scene.size.width) * scene.size.height),
        mQuadTexels(scene.quadTexels), mParticleTexels(scene.particleTexels),
        mTarget(mPixels.data(), scene.size.width, scene.size.height, false),
        mQuadTexture(mQuadTexels.data(), 128, 128, true),
        mParticleTexture(mParticleTexels.data(), 16, 16, true) {
    mName = threads == 1   ? "Kivo device, 1 thread"
            : threads == 0 ? "Kivo device, all cores"
                           : "Kivo device, 4 threads";
    // The device learns about its surfaces through this hook, so it has to be set before
    // CreateDevice is given the target.
    SetD3DSurfaceQuery(&MemorySurface::Query);
    if (FAILED(CreateDirect3D7(nullptr, &mD3D)) ||
        FAILED(mD3D->CreateDevice(IID_IDirect3DHALDevice, mTarget.AsSurface(), &mDevice))) {
      std::fprintf(stderr, "no Direct3D device\n");
      std::exit(1);
    }
    // States that hold for the whole scene are set once here; Draw changes only the texture and
    // the destination blend.
    mDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    mDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  }
  ~KivoDevice() override {
    // The device is let go while the surfaces and their pixels still exist, since members are
    // destroyed only after this body has run.
    mDevice->SetTexture(0, nullptr);
    mDevice->Release();
    mD3D->Release();
  }
  const char* Name() const override { return mName; }

  void Slice(double seconds, int& frames, double& elapsed, double& cpu) override {
    // Set again for this slice because another KivoDevice with a different count may have drawn in
    // between.
    d3d7::SetRasterThreads(mThreads);
    TimedFrames(seconds, frames, elapsed, cpu, [this] { Draw(); });
  }

  // The target is the vector itself, so the picture is simply copied.
  std::vector<std::uint32_t> Frame() override { return mPixels; }

private:
  // The field order and sizes must match D3DFVF_TLVERTEX, as DrawPrimitive reads the array as raw
  // memory.
  struct TLVertex {
    float x, y, z, rhw;
    DWORD diffuse, specular;
    float u, v;
  };

  void Draw() {
    const Scene& s = mScene;
    mDevice->BeginScene();
    // 0xFF141428 is the background (20, 20, 40) in hexadecimal.
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF141428, 1.0f, 0);
    // Has to be set again in each frame, because the particles of the frame before left the
    // additive blend behind.
    mDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    mDevice->SetTexture(0, mQuadTexture.AsSurface());
    TLVertex v[4];
    for (int i = 0; i < s.size.quads; ++i) {
      for (int k = 0; k < 4; ++k) {
        float x, y, u, w;
        s.QuadCorner(i, k, x, y, u, w);
        // Direct3D's pixel centres sit half a pixel from GL's.
        v[k] = {x - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 0, u, w};
      }
      mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 4, 0);
    }
    // With a destination factor of one the particles add their light to what is there.
    mDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    mDevice->SetTexture(0, mParticleTexture.AsSurface());
    for (int i = 0; i < s.size.particles; ++i) {
      // A particle at 10 spans 9.5 to 25.5 and so covers the 16 pixel centres 10 to 25, one texel
      // to a pixel.
      const float x = s.px[i] - 0.5f, y = s.py[i] - 0.5f;
      v[0] = {x, y, 0, 1, 0xFFFFFFFF, 0, 0, 0};
      v[1] = {x + 16, y, 0, 1, 0xFFFFFFFF, 0, 1, 0};
      v[2] = {x + 16, y + 16, 0, 1, 0xFFFFFFFF, 0, 1, 1};
      v[3] = {x, y + 16, 0, 1, 0xFFFFFFFF, 0, 0, 1};
      mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 4, 0);
    }
    mDevice->EndScene();
  }

  const Scene& mScene;
  int mThreads;
  const char* mName;
  // The order of these members matters: the surfaces below take the addresses of these vectors'
  // data in the constructor, so the vectors must be built first and must not be resized later.
  std::vector<std::uint32_t> mPixels;
  std::vector<std::uint32_t> mQuadTexels, mParticleTexels;
  MemorySurface mTarget, mQuadTexture, mParticleTexture;
  IDirect3D7* mD3D = nullptr;
  IDirect3DDevice7* mDevice = nullptr;
};

// Draws the scene with SDL's software renderer into a surface in memory. When the surface or
// renderer cannot be made the object stays empty, and callers must ask Ready before using it.
class SdlSoftware : public Contestant {
public:
  explicit SdlSoftware(const Scene& scene) : mScene(scene) {
    mSurface =
        SDL_CreateRGBSurfaceWithFormat(0, scene.size.width, scene.size.height, 32, SDL_PIXELFORMAT_ARGB8888);
    mRenderer = mSurface != nullptr ? SDL_CreateSoftwareRenderer(mSurface) : nullptr;
    if (mRenderer == nullptr) {
      return;
    }
    auto texture = [&](const std::vector<std::uint32_t>& texels, int size, SDL_BlendMode mode) {
      SDL_Texture* t =
          SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size, size);
      SDL_UpdateTexture(t, nullptr, texels.data(), size * 4);
      SDL_SetTextureBlendMode(t, mode);
      SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
      return t;
    };
    mQuad = texture(scene.quadTexels, 128, SDL_BLENDMODE_BLEND);
    mParticle = texture(scene.particleTexels, 16, SDL_BLENDMODE_ADD);
  }
  ~SdlSoftware() override {
    // The textures belong to the renderer, so they go before it, and the surface it draws on goes
    // last.
    if (mRenderer != nullptr) {
      SDL_DestroyTexture(mQuad);
      SDL_DestroyTexture(mParticle);
      SDL_DestroyRenderer(mRenderer);
    }
    if (mSurface != nullptr) {
      SDL_FreeSurface(mSurface);
    }
  }
  bool Ready() const { return mRenderer != nullptr; }
  const char* Name() const override { return "SDL2 software renderer"; }

  void Slice(double seconds, int& frames, double& elapsed, double& cpu) override {
    TimedFrames(seconds, frames, elapsed, cpu, [this] { Draw(); });
  }

  std::vector<std::uint32_t> Frame() override {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(mScene.size.width) * mScene.size.height);
    // Copied row by row because a surface's pitch may be larger than its width times 4.
    for (int y = 0; y < mScene.size.height; ++y) {
      std::memcpy(&out[static_cast<std::size_t>(y) * mScene.size.width],
                  static_cast<std::uint8_t*>(mSurface->pixels) +
                      static_cast<std::ptrdiff_t>(y) * mSurface->pitch,
                  static_cast<std::size_t>(mScene.size.width) * 4);
    }
    return out;
  }

private:
  void Draw() {
    const Scene& s = mScene;
    SDL_SetRenderDrawColor(mRenderer, 20, 20, 40, 255);
    SDL_RenderClear(mRenderer);
    // Two triangles that share the diagonal from corner 0 to corner 2.
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_Vertex v[4];
    for (int i = 0; i < s.size.quads; ++i) {
      for (int k = 0; k < 4; ++k) {
        float x, y, u, w;
        s.QuadCorner(i, k, x, y, u, w);
        v[k].position = {x, y};
        v[k].color = {255, 255, 255, 255};
        v[k].tex_coord = {u, w};
      }
      SDL_RenderGeometry(mRenderer, mQuad, v, 4, indices, 6);
    }
    for (int i = 0; i < s.size.particles; ++i) {
      // The positions are whole numbers held as floats, so the cast loses nothing.
      const SDL_Rect d{static_cast<int>(s.px[i]), static_cast<int>(s.py[i]), 16, 16};
      SDL_RenderCopy(mRenderer, mParticle, nullptr, &d);
    }
    // SDL may queue draws until it presents; doing so here keeps their cost inside the timed
    // frame.
    SDL_RenderPresent(mRenderer);
  }

  const Scene& mScene;
  SDL_Surface* mSurface = nullptr;
  SDL_Renderer* mRenderer = nullptr;
  SDL_Texture* mQuad = nullptr;
  SDL_Texture* mParticle = nullptr;
};

// ---- llvmpipe in a child process --------------------------------------------------------------

// The few GL 1.x calls the scene needs, looked up in libOSMesa at run time.
struct Gl {
  using Fn = void (*)();
  void* (*CreateContextExt)(unsigned, int, int, int, void*) = nullptr;
  unsigned char (*MakeCurrent)(void*, void*, unsigned, int, int) = nullptr;
  Fn (*GetProcAddress)(const char*) = nullptr;
  void (*ClearColor)(float, float, float, float) = nullptr;
  void (*Clear)(unsigned) = nullptr;
  void (*GenTextures)(int, unsigned*) = nullptr;
  void (*BindTexture)(unsigned, unsigned) = nullptr;
  void (*TexImage2D)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*) = nullptr;
  void (*TexParameteri)(unsigned, unsigned, int) = nullptr;
  void (*TexEnvi)(unsigned, unsigned, int) = nullptr;
  void (*MatrixMode)(unsigned) = nullptr;
  void (*LoadIdentity)() = nullptr;
  void (*Ortho)(double, double, double, double, double, double) = nullptr;
  void (*Enable)(unsigned) = nullptr;
  void (*BlendFunc)(unsigned, unsigned) = nullptr;
  void (*Begin)(unsigned) = nullptr;
  void (*End)() = nullptr;
  void (*TexCoord2f)(float, float) = nullptr;
  void (*Vertex2f)(float, float) = nullptr;
  void (*Finish)() = nullptr;

  // Gives false when the library or one of the entry points is missing, and the child then reports
  // that it cannot take part. The library is not closed, since the pointers lead into it until the
  // process ends.
  bool Load() {
    void* lib = dlopen("libOSMesa.so.8", RTLD_NOW);
    if (lib == nullptr) {
      lib = dlopen("libOSMesa.so", RTLD_NOW);
    }
    if (lib == nullptr) {
      return false;
    }
    CreateContextExt = reinterpret_cast<decltype(CreateContextExt)>(dlsym(lib, "OSMesaCreateContextExt"));
    MakeCurrent = reinterpret_cast<decltype(MakeCurrent)>(dlsym(lib, "OSMesaMakeCurrent"));
    GetProcAddress = reinterpret_cast<decltype(GetProcAddress)>(dlsym(lib, "OSMesaGetProcAddress"));
    if (CreateContextExt == nullptr || MakeCurrent == nullptr || GetProcAddress == nullptr) {
      return false;
    }
    bool ok = true;
    // Looks on after a failure; ok remembers whether one of the names was not found.
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(GetProcAddress(name));
      ok = ok && fn != nullptr;
    };
    get(ClearColor, "glClearColor");
    get(Clear, "glClear");
    get(GenTextures, "glGenTextures");
    get(BindTexture, "glBindTexture");
    get(TexImage2D, "glTexImage2D");
    get(TexParameteri, "glTexParameteri");
    get(TexEnvi, "glTexEnvi");
    get(MatrixMode, "glMatrixMode");
    get(LoadIdentity, "glLoadIdentity");
    get(Ortho, "glOrtho");
    get(Enable, "glEnable");
    get(BlendFunc, "glBlendFunc");
    get(Begin, "glBegin");
    get(End, "glEnd");
    get(TexCoord2f, "glTexCoord2f");
    get(Vertex2f, "glVertex2f");
    get(Finish, "glFinish");
    return ok;
  }
};

// OSMesa's and GL's numbers for what the scene uses.
constexpr unsigned kOsmesaBgra = 1, kGlRgba = 0x1908, kGlUnsignedByte = 0x1401, kGlTexture2D = 0x0DE1,
                   kGlMinFilter = 0x2801, kGlMagFilter = 0x2800, kGlLinear = 0x2601, kGlProjection = 0x1701,
                   kGlModelView = 0x1700, kGlBlend = 0x0BE2, kGlTexEnv = 0x2300, kGlTexEnvMode = 0x2200,
                   kGlModulate = 0x2100, kGlColorBufferBit = 0x4000, kGlSrcAlpha = 0x0302,
                   kGlOneMinusSrcAlpha = 0x0303, kGlOne = 1, kGlQuads = 0x0007;

// The child: draws the scene with llvmpipe on request. Commands on stdin: "slice S" answers
// "frames elapsed", "frame" answers the last frame's bytes; the first line out is "ready" or
// "missing".
int RunLlvmpipeChild(const SceneSize& size, bool detailed) {
  Gl gl;
  void* context = nullptr;
  // OSMesa draws straight into this memory, so it must outlive the drawing and keep its size.
  std::vector<std::uint32_t> buffer(static_cast<std::size_t>(size.width) * size.height);
  if (gl.Load()) {
    // No depth, stencil or accumulation buffer is asked for; the scene is drawn in painter's
    // order.
    context = gl.CreateContextExt(kOsmesaBgra, 0, 0, 0, nullptr);
  }
  if (context == nullptr ||
      !gl.MakeCurrent(context, buffer.data(), kGlUnsignedByte, size.width, size.height)) {
    std::printf("missing\n");
    std::fflush(stdout);
    return 0;
  }
  const Scene scene(size, detailed);
  // GL takes bytes R, G, B, A.
  auto toRgba = [](const std::vector<std::uint32_t>& argb) {
    std::vector<std::uint32_t> out(argb.size());
    for (std::size_t i = 0; i < argb.size(); ++i) {
      const std::uint32_t p = argb[i];
      // Swaps red and blue and keeps alpha and green: 0x80FFA040 becomes 0x8040A0FF, whose bytes
      // in little-endian memory are FF A0 40 80, that is R, G, B, A.
      out[i] = (p & 0xFF000000u) | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
    return out;
  };
  const std::vector<std::uint32_t> quadRgba = toRgba(scene.quadTexels),
                                   particleRgba = toRgba(scene.particleTexels);
  unsigned textures[2];
  gl.GenTextures(2, textures);
  for (int i = 0; i < 2; ++i) {
    gl.BindTexture(kGlTexture2D, textures[i]);
    const int side = i == 0 ? 128 : 16;
    gl.TexImage2D(kGlTexture2D, 0, static_cast<int>(kGlRgba), side, side, 0, kGlRgba, kGlUnsignedByte,
                  (i == 0 ? quadRgba : particleRgba).data());
    // GL's default minifying filter wants mipmaps, and with only level 0 loaded the texture would
    // count as incomplete and not be applied.
    gl.TexParameteri(kGlTexture2D, kGlMinFilter, static_cast<int>(kGlLinear));
    gl.TexParameteri(kGlTexture2D, kGlMagFilter, static_cast<int>(kGlLinear));
  }
  gl.MatrixMode(kGlProjection);
  gl.LoadIdentity();
  // Bottom and top are swapped, so y grows downwards and the scene's pixel positions can be used
  // as they are.
  gl.Ortho(0, size.width, size.height, 0, -1, 1);
  gl.MatrixMode(kGlModelView);
  gl.LoadIdentity();
  gl.Enable(kGlTexture2D);
  gl.Enable(kGlBlend);
  // Texel times current colour; the colour is never set and so stays GL's default white.
  gl.TexEnvi(kGlTexEnv, kGlTexEnvMode, static_cast<int>(kGlModulate));
  auto draw = [&] {
    gl.ClearColor(20 / 255.0f, 20 / 255.0f, 40 / 255.0f, 1);
    gl.Clear(kGlColorBufferBit);
    gl.BindTexture(kGlTexture2D, textures[0]);
    gl.BlendFunc(kGlSrcAlpha, kGlOneMinusSrcAlpha);
    gl.Begin(kGlQuads);
    for (int i = 0; i < size.quads; ++i) {
      for (int k = 0; k < 4; ++k) {
        float x, y, u, v;
        scene.QuadCorner(i, k, x, y, u, v);
        gl.TexCoord2f(u, v);
        gl.Vertex2f(x, y);
      }
    }
    gl.End();
    gl.BindTexture(kGlTexture2D, textures[1]);
    gl.BlendFunc(kGlSrcAlpha, kGlOne);
    gl.Begin(kGlQuads);
    for (int i = 0; i < size.particles; ++i) {
      const float x = scene.px[i], y = scene.py[i];
      gl.TexCoord2f(0, 0);
      gl.Vertex2f(x, y);
      gl.TexCoord2f(1, 0);
      gl.Vertex2f(x + 16, y);
      gl.TexCoord2f(1, 1);
      gl.Vertex2f(x + 16, y + 16);
      gl.TexCoord2f(0, 1);
      gl.Vertex2f(x, y + 16);
    }
    gl.End();
    // Waits for llvmpipe's threads, so that the frame's whole cost is measured and the buffer
    // holds a finished picture.
    gl.Finish();
  };
  // One frame before answering keeps first-use costs, such as the building of shaders, out of the
  // timed slices.
  draw();
  std::printf("ready\n");
  std::fflush(stdout);
  char line[128];
  // The parent closing its end of the pipe ends this loop and with it the child.
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    double seconds = 0;
    if (std::sscanf(line, "slice %lf", &seconds) == 1) {
      int frames = 0;
      double elapsed = 0;
      double cpu = 0;
      TimedFrames(seconds, frames, elapsed, cpu, draw);
      std::printf("%d %.9f %.9f\n", frames, elapsed, cpu);
      // Output to a pipe is buffered in blocks; without the flush the parent would wait for an
      // answer still held here.
      std::fflush(stdout);
    } else if (std::strncmp(line, "frame", 5) == 0) {
      // GL's rows run bottom up; BGRA bytes are our ARGB words.
      for (int y = size.height - 1; y >= 0; --y) {
        std::fwrite(&buffer[static_cast<std::size_t>(y) * size.width], 4,
                    static_cast<std::size_t>(size.width), stdout);
      }
      std::fflush(stdout);
    }
  }
  return 0;
}

// Stands in the parent for one child process that draws with llvmpipe. The two take strict turns:
// one request line goes out, then its answer is read in full. The child measures its own frames,
// so the traffic on the pipes does not count.
class Llvmpipe : public Contestant {
public:
  // threads: 0 for all cores, else LP_NUM_THREADS.
  Llvmpipe(const SceneSize& size, int threads, bool detailed = false) : mSize(size) {
    mName = threads == 1   ? "llvmpipe, 1 thread"
            : threads == 0 ? "llvmpipe, all cores"
                           : "llvmpipe, 4 threads";
    // Everything the child needs is made before the fork: this process runs threads.
    const std::string args[] = {std::to_string(size.width), std::to_string(size.height),
                                std::to_string(size.quads), std::to_string(size.particles),
                                detailed ? "detailed" : "plain"};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      // An inherited setting is dropped, so that 0 threads really leaves the choice to llvmpipe
      // and another count is not given twice.
      if (std::strncmp(*e, "LP_NUM_THREADS=", 15) != 0) {
        env.emplace_back(*e);
      }
    }
    if (threads > 0) {
      env.emplace_back("LP_NUM_THREADS=" + std::to_string(threads));
    }
    // These pointers lead into the strings of env, which must not grow or change from here until
    // the exec.
    std::vector<char*> envp;
    for (std::string& e : env) {
      envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    int toChild[2], fromChild[2];
    // Close-on-exec, so that a later child holds no end of this one's pipes.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
      return;
    }
    // Only the forking thread lives on in the child, and a lock held by another would stay locked,
    // so nothing before the exec may allocate memory.
    mPid = fork();
    if (mPid == 0) {
      // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 0 and 1
      // survive the exec while the original ends vanish.
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      execle("/proc/self/exe", "bench_D3DRasterizer", "--llvmpipe-child", args[0].c_str(), args[1].c_str(),
             args[2].c_str(), args[3].c_str(), args[4].c_str(), static_cast<char*>(nullptr), envp.data());
      // Reached only if the exec fails. _exit skips the stdio clean-up, which would print the
      // parent's buffered output a second time.
      _exit(127);
    }
    // The parent has to drop the child's ends: while it held the writing end itself, reading from
    // a dead child would wait instead of meeting the end of the file.
    close(toChild[0]);
    close(fromChild[1]);
    mTo = fdopen(toChild[1], "w");
    mFrom = fdopen(fromChild[0], "r");
    char line[64] = {};
    // Waits for the first line. The answer "missing" and a child that ended without a word both
    // leave the contestant not ready.
    mReady = mFrom != nullptr && std::fgets(line, sizeof line, mFrom) != nullptr &&
             std::strncmp(line, "ready", 5) == 0;
  }
  ~Llvmpipe() override {
    // Closing the request pipe is what makes the child leave its loop, so it must come before
    // waitpid, which would otherwise wait for good.
    if (mTo != nullptr) {
      std::fclose(mTo);
    }
    if (mFrom != nullptr) {
      std::fclose(mFrom);
    }
    if (mPid > 0) {
      waitpid(mPid, nullptr, 0);
    }
  }
  bool Ready() const { return mReady; }
  const char* Name() const override { return mName; }

  void Slice(double seconds, int& frames, double& elapsed, double& cpu) override {
    std::fprintf(mTo, "slice %.6f\n", seconds);
    std::fflush(mTo);
    // These values stand if no answer comes, giving a rate of 0 frames in 1 second.
    frames = 0;
    elapsed = 1;
    cpu = 0;
    char line[128];
    if (std::fgets(line, sizeof line, mFrom) == nullptr ||
        std::sscanf(line, "%d %lf %lf", &frames, &elapsed, &cpu) != 3) {
      frames = 0;
    }
  }

  std::vector<std::uint32_t> Frame() override {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(mSize.width) * mSize.height);
    std::fprintf(mTo, "frame\n");
    std::fflush(mTo);
    // The answer is bare pixels with no length in front; both sides know the size from the same
    // SceneSize. A short read gives an empty picture, which Compare reports as nothing to compare.
    if (std::fread(out.data(), 4, out.size(), mFrom) != out.size()) {
      out.clear();
    }
    return out;
  }

private:
  SceneSize mSize;
  const char* mName;
  pid_t mPid = -1;
  FILE* mTo = nullptr;
  FILE* mFrom = nullptr;
  bool mReady = false;
};

// ---- The run -----------------------------------------------------------------------------------

double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Agreement {
  // Stays at -1 when there was nothing to compare, which PrintAgreement and the picture check test
  // for.
  double within = -1; // percent of pixels whose channels all lie within two levels
  std::size_t beyond = 0;
  int largest = 0; // the largest difference of a channel
};

Agreement Compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  Agreement out;
  // Pictures of different sizes, or empty ones, leave the result at "not compared".
  if (a.size() != b.size() || a.empty()) {
    return out;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    int worst = 0;
    // Shifts 0, 8 and 16 take blue, green and red; alpha is left out, as it means nothing in a
    // finished target.
    for (int shift = 0; shift < 24; shift += 8) {
      worst = std::max(
          worst, std::abs(static_cast<int>(a[i] >> shift & 255) - static_cast<int>(b[i] >> shift & 255)));
    }
    // A pixel counts once, by its worst channel: differences of 1, 0 and 3 put it beyond, and 2, 2
    // and 2 do not.
    out.beyond += worst > 2 ? 1 : 0;
    out.largest = std::max(out.largest, worst);
  }
  out.within = 100.0 * static_cast<double>(a.size() - out.beyond) / static_cast<double>(a.size());
  return out;
}

void PrintAgreement(const char* what, const Agreement& a) {
  if (a.within < 0) {
    std::printf("  %s: no picture to compare\n", what);
    return;
  }
  std::printf("  %s: %.3f%% within two levels, %zu pixels beyond, largest difference %d\n", what, a.within,
              a.beyond, a.largest);
}

// Pixels whose centres lie within 0.75 pixel of a quad's edge, where two rasterizers' coverage
// of the edge may differ (the particles' edges lie on pixel boundaries).
std::vector<bool> EdgeBand(const Scene& scene) {
  const int w = scene.size.width, h = scene.size.height;
  std::vector<bool> band(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), false);
  constexpr float kReach = 0.75f;
  for (int i = 0; i < scene.size.quads; ++i) {
    float x[4], y[4], u, v;
    for (int k = 0; k < 4; ++k) {
      scene.QuadCorner(i, k, x[k], y[k], u, v);
    }
    for (int k = 0; k < 4; ++k) {
      // Corner k to the next one, with the last edge going back to corner 0.
      const float x1 = x[k], y1 = y[k], dx = x[(k + 1) % 4] - x1, dy = y[(k + 1) % 4] - y1;
      const float length2 = dx * dx + dy * dy;
      // The box around the edge is widened by one pixel, more than the reach of 0.75, and cut to
      // the picture, so no pixel near the edge is missed and none outside is written.
      const int left = std::max(0, static_cast<int>(std::floor(std::min(x1, x1 + dx) - 1)));
      const int right = std::min(w - 1, static_cast<int>(std::ceil(std::max(x1, x1 + dx) + 1)));
      const int top = std::max(0, static_cast<int>(std::floor(std::min(y1, y1 + dy) - 1)));
      const int bottom = std::min(h - 1, static_cast<int>(std::ceil(std::max(y1, y1 + dy) + 1)));
      for (int py = top; py <= bottom; ++py) {
        for (int px = left; px <= right; ++px) {
          const float cx = static_cast<float>(px) + 0.5f - x1, cy = static_cast<float>(py) + 0.5f - y1;
          // Where the pixel's centre falls along the edge, 0 at its start and 1 at its end. The
          // clamp makes the distance beyond an end count to the corner itself, not to the endless
          // line.
          const float t = std::clamp((cx * dx + cy * dy) / length2, 0.0f, 1.0f);
          const float ex = cx - t * dx, ey = cy - t * dy;
          // Squared distances are compared, which saves the root.
          if (ex * ex + ey * ey < kReach * kReach) {
            band[static_cast<std::size_t>(py) * static_cast<std::size_t>(w) + static_cast<std::size_t>(px)] =
                true;
          }
        }
      }
    }
  }
  return band;
}

// Ours against the peer's picture, inside the quads and the background apart from their edges.
struct Split {
  Agreement inside, edges;
  std::size_t edgePixels = 0;
};

Split CompareSplit(const std::vector<std::uint32_t>& ours, const std::vector<std::uint32_t>& peer,
                   const std::vector<bool>& band) {
  Split out;
  if (ours.size() != peer.size() || ours.size() != band.size() || ours.empty()) {
    return out;
  }
  std::vector<std::uint32_t> part[2][2];
  for (std::size_t i = 0; i < ours.size(); ++i) {
    // The first index picks edge or inside, the second ours or the peer's; pushing both together
    // keeps the two lists in step pixel by pixel.
    part[band[i] ? 1 : 0][0].push_back(ours[i]);
    part[band[i] ? 1 : 0][1].push_back(peer[i]);
  }
  out.inside = Compare(part[0][0], part[0][1]);
  out.edges = Compare(part[1][0], part[1][1]);
  out.edgePixels = part[1][0].size();
  return out;
}

// One frame of a contestant.
std::vector<std::uint32_t> OneFrame(Contestant& c) {
  int frames = 0;
  double elapsed = 0, cpu = 0;
  // Zero seconds still draws exactly one frame, so Frame has a picture to give.
  c.Slice(0, frames, elapsed, cpu);
  return c.Frame();
}

// The pictures of the scene with the detailed texture, where a wrong filter weight, sample
// position, wrap or blend shows. Away from the quads' edges every channel must lie within six
// levels of llvmpipe's (its filter rounds its weights otherwise); on the edges, where coverage
// rules differ, at most 1% of the pixels may lie beyond two levels.
void CheckPictures(const SceneSize& size) {
  std::printf("  pictures with a detailed texture (checker and noise):\n");
  const Scene scene(size, true);
  KivoDevice one(scene, 1);
  KivoDevice all(scene, 0);
  const std::vector<std::uint32_t> ours = OneFrame(one);
  // The rasterizer must give the same picture whatever the number of threads, so the comparison is
  // exact.
  if (OneFrame(all) != ours) {
    std::printf("  the frames of our 1 thread and all cores DIFFER: FAILS\n");
  }
  Llvmpipe lp1(size, 1, true);
  // The child builds the detailed scene again from the size alone.
  Llvmpipe lpN(size, 0, true);
  if (lp1.Ready() && lpN.Ready()) {
    const std::vector<std::uint32_t> peer = OneFrame(lp1);
    PrintAgreement("ours against llvmpipe, 1 thread, all pixels", Compare(ours, peer));
    const Split split = CompareSplit(ours, peer, EdgeBand(scene));
    PrintAgreement("  away from the quads' edges", split.inside);
    PrintAgreement("  on the quads' edges", split.edges);
    PrintAgreement("llvmpipe, 1 thread, against llvmpipe, all cores", Compare(peer, OneFrame(lpN)));
    // A picture that was not compared leaves "within" at -1 and fails. With 20000 edge pixels, up
    // to 200 may lie beyond two levels.
    const bool passes =
        split.inside.within >= 0 && split.inside.largest <= 6 &&
        static_cast<double>(split.edges.beyond) <= 0.01 * static_cast<double>(split.edgePixels);
    std::printf("  picture check against llvmpipe: %s\n", passes ? "passes" : "FAILS");
  }
  SdlSoftware sdl(scene);
  if (sdl.Ready()) {
    const Agreement a = Compare(ours, OneFrame(sdl));
    // Only a judgement in words; it has no part in the pass or fail above.
    PrintAgreement("ours against SDL2's software renderer", a);
    std::printf("  SDL2's software renderer draws a %s picture\n",
                a.within > 99.9 ? "matching" : "different");
  }
}

void RunCase(const SceneSize& size, double seconds, double slice) {
  std::printf("\n%dx%d, %d quads, %d particles (%u hardware threads)\n", size.width, size.height, size.quads,
              size.particles, std::thread::hardware_concurrency());
  // Declared before the contestants, so it is destroyed after them; they hold references to it.
  const Scene scene(size, false);
  std::vector<std::unique_ptr<Contestant>> all;
  all.push_back(std::make_unique<KivoDevice>(scene, 1));
  all.push_back(std::make_unique<KivoDevice>(scene, 0));
  all.push_back(std::make_unique<KivoDevice>(scene, 4));
  // Plain pointers to the contestants of interest; the vector owns them, and moving the owners as
  // it grows does not move the objects.
  Contestant* kivo1 = all[0].get();
  Contestant* kivoN = all[1].get();
  Contestant* kivo4 = all[2].get();
  Contestant* llvm[3] = {nullptr, nullptr, nullptr}; // 1 thread, all cores, 4 threads
  const int llvmThreads[3] = {1, 0, 4};
  for (int k = 0; k < 3; ++k) {
    auto lp = std::make_unique<Llvmpipe>(size, llvmThreads[k]);
    if (lp->Ready()) {
      llvm[k] = lp.get();
      // Only contestants that are ready join the list, so the rounds below need no check.
      all.push_back(std::move(lp));
    } else if (k == 0) {
      std::printf("  llvmpipe (libOSMesa) missing: skipped\n");
    }
  }
  Contestant* sdlSoft = nullptr;
  auto sdl = std::make_unique<SdlSoftware>(scene);
  if (sdl->Ready()) {
    sdlSoft = sdl.get();
    all.push_back(std::move(sdl));
  } else {
    std::printf("  SDL2 software renderer unavailable: skipped\n");
  }
  // At least one round even if the slice is longer than the total: 2 s in slices of 0.5 s make 4
  // rounds.
  const int rounds = std::max(1, static_cast<int>(seconds / slice));
  // One list per contestant with one rate per round, so that equal positions in two lists belong
  // to the same round.
  std::vector<std::vector<double>> fps(all.size());
  std::vector<int> totalFrames(all.size(), 0);
  std::vector<double> totalTime(all.size(), 0);
  std::vector<double> totalCpu(all.size(), 0);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      int frames = 0;
      double elapsed = 0;
      double cpu = 0;
      all[i]->Slice(slice, frames, elapsed, cpu);
      fps[i].push_back(elapsed > 0 ? frames / elapsed : 0);
      totalFrames[i] += frames;
      totalTime[i] += elapsed;
      totalCpu[i] += cpu;
    }
  }
  // The place in the list depends on which contestants were available, so it is looked up by
  // address.
  auto index = [&](Contestant* c) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].get() == c) {
        return static_cast<int>(i);
      }
    }
    return -1;
  };
  // The cores a contestant kept busy: its processor time over its wall time.
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The rate is all frames over all time, not the mean of the slices' rates. 0.8 s of processor
    // time in a slice of 0.2 s would show as 4.00 cores.
    std::printf("  %-26s %8.1f fps   %5.2f cores busy\n", all[i]->Name(),
                totalTime[i] > 0 ? totalFrames[i] / totalTime[i] : 0.0,
                totalTime[i] > 0 ? totalCpu[i] / totalTime[i] : 0.0);
  }
  // Prints nothing for a peer that was skipped.
  auto ratio = [&](Contestant* ours, Contestant* peer, const char* label) {
    if (peer == nullptr) {
      return;
    }
    const int a = index(ours), b = index(peer);
    std::vector<double> r;
    for (int round = 0; round < rounds; ++round) {
      // Divides within one round, so a slow spell of the machine touches both sides: 120 against
      // 40 frames per second gives 3.00. The lower bound keeps a peer that drew nothing from
      // dividing by zero.
      r.push_back(fps[static_cast<std::size_t>(a)][static_cast<std::size_t>(round)] /
                  std::max(1e-9, fps[static_cast<std::size_t>(b)][static_cast<std::size_t>(round)]));
    }
    std::printf("  ratio %-40s %6.2f\n", label, Median(r));
  };
  ratio(kivo1, llvm[0], "Kivo 1 thread / llvmpipe 1 thread");
  ratio(kivoN, llvm[1], "Kivo all cores / llvmpipe all cores");
  ratio(kivo4, llvm[2], "Kivo 4 threads / llvmpipe 4 threads");
  ratio(kivo1, sdlSoft, "Kivo 1 thread / SDL2 software");
  ratio(kivoN, kivo1, "Kivo all cores / Kivo 1 thread");
  // The scene does not change from frame to frame, so the last frames can be compared although the
  // contestants drew different numbers of them.
  const std::vector<std::uint32_t> ours = kivo1->Frame();
  if (kivoN->Frame() != ours || kivo4->Frame() != ours) {
    std::printf("  the frames of 1 thread, 4 threads and all cores DIFFER\n");
  }
  if (llvm[0] != nullptr) {
    PrintAgreement("the scene's picture against llvmpipe's", Compare(ours, llvm[0]->Frame()));
  }
  CheckPictures(size);
}

} // namespace

int main(int argc, char** argv) {
  // Must come first: the child's standard output is the pipe and may carry nothing but answers.
  // The numbers follow the order in which the Llvmpipe constructor passes them.
  if (argc == 7 && std::strcmp(argv[1], "--llvmpipe-child") == 0) {
    return RunLlvmpipeChild({std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])},
                            std::strcmp(argv[6], "detailed") == 0);
  }
  // Line buffering makes the results appear line by line even when the output goes to a file or a
  // pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  double seconds = 3.0;
  double slice = 0.2;
  int only = -1;
  // Options are read in pairs of name and value; an unknown name is passed over with its value,
  // and a last name without one is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) {
      seconds = std::atof(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--slice") == 0) {
      // The lower bound keeps the division into rounds from meeting zero.
      slice = std::max(0.01, std::atof(argv[i + 1]));
    } else if (std::strcmp(argv[i], "--case") == 0) {
      only = std::atoi(argv[i + 1]);
    }
  }
  std::printf("Each contestant draws for %.1f s in slices of %.2f s, taken in turn.\n", seconds, slice);
  for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i) {
    // A negative number runs all cases; one past the end runs none.
    if (only < 0 || only == i) {
      RunCase(kCases[i], seconds, slice);
    }
  }
  return 0;
}
