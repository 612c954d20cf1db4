#pragma once
// SG_Home: the sprite engine's single owner of everything loaded — the
// sprite database (palettes, tints, image sprites, rectangle sprites,
// spritemaps), the archetypes (loaded on demand), the decoded source images
// of the tints, the load queue that brings (archetype, character) pairs in
// by time slices, and the draw state through which presenters draw.
//
// Typical use:
//   SG_Home* home = SG_Home::GetInstance();
//   home->Init();
//   home->QueueLoad(3, 0);
//   bool ok;
//   while (home->ProcessQueue(25, &ok)) { /* paint */ }
//
// Everything runs on the application's one thread. While the queue is being
// processed QueueLoad and Unload must not be called: pump it until
// ProcessQueue returns false first.
//
// The draw state (SG_DrawState) and SG_Home::ResolveSprite / DrawSprite are
// defined in SG_Home.cpp; the walk over a frame is the presenter's.
#include "CRect.h"
#include "CSingleton.h"
#include "CStringToKey.h"
#include "CVector.h"
#include "SG_Defines.h"
#include "SvTypes.h"

class CInputStream;
class ICRenderSurface;
struct RenderSurfaceParam;
class SG_Home;
class SG_Presenter;

constexpr u32 ClassId_SG_Home = 0x272BE9B5;

// Budget of one load slice, in milliseconds.
constexpr u32 SG_LoadSliceMs = 25;

enum SG_QueueState : u32 {
  SG_QueueState_IDLE = 0,
  SG_QueueState_QUEUED = 1,
  SG_QueueState_PROCESSING = 2,
};

// Render pass numbers (the hooks receive them).
enum : u32 {
  SG_Pass_Draw = 0,
  SG_Pass_HitTest = 1,
  SG_Pass_Bounds = 2,
};

// Time-sliced loading of (archetype, character) pairs and of the source
// images they need. Owned by SG_Home.
class SG_LoadQueue {
 public:
  SG_LoadQueue();
  virtual ~SG_LoadQueue();
  SG_LoadQueue(const SG_LoadQueue&) = delete;
  SG_LoadQueue& operator=(const SG_LoadQueue&) = delete;

  // Owner, state idle, a pending set of imagespriteCount clear bits,
  // cursor = imagespriteCount.
  void Init(SG_Home* owner, u16 imagespriteCount);
  // False when the pair is already queued; else appends it (idle -> queued).
  bool Add(u8 archetypeID, u8 characterID);
  bool IsQueued(u8 archetypeID, u8 characterID) const;
  // One time slice; true while work remains (see SG_Home::ProcessQueue).
  bool Process(u32 budgetMs, bool* ok);
  // State idle, no pairs, a fresh pending set, cursor at the end.
  void Cancel();

  SG_QueueState GetState() const { return m_queueState; }
  u32 GetQueuedCount() const { return static_cast<u32>(archetypeVector.GetCount()); }
  // 0 when idle; queued pairs plus the image sprites still to examine.
  u32 GetRemainingWork() const;
  SG_BitSet* GetPendingSet() const { return m_pPending; }
  u16 GetCursor() const { return m_cursor; }

 private:
  friend class SG_Home;
  // The image pass: examines pending image sprites from the cursor on until
  // the budget is used; true when it has more to do.
  bool ImagePass(u32 budgetMs, bool* ok);
  // The end of a run: idle; *ok false when any slice of the run failed.
  bool Finish(bool* ok);
  // Whether the pending set is there with a bit per image sprite; a set
  // whose allocation failed before is made again. False when it cannot be.
  bool HasPendingSet();

  SG_Home* m_pOwner;
  SG_QueueState m_queueState;
  CVector archetypeVector;
  CVector characterVector;
  SG_BitSet* m_pPending;
  u16 m_cursor;
  u16 m_spriteCount;
  // A pair or an image of the current run failed.
  bool m_runFailed;
};

// One entry of a sprite resolution: the sprite to use and its offset.
struct SG_ResolvedSprite {
  i16 spriteID;
  i16 dx;
  i16 dy;
};

// The state presenters draw, hit-test and measure through. One per home,
// shared by every presenter: walks must not interleave.
class SG_DrawState {
 public:
  SG_DrawState();

  // Origin added to every sprite position while drawing, and the target's
  // full area.
  void BeginDraw(i32 x, i32 y, const CRect* clip);
  void EndDraw() {}
  i16 GetOriginX() const { return m_originX; }
  i16 GetOriginY() const { return m_originY; }
  const CRect& GetClipRect() const { return m_clip; }

  // Hit test: the query rectangle, the result -1.
  void SetHitQuery(i32 x, i32 y, i32 w, i32 h);
  // When the rectangle overlaps the query (touching edges do not), the
  // result becomes spriteID (a later hit replaces an earlier one).
  void TestHit(i32 x, i32 y, i32 w, i32 h, u16 spriteID);
  i16 GetHit() const { return m_hitResult; }

  // Bounds accumulator: reset to (32767, 32767, -32768, -32768).
  void ResetBounds();
  void AddBounds(i32 x, i32 y, i32 w, i32 h);
  // (posX + min x, posY + min y, max x - min x, max y - min y), each kept in
  // 16 bits; posX/posY are the presenter's position.
  void GetBounds(i16 posX, i16 posY, CRect* out) const;

  // Blits the image at origin + (x, y), scaled by scale / 1000 when scale is
  // not 1000, with the mirror flags (1 horizontal, 2 vertical).
  void BlitImage(ICRenderSurface* image, u32 mirrorFlags, i32 x, i32 y, u32 scale = 1000);
  // FillRectS16 of (origin + (x, y), w, h) with the colour made opaque.
  void FillRect(i32 x, i32 y, i32 w, i32 h, u32 color);

  // The latest resolution (SG_Home::ResolveSprite).
  SG_ResolvedSprite m_one[1];
  SG_ResolvedSprite m_two[2];

 private:
  CRect m_clip;
  i16 m_originX;
  i16 m_originY;
  i16 m_hitX;
  i16 m_hitY;
  u16 m_hitW;
  u16 m_hitH;
  i16 m_hitResult;
  i16 m_minX;
  i16 m_minY;
  i16 m_maxX;
  i16 m_maxY;
};

class SG_Home : public CSingleton {
 public:
  SG_Home();
  ~SG_Home() override;

  // The singleton of the application's table, created when absent (NULL
  // without a singleton table or memory). The application object keeps it
  // in m_pSpriteHome; the destructor clears that.
  static SG_Home* GetInstance();

  // ---- life cycle ----
  // Reads the keyset and the database. Does nothing when initialised.
  void Init();
  bool IsInitialized() const { return m_ppArchetypes != nullptr; }
  // Cancels the queue, frees every image and unloads every archetype; the
  // database stays.
  void Shutdown();

  // ---- loading ----
  // True at once when the pair is loaded; false when it is queued already;
  // else queues it and returns true.
  bool QueueLoad(i32 archetypeID, i32 characterID);
  // One time slice of at most budgetMs (plus one image decode); true while
  // work remains. *ok false on a failure in this slice (missing or damaged
  // archetype, image that cannot be made) or a budget of 0, and on the last
  // slice of a run (the one that returns false) when any slice of the run
  // failed. A pair that fails is dropped and the queue goes on with the next
  // pair; an image that cannot be made stays pending for the next pass while
  // the pass goes on with the other sprites. So pumping until false always
  // leaves the queue idle, whatever failed.
  bool ProcessQueue(u32 budgetMs, bool* ok);
  bool IsQueueBeingProcessed() const;
  // Unloads the character, and the archetype when none of its characters
  // stays loaded.
  void Unload(i32 archetypeID, i32 characterID);
  bool IsLoadedArchetype(i32 archetypeID) const;
  bool IsLoaded(i32 archetypeID, i32 characterID) const;

  // ---- lookups (each asserts its id and gives NULL for a bad one) ----
  SG_Palette* GetPalette(u32 paletteID) const;
  SG_Tint* GetTint(u32 tintID) const;
  SG_ImageSprite* GetImageSprite(u32 imagespriteID) const;
  SG_RectSprite* GetRectSprite(u32 rectspriteID) const;
  SG_Spritemap* GetSpritemap(u32 spritemapID) const;
  // NULL while the archetype is not loaded.
  SG_Archetype* GetArchetype(u32 archetypeID) const;

  u8 GetPaletteCount() const { return m_paletteCount; }
  u16 GetTintCount() const { return m_tintCount; }
  u16 GetImagespriteCount() const { return m_imagespriteCount; }
  u16 GetRectspriteCount() const { return m_rectspriteCount; }
  u8 GetSpritemapCount() const { return m_spritemapCount; }
  u8 GetArchetypeCount() const { return m_archetypeCount; }

  // ---- sprite ids ----
  bool IsImageSprite(u32 spriteID) const { return spriteID < m_imagespriteCount; }
  bool IsRectSprite(u32 spriteID) const { return spriteID >= m_imagespriteCount; }
  // A rectangle sprite of colour 0xFFFFFFFF.
  bool IsHitAreaSprite(u32 spriteID) const;
  // A rectangle sprite of any other colour.
  bool IsVisibleRectSprite(u32 spriteID) const;
  // 0 for an unknown id (after the assertion).
  u8 GetSpriteTag(u32 spriteID) const;
  // Image sprite: its image's size under its own transform (the pair must be
  // loaded; asserts "m_pSrcImage" / "m_pSrcImageTransposed" and gives 0 x 0
  // otherwise). Rectangle sprite: its stored size.
  void GetSpriteSize(u32 spriteID, u32* w, u32* h) const;

  // ---- drawing (used by the presenters' walk) ----
  // Resolves spriteID through the character's spritemap: 1 or 2 entries in
  // the draw state's buffers; returns the entry count and the list.
  u32 ResolveSprite(u32 archetypeID, u32 characterID, u16 spriteID, const SG_ResolvedSprite** out);
  // Draws one resolved sprite at (x, y) under presenter transform p; for a
  // rectangle sprite w and h are its (transformed) size, scaled by
  // scale / 1000 unless scaleEnabled (the walk scaled them already).
  void DrawSprite(i32 x, i32 y, i32 w, i32 h, u16 spriteID, u8 p, u32 scale = 1000, bool scaleEnabled = false);
  SG_DrawState& GetDrawState() { return m_drawState; }

  // The creation list of a tint's source image: colour format 0 (the
  // source's), lockable, no kept palettisation, the image's mime key and
  // stream, then the palette (when given), the transpose (when transposing)
  // and the colour key 0xFFFF00FF (hardware abstraction only); the rest of
  // the kSourceImageParamCount entries end the list. Returns the pairs used.
  static constexpr u32 kSourceImageParamCount = 9;
  static u32 BuildSourceImageParams(RenderSurfaceParam* list, u32 abstraction, u32 mimeKey, CInputStream* stream,
                                    const u8* palette, bool transposing);

  // ---- queue observation ----
  SG_QueueState GetQueueState() const { return m_queue.GetState(); }
  u32 GetQueueRemainingWork() const { return m_queue.GetRemainingWork(); }
  const SG_LoadQueue& GetLoadQueue() const { return m_queue; }
  u32 GetDatabaseHandle() const { return m_databaseHandle; }
  u32 GetArchetypeBase() const { return m_archetypeBase; }
  u32 GetImageBase() const { return m_imageBase; }

  // ---- debug checks (no side effects) ----
  bool sgDebugCheckInitialized() const { return IsInitialized(); }
  bool sgDebugCheckArchetypeID(i32 archetypeID) const;
  bool sgDebugCheckAnimationID(i32 archetypeID, i32 animationID) const;
  bool sgDebugCheckCharacterID(i32 archetypeID, i32 characterID) const;
  bool sgDebugCheckIsLoadedArchetypeCharacter(i32 archetypeID, i32 characterID) const {
    return IsLoaded(archetypeID, characterID);
  }

 private:
  friend class SG_LoadQueue;
  void FreeDatabase();
  // Loads the archetype, then the character; false when the archetype
  // resource is missing or damaged.
  bool LoadPair(u8 archetypeID, u8 characterID);
  bool LoadArchetype(u8 archetypeID);
  void LoadCharacter(u8 archetypeID, u8 characterID);
  bool UnloadCharacter(u8 archetypeID, u8 characterID);
  bool IsAnyCharacterLoaded(u8 archetypeID) const;
  // Every stored id of the archetype names something that exists: layer
  // sprites, frame layers, animation frames, character spritemaps.
  bool ValidateArchetype(const SG_Archetype* archetype) const;
  void UnloadArchetype(u8 archetypeID);
  // Whether any loaded character of any loaded archetype uses image sprite i.
  bool IsImageSpriteInUse(u32 imagespriteID) const;
  // Decodes the source image of the tint for transform t; NULL on failure.
  ICRenderSurface* CreateSourceImage(const SG_Tint* tint, u8 t);
  void FreeAllImages();
  void UnloadAllArchetypes();

  u8 m_paletteCount;
  SG_Palette** m_ppPalettes;
  u16 m_tintCount;
  SG_Tint** m_ppTints;
  u16 m_imagespriteCount;
  SG_ImageSprite** m_ppImageSprites;
  u16 m_rectspriteCount;
  SG_RectSprite** m_ppRectSprites;
  u8 m_spritemapCount;
  SG_Spritemap** m_ppSpritemaps;
  u8 m_archetypeCount;
  SG_Archetype** m_ppArchetypes;
  SG_LoadQueue m_queue;
  u32 m_databaseHandle;
  u32 m_archetypeBase;
  u32 m_imageBase;
  SG_DrawState m_drawState;
};
