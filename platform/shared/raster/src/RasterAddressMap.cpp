/*
 * Gives host memory blocks, one per role, addresses in a 32-bit space, so that code working with
 * such addresses can reach them. Map places a block by first fit, keeping kRegionGuard bytes
 * between regions and aligning each span to kRegionAlign. Translate turns an address back into a
 * host pointer after checking bounds and write permission, and the Read and Write accessors go
 * through it. A returned address of 0 means failure or no mapping.
 */
#include "RasterAddressMap.h"

#include <cstring>

#include "Debug.h"

namespace {

// Rounds up to a multiple of align; RoundUp(5, 4) gives 8.
u64 RoundUp(u64 v, u64 align) { return (v + align - 1) / align * align; }

}  // namespace

u32 RasterAddressMap::FindFreeSpan(u32 span, u32 exceptRole) const {
  // First fit: try the start of the space and the end (plus guard) of every
  // mapped region, keep the lowest candidate that collides with nothing.
  u64 best = 0;
  bool found = false;
  // The pass with c equal to RasterRegion_Count tries kFirstAddress itself, and every other pass
  // tries the end of a mapped region.
  for (u32 c = 0; c <= RasterRegion_Count; ++c) {
    u64 candidate = kFirstAddress;
    if (c < RasterRegion_Count) {
      const Region& r = m_regions[c];
      if (r.host == nullptr || c == exceptRole) continue;
      candidate = RoundUp(static_cast<u64>(r.base) + r.span + kRegionGuard, kRegionAlign);
    }
    // A candidate whose span would run past kLastAddress is dropped.
    if (candidate + span > kLastAddress) continue;
    // Once a fit is known, only lower candidates are tested, so the result is the lowest free
    // start.
    if (found && candidate >= best) continue;
    bool clash = false;
    for (u32 i = 0; i < RasterRegion_Count && !clash; ++i) {
      const Region& r = m_regions[i];
      if (r.host == nullptr || i == exceptRole) continue;
      const u64 lo = r.base;
      const u64 hi = static_cast<u64>(r.base) + r.span + kRegionGuard;
      // The new span plus its own guard must not meet [lo, hi).
      if (candidate < hi && candidate + span + kRegionGuard > lo) clash = true;
    }
    if (!clash) {
      best = candidate;
      found = true;
    }
  }
  // A return of 0 tells Map that nothing fits.
  return found ? static_cast<u32>(best) : 0;
}

u32 RasterAddressMap::Map(u32 role, void* host, u32 size, bool writable) {
  ASSERT(role < RasterRegion_Count);
  if (role >= RasterRegion_Count) return 0;
  if (host == nullptr || size == 0) {
    Unmap(role);
    return 0;
  }
  Region& r = m_regions[role];
  // The reserved span is the size rounded up to kRegionAlign, while r.size keeps the exact size
  // that Translate checks against, so the padding cannot be reached.
  const u64 span64 = RoundUp(size, kRegionAlign);
  if (span64 > static_cast<u64>(kLastAddress - kFirstAddress)) {
    Unmap(role);
    return 0;
  }
  const u32 span = static_cast<u32>(span64);
  u32 base = 0;
  // Re-mapping a role with a span no larger than before keeps its base, so addresses already
  // handed out stay valid. The reservation stays at the old, larger span.
  if (r.host != nullptr && span <= r.span) {
    base = r.base;  // the role keeps its addresses
  } else {
    // Passing the role as exceptRole keeps its own old region from blocking the new placement.
    base = FindFreeSpan(span, role);
    // On failure the role is unmapped, so its previous mapping is lost as well.
    if (base == 0) {
      Unmap(role);
      return 0;
    }
    r.span = span;
  }
  r.host = static_cast<u8*>(host);
  r.base = base;
  r.size = size;
  r.writable = writable;
  return base;
}

void RasterAddressMap::Unmap(u32 role) {
  if (role >= RasterRegion_Count) return;
  m_regions[role] = Region();
}

void RasterAddressMap::Reset() {
  for (u32 i = 0; i < RasterRegion_Count; ++i) m_regions[i] = Region();
  m_lastHit = 0;
}

u8* RasterAddressMap::Translate(u32 address, u32 bytes, bool write) const {
  // A length of 0 is checked as one byte.
  if (bytes == 0) bytes = 1;
  auto inside = [&](const Region& r) -> u8* {
    if (r.host == nullptr || address < r.base) return nullptr;
    const u64 offset = static_cast<u64>(address) - r.base;
    // The access must end inside the exact size, and writes also need a writable region.
    if (offset + bytes > r.size) return nullptr;
    if (write && !r.writable) return nullptr;
    return r.host + offset;
  };
  // The region that matched last time is tried first, and the hit is remembered for the next call.
  if (m_lastHit < RasterRegion_Count) {
    if (u8* p = inside(m_regions[m_lastHit])) return p;
  }
  for (u32 i = 0; i < RasterRegion_Count; ++i) {
    if (u8* p = inside(m_regions[i])) {
      m_lastHit = i;
      return p;
    }
  }
  return nullptr;
}

u32 RasterAddressMap::AddressOf(const void* host) const {
  if (host == nullptr) return 0;
  const uptr p = reinterpret_cast<uptr>(host);
  for (u32 i = 0; i < RasterRegion_Count; ++i) {
    const Region& r = m_regions[i];
    if (r.host == nullptr) continue;
    const uptr lo = reinterpret_cast<uptr>(r.host);
    // p - lo may equal r.size, so a pointer one past the end of a region still gets an address.
    if (p >= lo && p - lo <= r.size) return r.base + static_cast<u32>(p - lo);
  }
  return 0;
}

bool RasterAddressMap::Read8(u32 address, u32* out) const {
  const u8* p = Translate(address, 1, false);
  *out = p != nullptr ? *p : 0;
  return p != nullptr;
}

bool RasterAddressMap::Read16(u32 address, u32* out) const {
  const u8* p = Translate(address, 2, false);
  if (p == nullptr) {
    *out = 0;
    return false;
  }
  u16 v;
  std::memcpy(&v, p, 2);
  *out = v;
  return true;
}

bool RasterAddressMap::Read32(u32 address, u32* out) const {
  const u8* p = Translate(address, 4, false);
  if (p == nullptr) {
    *out = 0;
    return false;
  }
  std::memcpy(out, p, 4);
  return true;
}

bool RasterAddressMap::Write8(u32 address, u32 value) {
  u8* p = Translate(address, 1, true);
  if (p == nullptr) return false;
  *p = static_cast<u8>(value);
  return true;
}

bool RasterAddressMap::Write16(u32 address, u32 value) {
  u8* p = Translate(address, 2, true);
  if (p == nullptr) return false;
  const u16 v = static_cast<u16>(value);
  std::memcpy(p, &v, 2);
  return true;
}

bool RasterAddressMap::Write32(u32 address, u32 value) {
  u8* p = Translate(address, 4, true);
  if (p == nullptr) return false;
  std::memcpy(p, &value, 4);
  return true;
}
