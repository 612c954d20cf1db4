#pragma once
// The rasteriser's transforms: the 2-D model transform (Transform2x3) and its
// stack, which the 2-D renderer edits in place, and the 3x4 transform stacks
// the raster context carries (the first is the texture-coordinate stack).
//
// All values are signed 16.16. Every product is FixedMul16 (64-bit product,
// arithmetic shift, so floored); a sum of products floors each product on
// its own and adds them in the order written, which results depend on
// bit for bit.
//
// These records live inside the raster context block at fixed offsets, so
// they are plain words with fixed sizes (checked below).
#include "SvTypes.h"

struct RasterVertex;

// x' = a x + b y + tx, y' = c x + d y + ty; (a, b) is the first row.
struct Transform2x3 {
  i32 a, b, c, d, tx, ty;

  // a = d = 65536, the rest 0.
  void SetIdentity() {
    a = 0x10000;
    b = 0;
    c = 0;
    d = 0x10000;
    tx = 0;
    ty = 0;
  }
};

// 20 entries and a depth; the current transform is entry[depth - 1].
struct Transform2x3Stack {
  static constexpr u32 kEntries = 20;

  // Depth 1, identity on top.
  Transform2x3Stack() { Reset(); }

  // Depth 1, entry 0 the identity.
  void Reset();
  // The current transform. A depth outside 1..20 (the words lie in memory
  // the span code can write) is the assertion and gives the nearest entry.
  Transform2x3* Top();
  // Copies the top entry one up and makes it current. Refused (false, the
  // assertion "m_depth < kEntries") when the stack is full.
  bool Push();
  // Drops the top entry. Refused (false, the assertion "m_depth > 1") when
  // only one is left.
  bool Pop();

  Transform2x3 m_entries[kEntries];
  u32 m_depth;
};

// Row-major 3x3 matrix, a flag word (1 after reset; in the vertex stack its
// low byte is the projection flag), then a translation.
struct Transform3x4 {
  i32 m[9];
  u32 flags;
  i32 t[3];

  // 65536 on the diagonal, flag word 1, no translation.
  void SetIdentity();
};

struct Transform3x4Stack {
  static constexpr u32 kEntries = 20;

  Transform3x4Stack() { Reset(); }

  // Depth 1, entry 0 the identity.
  void Reset();
  // entry[depth - 1]; a depth outside 1..20 is the assertion and gives the
  // nearest entry.
  Transform3x4* Top();

  Transform3x4 m_entries[kEntries];
  u32 m_depth;
};

static_assert(sizeof(Transform2x3) == 24);
static_assert(sizeof(Transform2x3Stack) == 484);
static_assert(sizeof(Transform3x4) == 52);
static_assert(sizeof(Transform3x4Stack) == 1044);

// (x, y) mapped through m: *outX = FixedMul16(x, a) + FixedMul16(y, b) + tx,
// *outY = FixedMul16(x, c) + FixedMul16(y, d) + ty. Both results are formed
// before either is stored, so the outputs may be m's own tx and ty (the
// renderer's translate: m becomes m x Translate(x, y)).
void TransformPoint2x3(const Transform2x3* m, i32 x, i32 y, i32* outX, i32* outY);
// The same with x = v[0], y = v[1].
void TransformPointVec2x3(const Transform2x3* m, const i32 v[2], i32* outX, i32* outY);
// (tx, ty) = m applied to (t[0], t[1]), then the 2x2 part becomes m x N with
// N = (mat[0], mat[1]; mat[2], mat[3]). mat and t must be given (assertion
// "m && t"; nothing changes without them).
void ConcatTransform2x3(Transform2x3* m, const i32 mat[4], const i32 t[2]);
// The 2x2 part becomes m x N, N as above; the translation is untouched.
void ConcatMatrix2x2(Transform2x3* m, const i32 mat[4]);
// m x Scale(sx, sy): a, c times sx, b, d times sy; the translation is untouched.
void ScaleTransform2x3(Transform2x3* m, i32 sx, i32 sy);
// Screen x, y of the vertex = m applied to its object x, y; clip w = 65536.
void TransformVertex2x3(const Transform2x3* m, RasterVertex* v);
