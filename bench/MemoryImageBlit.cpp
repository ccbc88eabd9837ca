// The memory image's software blits beside peers doing the same work on the same pixels: SDL2's
// surface blits for the plain and additive blits and for the nearest-pixel stretch, pixman's
// bilinear scaling for the filtered stretch. The ratio of each pair is printed at the end (ours /
// the peer's time: below 1 means ours is faster).
#include "render/Color.h"
#include "render/MemoryImage.h"
#include "render/Rect.h"

#include <benchmark/benchmark.h>
#include <SDL.h>
#if defined(KIVO_HAVE_PIXMAN)
#include <pixman.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSourceSize = 256;
constexpr int kTargetWidth = 1024;
constexpr int kTargetHeight = 768;
constexpr int kStretchSize = 512;

// A soft-edged disc on a transparent square: opaque inside, a band of partial alpha, clear corners.
std::vector<std::uint32_t> SpritePixels() {
  std::vector<std::uint32_t> pixels(kSourceSize * kSourceSize);
  const double centre = (kSourceSize - 1) / 2.0;
  for (int y = 0; y < kSourceSize; ++y) {
    for (int x = 0; x < kSourceSize; ++x) {
      double d = std::hypot(x - centre, y - centre);
      double a = std::clamp((kSourceSize / 2.0 - d) / 24.0, 0.0, 1.0);
      auto alpha = static_cast<std::uint32_t>(a * 255.0);
      std::uint32_t r = static_cast<std::uint32_t>(x), g = static_cast<std::uint32_t>(y),
                    b = static_cast<std::uint32_t>((x ^ y) & 0xFF);
      pixels[static_cast<std::size_t>(y * kSourceSize + x)] = (alpha << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return pixels;
}

std::vector<std::uint32_t> TargetPixels() {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kTargetWidth) * kTargetHeight);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = 0xFF000000u | static_cast<std::uint32_t>((i * 2654435761u) & 0x7F7F7F);
  }
  return pixels;
}

struct Images {
  std::vector<std::uint32_t> sprite = SpritePixels();
  std::vector<std::uint32_t> target = TargetPixels();
};

Images& Data() {
  static Images images;
  return images;
}

std::unique_ptr<Kivo::MemoryImage> MakeImage(const std::vector<std::uint32_t>& pixels, int width,
                                             int height) {
  auto image = std::make_unique<Kivo::MemoryImage>(nullptr);
  image->SetBits(pixels.data(), width, height, true);
  return image;
}

SDL_Surface* MakeSurface(const std::vector<std::uint32_t>& pixels, int width, int height) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < height; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch,
                &pixels[static_cast<std::size_t>(y * width)], static_cast<std::size_t>(width) * 4);
  }
  return surface;
}

// Positions cycle so that every run touches different target memory.
int PositionX(std::int64_t i) {
  return static_cast<int>((i * 97) % (kTargetWidth - kStretchSize));
}
int PositionY(std::int64_t i) {
  return static_cast<int>((i * 61) % (kTargetHeight - kStretchSize));
}

void OursBlit(benchmark::State& state, int mode) {
  auto sprite = MakeImage(Data().sprite, kSourceSize, kSourceSize);
  auto target = MakeImage(Data().target, kTargetWidth, kTargetHeight);
  const Kivo::Rect source(0, 0, kSourceSize, kSourceSize);
  std::int64_t i = 0;
  for (auto _ : state) {
    target->Blit(sprite.get(), PositionX(i), PositionY(i), source, Kivo::Color::White, mode);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSourceSize * kSourceSize);
}

void SdlBlit(benchmark::State& state, SDL_BlendMode mode) {
  SDL_Surface* sprite = MakeSurface(Data().sprite, kSourceSize, kSourceSize);
  SDL_Surface* target = MakeSurface(Data().target, kTargetWidth, kTargetHeight);
  SDL_SetSurfaceBlendMode(sprite, mode);
  std::int64_t i = 0;
  for (auto _ : state) {
    SDL_Rect dest{PositionX(i), PositionY(i), kSourceSize, kSourceSize};
    SDL_BlitSurface(sprite, nullptr, target, &dest);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSourceSize * kSourceSize);
  SDL_FreeSurface(sprite);
  SDL_FreeSurface(target);
}

void OursStretch(benchmark::State& state, bool fast) {
  auto sprite = MakeImage(Data().sprite, kSourceSize, kSourceSize);
  auto target = MakeImage(Data().target, kTargetWidth, kTargetHeight);
  const Kivo::Rect source(0, 0, kSourceSize, kSourceSize);
  const Kivo::Rect clip(0, 0, kTargetWidth, kTargetHeight);
  std::int64_t i = 0;
  for (auto _ : state) {
    Kivo::Rect dest(PositionX(i), PositionY(i), kStretchSize, kStretchSize);
    target->BlitStretched(sprite.get(), dest, source, clip, Kivo::Color::White, 0, fast);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kStretchSize * kStretchSize);
}

void SdlStretch(benchmark::State& state) {
  SDL_Surface* sprite = MakeSurface(Data().sprite, kSourceSize, kSourceSize);
  SDL_Surface* target = MakeSurface(Data().target, kTargetWidth, kTargetHeight);
  SDL_SetSurfaceBlendMode(sprite, SDL_BLENDMODE_BLEND);
  std::int64_t i = 0;
  for (auto _ : state) {
    SDL_Rect dest{PositionX(i), PositionY(i), kStretchSize, kStretchSize};
    SDL_BlitScaled(sprite, nullptr, target, &dest);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kStretchSize * kStretchSize);
  SDL_FreeSurface(sprite);
  SDL_FreeSurface(target);
}

#if defined(KIVO_HAVE_PIXMAN)
// pixman blends premultiplied pixels: the same picture, premultiplied, scaled with bilinear
// filtering and composited over the target.
void PixmanStretch(benchmark::State& state) {
  std::vector<std::uint32_t> premultiplied = Data().sprite;
  for (std::uint32_t& p : premultiplied) {
    const std::uint32_t a = p >> 24;
    auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    p = a << 24 | mul(p >> 16 & 255) << 16 | mul(p >> 8 & 255) << 8 | mul(p & 255);
  }
  std::vector<std::uint32_t> targetPixels = Data().target;
  pixman_image_t* sprite = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSourceSize, kSourceSize,
                                                    premultiplied.data(), kSourceSize * 4);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTargetWidth, kTargetHeight,
                                                    targetPixels.data(), kTargetWidth * 4);
  pixman_transform_t scale;
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(kSourceSize) / kStretchSize),
                              pixman_double_to_fixed(double(kSourceSize) / kStretchSize));
  pixman_image_set_transform(sprite, &scale);
  pixman_image_set_filter(sprite, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(sprite, PIXMAN_REPEAT_PAD);
  std::int64_t i = 0;
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, sprite, nullptr, target, 0, 0, 0, 0, PositionX(i), PositionY(i),
                             kStretchSize, kStretchSize);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kStretchSize * kStretchSize);
  pixman_image_unref(sprite);
  pixman_image_unref(target);
}
#endif

// Keeps each run's time per iteration for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

} // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Ours/Blit/Normal", OursBlit, 0);
  benchmark::RegisterBenchmark("SDL/BlitSurface/Blend", SdlBlit, SDL_BLENDMODE_BLEND);
  benchmark::RegisterBenchmark("Ours/Blit/Additive", OursBlit, 1);
  benchmark::RegisterBenchmark("SDL/BlitSurface/Add", SdlBlit, SDL_BLENDMODE_ADD);
  benchmark::RegisterBenchmark("Ours/Stretch/Fast", OursStretch, true);
  benchmark::RegisterBenchmark("Ours/Stretch/Filtered", OursStretch, false);
  benchmark::RegisterBenchmark("SDL/BlitScaled/Blend", SdlStretch);
#if defined(KIVO_HAVE_PIXMAN)
  benchmark::RegisterBenchmark("pixman/Bilinear/Over", PixmanStretch);
#endif
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char* pairs[][2] = {{"Ours/Blit/Normal", "SDL/BlitSurface/Blend"},
                            {"Ours/Blit/Additive", "SDL/BlitSurface/Add"},
                            {"Ours/Stretch/Fast", "SDL/BlitScaled/Blend"},
                            {"Ours/Stretch/Filtered", "pixman/Bilinear/Over"}};
  std::printf("\nratio (ours / the peer's time; below 1 is faster), %dx%d picture onto %dx%d:\n", kSourceSize,
              kSourceSize, kTargetWidth, kTargetHeight);
  for (const auto& pair : pairs) {
    auto ours = reporter.times.find(pair[0]);
    auto theirs = reporter.times.find(pair[1]);
    if (ours != reporter.times.end() && theirs != reporter.times.end() && theirs->second > 0) {
      std::printf("%-24s vs %-24s %.2f\n", pair[0], pair[1], ours->second / theirs->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
