#pragma once
// The sprite engine's stored data and the records that hold it in memory.
//
// The sprite database (one archive resource, named by key 0 of the keyset
// resource RES_SPRITE_KEYSET) holds palettes, tints, image sprites,
// rectangle sprites and spritemaps; each archetype is a resource of its own
// (key 1 + archetype id) with layers, frames, animations and characters.
// Everything stored is little-endian, packed, without headers:
//
//   database:  u8 paletteCount, paletteCount x SG_Palette, u16 (unused),
//              u16 tintCount, tintCount x SG_Tint (3 bytes),
//              u16 imagespriteCount, x SG_ImageSprite (4 bytes),
//              u16 rectspriteCount, x SG_RectSprite (9 bytes),
//              u8 spritemapCount, x SG_Spritemap, u8 archetypeCount
//   archetype: u16 layerCount, layers, u16 frameCount, frames,
//              u16 animationCount, animations, u8 characterCount, characters
//
// Stored data is untrusted: every reader stops at the end of its stream
// (the stream's sticky fail flag) and allocates no more than its count
// says; ids read from the data are checked where they are used.
//
// Sprite ids: 0 .. imagespriteCount - 1 are image sprites, the next
// rectspriteCount ids rectangle sprites.
#include "CArrayInputStream.h"
#include "SvTypes.h"

class CInputStream;
class ICRenderSurface;

// The keyset resource: key 0 the database handle, key 1 the archetype base,
// key 2 the image base.
constexpr u32 RES_SPRITE_KEYSET = 0x05000246;

// A rectangle sprite of this colour is a hit area: never drawn.
constexpr u32 SG_HitAreaColor = 0xFFFFFFFF;

// Square transforms: 3-bit codes over a sprite's own axes. Bit 0 flips
// vertically (y -> -(y + h)), bit 1 flips horizontally (x -> -(x + w)),
// bit 2 transposes (x/y and w/h swap) after the flips.
namespace SquareTransform {
constexpr u8 FlipVertical = 1;
constexpr u8 FlipHorizontal = 2;
constexpr u8 Transpose = 4;
constexpr u8 Count = 8;

// Codes 4..7 draw from a transposed copy of the source image.
constexpr bool IsTransposing(u32 t) { return (t & Transpose) != 0; }
// Bit t of a transform bit field; false for t >= 8.
constexpr bool BitFieldContainsTransform(u32 bits, u32 t) { return t < Count && ((bits >> t) & 1u) != 0; }
// The transform an image sprite of own transform s is drawn with under the
// presenter transform p: s XOR p', p' being p with bits 0 and 1 exchanged
// when s is transposing.
u8 Combine(u8 p, u8 s);
// Moves and flips a sprite rectangle by t (flips first, then the transpose).
void ApplyToRect(u8 t, i32& x, i32& y, i32& w, i32& h);
}  // namespace SquareTransform

// Number of bits among the set, one bit per image sprite (character sprite
// sets, the load queue's pending images). Bit i is bit (i mod 8) of byte
// (i div 8), as stored.
class SG_BitSet {
 public:
  SG_BitSet();
  explicit SG_BitSet(u32 bits);
  virtual ~SG_BitSet();
  SG_BitSet(const SG_BitSet&) = delete;
  SG_BitSet& operator=(const SG_BitSet&) = delete;

  // (bits + 7) / 8 new zero-filled bytes; capacity = bits. Frees what was
  // held before. False when the bytes cannot be had (the set is then empty).
  bool Allocate(u32 bits);
  // Allocate, then the bytes raw from the stream; the set count counts the
  // set bits among the first `bits` bits (the rest of the last byte is
  // ignored). False when the stream failed or the allocation did.
  bool Read(u32 bits, CInputStream* stream);
  // Asserts "index < m_logicalCapacity" (and writes nothing beyond it).
  void Set(u32 index, bool value);
  // False for an index at or beyond the capacity.
  bool Test(u32 index) const;
  u32 GetCapacity() const { return m_logicalCapacity; }
  u32 GetSetCount() const { return m_setCount; }
  u32 GetClearCount() const { return m_logicalCapacity - m_setCount; }
  u32 GetByteSize() const { return m_byteSize; }
  const u8* GetBytes() const { return m_pBytes; }

 private:
  void Free();
  u32 m_byteSize;
  u8* m_pBytes;
  u32 m_logicalCapacity;
  u32 m_setCount;
};

// An input stream over one archive resource (a binary resource of the
// application's resource manager). The caller checks GetFail() right after
// construction: a missing resource leaves the stream failed. Destruction
// gives the resource back.
class SG_ResourceStream : public CArrayInputStream {
 public:
  explicit SG_ResourceStream(u32 handle);
  ~SG_ResourceStream() override;
  u32 GetHandle() const { return m_handle; }

 private:
  u32 m_handle;
  bool m_acquired;
};

// A stored string: a u16 length read big-endian whatever the stream's order
// (which is restored afterwards), then that many bytes. Returns a new[]
// block of length + 1 bytes ending in NUL, owned by the caller; NULL when
// the stream cannot deliver them (nothing is allocated then).
char* SG_ReadString(CInputStream* stream);

// ---- database records ------------------------------------------------------

// Entries a surface reads from a palette it is given.
constexpr u32 kPaletteTableEntries = 256;

struct SG_Palette {
  SG_Palette();
  virtual ~SG_Palette();
  SG_Palette(const SG_Palette&) = delete;
  SG_Palette& operator=(const SG_Palette&) = delete;
  // u16 size, then size bytes (none for size 0).
  bool Read(CInputStream* stream);

  u16 m_byteSize;
  // Owned; NULL when the size is 0. Always at least kPaletteTableEntries
  // 32-bit words (zero-padded) and word-aligned.
  u8* m_pData;
};

// The decoded source images of one tint: the plain copy serves transforms
// 0..3, the transposed copy transforms 4..7.
struct SG_ImageHolder {
  SG_ImageHolder();
  virtual ~SG_ImageHolder();
  SG_ImageHolder(const SG_ImageHolder&) = delete;
  SG_ImageHolder& operator=(const SG_ImageHolder&) = delete;

  // The image and blit mirror flags (1 horizontal, 2 vertical) that draw the
  // combined transform t. The image may be NULL (that half is not loaded).
  ICRenderSurface* ChooseImage(u8 t, u32* outMirrorFlags) const;
  // Takes image (when it is not NULL and the half of t has none) and sets
  // usage bit t.
  void RecordUse(u8 t, ICRenderSurface* image);
  // Usage bits of the half (0..3 or 4..7) that t belongs to.
  u8 HalfUsage(u8 t) const { return static_cast<u8>(m_usage & (SquareTransform::IsTransposing(t) ? 0xF0 : 0x0F)); }
  // Clears usage bit t; deletes the half's image when no bit of it remains.
  void ReleaseUse(u8 t);
  // Clears every usage bit and deletes both images.
  void FreeImages();

  u16 m_imageIndex;
  u8 m_usage;
  ICRenderSurface* m_pSrcImage;
  ICRenderSurface* m_pSrcImageTransposed;
};

struct SG_Tint {
  SG_Tint();
  virtual ~SG_Tint();
  // u16 image index, s8 paletteID.
  bool Read(CInputStream* stream);

  SG_ImageHolder m_holder;
  i8 m_paletteID;  // -1 none
};

struct SG_ImageSprite {
  SG_ImageSprite();
  virtual ~SG_ImageSprite();
  // u16 tintID, u8 transform, u8 tag.
  bool Read(CInputStream* stream);

  u16 m_tintID;
  u8 m_tag;
  u8 m_transform;  // 0..7 (higher stored bits are masked off when read)
};

struct SG_RectSprite {
  SG_RectSprite();
  virtual ~SG_RectSprite();
  // u32 colour, u16 width, u16 height, s8 tag.
  bool Read(CInputStream* stream);
  bool IsHitArea() const { return m_color == SG_HitAreaColor; }

  u32 m_color;  // 0xAARRGGBB
  u16 m_width;
  u16 m_height;
  i8 m_tag;
};

// Spritemap modes: 0 replaces the key sprite, 1 adds the mapped sprite over
// it, any other value adds it under it.
enum : u32 {
  SG_SpritemapMode_Replace = 0,
  SG_SpritemapMode_Over = 1,
};

struct SG_SpritemapEntry {
  u16 m_spriteID;        // the key
  u16 m_mappedSpriteID;
  u32 m_mode;
  i16 m_dx;
  i16 m_dy;
};

struct SG_Spritemap {
  SG_Spritemap();
  virtual ~SG_Spritemap();
  SG_Spritemap(const SG_Spritemap&) = delete;
  SG_Spritemap& operator=(const SG_Spritemap&) = delete;
  // u16 count, then count x {u16 key, u16 mapped, u8 mode, i16 dx, i16 dy}.
  bool Read(CInputStream* stream);
  // Binary search by key (entries are stored sorted); NULL when absent.
  const SG_SpritemapEntry* Find(u16 spriteID) const;

  u16 m_entryCount;
  SG_SpritemapEntry** m_ppEntries;  // owned array of owned entries
};

// ---- archetype records -----------------------------------------------------

// A sprite in a layer, or a layer in a frame.
struct SG_Placement {
  u16 m_id;
  i16 m_x;
  i16 m_y;
};

struct SG_Layer {
  SG_Layer();
  virtual ~SG_Layer();
  SG_Layer(const SG_Layer&) = delete;
  SG_Layer& operator=(const SG_Layer&) = delete;
  // u8 count, then count x {u16 id, i16 x, i16 y}.
  bool Read(CInputStream* stream);
  // NULL when idx >= m_placementCount.
  const SG_Placement* GetPlacement(u32 idx) const { return idx < m_placementCount ? m_ppPlacements[idx] : nullptr; }

  u16 m_placementCount;
  SG_Placement** m_ppPlacements;  // sprite ids (layer) or layer ids (frame)
};

// A frame places layers (its placements name layer ids).
struct SG_Frame : public SG_Layer {};

struct SG_Animation {
  SG_Animation();
  virtual ~SG_Animation();
  SG_Animation(const SG_Animation&) = delete;
  SG_Animation& operator=(const SG_Animation&) = delete;
  // u8 transformsSupported, u8 count, count x {u16 frame id, u16 duration
  // in 1/100 s}; durations are kept in ms (x 10, truncated to 16 bits).
  bool Read(CInputStream* stream);

  u8 transformsSupported;
  u8 m_frameCount;
  u16* m_pFrameIDs;    // owned, m_frameCount items
  u16* m_pDurations;   // owned, milliseconds, parallel to m_pFrameIDs
};

struct SG_Character {
  SG_Character();
  virtual ~SG_Character();
  // Loaded flag 0; the sprite set of spriteCount bits; s8 spritemapID.
  bool Read(CInputStream* stream, u32 spriteCount);

  SG_BitSet m_spriteSet;
  u8 m_loaded;
  i8 m_spritemapID;  // -1 none
};

struct SG_Archetype {
  SG_Archetype();
  virtual ~SG_Archetype();
  SG_Archetype(const SG_Archetype&) = delete;
  SG_Archetype& operator=(const SG_Archetype&) = delete;

  // Each: the count, a NULL-filled pointer table, each record in turn.
  bool ReadLayers(CInputStream* stream);
  bool ReadFrames(CInputStream* stream);
  bool ReadAnimations(CInputStream* stream);
  bool ReadCharacters(CInputStream* stream, u32 spriteCount);
  // All four in order; false as soon as one fails.
  bool Read(CInputStream* stream, u32 spriteCount);

  // Assert "idx < layerCount" (etc.) and give NULL for a bad index.
  SG_Layer* GetLayer(u32 idx) const;
  SG_Frame* GetFrame(u32 idx) const;
  SG_Animation* GetAnimation(u32 idx) const;
  SG_Character* GetCharacter(u32 idx) const;
  u16 GetLayerCount() const { return layerCount; }
  u16 GetFrameCount() const { return frameCount; }
  u16 GetAnimationCount() const { return animationCount; }
  u8 GetCharacterCount() const { return characterCount; }

  u16 layerCount;
  SG_Layer** m_ppLayers;
  u16 frameCount;
  SG_Frame** m_ppFrames;
  u16 animationCount;
  SG_Animation** m_ppAnimations;
  u8 characterCount;
  SG_Character** m_ppCharacters;
};
