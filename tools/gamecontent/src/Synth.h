#pragma once
// A small synthesiser for the game's sounds and the demo song: tones with a
// pitch glide and a plucked envelope, and noise bursts, mixed into a buffer
// of 8000 Hz samples and turned into 16-bit PCM or a WAVE file.
#include <vector>

#include "SvTypes.h"

namespace gamecontent {

constexpr u32 kSampleRate = 8000;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

class Mix {
 public:
  explicit Mix(u32 lengthMs);

  // Adds a tone from startMs for durMs, its pitch gliding from f0 to f1
  // (Hz), peak amplitude amp (1.0 = full scale), a 5 ms attack and a decay
  // to silence by its end.
  void Tone(u32 startMs, u32 durMs, double f0, double f1, Wave wave, double amp);
  // The same with a sustained level: the tone holds amp and only fades in
  // the last quarter.
  void Held(u32 startMs, u32 durMs, double frequency, Wave wave, double amp);
  // A note by MIDI number (69 = A 440 Hz).
  static double Note(i32 midi);

  u32 SampleCount() const { return static_cast<u32>(m_samples.size()); }
  // Clipped 16-bit samples.
  std::vector<i16> Pcm() const;
  // A whole WAVE file: the engine's 44-byte header, then the samples.
  std::vector<u8> WaveFile() const;

 private:
  void Add(u32 startMs, u32 durMs, double f0, double f1, Wave wave, double amp, bool held);

  std::vector<double> m_samples;
  u32 m_noise = 0x2545F491u;
};

}  // namespace gamecontent
