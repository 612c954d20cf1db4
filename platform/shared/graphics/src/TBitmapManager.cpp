/*
 * Manages a fixed array of bitmap slots, each owning a zero-filled pixel block allocated with
 * new[], plus a set of work buffers released with std::free. AddBitmap reuses the highest-index
 * free slot below the count or takes the next one. FreeBitmap releases a slot's pixels without
 * lowering the count, so the count falls back only through Reset. The slot accessors check the
 * index against the array size and return 0 or null outside it.
 */
#include "TBitmapManager.h"

#include <cstdlib>
#include <new>

BitmapSlot::BitmapSlot()
    : m_format(0),
      m_flags(0),
      m_width(0),
      m_height(0),
      m_pPalette(nullptr),
      m_levelKind(0),
      m_levelCount(0),
      m_pPixels(nullptr),
      m_pLevels{} {}

TBitmapManager* TBitmapManager::Create() {
  TBitmapManager* manager = new (std::nothrow) TBitmapManager();
  return manager;
}

// Frees the work buffers and every slot's pixels; the manager object itself is not deleted here.
void TBitmapManager::Release(TBitmapManager* manager) {
  if (manager != nullptr) manager->FreeAll();
}

TBitmapManager::TBitmapManager() : m_count(0), m_pWork{}, m_workBytes{}, m_index{-1, -1}, m_counter(0) { Reset(); }

TBitmapManager::~TBitmapManager() { FreeAll(); }

void TBitmapManager::FreeAll() {
  for (u32 i = 0; i < kWorkBuffers; ++i) {
    std::free(m_pWork[i]);
    m_pWork[i] = nullptr;
    m_workBytes[i] = 0;
  }
  for (u32 i = 0; i < kMaxSlots; ++i) FreeBitmap(static_cast<i32>(i));
}

// Frees everything before overwriting the slots with defaults, so no pixel block is lost when its
// pointer is cleared.
void TBitmapManager::Reset() {
  FreeAll();
  for (u32 i = 0; i < kMaxSlots; ++i) m_slots[i] = BitmapSlot();
  m_count = 0;
  m_index[0] = -1;
  m_index[1] = -1;
  m_counter = 0;
}

i32 TBitmapManager::AddBitmap(u32 width, u32 height, u32 format, u16 flags) {
  // The low five bits of the format give the bytes per pixel. A 16 by 8 bitmap whose format has
  // low bits of 4 allocates 16 * 8 * 4 = 512 bytes.
  const u32 bytesPerPixel = format & 31;
  if (width == 0 || height == 0 || bytesPerPixel == 0) return -1;
  if (width > kMaxDimension || height > kMaxDimension) return -1;

  // The last free slot below the count, else the next one.
  i32 slot = -1;
  // Scanning down from count - 1 finds the highest free slot: with a count of 5 and slots 1 and 3
  // free, slot 3 is chosen.
  for (i32 i = static_cast<i32>(m_count) - 1; i >= 0; --i) {
    if (m_slots[i].IsFree()) {
      slot = i;
      break;
    }
  }
  if (slot < 0) {
    if (m_count >= kMaxSlots) return -1;
    slot = static_cast<i32>(m_count);
  }

  const size_t bytes = static_cast<size_t>(width) * height * bytesPerPixel;
  u8* pixels = new (std::nothrow) u8[bytes]();
  if (pixels == nullptr) return -1;

  BitmapSlot& s = m_slots[slot];
  s = BitmapSlot();
  s.m_format = format;
  s.m_flags = flags;
  s.m_width = width & 0xFFFF;
  s.m_height = height & 0xFFFF;
  s.m_pPalette = nullptr;
  s.m_levelKind = BitmapSlot::LevelKind_Single;
  s.m_levelCount = 1;
  s.m_pPixels = pixels;
  // Only a slot at the count extends it; reusing a lower slot leaves the count as it is.
  if (static_cast<u32>(slot) >= m_count) m_count = static_cast<u32>(slot) + 1;
  return slot;
}

// Out-of-range indexes are ignored. A slot that was never filled holds a null pointer, and
// delete[] of null does nothing. Format, flags and size stay as they were.
void TBitmapManager::FreeBitmap(i32 slot) {
  BitmapSlot* s = GetSlot(slot);
  if (s == nullptr) return;
  delete[] s->m_pPixels;
  s->m_pPixels = nullptr;
  // Reduced levels lie in the freed block: none of them stays reachable.
  for (u8*& level : s->m_pLevels) level = nullptr;
  s->m_levelCount = 0;
}

BitmapSlot* TBitmapManager::GetSlot(i32 slot) {
  return slot >= 0 && static_cast<u32>(slot) < kMaxSlots ? &m_slots[slot] : nullptr;
}

const BitmapSlot* TBitmapManager::GetSlot(i32 slot) const {
  return slot >= 0 && static_cast<u32>(slot) < kMaxSlots ? &m_slots[slot] : nullptr;
}

u32 TBitmapManager::GetSlotFormat(i32 slot) const {
  const BitmapSlot* s = GetSlot(slot);
  return s != nullptr ? s->m_format : 0;
}

u16 TBitmapManager::GetSlotFlags(i32 slot) const {
  const BitmapSlot* s = GetSlot(slot);
  return s != nullptr ? s->m_flags : 0;
}

u32 TBitmapManager::GetSlotWidth(i32 slot) const {
  const BitmapSlot* s = GetSlot(slot);
  return s != nullptr ? s->m_width : 0;
}

u32 TBitmapManager::GetSlotHeight(i32 slot) const {
  const BitmapSlot* s = GetSlot(slot);
  return s != nullptr ? s->m_height : 0;
}

u32 TBitmapManager::GetSlotLevelKind(i32 slot) const {
  const BitmapSlot* s = GetSlot(slot);
  return s != nullptr ? s->m_levelKind : 0;
}

u32 TBitmapManager::GetSlotLevelCount(i32 slot) const {
  const BitmapSlot* s = GetSlot(slot);
  return s != nullptr ? s->m_levelCount : 0;
}

u8* TBitmapManager::GetSlotLevel(i32 slot, u32 level) const {
  const BitmapSlot* s = GetSlot(slot);
  if (s == nullptr || level >= BitmapSlot::kMaxLevels) return nullptr;
  // Level 0 is the main pixel block; a level n above 0 is read from m_pLevels[n - 1].
  return level == 0 ? s->m_pPixels : s->m_pLevels[level - 1];
}
