// Ogg Vorbis through libvorbisenc. Only the synth program links it: the engine decodes with
// Tremor, whose functions have the same names.
#include "tools/synth/Score.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace synth {

namespace {

// Copies the page at once, because its header and body point into the stream's own buffers, which
// later calls on the stream reuse.
void AppendPage(const ogg_page& page, std::vector<unsigned char>& out) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

// Encodes mono samples at variable bitrate, quality 0.4. Samples go through analysis into blocks,
// blocks into packets, and packets into pages appended to `out`, which stays empty when the
// encoder refuses the rate.
bool EncodeOgg(const Rendered& sound, std::vector<unsigned char>& out) {
  out.clear();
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
  // Flushing forces the three header packets out now, so that audio starts on a fresh page as
  // Vorbis requires.
  while (ogg_stream_flush(&stream, &page) != 0) {
    AppendPage(page, out);
  }
  constexpr std::size_t kChunk = 4096;
  std::size_t at = 0;
  bool ended = false;
  while (!ended) {
    // `at` never passes the sample count, so the subtraction cannot wrap. 10000 samples go in as
    // 4096, 4096 and 1808, and then a count of 0 follows.
    const std::size_t count = std::min(kChunk, sound.samples.size() - at);
    if (count == 0) {
      // Writing zero samples tells the encoder that the input is over, so it marks its last packet
      // as the end of the stream.
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      std::copy(sound.samples.begin() + static_cast<long>(at),
                sound.samples.begin() + static_cast<long>(at + count), buffer[0]);
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      at += count;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      // With no packet passed here, the block goes through the bitrate manager, which hands out
      // the packets below.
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
    // If no end page came out after the end was signalled, the remaining packets are flushed and
    // the loop stops, so even an empty sound finishes.
    if (count == 0 && !ended) {
      while (ogg_stream_flush(&stream, &page) != 0) {
        AppendPage(page, out);
      }
      ended = true;
    }
  }
  // The block goes before the dsp state it was made from, and the info last, since the dsp state
  // refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return true;
}

} // namespace synth
