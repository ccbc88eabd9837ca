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
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct SceneSize {
  int width, height, quads, particles;
};

const SceneSize kCases[] = {
    {800, 600, 200, 500},    // the scene as defined
    {1920, 1080, 864, 2160}, // the same density on a full-HD target
    {1920, 1080, 1728, 2160} // twice the quads
};

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- The scene ---------------------------------------------------------------------------------

struct Scene {
  SceneSize size;
  std::vector<std::uint32_t> quadTexels;     // 128 x 128 ARGB
  std::vector<std::uint32_t> particleTexels; // 16 x 16 ARGB
  std::vector<float> qx, qy, qa, px, py;

  explicit Scene(const SceneSize& s) : size(s) {
    quadTexels.resize(128 * 128);
    for (int y = 0; y < 128; ++y) {
      for (int x = 0; x < 128; ++x) {
        const std::uint32_t a = (x + y) < 128 ? 255u : static_cast<std::uint32_t>((x * 2) & 255);
        quadTexels[static_cast<std::size_t>(y * 128 + x)] =
            a << 24 | static_cast<std::uint32_t>(x * 2) << 16 | static_cast<std::uint32_t>(y * 2) << 8 | 0x40;
      }
    }
    particleTexels.resize(256);
    for (int i = 0; i < 256; ++i) {
      const int x = i % 16 - 8, y = i / 16 - 8;
      const int a = std::max(0, 255 - (x * x + y * y) * 4);
      particleTexels[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(a) << 24 | 0xFFA040;
    }
    std::srand(1);
    for (int i = 0; i < s.quads; ++i) {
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
  // Draws frames for about `seconds`; returns the frames drawn and the time taken.
  virtual void Slice(double seconds, int& frames, double& elapsed) = 0;
  // The last frame as ARGB rows, top first; empty when not available.
  virtual std::vector<std::uint32_t> Frame() = 0;
};

template <typename Draw> void TimedFrames(double seconds, int& frames, double& elapsed, Draw draw) {
  frames = 0;
  const double start = Now();
  do {
    draw();
    ++frames;
    elapsed = Now() - start;
  } while (elapsed < seconds);
}

// Our device on plain memory surfaces, through IDirect3DDevice7 as the engine draws.
struct MemorySurface final : IUnknown {
  D3DSurfaceInfo info;
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  IDirectDrawSurface7* AsSurface() { return reinterpret_cast<IDirectDrawSurface7*>(this); }
  static bool Query(IDirectDrawSurface7* surface, D3DSurfaceInfo* out) {
    *out = reinterpret_cast<MemorySurface*>(surface)->info;
    return true;
  }
  MemorySurface(void* bits, int w, int h, bool texture) {
    info.object = this;
    info.bits = static_cast<std::uint8_t*>(bits);
    info.width = w;
    info.height = h;
    info.pitch = w * 4;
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

class KivoDevice : public Contestant {
public:
  KivoDevice(const Scene& scene, int threads)
      : mScene(scene), mThreads(threads),
        mPixels(static_cast<std::size_t>(scene.size.width) * scene.size.height),
        mQuadTexels(scene.quadTexels), mParticleTexels(scene.particleTexels),
        mTarget(mPixels.data(), scene.size.width, scene.size.height, false),
        mQuadTexture(mQuadTexels.data(), 128, 128, true),
        mParticleTexture(mParticleTexels.data(), 16, 16, true) {
    mName = threads == 1 ? "Kivo device, 1 thread" : "Kivo device, all cores";
    SetD3DSurfaceQuery(&MemorySurface::Query);
    if (FAILED(CreateDirect3D7(nullptr, &mD3D)) ||
        FAILED(mD3D->CreateDevice(IID_IDirect3DHALDevice, mTarget.AsSurface(), &mDevice))) {
      std::fprintf(stderr, "no Direct3D device\n");
      std::exit(1);
    }
    mDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    mDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  }
  ~KivoDevice() override {
    mDevice->SetTexture(0, nullptr);
    mDevice->Release();
    mD3D->Release();
  }
  const char* Name() const override { return mName; }

  void Slice(double seconds, int& frames, double& elapsed) override {
    d3d7::SetRasterThreads(mThreads);
    TimedFrames(seconds, frames, elapsed, [this] { Draw(); });
  }

  std::vector<std::uint32_t> Frame() override { return mPixels; }

private:
  struct TLVertex {
    float x, y, z, rhw;
    DWORD diffuse, specular;
    float u, v;
  };

  void Draw() {
    const Scene& s = mScene;
    mDevice->BeginScene();
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF141428, 1.0f, 0);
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
    mDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    mDevice->SetTexture(0, mParticleTexture.AsSurface());
    for (int i = 0; i < s.size.particles; ++i) {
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
  std::vector<std::uint32_t> mPixels;
  std::vector<std::uint32_t> mQuadTexels, mParticleTexels;
  MemorySurface mTarget, mQuadTexture, mParticleTexture;
  IDirect3D7* mD3D = nullptr;
  IDirect3DDevice7* mDevice = nullptr;
};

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

  void Slice(double seconds, int& frames, double& elapsed) override {
    TimedFrames(seconds, frames, elapsed, [this] { Draw(); });
  }

  std::vector<std::uint32_t> Frame() override {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(mScene.size.width) * mScene.size.height);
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
      const SDL_Rect d{static_cast<int>(s.px[i]), static_cast<int>(s.py[i]), 16, 16};
      SDL_RenderCopy(mRenderer, mParticle, nullptr, &d);
    }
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
int RunLlvmpipeChild(const SceneSize& size) {
  Gl gl;
  void* context = nullptr;
  std::vector<std::uint32_t> buffer(static_cast<std::size_t>(size.width) * size.height);
  if (gl.Load()) {
    context = gl.CreateContextExt(kOsmesaBgra, 0, 0, 0, nullptr);
  }
  if (context == nullptr ||
      !gl.MakeCurrent(context, buffer.data(), kGlUnsignedByte, size.width, size.height)) {
    std::printf("missing\n");
    std::fflush(stdout);
    return 0;
  }
  const Scene scene(size);
  // GL takes bytes R, G, B, A.
  auto toRgba = [](const std::vector<std::uint32_t>& argb) {
    std::vector<std::uint32_t> out(argb.size());
    for (std::size_t i = 0; i < argb.size(); ++i) {
      const std::uint32_t p = argb[i];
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
    gl.TexParameteri(kGlTexture2D, kGlMinFilter, static_cast<int>(kGlLinear));
    gl.TexParameteri(kGlTexture2D, kGlMagFilter, static_cast<int>(kGlLinear));
  }
  gl.MatrixMode(kGlProjection);
  gl.LoadIdentity();
  gl.Ortho(0, size.width, size.height, 0, -1, 1);
  gl.MatrixMode(kGlModelView);
  gl.LoadIdentity();
  gl.Enable(kGlTexture2D);
  gl.Enable(kGlBlend);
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
    gl.Finish();
  };
  draw();
  std::printf("ready\n");
  std::fflush(stdout);
  char line[128];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    double seconds = 0;
    if (std::sscanf(line, "slice %lf", &seconds) == 1) {
      int frames = 0;
      double elapsed = 0;
      TimedFrames(seconds, frames, elapsed, draw);
      std::printf("%d %.9f\n", frames, elapsed);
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

class Llvmpipe : public Contestant {
public:
  Llvmpipe(const SceneSize& size, bool oneThread) : mSize(size), mOneThread(oneThread) {
    // Everything the child needs is made before the fork: this process runs threads.
    const std::string args[] = {std::to_string(size.width), std::to_string(size.height),
                                std::to_string(size.quads), std::to_string(size.particles)};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "LP_NUM_THREADS=", 15) != 0) {
        env.emplace_back(*e);
      }
    }
    if (oneThread) {
      env.emplace_back("LP_NUM_THREADS=1");
    }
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
    mPid = fork();
    if (mPid == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      execle("/proc/self/exe", "bench_D3DRasterizer", "--llvmpipe-child", args[0].c_str(), args[1].c_str(),
             args[2].c_str(), args[3].c_str(), static_cast<char*>(nullptr), envp.data());
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    mTo = fdopen(toChild[1], "w");
    mFrom = fdopen(fromChild[0], "r");
    char line[64] = {};
    mReady = mFrom != nullptr && std::fgets(line, sizeof line, mFrom) != nullptr &&
             std::strncmp(line, "ready", 5) == 0;
  }
  ~Llvmpipe() override {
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
  const char* Name() const override { return mOneThread ? "llvmpipe, 1 thread" : "llvmpipe, all cores"; }

  void Slice(double seconds, int& frames, double& elapsed) override {
    std::fprintf(mTo, "slice %.6f\n", seconds);
    std::fflush(mTo);
    frames = 0;
    elapsed = 1;
    char line[128];
    if (std::fgets(line, sizeof line, mFrom) == nullptr ||
        std::sscanf(line, "%d %lf", &frames, &elapsed) != 2) {
      frames = 0;
    }
  }

  std::vector<std::uint32_t> Frame() override {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(mSize.width) * mSize.height);
    std::fprintf(mTo, "frame\n");
    std::fflush(mTo);
    if (std::fread(out.data(), 4, out.size(), mFrom) != out.size()) {
      out.clear();
    }
    return out;
  }

private:
  SceneSize mSize;
  bool mOneThread;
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

// Share of pixels whose channels all lie within two levels of the other picture's.
double Agreement(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) {
    return -1;
  }
  std::size_t close = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    bool near = true;
    for (int shift = 0; shift < 24; shift += 8) {
      near = near &&
             std::abs(static_cast<int>(a[i] >> shift & 255) - static_cast<int>(b[i] >> shift & 255)) <= 2;
    }
    close += near;
  }
  return 100.0 * static_cast<double>(close) / static_cast<double>(a.size());
}

void RunCase(const SceneSize& size, double seconds, double slice) {
  std::printf("\n%dx%d, %d quads, %d particles (%u hardware threads)\n", size.width, size.height, size.quads,
              size.particles, std::thread::hardware_concurrency());
  const Scene scene(size);
  std::vector<std::unique_ptr<Contestant>> all;
  all.push_back(std::make_unique<KivoDevice>(scene, 1));
  all.push_back(std::make_unique<KivoDevice>(scene, 0));
  auto lp1 = std::make_unique<Llvmpipe>(size, true);
  auto lpN = std::make_unique<Llvmpipe>(size, false);
  auto sdl = std::make_unique<SdlSoftware>(scene);
  Contestant* kivo1 = all[0].get();
  Contestant* kivoN = all[1].get();
  Contestant* llvm1 = nullptr;
  Contestant* llvmN = nullptr;
  Contestant* sdlSoft = nullptr;
  if (lp1->Ready()) {
    llvm1 = lp1.get();
    all.push_back(std::move(lp1));
  } else {
    std::printf("  llvmpipe (libOSMesa) missing: skipped\n");
  }
  if (lpN->Ready()) {
    llvmN = lpN.get();
    all.push_back(std::move(lpN));
  }
  if (sdl->Ready()) {
    sdlSoft = sdl.get();
    all.push_back(std::move(sdl));
  } else {
    std::printf("  SDL2 software renderer unavailable: skipped\n");
  }
  const int rounds = std::max(1, static_cast<int>(seconds / slice));
  std::vector<std::vector<double>> fps(all.size());
  std::vector<int> totalFrames(all.size(), 0);
  std::vector<double> totalTime(all.size(), 0);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      int frames = 0;
      double elapsed = 0;
      all[i]->Slice(slice, frames, elapsed);
      fps[i].push_back(elapsed > 0 ? frames / elapsed : 0);
      totalFrames[i] += frames;
      totalTime[i] += elapsed;
    }
  }
  auto index = [&](Contestant* c) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].get() == c) {
        return static_cast<int>(i);
      }
    }
    return -1;
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::printf("  %-26s %8.1f fps\n", all[i]->Name(),
                totalTime[i] > 0 ? totalFrames[i] / totalTime[i] : 0.0);
  }
  auto ratio = [&](Contestant* ours, Contestant* peer, const char* label) {
    if (peer == nullptr) {
      return;
    }
    const int a = index(ours), b = index(peer);
    std::vector<double> r;
    for (int round = 0; round < rounds; ++round) {
      r.push_back(fps[static_cast<std::size_t>(a)][static_cast<std::size_t>(round)] /
                  std::max(1e-9, fps[static_cast<std::size_t>(b)][static_cast<std::size_t>(round)]));
    }
    std::printf("  ratio %-40s %6.2f\n", label, Median(r));
  };
  ratio(kivo1, llvm1, "Kivo 1 thread / llvmpipe 1 thread");
  ratio(kivoN, llvmN, "Kivo all cores / llvmpipe all cores");
  ratio(kivo1, sdlSoft, "Kivo 1 thread / SDL2 software");
  ratio(kivoN, kivo1, "Kivo all cores / Kivo 1 thread");
  const std::vector<std::uint32_t> ours = kivo1->Frame();
  if (kivoN->Frame() != ours) {
    std::printf("  the frames of 1 thread and all cores DIFFER\n");
  }
  if (llvm1 != nullptr) {
    std::printf("  pixels within 2 levels of llvmpipe's: %.1f%%\n", Agreement(ours, llvm1->Frame()));
  }
  if (sdlSoft != nullptr) {
    std::printf("  pixels within 2 levels of SDL2's: %.1f%%\n", Agreement(ours, sdlSoft->Frame()));
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--llvmpipe-child") == 0) {
    return RunLlvmpipeChild({std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])});
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  double seconds = 3.0;
  double slice = 0.2;
  int only = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) {
      seconds = std::atof(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--slice") == 0) {
      slice = std::max(0.01, std::atof(argv[i + 1]));
    } else if (std::strcmp(argv[i], "--case") == 0) {
      only = std::atoi(argv[i + 1]);
    }
  }
  std::printf("Each contestant draws for %.1f s in slices of %.2f s, taken in turn.\n", seconds, slice);
  for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i) {
    if (only < 0 || only == i) {
      RunCase(kCases[i], seconds, slice);
    }
  }
  return 0;
}
