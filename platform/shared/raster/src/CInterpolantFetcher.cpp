/*
 * Reads one stream of per-vertex attributes, with 1 to 4 elements per vertex, each 1, 2 or 4 bytes
 * and signed or unsigned, extends each element to 32 bits, shifts it, and stores the words in
 * consecutive output slots. Setup records the stream's base, element count, type, shift,
 * destination slot and stride. FetchVertex and the free FetchVertexInterpolants both turn a vertex
 * number into a record index through GetIndex and then pass the stored fields to the static
 * FetchStream, which does the reading.
 */
#include "CInterpolantFetcher.h"

#include <cstring>

namespace {

// value << shift for shift >= 0, value >> -shift otherwise (arithmetic when
// isSigned); out-of-range amounts give 0 or the sign fill.
u32 ShiftComponent(u32 value, i32 shift, bool isSigned) {
  // Shift amounts of 32 or more are answered without shifting, because shifting a 32-bit word that
  // far is undefined in C++; for example value 0x100 with shift -4 gives 0x10.
  if (shift >= 0) return shift >= 32 ? 0u : value << shift;
  const i32 right = -shift;
  if (isSigned) {
    const i32 v = static_cast<i32>(value);
    // A right shift of 32 or more leaves only the sign: -1 for a negative value and 0 otherwise.
    return static_cast<u32>(right >= 32 ? (v < 0 ? -1 : 0) : v >> right);
  }
  return right >= 32 ? 0u : value >> right;
}

// Element at p of the given size, sign- or zero-extended to 32 bits.
u32 ReadElement(const u8* p, u32 bytes, bool isSigned) {
  // Sizes other than 1 and 2 read four bytes with no extension. memcpy lets p sit at any alignment
  // inside the stream.
  switch (bytes) {
    case 1: {
      const u8 v = *p;
      return isSigned ? static_cast<u32>(static_cast<i32>(static_cast<i8>(v))) : v;
    }
    case 2: {
      u16 v;
      std::memcpy(&v, p, 2);
      return isSigned ? static_cast<u32>(static_cast<i32>(static_cast<i16>(v))) : v;
    }
    default: {
      u32 v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

}  // namespace

void CInterpolantFetcher::Setup(const void* base, u8 count, u8 type, i8 shift, u8 destination, u8 stride) {
  m_pBase = static_cast<const u8*>(base);
  m_count = count;
  m_type = type;
  m_shift = shift;
  m_destination = destination;
  m_stride = stride;
}

void CInterpolantFetcher::FetchStream(u32* out, u32 index, u8 destination, u8 stride, const u8* base, u8 type,
                                      u8 count, i32 shift) {
  // Nothing is written unless count is 1 to 4 and both pointers are given.
  if (out == nullptr || base == nullptr || count < 1 || count > 4) return;
  u32 bytes = 2;
  bool isSigned = true;
  bool lastJustified = false;
  switch (type) {
    case FetchType_S8: bytes = 1; break;
    case FetchType_S16: bytes = 2; break;
    case FetchType_32: bytes = 4; break;
    case FetchType_U8: bytes = 1; isSigned = false; break;
    case FetchType_U16: bytes = 2; isSigned = false; break;
    case FetchType_U32: bytes = 4; isSigned = false; break;
    case FetchType_S8LastJustified: bytes = 1; lastJustified = true; break;
    case FetchType_S16LastJustified: bytes = 2; lastJustified = true; break;
    case FetchType_32LastJustified: bytes = 4; lastJustified = true; break;
    default: break;  // read as signed 16-bit
  }
  // The multiply is done in uptr, so stride times index cannot wrap at 32 bits.
  const u8* p = base + static_cast<uptr>(stride) * index;
  for (u32 c = 0; c < count; ++c) {
    const u32 v = ReadElement(p + c * bytes, bytes, isSigned);
    u32 word;
    // In the last-justified types only the final element skips the shift. The % 32 turns the
    // 4-byte case into a shift of 0 rather than an undefined shift by 32. The earlier elements
    // stay signed, because isSigned remains true for these types.
    if (lastJustified && c + 1 == count) {
      word = v << ((32 - 8 * bytes) % 32);  // 8-bit x 2^24, 16-bit x 2^16, 32-bit as stored
    } else {
      word = ShiftComponent(v, shift, isSigned);
    }
    // out must hold at least destination + count words.
    out[destination + c] = word;
  }
}

void CInterpolantFetcher::FetchVertex(u32* out, u32 i, const i32* matrix) const {
  (void)matrix;
  FetchStream(out, GetIndex(i), m_destination, m_stride, m_pBase, m_type, m_count, m_shift);
}

void FetchVertexInterpolants(CInterpolantFetcher* f, RasterContext* ctx, u32* out, u32 i) {
  (void)ctx;
  if (f == nullptr) return;
  CInterpolantFetcher::FetchStream(out, f->GetIndex(i), f->m_destination, f->m_stride, f->m_pBase, f->m_type,
                                   f->m_count, f->m_shift);
}
