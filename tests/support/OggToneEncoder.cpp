// Writes an Ogg Vorbis file of sine tones for the sound tests: left at one frequency and level,
// right (when stereo) at twice the frequency and half the level, so a swapped or interleaved-wrong
// decode is heard. Its own program because the encoder library and the decoder the engine links
// define the same symbol names.
//   OggToneEncoder out.ogg frequency level rate channels seconds
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool WritePages(ogg_stream_state& stream, std::FILE* out, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
    if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), out) !=
            static_cast<size_t>(page.header_len) ||
        std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), out) !=
            static_cast<size_t>(page.body_len)) {
      return false;
    }
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s out.ogg frequency level rate channels seconds\n", argv[0]);
    return 2;
  }
  const double frequency = std::atof(argv[2]);
  const double level = std::atof(argv[3]);
  const int rate = std::atoi(argv[4]);
  const int channels = std::atoi(argv[5]);
  const long frames = static_cast<long>(std::atof(argv[6]) * rate);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || (channels != 1 && channels != 2)) {
    return 1;
  }
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.6f) != 0) {
    return 1;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  bool ok = WritePages(stream, out, true);
  const double pi = 3.14159265358979323846;
  long done = 0;
  for (bool last = false; !last && ok;) {
    const long count = frames - done < 1024 ? frames - done : 1024;
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(done + i) / rate;
        buffer[0][i] = static_cast<float>(level * std::sin(2 * pi * frequency * t));
        if (channels == 2) {
          buffer[1][i] = static_cast<float>(level / 2 * std::sin(2 * pi * 2 * frequency * t));
        }
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      done += count;
    } else {
      vorbis_analysis_wrote(&dsp, 0);
      last = true;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        ok = ok && WritePages(stream, out, false);
      }
    }
  }
  ok = ok && WritePages(stream, out, true);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return std::fclose(out) == 0 && ok ? 0 : 1;
}
