// The memory image's software blits beside peers doing the same work on the same pixels: SDL2's
// surface blits for the plain and additive blits and for the nearest-pixel stretch, pixman's
// bilinear scaling for the filtered stretch. Each pair runs in short slices taken in turn, so the
// machine's noise falls on both alike; the ratio printed is the median of the slices' ratios of
// ours to the peer's speed (above 1 means ours is faster).
//
// Each pair's pictures after one operation are compared too (the share of pixels within two
// levels), and our nearest stretch is timed against our filtered one, which does more.
//
// usage: bench_MemoryImageBlit [--seconds S] (per pair; default 2)
#include "render/Color.h"
#include "render/MemoryImage.h"
#include "render/Rect.h"

#include <SDL.h>
#if defined(KIVO_HAVE_PIXMAN)
#include <pixman.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// One operation; `i` moves the destination so that runs touch different target memory.
using Operation = std::function<void(std::int64_t i)>;
// The target's pixels as ARGB words, rows packed.
using Reader = std::function<std::vector<std::uint32_t>()>;

struct Setup {
  Operation op;
  Reader read;
};

struct Contestant {
  std::string name;
  std::function<Setup()> make; // set-up outside the timed slices
};

std::vector<std::uint32_t> Rows(const std::uint8_t* bits, int width, int height, int pitch) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(&out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)], bits + y * pitch,
                static_cast<std::size_t>(width) * 4);
  }
  return out;
}

Reader ReadImage(const std::shared_ptr<Kivo::MemoryImage>& image) {
  return [image] {
    const std::uint32_t* bits = image->GetBits();
    return Rows(reinterpret_cast<const std::uint8_t*>(bits), kTargetWidth, kTargetHeight, kTargetWidth * 4);
  };
}

Contestant OursBlit(int mode) {
  return {mode == 0 ? "ours: blit, normal" : "ours: blit, additive", [mode] {
            auto sprite =
                std::shared_ptr<Kivo::MemoryImage>(MakeImage(Data().sprite, kSourceSize, kSourceSize));
            auto target =
                std::shared_ptr<Kivo::MemoryImage>(MakeImage(Data().target, kTargetWidth, kTargetHeight));
            return Setup{Operation([sprite, target, mode](std::int64_t i) {
                           target->Blit(sprite.get(), PositionX(i), PositionY(i),
                                        Kivo::Rect(0, 0, kSourceSize, kSourceSize), Kivo::Color::White, mode);
                         }),
                         ReadImage(target)};
          }};
}

Contestant OursStretch(bool fast) {
  return {
      fast ? "ours: stretch, nearest" : "ours: stretch, filtered", [fast] {
        auto sprite = std::shared_ptr<Kivo::MemoryImage>(MakeImage(Data().sprite, kSourceSize, kSourceSize));
        auto target =
            std::shared_ptr<Kivo::MemoryImage>(MakeImage(Data().target, kTargetWidth, kTargetHeight));
        return Setup{Operation([sprite, target, fast](std::int64_t i) {
                       target->BlitStretched(
                           sprite.get(), Kivo::Rect(PositionX(i), PositionY(i), kStretchSize, kStretchSize),
                           Kivo::Rect(0, 0, kSourceSize, kSourceSize),
                           Kivo::Rect(0, 0, kTargetWidth, kTargetHeight), Kivo::Color::White, 0, fast);
                     }),
                     ReadImage(target)};
      }};
}

std::shared_ptr<SDL_Surface> Surface(const std::vector<std::uint32_t>& pixels, int w, int h) {
  return std::shared_ptr<SDL_Surface>(MakeSurface(pixels, w, h), SDL_FreeSurface);
}

Reader ReadSurface(const std::shared_ptr<SDL_Surface>& surface) {
  return [surface] {
    return Rows(static_cast<const std::uint8_t*>(surface->pixels), surface->w, surface->h, surface->pitch);
  };
}

Contestant SdlBlit(SDL_BlendMode mode) {
  return {mode == SDL_BLENDMODE_BLEND ? "SDL2: BlitSurface, blend" : "SDL2: BlitSurface, add", [mode] {
            auto sprite = Surface(Data().sprite, kSourceSize, kSourceSize);
            auto target = Surface(Data().target, kTargetWidth, kTargetHeight);
            SDL_SetSurfaceBlendMode(sprite.get(), mode);
            return Setup{Operation([sprite, target](std::int64_t i) {
                           SDL_Rect dest{PositionX(i), PositionY(i), kSourceSize, kSourceSize};
                           SDL_BlitSurface(sprite.get(), nullptr, target.get(), &dest);
                         }),
                         ReadSurface(target)};
          }};
}

Contestant SdlStretch() {
  return {"SDL2: BlitScaled, blend", [] {
            auto sprite = Surface(Data().sprite, kSourceSize, kSourceSize);
            auto target = Surface(Data().target, kTargetWidth, kTargetHeight);
            SDL_SetSurfaceBlendMode(sprite.get(), SDL_BLENDMODE_BLEND);
            return Setup{Operation([sprite, target](std::int64_t i) {
                           SDL_Rect dest{PositionX(i), PositionY(i), kStretchSize, kStretchSize};
                           SDL_BlitScaled(sprite.get(), nullptr, target.get(), &dest);
                         }),
                         ReadSurface(target)};
          }};
}

#if defined(KIVO_HAVE_PIXMAN)
// pixman blends premultiplied pixels: the same picture, premultiplied, scaled with bilinear
// filtering and composited over the target.
Contestant PixmanStretch() {
  return {"pixman: bilinear, over", [] {
            auto premultiplied = std::make_shared<std::vector<std::uint32_t>>(Data().sprite);
            for (std::uint32_t& p : *premultiplied) {
              const std::uint32_t a = p >> 24;
              auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
              p = a << 24 | mul(p >> 16 & 255) << 16 | mul(p >> 8 & 255) << 8 | mul(p & 255);
            }
            auto targetPixels = std::make_shared<std::vector<std::uint32_t>>(Data().target);
            std::shared_ptr<pixman_image_t> sprite(
                pixman_image_create_bits(PIXMAN_a8r8g8b8, kSourceSize, kSourceSize, premultiplied->data(),
                                         kSourceSize * 4),
                pixman_image_unref);
            std::shared_ptr<pixman_image_t> target(
                pixman_image_create_bits(PIXMAN_a8r8g8b8, kTargetWidth, kTargetHeight, targetPixels->data(),
                                         kTargetWidth * 4),
                pixman_image_unref);
            // On our sample grid: the first and last target pixels take the first and last source
            // pixels, pixman's pixel centres placed to match.
            const double k = double(kSourceSize - 1) / (kStretchSize - 1);
            pixman_transform_t scale;
            pixman_transform_init_scale(&scale, pixman_double_to_fixed(k), pixman_double_to_fixed(k));
            pixman_transform_translate(&scale, nullptr, pixman_double_to_fixed(0.5 - 0.5 * k),
                                       pixman_double_to_fixed(0.5 - 0.5 * k));
            pixman_image_set_transform(sprite.get(), &scale);
            pixman_image_set_filter(sprite.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
            pixman_image_set_repeat(sprite.get(), PIXMAN_REPEAT_PAD);
            // The target is opaque: its premultiplied pixels are its plain ones.
            return Setup{Operation([sprite, target, premultiplied, targetPixels](std::int64_t i) {
                           pixman_image_composite32(PIXMAN_OP_OVER, sprite.get(), nullptr, target.get(), 0, 0,
                                                    0, 0, PositionX(i), PositionY(i), kStretchSize,
                                                    kStretchSize);
                         }),
                         [targetPixels] { return *targetPixels; }};
          }};
}
#endif

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Operations per second over a slice.
double Slice(const Operation& op, std::int64_t& i, double seconds) {
  const double start = Now();
  std::int64_t n = 0;
  double elapsed = 0;
  do {
    op(i++);
    ++n;
    elapsed = Now() - start;
  } while (elapsed < seconds);
  return static_cast<double>(n) / elapsed;
}

// The two pictures after one operation each on fresh targets: the share of pixels whose channels
// all lie within two levels of the other's, and the largest difference of a channel.
void ComparePictures(const Contestant& ours, const Contestant& peer) {
  const Setup a = ours.make();
  const Setup b = peer.make();
  a.op(0);
  b.op(0);
  const std::vector<std::uint32_t> pa = a.read();
  const std::vector<std::uint32_t> pb = b.read();
  if (pa.size() != pb.size() || pa.empty()) {
    std::printf("  picture check: the pictures cannot be compared: FAILS\n");
    return;
  }
  std::size_t close = 0;
  int largest = 0;
  for (std::size_t i = 0; i < pa.size(); ++i) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      worst = std::max(
          worst, std::abs(static_cast<int>(pa[i] >> shift & 255) - static_cast<int>(pb[i] >> shift & 255)));
    }
    close += worst <= 2 ? 1 : 0;
    largest = std::max(largest, worst);
  }
  const double share = 100.0 * static_cast<double>(close) / static_cast<double>(pa.size());
  // A wrong blend, alpha or sample position moves whole areas by far more than two levels.
  std::printf(
      "  picture check: %.3f%% of pixels within two levels of the peer's, largest difference %d: %s\n", share,
      largest, share >= 99.0 ? "passes" : "FAILS");
}

double RunPair(const Contestant& ours, const Contestant& peer, double seconds) {
  const Operation a = ours.make().op;
  const Operation b = peer.make().op;
  constexpr double kSlice = 0.05;
  std::int64_t ia = 0, ib = 0;
  std::vector<double> ratios;
  double rateA = 0, rateB = 0;
  for (int round = 0; round < std::max(1, static_cast<int>(seconds / (2 * kSlice))); ++round) {
    const double ra = Slice(a, ia, kSlice);
    const double rb = Slice(b, ib, kSlice);
    rateA += ra;
    rateB += rb;
    ratios.push_back(ra / rb);
  }
  std::sort(ratios.begin(), ratios.end());
  const double n = static_cast<double>(ratios.size());
  const double ratio = ratios[ratios.size() / 2];
  std::printf("  %-24s %9.0f/s   %-24s %9.0f/s   ratio %.2f\n", ours.name.c_str(), rateA / n,
              peer.name.c_str(), rateB / n, ratio);
  return ratio;
}

} // namespace

int main(int argc, char** argv) {
  double seconds = 2.0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) {
      seconds = std::atof(argv[i + 1]);
    }
  }
  std::printf("A %dx%d picture onto a %dx%d target (stretches to %dx%d); ratio = our speed / the peer's:\n",
              kSourceSize, kSourceSize, kTargetWidth, kTargetHeight, kStretchSize, kStretchSize);
  RunPair(OursBlit(0), SdlBlit(SDL_BLENDMODE_BLEND), seconds);
  ComparePictures(OursBlit(0), SdlBlit(SDL_BLENDMODE_BLEND));
  RunPair(OursBlit(1), SdlBlit(SDL_BLENDMODE_ADD), seconds);
  ComparePictures(OursBlit(1), SdlBlit(SDL_BLENDMODE_ADD));
  RunPair(OursStretch(true), SdlStretch(), seconds);
  ComparePictures(OursStretch(true), SdlStretch());
#if defined(KIVO_HAVE_PIXMAN)
  RunPair(OursStretch(false), PixmanStretch(), seconds);
  ComparePictures(OursStretch(false), PixmanStretch());
#else
  std::printf("  pixman missing: the filtered stretch has no peer\n");
#endif
  // The nearest stretch does less than the filtered one: it must be the faster.
  const double nearest = RunPair(OursStretch(true), OursStretch(false), seconds);
  std::printf("  the nearest stretch is %s than the filtered one\n", nearest > 1 ? "faster" : "NOT FASTER");
  return 0;
}
