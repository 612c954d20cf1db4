#include "RasterSlotLine.h"

#include <cstring>

#include "RSBFormat.h"
#include "TBitmapManager.h"

namespace {

__extension__ typedef __int128 i128;

u32 Clamp255(u32 v) { return v > 255 ? 255 : v; }

void Put16(u8* out, u32 v) {
  const u16 w = static_cast<u16>(v);
  std::memcpy(out, &w, 2);
}

void Put32(u8* out, u32 v) { std::memcpy(out, &v, 4); }

}  // namespace

u32 PackSlotPixel(u32 format, u32 a, u32 r, u32 g, u32 b, u8 out[16]) {
  a = Clamp255(a);
  r = Clamp255(r);
  g = Clamp255(g);
  b = Clamp255(b);
  switch (format) {
    case RSBFormat_A8R8G8B8:
      Put32(out, a << 24 | r << 16 | g << 8 | b);
      return 4;
    case RSBFormat_X14R6G6B6:
      Put32(out, (r >> 2) << 12 | (g >> 2) << 6 | (b >> 2));
      return 4;
    case RSBFormat_R8G8B8:
      out[0] = static_cast<u8>(r);
      out[1] = static_cast<u8>(g);
      out[2] = static_cast<u8>(b);
      return 3;
    case RSBFormat_R5G6B5:
      Put16(out, (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
      return 2;
    case RSBFormat_A1R5G5B5:
      Put16(out, (a & 0x80) << 8 | (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3);
      return 2;
    case RSBFormat_A4R4G4B4:
      Put16(out, (a & 0xF0) << 8 | (r & 0xF0) << 4 | (g & 0xF0) | b >> 4);
      return 2;
    case RSBFormat_R4G4B4:
      Put16(out, (r & 0xF0) << 4 | (g & 0xF0) | b >> 4);
      return 2;
    case RSBFormat_A8L8:
      Put16(out, g << 8 | b);
      return 2;
    case RSBFormat_L8:
    case RSBFormat_A8:
    case RSBFormat_I8:
      out[0] = static_cast<u8>(r);
      return 1;
    case RSBFormat_ARGB_fixed:
      Put32(out, a);
      Put32(out + 4, r);
      Put32(out + 8, g);
      Put32(out + 12, b);
      return 16;
    case RSBFormat_Z32:
      Put32(out, r << 8);
      return 4;
    default:
      return 0;
  }
}

void DrawSlotLine(TBitmapManager* mgr, u32 slot, i32 x0, i32 y0, i32 x1, i32 y1, u32 a, u32 r, u32 g, u32 b) {
  if (mgr == nullptr || slot >= TBitmapManager::kMaxSlots) return;
  const BitmapSlot* record = mgr->GetSlot(static_cast<i32>(slot));
  if (record == nullptr || record->IsFree() || record->m_width == 0 || record->m_height == 0) return;
  u8 pixel[16];
  const u32 bytes = PackSlotPixel(record->m_format, a, r, g, b, pixel);
  // The packed size must be the slot's pixel size, or the rows would not
  // line up with the block the slot was made with.
  if (bytes == 0 || bytes != (record->m_format & 31)) return;
  u8* const pixels = record->GetPixels();
  const i64 width = record->m_width;
  const i64 height = record->m_height;

  // Bresenham on the major axis M and the minor axis m. After k steps the
  // point is (M0 + sM k, m0 + sm c_k) with c_k = floor((2 am k + aM) / (2 aM)),
  // so the walk can start at the first step whose major coordinate lies in
  // the slot and end at the last one.
  const i64 dx = static_cast<i64>(x1) - x0;
  const i64 dy = static_cast<i64>(y1) - y0;
  const i64 ax = dx < 0 ? -dx : dx;
  const i64 ay = dy < 0 ? -dy : dy;
  const bool xMajor = ay <= ax;
  const i64 aM = xMajor ? ax : ay;
  const i64 am = xMajor ? ay : ax;
  const i64 sM = xMajor ? (dx > 0) - (dx < 0) : (dy > 0) - (dy < 0);
  const i64 sm = xMajor ? (dy > 0) - (dy < 0) : (dx > 0) - (dx < 0);
  const i64 M0 = xMajor ? x0 : y0;
  const i64 m0 = xMajor ? y0 : x0;
  const i64 sizeM = xMajor ? width : height;
  const i64 sizem = xMajor ? height : width;

  auto plot = [&](i64 major, i64 minor) {
    if (minor < 0 || minor >= sizem) return;
    const i64 x = xMajor ? major : minor;
    const i64 y = xMajor ? minor : major;
    std::memcpy(pixels + static_cast<uptr>(x + width * y) * bytes, pixel, bytes);
  };

  if (aM == 0) {
    if (M0 >= 0 && M0 < sizeM) plot(M0, m0);
    return;
  }
  i64 kLo, kHi;
  if (sM > 0) {
    kLo = M0 < 0 ? -M0 : 0;
    kHi = sizeM - 1 - M0;
  } else {
    kLo = M0 > sizeM - 1 ? M0 - (sizeM - 1) : 0;
    kHi = M0;
  }
  if (kHi > aM) kHi = aM;
  if (kLo > kHi) return;

  const i128 c = (static_cast<i128>(2 * am) * kLo + aM) / (2 * aM);
  i64 e = static_cast<i64>(static_cast<i128>(2 * am) * (kLo + 1) - aM - static_cast<i128>(2 * aM) * c);
  i64 major = M0 + sM * kLo;
  i64 minor = m0 + sm * static_cast<i64>(c);
  for (i64 k = kLo; k <= kHi; ++k) {
    plot(major, minor);
    if (e >= 0) {
      e -= 2 * aM;
      minor += sm;
    }
    major += sM;
    e += 2 * am;
  }
}
