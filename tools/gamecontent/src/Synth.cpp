/*
 * Sums synthesised notes into a buffer of double samples at kSampleRate, then turns it into
 * clipped 16-bit PCM or a WAVE file. Tone and Held both go through Add, which differs between them
 * only in the envelope, and each note is added onto what is already in the buffer. The noise
 * generator's state lives in the Mix and carries over from call to call, so successive noise
 * bursts differ. Every note must be added before Pcm or WaveFile reads the buffer.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

#include "CArrayOutputStream.h"
#include "CMedia.h"

namespace gamecontent {

// The length in samples is rounded down, e.g. 1500 ms gives 1500 * 8000 / 1000 = 12000 samples,
// all silent.
Mix::Mix(u32 lengthMs) : m_samples(static_cast<size_t>(lengthMs) * kSampleRate / 1000, 0.0) {}

// Twelve notes make one octave, e.g. midi 81 gives 440 * 2 = 880 Hz.
double Mix::Note(i32 midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

void Mix::Tone(u32 startMs, u32 durMs, double f0, double f1, Wave wave, double amp) {
  Add(startMs, durMs, f0, f1, wave, amp, false);
}

void Mix::Held(u32 startMs, u32 durMs, double frequency, Wave wave, double amp) {
  Add(startMs, durMs, frequency, frequency, wave, amp, true);
}

void Mix::Add(u32 startMs, u32 durMs, double f0, double f1, Wave wave, double amp, bool held) {
  // Milliseconds become sample positions, e.g. startMs 250 is sample 2000.
  const size_t first = static_cast<size_t>(startMs) * kSampleRate / 1000;
  const size_t count = static_cast<size_t>(durMs) * kSampleRate / 1000;
  const double attack = 0.005 * kSampleRate;
  double phase = 0.0;
  // Samples past the end of the buffer are dropped rather than grown into.
  for (size_t i = 0; i < count && first + i < m_samples.size(); ++i) {
    // t runs from 0 to 1 across the note; a note of a single sample stays at t = 0.
    const double t = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0;
    // A held note stays at 1 until t = 0.75, then falls linearly to 0, continuous since (1 - 0.75)
    // * 4 = 1; a plucked note decays quadratically from the start.
    double envelope = held ? (t < 0.75 ? 1.0 : (1.0 - t) * 4.0) : (1.0 - t) * (1.0 - t);
    // The attack lasts 40 samples at 8000 Hz and ramps from 0, so no note starts with a click.
    if (i < attack) envelope *= static_cast<double>(i) / attack;
    const double frequency = f0 + (f1 - f0) * t;
    // Phase advances by each sample's own frequency, so a glide stays continuous; the floor keeps
    // phase in [0, 1).
    phase += frequency / kSampleRate;
    phase -= std::floor(phase);
    double v = 0.0;
    switch (wave) {
      case Wave::Sine: v = std::sin(2.0 * M_PI * phase); break;
      case Wave::Square: v = phase < 0.5 ? 0.6 : -0.6; break;
      case Wave::Triangle: v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase; break;
      case Wave::Saw: v = (2.0 * phase - 1.0) * 0.7; break;
      case Wave::Noise:
        // Noise ignores the frequency: each sample steps a xorshift of m_noise, and its low 16
        // bits map to [-1, 1), scaled by 0.7.
        m_noise ^= m_noise << 13;
        m_noise ^= m_noise >> 17;
        m_noise ^= m_noise << 5;
        v = (static_cast<double>(m_noise & 0xFFFF) / 32768.0 - 1.0) * 0.7;
        break;
    }
    m_samples[first + i] += v * amp * envelope;
  }
}

std::vector<i16> Mix::Pcm() const {
  std::vector<i16> pcm(m_samples.size());
  for (size_t i = 0; i < m_samples.size(); ++i) {
    const double v = std::clamp(m_samples[i], -1.0, 1.0);
    // Scaling by 32000 rather than 32767 leaves a little headroom below full scale.
    pcm[i] = static_cast<i16>(std::lround(v * 32000.0));
  }
  return pcm;
}

std::vector<u8> Mix::WaveFile() const {
  const std::vector<i16> pcm = Pcm();
  // Each sample takes two bytes.
  const u32 dataSize = static_cast<u32>(pcm.size() * 2);
  // The buffer is exactly the header plus the data, so the stream fills it end to end.
  std::vector<u8> bytes(CMedia::kWaveHeaderBytes + dataSize);
  CArrayOutputStream out;
  out.Open(bytes.data(), static_cast<u32>(bytes.size()));
  out.SetByteSwap(false);
  CMedia::WriteWaveHeader(&out, 1, 16, kSampleRate, dataSize);
  for (i16 s : pcm) out.WriteInt16(s);
  out.Close();
  return bytes;
}

}  // namespace gamecontent
