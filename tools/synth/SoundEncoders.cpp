// The three file formats the game's sound readers take: RIFF WAVE with 16-bit PCM, Sun AU with
// mu-law samples, and Ogg Vorbis through libvorbisenc.
#include "tools/synth/Score.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace synth {

namespace {

void PutLE(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<unsigned char>(value >> (8 * i)));
  }
}

void PutBE(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int i = 3; i >= 0; --i) {
    out.push_back(static_cast<unsigned char>(value >> (8 * i)));
  }
}

void PutTag(std::vector<unsigned char>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

std::int16_t Pcm16(float sample) {
  return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

void Wav(const Rendered& sound, std::vector<unsigned char>& out) {
  const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
  PutTag(out, "RIFF");
  PutLE(out, 36 + dataBytes, 4);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutLE(out, 16, 4);
  PutLE(out, 1, 2); // PCM
  PutLE(out, 1, 2); // mono
  PutLE(out, static_cast<std::uint32_t>(sound.rate), 4);
  PutLE(out, static_cast<std::uint32_t>(sound.rate * 2), 4);
  PutLE(out, 2, 2);
  PutLE(out, 16, 2);
  PutTag(out, "data");
  PutLE(out, dataBytes, 4);
  for (float s : sound.samples) {
    PutLE(out, static_cast<std::uint16_t>(Pcm16(s)), 2);
  }
}

// G.711 mu-law.
unsigned char MuLaw(std::int16_t pcm) {
  constexpr int kBias = 0x84;
  constexpr int kClip = 32635;
  int sample = pcm;
  const int sign = sample < 0 ? 0x80 : 0;
  if (sample < 0) {
    sample = -sample;
  }
  sample = std::min(sample, kClip) + kBias;
  int exponent = 7;
  for (int mask = 0x4000; (sample & mask) == 0 && exponent > 0; mask >>= 1) {
    --exponent;
  }
  const int mantissa = (sample >> (exponent + 3)) & 0x0F;
  return static_cast<unsigned char>(~(sign | (exponent << 4) | mantissa));
}

void Au(const Rendered& sound, std::vector<unsigned char>& out) {
  PutTag(out, ".snd");
  PutBE(out, 28); // the header and four bytes of empty annotation
  PutBE(out, static_cast<std::uint32_t>(sound.samples.size()));
  PutBE(out, 1); // mu-law
  PutBE(out, static_cast<std::uint32_t>(sound.rate));
  PutBE(out, 1);
  PutBE(out, 0);
  for (float s : sound.samples) {
    out.push_back(MuLaw(Pcm16(s)));
  }
}

void AppendPage(const ogg_page& page, std::vector<unsigned char>& out) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

bool Ogg(const Rendered& sound, std::vector<unsigned char>& out) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 1, sound.rate, 0.4f) != 0) {
    vorbis_info_clear(&info);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "kivo synth");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x4b69766f); // a fixed serial keeps the output the same from run to run
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) {
    AppendPage(page, out);
  }
  constexpr std::size_t kChunk = 4096;
  std::size_t at = 0;
  bool ended = false;
  while (!ended) {
    const std::size_t count = std::min(kChunk, sound.samples.size() - at);
    if (count == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      std::copy(sound.samples.begin() + static_cast<long>(at),
                sound.samples.begin() + static_cast<long>(at + count), buffer[0]);
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      at += count;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(page, out);
          ended = ended || ogg_page_eos(&page) != 0;
        }
      }
    }
    if (count == 0 && !ended) {
      while (ogg_stream_flush(&stream, &page) != 0) {
        AppendPage(page, out);
      }
      ended = true;
    }
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return true;
}

bool EndsWith(const std::string& text, const char* end) {
  const std::string tail(end);
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

bool EncodeSound(const Rendered& sound, const std::string& path, std::vector<unsigned char>& bytes,
                 std::string& error) {
  bytes.clear();
  if (EndsWith(path, ".wav")) {
    Wav(sound, bytes);
  } else if (EndsWith(path, ".au")) {
    Au(sound, bytes);
  } else if (EndsWith(path, ".ogg")) {
    if (!Ogg(sound, bytes)) {
      error = path + ": the Vorbis encoder refused the sound";
      return false;
    }
  } else {
    error = path + ": the output must end in .wav, .au or .ogg";
    return false;
  }
  return true;
}

} // namespace synth
