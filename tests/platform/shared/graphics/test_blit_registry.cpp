// The blit-operation registry, operation dispatch, and the two clip routines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "BlitUtil.h"
#include "Debug.h"
#include "RSBFormat.h"

namespace {

// Stand-in operations that count their calls.
int g_calls[8];
void BufCopy(const BlitDesc*) { ++g_calls[0]; }
void BufKey(const BlitDesc*) { ++g_calls[1]; }
void BufKeyBlend(const BlitDesc*) { ++g_calls[2]; }
void BufAlphaBlend(const BlitDesc*) { ++g_calls[3]; }
void BufCopyAgain(const BlitDesc*) { ++g_calls[4]; }
void Line565(const BlitLineDesc*) { ++g_calls[5]; }
void Stream565(const BlitStreamDesc*) { ++g_calls[6]; }
void Fill565(const BlitFillDesc*) { ++g_calls[7]; }

// Lookup is first-match in registration order, so the last record (same key as the first) is
// shadowed. BlitSrc_Any records accept any query source, and the stream record's
// BlitColorKey_Either accepts query key modes 0 and 1 but not 2.
constexpr BlitOpDesc kTable[] = {
    SV_BLIT_OP(RSBFormat_R5G6B5, RSBFormat_R5G6B5, BlitColorKey_Off, 0, BlitBlend_None, BlitKind_Buffer, BufCopy),
    SV_BLIT_OP(RSBFormat_R5G6B5, RSBFormat_R5G6B5, BlitColorKey_On, 0, BlitBlend_None, BlitKind_Buffer, BufKey),
    SV_BLIT_OP(RSBFormat_R5G6B5, RSBFormat_R5G6B5, BlitColorKey_On, 0, BlitBlend_ConstAlphaInvConstAlphaAdd,
               BlitKind_Buffer, BufKeyBlend),
    SV_BLIT_OP(RSBFormat_A8R8G8B8, RSBFormat_X8R8G8B8, BlitColorKey_Off, 1, BlitBlend_SrcAlphaInvSrcAlphaAdd,
               BlitKind_Buffer, BufAlphaBlend),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_R5G6B5, BlitColorKey_Off, 0, BlitBlend_None, BlitKind_Line, Line565),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_R5G6B5, BlitColorKey_Off, 0, BlitBlend_None, BlitKind_FillRect, Fill565),
    SV_BLIT_OP(RSBFormat_R8G8B8, RSBFormat_R5G6B5, BlitColorKey_Either, 0, BlitBlend_None, BlitKind_Stream,
               Stream565),
    // The same key again: never found.
    SV_BLIT_OP(RSBFormat_R5G6B5, RSBFormat_R5G6B5, BlitColorKey_Off, 0, BlitBlend_None, BlitKind_Buffer,
               BufCopyAgain),
};
// Eight records, the duplicate included.
constexpr u32 kTableSize = sizeof kTable / sizeof kTable[0];

// Shared setup for the registry tests, which all start from an empty registry with a zeroed
// assertion count.
class BlitRegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    // The registry is a process-wide instance, so it is dropped here or records from an earlier
    // test would still match.
    CBlitUtil::DestroyInstance();
    AssertReset();
    // Call counters are globals and must be zeroed per test, since dispatch tests check exact
    // counts.
    for (int& c : g_calls) c = 0;
  }
  void TearDown() override {
    // Destroying on the way out too keeps this test's records from reaching any later test that
    // uses the registry.
    CBlitUtil::DestroyInstance();
    AssertReset();
  }
};

// Builds a lookup key from the six matched fields; m_op and m_name are left for the caller or
// FindBlitOp to fill.
BlitOpDesc Query(u32 src, u32 dst, u32 key, u32 alphaTest, u32 blend, u32 kind) {
  BlitOpDesc q;
  q.m_srcFormat = src;
  q.m_dstFormat = dst;
  q.m_colorKeyMode = key;
  q.m_alphaTest = alphaTest;
  q.m_blendMode = blend;
  q.m_kind = kind;
  return q;
}

TEST_F(BlitRegistryTest, LookupTable) {
  // RegisterBlitOps returns how many records it accepted; the duplicate key is accepted too, not
  // refused.
  ASSERT_EQ(RegisterBlitOps(kTable, kTableSize), kTableSize);
  struct Row {
    const char* what;
    BlitOpDesc query;
    BlitOpFn expected;  // empty: nothing found
    const char* name;
  };
  // Rows give kinds and key modes as raw numbers, matching the table: kind 0 buffer, 1 line, 2
  // stream, 3 fill; key 0 off, 2 on.
  const Row rows[] = {
      {"plain copy, first of two equal keys", Query(RSBFormat_R5G6B5, RSBFormat_R5G6B5, 0, 0, 0, 0), BufCopy,
       "BufCopy"},
      {"colour-keyed copy", Query(RSBFormat_R5G6B5, RSBFormat_R5G6B5, 2, 0, 0, 0), BufKey, "BufKey"},
      {"colour-keyed blend", Query(RSBFormat_R5G6B5, RSBFormat_R5G6B5, 2, 0, 1, 0), BufKeyBlend, "BufKeyBlend"},
      {"query key 1 finds only records of key 1", Query(RSBFormat_R5G6B5, RSBFormat_R5G6B5, 1, 0, 0, 0), nullptr,
       nullptr},
      {"fill: record source 0 takes any source", Query(RSBFormat_A8R8G8B8, RSBFormat_R5G6B5, 0, 0, 0, 3), Fill565,
       "Fill565"},
      {"fill: query source 0", Query(0, RSBFormat_R5G6B5, 0, 0, 0, 3), Fill565, "Fill565"},
      {"fill: other destination", Query(RSBFormat_A8R8G8B8, RSBFormat_A8R8G8B8, 0, 0, 0, 3), nullptr, nullptr},
      {"line: source any", Query(RSBFormat_R5G6B5, RSBFormat_R5G6B5, 0, 0, 0, 1), Line565, "Line565"},
      {"line: alpha test must match", Query(RSBFormat_R5G6B5, RSBFormat_R5G6B5, 0, 1, 0, 1), nullptr, nullptr},
      {"stream: record key 1 matches query 0", Query(RSBFormat_R8G8B8, RSBFormat_R5G6B5, 0, 0, 0, 2), Stream565,
       "Stream565"},
      {"stream: and query 1", Query(RSBFormat_R8G8B8, RSBFormat_R5G6B5, 1, 0, 0, 2), Stream565, "Stream565"},
      {"stream: not query 2", Query(RSBFormat_R8G8B8, RSBFormat_R5G6B5, 2, 0, 0, 2), nullptr, nullptr},
      {"query source 0 matches only records of source 0", Query(0, RSBFormat_R5G6B5, 0, 0, 0, 0), nullptr, nullptr},
      {"alpha-tested source-alpha blend",
       Query(RSBFormat_A8R8G8B8, RSBFormat_X8R8G8B8, 0, 1, 3, 0), BufAlphaBlend, "BufAlphaBlend"},
      {"blend must match", Query(RSBFormat_A8R8G8B8, RSBFormat_X8R8G8B8, 0, 1, 0, 0), nullptr, nullptr},
      {"alpha test must match", Query(RSBFormat_A8R8G8B8, RSBFormat_X8R8G8B8, 0, 0, 3, 0), nullptr, nullptr},
      {"kind must match", Query(RSBFormat_R5G6B5, RSBFormat_X8R8G8B8, 0, 0, 0, 1), nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    BlitOpDesc q = row.query;
    // Preloading a non-empty operation and name shows that a miss resets both fields rather than
    // leaving the query's old values.
    q.m_op = BufCopyAgain;  // a failed lookup must clear what the query held
    q.m_name = "stale";
    // FindBlitOp's return value must agree with whether an operation was written into the query.
    EXPECT_EQ(FindBlitOp(&q), !row.expected.IsNull());
    EXPECT_TRUE(q.m_op == row.expected);
    if (row.name != nullptr) {
      EXPECT_STREQ(q.m_name, row.name);
    } else {
      EXPECT_EQ(q.m_name, nullptr);
    }
  }
  // Neither hits nor misses may raise an assertion.
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(BlitRegistryTest, EnumerationInRegistrationOrderAndClear) {
  // A record registered from loose fields with a name, ahead of the table, to check that GetAt
  // keeps registration order.
  ASSERT_TRUE(RegisterBlitOp(RSBFormat_R5G6B5, RSBFormat_R5G6B5, 0, 0, 0, BlitKind_Buffer, BufCopy, "first"));
  ASSERT_EQ(RegisterBlitOps(kTable, kTableSize), kTableSize);
  CBlitUtil* util = CBlitUtil::GetInstance();
  ASSERT_NE(util, nullptr);
  // The registry reports a fixed class identifier.
  EXPECT_EQ(util->GetClassId(), 0x4AE1222Bu);
  ASSERT_EQ(util->GetCount(), kTableSize + 1);
  EXPECT_STREQ(util->GetAt(0)->m_name, "first");
  for (u32 i = 0; i < kTableSize; ++i) {
    const BlitOpDesc* r = util->GetAt(i + 1);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->m_name, kTable[i].m_name);
    EXPECT_TRUE(r->m_op == kTable[i].m_op);
    // Each stored record's kind equals the kind carried by its operation, so the two can be used
    // interchangeably.
    EXPECT_EQ(r->m_kind, r->m_op.GetKind());
  }
  // An index equal to the count is past the end and gives null.
  EXPECT_EQ(util->GetAt(kTableSize + 1), nullptr);

  // Clear empties the registry without destroying it, and lookups then fail.
  util->Clear();
  EXPECT_EQ(util->GetCount(), 0u);
  BlitOpDesc q = Query(RSBFormat_R5G6B5, RSBFormat_R5G6B5, 0, 0, 0, 0);
  EXPECT_FALSE(FindBlitOp(&q));

  // A destroyed registry comes back empty.
  ASSERT_TRUE(RegisterBlitOp(kTable[0]));
  CBlitUtil::DestroyInstance();
  // GetInstance after DestroyInstance hands back a fresh, empty registry, so records never outlive
  // a destroy.
  EXPECT_EQ(CBlitUtil::GetInstance()->GetCount(), 0u);
}

// Each row is refused for a different reason: an empty operation, an empty typed one, an operation
// whose own kind differs from the declared kind, and a kind of 7.
TEST_F(BlitRegistryTest, RefusedRegistrations) {
  struct Row {
    const char* what;
    u32 kind;
    BlitOpFn op;
  };
  const Row rows[] = {
      {"null operation", BlitKind_Buffer, nullptr},
      {"null typed operation", BlitKind_Line, static_cast<BlitLineFn>(nullptr)},
      {"operation of another kind", BlitKind_Line, BufCopy},
      {"kind out of range", 7, Fill565},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Reset per row so each refusal is shown to raise exactly one assertion.
    AssertReset();
    EXPECT_FALSE(RegisterBlitOp(RSBFormat_R5G6B5, RSBFormat_R5G6B5, 0, 0, 0, row.kind, row.op));
    EXPECT_EQ(AssertGetCount(), 1u);
    EXPECT_STREQ(AssertGetLastExpression(), "op");
  }
  // No refused record reached the registry.
  EXPECT_EQ(CBlitUtil::GetInstance()->GetCount(), 0u);
}

TEST_F(BlitRegistryTest, FoundOperationIsCalledWithItsDescriptor) {
  ASSERT_EQ(RegisterBlitOps(kTable, kTableSize), kTableSize);
  BlitOpDesc q = Query(RSBFormat_A8R8G8B8, RSBFormat_R5G6B5, 0, 0, 0, BlitKind_FillRect);
  ASSERT_TRUE(FindBlitOp(&q));
  BlitFillDesc fill;
  // The found operation is called through BlitOpFn with a fill descriptor; it reaches Fill565
  // only, slot 7.
  q.m_op(&fill);
  EXPECT_EQ(g_calls[7], 1);
  EXPECT_EQ(AssertGetCount(), 0u);

  // A descriptor of another kind is refused, and so is an empty operation.
  BlitDesc buffer;
  // Passing a buffer descriptor to a fill operation asserts "op kind" and does not call it;
  // g_calls[7] stays at 1.
  q.m_op(&buffer);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "op kind");
  BlitOpFn empty;
  // Calling an empty BlitOpFn also asserts instead of calling anything.
  empty(&fill);
  EXPECT_EQ(AssertGetCount(), 2u);
  EXPECT_EQ(g_calls[7], 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(g_calls[i], 0);

  // Typed access.
  EXPECT_EQ(q.m_op.AsFill(), &Fill565);
  EXPECT_EQ(q.m_op.AsBuffer(), nullptr);
  EXPECT_EQ(q.m_op.GetKind(), static_cast<u32>(BlitKind_FillRect));
  EXPECT_EQ(empty.GetKind(), BlitOpFn::kNoKind);
}

TEST(BlitDescTest, DefaultsDrawNothingAtScaleOne) {
  const BlitDesc d;
  EXPECT_EQ(d.m_scale.m_i, BlitScale_One);
  EXPECT_EQ(d.m_scale.m_j, BlitScale_One);
  EXPECT_EQ(d.m_width, 0);
  EXPECT_EQ(d.m_pSrc, nullptr);
  // The static_asserts pin pointer fields to pointer size and m_dx and m_width to four bytes.
  static_assert(sizeof(BlitDesc::m_pSrc) == sizeof(void*));
  static_assert(sizeof(BlitStreamDesc::m_pPalette) == sizeof(void*));
  static_assert(sizeof(BlitLineDesc::m_dx) == 4 && sizeof(BlitFillDesc::m_width) == 4);
}

// ---------------------------------------------------------------------------
// ClipBlitRect

TEST(ClipBlitRectTest, Table) {
  struct Row {
    const char* what;
    i32 x, y, w, h;
    u8 flipH, flipV;
    i32 cx, cy, cw, ch;
    u32 result;
    // Drawn rows, worked: "left cut" x=-5 w=20 becomes x=0 w=15 and sx 3+5=8; mirrored, the cut
    // comes off the source's far end, so sx stays 3. "Both sides mirrored" -10..120 keeps 100
    // pixels and sx=3+20=23. "Clip origin" drops 5 on the left and 10 at the bottom, giving 0x29.
    // Low bits 1, 2, 4, 8 name the left, right, top and bottom edges cut; 0x20 means draw and 0x40
    // nothing drawn.
    i32 ex, ey, ew, eh, esx, esy;  // expected when drawn (source offset starts at 3, 4)
  };
  // Rejected rows keep the edge bits they gathered first ("wholly below after a left cut" gives
  // 0x49). Coordinates must not wrap to 16 bits, and x + w past 32 bits still counts as right of
  // the clip.
  const Row rows[] = {
      {"inside", 10, 10, 20, 20, 0, 0, 0, 0, 100, 100, 0x20, 10, 10, 20, 20, 3, 4},
      {"left cut", -5, 10, 20, 10, 0, 0, 0, 0, 100, 100, 0x21, 0, 10, 15, 10, 8, 4},
      {"left cut mirrored", -5, 10, 20, 10, 1, 0, 0, 0, 100, 100, 0x21, 0, 10, 15, 10, 3, 4},
      {"right cut", 95, 10, 20, 10, 0, 0, 0, 0, 100, 100, 0x22, 95, 10, 5, 10, 3, 4},
      {"right cut mirrored", 95, 10, 20, 10, 1, 0, 0, 0, 100, 100, 0x22, 95, 10, 5, 10, 18, 4},
      {"both sides", -10, 0, 130, 5, 0, 0, 0, 0, 100, 100, 0x23, 0, 0, 100, 5, 13, 4},
      {"both sides mirrored", -10, 0, 130, 5, 1, 0, 0, 0, 100, 100, 0x23, 0, 0, 100, 5, 23, 4},
      {"top cut", 0, -4, 5, 10, 0, 0, 0, 0, 100, 100, 0x24, 0, 0, 5, 6, 3, 8},
      {"top cut mirrored", 0, -4, 5, 10, 0, 1, 0, 0, 100, 100, 0x24, 0, 0, 5, 6, 3, 4},
      {"bottom cut", 0, 95, 5, 10, 0, 0, 0, 0, 100, 100, 0x28, 0, 95, 5, 5, 3, 4},
      {"bottom cut mirrored", 0, 95, 5, 10, 0, 1, 0, 0, 100, 100, 0x28, 0, 95, 5, 5, 3, 9},
      {"clip origin", 5, 50, 10, 20, 0, 0, 10, 20, 30, 40, 0x29, 10, 50, 5, 10, 8, 4},
      {"wholly left", -50, 10, 20, 10, 0, 0, 0, 0, 100, 100, 0x41, 0, 0, 0, 0, 0, 0},
      {"wholly right", 100, 10, 20, 10, 0, 0, 0, 0, 100, 100, 0x42, 0, 0, 0, 0, 0, 0},
      {"wholly below after a left cut", -5, 200, 20, 10, 0, 0, 0, 0, 100, 100, 0x49, 0, 0, 0, 0, 0, 0},
      {"x 65546 does not wrap into the clip", 65546, 10, 10, 10, 0, 0, 0, 0, 100, 100, 0x42, 0, 0, 0, 0, 0, 0},
      {"y -65526 does not wrap into the clip", 10, -65526, 10, 10, 0, 0, 0, 0, 100, 100, 0x44, 0, 0, 0, 0, 0, 0},
      {"x + width beyond 32 bits", INT32_MAX - 5, 10, 100, 10, 0, 0, 0, 0, 100, 100, 0x42, 0, 0, 0, 0, 0, 0},
      {"far left, very wide", INT32_MIN, 10, INT32_MAX, 10, 0, 0, 0, 0, 100, 100, 0x41, 0, 0, 0, 0, 0, 0},
      {"empty rectangle", 10, 10, 0, 10, 0, 0, 0, 0, 100, 100, 0x40, 0, 0, 0, 0, 0, 0},
      {"negative height", 10, 10, 10, -1, 0, 0, 0, 0, 100, 100, 0x40, 0, 0, 0, 0, 0, 0},
      {"empty clip", 0, 0, 10, 10, 0, 0, 0, 0, 0, 100, 0x42, 0, 0, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Source offsets start non-zero so their shifts can be seen.
    i32 x = row.x, y = row.y, w = row.w, h = row.h, sx = 3, sy = 4;
    const u32 r = ClipBlitRect(&x, &y, row.cx, row.cy, row.cw, row.ch, &sx, &sy, &w, &h, row.flipH, row.flipV);
    EXPECT_EQ(r, row.result);
    if (r & BlitClip_Draw) {
      EXPECT_EQ(x, row.ex);
      EXPECT_EQ(y, row.ey);
      EXPECT_EQ(w, row.ew);
      EXPECT_EQ(h, row.eh);
      EXPECT_EQ(sx, row.esx);
      EXPECT_EQ(sy, row.esy);
      // What is left lies inside the clip rectangle.
      EXPECT_GE(x, row.cx);
      EXPECT_LE(static_cast<i64>(x) + w, static_cast<i64>(row.cx) + row.cw);
      EXPECT_GE(y, row.cy);
      EXPECT_LE(static_cast<i64>(y) + h, static_cast<i64>(row.cy) + row.ch);
    } else {  // nothing written
      EXPECT_EQ(x, row.x);
      EXPECT_EQ(y, row.y);
      EXPECT_EQ(w, row.w);
      EXPECT_EQ(h, row.h);
      EXPECT_EQ(sx, 3);
      EXPECT_EQ(sy, 4);
    }
  }
}

// ---------------------------------------------------------------------------
// ClipLine

struct Pixel {
  // 64-bit so reference lines with 32-bit extents cannot overflow.
  i64 x, y;
};

// The pixels a kind-1 operation draws for the extent (dx, dy) from (x0, y0):
// Bresenham whose major axis stops one step short of its extent.
std::vector<Pixel> LinePixels(i64 x0, i64 y0, i64 dx, i64 dy) {
  // Turns an extent into the last major- or minor-axis offset and a step sign, and makes d its
  // absolute value: 5 gives last 4, step 1; -3 gives last -2, step -1, d 3; 0 gives last 0, step
  // 0.
  auto setup = [](i64* d, i64* last, i64* step) {
    if (*d >= 1) {
      *last = *d - 1;
      *step = 1;
    } else if (*d == 0) {
      *last = 0;
      *step = 0;
    } else {
      *last = *d + 1;
      *step = -1;
      *d = -*d;
    }
  };
  i64 ax = dx, ay = dy, lastX, lastY, sx, sy;
  setup(&ax, &lastX, &sx);
  setup(&ay, &lastY, &sy);
  std::vector<Pixel> out;
  i64 x = 0, y = 0;
  // y is the major axis only when strictly longer, so exact diagonals run x-major: (4, 4) stops at
  // (3, 3).
  if (ay > ax) {
    // Standard integer error term, 2*minor - major; the minor axis steps whenever it is
    // non-negative.
    i64 err = 2 * ax - ay;
    for (;;) {
      out.push_back({x0 + x, y0 + y});
      // The loop ends on the major axis alone, so the minor axis can reach its full extent: (2, 4)
      // draws (0,0), (1,1), (1,2), (2,3).
      if (y == lastY) break;
      if (err >= 0) {
        err -= 2 * ay;
        x += sx;
      }
      y += sy;
      err += 2 * ax;
    }
  } else {
    i64 err = 2 * ay - ax;
    for (;;) {
      out.push_back({x0 + x, y0 + y});
      if (x == lastX) break;
      if (err >= 0) {
        err -= 2 * ax;
        y += sy;
      }
      x += sx;
      err += 2 * ay;
    }
  }
  return out;
}

// Clip rectangle as half-open ranges [x, x+w) and [y, y+h), widened to 64 bits for the comparison.
struct Clip {
  i32 x, y, w, h;
  bool Contains(const Pixel& p) const {
    return p.x >= x && p.x < static_cast<i64>(x) + w && p.y >= y && p.y < static_cast<i64>(y) + h;
  }
};

// Pins the reference model, so the clip tests below rest on the same pixels the line operations
// draw.
TEST(ClipLineTest, ReferenceLineMatchesTheOperationsRule) {
  // The pixel lists the line operations are known to draw.
  const std::vector<Pixel> steep = LinePixels(0, 0, 2, 4);
  ASSERT_EQ(steep.size(), 4u);
  const Pixel expected[4] = {{0, 0}, {1, 1}, {1, 2}, {2, 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(steep[i].x, expected[i].x);
    EXPECT_EQ(steep[i].y, expected[i].y);
  }
  EXPECT_EQ(LinePixels(0, 0, 5, 0).size(), 5u);
  EXPECT_EQ(LinePixels(0, 0, -3, 0).back().x, -2);
  EXPECT_EQ(LinePixels(0, 0, 0, 0).size(), 1u);
  EXPECT_EQ(LinePixels(0, 0, 4, 4).back().y, 3);
}

TEST(ClipLineTest, Table) {
  struct Row {
    const char* what;
    i32 x, y, dx, dy;
    Clip clip;
    // Rows with 0 are checked by position only, not by the exact bit set.
    u32 result;  // 0: only BlitClip_Draw is required
    i32 ex, ey, edx, edy;
  };
  const Clip c100 = {0, 0, 100, 100};
  // Worked: "horizontal from the left" draws -10..9 and keeps 0..9, so dx becomes 10. "To the
  // left" from 5 with dx -20 keeps 5 down to 0, six pixels, so dx becomes -6. 0x50 marks lines
  // lying wholly beyond one edge; "misses the corner" crosses the box but has no pixel inside and
  // gives 0x40 alone.
  const Row rows[] = {
      {"inside", 10, 20, 30, -5, c100, 0x20, 10, 20, 30, -5},
      {"horizontal from the left", -10, 5, 20, 0, c100, 0x20 | 0x01 | BlitClip_StartOutsideLeft, 0, 5, 10, 0},
      {"horizontal to the right", 90, 5, 20, 0, c100, 0x20 | 0x02, 90, 5, 10, 0},
      {"horizontal to the left keeps the edge pixel", 5, 7, -20, 0, c100, 0x20 | 0x01, 5, 7, -6, 0},
      {"vertical from above", 3, -10, 0, 30, c100, 0x20 | 0x04 | BlitClip_StartOutsideTop, 3, 0, 0, 20},
      {"vertical up and out", 3, 10, 0, -30, c100, 0x20 | 0x04, 3, 10, 0, -11},
      {"wholly above", 10, -20, 50, 10, c100, 0x50, 0, 0, 0, 0},
      {"wholly left", -20, 10, 15, 50, c100, 0x50, 0, 0, 0, 0},
      {"wholly at or right of the edge", 100, 10, 5, 5, c100, 0x50, 0, 0, 0, 0},
      {"wholly below", 10, 100, 5, 3, c100, 0x50, 0, 0, 0, 0},
      {"empty clip", 0, 0, 5, 5, {0, 0, 0, 10}, 0x50, 0, 0, 0, 0},
      {"misses the corner", -10, 2, 20, -20, {0, 0, 10, 10}, 0x40, 0, 0, 0, 0},
      {"32-bit span", -2000000000, 50, 2147483647, 0, c100, 0x20 | 0x01 | 0x02 | BlitClip_StartOutsideLeft, 0, 50,
       100, 0},
      {"diagonal through", -10, -10, 200, 200, c100, 0, 0, 0, 100, 100},
      {"32-bit diagonal", -2000000000, -2000000000, 2147483647, 2147483647, c100,
       0x20 | 0x0F | BlitClip_StartOutsideLeft | BlitClip_StartOutsideTop, 0, 0, 100, 100},
      {"32-bit steep line", 50, -2000000000, 1, 2147483647, c100, 0x20 | 0x0C | BlitClip_StartOutsideTop, 51, 0, 0,
       100},
      {"steep line ending past the right edge", 95, 0, 8, 40, c100, 0x20 | 0x02, 95, 0, 4, 23},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    i32 x = row.x, y = row.y, dx = row.dx, dy = row.dy;
    const u32 r = ClipLine(&x, &y, row.clip.x, row.clip.y, row.clip.w, row.clip.h, &dx, &dy);
    if (row.result != 0) {
      EXPECT_EQ(r, row.result) << std::hex << r;
    } else {
      EXPECT_TRUE(r & BlitClip_Draw);
    }
    if (r & BlitClip_Draw) {
      EXPECT_EQ(x, row.ex);
      EXPECT_EQ(y, row.ey);
      EXPECT_EQ(dx, row.edx);
      EXPECT_EQ(dy, row.edy);
      // Every pixel the clipped line would draw must lie inside the clip.
      for (const Pixel& p : LinePixels(x, y, dx, dy)) EXPECT_TRUE(row.clip.Contains(p)) << p.x << "," << p.y;
    } else {
      EXPECT_EQ(x, row.x);
      EXPECT_EQ(y, row.y);
      EXPECT_EQ(dx, row.dx);
      EXPECT_EQ(dy, row.dy);
    }
  }
}

// With clip width 2 and extent (2, 4), the model's last pixel x=2 is outside, so ClipLine must
// shorten the line even though the major axis ends inside.
TEST(ClipLineTest, MinorAxisEndingOnTheEdgeStaysInside) {
  // A steep line whose minor axis reaches its full extent: (2, 3) is drawn,
  // and x = 2 is outside a clip two pixels wide.
  i32 x = 0, y = 0, dx = 2, dy = 4;
  const u32 r = ClipLine(&x, &y, 0, 0, 2, 10, &dx, &dy);
  ASSERT_TRUE(r & BlitClip_Draw);
  const Clip clip = {0, 0, 2, 10};
  for (const Pixel& p : LinePixels(x, y, dx, dy)) EXPECT_TRUE(clip.Contains(p)) << p.x << "," << p.y;
}

TEST(ClipLineTest, EveryDrawnPixelLiesInsideTheClip) {
  // Fixed seed, so a failing case repeats and the SCOPED_TRACE text reproduces it.
  std::mt19937 rng(20240613);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int drawn = 0, rejected = 0;
  for (int iter = 0; iter < 40000; ++iter) {
    const Clip clip = {uni(-20, 20), uni(-20, 20), uni(1, 60), uni(1, 60)};
    // Every fourth line is short, so lines that end near the edges or inside the clip are common.
    const int reach = (iter % 4 == 0) ? 8 : 150;  // many short lines too
    const i32 x0 = uni(-80, 120), y0 = uni(-80, 120), dx0 = uni(-reach, reach), dy0 = uni(-reach, reach);
    i32 x = x0, y = y0, dx = dx0, dy = dy0;
    const u32 r = ClipLine(&x, &y, clip.x, clip.y, clip.w, clip.h, &dx, &dy);
    SCOPED_TRACE(testing::Message() << "line (" << x0 << "," << y0 << ") extent (" << dx0 << "," << dy0
                                    << ") clip (" << clip.x << "," << clip.y << "," << clip.w << "," << clip.h
                                    << ") result 0x" << std::hex << r);
    // The unclipped reference pixels, filtered to the clip, give what the clipped line should
    // draw.
    const std::vector<Pixel> original = LinePixels(x0, y0, dx0, dy0);
    std::vector<Pixel> inside;
    for (const Pixel& p : original) {
      if (clip.Contains(p)) inside.push_back(p);
    }

    if (!(r & BlitClip_Draw)) {
      // Rejected exactly when the line has no pixel inside; nothing written.
      ++rejected;
      ASSERT_TRUE(r & BlitClip_Empty);
      ASSERT_TRUE(inside.empty());
      ASSERT_EQ(x, x0);
      ASSERT_EQ(y, y0);
      ASSERT_EQ(dx, dx0);
      ASSERT_EQ(dy, dy0);
      continue;
    }
    ++drawn;
    ASSERT_FALSE(inside.empty());
    const std::vector<Pixel> clipped = LinePixels(x, y, dx, dy);
    for (const Pixel& p : clipped) ASSERT_TRUE(clip.Contains(p)) << "pixel " << p.x << "," << p.y;
    // The clipped line starts on the first pixel the line drew inside, draws
    // as many pixels as it drew inside, and keeps to its path within one step.
    ASSERT_EQ(clipped.size(), inside.size());
    ASSERT_EQ(clipped.front().x, inside.front().x);
    ASSERT_EQ(clipped.front().y, inside.front().y);
    for (size_t i = 0; i < clipped.size(); ++i) {
      ASSERT_LE(std::abs(clipped[i].x - inside[i].x) + std::abs(clipped[i].y - inside[i].y), 1) << "pixel " << i;
    }
    // A line drawn wholly inside is left as it is.
    if (inside.size() == original.size()) {
      ASSERT_EQ(x, x0);
      ASSERT_EQ(y, y0);
      ASSERT_EQ(dx, dx0);
      ASSERT_EQ(dy, dy0);
    }
  }
  // Both counts must be large, or one of the two branches was barely exercised.
  EXPECT_GT(drawn, 1000);
  EXPECT_GT(rejected, 1000);
}

}  // namespace
