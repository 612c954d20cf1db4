// The render pass: golden pixels of drawn frames on the memory graphics
// device (layer order, image transforms, presenter transforms, spritemaps,
// rectangle colours), bounds, hit tests and the gameplay hooks.
#include <cstring>
#include <string>
#include <vector>

#include "CRenderSurface.h"
#include "ImageFixtures.h"
#include "RSBFormat.h"
#include "SG_Home.h"
#include "SG_Presenter.h"
#include "SG_Render.h"
#include "SpriteTestSupport.h"

namespace {

using sgtest::Content;

// Sprite ids of the test database.
enum : u16 {
  kImage = 0,          // the 3 x 2 image "rgb" / "ycm"
  kImageFlipV = 1,     // the same under transform 1
  kImageFlipH = 2,     // transform 2
  kImageTranspose = 3, // transform 4
  kWhite = 4,          // 4 x 4, colour 0x80FFFFFF (drawn opaque)
  kHitArea = 5,        // 6 x 6 hit area
  kRed = 6,            // 2 x 2 red
  kBlue10 = 7,         // 10 x 10 blue
  kOdd = 8,            // 3 x 3, colour 0x80123456
};

// Frames (animation i plays frame i alone).
enum : i32 {
  kFrameLayered = 0,     // image layer (entry 0) over the white layer (entry 1)
  kFrameTransforms = 1,  // the three transformed image sprites side by side
  kFrameBounds = 2,      // blue at (0, 0) and (-5, 4)
  kFrameHitArea = 3,     // hit area at (0, 0), white at (10, 0)
  kFrameEmpty = 4,
  kFrameOdd = 5,
  kFrameWhite = 6,       // the white sprite alone (spritemaps)
  kFrameFlipV = 7,       // the vertically flipped image sprite alone
  kFrameCount = 8,
};

// Characters.
enum : i32 {
  kCharPlain = 0,     // every image sprite, no spritemap
  kCharOver = 1,      // white -> red added over it at (1, 1)
  kCharUnder = 2,     // the same added under it
  kCharReplace = 3,   // white replaced by red at (1, 1)
  kCharImageOnly = 4, // only the plain image sprite
  kCharFlipVOnly = 5, // only the vertically flipped image sprite (not loaded by the fixture)
};

u32 Colour(char k) {
  switch (k) {
    case 'r': return 0xFF0000;
    case 'g': return 0x00FF00;
    case 'b': return 0x0000FF;
    case 'y': return 0xFFFF00;
    case 'c': return 0x00FFFF;
    case 'm': return 0xFF00FF;
    case 'w': return 0xFFFFFF;
    case 'o': return 0x123456;
    default: return 0x000000;
  }
}

Content RenderContent() {
  Content c;
  fixtures::Image image;
  image.width = 3;
  image.height = 2;
  for (char k : std::string("rgbycm")) image.pixels.push_back(0xFF000000 | Colour(k));
  c.images[0] = fixtures::WriteBmp(image, fixtures::BmpParams());
  c.db.tints.push_back({0, -1});
  c.db.imageSprites = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 4, 0}};
  c.db.rectSprites = {{0x80FFFFFF, 4, 4, 0}, {0xFFFFFFFF, 6, 6, 0}, {0x00FF0000, 2, 2, 0},
                      {0xFF0000FF, 10, 10, 0}, {0x80123456, 3, 3, 0}};
  for (u8 mode : {1, 2, 0}) c.db.spritemaps.push_back({{{kWhite, kRed, mode, 1, 1}}});
  c.db.archetypeCount = 1;

  spritedb::Archetype a;
  a.layers = {
      {{{kImage, 0, 0}}},                                                   // 0
      {{{kWhite, 0, 0}}},                                                   // 1
      {{{kImageFlipV, 0, 0}, {kImageFlipH, 4, 0}, {kImageTranspose, 8, 0}}}, // 2
      {{{kBlue10, 0, 0}, {kBlue10, -5, 4}}},                                 // 3
      {{{kHitArea, 0, 0}, {kWhite, 10, 0}}},                                 // 4
      {{{kOdd, 0, 0}}},                                                     // 5
      {{{kImageFlipV, 0, 0}}},                                              // 6
  };
  a.frames = {
      {{{0, 1, 1}, {1, 0, 0}}}, {{{2, 0, 0}}}, {{{3, 0, 0}}}, {{{4, 0, 0}}}, {{}}, {{{5, 0, 0}}}, {{{1, 0, 0}}},
      {{{6, 0, 0}}},
  };
  for (u16 f = 0; f < kFrameCount; ++f) {
    spritedb::Animation anim;
    anim.transformsSupported = 0xFF;
    anim.frames.push_back({f, 10});
    a.animations.push_back(anim);
  }
  const std::vector<u16> allImages = {kImage, kImageFlipV, kImageFlipH, kImageTranspose};
  a.characters = {{allImages, -1}, {allImages, 0}, {allImages, 1}, {allImages, 2}, {{kImage}, -1}, {{kImageFlipV}, -1}};
  c.archetypes[0] = a;
  return c;
}

class RenderTest : public sgtest::SpriteTest {
 protected:
  void SetUp() override {
    sgtest::SpriteTest::SetUp();
    SG_SetHooks(nullptr);
    // Images drawn under a scale go through the rasteriser with the shader
    // banks; without the span programs those tests are skipped.
    Content content = RenderContent();
    content.withShaderBanks = true;
    ASSERT_TRUE(Start(content));
    Home()->Init();
    for (i32 ch = 0; ch <= kCharImageOnly; ++ch) Home()->QueueLoad(0, ch);
    bool ok = false;
    Pump(SG_LoadSliceMs, &ok);
    ASSERT_TRUE(ok);
    for (i32 ch = 0; ch <= kCharImageOnly; ++ch) ASSERT_TRUE(Home()->IsLoaded(0, ch)) << ch;
    ClearTarget();
    AssertReset();
  }
  void TearDown() override {
    SG_SetHooks(nullptr);
    sgtest::SpriteTest::TearDown();
  }

  void ClearTarget() {
    m_graphics->SetClearColor(0u);
    m_graphics->Clear(GraphicsClear_Color);
  }

  // The pixels of the target in the area as letters ('.' black, '?' other).
  std::vector<std::string> Art(u32 x0, u32 y0, u32 w, u32 h) {
    CRenderSurface* target = m_graphics->GetTargetSurface();
    void* bits = nullptr;
    i32 pitch = 0;
    std::vector<std::string> rows;
    if (!target->Lock(&bits, &pitch, 0, nullptr)) return rows;
    for (u32 y = y0; y < y0 + h; ++y) {
      std::string row;
      for (u32 x = x0; x < x0 + w; ++x) {
        u16 v = 0;
        std::memcpy(&v, static_cast<u8*>(bits) + static_cast<i64>(y) * pitch + x * 2, 2);
        char c = '?';
        for (char k : std::string(".rgbycmwo")) {
          if (fixtures::ToR5G6B5(Colour(k)) == v) c = k;
        }
        row.push_back(c);
      }
      rows.push_back(row);
    }
    target->Unlock();
    return rows;
  }
  // The r5g6b5 value of one target pixel.
  u16 PixelAt(u32 x, u32 y) {
    CRenderSurface* target = m_graphics->GetTargetSurface();
    void* bits = nullptr;
    i32 pitch = 0;
    u16 v = 0;
    if (!target->Lock(&bits, &pitch, 0, nullptr)) return 0xDEAD;
    std::memcpy(&v, static_cast<u8*>(bits) + static_cast<i64>(y) * pitch + x * 2, 2);
    target->Unlock();
    return v;
  }
  // Number of pixels of the whole target that are not black.
  u32 Lit() {
    u32 n = 0;
    for (const std::string& row : Art(0, 0, 64, 64)) {
      for (char c : row) n += c != '.';
    }
    return n;
  }

  // Queues the pair and pumps the queue until it is loaded.
  void Load(i32 character) {
    Home()->QueueLoad(0, character);
    bool ok = false;
    Pump(SG_LoadSliceMs, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Home()->IsLoaded(0, character));
  }
  SG_ImageHolder& Holder() { return Home()->GetTint(0)->m_holder; }
  // Every character but the one of the plain image sprite goes, so that
  // only the tint's plain image stays in use.
  void KeepOnlyTheImageCharacter() {
    for (i32 ch = 0; ch < kCharImageOnly; ++ch) Home()->Unload(0, ch);
  }
  // The three transformed image sprites side by side, as they are drawn.
  void ExpectTheTransformedSprites() {
    SG_Presenter p(0, kCharPlain);
    p.PlayAnimation(kFrameTransforms);
    p.SetPosition(2, 2);
    DrawFrame(p, 0, 0);
    EXPECT_EQ(Art(1, 1, 12, 5), (std::vector<std::string>{"............",  //
                                                          ".ycm.bgr.ry.",  //
                                                          ".rgb.mcy.gc.",  //
                                                          ".........bm.",  //
                                                          "............"}));
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
  }

  void DrawFrame(SG_Presenter& p, i32 x, i32 y) {
    m_g2d->BeginRendering();
    p.Draw(x, y);
    m_g2d->EndRendering();
  }
};

using Rows = std::vector<std::string>;

TEST_F(RenderTest, LayersDrawFromTheLastPlacementSoEntryZeroIsOnTop) {
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameLayered);
  p.SetPosition(10, 20);
  DrawFrame(p, 5, 5);  // origin (15, 25)
  EXPECT_EQ(Art(14, 24, 7, 6), (Rows{".......",  //
                                     ".wwww..",  //
                                     ".wrgb..",  //
                                     ".wycm..",  //
                                     ".wwww..",  //
                                     "......."}));
  EXPECT_EQ(Lit(), 16u);
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
  // The draw state kept the origin and the target's area.
  EXPECT_EQ(Home()->GetDrawState().GetOriginX(), 15);
  EXPECT_EQ(Home()->GetDrawState().GetOriginY(), 25);
  EXPECT_EQ(Home()->GetDrawState().GetClipRect().w, 64);
  EXPECT_EQ(Home()->GetDrawState().GetClipRect().h, 64);
}

TEST_F(RenderTest, SpriteTransformsChooseImageAndMirror) {
  ExpectTheTransformedSprites();
}

TEST_F(RenderTest, PresenterTransformFlipsRectanglesAndImages) {
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameLayered);
  p.SetTransform(2);  // horizontal flip: x -> -(x + w)
  p.SetPosition(30, 10);
  DrawFrame(p, 0, 0);
  EXPECT_EQ(Art(25, 9, 6, 6), (Rows{"......",  //
                                    ".wwww.",  //
                                    ".bgrw.",  //
                                    ".mcyw.",  //
                                    ".wwww.",  //
                                    "......"}));
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(RenderTest, ImageHalfNotLoadedDrawsNothingForThatSprite) {
  // Only a character that needs the plain image stays loaded; under the
  // transpose the image sprite would need the transposed copy.
  KeepOnlyTheImageCharacter();
  ASSERT_EQ(Home()->GetTint(0)->m_holder.m_pSrcImageTransposed, nullptr);
  ASSERT_NE(Home()->GetTint(0)->m_holder.m_pSrcImage, nullptr);
  SG_Presenter p(0, kCharImageOnly);
  p.PlayAnimation(kFrameLayered);
  p.SetTransform(4);
  p.SetPosition(10, 10);
  DrawFrame(p, 0, 0);
  EXPECT_STREQ(AssertGetLastExpression(), "pSG_SrcImage");
  // The white rectangle (transposed: still 4 x 4 at (0, 0)) is drawn.
  EXPECT_EQ(Art(10, 10, 4, 4), (Rows{"wwww", "wwww", "wwww", "wwww"}));
  EXPECT_EQ(Lit(), 16u);
}

TEST_F(RenderTest, TransposedHalfLoadedAfterThePlainHalf) {
  // Only the plain image is in use, then a pair comes that also needs the
  // transposed one: it is decoded although the tint already has an image.
  KeepOnlyTheImageCharacter();
  ASSERT_NE(Holder().m_pSrcImage, nullptr);
  ASSERT_EQ(Holder().m_pSrcImageTransposed, nullptr);
  Load(kCharPlain);
  EXPECT_NE(Holder().m_pSrcImageTransposed, nullptr);
  EXPECT_EQ(Holder().m_usage, 0x17);
  ExpectTheTransformedSprites();
}

TEST_F(RenderTest, SpritesOfOneTintAndHalfUnloadedApart) {
  // kImage (transform 0) and kImageFlipV (transform 1) share the plain image;
  // the character of the first goes, the second still draws from it.
  KeepOnlyTheImageCharacter();
  ICRenderSurface* image = Holder().m_pSrcImage;
  ASSERT_NE(image, nullptr);
  Load(kCharFlipVOnly);
  EXPECT_EQ(Holder().m_pSrcImage, image);
  Home()->Unload(0, kCharImageOnly);
  EXPECT_EQ(Holder().m_pSrcImage, image);
  EXPECT_EQ(Holder().m_usage, 0x02);
  SG_Presenter p(0, kCharFlipVOnly);
  p.PlayAnimation(kFrameFlipV);
  p.SetPosition(5, 5);
  DrawFrame(p, 0, 0);
  EXPECT_EQ(Art(4, 4, 5, 4), (Rows{".....", ".ycm.", ".rgb.", "....."}));
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
  Home()->Unload(0, kCharFlipVOnly);
  EXPECT_EQ(Holder().m_pSrcImage, nullptr);
  EXPECT_EQ(Holder().m_usage, 0);
}

TEST_F(RenderTest, RectangleColourIsDrawnOpaque) {
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameOdd);
  DrawFrame(p, 1, 1);
  EXPECT_EQ(Art(0, 0, 5, 5), (Rows{".....", ".ooo.", ".ooo.", ".ooo.", "....."}));

  // Under the blending a fading movie sprite sets, a rectangle blends with
  // its colour's alpha, which is full: (c * 255) >> 8 over the black target,
  // not half of it.
  ClearTarget();
  m_g2d->BeginRendering();
  m_g2d->Enable(G2dState_Blend);
  m_g2d->SetBlendFunction(G2dBlend_ConstAlphaInvConstAlphaAdd);
  m_g2d->SetColor(0x8000, 0xFFFF, 0xFFFF, 0xFFFF);
  p.Draw(1, 1);
  m_g2d->EndRendering();
  const u16 full = fixtures::ToR5G6B5((0x12 * 255 >> 8) << 16 | (0x34 * 255 >> 8) << 8 | (0x56 * 255 >> 8));
  for (u32 y = 1; y < 4; ++y) {
    for (u32 x = 1; x < 4; ++x) EXPECT_EQ(PixelAt(x, y), full) << x << "," << y;
  }
  EXPECT_EQ(PixelAt(4, 4), 0);
}

TEST_F(RenderTest, PresenterScaleScalesImages) {
  if (!m_haveShaders) GTEST_SKIP() << "the span programs are not built (no ARM assembler)";
  // The layered frame: the 3 x 2 image at (1, 1) over the white 4 x 4
  // rectangle at (0, 0), at scale 2.
  const struct {
    bool enabled;  // positions and sizes scaled by the walk
    Rows expected;
  } cases[] = {
      {true, {"wwwwwwww", "wwwwwwww", "wwrrggbb", "wwrrggbb", "wwyyccmm", "wwyyccmm", "wwwwwwww", "wwwwwwww"}},
      {false, {"wwwwwwww", "wrrggbbw", "wrrggbbw", "wyyccmmw", "wyyccmmw", "wwwwwwww", "wwwwwwww", "wwwwwwww"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enabled ? "scale enabled" : "scale not enabled");
    ClearTarget();
    SG_Presenter p(0, kCharPlain);
    p.PlayAnimation(kFrameLayered);
    p.SetScale(2000, c.enabled);
    p.SetPosition(10, 10);
    DrawFrame(p, 0, 0);
    EXPECT_EQ(Art(10, 10, 8, 8), c.expected);
    EXPECT_EQ(Lit(), 64u);
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
  }
}

TEST_F(RenderTest, SpritemapModes) {
  const struct {
    i32 character;
    Rows expected;
  } cases[] = {
      {kCharPlain, {"wwww.", "wwww.", "wwww.", "wwww.", "....."}},
      {kCharOver, {"wwww.", "wrrw.", "wrrw.", "wwww.", "....."}},
      {kCharUnder, {"wwww.", "wwww.", "wwww.", "wwww.", "....."}},
      {kCharReplace, {".....", ".rr..", ".rr..", ".....", "....."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "character " << c.character);
    ClearTarget();
    SG_Presenter p(0, c.character);
    p.PlayAnimation(kFrameWhite);
    p.SetPosition(20, 20);
    DrawFrame(p, 0, 0);
    EXPECT_EQ(Art(20, 20, 5, 5), c.expected);
    // Bounds: the added sprite lies inside the white one.
    CRect r;
    p.GetBounds(&r);
    if (c.character == kCharReplace) {
      EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}), (std::vector<int>{21, 21, 2, 2}));
    } else {
      EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}), (std::vector<int>{20, 20, 4, 4}));
    }
  }
  // Under mode 2 the mapped sprite is visited first: a hit test answers
  // with the key sprite (on top), under mode 1 with the mapped one.
  SG_Presenter over(0, kCharOver);
  over.PlayAnimation(kFrameWhite);
  EXPECT_EQ(over.HitTest(CRect{1, 1, 1, 1}), kRed);
  SG_Presenter under(0, kCharUnder);
  under.PlayAnimation(kFrameWhite);
  EXPECT_EQ(under.HitTest(CRect{1, 1, 1, 1}), kWhite);
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

std::vector<int> V(const CRect& r) { return {r.x, r.y, r.w, r.h}; }

TEST_F(RenderTest, BoundsUnderTransformAndScale) {
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameBounds);
  p.SetPosition(100, 50);
  CRect r;
  p.GetBounds(&r);
  EXPECT_EQ(V(r), (std::vector<int>{95, 50, 15, 14}));
  // The Draw offset plays no part.
  DrawFrame(p, -90, -40);
  p.GetBounds(&r);
  EXPECT_EQ(V(r), (std::vector<int>{95, 50, 15, 14}));
  // Horizontal flip: (0, 0, 10, 10) -> x -10, (-5, 4, 10, 10) -> x -5.
  p.SetTransform(2);
  p.GetBounds(&r);
  EXPECT_EQ(V(r), (std::vector<int>{90, 50, 15, 14}));
  // Transpose swaps the axes.
  p.SetTransform(4);
  p.GetBounds(&r);
  EXPECT_EQ(V(r), (std::vector<int>{100, 45, 14, 15}));
  // Scale enabled: positions and sizes x 0.5, truncated toward zero:
  // (0, 0, 5, 5) and (-2, 2, 5, 5).
  p.SetTransform(0);
  p.SetScale(500, true);
  p.GetBounds(&r);
  EXPECT_EQ(V(r), (std::vector<int>{98, 50, 7, 7}));
  // Scale not enabled: the walk does not scale.
  p.SetScale(500, false);
  p.GetBounds(&r);
  EXPECT_EQ(V(r), (std::vector<int>{95, 50, 15, 14}));
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(RenderTest, ScaledRectangleDraw) {
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameBounds);
  p.SetPosition(10, 10);
  // Not enabled: the positions stay, the sizes are scaled by the draw.
  p.SetScale(500, false);
  DrawFrame(p, 0, 0);
  EXPECT_EQ(Art(4, 10, 11, 10), (Rows{"......bbbbb",  //
                                      "......bbbbb",  //
                                      "......bbbbb",  //
                                      "......bbbbb",  //
                                      ".bbbbbbbbbb",  //
                                      ".bbbbb.....",  //
                                      ".bbbbb.....",  //
                                      ".bbbbb.....",  //
                                      ".bbbbb.....",  //
                                      "..........."}));
}

TEST_F(RenderTest, EmptyFrameLeavesTheAccumulatorAtItsResetValues) {
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameEmpty);
  p.SetPosition(100, 50);
  CRect r;
  p.GetBounds(&r);
  EXPECT_EQ(V(r), (std::vector<int>{static_cast<i16>(100 + 32767), static_cast<i16>(50 + 32767), 1, 1}));
  DrawFrame(p, 0, 0);
  EXPECT_EQ(Lit(), 0u);
}

TEST_F(RenderTest, HitTests) {
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameLayered);
  p.SetPosition(10, 20);
  const struct {
    CRect query;
    i16 expected;
  } cases[] = {
      {{11, 21, 1, 1}, kImage},   // both overlap: the image layer is on top
      {{10, 20, 1, 1}, kWhite},   // only the white one
      {{14, 20, 2, 2}, -1},       // touches the right edges only
      {{8, 21, 2, 1}, -1},        // touches the left edge only
      {{9, 21, 2, 1}, kWhite},    // covers the left column
      {{8, 18, 2, 2}, -1},        // touches the top-left corner only
      {{9, 19, 2, 2}, kWhite},
      {{0, 0, 40, 40}, kImage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.query.x << ", " << c.query.y);
    EXPECT_EQ(p.HitTest(c.query), c.expected);
  }
}

TEST_F(RenderTest, HitAreaOnly) {
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameHitArea);
  p.SetPosition(5, 5);
  EXPECT_EQ(p.HitTest(CRect{6, 6, 1, 1}), kHitArea);
  EXPECT_EQ(p.HitTest(CRect{15, 5, 1, 1}), kWhite);
  p.SetHitAreaOnly(true);
  EXPECT_EQ(p.HitTest(CRect{6, 6, 1, 1}), kHitArea);
  EXPECT_EQ(p.HitTest(CRect{15, 5, 1, 1}), -1);
  // The hit area is never drawn.
  DrawFrame(p, 0, 0);
  EXPECT_EQ(Art(5, 5, 16, 2), (Rows{"..........wwww..", "..........wwww.."}));
}

// ---- hooks ----

struct HookLog {
  std::vector<std::string> events;
  i32 skipLayer = -1;
  i32 handledSprite = -1;
  bool skipFrame = false;
  i32 originX = 0;
};
HookLog g_log;

std::string Ev(const char* what, std::vector<i32> args) {
  std::string s = what;
  for (i32 a : args) s += " " + std::to_string(a);
  return s;
}

SG_Hooks RecordingHooks() {
  SG_Hooks h;
  h.frameBegin = [](u32 pass, SG_Presenter*, u16 frame) {
    g_log.events.push_back(Ev("FB", {static_cast<i32>(pass), frame}));
    return g_log.skipFrame;
  };
  h.frameEnd = [](u32 pass, SG_Presenter*, u16 frame) { g_log.events.push_back(Ev("FE", {static_cast<i32>(pass), frame})); };
  h.layerBegin = [](u32, SG_Presenter*, u16, u16 layer) {
    g_log.events.push_back(Ev("LB", {layer}));
    return layer == g_log.skipLayer;
  };
  h.layerEnd = [](u32, SG_Presenter*, u16, u16 layer) { g_log.events.push_back(Ev("LE", {layer})); };
  h.sprite = [](u32 pass, SG_Presenter*, u16, u16, u16 sprite, i32 x, i32 y) {
    g_log.events.push_back(Ev("S", {sprite, x, y}));
    if (pass == SG_Pass_Draw) g_log.originX = SG_Home::GetInstance()->GetDrawState().GetOriginX();
    return sprite == g_log.handledSprite;
  };
  h.spriteDrawn = [](u32, SG_Presenter*, u16, u16, u16 sprite, i32 x, i32 y) {
    g_log.events.push_back(Ev("SD", {sprite, x, y}));
  };
  return h;
}

class HookTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    g_log = HookLog();
    const SG_Hooks hooks = RecordingHooks();
    SG_SetHooks(&hooks);
  }
};

TEST_F(HookTest, OrderAndArguments) {
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameLayered);
  p.SetPosition(10, 20);
  p.SetHookFlags(0x3F);
  CRect r;
  p.GetBounds(&r);
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"FB 2 0", "LB 1", "S 4 0 0", "SD 4 0 0", "LE 1", "LB 0", "S 0 1 1",
                                                    "SD 0 1 1", "LE 0", "FE 2 0"}));
  // In the draw pass the hook sees the draw origin set.
  g_log.events.clear();
  DrawFrame(p, 3, 0);
  EXPECT_EQ(g_log.events.front(), "FB 0 0");
  EXPECT_EQ(g_log.originX, 13);
}

TEST_F(HookTest, FlagsChooseTheHooks) {
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameLayered);
  CRect r;
  p.GetBounds(&r);
  EXPECT_TRUE(g_log.events.empty());
  p.SetHookFlags(SG_HookFlag_Sprite);
  p.GetBounds(&r);
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"S 4 0 0", "S 0 1 1"}));
  g_log.events.clear();
  p.SetHookFlags(SG_HookFlag_FrameEnd | SG_HookFlag_LayerEnd);
  p.GetBounds(&r);
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"LE 1", "LE 0", "FE 2 0"}));
}

TEST_F(HookTest, LayerBeginSkipsTheLayerAndItsEnd) {
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameLayered);
  p.SetPosition(10, 20);
  p.SetHookFlags(0x3F);
  g_log.skipLayer = 1;
  CRect r;
  p.GetBounds(&r);
  EXPECT_EQ(g_log.events,
            (std::vector<std::string>{"FB 2 0", "LB 1", "LB 0", "S 0 1 1", "SD 0 1 1", "LE 0", "FE 2 0"}));
  EXPECT_EQ(V(r), (std::vector<int>{11, 21, 3, 2}));
  // Drawing skips its pixels too.
  DrawFrame(p, 0, 0);
  EXPECT_EQ(Lit(), 6u);
}

TEST_F(HookTest, FrameBeginTrueStopsTheFrame) {
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameLayered);
  p.SetHookFlags(0x3F);
  g_log.skipFrame = true;
  DrawFrame(p, 10, 10);
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"FB 0 0"}));
  EXPECT_EQ(Lit(), 0u);
}

TEST_F(HookTest, SpriteHookTakesTheSpriteOutOfEveryPass) {
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameLayered);
  p.SetPosition(10, 20);
  p.SetHookFlags(SG_HookFlag_Sprite | SG_HookFlag_SpriteDrawn);
  g_log.handledSprite = kWhite;
  CRect r;
  p.GetBounds(&r);
  EXPECT_EQ(V(r), (std::vector<int>{11, 21, 3, 2}));
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"S 4 0 0", "S 0 1 1", "SD 0 1 1"}));
  EXPECT_EQ(p.HitTest(CRect{10, 20, 1, 1}), -1);
  DrawFrame(p, 0, 0);
  EXPECT_EQ(Lit(), 6u);
}

TEST_F(HookTest, SpriteHookSeesTransformedAndScaledPositions) {
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameBounds);
  p.SetHookFlags(SG_HookFlag_Sprite);
  p.SetTransform(2);
  p.SetScale(500, true);
  CRect r;
  p.GetBounds(&r);
  // (-5, 4, 10, 10) flipped to (-5, 4), scaled to (-2, 2); (0, 0) to (-10, 0)
  // and (-5, 0).
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"S 7 -2 2", "S 7 -5 0"}));
}

TEST_F(HookTest, DefaultsBackWithNull) {
  SG_SetHooks(nullptr);
  EXPECT_EQ(SG_GetHooks().sprite, nullptr);
  SG_Presenter p(0, kCharPlain);
  p.PlayAnimation(kFrameLayered);
  p.SetHookFlags(0x3F);
  CRect r;
  p.GetBounds(&r);
  EXPECT_TRUE(g_log.events.empty());
  EXPECT_EQ(V(r), (std::vector<int>{0, 0, 4, 4}));
  EXPECT_FALSE(SG_HookFrameBegin(0, &p, 0));
  EXPECT_FALSE(SG_HookLayerBegin(0, &p, 0, 0));
  EXPECT_FALSE(SG_HookSprite(0, &p, 0, 0, 0, 0, 0));
}

}  // namespace
