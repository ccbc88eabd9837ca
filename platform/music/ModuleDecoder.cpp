// Tracker modules through libopenmpt: loaded from memory, rendered at 44.1 kHz stereo.
#include "platform/music/MusicDecoder.h"

#include <libopenmpt/libopenmpt.h>

#include <cmath>

namespace Kivo::Music {

namespace {

// Opens a tracker module from bytes in memory and serves it as a Decoder of 16-bit stereo frames.
// OpenModuleDecoder creates the libopenmpt handle and passes it to a ModuleDecoder, which owns it
// until destruction. Read renders at this rate, and Seek and Length use it to convert between
// frames and seconds, so they must all share it.
constexpr int kModuleRate = 44100;

class ModuleDecoder : public Decoder {
public:
  // Takes ownership of a handle that must not be null. Playback runs once until SetRepeat says
  // otherwise.
  explicit ModuleDecoder(openmpt_module* module) : mModule(module) {
    mChannels = 2;
    mRate = kModuleRate;
    openmpt_module_set_repeat_count(mModule, 0);
  }
  ~ModuleDecoder() override { openmpt_module_destroy(mModule); }

  std::size_t Read(std::int16_t* out, std::size_t frames) override {
    std::size_t done = 0;
    // Repeats until the request is filled or the module ends, which libopenmpt signals with 0
    // frames. Output is interleaved, so after 1000 frames the next value goes to index 2000.
    while (done < frames) {
      const std::size_t got =
          openmpt_module_read_interleaved_stereo(mModule, kModuleRate, frames - done, out + 2 * done);
      if (got == 0) {
        break;
      }
      done += got;
    }
    return done;
  }

  // Frame 88200 becomes 2.0 seconds.
  bool Seek(std::uint64_t frame) override {
    openmpt_module_set_position_seconds(mModule, static_cast<double>(frame) / kModuleRate);
    return true;
  }

  std::uint64_t Length() override {
    // A module that never ends reports an infinite (or absurd) duration: not a known length.
    const double frames = openmpt_module_get_duration_seconds(mModule) * kModuleRate;
    constexpr double kLongest = 9.0e18; // below 2^63, so the conversion is defined
    return std::isfinite(frames) && frames > 0.0 && frames < kLongest ? static_cast<std::uint64_t>(frames)
                                                                      : 0;
  }

  bool IsModule() const override { return true; }

  bool SeekOrder(int order) override {
    // Valid orders run from 0 to the count minus one; a valid one starts at its row 0.
    if (order < 0 || order >= openmpt_module_get_num_orders(mModule)) {
      return false;
    }
    openmpt_module_set_position_order_row(mModule, order, 0);
    return true;
  }

  int CurrentOrder() override { return openmpt_module_get_current_order(mModule); }
  int OrderCount() override { return openmpt_module_get_num_orders(mModule); }

  // -1 repeats for ever; 0 plays once.
  void SetRepeat(bool repeat) override { openmpt_module_set_repeat_count(mModule, repeat ? -1 : 0); }

  // 50 plays the module as written; the gain doubles for every further 50.
  void SetAmplify(int amplify) override {
    // Converts to millibels, hundredths of a decibel: 50 gives 0, 100 gives about 602 and 25 about
    // -602. Zero and below get -10000, since their logarithm is undefined.
    const double gain = amplify <= 0 ? -10000.0 : 2000.0 * std::log10(amplify / 50.0);
    openmpt_module_set_render_param(mModule, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL,
                                    static_cast<std::int32_t>(std::lround(gain)));
  }

private:
  openmpt_module* mModule;
};

} // namespace

std::unique_ptr<Decoder> OpenModuleDecoder(const void* data, std::size_t size, OpenError& error) {
  int code = 0;
  openmpt_module* module =
      openmpt_module_create_from_memory2(data, size, &openmpt_log_func_silent, nullptr,
                                         &openmpt_error_func_ignore, nullptr, &code, nullptr, nullptr);
  if (module == nullptr) {
    // The library's code separates lack of memory from other failures, which are all reported as a
    // format error.
    error = code == OPENMPT_ERROR_OUT_OF_MEMORY ? OpenError::Memory : OpenError::Format;
    return nullptr;
  }
  error = OpenError::None;
  return std::make_unique<ModuleDecoder>(module);
}

} // namespace Kivo::Music
