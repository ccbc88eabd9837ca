// Listens to what a program wrote through SDL's disk audio driver (16-bit little-endian stereo).
//
//   kivo_audio_probe FILE.raw RATE SECONDS
//     from the first sound on, every half second of the next SECONDS seconds must be heard
//     (a peak above a quiet level); prints the quietest half second.
//
// Exit codes: 0 heard throughout, 1 a silence, or the file ends too soon.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kQuiet = 64;

std::vector<std::int16_t> ReadSamples(const char* path) {
  std::vector<std::int16_t> samples;
  FILE* in = std::fopen(path, "rb");
  if (in == nullptr) {
    return samples;
  }
  unsigned char pair[2];
  while (std::fread(pair, 1, 2, in) == 2) {
    samples.push_back(static_cast<std::int16_t>(pair[0] | (pair[1] << 8)));
  }
  std::fclose(in);
  return samples;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FILE.raw RATE SECONDS\n", argv[0]);
    return 1;
  }
  const std::vector<std::int16_t> samples = ReadSamples(argv[1]);
  const int rate = std::atoi(argv[2]);
  const double seconds = std::atof(argv[3]);
  const std::size_t frames = samples.size() / 2;
  std::size_t first = 0;
  while (first < frames && std::abs(samples[2 * first]) <= kQuiet &&
         std::abs(samples[2 * first + 1]) <= kQuiet) {
    ++first;
  }
  if (first == frames) {
    std::fprintf(stderr, "audio: %s holds no sound\n", argv[1]);
    return 1;
  }
  const std::size_t half = static_cast<std::size_t>(rate / 2);
  const std::size_t wanted = static_cast<std::size_t>(seconds * rate);
  if (frames - first < wanted) {
    std::fprintf(stderr, "audio: only %.1f s after the first sound, %.1f s wanted\n",
                 static_cast<double>(frames - first) / rate, seconds);
    return 1;
  }
  int quietest = 32768;
  double quietestAt = 0;
  for (std::size_t start = first; start + half <= first + wanted; start += half) {
    int peak = 0;
    for (std::size_t i = 2 * start; i < 2 * (start + half); ++i) {
      peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    if (peak < quietest) {
      quietest = peak;
      quietestAt = static_cast<double>(start - first) / rate;
    }
  }
  std::printf("audio: sound from %.1f s on; the quietest half second (at +%.1f s) peaks at %d\n",
              static_cast<double>(first) / rate, quietestAt, quietest);
  return quietest > kQuiet ? 0 : 1;
}
