#pragma once
// The bitmap manager of the software rasteriser's context: a table of bitmap
// slots (format, size, palette, mip levels) plus the rasteriser's work
// buffers. AddBitmap allocates a pixel block for a size and format and hands
// out the index of the slot that records it; the rasteriser addresses slot k
// as GetSlot(k) and draws into its level 0.
//
// The table has room for kMaxSlots slots; adding a bitmap while every slot
// holds one is refused (-1).
#include "SvTypes.h"

// One slot record. A slot whose pixel block is null is free.
struct BitmapSlot {
  static constexpr u32 kMaxLevels = 10;

  // How the levels are laid out.
  enum LevelKind : u32 {
    LevelKind_Single = 0,   // one level
    LevelKind_Reduced = 1,  // level 0 followed by reduced levels
    LevelKind_Second = 2,   // the second layout
  };

  // An empty slot: every field 0, every pointer null.
  BitmapSlot();

  u32 m_format;                  // RSBFormat; bits 0-4 the bytes per pixel
  u16 m_flags;
  u32 m_width;                   // a 16-bit value
  u32 m_height;                  // a 16-bit value
  const u32* m_pPalette;         // a8r8g8b8 entries of a palette bitmap, or null
  u32 m_levelKind;               // LevelKind
  u32 m_levelCount;
  u8* m_pPixels;                 // the pixel block AddBitmap made: level 0
  u8* m_pLevels[kMaxLevels - 1]; // pixel pointers of levels 1 and up

  u8* GetPixels() const { return m_pPixels; }
  bool IsFree() const { return m_pPixels == nullptr; }
};

class TBitmapManager {
 public:
  static constexpr u32 kMaxSlots = 1;
  static constexpr u32 kWorkBuffers = 3;
  // Largest width or height AddBitmap accepts.
  static constexpr u32 kMaxDimension = 4096;

  // Allocates, constructs and resets a manager; null when there is no memory.
  static TBitmapManager* Create();
  // Frees the work buffers and the pixels of every slot; the manager object
  // itself stays (it can be used again or deleted).
  static void Release(TBitmapManager* manager);

  TBitmapManager();
  // Releases what the manager holds.
  ~TBitmapManager();
  TBitmapManager(const TBitmapManager&) = delete;
  TBitmapManager& operator=(const TBitmapManager&) = delete;

  // Slots empty, count 0, work buffers empty, both indexes -1, counter 0.
  void Reset();

  // Allocates width * height * (format & 31) zeroed bytes and records them in
  // a slot: the last free slot below the count, else the next one. The slot
  // gets the format, the flags, the size, no palette, a single level. Returns
  // the slot index; -1 when the size is 0 or above kMaxDimension, the table is
  // full, or the memory cannot be had (nothing is recorded then).
  i32 AddBitmap(u32 width, u32 height, u32 format, u16 flags);
  // Frees the slot's pixels and marks it free (every level pointer null,
  // level count 0). Negative and out-of-range slots are ignored.
  void FreeBitmap(i32 slot);

  u32 GetCount() const { return m_count; }
  // The slot record, null for an index outside the table.
  BitmapSlot* GetSlot(i32 slot);
  const BitmapSlot* GetSlot(i32 slot) const;

  // Slot getters; 0 (null) for an index outside the table.
  u32 GetSlotFormat(i32 slot) const;
  u16 GetSlotFlags(i32 slot) const;
  u32 GetSlotWidth(i32 slot) const;
  u32 GetSlotHeight(i32 slot) const;
  u32 GetSlotLevelKind(i32 slot) const;
  u32 GetSlotLevelCount(i32 slot) const;
  u8* GetSlotLevel(i32 slot, u32 level) const;

  u32 m_count;                     // slots in use (the highest used index + 1)
  BitmapSlot m_slots[kMaxSlots];
  // The rasteriser's work buffers: heap blocks (std::malloc / std::realloc)
  // with their sizes, empty at reset; Release frees them with std::free.
  void* m_pWork[kWorkBuffers];
  u32 m_workBytes[kWorkBuffers];
  i32 m_index[2];                  // -1 at reset
  u32 m_counter;                   // 0 at reset

 private:
  void FreeAll();
};
