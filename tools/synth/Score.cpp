/*
 * Turns score text into mono samples in two phases. The statements are first parsed into voices,
 * whose notes carry start times in beats and pitches in Hz; then the sample buffer is sized and a
 * Mixer adds each tone to it, before echo, peak limiting and a closing fade work on the whole
 * buffer. Because rendering waits for the last statement, settings such as tempo may stand
 * anywhere, but vibrato and notes apply to the latest voice and must follow it. Parsing helpers
 * report errors by throwing Failure, which RenderScore turns into its error text.
 */
#include "tools/synth/Score.h"

#include "tools/recipe/RecipeText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>

namespace synth {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Bounds the buffer: at the top rate of 48000 this is 5.76 million samples. The refusal text in
// RenderScore spells out 120 separately, so the two must change together.
constexpr double kMaxSeconds = 120.0;

// Carries the reason alone; the helpers that throw it do not know the file or line, which
// RenderScore adds.
struct Failure {
  std::string reason;
};

enum class Wave { Sine, Square, Triangle, Saw, Pluck, Noise, Bell, Organ };

// `from` and `to` have equal sizes and are paired by index; a tone without a glide has the same
// value in both.
struct Note {
  double start = 0;         // beats
  double length = 0;        // beats
  std::vector<double> from; // Hz, one per chord tone
  std::vector<double> to;   // Hz at the end of a glide
};

// Attack, decay and release are in seconds, so tempo does not stretch them. `cursor` is where the
// next note starts, and it carries on across several notes statements.
struct Voice {
  Wave wave = Wave::Sine;
  double volume = 0.5;
  double attack = 0.01, decay = 0.1, sustain = 0.7, release = 0.1;
  double vibratoDepth = 0, vibratoRate = 0;
  double cursor = 0; // beats
  std::vector<Note> notes;
};

std::optional<Wave> WaveByName(const std::string& word) {
  static const std::pair<const char*, Wave> kWaves[] = {
      {"sine", Wave::Sine},   {"square", Wave::Square}, {"triangle", Wave::Triangle}, {"saw", Wave::Saw},
      {"pluck", Wave::Pluck}, {"noise", Wave::Noise},   {"bell", Wave::Bell},         {"organ", Wave::Organ}};
  for (const auto& [name, wave] : kWaves) {
    if (word == name) {
      return wave;
    }
  }
  return std::nullopt;
}

// Both limits are inclusive. The negated comparison also refuses NaN, which a plain `< low || >
// high` test would let through.
double Number(const std::string& word, double low, double high) {
  const std::optional<double> value = recipe::ParseNumber(word);
  if (!value || !(*value >= low && *value <= high)) {
    throw Failure{"\"" + word + "\" is not a number from " + std::to_string(low) + " to " +
                  std::to_string(high)};
  }
  return *value;
}

// A pitch: a note name with an octave (C4 is middle C, A4 440 Hz, "#" or "b" after the letter),
// or a frequency in Hz.
double Pitch(const std::string& word) {
  if (!word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) != 0)) {
    return Number(word, 1, 20000);
  }
  // Indexed by letter from A, but counted from C because octaves begin at C.
  static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
  if (word.size() < 2 || word[0] < 'A' || word[0] > 'G') {
    throw Failure{"\"" + word + "\" is not a pitch"};
  }
  int semitone = kSemitones[word[0] - 'A'];
  std::size_t at = 1;
  if (word[at] == '#') {
    ++semitone;
    ++at;
  } else if (word[at] == 'b') {
    --semitone;
    ++at;
  }
  const double octave = Number(word.substr(at), 0, 9);
  // MIDI numbering, in which A4 is 69: for A4, 12 * (4 + 1) + 9 = 69, which gives 440 Hz. An
  // accidental may cross the octave edge, so Cb4 becomes 59, the same as B3.
  const double midi = 12 * (octave + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// PITCH:BEATS, LOW>HIGH:BEATS (a glide), [P P P]:BEATS (a chord; its tones in later words) or
// -:BEATS (a rest). Returns the number of words used.
std::size_t ReadNote(const std::vector<std::string>& words, std::size_t at, Voice& voice) {
  std::vector<std::string> tones;
  std::string last = words[at];
  std::size_t used = 1;
  // Words were split at spaces, so a chord is gathered here. "[C4 E4 G4]:2" arrives as three
  // words: C4 and E4 are stored in the loop, G4 is cut off before the bracket, ":2" stays in
  // `last`, and `used` ends at 3.
  if (last[0] == '[') {
    last = last.substr(1);
    while (last.find(']') == std::string::npos) {
      if (!last.empty()) {
        tones.push_back(last);
      }
      if (at + used >= words.size()) {
        throw Failure{"a chord has no ]"};
      }
      last = words[at + used++];
    }
    const std::size_t close = last.find(']');
    // A bracket in first place closes the chord without another tone, as in "[C4 E4 ]:1".
    if (close > 0) {
      tones.push_back(last.substr(0, close));
    }
    last = last.substr(close + 1);
    if (last.empty() || last[0] != ':') {
      throw Failure{"a chord needs :BEATS after its ]"};
    }
  } else {
    const std::size_t colon = last.find(':');
    if (colon == std::string::npos) {
      throw Failure{"\"" + last + "\" needs :BEATS"};
    }
    tones.push_back(last.substr(0, colon));
    last = last.substr(colon);
  }
  // Both branches leave `last` starting at the colon, so skipping one character gives the beats.
  const double beats = Number(last.substr(1), 0.01, 1000);
  Note note;
  note.start = voice.cursor;
  note.length = beats;
  // Moves on before the rest check, so a rest takes up time without storing a note. A "-" among
  // several chord tones is refused by Pitch.
  voice.cursor += beats;
  if (tones.size() == 1 && tones[0] == "-") {
    return used;
  }
  for (const std::string& tone : tones) {
    const std::size_t glide = tone.find('>');
    // Without a ">" `glide` is npos, and substr then takes the whole tone.
    const double from = Pitch(tone.substr(0, glide));
    note.from.push_back(from);
    note.to.push_back(glide == std::string::npos ? from : Pitch(tone.substr(glide + 1)));
  }
  voice.notes.push_back(note);
  return used;
}

class Mixer {
public:
  Mixer(int rate, double tempo) : mRate(rate), mSecondsPerBeat(60.0 / tempo) {}

  // Converts beats to samples: at tempo 120 and rate 22050, a note on beat 3 starts at 1.5 s,
  // sample 33075. The release follows the written length, so a note can sound over the next one.
  // Chord tones share one start and add up at full volume each.
  void Add(const Voice& voice, std::vector<float>& mix, bool loop, std::uint32_t& noise) {
    for (const Note& note : voice.notes) {
      const double gate = note.length * mSecondsPerBeat;
      const double total = gate + voice.release;
      const auto first = static_cast<std::int64_t>(note.start * mSecondsPerBeat * mRate);
      auto count = static_cast<std::int64_t>(total * mRate);
      if (loop) {
        // A note never rings longer than the loop it wraps around.
        count = std::min<std::int64_t>(count, static_cast<std::int64_t>(mix.size()));
      }
      for (std::size_t t = 0; t < note.from.size(); ++t) {
        Tone(voice, note.from[t], note.to[t], gate, first, count, mix, loop, noise);
      }
    }
  }

private:
  // Level from 0 to 1 at `time` seconds into a note that is let go at `gate`. With attack 0.01,
  // decay 0.1 and sustain 0.7, the level at 0.06 s is 1 - 0.3 * 0.05 / 0.1 = 0.85. The divisions
  // rely on the parser refusing an attack or decay of 0.
  double Envelope(const Voice& v, double time, double gate) const {
    double level;
    if (time < v.attack) {
      level = time / v.attack;
    } else if (time < v.attack + v.decay) {
      level = 1 - (1 - v.sustain) * (time - v.attack) / v.decay;
    } else {
      level = v.sustain;
    }
    if (time >= gate) {
      // A note let go during its attack releases from the level it had reached, not from full:
      // gate 0.005 with attack 0.01 gives 0.5. A zero release silences the note at the gate.
      const double held = gate < v.attack ? gate / v.attack : (gate < v.attack + v.decay ? level : v.sustain);
      level = v.release > 0 ? held * std::max(0.0, 1 - (time - gate) / v.release) : 0;
    }
    return level;
  }

  // Adds one tone to the mix sample by sample. `noise` is the generator state shared by all tones,
  // so adding or reordering noise or pluck voices changes the random values the later ones get.
  void Tone(const Voice& v, double from, double to, double gate, std::int64_t first, std::int64_t count,
            std::vector<float>& mix, bool loop, std::uint32_t& noise) const {
    const auto size = static_cast<std::int64_t>(mix.size());
    double phase = 0;
    double low = 0; // the noise's low-pass state
    // The plucked string: a delay line of one period, filled with noise, averaged each pass.
    std::vector<double> string;
    std::size_t stringAt = 0;
    if (v.wave == Wave::Pluck) {
      // The length sets the pitch: 22050 / 440 gives 50 samples. It is fixed from the starting
      // pitch, so glide and vibrato do not act on a pluck. At least two samples are needed to
      // average neighbours, and an empty string would break the modulo below.
      string.resize(std::max<std::size_t>(2, static_cast<std::size_t>(mRate / from)));
      for (double& s : string) {
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^23 give 0 to just under 2, shifted to -1 to 1. The
        // multiplication above wraps at 32 bits, as unsigned arithmetic does.
        s = static_cast<double>(noise >> 8) / (1 << 23) - 1.0;
      }
    }
    for (std::int64_t i = 0; i < count; ++i) {
      std::int64_t at = first + i;
      if (at >= size) {
        if (!loop) {
          break;
        }
        // Carries the end of a note over to the start of the loop: in a buffer of 22050, position
        // 23000 lands on 950. The buffer is not empty here, since Add limits `count` to its size.
        at %= size;
      }
      const double time = static_cast<double>(i) / mRate;
      const double progress = gate > 0 ? std::min(1.0, time / gate) : 1.0;
      // Glides by equal ratios, so the pitch moves evenly to the ear: from 220 to 880 Hz the
      // midpoint is 440. Progress stops at 1 at the gate, so the release keeps the final pitch.
      double frequency = from * std::pow(to / from, progress);
      if (v.vibratoDepth > 0) {
        frequency *= 1 + v.vibratoDepth * std::sin(2 * kPi * v.vibratoRate * time);
      }
      // Phase counts cycles and is accumulated, not computed from time, so a changing frequency
      // bends the wave without a jump. Removing the whole part keeps it in 0 to 1, which the
      // square, triangle and saw formulas need.
      phase += frequency / mRate;
      phase -= std::floor(phase);
      double value = 0;
      switch (v.wave) {
      case Wave::Sine:
        value = std::sin(2 * kPi * phase);
        break;
      case Wave::Square:
        value = phase < 0.5 ? 0.6 : -0.6;
        break;
      case Wave::Triangle:
        value = 4 * std::abs(phase - 0.5) - 1;
        break;
      case Wave::Saw:
        value = 0.7 * (2 * phase - 1);
        break;
      case Wave::Organ:
        // Fundamental with second and third harmonics, whose weights add up to 1.
        value = 0.6 * std::sin(2 * kPi * phase) + 0.25 * std::sin(4 * kPi * phase) +
                0.15 * std::sin(6 * kPi * phase);
        break;
      case Wave::Bell:
        value = (0.6 * std::sin(2 * kPi * phase) + 0.3 * std::sin(2 * kPi * phase * 2.76) +
                 0.2 * std::sin(2 * kPi * phase * 5.4)) *
                std::exp(-3.0 * time);
        break;
      case Wave::Noise: {
        noise = noise * 1664525u + 1013904223u;
        const double white = static_cast<double>(noise >> 8) / (1 << 23) - 1.0;
        // One-pole low-pass whose cutoff is the note's frequency, so higher notes let through
        // brighter noise. At 1000 Hz and rate 22050, k is about 0.25.
        const double k = 1 - std::exp(-2 * kPi * frequency / mRate);
        low += k * (white - low);
        // Makes up for the loudness lost in filtering, by about 2 when k is 0.25. The cap of 3
        // stops very low notes from being boosted without bound.
        value = low * std::min(3.0, 1 / std::sqrt(k));
        break;
      }
      case Wave::Pluck: {
        const std::size_t next = (stringAt + 1) % string.size();
        value = string[stringAt];
        // Averaging neighbours dulls the sound on each pass and 2 * 0.498 = 0.996 drains it
        // slowly, so the string fades as it rings.
        string[stringAt] = 0.498 * (string[stringAt] + string[next]);
        stringAt = next;
        break;
      }
      }
      mix[static_cast<std::size_t>(at)] += static_cast<float>(value * v.volume * Envelope(v, time, gate));
    }
  }

  int mRate;
  double mSecondsPerBeat;
};

} // namespace

// Failures are all thrown before `out` is first written, so a refused score leaves it as it was.
bool RenderScore(const std::string& text, const std::string& name, Rendered& out, std::string& error) {
  std::vector<recipe::Line> lines;
  if (!recipe::SplitLines(text, name, lines, error)) {
    return false;
  }
  int line = 0;
  try {
    int rate = 22050;
    double tempo = 120;
    double length = 0;
    bool loop = false;
    double echoDelay = 0, echoFeedback = 0;
    std::vector<Voice> voices;
    for (const recipe::Line& statement : lines) {
      line = statement.number;
      const auto& w = statement.words;
      // The count includes the statement word itself, hence the - 1 in the message.
      const auto need = [&w](std::size_t count) {
        if (w.size() != count) {
          throw Failure{w[0] + " takes " + std::to_string(count - 1) + " values"};
        }
      };
      if (w[0] == "rate") {
        need(2);
        rate = static_cast<int>(Number(w[1], 8000, 48000));
      } else if (w[0] == "tempo") {
        need(2);
        tempo = Number(w[1], 10, 1000);
      } else if (w[0] == "length") {
        need(2);
        length = Number(w[1], 0.01, 10000);
      } else if (w[0] == "loop") {
        need(1);
        loop = true;
      } else if (w[0] == "echo") {
        need(3);
        echoDelay = Number(w[1], 0.01, 2);
        echoFeedback = Number(w[2], 0, 0.9);
      } else if (w[0] == "voice") {
        need(7);
        Voice voice;
        const std::optional<Wave> wave = WaveByName(w[1]);
        if (!wave) {
          throw Failure{"unknown wave \"" + w[1] +
                        "\" (sine, square, triangle, saw, pluck, noise, bell, organ)"};
        }
        voice.wave = *wave;
        voice.volume = Number(w[2], 0, 4);
        voice.attack = Number(w[3], 0.0001, 10);
        voice.decay = Number(w[4], 0.0001, 10);
        voice.sustain = Number(w[5], 0, 1);
        voice.release = Number(w[6], 0, 10);
        voices.push_back(voice);
      } else if (w[0] == "vibrato") {
        need(3);
        if (voices.empty()) {
          throw Failure{"vibrato before any voice"};
        }
        // The depth limit of 0.5 keeps the swinging frequency above zero, which the noise filter's
        // division by sqrt(k) relies on.
        voices.back().vibratoDepth = Number(w[1], 0, 0.5);
        voices.back().vibratoRate = Number(w[2], 0, 50);
      } else if (w[0] == "notes") {
        if (voices.empty()) {
          throw Failure{"notes before any voice"};
        }
        for (std::size_t i = 1; i < w.size();) {
          i += ReadNote(w, i, voices.back());
        }
      } else {
        throw Failure{"unknown statement \"" + w[0] + "\""};
      }
    }
    if (voices.empty()) {
      throw Failure{"the score has no voice"};
    }
    double beats = length;
    double tail = 0;
    for (const Voice& voice : voices) {
      // 0 means no length statement, since the parser accepts nothing below 0.01. The longest
      // voice then decides, closing rests included.
      if (length == 0) {
        beats = std::max(beats, voice.cursor);
      }
      tail = std::max(tail, voice.release);
    }
    double seconds = beats * 60.0 / tempo;
    // A single-shot sound gets room for the longest release: 8 beats at tempo 120 with release 0.1
    // last 4.1 s. A loop keeps its exact length, because its releases wrap to the start.
    if (!loop) {
      seconds += tail;
    }
    if (seconds <= 0 || seconds > kMaxSeconds) {
      throw Failure{"the score lasts " + std::to_string(seconds) + " seconds; 0 to 120 are allowed"};
    }
    out.rate = rate;
    out.samples.assign(static_cast<std::size_t>(seconds * rate), 0.0f);
    Mixer mixer(rate, tempo);
    // The fixed seed makes the same score render the same samples on every run.
    std::uint32_t noise = 12345;
    for (const Voice& voice : voices) {
      mixer.Add(voice, out.samples, loop, noise);
    }
    if (echoDelay > 0) {
      const auto delay = static_cast<std::size_t>(echoDelay * rate);
      // Working forward in place reads samples that already hold echoes, so they repeat: feedback
      // 0.5 gives 0.5, then 0.25, and so on.
      for (std::size_t i = delay; i < out.samples.size(); ++i) {
        out.samples[i] += static_cast<float>(echoFeedback * out.samples[i - delay]);
      }
    }
    float peak = 0;
    for (float s : out.samples) {
      peak = std::max(peak, std::abs(s));
    }
    // Scales everything by one factor, so the balance between voices stays: a peak of 1.8 halves
    // all samples. Quieter scores are not raised.
    if (peak > 0.9f) {
      for (float& s : out.samples) {
        s *= 0.9f / peak;
      }
    }
    if (!loop) {
      // A few milliseconds of fade, so the end never clicks.
      const std::size_t fade =
          std::min<std::size_t>(out.samples.size(), static_cast<std::size_t>(rate / 200));
      // Runs back from the last sample, which becomes 0, up to nearly full level after 5 ms, or
      // 110 samples at 22050. A loop skips this, as the dip would be heard at each repeat.
      for (std::size_t i = 0; i < fade; ++i) {
        out.samples[out.samples.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
      }
    }
  } catch (const Failure& failure) {
    // `line` still holds the last statement's number when the whole score is refused, for instance
    // for its duration, and 0 when there was no statement.
    error = name + ":" + std::to_string(line) + ": " + failure.reason;
    return false;
  }
  return true;
}

} // namespace synth
