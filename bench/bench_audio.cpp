// Audio, side by side in one invocation:
//   Mix/1, Mix/4, Mix/16   CSoftwareChannel::MixInto of that many looping
//                          channels into one 1280-byte output buffer (640
//                          samples, 80 ms), the critical section taken per
//                          buffer as the output does. "samples/s" counts
//                          channel samples mixed; "worst_ms" is the slowest
//                          buffer and "worst_pct_of_period" that time against
//                          the 80 ms the buffer lasts.
//   Adpcm/Stream           CADPCMInputStream reading 1 MiB of ADPCM in 4 KiB
//                          reads (64-byte refills inside)
//   Adpcm/RawLoop          a plain decode loop over the same bytes
//   Adpcm/Ratio            both per iteration: "ratio" = stream / raw loop
//   Vorbis/Tremor          CVorbis::Decode (the integer decoder) of 20 s of
//                          8 kHz mono
//   Vorbis/Vorbisfile      the reference decoder (libvorbisfile, loaded in a
//                          link namespace of its own because both libraries
//                          export the same names) on the same file
//   Vorbis/Ratio           both per iteration: "tremor_x_realtime",
//                          "vorbisfile_x_realtime" and "ratio" = Tremor /
//                          vorbisfile time
//
// The Ogg file is made by gen_test_ogg when the benchmark starts.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CADPCMInputStream.h"
#include "CArrayInputStream.h"
#include "CMedia.h"
#include "CSoftwareChannel.h"
#include "CVorbis.h"
#include "HostWin32.h"

#ifndef SV_GEN_TEST_OGG
#error "SV_GEN_TEST_OGG names the Ogg generator"
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr u32 kBufferBytes = 1280;
constexpr u32 kBufferSamples = kBufferBytes / 2;
constexpr double kBufferMs = 80.0;

// ---- mixing -----------------------------------------------------------------

CMedia* MakeTone(u32 samples, u32 seed) {
  std::vector<u8> bytes(samples * 2);
  u32 x = seed;
  for (u32 i = 0; i < samples; ++i) {
    x = x * 1103515245u + 12345u;
    const u16 v = static_cast<u16>(static_cast<i16>((x >> 16) & 0x3FFF) - 0x2000);
    bytes[2 * i] = static_cast<u8>(v);
    bytes[2 * i + 1] = static_cast<u8>(v >> 8);
  }
  CArrayInputStream in;
  in.Open(bytes.data(), static_cast<u32>(bytes.size()));
  CMedia* m = new CMedia();
  m->Load(&in, MimeKey_Pcm);
  return m;
}

void BM_Mix(benchmark::State& state) {
  const u32 count = static_cast<u32>(state.range(0));
  std::vector<std::unique_ptr<CMedia>> media;
  std::vector<std::unique_ptr<CSoftwareChannel>> channels;
  for (u32 i = 0; i < count; ++i) {
    // Lengths that are no multiple of the buffer, so the loops wrap mid-buffer.
    media.emplace_back(MakeTone(8000 + 97 * i, i + 1));
    channels.emplace_back(new CSoftwareChannel());
    CSoftwareChannel* ch = channels.back().get();
    ch->SetInfo(nullptr, i + 1, 1, 0);
    ch->SetFormat(media.back().get(), 1, 8000, 16, 0);
    ch->Prepare();
    ch->Play();
    ch->SetParameter(CAudioSource::Param_Gain, i % 3 == 0 ? 100 : 60);
  }
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  std::vector<i16> buffer(kBufferSamples);
  Clock::duration worst{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::memset(buffer.data(), 0, kBufferBytes);
    EnterCriticalSection(&cs);
    for (auto& ch : channels) ch->MixInto(buffer.data(), kBufferBytes);
    LeaveCriticalSection(&cs);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
    worst = std::max(worst, Clock::now() - t0);
  }
  DeleteCriticalSection(&cs);
  channels.clear();
  const double worstMs = std::chrono::duration<double, std::milli>(worst).count();
  state.counters["samples/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBufferSamples * count,
                                                   benchmark::Counter::kIsRate);
  state.counters["worst_ms"] = worstMs;
  state.counters["worst_pct_of_period"] = 100.0 * worstMs / kBufferMs;
}
BENCHMARK(BM_Mix)->Name("Mix")->Arg(1)->Arg(4)->Arg(16);

// ---- ADPCM ------------------------------------------------------------------

constexpr u32 kAdpcmBytes = 1024 * 1024;
constexpr u32 kReadPiece = 4096;

const std::vector<u8>& AdpcmData() {
  static const std::vector<u8> data = [] {
    std::vector<i16> pcm(kAdpcmBytes * 2);
    u32 x = 99;
    for (size_t i = 0; i < pcm.size(); ++i) {
      x = x * 1103515245u + 12345u;
      pcm[i] = static_cast<i16>(static_cast<i32>((i * 37) % 20000) - 10000 + static_cast<i32>((x >> 20) & 0xFF));
    }
    std::vector<u8> out(kAdpcmBytes);
    AdpcmState st{{0, 0}, {0, 0}};
    EncodeAdpcm(pcm.data(), out.data(), static_cast<u32>(pcm.size()), 1, st);
    return out;
  }();
  return data;
}

void ReadWithStream(std::vector<u8>& out) {
  const std::vector<u8>& data = AdpcmData();
  CArrayInputStream src;
  src.Open(data.data(), kAdpcmBytes);
  CADPCMInputStream s;
  s.Open(&src, kAdpcmBytes, 1);
  for (u32 done = 0; done < out.size(); done += kReadPiece) s.Read(out.data() + done, kReadPiece);
}

// The plain loop: the same arithmetic straight from the source bytes into
// the output, no stream, no refills.
void ReadRawLoop(std::vector<u8>& out) {
  const std::vector<u8>& data = AdpcmData();
  i32 predictor = 0;
  i32 index = 0;
  i16* o = reinterpret_cast<i16*>(out.data());
  for (u32 i = 0; i < kAdpcmBytes; ++i) {
    const u32 byte = data[i];
    for (u32 nibble : {byte >> 4, byte & 15u}) {
      const i32 step = kAdpcmStepTable[index];
      index = std::clamp(index + kAdpcmIndexTable[nibble], 0, 88);
      const i32 diff = ((static_cast<i32>(nibble & 7) * step) >> 2) + (step >> 3);
      predictor = std::clamp((nibble & 8) != 0 ? predictor - diff : predictor + diff, -32768, 32767);
      *o++ = static_cast<i16>(predictor);
    }
  }
}

void BM_AdpcmStream(benchmark::State& state) {
  std::vector<u8> out(kAdpcmBytes * 4);
  for (auto _ : state) {
    ReadWithStream(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations()) * kAdpcmBytes * 4);
}
BENCHMARK(BM_AdpcmStream)->Name("Adpcm/Stream");

void BM_AdpcmRaw(benchmark::State& state) {
  std::vector<u8> out(kAdpcmBytes * 4);
  for (auto _ : state) {
    ReadRawLoop(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations()) * kAdpcmBytes * 4);
}
BENCHMARK(BM_AdpcmRaw)->Name("Adpcm/RawLoop");

void BM_AdpcmRatio(benchmark::State& state) {
  std::vector<u8> a(kAdpcmBytes * 4), b(kAdpcmBytes * 4);
  Clock::duration stream{}, raw{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ReadWithStream(a);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    ReadRawLoop(b);
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    stream += t1 - t0;
    raw += t2 - t1;
  }
  if (a != b) state.SkipWithError("the stream and the raw loop disagree");
  state.counters["ratio"] =
      raw.count() > 0 ? static_cast<double>(stream.count()) / static_cast<double>(raw.count()) : 0.0;
}
BENCHMARK(BM_AdpcmRatio)->Name("Adpcm/Ratio");

// ---- Vorbis -----------------------------------------------------------------

constexpr u32 kVorbisMs = 20000;

const std::vector<u8>& OggFile() {
  static const std::vector<u8> bytes = [] {
    const std::string path = "bench_audio_" + std::to_string(std::rand()) + ".ogg";
    const std::string cmd =
        std::string("\"") + SV_GEN_TEST_OGG + "\" \"" + path + "\" 1 8000 " + std::to_string(kVorbisMs);
    std::vector<u8> v;
    if (std::system(cmd.c_str()) == 0) {
      std::ifstream f(path, std::ios::binary);
      v.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    std::remove(path.c_str());
    return v;
  }();
  return bytes;
}

// The reference decoder, reached through dlmopen so that its names (and
// those of libvorbis under it) do not meet the integer decoder's. Its file
// record is opaque here; the callback record has the same four pointers.
struct RefCallbacks {
  size_t (*read)(void*, size_t, size_t, void*);
  int (*seek)(void*, long long, int);
  int (*close)(void*);
  long (*tell)(void*);
};

class CReferenceDecoder {
 public:
  CReferenceDecoder() {
    m_lib = dlmopen(LM_ID_NEWLM, "libvorbisfile.so.3", RTLD_NOW | RTLD_LOCAL);
    if (m_lib == nullptr) return;
    m_open = reinterpret_cast<OpenFn>(dlsym(m_lib, "ov_open_callbacks"));
    m_read = reinterpret_cast<ReadFn>(dlsym(m_lib, "ov_read"));
    m_clear = reinterpret_cast<ClearFn>(dlsym(m_lib, "ov_clear"));
  }
  ~CReferenceDecoder() {
    if (m_lib != nullptr) dlclose(m_lib);
  }
  bool Ok() const { return m_open != nullptr && m_read != nullptr && m_clear != nullptr; }

  // Decodes the whole file into out (resized to what came); false when it
  // does not open.
  bool Decode(const std::vector<u8>& ogg, std::vector<u8>& out) {
    CVorbis::MemorySource src{ogg.data(), ogg.size(), 0};
    RefCallbacks cb{&CVorbis::MemRead, [](void* s, long long o, int w) { return CVorbis::MemSeek(s, o, w); },
                    &CVorbis::MemClose, &CVorbis::MemTell};
    alignas(64) static unsigned char file[8192];  // larger than the library's record
    if (m_open(&src, file, nullptr, 0, cb) < 0) return false;
    size_t done = 0;
    for (;;) {
      if (out.size() - done < 4096) out.resize(out.size() + 65536);
      int bitstream = 0;
      const long n = m_read(file, reinterpret_cast<char*>(out.data() + done), 4096, 0, 2, 1, &bitstream);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    out.resize(done);
    m_clear(file);
    return true;
  }

 private:
  typedef int (*OpenFn)(void*, void*, const char*, long, RefCallbacks);
  typedef long (*ReadFn)(void*, char*, int, int, int, int, int*);
  typedef int (*ClearFn)(void*);
  void* m_lib = nullptr;
  OpenFn m_open = nullptr;
  ReadFn m_read = nullptr;
  ClearFn m_clear = nullptr;
};

CReferenceDecoder& Reference() {
  static CReferenceDecoder ref;
  return ref;
}

bool DecodeTremor(const std::vector<u8>& ogg) {
  u8* pcm = nullptr;
  u32 size = 0;
  const bool ok = CVorbis::Decode(ogg.data(), static_cast<u32>(ogg.size()), &pcm, &size, true);
  benchmark::DoNotOptimize(pcm);
  delete[] pcm;
  return ok;
}

void SetRealtime(benchmark::State& state, const char* name, Clock::duration spent) {
  const double seconds = std::chrono::duration<double>(spent).count();
  const double audio = static_cast<double>(kVorbisMs) / 1000.0 * static_cast<double>(state.iterations());
  state.counters[name] = seconds > 0 ? audio / seconds : 0.0;
}

void BM_VorbisTremor(benchmark::State& state) {
  const std::vector<u8>& ogg = OggFile();
  if (ogg.empty()) {
    state.SkipWithError("gen_test_ogg failed");
    return;
  }
  Clock::duration spent{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!DecodeTremor(ogg)) state.SkipWithError("decode failed");
    spent += Clock::now() - t0;
  }
  SetRealtime(state, "x_realtime", spent);
}
BENCHMARK(BM_VorbisTremor)->Name("Vorbis/Tremor")->Unit(benchmark::kMillisecond);

void BM_VorbisFile(benchmark::State& state) {
  const std::vector<u8>& ogg = OggFile();
  if (ogg.empty() || !Reference().Ok()) {
    state.SkipWithError("no Ogg file or no reference decoder");
    return;
  }
  std::vector<u8> out;
  Clock::duration spent{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!Reference().Decode(ogg, out)) state.SkipWithError("decode failed");
    spent += Clock::now() - t0;
  }
  SetRealtime(state, "x_realtime", spent);
}
BENCHMARK(BM_VorbisFile)->Name("Vorbis/Vorbisfile")->Unit(benchmark::kMillisecond);

void BM_VorbisRatio(benchmark::State& state) {
  const std::vector<u8>& ogg = OggFile();
  if (ogg.empty() || !Reference().Ok()) {
    state.SkipWithError("no Ogg file or no reference decoder");
    return;
  }
  std::vector<u8> out;
  Clock::duration tremor{}, reference{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    DecodeTremor(ogg);
    const auto t1 = Clock::now();
    Reference().Decode(ogg, out);
    const auto t2 = Clock::now();
    tremor += t1 - t0;
    reference += t2 - t1;
  }
  SetRealtime(state, "tremor_x_realtime", tremor);
  SetRealtime(state, "vorbisfile_x_realtime", reference);
  state.counters["ratio"] =
      reference.count() > 0 ? static_cast<double>(tremor.count()) / static_cast<double>(reference.count()) : 0.0;
}
BENCHMARK(BM_VorbisRatio)->Name("Vorbis/Ratio")->Unit(benchmark::kMillisecond);

}  // namespace
