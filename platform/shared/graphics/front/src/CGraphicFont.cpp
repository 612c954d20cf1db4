/*
 * Loads a bitmap font's metrics from a byte block, then measures and draws UTF-16 text by blitting
 * glyph rectangles out of the font's image. Load must run before any lookup, and SetImage before
 * DrawText. The header and record arrays belong to the font and are freed on each reload and on
 * destruction; the image is never freed here. Glyph records are searched by binary search, so the
 * data must list them in ascending code order; control characters only move the pen. FindAdvance
 * is the single lookup that both MeasureText and DrawText rely on.
 */
#include "CGraphicFont.h"

#include <new>

#include "CArrayInputStream.h"
#include "CRect.h"
#include "CRenderSurface.h"
#include "Debug.h"
#include "ICGraphics2d.h"

namespace {

// A pixel position as 16.16 (wrapping like the 16-bit coordinates it feeds).
i32 ToFixed(i64 v) { return static_cast<i32>(static_cast<u32>(v) << 16); }

// Little-endian: the bytes {0x34, 0x12} give 0x1234.
i16 ReadLE16(const u8* p) { return static_cast<i16>(static_cast<u16>(p[0] | (p[1] << 8))); }

// Reads one code list (u16 big-endian byte count, then UTF-8) into codes,
// which holds room for capacity codes and a NUL. Codes the list does not
// give are 0.
void ReadCodeList(CArrayInputStream* stream, char16_t* codes, i32 capacity) {
  // Every slot, NUL included, is zeroed first, so a short or failed read leaves defined codes.
  for (i32 i = 0; i <= capacity; ++i) codes[i] = 0;
  i32 got = stream->ReadUTF(codes, capacity + 1);
  // A negative result counts as nothing read.
  if (got < 0) got = 0;
  for (i32 i = got; i <= capacity; ++i) codes[i] = 0;
}

}  // namespace

// All pointers start null so that FreeMetrics, the destructor and the count getters work on a font
// that was never loaded.
CGraphicFont::CGraphicFont()
    : CFont(ClassId_CGraphicFont),
      m_pImage(nullptr),
      m_pHeaderData(nullptr),
      m_pCharData(nullptr),
      m_pControlCharData(nullptr) {}

CGraphicFont::~CGraphicFont() { FreeMetrics(); }

// Each pointer is nulled after its delete, so the next call (a later Load or the destructor)
// deletes nothing twice.
void CGraphicFont::FreeMetrics() {
  delete m_pHeaderData;
  delete[] m_pCharData;
  delete[] m_pControlCharData;
  m_pHeaderData = nullptr;
  m_pCharData = nullptr;
  m_pControlCharData = nullptr;
}

void CGraphicFont::SetImage(ICRenderSurface* pImage) {
  ASSERT(pImage != NULL);
  m_pImage = pImage;
}

// A negative count in the header counts as none, so a stored 0xFFFF (-1) gives no records.
i32 CGraphicFont::CharCount() const {
  if (m_pHeaderData == nullptr || m_pHeaderData->m_charCount <= 0) return 0;
  return m_pHeaderData->m_charCount;
}

i32 CGraphicFont::ControlCharCount() const {
  if (m_pHeaderData == nullptr || m_pHeaderData->m_controlCharCount <= 0) return 0;
  return m_pHeaderData->m_controlCharCount;
}

// Any earlier metrics are dropped first, so a failed load leaves the font empty rather than half
// old. The header bytes are read in order: three version bytes, two reserved bytes, three signed
// bytes for height above, spacing and extra height, then two little-endian 16-bit counts.
bool CGraphicFont::Load(const u8* pFontMetricsData, const u8* pFontMetricsEnd) {
  ASSERT(pFontMetricsData != NULL);
  FreeMetrics();
  if (pFontMetricsData == nullptr) return false;
  // The header is copied only when the data holds all of it.
  const bool headerPresent = pFontMetricsEnd != nullptr && pFontMetricsEnd >= pFontMetricsData &&
                             static_cast<size_t>(pFontMetricsEnd - pFontMetricsData) >= kGraphicFontHeaderSize;
  ASSERT_TEXT(headerPresent, "pFontMetricsEnd - pFontMetricsData >= sizeof( FontHeader )");
  if (!headerPresent) return false;

  CGraphicFontHeader* header = new (std::nothrow) CGraphicFontHeader();
  if (header == nullptr) return false;
  const u8* p = pFontMetricsData;
  header->m_versionGeneration = p[0];
  header->m_versionMajor = p[1];
  header->m_versionMinor = p[2];
  header->m_reserved[0] = p[3];
  header->m_reserved[1] = p[4];
  header->m_heightAbove = static_cast<i8>(p[5]);
  header->m_spacing = static_cast<i8>(p[6]);
  header->m_heightExtra = static_cast<i8>(p[7]);
  header->m_charCount = ReadLE16(p + 8);
  header->m_controlCharCount = ReadLE16(p + 10);

  const u8 generation = header->m_versionGeneration;
  ASSERT_TEXT(generation == 1 || generation == 2,
              "( m_pHeaderData->m_versionGeneration == 1 ) || ( m_pHeaderData->m_versionGeneration == 2 )");
  ASSERT_TEXT(header->m_versionMajor == 0, "m_pHeaderData->m_versionMajor == 0");
  ASSERT_TEXT(header->m_versionMinor == 0, "m_pHeaderData->m_versionMinor == 0");
  // The record layout is known only for the two generations.
  if (generation != 1 && generation != 2) {
    delete header;
    return false;
  }
  m_pHeaderData = header;

  const i32 charCount = CharCount();
  const i32 controlCount = ControlCharCount();
  // Records start zeroed, so whatever the data does not give reads as 0.
  if (charCount > 0) m_pCharData = new (std::nothrow) CGraphicFontChar[charCount]();
  if (controlCount > 0) m_pControlCharData = new (std::nothrow) CGraphicFontControlChar[controlCount]();
  // One code buffer serves both lists, so it is sized to the larger count.
  const i32 codeCapacity = charCount > controlCount ? charCount : controlCount;
  // Only generation 2 keeps codes in separate UTF-8 lists; generation 1 stores a 16-bit code at
  // the start of each record.
  char16_t* codes = generation == 2 ? new (std::nothrow) char16_t[codeCapacity + 1] : nullptr;
  if ((charCount > 0 && m_pCharData == nullptr) || (controlCount > 0 && m_pControlCharData == nullptr) ||
      (generation == 2 && codes == nullptr)) {
    delete[] codes;
    FreeMetrics();
    return false;
  }

  // headerPresent has already made sure the block holds the whole header, so this subtraction
  // cannot go below zero.
  const u32 bodySize = static_cast<u32>(pFontMetricsEnd - pFontMetricsData) - kGraphicFontHeaderSize;
  CArrayInputStream stream;
  // An empty body leaves every record zeroed.
  if (bodySize > 0 && stream.Open(pFontMetricsData + kGraphicFontHeaderSize, bodySize)) {
    stream.SetByteSwap(false);
    if (generation == 2) ReadCodeList(&stream, codes, codeCapacity);
    // Each glyph record is read in order as code (generation 1 only), x, y, width, height, x
    // offset, y offset, advance and an unused byte.
    for (i32 i = 0; i < charCount; ++i) {
      CGraphicFontChar* rec = &m_pCharData[i];
      rec->m_code = generation == 1 ? static_cast<u16>(stream.ReadInt16()) : static_cast<u16>(codes[i]);
      rec->m_x = stream.ReadInt16();
      rec->m_y = stream.ReadInt16();
      rec->m_width = stream.ReadInt8();
      rec->m_height = stream.ReadInt8();
      rec->m_xOffset = stream.ReadInt8();
      rec->m_yOffset = stream.ReadInt8();
      rec->m_advance = stream.ReadInt8();
      rec->m_unused = stream.ReadInt8();
    }
    // The control-character code list comes after the glyph records and overwrites the glyph codes
    // in the shared buffer.
    if (generation == 2) ReadCodeList(&stream, codes, codeCapacity);
    for (i32 i = 0; i < controlCount; ++i) {
      CGraphicFontControlChar* rec = &m_pControlCharData[i];
      rec->m_code = generation == 1 ? static_cast<u16>(stream.ReadInt16()) : static_cast<u16>(codes[i]);
      rec->m_unused = stream.ReadInt8();
      rec->m_advance = stream.ReadInt8();
    }
    stream.Close();
  }
  delete[] codes;
  return true;
}

// The line height is the height above plus the extra height; 10 and 2 give 12.
i32 CGraphicFont::GetHeight() const {
  ASSERT(m_pHeaderData != NULL);
  if (m_pHeaderData == nullptr) return 0;
  return m_pHeaderData->m_heightAbove + m_pHeaderData->m_heightExtra;
}

i32 CGraphicFont::GetHeightExtra() const {
  ASSERT(m_pHeaderData != NULL);
  if (m_pHeaderData == nullptr) return 0;
  return m_pHeaderData->m_heightExtra;
}

// A binary search over the records, which needs them sorted by ascending code. With duplicate
// codes, any one of them may be returned.
const CGraphicFontChar* CGraphicFont::FindChar(char16_t c) const {
  ASSERT(m_pHeaderData != NULL);
  const i32 count = CharCount();
  if (count <= 0) return nullptr;
  ASSERT(m_pCharData != NULL);
  if (m_pCharData == nullptr) return nullptr;
  i32 lo = 0;
  i32 hi = count - 1;
  while (lo <= hi) {
    const i32 mid = lo + (hi - lo) / 2;
    const u16 code = m_pCharData[mid].m_code;
    if (code == c) return &m_pCharData[mid];
    if (code < c) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return nullptr;
}

// A linear scan in which the first record with a matching code wins.
const CGraphicFontControlChar* CGraphicFont::FindControlChar(char16_t c) const {
  ASSERT(m_pHeaderData != NULL);
  const i32 count = ControlCharCount();
  if (count <= 0) return nullptr;
  ASSERT(m_pControlCharData != NULL);
  if (m_pControlCharData == nullptr) return nullptr;
  for (i32 i = 0; i < count; ++i) {
    if (m_pControlCharData[i].m_code == c) return &m_pControlCharData[i];
  }
  return nullptr;
}

// Control characters are checked first, so a code found in both lists acts as a control: true,
// glyph null, the control's advance. A code found in neither returns false with advance 0.
bool CGraphicFont::FindAdvance(char16_t c, i32* advance, const CGraphicFontChar** glyph) const {
  *glyph = nullptr;
  if (const CGraphicFontControlChar* control = FindControlChar(c)) {
    *advance = control->m_advance;
    return true;
  }
  *glyph = FindChar(c);
  *advance = *glyph != nullptr ? (*glyph)->m_advance : 0;
  return *glyph != nullptr;
}

// This is the bare advance, without the font's spacing; a character the font lacks gives 0.
i32 CGraphicFont::GetCharAdvance(char16_t c) const {
  i32 advance = 0;
  const CGraphicFontChar* glyph = nullptr;
  FindAdvance(c, &advance, &glyph);
  return advance;
}

// A negative length means the text runs to its NUL, and a negative limit means no width limit.
// count receives the number of characters consumed, missing ones included.
i32 CGraphicFont::MeasureText(const char16_t* pwszText, i32 length, i32 limit, i32* count) const {
  ASSERT(m_pHeaderData != NULL);
  ASSERT(pwszText != NULL);
  if (count != nullptr) *count = 0;
  if (m_pHeaderData == nullptr || pwszText == nullptr) return 0;
  const i64 spacing = Spacing();
  i64 pen = 0;
  i32 n = 0;
  bool moved = false;
  for (i32 i = 0; length < 0 ? pwszText[i] != 0 : i < length; ++i) {
    i32 advance = 0;
    const CGraphicFontChar* glyph = nullptr;
    // A character the font lacks is drawn as nothing and does not move the
    // pen, so it takes no room either.
    if (!FindAdvance(pwszText[i], &advance, &glyph)) {
      ++n;
      continue;
    }
    const i64 a = advance;
    const i64 step = a + spacing;
    // A character fits only when both its advance and its advance plus spacing fit the room left;
    // the max covers negative spacing. With limit 20, spacing 1 and advances of 6, steps of 7
    // reach pen 14, the third step needs 7 against 6 left and stops, so the result is 13 with
    // count 2.
    if (limit >= 0 && (a > step ? a : step) > limit - pen) break;
    pen += step;
    ++n;
    moved = true;
  }
  // The spacing after the last character is not part of the text's width.
  if (moved) pen -= spacing;
  if (count != nullptr) *count = n;
  // The i64 pen is clamped into the i32 range.
  if (pen > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (pen < -0x7FFFFFFF) return -0x7FFFFFFF;
  return static_cast<i32>(pen);
}

// The pen runs from x, and each glyph is drawn at x + pen + its x offset, y + its y offset. A
// negative clipWidth or clipHeight means no clipping on that axis.
void CGraphicFont::DrawText(const char16_t* pwszText, i32 length, i32 x, i32 y, i32 clipWidth,
                            i32 clipHeight) const {
  ASSERT(m_pHeaderData != NULL);
  ASSERT(pwszText != NULL);
  ASSERT(m_pImage != NULL);
  if (m_pHeaderData == nullptr || pwszText == nullptr || m_pImage == nullptr) return;
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (g2d == nullptr) return;
  const i64 spacing = Spacing();
  i64 pen = 0;
  for (i32 i = 0; length < 0 ? pwszText[i] != 0 : i < length; ++i) {
    i32 advance = 0;
    const CGraphicFontChar* ch = nullptr;
    if (!FindAdvance(pwszText[i], &advance, &ch)) continue;  // not in the font: nothing drawn, the pen stays
    if (ch == nullptr) {  // a control character only moves the pen
      pen += spacing + advance;
      continue;
    }
    i64 w = ch->m_width;
    i64 h = ch->m_height;
    if (clipWidth >= 0) {
      // Clipping trims only the right and bottom of a glyph, since its source origin stays fixed.
      // With clipWidth 10, pen 8, x offset 0 and width 5, only 2 columns are drawn.
      const i64 room = clipWidth - pen - ch->m_xOffset;
      if (room < w) w = room;
      if (w < 0) w = 0;
    }
    if (clipHeight >= 0) {
      const i64 room = static_cast<i64>(clipHeight) - ch->m_yOffset;
      if (room < h) h = room;
      if (h < 0) h = 0;
    }
    // A glyph clipped to nothing costs no blit; it still moves the pen.
    if (w > 0 && h > 0) {
      const CRect glyph = {ch->m_x, ch->m_y, static_cast<i16>(w), static_cast<i16>(h)};
      g2d->PushTransform();
      g2d->Translate(ToFixed(x + pen + ch->m_xOffset), ToFixed(static_cast<i64>(y) + ch->m_yOffset));
      g2d->Blit(m_pImage, 0, &glyph);
      g2d->PopTransform();
    }
    pen += spacing + ch->m_advance;
  }
}
