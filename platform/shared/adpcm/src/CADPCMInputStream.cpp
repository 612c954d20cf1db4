/*
 * Implements the IMA ADPCM nibble coder and a streaming decoder built on it. AdpcmDecodeNibble,
 * EncodeAdpcm and Decode all use DecodeStep, so the encoder's state follows exactly what a decoder
 * rebuilds. To stream, Open first resets the state. Read and Skip check Available, then Transfer
 * drains m_output, calling Refill when it runs dry. Refill reads up to 64 source bytes, and Decode
 * turns each one into 4 output bytes, carrying m_state from one refill to the next.
 */
#include "CADPCMInputStream.h"

#include <cstring>

#include "Debug.h"

const i8 kAdpcmIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

const i16 kAdpcmStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

namespace {

// The index is kept within the 89 step entries (0..88), and a sample within the i16 range.
inline i32 ClampIndex(i32 index) { return index < 0 ? 0 : (index > 88 ? 88 : index); }
inline i32 ClampSample(i32 v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

// One nibble: the step is that of the index before the nibble; the index is
// moved on by the nibble.
inline i32 DecodeStep(i32& predictor, i32& index, u32 nibble) {
  // The step comes from the old index before the index moves. For example, at index 0 the step is
  // 7, and nibble 5 gives diff (35>>2)+(7>>3) = 8, so the predictor goes from 0 to 8 and the index
  // from 0 to 4. Nibble 13 gives -8 instead.
  const i32 step = kAdpcmStepTable[index];
  index = ClampIndex(index + kAdpcmIndexTable[nibble & 15]);
  const i32 diff = ((static_cast<i32>(nibble & 7) * step) >> 2) + (step >> 3);
  predictor = ClampSample((nibble & 8) != 0 ? predictor - diff : predictor + diff);
  return predictor;
}

}  // namespace

i16 AdpcmDecodeNibble(AdpcmState& state, u32 channel, u32 nibble) {
  const u32 c = channel & 1;
  i32 predictor = state.predictor[c];
  // A stored index outside 0..88 is clamped before it is used to read the step table.
  i32 index = ClampIndex(state.index[c]);
  DecodeStep(predictor, index, nibble);
  state.predictor[c] = static_cast<i16>(predictor);
  state.index[c] = static_cast<i8>(index);
  return static_cast<i16>(predictor);
}

void EncodeAdpcm(const i16* samples, u8* out, u32 count, u32 channels, AdpcmState& state) {
  // With a NULL pointer, nothing is written and the state is left unchanged.
  if (samples == nullptr || out == nullptr) return;
  const bool stereo = channels == 2;
  for (u32 i = 0; i < count; ++i) {
    // Mono always uses channel 0. Stereo alternates channels, with even sample indexes on channel
    // 0.
    const u32 c = stereo ? (i & 1) : 0;
    i32 predictor = state.predictor[c];
    i32 index = ClampIndex(state.index[c]);
    const i32 step = kAdpcmStepTable[index];
    i32 diff = static_cast<i32>(samples[i]) - predictor;
    u32 sign = 0;
    if (diff < 0) {
      sign = 8;
      diff = -diff;
    }
    // Example: a diff of 20 at step 7 gives 80/7 = 11, which is clamped to 7. Bit 8 carries the
    // sign.
    i32 code = (4 * diff) / step;
    if (code > 7) code = 7;
    const u32 nibble = static_cast<u32>(code) | sign;
    // The encoder decodes its own nibble, so the next difference is taken from the value a decoder
    // will rebuild, not from the input sample.
    DecodeStep(predictor, index, nibble);
    state.predictor[c] = static_cast<i16>(predictor);
    state.index[c] = static_cast<i8>(index);
    // An even sample sets the whole byte, clearing its low half. An odd sample ORs into that
    // byte's low half.
    if ((i & 1) == 0) {
      out[i >> 1] = static_cast<u8>(nibble << 4);
    } else {
      out[i >> 1] = static_cast<u8>(out[i >> 1] | nibble);
    }
  }
}

CADPCMInputStream::CADPCMInputStream()
    : m_open(false),
      m_state{{0, 0}, {0, 0}},
      m_input{},
      m_output{},
      m_outputCount(0),
      m_outputPos(0),
      m_pSource(nullptr),
      m_sourceLength(0),
      m_sourceConsumed(0),
      m_decodedLength(0),
      m_delivered(0),
      m_channels(0) {}

CADPCMInputStream::~CADPCMInputStream() { m_open = false; }

bool CADPCMInputStream::Open(CInputStream* source, u32 length, u32 channels) {
  Close();
  if (source == nullptr || length > kMaxSourceBytes) {
    m_fail = true;
    return false;
  }
  // Because length is at most 0x3FFFFFFF, 4 × length is at most 0xFFFFFFFC and still fits in u32.
  m_length = 4 * length;
  m_pSource = source;
  m_sourceLength = length;
  m_sourceConsumed = 0;
  m_decodedLength = 4 * length;
  m_delivered = 0;
  m_channels = channels;
  // Opening the coder.
  ASSERT_TEXT(!m_open, "!m_open");
  // The stream stores no predictor or index, so every stream starts from a zero state.
  m_state = AdpcmState{{0, 0}, {0, 0}};
  m_open = true;
  m_fail = false;
  return !m_fail;
}

void CADPCMInputStream::Close() {
  CInputStream::Close();
  m_open = false;
  m_pSource = nullptr;
  m_sourceLength = 0;
  m_sourceConsumed = 0;
  m_outputCount = 0;
  m_outputPos = 0;
  m_decodedLength = 0;
  m_delivered = 0;
  m_channels = 0;
}

bool CADPCMInputStream::IsOpen() { return m_open; }

u32 CADPCMInputStream::Available() {
  if (m_fail) return 0;
  return m_decodedLength - m_delivered;
}

void CADPCMInputStream::Skip(u32 n) {
  if (n == 0) return;
  if (Available() < n) {
    m_fail = true;
    return;
  }
  Transfer(nullptr, n);
}

void CADPCMInputStream::Read(void* buf, u32 n) {
  if (buf == nullptr || n == 0) return;
  u8* out = static_cast<u8*>(buf);
  if (Available() < n) {
    m_fail = true;
    std::memset(out, 0, n);
    return;
  }
  Transfer(out, n);
}

// Hands out n bytes (copied to buf unless it is NULL), refilling as needed.
// On a failure the part of buf not filled is zeroed.
void CADPCMInputStream::Transfer(u8* buf, u32 n) {
  while (!m_fail && n > 0) {
    // A failed Refill sets m_fail, and the loop condition then ends the loop.
    if (m_outputPos >= m_outputCount) {
      Refill();
      continue;
    }
    u32 k = m_outputCount - m_outputPos;
    if (k > n) k = n;
    if (buf != nullptr) {
      std::memcpy(buf, m_output + m_outputPos, k);
      buf += k;
    }
    m_outputPos += k;
    m_delivered += k;
    m_position += k;
    n -= k;
  }
  // After a failure, the part of buf not yet written is zeroed.
  if (m_fail && buf != nullptr && n > 0) std::memset(buf, 0, n);
}

void CADPCMInputStream::Refill() {
  m_outputPos = 0;
  m_outputCount = 0;
  // Read and Skip check Available first, so running out of source here only happens when a refill
  // is needed after the data has ended.
  if (!m_open || m_pSource == nullptr || m_sourceConsumed >= m_sourceLength) {
    m_fail = true;
    return;
  }
  u32 k = m_sourceLength - m_sourceConsumed;
  if (k > kInputBytes) k = kInputBytes;
  m_pSource->Read(m_input, k);
  // The consumed count moves on even when the source read fails.
  m_sourceConsumed += k;
  if (m_pSource->GetFail()) {
    m_fail = true;
    return;
  }
  Decode(k);
  // Each input byte becomes 4 output bytes, and k ≤ 64 keeps the result within the 256-byte
  // buffer.
  m_outputCount = 4 * k;
  // After the last chunk IsOpen reports false, but Transfer still hands out the decoded bytes left
  // in the buffer.
  if (m_sourceConsumed == m_sourceLength) m_open = false;
}

void CADPCMInputStream::Decode(u32 k) {
  // The state is held in locals for the whole chunk and written back once at the end.
  i32 predictor0 = m_state.predictor[0];
  i32 predictor1 = m_state.predictor[1];
  i32 index0 = ClampIndex(m_state.index[0]);
  i32 index1 = ClampIndex(m_state.index[1]);
  u8* out = m_output;
  const bool stereo = m_channels == 2;
  for (u32 i = 0; i < k; ++i) {
    const u32 byte = m_input[i];
    const i32 a = DecodeStep(predictor0, index0, byte >> 4);
    // In mono, both nibbles advance channel 0, high nibble first, and predictor1 stays unchanged.
    const i32 b = stereo ? DecodeStep(predictor1, index1, byte & 15) : DecodeStep(predictor0, index0, byte & 15);
    // Each sample is written low byte first (little-endian).
    out[0] = static_cast<u8>(a & 0xFF);
    out[1] = static_cast<u8>((a >> 8) & 0xFF);
    out[2] = static_cast<u8>(b & 0xFF);
    out[3] = static_cast<u8>((b >> 8) & 0xFF);
    out += 4;
  }
  m_state.predictor[0] = static_cast<i16>(predictor0);
  m_state.predictor[1] = static_cast<i16>(predictor1);
  m_state.index[0] = static_cast<i8>(index0);
  m_state.index[1] = static_cast<i8>(index1);
}
