// The sprite engine's records: readers of the stored database and archetype
// layouts, the bit set, the resource stream and the square transforms.
#include "SG_Defines.h"

#include <cstring>
#include <new>

#include "CApp.h"
#include "CBinary.h"
#include "CInputStream.h"
#include "CRenderSurface.h"
#include "CResource.h"
#include "CResourceBinary.h"
#include "CResourceManager.h"
#include "Debug.h"

// ---- square transforms -------------------------------------------------------

namespace SquareTransform {

// Merges the presenter's transform p with a sprite's own transform s into one three-bit transform.
// When s transposes, p's FlipVertical bit is moved up one place and its FlipHorizontal bit down
// one place before the XOR, so p's flips are expressed in the transposed image's axes. Without
// transposition the result is simply s XOR p. The final mask keeps the result within the eight
// transforms.
u8 Combine(u8 p, u8 s) {
  u8 pp = p;
  if (IsTransposing(s)) {
    pp = static_cast<u8>((p & Transpose) | ((p & FlipVertical) << 1) | ((p & FlipHorizontal) >> 1));
  }
  return static_cast<u8>((s ^ pp) & 7);
}

// Maps a rectangle given relative to an origin through transform t. Each flip mirrors the
// rectangle about the origin's axis: x 3 with w 5 (spanning 3..8) becomes x -8 (spanning -8..-3).
// Flips are applied before the transpose, which then swaps both the coordinates and the sizes.
void ApplyToRect(u8 t, i32& x, i32& y, i32& w, i32& h) {
  if (t & FlipHorizontal) x = -(x + w);
  if (t & FlipVertical) y = -(y + h);
  if (t & Transpose) {
    i32 tmp = x;
    x = y;
    y = tmp;
    tmp = w;
    w = h;
    h = tmp;
  }
}

}  // namespace SquareTransform

// ---- SG_BitSet ---------------------------------------------------------------

SG_BitSet::SG_BitSet() : m_byteSize(0), m_pBytes(nullptr), m_logicalCapacity(0), m_setCount(0) {}

// Delegates to the default constructor first, so the Free inside Allocate sees a null pointer and
// zero counts.
SG_BitSet::SG_BitSet(u32 bits) : SG_BitSet() { Allocate(bits); }

SG_BitSet::~SG_BitSet() { Free(); }

// Leaves the set with no storage and no bits. It may be called repeatedly because the pointer is
// reset after the delete.
void SG_BitSet::Free() {
  delete[] m_pBytes;
  m_pBytes = nullptr;
  m_byteSize = 0;
  m_logicalCapacity = 0;
  m_setCount = 0;
}

bool SG_BitSet::Allocate(u32 bits) {
  // Bytes held before are freed: a set re-allocated never leaks.
  Free();
  // Rounds up to whole bytes in 64 bits, so a count near the u32 limit cannot wrap: 9 bits take 2
  // bytes, and 0 bits take none and leave the pointer null. The new bytes are zeroed, so every bit
  // starts clear and the set count stays 0.
  const u32 bytes = static_cast<u32>((static_cast<u64>(bits) + 7) / 8);
  if (bytes > 0) {
    m_pBytes = new (std::nothrow) u8[bytes]();
    if (m_pBytes == nullptr) return false;
  }
  m_byteSize = bytes;
  m_logicalCapacity = bits;
  return true;
}

// Replaces the contents with bits read from the stream. Returns false for a null stream, a failed
// allocation or a short read.
bool SG_BitSet::Read(u32 bits, CInputStream* stream) {
  if (stream == nullptr || !Allocate(bits)) return false;
  if (m_byteSize > 0) stream->Read(m_pBytes, m_byteSize);
  if (stream->GetFail()) {
    // The bytes were zero-filled by the failed read: no set bits.
    std::memset(m_pBytes, 0, m_byteSize);
    m_setCount = 0;
    return false;
  }
  u32 count = 0;
  // Counts only the first bits positions. Padding bits in the last byte are stored but not
  // counted, and Test never reports them because it refuses any index at or past the capacity.
  for (u32 i = 0; i < bits; ++i) {
    if ((m_pBytes[i >> 3] >> (i & 7)) & 1) ++count;
  }
  m_setCount = count;
  return true;
}

// Keeps m_setCount equal to the number of set bits. Writing the value a bit already has changes
// nothing, so setting a bit twice counts it once.
void SG_BitSet::Set(u32 index, bool value) {
  ASSERT_TEXT(index < m_logicalCapacity, "index < m_logicalCapacity");
  if (index >= m_logicalCapacity) return;
  u8& byte = m_pBytes[index >> 3];
  const u8 mask = static_cast<u8>(1u << (index & 7));
  const bool was = (byte & mask) != 0;
  if (value == was) return;
  if (value) {
    byte = static_cast<u8>(byte | mask);
    ++m_setCount;
  } else {
    byte = static_cast<u8>(byte & ~mask);
    --m_setCount;
  }
}

// An index past the capacity reads as clear instead of touching memory outside the bytes.
bool SG_BitSet::Test(u32 index) const {
  if (index >= m_logicalCapacity) return false;
  return ((m_pBytes[index >> 3] >> (index & 7)) & 1) != 0;
}

// ---- SG_ResourceStream ---------------------------------------------------------

SG_ResourceStream::SG_ResourceStream(u32 handle) : m_handle(handle), m_acquired(false) {
  // Opens the stream over the byte block of the binary resource found under handle. Any failure
  // leaves the stream closed with its fail flag set, so callers need only test GetFail.
  bool opened = false;
  CResourceManager* manager = CApp::GetResourceManager();
  if (manager != nullptr) {
    CResource* resource = nullptr;
    const i32 result = manager->GetResourceByHandle(handle, &resource);
    // The acquisition is recorded whenever a resource came back, whatever its kind, so the
    // destructor releases exactly what this constructor took.
    m_acquired = resource != nullptr;
    // Only a binary resource holds a byte block; any other kind under this
    // handle is treated as missing.
    if (result != ResourceResult_Failed && resource != nullptr &&
        resource->GetClassId() == ClassId_CResourceBinary) {
      const CBinary* binary = static_cast<const CBinary*>(resource->GetObject());
      if (binary != nullptr && binary->GetData() != nullptr && binary->GetSize() > 0) {
        opened = Open(binary->GetData(), binary->GetSize());
      }
    }
  }
  if (!opened) {
    Close();
    m_fail = true;
  }
}

// Closes the stream first, because it reads from the resource's block, and only then releases the
// resource.
SG_ResourceStream::~SG_ResourceStream() {
  Close();
  if (m_acquired) {
    if (CResourceManager* manager = CApp::GetResourceManager()) manager->ReleaseResourceByHandle(m_handle);
  }
}

// ---- strings -----------------------------------------------------------------------

char* SG_ReadString(CInputStream* stream) {
  // Reads a 16-bit length with byte swapping forced on, then that many bytes. Returns them as a
  // new[] zero-terminated string that the caller must delete[], or null on any failure. The
  // caller's byte-swap setting is restored before anything else can fail.
  if (stream == nullptr) return nullptr;
  const bool order = stream->GetByteSwap();
  stream->SetByteSwap(true);
  const u16 length = stream->ReadUInt16();
  stream->SetByteSwap(order);
  if (stream->GetFail()) return nullptr;
  // The length is checked against what remains before allocating, so a damaged length never
  // allocates a buffer the stream cannot fill.
  if (stream->Available() < length) {
    stream->Skip(length);  // sets the fail flag
    return nullptr;
  }
  char* text = new (std::nothrow) char[static_cast<u32>(length) + 1];
  if (text == nullptr) return nullptr;
  if (length > 0) stream->Read(text, length);
  // The terminator is written even for length 0, which yields an empty string.
  text[length] = '\0';
  if (stream->GetFail()) {
    delete[] text;
    return nullptr;
  }
  return text;
}

// ---- table helpers ---------------------------------------------------------------

namespace {

// Deletes the records of a pointer table and the table; count 0.
template <typename T, typename N>
void FreeTable(T**& table, N& count) {
  if (table != nullptr) {
    // Slots may be null when reading stopped partway; deleting null does nothing.
    for (u32 i = 0; i < count; ++i) delete table[i];
    delete[] table;
  }
  table = nullptr;
  count = 0;
}

// Reads count records into a NULL-filled table with read(record). On a
// failure (allocation or stream) everything read is freed and the count is 0,
// so a table is either complete or absent.
template <typename T, typename N, typename ReadFn>
bool ReadTable(T**& table, N& count, N storedCount, ReadFn read) {
  FreeTable(table, count);
  if (storedCount == 0) return true;
  // The table is value-initialized to nulls and the count is set before any record exists, so
  // FreeTable can clean up after a failure at any slot.
  table = new (std::nothrow) T*[storedCount]();
  if (table == nullptr) return false;
  count = storedCount;
  for (u32 i = 0; i < storedCount; ++i) {
    T* record = new (std::nothrow) T();
    if (record == nullptr) {
      FreeTable(table, count);
      return false;
    }
    table[i] = record;
    if (!read(record)) {
      FreeTable(table, count);
      return false;
    }
  }
  return true;
}

}  // namespace

// ---- SG_Palette ------------------------------------------------------------------

SG_Palette::SG_Palette() : m_byteSize(0), m_pData(nullptr) {}
// The data block is allocated as 32-bit words.
static void FreePaletteData(u8*& data) {
  // The block must be deleted as the u32 array it was allocated as, not through the u8 pointer.
  delete[] reinterpret_cast<u32*>(data);
  data = nullptr;
}

SG_Palette::~SG_Palette() { FreePaletteData(m_pData); }

bool SG_Palette::Read(CInputStream* stream) {
  FreePaletteData(m_pData);
  m_byteSize = stream->ReadUInt16();
  if (stream->GetFail()) {
    m_byteSize = 0;
    return false;
  }
  if (m_byteSize == 0) return true;
  // Never allocate more than the stream can deliver.
  if (stream->Available() < m_byteSize) {
    stream->Skip(m_byteSize);  // sets the fail flag
    m_byteSize = 0;
    return false;
  }
  // The surface creation reads a given palette as a full table of 256
  // 32-bit entries: the block is aligned for them and zero-padded to that
  // size, so a short stored palette never makes it read past the block.
  u32 words = (static_cast<u32>(m_byteSize) + 3) / 4;
  // Example: a stored size of 10 bytes gives 3 words, which is then raised to
  // kPaletteTableEntries. m_byteSize stays 10 and counts only the stored bytes.
  if (words < kPaletteTableEntries) words = kPaletteTableEntries;
  u32* block = new (std::nothrow) u32[words]();
  if (block == nullptr) {
    m_byteSize = 0;
    return false;
  }
  m_pData = reinterpret_cast<u8*>(block);
  // Only the stored bytes are read; the rest of the block keeps its zeros.
  stream->Read(m_pData, m_byteSize);
  return !stream->GetFail();
}

// ---- SG_ImageHolder ----------------------------------------------------------------

SG_ImageHolder::SG_ImageHolder() : m_imageIndex(0), m_usage(0), m_pSrcImage(nullptr), m_pSrcImageTransposed(nullptr) {}

SG_ImageHolder::~SG_ImageHolder() { FreeImages(); }

// Picks the surface for transform t from the half that matches its transposition, and returns the
// mirroring the blit must add. The two flip bits map to the mirror flags in opposite order for the
// two halves: FlipVertical gives 2 on the plain image but 1 on the transposed one, and
// FlipHorizontal the reverse. The result is null while that half has no image.
ICRenderSurface* SG_ImageHolder::ChooseImage(u8 t, u32* outMirrorFlags) const {
  u32 flags = 0;
  ICRenderSurface* image;
  if (SquareTransform::IsTransposing(t)) {
    image = m_pSrcImageTransposed;
    if (t & SquareTransform::FlipVertical) flags |= 1;
    if (t & SquareTransform::FlipHorizontal) flags |= 2;
  } else {
    image = m_pSrcImage;
    if (t & SquareTransform::FlipVertical) flags |= 2;
    if (t & SquareTransform::FlipHorizontal) flags |= 1;
  }
  if (outMirrorFlags != nullptr) *outMirrorFlags = flags;
  return image;
}

// Takes ownership of image and marks transform t as used, with one bit per transform: t 5 sets bit
// 0x20. The image is kept only if its half (plain or transposed) had none. LoadCharacter passes
// null when the half's image is already there.
void SG_ImageHolder::RecordUse(u8 t, ICRenderSurface* image) {
  t &= 7;
  if (SquareTransform::IsTransposing(t)) {
    if (m_pSrcImageTransposed == nullptr) {
      m_pSrcImageTransposed = image;
      image = nullptr;
    }
  } else if (m_pSrcImage == nullptr) {
    m_pSrcImage = image;
    image = nullptr;
  }
  // An image that was not taken (the half had one already) is not leaked.
  delete image;
  m_usage = static_cast<u8>(m_usage | (1u << t));
}

// Clears t's use bit and deletes the half's image once HalfUsage reports no use left on that half.
// One image therefore serves every transform of the same transposition until its last use goes.
void SG_ImageHolder::ReleaseUse(u8 t) {
  t &= 7;
  m_usage = static_cast<u8>(m_usage & ~(1u << t));
  if (HalfUsage(t) == 0) {
    ICRenderSurface*& image = SquareTransform::IsTransposing(t) ? m_pSrcImageTransposed : m_pSrcImage;
    delete image;
    image = nullptr;
  }
}

// Drops every image and every use bit at once, whichever characters still rely on them.
void SG_ImageHolder::FreeImages() {
  m_usage = 0;
  delete m_pSrcImage;
  m_pSrcImage = nullptr;
  delete m_pSrcImageTransposed;
  m_pSrcImageTransposed = nullptr;
}

// ---- small records ---------------------------------------------------------------------

SG_Tint::SG_Tint() : m_paletteID(-1) {}
SG_Tint::~SG_Tint() {}

// Reads the image index, which is relative to the home's image base handle, and a signed palette
// id where -1 means none.
bool SG_Tint::Read(CInputStream* stream) {
  m_holder.m_imageIndex = stream->ReadUInt16();
  m_paletteID = stream->ReadInt8();
  return !stream->GetFail();
}

SG_ImageSprite::SG_ImageSprite() : m_tintID(0), m_tag(0), m_transform(0) {}
SG_ImageSprite::~SG_ImageSprite() {}

bool SG_ImageSprite::Read(CInputStream* stream) {
  m_tintID = stream->ReadUInt16();
  // Only the three transform bits have a meaning; the rest would index past
  // the eight usage bits.
  m_transform = static_cast<u8>(stream->ReadUInt8() & 7);
  m_tag = stream->ReadUInt8();
  return !stream->GetFail();
}

SG_RectSprite::SG_RectSprite() : m_color(SG_HitAreaColor), m_width(0), m_height(0), m_tag(0) {}
SG_RectSprite::~SG_RectSprite() {}

// Reads nine bytes: color, width, height and a signed tag. SG_Home checks this same size before
// reading the table.
bool SG_RectSprite::Read(CInputStream* stream) {
  m_color = stream->ReadUInt32();
  m_width = stream->ReadUInt16();
  m_height = stream->ReadUInt16();
  m_tag = stream->ReadInt8();
  return !stream->GetFail();
}

// ---- SG_Spritemap ------------------------------------------------------------------------

SG_Spritemap::SG_Spritemap() : m_entryCount(0), m_ppEntries(nullptr) {}
SG_Spritemap::~SG_Spritemap() { FreeTable(m_ppEntries, m_entryCount); }

bool SG_Spritemap::Read(CInputStream* stream) {
  const u16 count = stream->ReadUInt16();
  if (stream->GetFail()) return false;
  // Each entry takes 9 bytes: a count the stream cannot hold is refused
  // before anything is allocated.
  if (static_cast<u64>(count) * 9 > stream->Available()) {
    stream->Skip(static_cast<u32>(count) * 9);
    return false;
  }
  // Field order in each entry: source sprite id, mapped sprite id, mode, then the x and y offsets
  // that go with the mapped sprite.
  return ReadTable(m_ppEntries, m_entryCount, count, [stream](SG_SpritemapEntry* e) {
    e->m_spriteID = stream->ReadUInt16();
    e->m_mappedSpriteID = stream->ReadUInt16();
    e->m_mode = stream->ReadUInt8();
    e->m_dx = stream->ReadInt16();
    e->m_dy = stream->ReadInt16();
    return !stream->GetFail();
  });
}

// Binary search over the entries in their stored order, so the entries must be sorted ascending by
// m_spriteID; with duplicate ids, any one of them may be returned. Example: for ids 2, 5 and 9, a
// search for 9 tests 5 at middle 1, moves low to 2 and finds 9.
const SG_SpritemapEntry* SG_Spritemap::Find(u16 spriteID) const {
  if (m_ppEntries == nullptr || m_entryCount == 0) return nullptr;
  i32 low = 0;
  i32 high = static_cast<i32>(m_entryCount) - 1;
  while (low <= high) {
    const i32 middle = (low + high) / 2;
    const SG_SpritemapEntry* e = m_ppEntries[middle];
    if (e->m_spriteID == spriteID) return e;
    if (spriteID < e->m_spriteID) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return nullptr;
}

// ---- SG_Layer / SG_Frame -------------------------------------------------------------------

SG_Layer::SG_Layer() : m_placementCount(0), m_ppPlacements(nullptr) {}
SG_Layer::~SG_Layer() { FreeTable(m_ppPlacements, m_placementCount); }

// The placement count is one byte, so a layer holds at most 255 placements. Each placement takes
// six bytes: a sprite id and signed x and y.
bool SG_Layer::Read(CInputStream* stream) {
  const u16 count = stream->ReadUInt8();
  if (stream->GetFail()) return false;
  if (static_cast<u32>(count) * 6 > stream->Available()) {
    stream->Skip(static_cast<u32>(count) * 6);
    return false;
  }
  return ReadTable(m_ppPlacements, m_placementCount, count, [stream](SG_Placement* p) {
    p->m_id = stream->ReadUInt16();
    p->m_x = stream->ReadInt16();
    p->m_y = stream->ReadInt16();
    return !stream->GetFail();
  });
}

// ---- SG_Animation -----------------------------------------------------------------------------

SG_Animation::SG_Animation() : transformsSupported(0), m_frameCount(0), m_pFrameIDs(nullptr), m_pDurations(nullptr) {}

SG_Animation::~SG_Animation() {
  delete[] m_pFrameIDs;
  delete[] m_pDurations;
}

// Frees the previous frames first, then builds the new arrays on the side and installs them only
// when every frame has been read. A failure leaves the animation with no frames.
bool SG_Animation::Read(CInputStream* stream) {
  delete[] m_pFrameIDs;
  delete[] m_pDurations;
  m_pFrameIDs = nullptr;
  m_pDurations = nullptr;
  m_frameCount = 0;
  transformsSupported = stream->ReadUInt8();
  const u8 count = stream->ReadUInt8();
  if (stream->GetFail()) return false;
  if (count == 0) return true;
  if (static_cast<u32>(count) * 4 > stream->Available()) {
    stream->Skip(static_cast<u32>(count) * 4);
    return false;
  }
  u16* ids = new (std::nothrow) u16[count]();
  u16* durations = new (std::nothrow) u16[count]();
  if (ids == nullptr || durations == nullptr) {
    delete[] ids;
    delete[] durations;
    return false;
  }
  for (u32 i = 0; i < count; ++i) {
    ids[i] = stream->ReadUInt16();
    // Hundredths of a second to milliseconds, kept in 16 bits.
    durations[i] = static_cast<u16>(static_cast<u32>(stream->ReadUInt16()) * 10);
  }
  if (stream->GetFail()) {
    delete[] ids;
    delete[] durations;
    return false;
  }
  m_pFrameIDs = ids;
  m_pDurations = durations;
  m_frameCount = count;
  return true;
}

// ---- SG_Character ------------------------------------------------------------------------------

SG_Character::SG_Character() : m_loaded(0), m_spritemapID(-1) {}
SG_Character::~SG_Character() {}

// Reads the sprite bit set (spriteCount bits rounded up to bytes), then a signed spritemap id
// where -1 means none; a failed read also leaves -1. m_loaded is cleared, so a freshly read
// character is never treated as loaded.
bool SG_Character::Read(CInputStream* stream, u32 spriteCount) {
  m_loaded = 0;
  const bool bitsOk = m_spriteSet.Read(spriteCount, stream);
  m_spritemapID = stream->ReadInt8();
  if (stream->GetFail()) m_spritemapID = -1;
  return bitsOk && !stream->GetFail();
}

// ---- SG_Archetype --------------------------------------------------------------------------------

SG_Archetype::SG_Archetype()
    : layerCount(0),
      m_ppLayers(nullptr),
      frameCount(0),
      m_ppFrames(nullptr),
      animationCount(0),
      m_ppAnimations(nullptr),
      characterCount(0),
      m_ppCharacters(nullptr) {}

SG_Archetype::~SG_Archetype() {
  FreeTable(m_ppLayers, layerCount);
  FreeTable(m_ppFrames, frameCount);
  FreeTable(m_ppAnimations, animationCount);
  FreeTable(m_ppCharacters, characterCount);
}

namespace {
// Smallest stored size of one record, to refuse counts the stream cannot hold.
constexpr u32 kMinLayerBytes = 1;
constexpr u32 kMinAnimationBytes = 2;
}  // namespace

// A layer's smallest stored form is its one placement-count byte, so a count larger than the bytes
// left is refused. The skip fails the stream, so the later tables are not read either.
bool SG_Archetype::ReadLayers(CInputStream* stream) {
  const u16 count = stream->ReadUInt16();
  if (stream->GetFail() || static_cast<u32>(count) * kMinLayerBytes > stream->Available()) {
    if (!stream->GetFail()) stream->Skip(count);
    FreeTable(m_ppLayers, layerCount);
    return false;
  }
  return ReadTable(m_ppLayers, layerCount, count, [stream](SG_Layer* l) { return l->Read(stream); });
}

// Frames are checked against the same one-byte minimum as layers.
bool SG_Archetype::ReadFrames(CInputStream* stream) {
  const u16 count = stream->ReadUInt16();
  if (stream->GetFail() || static_cast<u32>(count) * kMinLayerBytes > stream->Available()) {
    if (!stream->GetFail()) stream->Skip(count);
    FreeTable(m_ppFrames, frameCount);
    return false;
  }
  return ReadTable(m_ppFrames, frameCount, count, [stream](SG_Frame* f) { return f->Read(stream); });
}

// An animation's smallest stored form is its flags byte plus its frame-count byte.
bool SG_Archetype::ReadAnimations(CInputStream* stream) {
  const u16 count = stream->ReadUInt16();
  if (stream->GetFail() || static_cast<u32>(count) * kMinAnimationBytes > stream->Available()) {
    if (!stream->GetFail()) stream->Skip(static_cast<u32>(count) * kMinAnimationBytes);
    FreeTable(m_ppAnimations, animationCount);
    return false;
  }
  return ReadTable(m_ppAnimations, animationCount, count, [stream](SG_Animation* a) { return a->Read(stream); });
}

bool SG_Archetype::ReadCharacters(CInputStream* stream, u32 spriteCount) {
  const u8 count = stream->ReadUInt8();
  // Bytes per character are the bit set rounded up to bytes plus the spritemap byte: 20 sprites
  // give 3 + 1 = 4. The value is computed in 64 bits so its product with the count cannot wrap.
  const u64 each = (static_cast<u64>(spriteCount) + 7) / 8 + 1;
  if (stream->GetFail() || each * count > stream->Available()) {
    if (!stream->GetFail()) stream->Skip(static_cast<u32>(each * count));
    FreeTable(m_ppCharacters, characterCount);
    return false;
  }
  return ReadTable(m_ppCharacters, characterCount, count,
                   [stream, spriteCount](SG_Character* c) { return c->Read(stream, spriteCount); });
}

// Tables are read in their stored order. The && stops at the first failure, which leaves that
// table and every later one empty while the earlier tables stay filled.
bool SG_Archetype::Read(CInputStream* stream, u32 spriteCount) {
  return ReadLayers(stream) && ReadFrames(stream) && ReadAnimations(stream) && ReadCharacters(stream, spriteCount);
}

// The index is asserted, and an out-of-range index returns null.
SG_Layer* SG_Archetype::GetLayer(u32 idx) const {
  ASSERT_TEXT(idx < layerCount, "idx < layerCount");
  return idx < layerCount ? m_ppLayers[idx] : nullptr;
}

SG_Frame* SG_Archetype::GetFrame(u32 idx) const {
  ASSERT_TEXT(idx < frameCount, "idx < frameCount");
  return idx < frameCount ? m_ppFrames[idx] : nullptr;
}

SG_Animation* SG_Archetype::GetAnimation(u32 idx) const {
  ASSERT_TEXT(idx < animationCount, "idx < animationCount");
  return idx < animationCount ? m_ppAnimations[idx] : nullptr;
}

SG_Character* SG_Archetype::GetCharacter(u32 idx) const {
  ASSERT_TEXT(idx < characterCount, "idx < characterCount");
  return idx < characterCount ? m_ppCharacters[idx] : nullptr;
}
