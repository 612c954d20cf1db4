#pragma once
// An input stream that reads headerless IMA ADPCM nibbles from a source
// stream and hands out signed 16-bit little-endian PCM: every ADPCM byte
// becomes two samples (4 bytes). There are no block headers and no stored
// predictor or step index: the coder state starts at zero and runs on across
// the whole stream. The source is decoded in refills of at most 64 bytes into
// a fixed buffer of the object; nothing is allocated while streaming.
//
// Mono: each byte gives two consecutive samples, high nibble first. Stereo:
// the high nibble is channel 0 (left), the low nibble channel 1 (right), so
// each byte gives one interleaved sample pair.
#include "CInputStream.h"
#include "SvTypes.h"

// The coder state: predictor and step index per channel.
struct AdpcmState {
  i16 predictor[2];
  i8 index[2];
};

// The published IMA ADPCM tables.
extern const i8 kAdpcmIndexTable[16];
extern const i16 kAdpcmStepTable[89];

// Decodes one nibble for one channel of the state (with its current step),
// moves the state on and returns the new sample.
i16 AdpcmDecodeNibble(AdpcmState& state, u32 channel, u32 nibble);

// Turns count samples into nibbles with the same state record and tables:
// the first nibble of each pair goes to the high half of an output byte, the
// second to the low half; in stereo the samples are interleaved (channel 0
// first). An odd count writes the last high nibble with a zero low half.
// out must hold (count + 1) / 2 bytes.
void EncodeAdpcm(const i16* samples, u8* out, u32 count, u32 channels, AdpcmState& state);

class CADPCMInputStream : public CInputStream {
 public:
  static constexpr u32 kInputBytes = 64;
  static constexpr u32 kOutputBytes = kInputBytes * 4;
  // The most source bytes a stream may have: four times it must fit in u32.
  static constexpr u32 kMaxSourceBytes = 0x3FFFFFFFu;

  CADPCMInputStream();
  ~CADPCMInputStream() override;

  // Closes, then decodes the next length bytes of source (not owned) as mono
  // (channels 1) or stereo (channels 2) ADPCM. Nothing is read yet. False
  // (failure flag set) for a NULL source or a length above kMaxSourceBytes.
  bool Open(CInputStream* source, u32 length, u32 channels);

  void Close() override;
  bool IsOpen() override;
  // Decoded bytes still to come; 0 once failed.
  u32 Available() override;
  // As Read without copying.
  void Skip(u32 n) override;
  // Exactly n bytes or the failure flag: more than Available fails at once
  // and zero-fills the whole request; a source that runs short fails and
  // zero-fills what was not delivered. NULL buf or n = 0 does nothing.
  void Read(void* buf, u32 n) override;

 private:
  void Transfer(u8* buf, u32 n);
  void Refill();
  void Decode(u32 k);

  bool m_open;
  AdpcmState m_state;
  u8 m_input[kInputBytes];
  u8 m_output[kOutputBytes];
  u32 m_outputCount;
  u32 m_outputPos;
  CInputStream* m_pSource;
  u32 m_sourceLength;
  u32 m_sourceConsumed;
  u32 m_decodedLength;
  u32 m_delivered;
  u32 m_channels;
};
