#pragma once
// The blit-operation registry, the blit descriptors and the clip routines.
//
// A blit operation is a free function made for one source format, one
// destination format and one combination of colour key, alpha test, blend
// mode and kind. It takes one pointer to a descriptor of its kind and returns
// nothing; it never clips and never checks bounds. Operations are never called
// by name: they are registered once at graphics start-up and found by a query
// (FindBlitOp), first match in registration order.
//
// Registering a family from one table:
//
//   static void CBlit_Buffer_R5G6B5_R5G6B5(const BlitDesc* desc);
//   static const BlitOpDesc kOps[] = {
//     SV_BLIT_OP(RSBFormat_R5G6B5, RSBFormat_R5G6B5, BlitColorKey_Off, 0, BlitBlend_None,
//                BlitKind_Buffer, CBlit_Buffer_R5G6B5_R5G6B5),
//     ...
//   };
//   RegisterBlitOps(kOps, sizeof kOps / sizeof kOps[0]);
#include <cstddef>
#include <vector>

#include "CClass.h"
#include "CStringToKey.h"
#include "SvTypes.h"

class CInputStream;

enum BlitKind : u32 {
  BlitKind_Buffer = 0,    // buffer-to-buffer copy, BlitDesc
  BlitKind_Line = 1,      // solid line, BlitLineDesc
  BlitKind_Stream = 2,    // image rows read from a stream, BlitStreamDesc
  BlitKind_FillRect = 3,  // solid rectangle, BlitFillDesc
};

enum BlitColorKey : u32 {
  BlitColorKey_Off = 0,
  BlitColorKey_Either = 1,  // the operation reads the key switch from its descriptor; matches queries 0 and 1
  BlitColorKey_On = 2,      // the operation skips key-coloured source pixels
};

// Mode n + 1 stands for blend function n of the 2-D renderer.
enum BlitBlend : u32 {
  BlitBlend_None = 0,
  BlitBlend_ConstAlphaInvConstAlphaAdd = 1,
  BlitBlend_ConstAlphaOneAdd = 2,
  BlitBlend_SrcAlphaInvSrcAlphaAdd = 3,
  BlitBlend_SrcAlphaOneAdd = 4,
  BlitBlend_OneOneAdd = 5,
};

// Source format of a record that accepts any source (lines and fills, which
// draw one colour given in any convertible format).
constexpr u32 BlitSrc_Any = 0;

// 1.0 in the 16.16 enlargement factors of BlitDesc::m_scale.
constexpr i32 BlitScale_One = 0x10000;
// The largest enlargement factor the copies take.
constexpr i32 BlitScale_MaxFactor = 8;

// Whether v (16.16) is an enlargement the copies take: a whole factor of 1
// to BlitScale_MaxFactor.
constexpr bool IsBlitScaleWholeFactor(i32 v) {
  return v >= BlitScale_One && v <= BlitScale_One * BlitScale_MaxFactor && v % BlitScale_One == 0;
}

// Horizontal (m_i) and vertical (m_j) enlargement in 16.16.
struct BlitScale {
  i32 m_i = BlitScale_One;
  i32 m_j = BlitScale_One;
};

// Descriptors: built by the caller (usually on its stack) for one call; the
// operation reads them and never writes them. Pixel (x, y) of a buffer lies
// at its row-0 pointer + y * pitch + x * bytes per pixel.

// Kind 0: buffer to buffer.
struct BlitDesc {
  i16 m_srcPitch = 0;               // signed byte distance between source rows
  const u8* m_pSrc = nullptr;       // top-left pixel of the source rectangle in memory order, whatever the flips
  const u32* m_pPalette = nullptr;  // x8r8g8b8 entries of a palette source
  u32 m_paletteCount = 256;         // entries in m_pPalette; an index at or beyond it draws nothing
  i16 m_dstPitch = 0;               // signed byte distance between destination rows
  u8* m_pDst = nullptr;             // top-left destination pixel
  i32 m_width = 0;                  // source pixels per row
  i32 m_height = 0;                 // source rows
  u8 m_flipH = 0;                   // read each source row from its last pixel
  u8 m_flipV = 0;                   // read the source rows from the last
  u8 m_alpha = 0;                   // constant alpha of the constant-alpha blends
  BlitScale m_scale;                // whole-factor enlargement; (1.0, 1.0) when not scaling
};

// Kind 1: solid line of max(|dx|, |dy|) pixels from the first end point; the
// end point itself is not drawn.
struct BlitLineDesc {
  i16 m_dstPitch = 0;
  u8* m_pDst = nullptr;             // destination pixel of the first end point
  u32 m_colorFormat = 0;            // RSBFormat of the colour value
  const void* m_pColor = nullptr;   // the colour value in that format
  i32 m_dx = 0;                     // signed extent in pixels
  i32 m_dy = 0;
};

// Kind 2: image rows read from a stream and placed (transposed and mirrored
// as asked) into the destination.
struct BlitStreamDesc {
  CInputStream* m_pStream = nullptr;
  u32 m_rowPadding = 0;             // bytes skipped in the stream after each source row
  const u32* m_pPalette = nullptr;  // x8r8g8b8 entries of a palette source
  u32 m_paletteCount = 256;         // entries in m_pPalette; an index at or beyond it has no colour
  i16 m_dstPitch = 0;
  u8* m_pDst = nullptr;             // destination pixel at column 0, row 0 of the placement
  i32 m_width = 0;                  // source pixels per row
  i32 m_height = 0;                 // source rows
  u32 m_colorKey = 0;               // 0xXXRRGGBB, low 24 bits compared
  u8 m_useColorKey = 0;
  u8 m_transpose = 0;
  u8 m_flipH = 0;
  u8 m_flipV = 0;
};

// Kind 3: solid rectangle.
struct BlitFillDesc {
  i16 m_dstPitch = 0;
  u8* m_pDst = nullptr;             // top-left destination pixel
  u32 m_colorFormat = 0;            // RSBFormat of the colour value
  const void* m_pColor = nullptr;
  i32 m_width = 0;
  i32 m_height = 0;
};

typedef void (*BlitBufferFn)(const BlitDesc* desc);
typedef void (*BlitLineFn)(const BlitLineDesc* desc);
typedef void (*BlitStreamFn)(const BlitStreamDesc* desc);
typedef void (*BlitFillFn)(const BlitFillDesc* desc);

// One blit operation of any kind. It remembers the kind of the function it
// was made from, and is called with a descriptor of that kind: op(&desc).
// Calling it empty or with a descriptor of another kind raises an assertion
// and runs nothing.
class BlitOpFn {
 public:
  static constexpr u32 kNoKind = 0xFFFFFFFFu;

  constexpr BlitOpFn() : m_kind(kNoKind), m_buffer(nullptr) {}
  constexpr BlitOpFn(std::nullptr_t) : BlitOpFn() {}
  constexpr BlitOpFn(BlitBufferFn fn) : m_kind(fn != nullptr ? u32(BlitKind_Buffer) : kNoKind), m_buffer(fn) {}
  constexpr BlitOpFn(BlitLineFn fn) : m_kind(fn != nullptr ? u32(BlitKind_Line) : kNoKind), m_line(fn) {}
  constexpr BlitOpFn(BlitStreamFn fn) : m_kind(fn != nullptr ? u32(BlitKind_Stream) : kNoKind), m_stream(fn) {}
  constexpr BlitOpFn(BlitFillFn fn) : m_kind(fn != nullptr ? u32(BlitKind_FillRect) : kNoKind), m_fill(fn) {}

  // The BlitKind of the function, kNoKind when empty.
  constexpr u32 GetKind() const { return m_kind; }
  constexpr bool IsNull() const { return m_kind == kNoKind; }
  constexpr explicit operator bool() const { return m_kind != kNoKind; }

  // The function as its own type; null when it is of another kind.
  constexpr BlitBufferFn AsBuffer() const { return m_kind == BlitKind_Buffer ? m_buffer : nullptr; }
  constexpr BlitLineFn AsLine() const { return m_kind == BlitKind_Line ? m_line : nullptr; }
  constexpr BlitStreamFn AsStream() const { return m_kind == BlitKind_Stream ? m_stream : nullptr; }
  constexpr BlitFillFn AsFill() const { return m_kind == BlitKind_FillRect ? m_fill : nullptr; }

  void operator()(const BlitDesc* desc) const;
  void operator()(const BlitLineDesc* desc) const;
  void operator()(const BlitStreamDesc* desc) const;
  void operator()(const BlitFillDesc* desc) const;

  friend constexpr bool operator==(const BlitOpFn& a, const BlitOpFn& b) {
    if (a.m_kind != b.m_kind) return false;
    switch (a.m_kind) {
      case BlitKind_Buffer: return a.m_buffer == b.m_buffer;
      case BlitKind_Line: return a.m_line == b.m_line;
      case BlitKind_Stream: return a.m_stream == b.m_stream;
      case BlitKind_FillRect: return a.m_fill == b.m_fill;
      default: return true;
    }
  }

 private:
  u32 m_kind;
  union {
    BlitBufferFn m_buffer;
    BlitLineFn m_line;
    BlitStreamFn m_stream;
    BlitFillFn m_fill;
  };
};

// A registry record, and the query a user fills for FindBlitOp.
struct BlitOpDesc {
  u32 m_srcFormat = 0;     // RSBFormat of the source; in a record 0 (BlitSrc_Any) matches every source
  u32 m_dstFormat = 0;     // RSBFormat of the destination
  u32 m_colorKeyMode = 0;  // BlitColorKey
  u32 m_alphaTest = 0;     // 0 or 1
  u32 m_blendMode = 0;     // BlitBlend
  u32 m_kind = 0;          // BlitKind
  BlitOpFn m_op;           // in a query, the lookup's output
  const char* m_name = nullptr;  // the operation's name, for diagnostics (static text)
};

// A table row naming the operation after its function.
#define SV_BLIT_OP(srcFormat, dstFormat, colorKeyMode, alphaTest, blendMode, kind, fn) \
  BlitOpDesc { (srcFormat), (dstFormat), (colorKeyMode), (alphaTest), (blendMode), (kind), BlitOpFn(&fn), #fn }

constexpr u32 ClassId_CBlitUtil = StringToKey("CBlitUtil");
static_assert(ClassId_CBlitUtil == 0x4AE1222B);

// The registry of blit operations: records in registration order. Filled once
// at graphics start-up, read by lookups afterwards; UI thread only, unlocked.
class CBlitUtil : public CClass {
 public:
  // The registry; created empty on first use. Null only when it cannot be
  // allocated. This is the one access point to the registry.
  static CBlitUtil* GetInstance();
  // Deletes the registry with all its records; the next GetInstance makes a new one.
  static void DestroyInstance();

  ~CBlitUtil() override;
  CBlitUtil(const CBlitUtil&) = delete;
  CBlitUtil& operator=(const CBlitUtil&) = delete;

  // Appends a record (m_op must be set and of the record's kind).
  bool Register(const BlitOpDesc& record);
  // First record in registration order matching the query: source equal or
  // the record's 0; destination equal; colour key equal, or the record's 1
  // (either) with the query's 0; alpha test, blend and kind equal. Fills the
  // query's m_op and m_name; on no match both become null and false is returned.
  bool Find(BlitOpDesc* query) const;

  // Enumeration in registration order.
  u32 GetCount() const { return static_cast<u32>(m_records.size()); }
  const BlitOpDesc* GetAt(u32 index) const { return index < m_records.size() ? &m_records[index] : nullptr; }

  // Removes every record.
  void Clear() { m_records.clear(); }

 private:
  CBlitUtil() : CClass(ClassId_CBlitUtil) {}
  std::vector<BlitOpDesc> m_records;
};

// Appends a record to the registry (assertions "util" without a registry, "op"
// for a null operation or one whose kind is not `kind`,
// "util->m_lastBlitOpDesc" when the record cannot be stored). The same key
// may be registered more than once; only the first can ever be found.
bool RegisterBlitOp(u32 srcFormat, u32 dstFormat, u32 colorKeyMode, u32 alphaTest, u32 blendMode, u32 kind,
                    BlitOpFn op, const char* name = nullptr);
bool RegisterBlitOp(const BlitOpDesc& record);
// Registers the rows of a table in order; returns how many were registered.
u32 RegisterBlitOps(const BlitOpDesc* table, u32 count);

// Looks the query up in the registry (assertion "util" without one).
bool FindBlitOp(BlitOpDesc* query);

// Result bits of the clip routines. Users draw when BlitClip_Draw is set.
enum BlitClipResult : u32 {
  BlitClip_Left = 0x01,    // cut at (or crossing) the left edge
  BlitClip_Right = 0x02,
  BlitClip_Top = 0x04,
  BlitClip_Bottom = 0x08,
  BlitClip_Trivial = 0x10,   // with BlitClip_Empty: rejected before any cut
  BlitClip_Draw = 0x20,      // something is left to draw
  BlitClip_Empty = 0x40,     // nothing is left to draw
  BlitClip_StartOutsideLeft = 0x01000000,
  BlitClip_StartOutsideRight = 0x02000000,
  BlitClip_StartOutsideTop = 0x04000000,
  BlitClip_StartOutsideBottom = 0x08000000,
};

// Clips the destination rectangle (x, y, width, height) of a direct blit to
// the clip rectangle and moves the source offset (srcX, srcY) by what is cut,
// taking the mirroring into account (with flipH a cut at the right moves the
// source start, a cut at the left does not; likewise flipV). The outputs are
// written only when something is left to draw.
u32 ClipBlitRect(i32* x, i32* y, i32 clipX, i32 clipY, i32 clipW, i32 clipH, i32* srcX, i32* srcY, i32* width,
                 i32* height, u8 flipH, u8 flipV);

// Clips the line from (x, y) with extent (dx, dy), as a kind-1 operation draws
// it, to the clip rectangle. When the line draws no pixel inside, the result
// is BlitClip_Empty (with BlitClip_Trivial when both end points lie beyond one
// edge) and nothing is written. Otherwise the result is BlitClip_Draw with the
// crossing bits, and the new line starts on the first pixel the old one drew
// inside, draws as many pixels as it drew inside, keeps to its path within one
// step, and has every pixel inside the clip rectangle. Computed in 64 bits.
u32 ClipLine(i32* x, i32* y, i32 clipX, i32 clipY, i32 clipW, i32 clipH, i32* dx, i32* dy);
