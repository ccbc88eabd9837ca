// One scene drawn by our Direct3D rasterizer and by SDL2's software renderer: 200 alpha-blended,
// linearly filtered, colour-modulated 128x128 textured quads and 500 small additive particles
// over an 800x600 32-bit target. Prints the frames per second of each and their ratio.
#include "platform/d3d7/D3D7.h"
#include "platform/d3d7/Rasterizer.h"
#include "platform/d3d7/SurfaceBridge.h"

#include <benchmark/benchmark.h>
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kQuads = 200;
constexpr int kParticles = 500;
constexpr int kQuadTexture = 128;
constexpr int kParticleTexture = 16;

struct Corner {
  float x, y, u, v;
};

struct Sprite {
  Corner corner[4]; // top-left, top-right, bottom-left, bottom-right
  std::uint32_t argb;
};

struct Scene {
  std::vector<std::uint32_t> quadTexels;
  std::vector<std::uint32_t> particleTexels;
  std::vector<Sprite> quads;
  std::vector<Sprite> particles;
};

Sprite MakeSprite(float cx, float cy, float size, float angle, std::uint32_t argb) {
  Sprite s;
  const float c = std::cos(angle) * size / 2;
  const float n = std::sin(angle) * size / 2;
  const float dx[4] = {-1, 1, -1, 1};
  const float dy[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    s.corner[i] = {cx + dx[i] * c - dy[i] * n, cy + dx[i] * n + dy[i] * c, (dx[i] + 1) / 2, (dy[i] + 1) / 2};
  }
  s.argb = argb;
  return s;
}

const Scene& TheScene() {
  static const Scene scene = [] {
    Scene s;
    std::mt19937 rng(1234);
    s.quadTexels.resize(kQuadTexture * kQuadTexture);
    for (int y = 0; y < kQuadTexture; ++y) {
      for (int x = 0; x < kQuadTexture; ++x) {
        const float dx = (x - 63.5f) / 64, dy = (y - 63.5f) / 64;
        const float d = std::sqrt(dx * dx + dy * dy);
        const std::uint32_t a = d >= 1 ? 0 : static_cast<std::uint32_t>(255 * std::min(1.0f, (1 - d) * 4));
        s.quadTexels[y * kQuadTexture + x] = a << 24 | ((x * 2) & 255) << 16 | ((y * 2) & 255) << 8 | 0x80;
      }
    }
    s.particleTexels.resize(kParticleTexture * kParticleTexture);
    for (int y = 0; y < kParticleTexture; ++y) {
      for (int x = 0; x < kParticleTexture; ++x) {
        const float dx = (x - 7.5f) / 8, dy = (y - 7.5f) / 8;
        const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
        const std::uint32_t a = static_cast<std::uint32_t>(255 * (1 - d) * (1 - d));
        s.particleTexels[y * kParticleTexture + x] = a << 24 | 0xFFFFFF;
      }
    }
    std::uniform_real_distribution<float> px(0, kWidth), py(0, kHeight), scale(0.75f, 1.25f),
        angle(-0.3f, 0.3f), psize(6, 20);
    for (int i = 0; i < kQuads; ++i) {
      const std::uint32_t alpha = 160 + rng() % 96;
      const std::uint32_t tint = 0xFFFFFF - (rng() % 4) * 0x202000;
      s.quads.push_back(
          MakeSprite(px(rng), py(rng), kQuadTexture * scale(rng), angle(rng), alpha << 24 | tint));
    }
    for (int i = 0; i < kParticles; ++i) {
      const std::uint32_t color = 0xC0000000u | (rng() & 0xFFFFFF) | 0x404040;
      s.particles.push_back(MakeSprite(px(rng), py(rng), psize(rng), 0, color));
    }
    return s;
  }();
  return scene;
}

double gKivoFps = 0;
double gDeviceFps = 0;
double gSdlFps = 0;

void DrawKivo(d3d7::Rasterizer& r, const d3d7::RasterState& quadState,
              const d3d7::RasterState& particleState) {
  const Scene& scene = TheScene();
  r.Clear(0, 0, kWidth, kHeight, 0xFF000000);
  auto draw = [&](const Sprite& s) {
    d3d7::RasterVertex v[4];
    for (int i = 0; i < 4; ++i) {
      // The engine's quads are shifted by half a pixel so texels meet pixel centres.
      v[i].x = s.corner[i].x - 0.5f;
      v[i].y = s.corner[i].y - 0.5f;
      v[i].u[0] = s.corner[i].u;
      v[i].v[0] = s.corner[i].v;
      v[i].diffuse = s.argb;
    }
    r.DrawTriangle(v[0], v[1], v[2]);
    r.DrawTriangle(v[1], v[2], v[3]);
  };
  r.SetState(quadState);
  for (const Sprite& s : scene.quads) {
    draw(s);
  }
  r.SetState(particleState);
  for (const Sprite& s : scene.particles) {
    draw(s);
  }
}

void BM_KivoRasterizer(benchmark::State& state) {
  const Scene& scene = TheScene();
  std::vector<std::uint32_t> pixels(kWidth * kHeight);
  d3d7::RasterTexture quadTex{scene.quadTexels.data(), kQuadTexture, kQuadTexture, kQuadTexture};
  d3d7::RasterTexture particleTex{scene.particleTexels.data(), kParticleTexture, kParticleTexture,
                                  kParticleTexture};
  d3d7::RasterState quadState;
  quadState.clipRight = kWidth;
  quadState.clipBottom = kHeight;
  quadState.blendEnable = true;
  quadState.srcBlend = d3d7::BlendFactor::SrcAlpha;
  quadState.destBlend = d3d7::BlendFactor::InvSrcAlpha;
  quadState.stage[0].colorOp = d3d7::TexOp::Modulate;
  quadState.stage[0].alphaOp = d3d7::TexOp::Modulate;
  quadState.stage[0].addressU = quadState.stage[0].addressV = d3d7::Address::Clamp;
  quadState.stage[0].magFilter = quadState.stage[0].minFilter = d3d7::Filter::Linear;
  quadState.stage[0].texture = &quadTex;
  d3d7::RasterState particleState = quadState;
  particleState.destBlend = d3d7::BlendFactor::One;
  particleState.stage[0].texture = &particleTex;
  d3d7::Rasterizer r;
  r.SetTarget({reinterpret_cast<std::uint8_t*>(pixels.data()), kWidth, kHeight, kWidth * 4,
               d3d7::TargetFormat::X8R8G8B8});
  for (auto _ : state) {
    DrawKivo(r, quadState, particleState);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Memory surfaces for the device path, answered through the device's surface query.
struct BenchSurface final : IUnknown {
  D3DSurfaceInfo info;
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  IDirectDrawSurface7* AsSurface() { return reinterpret_cast<IDirectDrawSurface7*>(this); }
  static bool Query(IDirectDrawSurface7* surface, D3DSurfaceInfo* out) {
    *out = reinterpret_cast<BenchSurface*>(surface)->info;
    return true;
  }
};

BenchSurface MakeSurface(void* bits, int w, int h, bool texture) {
  BenchSurface s;
  s.info.object = &s;
  s.info.bits = static_cast<std::uint8_t*>(bits);
  s.info.width = w;
  s.info.height = h;
  s.info.pitch = w * 4;
  s.info.pixelFlags = kD3DPixelRGB | (texture ? kD3DPixelAlpha : 0);
  s.info.bitCount = 32;
  s.info.redMask = 0xFF0000;
  s.info.greenMask = 0xFF00;
  s.info.blueMask = 0xFF;
  s.info.alphaMask = texture ? 0xFF000000 : 0;
  s.info.caps = texture ? kD3DCapsTexture : 0;
  s.info.version = 1;
  return s;
}

// The same scene through IDirect3DDevice7::DrawPrimitive, as the engine draws it.
void BM_KivoDevice(benchmark::State& state) {
  Scene scene = TheScene();
  std::vector<std::uint32_t> pixels(kWidth * kHeight);
  BenchSurface target = MakeSurface(pixels.data(), kWidth, kHeight, false);
  BenchSurface quadTex = MakeSurface(scene.quadTexels.data(), kQuadTexture, kQuadTexture, true);
  BenchSurface particleTex =
      MakeSurface(scene.particleTexels.data(), kParticleTexture, kParticleTexture, true);
  target.info.object = &target;
  quadTex.info.object = &quadTex;
  particleTex.info.object = &particleTex;
  SetD3DSurfaceQuery(&BenchSurface::Query);
  IDirect3D7* d3d = nullptr;
  IDirect3DDevice7* device = nullptr;
  if (FAILED(CreateDirect3D7(nullptr, &d3d)) ||
      FAILED(d3d->CreateDevice(IID_IDirect3DHALDevice, target.AsSurface(), &device))) {
    state.SkipWithError("no device");
    return;
  }
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  struct TL {
    float x, y, z, rhw;
    DWORD diffuse, specular;
    float u, v;
  };
  auto draw = [&](const Sprite& s) {
    TL v[4];
    for (int i = 0; i < 4; ++i) {
      v[i] = {s.corner[i].x - 0.5f, s.corner[i].y - 0.5f, 0, 1, s.argb, 0, s.corner[i].u, s.corner[i].v};
    }
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
  };
  for (auto _ : state) {
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (const Sprite& s : scene.quads) {
      device->SetTexture(0, quadTex.AsSurface());
      draw(s);
    }
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    for (const Sprite& s : scene.particles) {
      device->SetTexture(0, particleTex.AsSurface());
      draw(s);
    }
    device->EndScene();
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  device->SetTexture(0, nullptr);
  device->Release();
  d3d->Release();
}

void BM_SDLSoftwareRenderer(benchmark::State& state) {
  const Scene& scene = TheScene();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (renderer == nullptr) {
    state.SkipWithError("SDL software renderer unavailable");
    return;
  }
  auto makeTexture = [&](const std::vector<std::uint32_t>& texels, int size, SDL_BlendMode mode) {
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size, size);
    SDL_UpdateTexture(t, nullptr, texels.data(), size * 4);
    SDL_SetTextureBlendMode(t, mode);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
  };
  SDL_Texture* quadTex = makeTexture(scene.quadTexels, kQuadTexture, SDL_BLENDMODE_BLEND);
  SDL_Texture* particleTex = makeTexture(scene.particleTexels, kParticleTexture, SDL_BLENDMODE_ADD);
  const int indices[6] = {0, 1, 2, 1, 2, 3};
  auto draw = [&](SDL_Texture* tex, const Sprite& s) {
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
      v[i].position = {s.corner[i].x, s.corner[i].y};
      v[i].color = {static_cast<Uint8>(s.argb >> 16), static_cast<Uint8>(s.argb >> 8),
                    static_cast<Uint8>(s.argb), static_cast<Uint8>(s.argb >> 24)};
      v[i].tex_coord = {s.corner[i].u, s.corner[i].v};
    }
    SDL_RenderGeometry(renderer, tex, v, 4, indices, 6);
  };
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (const Sprite& s : scene.quads) {
      draw(quadTex, s);
    }
    for (const Sprite& s : scene.particles) {
      draw(particleTex, s);
    }
    SDL_RenderFlush(renderer);
    benchmark::DoNotOptimize(surface->pixels);
    benchmark::ClobberMemory();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  SDL_DestroyTexture(quadTex);
  SDL_DestroyTexture(particleTex);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

// Keeps the last frames-per-second figure of each benchmark for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto it = run.counters.find("fps");
      if (it == run.counters.end() || run.run_type != Run::RT_Iteration) {
        continue;
      }
      const double fps = it->second.value;
      if (run.benchmark_name().find("KivoDevice") != std::string::npos) {
        gDeviceFps = fps;
      } else if (run.benchmark_name().find("Kivo") != std::string::npos) {
        gKivoFps = fps;
      } else {
        gSdlFps = fps;
      }
    }
  }
};

} // namespace

BENCHMARK(BM_KivoRasterizer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KivoDevice)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SDLSoftwareRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("frames per second: rasterizer %.1f, through the device %.1f, SDL2 software renderer %.1f",
              gKivoFps, gDeviceFps, gSdlFps);
  if (gSdlFps > 0) {
    std::printf("; ratios %.2f and %.2f", gKivoFps / gSdlFps, gDeviceFps / gSdlFps);
  }
  std::printf("\n");
  return 0;
}
