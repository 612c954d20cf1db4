// Writes a small Ogg Vorbis file for the audio tests and benchmark: a sine
// tone (a sweep of a few frequencies) of the given length, channels and
// rate, encoded with the reference encoder.
//
//   gen_test_ogg OUT CHANNELS RATE MS [small-pages] [last-granule=N]
//
// With "small-pages" every packet is flushed to a page of its own, so the
// file has many pages (a damaged page then ends the decode early). With
// "last-granule=N" the last page claims the granule position N (its
// checksum made again), so the stream's play time is what N says rather
// than what was encoded.
//
// The reference encoder and the integer decoder define functions of the same
// names, so this runs as a program of its own instead of inside the tests.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The granule position the last page is given (none: keep the encoder's).
bool g_rewriteGranule = false;
ogg_int64_t g_lastGranule = 0;

bool WritePage(std::FILE* f, ogg_page& page) {
  if (g_rewriteGranule && ogg_page_eos(&page) != 0) {
    // Bytes 6..13 of the page header: the granule position, little-endian.
    for (int i = 0; i < 8; ++i) {
      page.header[6 + i] = static_cast<unsigned char>(static_cast<unsigned long long>(g_lastGranule) >> (8 * i));
    }
    ogg_page_checksum_set(&page);
  }
  return std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f) ==
             static_cast<size_t>(page.header_len) &&
         std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f) == static_cast<size_t>(page.body_len);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s OUT CHANNELS RATE MS [small-pages] [last-granule=N]\n", argv[0]);
    return 2;
  }
  const char* path = argv[1];
  const int channels = std::atoi(argv[2]);
  const long rate = std::atol(argv[3]);
  const long ms = std::atol(argv[4]);
  bool smallPages = false;
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "small-pages") == 0) {
      smallPages = true;
    } else if (std::strncmp(argv[i], "last-granule=", 13) == 0) {
      g_rewriteGranule = true;
      g_lastGranule = std::strtoll(argv[i] + 13, nullptr, 10);
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (channels < 1 || channels > 2 || rate < 8000 || ms < 0) return 2;
  const long frames = rate * ms / 1000;

  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.3f) != 0) {
    std::fprintf(stderr, "encoder set-up refused\n");
    return 1;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5356);

  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return 1;
  bool ok = true;

  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) ok = ok && WritePage(f, page);

  const long chunk = 512;
  long written = 0;
  bool eos = false;
  while (!eos) {
    if (written < frames) {
      const long n = frames - written < chunk ? frames - written : chunk;
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(written + i) / static_cast<double>(rate);
        const double freq = 220.0 + 110.0 * static_cast<double>(((written + i) / (rate / 4 + 1)) % 4);
        for (int c = 0; c < channels; ++c) {
          buffer[c][i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * freq * (c + 1) * t));
        }
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      written += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        for (;;) {
          const int got = smallPages ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page);
          if (got == 0) break;
          ok = ok && WritePage(f, page);
          if (ogg_page_eos(&page) != 0) eos = true;
        }
      }
    }
  }

  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : 1;
}
