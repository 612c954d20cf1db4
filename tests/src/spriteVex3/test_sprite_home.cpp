// SG_Home over archives built at test time: the database, the load queue
// and its time slices, shared source images, unloading, damaged data.
#include <vector>

#include "CRenderSurface.h"
#include "FailingAllocation.h"
#include "RenderSurfaceDesc.h"
#include "CRenderSurfaceBuffer.h"
#include "SpriteTestSupport.h"

using namespace sgtest;

namespace {

// Image sprites:
//   0: tint 0, transform 0      1: tint 0, transform 1     2: tint 0, transform 5
//   3: tint 1, transform 0      4: tint 0, transform 0     5: tint 2 (no image stored)
// Rectangle sprites 6 (red, 10 x 5, tag 7) and 7 (hit area 4 x 4).
// Archetypes: 0 (sprites 0 | 1 | 0,4 | 3), 1 missing, 2 (three characters
// with sprites 3 | 3 | 3), 3 (a character using sprite 5), 4 (sprites 0,2).
Content MakeContent() {
  Content c;
  spritedb::Database& db = c.db;
  db.palettes = {{{}}, {std::vector<u8>(1024, 0x11)}};
  db.tints = {{0, -1}, {1, 1}, {2, -1}};
  db.imageSprites = {{0, 0, 10}, {0, 1, 11}, {0, 5, 12}, {1, 0, 13}, {0, 0, 14}, {2, 0, 15}};
  db.rectSprites = {{0x00FF0000, 10, 5, 7}, {0xFFFFFFFF, 4, 4, -1}};
  db.spritemaps = {{{{0, 3, 0, 1, 2}, {1, 3, 1, -1, -2}, {4, 3, 2, 5, 6}, {6, 40000, 0, 0, 0}}}};
  db.archetypeCount = 5;

  spritedb::Archetype a0;
  a0.layers = {{{{0, 0, 0}, {6, 3, 4}}}};
  a0.frames = {{{{0, 0, 0}}}};
  a0.animations = {{0x01, {{0, 10}}}};
  a0.characters = {{{0}, -1}, {{1}, -1}, {{0, 4}, 0}, {{3}, -1}};
  c.archetypes[0] = a0;
  spritedb::Archetype a2 = a0;
  a2.characters = {{{3}, -1}, {{3}, -1}, {{3}, -1}};
  c.archetypes[2] = a2;
  spritedb::Archetype a3 = a0;
  a3.characters = {{{5}, -1}};
  c.archetypes[3] = a3;
  spritedb::Archetype a4 = a0;
  a4.characters = {{{0, 2}, -1}};
  c.archetypes[4] = a4;

  c.images[0] = Bmp(8, 4);
  c.images[1] = Bmp(6, 3);
  return c;
}

class SpriteHomeTest : public SpriteTest {
 protected:
  void StartDefault() {
    ASSERT_TRUE(Start(MakeContent()));
    Home()->Init();
    ASSERT_TRUE(Home()->IsInitialized());
  }
  SG_ImageHolder& Holder(u32 tint) { return Home()->GetTint(tint)->m_holder; }
  void Load(i32 a, i32 c) {
    Home()->QueueLoad(a, c);
    bool ok = false;
    Pump(SG_LoadSliceMs, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Home()->IsLoaded(a, c));
  }
};

// A clock that moves on by a step at every reading.
struct SteppingClock {
  u32 now = 0;
  u32 step = 10;
  static u32 Ticks(void* user) {
    SteppingClock* c = static_cast<SteppingClock*>(user);
    const u32 t = c->now;
    c->now += c->step;
    return t;
  }
  static u32 Unix(void*) { return 0; }
};

TEST_F(SpriteHomeTest, InitReadsTheDatabaseOnce) {
  StartDefault();
  SG_Home* h = Home();
  EXPECT_EQ(h->GetDatabaseHandle(), kDatabaseHandle);
  EXPECT_EQ(h->GetArchetypeBase(), kArchetypeBase);
  EXPECT_EQ(h->GetImageBase(), kImageBase);
  EXPECT_EQ(h->GetPaletteCount(), 2);
  EXPECT_EQ(h->GetTintCount(), 3);
  EXPECT_EQ(h->GetImagespriteCount(), 6);
  EXPECT_EQ(h->GetRectspriteCount(), 2);
  EXPECT_EQ(h->GetSpritemapCount(), 1);
  EXPECT_EQ(h->GetArchetypeCount(), 5);
  EXPECT_EQ(h->GetPalette(0)->m_pData, nullptr);
  EXPECT_EQ(h->GetPalette(1)->m_byteSize, 1024);
  EXPECT_EQ(h->GetSpriteTag(3), 13);
  EXPECT_EQ(h->GetSpriteTag(6), 7);
  EXPECT_EQ(h->GetSpriteTag(7), 0xFF);
  EXPECT_TRUE(h->IsImageSprite(5));
  EXPECT_TRUE(h->IsRectSprite(6));
  EXPECT_FALSE(h->IsHitAreaSprite(6));
  EXPECT_TRUE(h->IsVisibleRectSprite(6));
  EXPECT_TRUE(h->IsHitAreaSprite(7));
  u32 w = 0, hh = 0;
  h->GetSpriteSize(6, &w, &hh);
  EXPECT_EQ(w, 10u);
  EXPECT_EQ(hh, 5u);
  EXPECT_EQ(h->GetQueueState(), SG_QueueState_IDLE);
  EXPECT_EQ(h->GetLoadQueue().GetCursor(), 6);
  EXPECT_EQ(AssertGetCount(), 0u);
  // Nothing of it is held: the database and the keyset went back.
  EXPECT_EQ(m_manager->GetResourceCount(), 0u);
  // A second Init changes nothing.
  SG_Palette* before = h->GetPalette(1);
  h->Init();
  EXPECT_EQ(h->GetPalette(1), before);
  EXPECT_EQ(SG_Home::GetInstance(), h);
}

TEST_F(SpriteHomeTest, LookupsAssertTheirIds) {
  StartDefault();
  SG_Home* h = Home();
  AssertReset();
  EXPECT_EQ(h->GetPalette(2), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "paletteID < m_paletteCount");
  EXPECT_EQ(h->GetTint(3), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "tintID < m_tintCount");
  EXPECT_EQ(h->GetImageSprite(6), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "imagespriteID < m_imagespriteCount");
  EXPECT_EQ(h->GetRectSprite(2), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "rectspriteID < m_rectspriteCount");
  EXPECT_EQ(h->GetSpritemap(1), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "spritemapID < m_spritemapCount");
  EXPECT_EQ(h->GetArchetype(5), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "archetypeID < m_archetypeCount");
  u32 w = 1, hh = 1;
  h->GetSpriteSize(9, &w, &hh);  // neither kind
  EXPECT_STREQ(AssertGetLastExpression(), "rectspriteID < m_rectspriteCount");
  EXPECT_EQ(w + hh, 0u);
}

TEST_F(SpriteHomeTest, QueueingTwiceLoadsOnce) {
  StartDefault();
  SG_Home* h = Home();
  EXPECT_TRUE(h->QueueLoad(2, 0));
  EXPECT_FALSE(h->QueueLoad(2, 0));
  EXPECT_EQ(h->GetQueueState(), SG_QueueState_QUEUED);
  EXPECT_EQ(h->GetLoadQueue().GetQueuedCount(), 1u);
  bool ok = false;
  Pump(SG_LoadSliceMs, &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(h->IsLoaded(2, 0));
  // Loaded: true at once, nothing queued.
  EXPECT_TRUE(h->QueueLoad(2, 0));
  EXPECT_EQ(h->GetQueueState(), SG_QueueState_IDLE);
  EXPECT_EQ(h->GetLoadQueue().GetQueuedCount(), 0u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(SpriteHomeTest, PairsLoadLastQueuedFirstThenTheImagePass) {
  StartDefault();
  SG_Home* h = Home();
  for (i32 c = 0; c < 3; ++c) ASSERT_TRUE(h->QueueLoad(2, c));
  EXPECT_EQ(h->GetQueueRemainingWork(), 3u + 6u);
  bool ok = false;
  EXPECT_TRUE(h->ProcessQueue(25, &ok));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(h->IsQueueBeingProcessed());
  EXPECT_TRUE(h->IsLoaded(2, 2));
  EXPECT_FALSE(h->IsLoaded(2, 1));
  EXPECT_FALSE(h->IsLoaded(2, 0));
  EXPECT_TRUE(h->ProcessQueue(25, &ok));
  EXPECT_TRUE(h->IsLoaded(2, 1));
  EXPECT_FALSE(h->IsLoaded(2, 0));
  // The last pair: an image is pending, so there is more to do.
  EXPECT_TRUE(h->ProcessQueue(25, &ok));
  EXPECT_TRUE(h->IsLoaded(2, 0));
  EXPECT_EQ(Holder(1).m_pSrcImage, nullptr);
  EXPECT_TRUE(h->GetLoadQueue().GetPendingSet()->Test(3));
  // The image pass (the manual clock stands still: one call does it all).
  EXPECT_FALSE(h->ProcessQueue(25, &ok));
  EXPECT_TRUE(ok);
  EXPECT_NE(Holder(1).m_pSrcImage, nullptr);
  EXPECT_EQ(Holder(1).m_usage, 0x01);
  EXPECT_EQ(h->GetQueueState(), SG_QueueState_IDLE);
  EXPECT_EQ(h->GetQueueRemainingWork(), 0u);
  u32 w = 0, hh = 0;
  h->GetSpriteSize(3, &w, &hh);
  EXPECT_EQ(w, 6u);
  EXPECT_EQ(hh, 3u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(SpriteHomeTest, PairsNeedingNoNewImageGoIdleWithTheLastPair) {
  StartDefault();
  Load(2, 0);
  SG_Home* h = Home();
  ASSERT_TRUE(h->QueueLoad(2, 1));
  ASSERT_TRUE(h->QueueLoad(0, 3));  // sprite 3 as well: its image is in use
  bool ok = false;
  EXPECT_TRUE(h->ProcessQueue(25, &ok));
  EXPECT_FALSE(h->ProcessQueue(25, &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(h->GetQueueState(), SG_QueueState_IDLE);
  EXPECT_TRUE(h->IsLoaded(2, 1));
  EXPECT_TRUE(h->IsLoaded(0, 3));
}

TEST_F(SpriteHomeTest, CharactersShareATintsImageUntilTheLastUserGoes) {
  StartDefault();
  SG_Home* h = Home();
  Load(0, 0);  // sprite 0: tint 0, transform 0
  ICRenderSurface* image = Holder(0).m_pSrcImage;
  ASSERT_NE(image, nullptr);
  Load(0, 1);  // sprite 1: tint 0, transform 1
  EXPECT_EQ(Holder(0).m_pSrcImage, image);
  EXPECT_EQ(Holder(0).m_usage, 0x03);
  h->Unload(0, 0);
  EXPECT_FALSE(h->IsLoaded(0, 0));
  EXPECT_EQ(Holder(0).m_pSrcImage, image);
  EXPECT_EQ(Holder(0).m_usage, 0x02);
  EXPECT_TRUE(h->IsLoadedArchetype(0));
  h->Unload(0, 1);
  EXPECT_EQ(Holder(0).m_pSrcImage, nullptr);
  EXPECT_EQ(Holder(0).m_usage, 0);
  // No character left: the archetype goes too.
  EXPECT_FALSE(h->IsLoadedArchetype(0));
  EXPECT_EQ(h->GetArchetype(0), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(SpriteHomeTest, AUseStaysWhileAnotherSpriteOfTheSameTintAndTransformIsUsed) {
  StartDefault();
  SG_Home* h = Home();
  Load(0, 2);  // sprites 0 and 4: both tint 0, transform 0
  Load(4, 0);  // sprites 0 and 2
  ICRenderSurface* image = Holder(0).m_pSrcImage;
  ASSERT_NE(image, nullptr);
  // Archetype 4 goes: sprite 0 is still used by (0, 2), and so is the use.
  h->Unload(4, 0);
  EXPECT_EQ(Holder(0).m_pSrcImage, image);
  EXPECT_EQ(Holder(0).m_pSrcImageTransposed, nullptr);
  EXPECT_EQ(Holder(0).m_usage, 0x01);
  // Only sprite 4 of (0, 2) counted per sprite: still in use.
  Load(0, 0);
  h->Unload(0, 0);
  EXPECT_EQ(Holder(0).m_pSrcImage, image);
  h->Unload(0, 2);
  EXPECT_EQ(Holder(0).m_pSrcImage, nullptr);
}

TEST_F(SpriteHomeTest, TransposingSpritesDecodeATransposedCopy) {
  StartDefault();
  SG_Home* h = Home();
  Load(4, 0);  // sprite 0 (transform 0) and sprite 2 (transform 5) of tint 0
  SG_ImageHolder& holder = Holder(0);
  ASSERT_NE(holder.m_pSrcImage, nullptr);
  ASSERT_NE(holder.m_pSrcImageTransposed, nullptr);
  EXPECT_NE(holder.m_pSrcImage, holder.m_pSrcImageTransposed);
  EXPECT_EQ(holder.m_usage, 0x21);
  u32 w = 0, hh = 0;
  h->GetSpriteSize(0, &w, &hh);
  EXPECT_EQ(w, 8u);
  EXPECT_EQ(hh, 4u);
  h->GetSpriteSize(2, &w, &hh);
  EXPECT_EQ(w, 4u);
  EXPECT_EQ(hh, 8u);
  u32 flags = 0;
  // A horizontal flip over the transposed sprite: transposed image, mirrored
  // horizontally.
  EXPECT_EQ(holder.ChooseImage(SquareTransform::Combine(2, 4), &flags), holder.m_pSrcImageTransposed);
  EXPECT_EQ(flags, 1u);
}

TEST_F(SpriteHomeTest, SourceImageParameterLists) {
  CInputStream stream;
  const u8 palette[4] = {};
  struct Case {
    u32 abstraction;
    const u8* palette;
    bool transposing;
    std::vector<std::pair<u32, uptr>> extra;
  };
  const Case cases[] = {
      {GraphicsAbstraction_Software, nullptr, false, {}},
      {GraphicsAbstraction_Hardware, nullptr, false, {{ParamId_ColorKey, 0xFFFF00FF}}},
      {GraphicsAbstraction_Software, palette, true,
       {{ParamId_PointerToPalette, reinterpret_cast<uptr>(palette)},
        {ParamId_SourceImageStreamTransform, SourceImageStreamTransform_Transpose}}},
      {GraphicsAbstraction_Hardware, palette, true,
       {{ParamId_PointerToPalette, reinterpret_cast<uptr>(palette)},
        {ParamId_SourceImageStreamTransform, SourceImageStreamTransform_Transpose},
        {ParamId_ColorKey, 0xFFFF00FF}}},
  };
  for (const Case& c : cases) {
    RenderSurfaceParam list[SG_Home::kSourceImageParamCount];
    const u32 n = SG_Home::BuildSourceImageParams(list, c.abstraction, MimeKey_Bmp, &stream, c.palette, c.transposing);
    ASSERT_EQ(n, 5u + c.extra.size());
    const std::pair<u32, uptr> head[] = {{ParamId_ColorBufferFormat, 0},
                                          {ParamId_Lockable, 1},
                                          {ParamId_MaintainPossiblePalettization, 0},
                                          {ParamId_MimeKeyOfSourceImageStream, MimeKey_Bmp},
                                          {ParamId_PointerToSourceImageStream, reinterpret_cast<uptr>(&stream)}};
    for (u32 i = 0; i < 5; ++i) {
      EXPECT_EQ(list[i].m_id, head[i].first) << i;
      EXPECT_EQ(list[i].m_value, head[i].second) << i;
    }
    for (u32 i = 0; i < c.extra.size(); ++i) {
      EXPECT_EQ(list[5 + i].m_id, c.extra[i].first) << i;
      EXPECT_EQ(list[5 + i].m_value, c.extra[i].second) << i;
    }
    for (u32 i = n; i < SG_Home::kSourceImageParamCount; ++i) EXPECT_EQ(list[i].m_id, u32{ParamId_Unknown});
  }
}

TEST_F(SpriteHomeTest, PalettedTintsHandTheirPaletteToTheSurface) {
  StartDefault();
  Load(0, 3);  // sprite 3: tint 1 with palette 1
  ASSERT_NE(Holder(1).m_pSrcImage, nullptr);
}

TEST_F(SpriteHomeTest, ShutdownKeepsTheDatabaseAndLoadingWorksAgain) {
  StartDefault();
  SG_Home* h = Home();
  Load(0, 0);
  ASSERT_TRUE(h->QueueLoad(2, 0));
  h->Shutdown();
  EXPECT_TRUE(h->IsInitialized());
  EXPECT_EQ(h->GetQueueState(), SG_QueueState_IDLE);
  EXPECT_FALSE(h->IsLoadedArchetype(0));
  EXPECT_FALSE(h->IsLoadedArchetype(2));
  EXPECT_EQ(Holder(0).m_pSrcImage, nullptr);
  EXPECT_EQ(Holder(0).m_usage, 0);
  EXPECT_EQ(h->GetImagespriteCount(), 6);
  Load(0, 0);
  EXPECT_NE(Holder(0).m_pSrcImage, nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(SpriteHomeTest, AMissingArchetypeFailsThatPairOnly) {
  StartDefault();
  SG_Home* h = Home();
  ASSERT_TRUE(h->QueueLoad(2, 0));
  ASSERT_TRUE(h->QueueLoad(1, 0));  // no such resource; loaded first
  bool ok = true;
  // The failure is reported in its slice, and the queue goes on: work is
  // left, so the slice says so.
  EXPECT_TRUE(h->ProcessQueue(25, &ok));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(h->IsQueueBeingProcessed());
  EXPECT_FALSE(h->IsLoadedArchetype(1));
  // Pumping until false loads the remaining pair and leaves the queue idle;
  // the run's last slice reports the failure again.
  bool lastOk = true;
  u32 calls = 0;
  while (h->ProcessQueue(25, &lastOk)) ASSERT_LT(++calls, 100u);
  EXPECT_FALSE(lastOk);
  EXPECT_TRUE(h->IsLoaded(2, 0));
  EXPECT_EQ(h->GetQueueState(), SG_QueueState_IDLE);
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 0u);
  // So a pair queued afterwards is queued (not refused as if the queue were
  // still busy) and loads, in a run that reports no failure.
  AssertReset();
  ASSERT_TRUE(h->QueueLoad(0, 0));
  EXPECT_EQ(AssertGetCount(), 0u);
  bool allOk = false;
  Pump(25, &allOk);
  EXPECT_TRUE(allOk);
  EXPECT_TRUE(h->IsLoaded(0, 0));
}

TEST_F(SpriteHomeTest, AnImageThatCannotBeMadeStaysPendingAndIsRetried) {
  StartDefault();
  SG_Home* h = Home();
  // Sprite 5: tint 2, whose image is missing.
  ASSERT_TRUE(h->QueueLoad(3, 0));
  bool ok = true;
  EXPECT_TRUE(h->ProcessQueue(25, &ok));
  AssertReset();
  EXPECT_FALSE(h->ProcessQueue(25, &ok));
  EXPECT_FALSE(ok);
  EXPECT_STREQ(AssertGetLastExpression(), "success");
  EXPECT_EQ(h->GetQueueState(), SG_QueueState_IDLE);
  EXPECT_TRUE(h->GetLoadQueue().GetPendingSet()->Test(5));
  EXPECT_EQ(Holder(2).m_usage, 0);
  EXPECT_EQ(Holder(2).m_pSrcImage, nullptr);
  // The failing sprite does not block the others: a pass made for pairs
  // needing sprites 0 and 3 retries 5, fails it again and loads the rest.
  ASSERT_TRUE(h->QueueLoad(0, 0));
  ASSERT_TRUE(h->QueueLoad(0, 3));
  bool allOk = true;
  Pump(25, &allOk);
  EXPECT_FALSE(allOk);
  EXPECT_NE(Holder(0).m_pSrcImage, nullptr);
  EXPECT_NE(Holder(1).m_pSrcImage, nullptr);
  EXPECT_TRUE(h->GetLoadQueue().GetPendingSet()->Test(5));
  EXPECT_EQ(h->GetLoadQueue().GetPendingSet()->GetSetCount(), 1u);
  // Unloading its only user drops the pending image: the next pass is clean.
  h->Unload(3, 0);
  EXPECT_FALSE(h->GetLoadQueue().GetPendingSet()->Test(5));
  ASSERT_TRUE(h->QueueLoad(0, 1));
  AssertReset();
  Pump(25, &allOk);
  EXPECT_TRUE(allOk);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(SpriteHomeTest, BudgetZeroIsRefusedAndNothingHappens) {
  StartDefault();
  SG_Home* h = Home();
  ASSERT_TRUE(h->QueueLoad(0, 0));
  bool ok = true;
  EXPECT_FALSE(h->ProcessQueue(0, &ok));
  EXPECT_FALSE(ok);
  EXPECT_EQ(h->GetQueueState(), SG_QueueState_QUEUED);
  EXPECT_FALSE(h->IsLoadedArchetype(0));
  // Idle: false with ok.
  h->Shutdown();
  EXPECT_FALSE(h->ProcessQueue(25, &ok));
  EXPECT_TRUE(ok);
}

TEST_F(SpriteHomeTest, TheImagePassStopsWhenTheBudgetIsUsed) {
  StartDefault();
  SG_Home* h = Home();
  ASSERT_TRUE(h->QueueLoad(0, 2));
  ASSERT_TRUE(h->QueueLoad(2, 0));
  bool ok = false;
  EXPECT_TRUE(h->ProcessQueue(25, &ok));
  EXPECT_TRUE(h->ProcessQueue(25, &ok));
  // Every reading of the clock moves it 10 ms on.
  SteppingClock stepping;
  const SvClock clock = {&SteppingClock::Ticks, &SteppingClock::Unix, &stepping};
  SetClock(&clock);
  // Three sprites per 25 ms slice (0, 10, 20 ms elapsed before each).
  EXPECT_TRUE(h->ProcessQueue(25, &ok));
  EXPECT_EQ(h->GetLoadQueue().GetCursor(), 3);
  EXPECT_NE(Holder(0).m_pSrcImage, nullptr);
  EXPECT_EQ(Holder(1).m_pSrcImage, nullptr);
  EXPECT_FALSE(h->ProcessQueue(25, &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(h->GetLoadQueue().GetCursor(), 6);
  EXPECT_NE(Holder(1).m_pSrcImage, nullptr);
  // A budget of 1 ms still examines one sprite per call.
  h->Shutdown();
  ASSERT_TRUE(h->QueueLoad(0, 2));
  EXPECT_TRUE(h->ProcessQueue(1, &ok));
  u32 calls = 0;
  while (h->ProcessQueue(1, &ok)) ++calls;
  EXPECT_EQ(calls, 5u);
  m_clock.Install();
}

TEST_F(SpriteHomeTest, ResolveSpriteThroughTheSpritemap) {
  StartDefault();
  SG_Home* h = Home();
  Load(0, 2);  // spritemap 0
  Load(0, 0);  // no spritemap
  struct Case {
    u32 character;
    u16 sprite;
    std::vector<SG_ResolvedSprite> expected;
  };
  const std::vector<Case> cases = {
      {0, 0, {{0, 0, 0}}},                  // no spritemap
      {2, 0, {{3, 1, 2}}},                  // mode 0: replaced
      {2, 1, {{1, 0, 0}, {3, -1, -2}}},     // mode 1: mapped over
      {2, 4, {{3, 5, 6}, {4, 0, 0}}},       // other mode: mapped under
      {2, 3, {{3, 0, 0}}},                  // not in the map
      {2, 6, {{6, 0, 0}}},                  // mapped id outside the database: ignored
  };
  for (const Case& c : cases) {
    const SG_ResolvedSprite* list = nullptr;
    const u32 n = h->ResolveSprite(0, c.character, c.sprite, &list);
    ASSERT_EQ(n, c.expected.size()) << c.sprite;
    for (u32 i = 0; i < n; ++i) {
      EXPECT_EQ(list[i].spriteID, c.expected[i].spriteID) << c.sprite;
      EXPECT_EQ(list[i].dx, c.expected[i].dx) << c.sprite;
      EXPECT_EQ(list[i].dy, c.expected[i].dy) << c.sprite;
    }
  }
}

TEST_F(SpriteHomeTest, DrawStateAccumulatesBoundsAndHits) {
  StartDefault();
  SG_DrawState& d = Home()->GetDrawState();
  d.ResetBounds();
  d.AddBounds(0, 0, 10, 10);
  d.AddBounds(-5, 4, 10, 10);
  CRect r;
  d.GetBounds(100, 50, &r);
  EXPECT_EQ(r.x, 95);
  EXPECT_EQ(r.y, 50);
  EXPECT_EQ(r.w, 15);
  EXPECT_EQ(r.h, 14);
  d.ResetBounds();
  d.GetBounds(0, 0, &r);
  EXPECT_EQ(r.x, 32767);
  EXPECT_EQ(r.w, 1);
  d.SetHitQuery(10, 0, 5, 5);
  d.TestHit(0, 0, 10, 10, 3);  // touches the right edge only
  EXPECT_EQ(d.GetHit(), -1);
  d.TestHit(0, 0, 11, 10, 4);
  d.TestHit(12, 2, 1, 1, 6);
  EXPECT_EQ(d.GetHit(), 6);
}

TEST_F(SpriteHomeTest, RectangleSpritesFillOpaqueAndHitAreasNever) {
  StartDefault();
  SG_Home* h = Home();
  CRect clip{0, 0, 64, 64};
  h->GetDrawState().BeginDraw(2, 3, &clip);
  m_g2d->BeginRendering();
  h->DrawSprite(0, 0, 10, 5, 6, 0);
  h->DrawSprite(20, 20, 4, 4, 7, 0);
  m_g2d->EndRendering();
  void* bits = nullptr;
  i32 pitch = 0;
  CRenderSurface* target = m_graphics->GetTargetSurface();
  ASSERT_TRUE(target->Lock(&bits, &pitch, 0, nullptr));
  auto at = [&](i32 x, i32 y) { return static_cast<const u16*>(static_cast<const void*>(static_cast<const u8*>(bits) + y * pitch))[x]; };
  EXPECT_EQ(at(2, 3), 0xF800);    // opaque red at the origin
  EXPECT_EQ(at(11, 7), 0xF800);
  EXPECT_NE(at(12, 3), 0xF800);   // past the width
  EXPECT_NE(at(22, 23), 0xF800);  // the hit area drew nothing
  target->Unlock();
}

// ---- damaged data ---------------------------------------------------------------

TEST_F(SpriteHomeTest, EveryTruncationOfTheDatabaseInitialisesCleanly) {
  Content content = MakeContent();
  std::vector<u8> full;
  std::string error;
  ASSERT_TRUE(spritedb::WriteDatabase(content.db, &full, &error));
  for (size_t n = 1; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    Content c = content;
    c.rawDatabase.assign(full.begin(), full.begin() + static_cast<long>(n));
    ASSERT_TRUE(Start(c));
    SG_Home* h = Home();
    h->Init();
    ASSERT_TRUE(h->IsInitialized());
    // What was read is consistent: every table entry exists.
    for (u32 i = 0; i < h->GetTintCount(); ++i) ASSERT_NE(h->GetTint(i), nullptr);
    for (u32 i = 0; i < h->GetImagespriteCount(); ++i) ASSERT_NE(h->GetImageSprite(i), nullptr);
    for (u32 i = 0; i < h->GetRectspriteCount(); ++i) ASSERT_NE(h->GetRectSprite(i), nullptr);
    EXPECT_EQ(h->GetArchetypeCount(), 0);  // the last byte never arrived
    Stop();
  }
}

TEST_F(SpriteHomeTest, MissingKeysetOrDatabaseGivesAnEmptyHome) {
  Content c = MakeContent();
  c.withKeyset = false;
  ASSERT_TRUE(Start(c));
  AssertReset();
  Home()->Init();
  EXPECT_STREQ(AssertGetLastExpression(), "pRes");
  EXPECT_TRUE(Home()->IsInitialized());
  EXPECT_EQ(Home()->GetArchetypeCount(), 0);
  Stop();
  c = MakeContent();
  c.withDatabase = false;
  ASSERT_TRUE(Start(c));
  Home()->Init();
  EXPECT_TRUE(Home()->IsInitialized());
  EXPECT_EQ(Home()->GetImagespriteCount(), 0);
  bool ok = true;
  EXPECT_FALSE(Home()->ProcessQueue(25, &ok));
  EXPECT_TRUE(ok);
}

TEST_F(SpriteHomeTest, ArchetypesNamingWhatDoesNotExistAreRefused) {
  struct Case {
    const char* name;
    void (*damage)(spritedb::Archetype*);
  };
  const Case cases[] = {
      {"layer sprite", [](spritedb::Archetype* a) { a->layers[0].placements[0].id = 8; }},
      {"frame layer", [](spritedb::Archetype* a) { a->frames[0].placements[0].id = 1; }},
      {"animation frame", [](spritedb::Archetype* a) { a->animations[0].frames[0].frameID = 1; }},
      {"character spritemap", [](spritedb::Archetype* a) { a->characters[0].spritemapID = 1; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Content c = MakeContent();
    k.damage(&c.archetypes[0]);
    ASSERT_TRUE(Start(c));
    SG_Home* h = Home();
    h->Init();
    ASSERT_TRUE(h->QueueLoad(0, 0));
    bool ok = true;
    EXPECT_FALSE(h->ProcessQueue(25, &ok));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(h->IsLoadedArchetype(0));
    EXPECT_EQ(h->GetArchetype(0), nullptr);
    EXPECT_FALSE(h->ProcessQueue(25, &ok));  // nothing left: idle
    EXPECT_EQ(h->GetQueueState(), SG_QueueState_IDLE);
    Stop();
  }
}

TEST_F(SpriteHomeTest, TruncatedArchetypeAndMissingCharacterFailCleanly) {
  Content c = MakeContent();
  std::vector<u8> bytes;
  std::string error;
  ASSERT_TRUE(spritedb::WriteArchetype(c.archetypes[2], 6, &bytes, &error));
  bytes.pop_back();
  c.archetypes.erase(2);
  c.rawArchetypes[2] = bytes;
  ASSERT_TRUE(Start(c));
  SG_Home* h = Home();
  h->Init();
  ASSERT_TRUE(h->QueueLoad(2, 0));
  ASSERT_TRUE(h->QueueLoad(0, 9));  // archetype 0 has four characters
  bool ok = true;
  AssertReset();
  EXPECT_TRUE(h->ProcessQueue(25, &ok));
  EXPECT_FALSE(ok);
  EXPECT_STREQ(AssertGetLastExpression(), "idx < characterCount");
  EXPECT_FALSE(h->IsLoadedArchetype(0));
  // The last pair fails too: nothing is left, the queue goes idle.
  EXPECT_FALSE(h->ProcessQueue(25, &ok));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(h->IsLoadedArchetype(2));
  EXPECT_EQ(h->GetQueueState(), SG_QueueState_IDLE);
  EXPECT_FALSE(h->ProcessQueue(25, &ok));
  EXPECT_TRUE(ok);
}

TEST_F(SpriteHomeTest, AQueueWithoutItsPendingSetIsNeverLeftProcessing) {
  StartDefault();
  SG_Home* h = Home();
  const struct {
    const char* what;
    bool object;  // the set object itself, else its bits
  } cases[] = {{"no set", true}, {"a set without bits", false}};
  auto memoryShort = [](bool object, bool bits) {
    SetFailNothrowNew(object);
    SetFailNothrowArrayNew(bits);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Memory runs out while the queue is emptied: its pending set cannot be
    // made.
    memoryShort(c.object, !c.object);
    h->Shutdown();
    memoryShort(false, false);
    ASSERT_TRUE(h->QueueLoad(0, 0));
    // Still short when the run starts: the run fails at once and the queue
    // keeps the pair, but is not left processing.
    bool ok = true;
    memoryShort(true, true);
    const bool more = h->ProcessQueue(SG_LoadSliceMs, &ok);
    memoryShort(false, false);
    EXPECT_FALSE(more);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(h->IsQueueBeingProcessed());
    EXPECT_EQ(h->GetQueueState(), SG_QueueState_QUEUED);
    // Memory is back: the same pair loads, its image included.
    Pump(SG_LoadSliceMs, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(h->GetQueueState(), SG_QueueState_IDLE);
    EXPECT_TRUE(h->IsLoaded(0, 0));
    EXPECT_NE(Holder(0).m_pSrcImage, nullptr);
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(SpriteHomeTest, CallsOutOfRangeOrWhileProcessingAreRefused) {
  StartDefault();
  SG_Home* h = Home();
  AssertReset();
  EXPECT_FALSE(h->QueueLoad(-1, 0));
  EXPECT_STREQ(AssertGetLastExpression(), "( archetypeID >= 0 ) && ( archetypeID < 256 )");
  EXPECT_FALSE(h->QueueLoad(5, 0));
  EXPECT_STREQ(AssertGetLastExpression(), "archetypeID < m_archetypeCount");
  EXPECT_FALSE(h->QueueLoad(0, 256));
  EXPECT_STREQ(AssertGetLastExpression(), "( characterID >= 0 ) && ( characterID < 256 )");
  EXPECT_FALSE(h->IsLoaded(0, 0));
  ASSERT_TRUE(h->QueueLoad(0, 0));
  ASSERT_TRUE(h->QueueLoad(0, 1));
  bool ok = false;
  ASSERT_TRUE(h->ProcessQueue(25, &ok));
  AssertReset();
  EXPECT_FALSE(h->QueueLoad(2, 0));
  EXPECT_STREQ(AssertGetLastExpression(), "!IsQueueBeingProcessed()");
  h->Unload(0, 1);
  EXPECT_STREQ(AssertGetLastExpression(), "!IsQueueBeingProcessed()");
  Pump();
  EXPECT_TRUE(h->IsLoaded(0, 0));
  EXPECT_TRUE(h->IsLoaded(0, 1));
  // Unloading what is not loaded does nothing.
  AssertReset();
  h->Unload(2, 0);
  EXPECT_EQ(AssertGetCount(), 0u);
  EXPECT_TRUE(h->sgDebugCheckAnimationID(0, 0));
  EXPECT_FALSE(h->sgDebugCheckAnimationID(0, 1));
  EXPECT_FALSE(h->sgDebugCheckAnimationID(2, 0));
  EXPECT_TRUE(h->sgDebugCheckCharacterID(0, 3));
  EXPECT_FALSE(h->sgDebugCheckCharacterID(0, 4));
  EXPECT_TRUE(h->sgDebugCheckIsLoadedArchetypeCharacter(0, 1));
}

TEST_F(SpriteHomeTest, UninitialisedHomeRefusesWork) {
  ASSERT_TRUE(Start(MakeContent()));
  SG_Home* h = Home();
  AssertReset();
  bool ok = true;
  EXPECT_FALSE(h->ProcessQueue(25, &ok));
  EXPECT_FALSE(ok);
  EXPECT_STREQ(AssertGetLastExpression(), "IsInitialized()");
  EXPECT_FALSE(h->QueueLoad(0, 0));
  EXPECT_FALSE(h->IsLoaded(0, 0));
  h->Unload(0, 0);
  h->Shutdown();
  EXPECT_FALSE(h->sgDebugCheckInitialized());
}

TEST_F(SpriteHomeTest, TheApplicationKeepsTheEngineUntilItIsDeleted) {
  ASSERT_TRUE(Start(MakeContent()));
  EXPECT_EQ(m_app->m_pSpriteHome, nullptr);
  SG_Home* h = Home();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(m_app->m_pSpriteHome, h);
  // The getter answers from the application's pointer: with the table entry
  // taken away it still gives the same engine and makes no second one.
  CHash* table = CApp::GetSingletonTable();
  table->Remove(ClassId_SG_Home);
  EXPECT_EQ(Home(), h);
  EXPECT_EQ(CSingleton::Find(ClassId_SG_Home), nullptr);
  ASSERT_TRUE(table->Insert(ClassId_SG_Home, reinterpret_cast<uptr>(h)));
  // Deleting the engine clears the pointer; the next call makes a new engine
  // and keeps that one.
  delete h;
  EXPECT_EQ(m_app->m_pSpriteHome, nullptr);
  EXPECT_EQ(CSingleton::Find(ClassId_SG_Home), nullptr);
  SG_Home* again = Home();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(m_app->m_pSpriteHome, again);
  EXPECT_EQ(CSingleton::Find(ClassId_SG_Home), again);
  EXPECT_EQ(AssertGetCount(), 0u);
}

}  // namespace
