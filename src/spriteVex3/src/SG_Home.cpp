// SG_Home: the sprite database, the archetypes, the source images of the
// tints, the time-sliced load queue and the draw state.
#include "SG_Home.h"

#include <new>

#include "CApp.h"
#include "CBigFileReader.h"
#include "CDrawUtil.h"
#include "CInputStream.h"
#include "CMathFixed.h"
#include "CRegistry.h"
#include "CRegistryElement.h"
#include "CRenderSurface.h"
#include "CResource.h"
#include "CResourceKeyList.h"
#include "CResourceKeyset.h"
#include "CResourceManager.h"
#include "Debug.h"
#include "ICGraphics2d.h"
#include "ICGraphicsResource.h"
#include "RenderSurfaceDesc.h"

namespace {

// Deletes the records of a pointer table and the table; count 0.
template <typename T, typename N>
void FreeTable(T**& table, N& count) {
  if (table != nullptr) {
    for (u32 i = 0; i < count; ++i) delete table[i];
    delete[] table;
  }
  table = nullptr;
  count = 0;
}

// Reads a table of storedCount records (each at least minBytes long) from
// the stream. A count the stream cannot hold, a failed allocation or a
// failed record leaves the table absent with count 0.
template <typename T, typename N, typename ReadFn>
void ReadDatabaseTable(CInputStream* stream, T**& table, N& count, N storedCount, u32 minBytes, ReadFn read) {
  FreeTable(table, count);
  // Once the stream has failed, no later table is read. A refused count skips past the end, which
  // fails the stream, so every table after it stays empty as well.
  if (storedCount == 0 || stream->GetFail()) return;
  if (static_cast<u64>(storedCount) * minBytes > stream->Available()) {
    stream->Skip(static_cast<u32>(static_cast<u64>(storedCount) * minBytes));
    return;
  }
  table = new (std::nothrow) T*[storedCount]();
  if (table == nullptr) return;
  count = storedCount;
  for (u32 i = 0; i < storedCount; ++i) {
    T* record = new (std::nothrow) T();
    // Slots after a failure are still null from the value-initialized array, so FreeTable deletes
    // only records that exist.
    table[i] = record;
    if (record == nullptr || !read(record)) {
      FreeTable(table, count);
      return;
    }
  }
}

// Archetype and character ids are stored in one byte, so any value outside 0..255 is refused
// before it is narrowed to u8.
bool InByteRange(i32 id) { return id >= 0 && id < 256; }

}  // namespace

// ---- SG_DrawState --------------------------------------------------------------

SG_DrawState::SG_DrawState()
    : m_originX(0),
      m_originY(0),
      m_hitX(0),
      m_hitY(0),
      m_hitW(0),
      m_hitH(0),
      m_hitResult(-1),
      m_minX(32767),
      m_minY(32767),
      m_maxX(-32768),
      m_maxY(-32768) {
  // m_one and m_two are the buffers that ResolveSprite fills and hands out. The bounds start
  // inverted (min 32767, max -32768), so the first AddBounds sets both ends.
  m_one[0] = {0, 0, 0};
  m_two[0] = {0, 0, 0};
  m_two[1] = {0, 0, 0};
}

// Sets the origin added to every blit and fill; the position is narrowed to 16 bits. A null clip
// stores a default CRect.
void SG_DrawState::BeginDraw(i32 x, i32 y, const CRect* clip) {
  m_originX = static_cast<i16>(x);
  m_originY = static_cast<i16>(y);
  if (clip != nullptr) {
    m_clip = *clip;
  } else {
    m_clip = CRect();
  }
}

// Starts a hit test: the result goes back to -1 (no hit), and TestHit replaces it with each sprite
// that overlaps the query.
void SG_DrawState::SetHitQuery(i32 x, i32 y, i32 w, i32 h) {
  m_hitX = static_cast<i16>(x);
  m_hitY = static_cast<i16>(y);
  m_hitW = static_cast<u16>(w);
  m_hitH = static_cast<u16>(h);
  m_hitResult = -1;
}

// Edges are exclusive: a query at x 10 with width 5 covers 10..15 and does not hit a sprite
// starting at x 15, since 10 + 5 > 15 is false. Each overlapping sprite overwrites the result, so
// the last one tested wins; the walk visits sprites back to front, so that is the topmost.
void SG_DrawState::TestHit(i32 x, i32 y, i32 w, i32 h, u16 spriteID) {
  const i32 qx = m_hitX;
  const i32 qy = m_hitY;
  if (qx + static_cast<i32>(m_hitW) > x && qx < x + w && qy + static_cast<i32>(m_hitH) > y && qy < y + h) {
    m_hitResult = static_cast<i16>(spriteID);
  }
}

void SG_DrawState::ResetBounds() {
  m_minX = 32767;
  m_minY = 32767;
  m_maxX = -32768;
  m_maxY = -32768;
}

// Grows the box to cover the rectangle. Values stay relative to the presenter, and GetBounds adds
// the position back.
void SG_DrawState::AddBounds(i32 x, i32 y, i32 w, i32 h) {
  if (x < m_minX) m_minX = static_cast<i16>(x);
  if (x + w > m_maxX) m_maxX = static_cast<i16>(x + w);
  if (y < m_minY) m_minY = static_cast<i16>(y);
  if (y + h > m_maxY) m_maxY = static_cast<i16>(y + h);
}

// Example: bounds spanning -4..12 across and a position x of 100 give out x 96 and w 16.
void SG_DrawState::GetBounds(i16 posX, i16 posY, CRect* out) const {
  if (out == nullptr) return;
  out->x = static_cast<i16>(posX + m_minX);
  out->y = static_cast<i16>(posY + m_minY);
  out->w = static_cast<i16>(m_maxX - m_minX);
  out->h = static_cast<i16>(m_maxY - m_minY);
}

// Draws image at the origin plus x and y. The translation is passed shifted into the upper 16
// bits, and scale is in thousandths: 1000 skips the Scale call, and 1500 scales by one and a half.
// The push and pop leave the caller's transform as it was.
void SG_DrawState::BlitImage(ICRenderSurface* image, u32 mirrorFlags, i32 x, i32 y, u32 scale) {
  ICGraphics2d* g = ICGraphics2d::GetInstance();
  if (g == nullptr || image == nullptr) return;
  g->PushTransform();
  g->Translate(static_cast<i32>(static_cast<u32>(m_originX + x) << 16), static_cast<i32>(static_cast<u32>(m_originY + y) << 16));
  if (scale != 1000) {
    const i32 s = CMathFixed::Div(static_cast<i32>(scale), 1000);
    g->Scale(s, s);
  }
  g->Blit(image, mirrorFlags, nullptr);
  g->PopTransform();
}

// The top byte of the stored color is forced to 0xFF before filling, so every rect is drawn with
// that byte full.
void SG_DrawState::FillRect(i32 x, i32 y, i32 w, i32 h, u32 color) {
  CRect r;
  r.x = static_cast<i16>(m_originX + x);
  r.y = static_cast<i16>(m_originY + y);
  r.w = static_cast<i16>(w);
  r.h = static_cast<i16>(h);
  FillRectS16(&r, color | 0xFF000000u);
}

// ---- SG_LoadQueue --------------------------------------------------------------

SG_LoadQueue::SG_LoadQueue()
    : m_pOwner(nullptr),
      m_queueState(SG_QueueState_IDLE),
      m_pPending(nullptr),
      m_cursor(0),
      m_spriteCount(0),
      m_runFailed(false) {}

SG_LoadQueue::~SG_LoadQueue() { delete m_pPending; }

// Binds the queue to its home and to the sprite count that sizes the pending set, then resets the
// queue.
void SG_LoadQueue::Init(SG_Home* owner, u16 imagespriteCount) {
  m_pOwner = owner;
  m_spriteCount = imagespriteCount;
  Cancel();
}

// Empties the queue and ends any run without reporting it. The cursor is set to the sprite count,
// which ImagePass takes as the signal to start its next pass from index 0.
void SG_LoadQueue::Cancel() {
  m_queueState = SG_QueueState_IDLE;
  m_runFailed = false;
  delete m_pPending;
  m_pPending = nullptr;
  HasPendingSet();  // when memory is short now, the next run tries again
  archetypeVector.RemoveAll();
  characterVector.RemoveAll();
  m_cursor = m_spriteCount;
}

// Returns whether a pending set with one bit per image sprite exists, and makes one if needed.
bool SG_LoadQueue::HasPendingSet() {
  if (m_pPending != nullptr && m_pPending->GetCapacity() == m_spriteCount) return true;
  // Only a set that could not be made (no pass is under way then) is
  // replaced: it holds no pending bit.
  delete m_pPending;
  m_pPending = new (std::nothrow) SG_BitSet();
  if (m_pPending != nullptr && m_pPending->Allocate(m_spriteCount)) return true;
  delete m_pPending;
  m_pPending = nullptr;
  return false;
}

// Pairs are kept in two parallel vectors, with one entry each at the same index; the search is
// linear.
bool SG_LoadQueue::IsQueued(u8 archetypeID, u8 characterID) const {
  const i32 n = archetypeVector.GetCount();
  for (i32 i = 0; i < n; ++i) {
    uptr a = 0;
    uptr c = 0;
    archetypeVector.GetAt(i, &a);
    characterVector.GetAt(i, &c);
    if (a == archetypeID && c == characterID) return true;
  }
  return false;
}

// Refuses a pair that is already queued. A new pair moves an idle queue to QUEUED; a queue already
// queued or processing keeps its state.
bool SG_LoadQueue::Add(u8 archetypeID, u8 characterID) {
  if (IsQueued(archetypeID, characterID)) return false;
  // Both vectors grow together or not at all.
  if (archetypeVector.Add(archetypeID) != VectorOk) return false;
  if (characterVector.Add(characterID) != VectorOk) {
    archetypeVector.RemoveAt(archetypeVector.GetCount() - 1, nullptr);
    return false;
  }
  if (m_queueState == SG_QueueState_IDLE) m_queueState = SG_QueueState_QUEUED;
  return true;
}

// Counts one unit per queued pair plus one per sprite index the image pass still has to scan.
// Example: 3 pairs and 100 image sprites give 103; while processing with the cursor at 40, the
// result is 3 + 60 = 63. A cursor at or past the end means the pass has not started, so every
// sprite counts.
u32 SG_LoadQueue::GetRemainingWork() const {
  switch (m_queueState) {
    case SG_QueueState_QUEUED:
      return GetQueuedCount() + m_spriteCount;
    case SG_QueueState_PROCESSING:
      return GetQueuedCount() + (m_cursor >= m_spriteCount ? m_spriteCount : static_cast<u32>(m_spriteCount - m_cursor));
    default:
      return 0;
  }
}

// Does one slice of work and returns true while more remains, so callers pump it until it returns
// false. Each call takes at most one queued pair, and the image pass runs for up to budgetMs only
// once no pairs are left. *ok is false when this call failed something, and on the final call also
// when any earlier call of the run did. A zero budget does nothing and reports failure.
bool SG_LoadQueue::Process(u32 budgetMs, bool* ok) {
  bool dummy = true;
  if (ok == nullptr) ok = &dummy;
  *ok = true;
  if (budgetMs == 0) {
    *ok = false;
    return false;
  }
  if (m_queueState == SG_QueueState_IDLE) return false;
  if (m_pOwner == nullptr || !HasPendingSet()) {
    // Nothing can be loaded without the pending set (memory ran out when it
    // was made): the run ends here and the queue is never left processing,
    // so it takes calls again. Queued pairs stay for a later run.
    m_queueState = archetypeVector.GetCount() > 0 ? SG_QueueState_QUEUED : SG_QueueState_IDLE;
    m_runFailed = false;
    *ok = false;
    return false;
  }
  // A run starts here, so the failures of an earlier run are forgotten.
  if (m_queueState == SG_QueueState_QUEUED) {
    m_queueState = SG_QueueState_PROCESSING;
    m_runFailed = false;
  }
  ASSERT_TEXT(m_queueState == SG_QueueState_PROCESSING, "m_queueState == SG_QueueState_PROCESSING");
  ASSERT_TEXT(archetypeVector.GetCount() == characterVector.GetCount(),
              "archetypeVector.Size() == characterVector.Size()");

  if (archetypeVector.GetCount() > 0 && characterVector.GetCount() > 0) {
    // The last queued pair first.
    uptr a = 0;
    uptr c = 0;
    archetypeVector.RemoveAt(archetypeVector.GetCount() - 1, &a);
    characterVector.RemoveAt(characterVector.GetCount() - 1, &c);
    // LoadPair marks the character's missing images in the pending set, which the image pass reads
    // once the pairs run out.
    if (!m_pOwner->LoadPair(static_cast<u8>(a), static_cast<u8>(c))) {
      // The pair is dropped and reported; the queue goes on with the rest,
      // so callers that pump until false always leave it idle.
      m_runFailed = true;
      *ok = false;
    }
    if (archetypeVector.GetCount() > 0) return true;
    // With no pending images, the run ends in the same call as its last pair.
    if (m_pPending->GetSetCount() == 0) return Finish(ok);
    return true;
  }

  if (ImagePass(budgetMs, ok)) return true;
  return Finish(ok);
}

// Always returns false, the signal that the run is over, and folds the run's failures into *ok.
bool SG_LoadQueue::Finish(bool* ok) {
  m_queueState = SG_QueueState_IDLE;
  if (m_runFailed) *ok = false;
  m_runFailed = false;
  return false;
}

// Scans image-sprite indices from the cursor. For each pending sprite it makes the source image
// when the tint's half has none, or only records the use when it has one. Returns true when the
// budget runs out with indices left, keeping the cursor for the next call, and false when the scan
// reaches the end. The budget is checked before each index but elapsed starts at 0, so every call
// handles at least one index.
bool SG_LoadQueue::ImagePass(u32 budgetMs, bool* ok) {
  ASSERT_TEXT(m_queueState == SG_QueueState_PROCESSING, "IsQueueBeingProcessed()");
  // A cursor left at the end by Cancel or by a finished pass starts a new pass at 0.
  if (m_cursor >= m_spriteCount) m_cursor = 0;
  const u32 start = GetSystemTicks();
  u32 elapsed = 0;
  for (;;) {
    if (m_cursor >= m_spriteCount) return false;
    if (elapsed >= budgetMs) return true;
    if (m_pPending->Test(m_cursor)) {
      const SG_ImageSprite* sprite = m_pOwner->GetImageSprite(m_cursor);
      SG_Tint* tint = sprite != nullptr && sprite->m_tintID < m_pOwner->m_tintCount ? m_pOwner->m_ppTints[sprite->m_tintID]
                                                                                  : nullptr;
      // A sprite whose tint id is out of range has no image to make, so it simply leaves the
      // pending set.
      bool made = true;
      if (tint != nullptr) {
        const u8 t = sprite->m_transform;
        ICRenderSurface* image = nullptr;
        if (tint->m_holder.HalfUsage(t) == 0) {
          image = m_pOwner->CreateSourceImage(tint, t);
          made = image != nullptr;
        }
        if (made) tint->m_holder.RecordUse(t, image);
      }
      if (made) {
        m_pPending->Set(m_cursor, false);
      } else {
        // The sprite stays pending (a later pass retries it), and the pass
        // goes on: one image that cannot be made must not keep the images of
        // the other sprites from loading.
        m_runFailed = true;
        *ok = false;
      }
    }
    // Ticks are read after each index, so one slow image creation can run past the budget.
    elapsed = GetSystemTicks() - start;
    ++m_cursor;
  }
}

// ---- SG_Home: life cycle ---------------------------------------------------------

SG_Home::SG_Home()
    : CSingleton(ClassId_SG_Home),
      m_paletteCount(0),
      m_ppPalettes(nullptr),
      m_tintCount(0),
      m_ppTints(nullptr),
      m_imagespriteCount(0),
      m_ppImageSprites(nullptr),
      m_rectspriteCount(0),
      m_ppRectSprites(nullptr),
      m_spritemapCount(0),
      m_ppSpritemaps(nullptr),
      m_archetypeCount(0),
      m_ppArchetypes(nullptr),
      m_databaseHandle(0),
      m_archetypeBase(0),
      m_imageBase(0) {}

// Frees the tables only when Init ran, and clears the app's cached pointer so GetInstance never
// returns this deleted home.
SG_Home::~SG_Home() {
  if (IsInitialized()) FreeDatabase();
  CApp* app = CApp::GetInstance();
  if (app != nullptr && app->m_pSpriteHome == this) app->m_pSpriteHome = nullptr;
}

// Returns the home cached on the app. Otherwise it gets or creates the singleton and caches it,
// but only once the app's singleton table exists.
SG_Home* SG_Home::GetInstance() {
  CApp* app = CApp::GetInstance();
  if (app != nullptr && app->m_pSpriteHome != nullptr) return app->m_pSpriteHome;
  SG_Home* home = GetOrCreateSingleton<SG_Home>(ClassId_SG_Home);
  if (app != nullptr && CApp::GetSingletonTable() != nullptr) app->m_pSpriteHome = home;
  return home;
}

// Does nothing when already initialized. Reads three handles from the keyset: the database, the
// base for archetypes and the base for images. Archetype n is read from m_archetypeBase + n, and a
// tint's image from m_imageBase + its image index.
void SG_Home::Init() {
  if (IsInitialized()) return;

  m_databaseHandle = 0;
  m_archetypeBase = 0;
  m_imageBase = 0;
  CResourceManager* manager = CApp::GetResourceManager();
  ASSERT_TEXT(manager != nullptr, "pRes");
  if (manager != nullptr) {
    CResource* res = nullptr;
    manager->GetResourceByHandle(RES_SPRITE_KEYSET, &res);
    ASSERT_TEXT(res != nullptr, "pRes");
    if (res != nullptr) {
      if (res->GetClassId() == ClassId_CResourceKeyset) {
        const CResourceKeyList* keys = static_cast<const CResourceKeyList*>(res->GetObject());
        if (keys != nullptr) {
          m_databaseHandle = keys->GetAt(0);
          m_archetypeBase = keys->GetAt(1);
          m_imageBase = keys->GetAt(2);
        }
      }
      manager->ReleaseResourceByHandle(RES_SPRITE_KEYSET);
    }
  }

  SG_ResourceStream* stream = new (std::nothrow) SG_ResourceStream(m_databaseHandle);
  // A missing database leaves every table empty.
  if (stream != nullptr && !stream->GetFail()) {
    // Database layout, each count before its table: palettes (one-byte count), an unused 16-bit
    // value, then tints, image sprites and rect sprites (16-bit counts), then spritemaps and the
    // archetype count (one byte each). The last number in each call is that record's smallest
    // stored size.
    const u8 paletteCount = stream->ReadUInt8();
    ReadDatabaseTable(stream, m_ppPalettes, m_paletteCount, paletteCount, 2,
                      [stream](SG_Palette* r) { return r->Read(stream); });
    stream->ReadUInt16();  // not used
    const u16 tintCount = stream->ReadUInt16();
    ReadDatabaseTable(stream, m_ppTints, m_tintCount, tintCount, 3, [stream](SG_Tint* r) { return r->Read(stream); });
    const u16 imageCount = stream->ReadUInt16();
    ReadDatabaseTable(stream, m_ppImageSprites, m_imagespriteCount, imageCount, 4,
                      [stream](SG_ImageSprite* r) { return r->Read(stream); });
    const u16 rectCount = stream->ReadUInt16();
    ReadDatabaseTable(stream, m_ppRectSprites, m_rectspriteCount, rectCount, 9,
                      [stream](SG_RectSprite* r) { return r->Read(stream); });
    const u8 spritemapCount = stream->ReadUInt8();
    ReadDatabaseTable(stream, m_ppSpritemaps, m_spritemapCount, spritemapCount, 2,
                      [stream](SG_Spritemap* r) { return r->Read(stream); });
    // Only the archetype count is stored here. Each archetype is read on demand by LoadArchetype,
    // into an entry that stays null until then.
    m_archetypeCount = stream->ReadUInt8();
    if (stream->GetFail()) m_archetypeCount = 0;
  }
  // The table exists from now on, even for no archetypes.
  m_ppArchetypes = new (std::nothrow) SG_Archetype*[m_archetypeCount + 1u]();
  // Without the table the count is 0, so every archetype id is refused later.
  if (m_ppArchetypes == nullptr) m_archetypeCount = 0;
  // The pending set gets one bit per image sprite read above, or none if the database was missing.
  m_queue.Init(this, m_imagespriteCount);
  delete stream;
}

// Drops the images and loaded archetypes but keeps the database tables. The queue is cancelled
// first, so no run is left pointing at archetypes that are about to go.
void SG_Home::Shutdown() {
  ASSERT_TEXT(IsInitialized(), "IsInitialized()");
  if (!IsInitialized()) return;
  m_queue.Cancel();
  ASSERT_TEXT(!IsQueueBeingProcessed(), "!IsQueueBeingProcessed()");
  FreeAllImages();
  UnloadAllArchetypes();
}

// Images go before the tints that hold them, and archetypes before their table; the database
// tables are freed last.
void SG_Home::FreeDatabase() {
  ASSERT_TEXT(!IsQueueBeingProcessed(), "!IsQueueBeingProcessed()");
  FreeAllImages();
  UnloadAllArchetypes();
  delete[] m_ppArchetypes;
  m_ppArchetypes = nullptr;
  m_archetypeCount = 0;
  FreeTable(m_ppSpritemaps, m_spritemapCount);
  FreeTable(m_ppPalettes, m_paletteCount);
  FreeTable(m_ppTints, m_tintCount);
  FreeTable(m_ppImageSprites, m_imagespriteCount);
  FreeTable(m_ppRectSprites, m_rectspriteCount);
}

// Clears use bits and images through each image sprite's tint, then through every tint.
void SG_Home::FreeAllImages() {
  for (u32 i = 0; i < m_imagespriteCount; ++i) {
    const SG_ImageSprite* sprite = m_ppImageSprites[i];
    if (sprite != nullptr && sprite->m_tintID < m_tintCount) m_ppTints[sprite->m_tintID]->m_holder.FreeImages();
  }
  // Tints that no image sprite names hold nothing, but make sure.
  for (u32 i = 0; i < m_tintCount; ++i) m_ppTints[i]->m_holder.FreeImages();
}

void SG_Home::UnloadAllArchetypes() {
  if (m_ppArchetypes == nullptr) return;
  for (u32 a = 0; a < m_archetypeCount; ++a) UnloadArchetype(static_cast<u8>(a));
}

// ---- SG_Home: loading --------------------------------------------------------------

bool SG_Home::QueueLoad(i32 archetypeID, i32 characterID) {
  // Queues an archetype-character pair for ProcessQueue. A pair that is already loaded returns
  // true without being queued. An out-of-range id, a running queue or a pair already queued
  // returns false. The character id is checked against the archetype only when the pair loads.
  ASSERT_TEXT(IsInitialized(), "IsInitialized()");
  ASSERT_TEXT(InByteRange(archetypeID), "( archetypeID >= 0 ) && ( archetypeID < 256 )");
  ASSERT_TEXT(archetypeID < m_archetypeCount, "archetypeID < m_archetypeCount");
  ASSERT_TEXT(InByteRange(characterID), "( characterID >= 0 ) && ( characterID < 256 )");
  if (!IsInitialized() || !InByteRange(archetypeID) || archetypeID >= m_archetypeCount || !InByteRange(characterID)) {
    return false;
  }
  if (IsLoaded(archetypeID, characterID)) return true;
  ASSERT_TEXT(!IsQueueBeingProcessed(), "!IsQueueBeingProcessed()");
  if (IsQueueBeingProcessed()) return false;
  return m_queue.Add(static_cast<u8>(archetypeID), static_cast<u8>(characterID));
}

// Passes one slice to the queue. An uninitialized home reports failure and no more work.
bool SG_Home::ProcessQueue(u32 budgetMs, bool* ok) {
  ASSERT_TEXT(IsInitialized(), "IsInitialized()");
  if (!IsInitialized()) {
    if (ok != nullptr) *ok = false;
    return false;
  }
  return m_queue.Process(budgetMs, ok);
}

bool SG_Home::IsQueueBeingProcessed() const {
  ASSERT_TEXT(IsInitialized(), "IsInitialized()");
  return m_queue.GetState() == SG_QueueState_PROCESSING;
}

// True once LoadArchetype has filled the entry.
bool SG_Home::IsLoadedArchetype(i32 archetypeID) const {
  ASSERT_TEXT(IsInitialized(), "IsInitialized()");
  if (!IsInitialized() || archetypeID < 0 || archetypeID >= m_archetypeCount) return false;
  return m_ppArchetypes[archetypeID] != nullptr;
}

// A pair counts as loaded only when its archetype is loaded and the character is marked. The
// archetype must be present before the character can be looked at at all.
bool SG_Home::IsLoaded(i32 archetypeID, i32 characterID) const {
  ASSERT_TEXT(IsInitialized(), "IsInitialized()");
  ASSERT_TEXT(InByteRange(archetypeID), "( archetypeID >= 0 ) && ( archetypeID < 256 )");
  ASSERT_TEXT(InByteRange(characterID), "( characterID >= 0 ) && ( characterID < 256 )");
  if (!InByteRange(characterID) || !IsLoadedArchetype(archetypeID)) return false;
  const SG_Character* c = m_ppArchetypes[archetypeID]->GetCharacter(static_cast<u32>(characterID));
  return c != nullptr && c->m_loaded != 0;
}

// Loads the archetype if needed and marks the character. An archetype loaded only for a character
// it does not have is unloaded again, unless another of its characters is loaded, so a bad
// character id leaves nothing behind.
bool SG_Home::LoadPair(u8 archetypeID, u8 characterID) {
  if (!LoadArchetype(archetypeID)) return false;
  ASSERT_TEXT(IsLoadedArchetype(archetypeID), "IsLoadedArchetype( archetypeID )");
  SG_Archetype* archetype = m_ppArchetypes[archetypeID];
  // A character the archetype does not have cannot be loaded.
  if (characterID >= archetype->characterCount) {
    ASSERT_TEXT(characterID < archetype->characterCount, "idx < characterCount");
    if (!IsAnyCharacterLoaded(archetypeID)) UnloadArchetype(archetypeID);
    return false;
  }
  LoadCharacter(archetypeID, characterID);
  return true;
}

// Decides when an archetype may be freed: it stays while any of its characters is loaded.
bool SG_Home::IsAnyCharacterLoaded(u8 archetypeID) const {
  const SG_Archetype* archetype = m_ppArchetypes[archetypeID];
  if (archetype == nullptr) return false;
  for (u32 c = 0; c < archetype->characterCount; ++c) {
    if (archetype->m_ppCharacters[c]->m_loaded) return true;
  }
  return false;
}

// Checks every index that the render walk later follows without checks. Layer placements must name
// a sprite (ids cover image sprites, then rect sprites), frame placements a layer, and animation
// frames a frame; each character's spritemap id must be -1 or an existing spritemap. Example: with
// 100 image sprites and 20 rect sprites, a placement id of 120 fails.
bool SG_Home::ValidateArchetype(const SG_Archetype* archetype) const {
  const u32 spriteLimit = static_cast<u32>(m_imagespriteCount) + m_rectspriteCount;
  for (u32 i = 0; i < archetype->layerCount; ++i) {
    const SG_Layer* layer = archetype->m_ppLayers[i];
    for (u32 k = 0; k < layer->m_placementCount; ++k) {
      if (layer->m_ppPlacements[k]->m_id >= spriteLimit) return false;
    }
  }
  for (u32 i = 0; i < archetype->frameCount; ++i) {
    const SG_Frame* frame = archetype->m_ppFrames[i];
    for (u32 k = 0; k < frame->m_placementCount; ++k) {
      if (frame->m_ppPlacements[k]->m_id >= archetype->layerCount) return false;
    }
  }
  for (u32 i = 0; i < archetype->animationCount; ++i) {
    const SG_Animation* animation = archetype->m_ppAnimations[i];
    for (u32 k = 0; k < animation->m_frameCount; ++k) {
      if (animation->m_pFrameIDs[k] >= archetype->frameCount) return false;
    }
  }
  for (u32 i = 0; i < archetype->characterCount; ++i) {
    const i32 map = archetype->m_ppCharacters[i]->m_spritemapID;
    if (map != -1 && (map < 0 || map >= m_spritemapCount)) return false;
  }
  return true;
}

// Reads and validates the archetype from its own resource on first use. An entry already present
// returns true without reading.
bool SG_Home::LoadArchetype(u8 archetypeID) {
  if (archetypeID >= m_archetypeCount) return false;
  if (m_ppArchetypes[archetypeID] != nullptr) return true;
  SG_Archetype* archetype = new (std::nothrow) SG_Archetype();
  if (archetype == nullptr) return false;
  SG_ResourceStream* stream = new (std::nothrow) SG_ResourceStream(m_archetypeBase + archetypeID);
  bool good = stream != nullptr && !stream->GetFail();
  if (good) good = archetype->Read(stream, m_imagespriteCount) && ValidateArchetype(archetype);
  delete stream;
  if (!good) {
    // A missing or damaged archetype leaves no entry behind: the next
    // attempt reads it again, and nothing ever walks a half-read one.
    delete archetype;
    return false;
  }
  m_ppArchetypes[archetypeID] = archetype;
  return true;
}

// Marks the character loaded and registers each of its image sprites. A tint whose usage already
// includes the sprite's transform is left alone, so sprites sharing a tint and transform share one
// use.
void SG_Home::LoadCharacter(u8 archetypeID, u8 characterID) {
  SG_Character* character = m_ppArchetypes[archetypeID]->GetCharacter(characterID);
  if (character == nullptr || character->m_loaded) return;
  character->m_loaded = 1;
  SG_BitSet* pending = m_queue.GetPendingSet();
  for (u32 i = 0; i < m_imagespriteCount; ++i) {
    if (!character->m_spriteSet.Test(i)) continue;
    const SG_ImageSprite* sprite = m_ppImageSprites[i];
    if (sprite->m_tintID >= m_tintCount) continue;  // names no tint: nothing to load
    SG_ImageHolder& holder = m_ppTints[sprite->m_tintID]->m_holder;
    const u8 t = sprite->m_transform;
    if (SquareTransform::BitFieldContainsTransform(holder.m_usage, t)) continue;
    if (holder.HalfUsage(t) == 0) {
      // The use is recorded later by ImagePass once the image exists, so a failed creation never
      // leaves a use bit without an image.
      if (pending != nullptr) pending->Set(i, true);
    } else {
      // The half's image already exists, so only the use bit is added; RecordUse receives null and
      // takes nothing.
      holder.RecordUse(t, nullptr);
    }
  }
}

// Unmarks the pair, and frees its archetype once no character of it is loaded. Refused while the
// queue runs, since the image pass works from the same pending set and use bits.
void SG_Home::Unload(i32 archetypeID, i32 characterID) {
  ASSERT_TEXT(IsInitialized(), "IsInitialized()");
  ASSERT_TEXT(InByteRange(archetypeID), "( archetypeID >= 0 ) && ( archetypeID < 256 )");
  ASSERT_TEXT(archetypeID < m_archetypeCount, "archetypeID < m_archetypeCount");
  ASSERT_TEXT(InByteRange(characterID), "( characterID >= 0 ) && ( characterID < 256 )");
  ASSERT_TEXT(!IsQueueBeingProcessed(), "!IsQueueBeingProcessed()");
  if (!IsInitialized() || !InByteRange(archetypeID) || archetypeID >= m_archetypeCount || !InByteRange(characterID) ||
      IsQueueBeingProcessed()) {
    return;
  }
  if (!IsLoaded(archetypeID, characterID)) return;
  UnloadCharacter(static_cast<u8>(archetypeID), static_cast<u8>(characterID));
  if (!IsAnyCharacterLoaded(static_cast<u8>(archetypeID))) UnloadArchetype(static_cast<u8>(archetypeID));
}

// Scans every loaded character of every loaded archetype, so its cost grows with both.
// UnloadCharacter calls it once per image sprite.
bool SG_Home::IsImageSpriteInUse(u32 imagespriteID) const {
  for (u32 a = 0; a < m_archetypeCount; ++a) {
    const SG_Archetype* archetype = m_ppArchetypes[a];
    if (archetype == nullptr) continue;
    for (u32 c = 0; c < archetype->characterCount; ++c) {
      const SG_Character* character = archetype->m_ppCharacters[c];
      if (character->m_loaded && character->m_spriteSet.Test(imagespriteID)) return true;
    }
  }
  return false;
}

bool SG_Home::UnloadCharacter(u8 archetypeID, u8 characterID) {
  ASSERT_TEXT(IsLoadedArchetype(archetypeID), "IsLoadedArchetype( archetypeID )");
  if (!IsLoadedArchetype(archetypeID)) return false;
  SG_Character* character = m_ppArchetypes[archetypeID]->GetCharacter(characterID);
  if (character == nullptr || !character->m_loaded) return false;
  // Cleared before the scan so that IsImageSpriteInUse no longer counts this character.
  character->m_loaded = 0;
  // Uses are kept per (tint, transform): one stays while any image sprite of
  // that tint and transform is used by a loaded character.
  u8* keep = m_tintCount > 0 ? new (std::nothrow) u8[m_tintCount]() : nullptr;
  if (m_tintCount > 0 && keep == nullptr) return true;  // nothing released: safe, images stay
  // With no tints, keep stays null; both loops then skip every index, so it is never read.
  SG_BitSet* pending = m_queue.GetPendingSet();
  for (u32 i = 0; i < m_imagespriteCount; ++i) {
    const SG_ImageSprite* sprite = m_ppImageSprites[i];
    if (sprite->m_tintID >= m_tintCount) continue;
    if (IsImageSpriteInUse(i)) {
      keep[sprite->m_tintID] = static_cast<u8>(keep[sprite->m_tintID] | (1u << sprite->m_transform));
    } else if (pending != nullptr && pending->Test(i)) {
      // An image still waiting for a sprite nobody uses any more is dropped.
      pending->Set(i, false);
    }
  }
  // Example: if the only sprites of tint 4 still in use have transforms 0 and 5, keep[4] is 0x21
  // and every other use bit of tint 4 is released. ReleaseUse frees a half's image with its last
  // use.
  for (u32 k = 0; k < m_tintCount; ++k) {
    SG_ImageHolder& holder = m_ppTints[k]->m_holder;
    for (u8 t = 0; t < SquareTransform::Count; ++t) {
      if (SquareTransform::BitFieldContainsTransform(holder.m_usage, t) && !SquareTransform::BitFieldContainsTransform(keep[k], t)) {
        holder.ReleaseUse(t);
      }
    }
  }
  delete[] keep;
  return true;
}

// Deletes the archetype and its characters without touching use bits. Callers either release the
// uses first (Unload, through UnloadCharacter) or drop all images beforehand (Shutdown and
// FreeDatabase).
void SG_Home::UnloadArchetype(u8 archetypeID) {
  if (archetypeID >= m_archetypeCount || m_ppArchetypes == nullptr) return;
  delete m_ppArchetypes[archetypeID];
  m_ppArchetypes[archetypeID] = nullptr;
}

// Fills the parameter list for surface creation and returns how many entries are used: five
// always, then a palette, a transpose request and a color key when they apply, eight at most.
// Unused entries keep default values.
u32 SG_Home::BuildSourceImageParams(RenderSurfaceParam* list, u32 abstraction, u32 mimeKey, CInputStream* stream,
                                    const u8* palette, bool transposing) {
  for (u32 i = 0; i < kSourceImageParamCount; ++i) list[i] = RenderSurfaceParam();
  u32 n = 0;
  list[n++] = RenderSurfaceParam(ParamId_ColorBufferFormat, uptr{0});
  list[n++] = RenderSurfaceParam(ParamId_Lockable, uptr{1});
  list[n++] = RenderSurfaceParam(ParamId_MaintainPossiblePalettization, uptr{0});
  list[n++] = RenderSurfaceParam(ParamId_MimeKeyOfSourceImageStream, uptr{mimeKey});
  list[n++] = RenderSurfaceParam(ParamId_PointerToSourceImageStream, stream);
  if (palette != nullptr) list[n++] = RenderSurfaceParam(ParamId_PointerToPalette, palette);
  if (transposing) list[n++] = RenderSurfaceParam(ParamId_SourceImageStreamTransform, uptr{SourceImageStreamTransform_Transpose});
  if (abstraction == GraphicsAbstraction_Hardware) list[n++] = RenderSurfaceParam(ParamId_ColorKey, uptr{kDefaultColorKey});
  return n;
}

// Builds a new surface for the tint's image resource, which the caller then owns. A transposing t
// asks the source stream itself to transpose, which is why the holder keeps two images. The image
// is read through the big-file reader found in the registry. Without that reader, or when loading
// or creation fails, the surface is deleted and null is returned.
ICRenderSurface* SG_Home::CreateSourceImage(const SG_Tint* tint, u8 t) {
  const u32 handle = m_imageBase + tint->m_holder.m_imageIndex;
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (g2d == nullptr) return nullptr;
  const u32 abstraction = g2d->GetAbstraction();
  ICRenderSurface* surface = CreateRenderSurface(abstraction, 0, 0);
  ASSERT_TEXT(surface != nullptr, "pSG_SrcImage");
  if (surface == nullptr) return nullptr;

  CBigFileReader* reader = nullptr;
  if (CRegistry* registry = CApp::GetRegistry()) {
    CRegistryElement* element = nullptr;
    if (registry->Query(0, Handle_BigFileReader, &element) && element != nullptr && element->GetObject() != nullptr &&
        element->GetObject()->GetClassId() == ClassId_CBigFileReader) {
      reader = static_cast<CBigFileReader*>(element->GetObject());
    }
  }

  const u8* palette = nullptr;
  // A palette id that is out of range gives no palette instead of failing the image.
  if (tint->m_paletteID != -1) {
    const SG_Palette* p = tint->m_paletteID >= 0 ? GetPalette(static_cast<u32>(tint->m_paletteID)) : nullptr;
    if (p != nullptr) palette = p->m_pData;
  }

  bool success = false;
  CInputStream stream;
  if (reader != nullptr) {
    const u32 mimeKey = reader->GetResourceAttribute(handle);
    // The resource's attribute is passed on as the mime key that tells the surface how to decode
    // the stream.
    if (reader->Load(handle, &stream)) {
      RenderSurfaceParam list[kSourceImageParamCount];
      BuildSourceImageParams(list, abstraction, mimeKey, &stream, palette, SquareTransform::IsTransposing(t));
      success = surface->Create(list);
    }
  }
  ASSERT_TEXT(success, "success");
  // The stream is closed whether or not the surface was made.
  stream.Close();
  if (!success) {
    delete surface;
    return nullptr;
  }
  return surface;
}

// ---- SG_Home: lookups -----------------------------------------------------------------

SG_Palette* SG_Home::GetPalette(u32 paletteID) const {
  ASSERT_TEXT(paletteID < m_paletteCount, "paletteID < m_paletteCount");
  return paletteID < m_paletteCount ? m_ppPalettes[paletteID] : nullptr;
}

SG_Tint* SG_Home::GetTint(u32 tintID) const {
  ASSERT_TEXT(tintID < m_tintCount, "tintID < m_tintCount");
  return tintID < m_tintCount ? m_ppTints[tintID] : nullptr;
}

SG_ImageSprite* SG_Home::GetImageSprite(u32 imagespriteID) const {
  ASSERT_TEXT(imagespriteID < m_imagespriteCount, "imagespriteID < m_imagespriteCount");
  return imagespriteID < m_imagespriteCount ? m_ppImageSprites[imagespriteID] : nullptr;
}

SG_RectSprite* SG_Home::GetRectSprite(u32 rectspriteID) const {
  ASSERT_TEXT(rectspriteID < m_rectspriteCount, "rectspriteID < m_rectspriteCount");
  return rectspriteID < m_rectspriteCount ? m_ppRectSprites[rectspriteID] : nullptr;
}

SG_Spritemap* SG_Home::GetSpritemap(u32 spritemapID) const {
  ASSERT_TEXT(spritemapID < m_spritemapCount, "spritemapID < m_spritemapCount");
  return spritemapID < m_spritemapCount ? m_ppSpritemaps[spritemapID] : nullptr;
}

SG_Archetype* SG_Home::GetArchetype(u32 archetypeID) const {
  ASSERT_TEXT(archetypeID < m_archetypeCount, "archetypeID < m_archetypeCount");
  if (archetypeID >= m_archetypeCount || m_ppArchetypes == nullptr) return nullptr;
  return m_ppArchetypes[archetypeID];
}

// Sprite ids put the image sprites first and the rect sprites after them: with 100 image sprites,
// id 103 is rect sprite 3.
bool SG_Home::IsHitAreaSprite(u32 spriteID) const {
  if (!IsRectSprite(spriteID)) return false;
  const u32 rect = spriteID - m_imagespriteCount;
  return rect < m_rectspriteCount && m_ppRectSprites[rect]->IsHitArea();
}

bool SG_Home::IsVisibleRectSprite(u32 spriteID) const {
  if (!IsRectSprite(spriteID)) return false;
  const u32 rect = spriteID - m_imagespriteCount;
  return rect < m_rectspriteCount && !m_ppRectSprites[rect]->IsHitArea();
}

// An id past both tables gives tag 0.
u8 SG_Home::GetSpriteTag(u32 spriteID) const {
  if (IsImageSprite(spriteID)) {
    const SG_ImageSprite* s = GetImageSprite(spriteID);
    return s != nullptr ? s->m_tag : 0;
  }
  const SG_RectSprite* r = GetRectSprite(spriteID - m_imagespriteCount);
  return r != nullptr ? static_cast<u8>(r->m_tag) : 0;
}

// An image sprite's size is that of its tint's loaded image for the sprite's transposition. The
// size is 0 by 0 when that image is not loaded or GetSize fails.
void SG_Home::GetSpriteSize(u32 spriteID, u32* w, u32* h) const {
  u32 width = 0;
  u32 height = 0;
  if (IsImageSprite(spriteID)) {
    const SG_ImageSprite* s = GetImageSprite(spriteID);
    const SG_Tint* tint = s != nullptr ? GetTint(s->m_tintID) : nullptr;
    if (tint != nullptr) {
      ICRenderSurface* image;
      if (SquareTransform::IsTransposing(s->m_transform)) {
        image = tint->m_holder.m_pSrcImageTransposed;
        ASSERT_TEXT(image != nullptr, "m_pSrcImageTransposed");
      } else {
        image = tint->m_holder.m_pSrcImage;
        ASSERT_TEXT(image != nullptr, "m_pSrcImage");
      }
      if (image != nullptr && !image->GetSize(&width, &height)) {
        width = 0;
        height = 0;
      }
    }
  } else {
    const SG_RectSprite* r = GetRectSprite(spriteID - m_imagespriteCount);
    if (r != nullptr) {
      width = r->m_width;
      height = r->m_height;
    }
  }
  if (w != nullptr) *w = width;
  if (h != nullptr) *h = height;
}

// ---- SG_Home: debug checks ---------------------------------------------------------------

bool SG_Home::sgDebugCheckArchetypeID(i32 archetypeID) const {
  return IsInitialized() && archetypeID >= 0 && archetypeID < m_archetypeCount;
}

// Also fails when the archetype is not loaded, since its counts are not known then.
bool SG_Home::sgDebugCheckAnimationID(i32 archetypeID, i32 animationID) const {
  if (!sgDebugCheckArchetypeID(archetypeID)) return false;
  const SG_Archetype* archetype = m_ppArchetypes[archetypeID];
  return archetype != nullptr && animationID >= 0 && animationID < archetype->animationCount;
}

bool SG_Home::sgDebugCheckCharacterID(i32 archetypeID, i32 characterID) const {
  if (!sgDebugCheckArchetypeID(archetypeID)) return false;
  const SG_Archetype* archetype = m_ppArchetypes[archetypeID];
  return archetype != nullptr && characterID >= 0 && characterID < archetype->characterCount;
}

// ---- SG_Home: drawing ----------------------------------------------------------------------

u32 SG_Home::ResolveSprite(u32 archetypeID, u32 characterID, u16 spriteID, const SG_ResolvedSprite** out) {
  // Turns a placed sprite id into one or two sprites through the character's spritemap and returns
  // their count, with *out pointing into the draw state's buffers; the result holds only until the
  // next call. Without a loaded archetype, a spritemap or an entry, the sprite stands alone at
  // offset 0. Replace yields the mapped sprite alone. Over lists the sprite and then the mapped
  // one, and any other mode the reverse.
  const SG_Spritemap* map = nullptr;
  const SG_Archetype* archetype = archetypeID < m_archetypeCount && m_ppArchetypes != nullptr ? m_ppArchetypes[archetypeID] : nullptr;
  if (archetype != nullptr && characterID < archetype->characterCount) {
    const i32 mapID = archetype->m_ppCharacters[characterID]->m_spritemapID;
    if (mapID >= 0 && mapID < m_spritemapCount) map = m_ppSpritemaps[mapID];
  }
  const SG_SpritemapEntry* e = map != nullptr ? map->Find(spriteID) : nullptr;
  const u32 spriteLimit = static_cast<u32>(m_imagespriteCount) + m_rectspriteCount;
  // A mapped id outside the database is ignored like an absent entry.
  if (e != nullptr && e->m_mappedSpriteID >= spriteLimit) e = nullptr;
  if (e == nullptr) {
    m_drawState.m_one[0] = {static_cast<i16>(spriteID), 0, 0};
    if (out != nullptr) *out = m_drawState.m_one;
    return 1;
  }
  // The mapped sprite carries the entry's offsets, while the sprite itself always sits at 0, 0.
  const SG_ResolvedSprite mapped = {static_cast<i16>(e->m_mappedSpriteID), e->m_dx, e->m_dy};
  if (e->m_mode == SG_SpritemapMode_Replace) {
    m_drawState.m_one[0] = mapped;
    if (out != nullptr) *out = m_drawState.m_one;
    return 1;
  }
  const SG_ResolvedSprite self = {static_cast<i16>(spriteID), 0, 0};
  if (e->m_mode == SG_SpritemapMode_Over) {
    m_drawState.m_two[0] = self;
    m_drawState.m_two[1] = mapped;
  } else {
    m_drawState.m_two[0] = mapped;
    m_drawState.m_two[1] = self;
  }
  if (out != nullptr) *out = m_drawState.m_two;
  return 2;
}

// Draws one resolved sprite at x and y from the draw origin. An image sprite combines the
// presenter transform p with its own transform to pick the image and its mirroring, and w and h
// are not used for it. A rect sprite that is a hit area is never drawn.
void SG_Home::DrawSprite(i32 x, i32 y, i32 w, i32 h, u16 spriteID, u8 p, u32 scale, bool scaleEnabled) {
  if (IsImageSprite(spriteID)) {
    const SG_ImageSprite* s = m_ppImageSprites[spriteID];
    const SG_Tint* tint = GetTint(s->m_tintID);
    if (tint == nullptr) return;
    const u8 t = SquareTransform::Combine(p, s->m_transform);
    u32 flags = 0;
    ICRenderSurface* image = tint->m_holder.ChooseImage(t, &flags);
    ASSERT_TEXT(image != nullptr, "pSG_SrcImage");
    if (image == nullptr) return;
    m_drawState.BlitImage(image, flags, x, y, scale);
    return;
  }
  // Rect ids follow the image sprites, so the table index is the id minus the image-sprite count.
  const SG_RectSprite* r = GetRectSprite(static_cast<u32>(spriteID) - m_imagespriteCount);
  if (r == nullptr || r->IsHitArea()) return;
  if (!scaleEnabled) {
    w = static_cast<i32>(static_cast<u32>(w) * scale / 1000);
    h = static_cast<i32>(static_cast<u32>(h) * scale / 1000);
  }
  m_drawState.FillRect(x, y, w, h, r->m_color);
}
