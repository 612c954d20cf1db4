#pragma once
// Interpolant fetch: turns one vertex of a caller's vertex array into 16.16
// words of a RasterVertex. It reads 1 to 4 components of a declared element
// type at a given stride, converts each to a 32-bit word with a fixed shift
// and stores them from a given output word on.
//
// Component type codes: bits 2-0 bytes per element (1, 2 or 4), bit 3
// unsigned, bit 4 the last component is left-justified instead of shifted.
//   1 signed 8-bit      2 signed 16-bit      4 32-bit (signed)
//   9 unsigned 8-bit   10 unsigned 16-bit   12 unsigned 32-bit
//  17 as 1, last = value x 2^24   18 as 2, last = value x 2^16
//  20 as 4, last taken as stored  any other code: as 2
// Shift: shift >= 0 shifts left, shift < 0 shifts right by -shift
// (arithmetic for the signed codes, logical for the unsigned ones); shifts of
// 32 or more give 0 (left and logical) or the sign fill (arithmetic).
//
// The vertex array belongs to the caller and must hold every vertex fetched;
// the fetcher has no index buffer (vertices are addressed directly), and no
// second stream or texture-coordinate generation.
#include "SvTypes.h"

class RasterContext;

// Element type codes.
enum : u8 {
  FetchType_S8 = 1,
  FetchType_S16 = 2,
  FetchType_32 = 4,
  FetchType_U8 = 9,
  FetchType_U16 = 10,
  FetchType_U32 = 12,
  FetchType_S8LastJustified = 17,
  FetchType_S16LastJustified = 18,
  FetchType_32LastJustified = 20,
};

class CInterpolantFetcher {
 public:
  CInterpolantFetcher() = default;

  // Stores the fields: first byte of vertex 0, components per vertex (1-4),
  // type code, shift, index of the first output word, bytes from one vertex
  // to the next.
  void Setup(const void* base, u8 count, u8 type, i8 shift, u8 destination, u8 stride);
  // The source vertex of fetch index i (vertices are addressed directly: i).
  u32 GetIndex(u32 i) const { return i; }
  // Converts the components of vertex index (at base + stride * index) into
  // out[destination], out[destination + 1], ... A count outside 1..4 or a
  // null base writes nothing.
  static void FetchStream(u32* out, u32 index, u8 destination, u8 stride, const u8* base, u8 type, u8 count,
                          i32 shift);
  // Fetches vertex i with the fetcher's fields. matrix is only used for
  // texture-coordinate generation, which this fetcher does not do; callers
  // pass null.
  void FetchVertex(u32* out, u32 i, const i32* matrix) const;

  const u8* m_pBase = nullptr;
  i32 m_shift = 0;
  u8 m_count = 0;
  u8 m_type = 0;
  u8 m_destination = 0;
  u8 m_stride = 0;
};

// The fetch of the polygon entry points: vertex i of the context's fetcher f
// into the words of a RasterVertex record (out).
void FetchVertexInterpolants(CInterpolantFetcher* f, RasterContext* ctx, u32* out, u32 i);
