// Loading and playing songs of growing length through the music back end: the time LoadSong takes
// and the resident memory the process gains while the song plays ten seconds. Both should stay
// flat as songs grow, since songs are decoded as they play.
#include "audio/BassMusicInterface.h"
#include "platform/dsound/AudioMixer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

double ResidentMegabytes() {
  long pages = 0, resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm != nullptr) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
      resident = 0;
    }
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A stereo 44.1 kHz Ogg Vorbis song of the given length, made once per run by the tests' encoder.
std::string Song(int minutes) {
  const fs::path folder = fs::temp_directory_path() / "kivo-bench-music";
  fs::create_directories(folder);
  const fs::path path = folder / ("song" + std::to_string(minutes) + ".ogg");
  if (!fs::exists(path)) {
    const std::string command = std::string("'") + KIVO_OGG_TONE_ENCODER + "' '" + path.string() +
                                "' 440 0.5 44100 2 " + std::to_string(minutes * 60);
    if (std::system(command.c_str()) != 0) {
      return {};
    }
  }
  return path.string();
}

void LoadAndPlaySong(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  const std::string path = Song(minutes);
  if (path.empty()) {
    state.SkipWithError("the song could not be made");
    return;
  }
  Kivo::BassMusicInterface music(nullptr);
  std::vector<std::int16_t> mix(4410 * 2);
  double loadSeconds = 0.0;
  double residentGrowth = 0.0;
  for (auto _ : state) {
    const double before = ResidentMegabytes();
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = music.LoadSong(0, path);
    loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!loaded) {
      state.SkipWithError("the song did not load");
      return;
    }
    music.PlaySong(0, 0, false);
    for (int i = 0; i < 100; ++i) { // ten seconds
      Kivo::AudioMixer::Instance().Mix(mix.data(), 4410);
    }
    residentGrowth += ResidentMegabytes() - before;
    music.UnloadSong(0);
  }
  state.counters["load_ms"] =
      benchmark::Counter(loadSeconds * 1000.0 / static_cast<double>(state.iterations()));
  state.counters["rss_growth_MB"] =
      benchmark::Counter(residentGrowth / static_cast<double>(state.iterations()));
  state.counters["song_minutes"] = minutes;
}

BENCHMARK(LoadAndPlaySong)->Arg(1)->Arg(4)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  // No device: the mixer is drained by the benchmark itself.
  setenv("KIVO_HOST", "headless", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
