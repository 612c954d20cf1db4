// The sprite presenter's clock: direction, loop, frame windows, frame
// tables, SetFrame, CopyTiming, turning around, and what an unviable
// presenter does.
#include <functional>
#include <vector>

#include "SG_Home.h"
#include "SG_Presenter.h"
#include "SpriteTestSupport.h"

namespace {

using sgtest::Content;

// Animations of archetype 0 (durations in hundredths of a second).
enum : i32 {
  kAnim100x3 = 0,    // 100, 100, 100 ms
  kAnim123 = 1,      // 100, 200, 300 ms
  kAnimZero = 2,     // 0, 0 ms
  kAnimEmpty = 3,    // no frames
  kAnimLong = 4,     // 40000, 40000 ms: longer than 16 bits of ms in all
  kAnimTwo = 5,      // 100, 100 ms
  kAnimFlipOk = 6,   // 100 ms, transforms 0 and 2 allowed
};

spritedb::Animation Anim(std::vector<u16> durations, u8 transforms = 0x01) {
  spritedb::Animation a;
  a.transformsSupported = transforms;
  u16 frame = 0;
  for (u16 d : durations) a.frames.push_back({static_cast<u16>(frame++ % 3), d});
  return a;
}

Content PresenterContent() {
  Content c;
  c.db.rectSprites.push_back({0xFF00FF00, 4, 4, 0});
  c.db.archetypeCount = 2;
  spritedb::Archetype a;
  a.layers.push_back({{{0, 0, 0}}});
  for (int f = 0; f < 3; ++f) a.frames.push_back({{{0, static_cast<i16>(f), 0}}});
  a.animations = {Anim({10, 10, 10}), Anim({10, 20, 30}), Anim({0, 0}),     Anim({}),
                  Anim({4000, 4000}), Anim({10, 10}),     Anim({10}, 0x05)};
  a.characters.push_back({});
  a.characters.push_back({});
  c.archetypes[0] = a;
  return c;
}

class PresenterTest : public sgtest::SpriteTest {
 protected:
  void SetUp() override {
    sgtest::SpriteTest::SetUp();
    ASSERT_TRUE(Start(PresenterContent()));
    Home()->Init();
    ASSERT_TRUE(Home()->IsInitialized());
    Home()->QueueLoad(0, 0);
    Pump();
    ASSERT_TRUE(Home()->IsLoaded(0, 0));
    AssertReset();
  }

  struct Clock {
    u32 frame;
    i32 time, start, end;
  };
  static Clock ClockOf(const SG_Presenter& p) {
    return {p.GetCurrentFrame(), p.GetTime(), p.GetFrameWindowStart(), p.GetFrameWindowEnd()};
  }
  static void ExpectClock(const SG_Presenter& p, Clock want) {
    EXPECT_EQ(p.GetCurrentFrame(), want.frame);
    EXPECT_EQ(p.GetTime(), want.time);
    EXPECT_EQ(p.GetFrameWindowStart(), want.start);
    EXPECT_EQ(p.GetFrameWindowEnd(), want.end);
  }
};

TEST_F(PresenterTest, ConstructionAndAnimationSetUp) {
  SG_Presenter p(0, 0);
  EXPECT_FALSE(p.IsViable());  // no animation yet
  EXPECT_EQ(p.GetScale(), 1000);
  EXPECT_FALSE(p.IsScaleEnabled());
  EXPECT_FALSE(p.GetHitAreaOnly());
  EXPECT_EQ(p.GetDirection(), 0);
  EXPECT_EQ(p.GetHookFlags(), 0);
  p.PlayAnimationLoop(kAnim123, false);
  ASSERT_TRUE(p.IsViable());
  EXPECT_EQ(p.GetAnimationID(), kAnim123);
  EXPECT_EQ(p.GetFrameCount(), 3);
  EXPECT_EQ(p.GetTotalDuration(), 600);
  EXPECT_EQ(p.GetDirection(), 1);
  ExpectClock(p, {0, 0, 0, 100});
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(PresenterTest, ForwardWithoutLoopEndsOnce) {
  SG_Presenter p(0, 0);
  p.PlayAnimationLoop(kAnim100x3, false);
  EXPECT_FALSE(p.Update(250));
  ExpectClock(p, {2, 250, 200, 300});
  EXPECT_FALSE(p.IsFinished());
  EXPECT_TRUE(p.Update(60));
  ExpectClock(p, {2, 300, 200, 300});
  EXPECT_TRUE(p.IsFinished());
  EXPECT_FALSE(p.Update(10));
  ExpectClock(p, {2, 300, 200, 300});
  // A restart plays it again.
  p.Restart(1);
  EXPECT_FALSE(p.IsFinished());
  EXPECT_TRUE(p.Update(300));
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(PresenterTest, LoopWrapsSeveralTimesInOneCall) {
  SG_Presenter p(0, 0);
  p.PlayAnimationLoop(kAnim100x3, true);
  EXPECT_FALSE(p.Update(650));
  ExpectClock(p, {0, 50, 0, 100});
  EXPECT_FALSE(p.IsFinished());
}

TEST_F(PresenterTest, BackwardLandsOnTheBoundary) {
  SG_Presenter p(0, 0);
  p.PlayAnimationLoop(kAnim123, false);
  p.Restart(-1);
  EXPECT_EQ(p.GetDirection(), -1);
  ExpectClock(p, {2, 600, 600, 300});
  EXPECT_FALSE(p.Update(300));
  ExpectClock(p, {1, 300, 300, 100});
  EXPECT_FALSE(p.Update(299));
  ExpectClock(p, {0, 1, 100, 0});
  EXPECT_TRUE(p.Update(5));
  ExpectClock(p, {0, 0, 100, 0});
  EXPECT_TRUE(p.IsFinished());
  EXPECT_FALSE(p.Update(5));
}

TEST_F(PresenterTest, ZeroElapsedChangesNothing) {
  SG_Presenter p(0, 0);
  p.PlayAnimationLoop(kAnim123, true);
  p.Update(150);
  const Clock before = ClockOf(p);
  EXPECT_FALSE(p.Update(0));
  ExpectClock(p, before);
}

// One long step and many short ones end in the same place, in both
// directions, looping or not; a non-looping one reports its end exactly once.
TEST_F(PresenterTest, OneStepEqualsManySmallSteps) {
  const struct {
    i32 animation;
    bool loop;
    i32 direction;
    u32 total;
    u32 small;
  } cases[] = {
      {kAnim123, true, 1, 1730, 10},  {kAnim123, true, -1, 1730, 10}, {kAnim123, false, 1, 1730, 10},
      {kAnim123, false, -1, 1730, 7}, {kAnim100x3, true, -1, 650, 13}, {kAnim100x3, true, 1, 999, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "animation " << c.animation << " loop " << c.loop << " direction " << c.direction);
    SG_Presenter big(0, 0);
    SG_Presenter steps(0, 0);
    big.PlayAnimationLoop(c.animation, c.loop);
    steps.PlayAnimationLoop(c.animation, c.loop);
    big.Restart(c.direction);
    steps.Restart(c.direction);
    const bool bigEnded = big.Update(c.total);
    u32 ends = 0;
    for (u32 t = 0; t < c.total; t += c.small) {
      if (steps.Update(c.total - t < c.small ? c.total - t : c.small)) ++ends;
    }
    ExpectClock(steps, ClockOf(big));
    EXPECT_EQ(bigEnded, !c.loop);
    EXPECT_EQ(ends, c.loop ? 0u : 1u);
  }
}

TEST_F(PresenterTest, BackwardLoopAndHugeSteps) {
  SG_Presenter p(0, 0);
  p.PlayAnimationLoop(kAnim100x3, true);
  p.Restart(-1);
  EXPECT_FALSE(p.Update(650));  // 300 - 650 = -350: two wraps, 50 ms into the top frame
  ExpectClock(p, {2, 250, 300, 200});
  // The largest step neither overflows the clock nor spins through its
  // turns one by one: 4294967295 ms is 195 ms past whole 300 ms turns.
  EXPECT_FALSE(p.Update(0xFFFFFFFFu));
  EXPECT_EQ(p.GetTime(), 55);
  p.Restart(1);
  EXPECT_FALSE(p.Update(0xFFFFFFFFu));
  EXPECT_EQ(p.GetTime(), static_cast<i32>(0xFFFFFFFFu % 300));
}

TEST_F(PresenterTest, AnimationsLongerThanSixteenBitsOfMilliseconds) {
  SG_Presenter p(0, 0);
  p.PlayAnimationLoop(kAnimLong, false);
  EXPECT_EQ(p.GetTotalDuration(), 80000);
  EXPECT_FALSE(p.Update(50000));
  ExpectClock(p, {1, 50000, 40000, 80000});
  EXPECT_FALSE(p.IsFinished());
  EXPECT_TRUE(p.Update(30000));
  EXPECT_EQ(p.GetTime(), 80000);
  p.Restart(-1);
  ExpectClock(p, {1, 80000, 80000, 40000});
}

TEST_F(PresenterTest, LoopOfNoLengthDoesNotAdvance) {
  SG_Presenter p(0, 0);
  p.PlayAnimationLoop(kAnimZero, true);
  EXPECT_FALSE(p.Update(100));
  ExpectClock(p, {0, 0, 0, 0});
  // Without the loop it is over at once.
  p.SetLoop(false);
  EXPECT_TRUE(p.Update(100));
  EXPECT_EQ(p.GetCurrentFrame(), 1);
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(PresenterTest, AnimationWithoutFrames) {
  SG_Presenter p(0, 0);
  p.PlayAnimationLoop(kAnimEmpty, true);
  EXPECT_TRUE(p.IsViable());
  EXPECT_EQ(p.GetFrameCount(), 0);
  ExpectClock(p, {0, 0, 0, 0});
  EXPECT_FALSE(p.Update(100));
  p.Restart(-1);
  ExpectClock(p, {0, 0, 0, 0});
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
  EXPECT_FALSE(p.SetFrame(0));
  ExpectClock(p, {0, 0, 0, 0});
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
  p.DrawAtPosition();
  CRect r{1, 2, 3, 4};
  p.GetBounds(&r);
  EXPECT_EQ(r.w, 1);  // nothing visited: the accumulator's reset values
}

TEST_F(PresenterTest, SetFrameInBothDirections) {
  SG_Presenter p(0, 0);
  p.PlayAnimationLoop(kAnim123, false);
  EXPECT_FALSE(p.SetFrame(2));
  ExpectClock(p, {2, 300, 300, 600});
  EXPECT_FALSE(p.SetFrame(0));
  ExpectClock(p, {0, 0, 0, 100});
  p.Restart(-1);
  EXPECT_FALSE(p.SetFrame(0));  // 300 + 200 ms backward from 600
  ExpectClock(p, {0, 100, 100, 0});
  EXPECT_EQ(p.GetDirection(), -1);
  // The frame count itself (the HUD's full meter): backward it stays at the
  // start; forward it runs the whole animation, to the end of a non-looping
  // one and round to the start of a looping one.
  EXPECT_FALSE(p.SetFrame(3));
  ExpectClock(p, {2, 600, 600, 300});
  p.Restart(1);
  EXPECT_TRUE(p.SetFrame(3));
  ExpectClock(p, {2, 600, 300, 600});
  EXPECT_TRUE(p.IsFinished());
  EXPECT_TRUE(p.SetFrame(200));  // beyond the count: the same
  ExpectClock(p, {2, 600, 300, 600});
  p.SetLoop(true);
  EXPECT_FALSE(p.SetFrame(3));
  ExpectClock(p, {0, 0, 0, 100});
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(PresenterTest, PlayAnimationKeepsLoopAndTransform) {
  SG_Presenter p(0, 0);
  p.PlayAnimationLoop(kAnimFlipOk, true);
  p.SetTransform(2);
  p.PlayAnimation(kAnimFlipOk);
  EXPECT_TRUE(p.GetLoop());
  EXPECT_EQ(p.GetTransform(), 2);
  p.PlayAnimationLoop(kAnimFlipOk, false);
  p.PlayAnimation(kAnimFlipOk);
  EXPECT_FALSE(p.GetLoop());
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
  // An animation that does not allow the transform takes it all the same.
  p.PlayAnimation(kAnim123);
  EXPECT_STREQ(AssertGetLastExpression(),
               "SquareTransform::BitFieldContainsTransform( GetAnimation().transformsSupported, transform )");
  EXPECT_EQ(p.GetTransform(), 2);
}

TEST_F(PresenterTest, ReverseTurnsAroundWhereItStands) {
  SG_Presenter p(0, 0);
  p.PlayAnimationLoop(kAnim100x3, false);
  p.Update(150);
  ExpectClock(p, {1, 150, 100, 200});
  p.Reverse();
  EXPECT_EQ(p.GetDirection(), -1);
  ExpectClock(p, {1, 150, 200, 100});
  EXPECT_FALSE(p.Update(60));
  ExpectClock(p, {0, 90, 100, 0});
  EXPECT_TRUE(p.Update(90));
  EXPECT_EQ(p.GetTime(), 0);
  p.Reverse();
  EXPECT_EQ(p.GetDirection(), 1);
  EXPECT_FALSE(p.Update(120));
  ExpectClock(p, {1, 120, 100, 200});
}

TEST_F(PresenterTest, CopyTimingRunsInStep) {
  SG_Presenter a(0, 0);
  SG_Presenter b(0, 0);
  a.PlayAnimationLoop(kAnim100x3, true);
  b.PlayAnimationLoop(kAnim100x3, true);
  a.Restart(-1);
  a.Update(130);
  b.CopyTiming(a);
  EXPECT_EQ(b.GetDirection(), -1);
  ExpectClock(b, ClockOf(a));
  a.Update(777);
  b.Update(777);
  ExpectClock(b, ClockOf(a));
}

TEST_F(PresenterTest, CopiedTimingOfALongerAnimationReadsNothingBeyondTheFrames) {
  SG_Presenter a(0, 0);
  SG_Presenter b(0, 0);
  a.PlayAnimationLoop(kAnim100x3, false);
  a.Update(250);  // frame 2
  b.PlayAnimationLoop(kAnimTwo, false);
  b.CopyTiming(a);
  EXPECT_EQ(b.GetCurrentFrame(), 2);
  // The frame index is beyond b's two frames: b stands still and draws,
  // measures and hits nothing (the sanitiser checks the reads).
  EXPECT_FALSE(b.Update(10));
  b.DrawAtPosition();
  EXPECT_EQ(b.HitTest(CRect{-100, -100, 200, 200}), -1);
  // A restart puts it right.
  b.Restart(1);
  EXPECT_TRUE(b.Update(200));
}

TEST_F(PresenterTest, ArgumentChecks) {
  SG_Presenter p;
  p.SetArchetypeCharacter(256, 0);
  EXPECT_STREQ(AssertGetLastExpression(), "( archetypeID >= 0 ) && ( archetypeID < 256 )");
  p.SetArchetypeCharacter(0, -1);
  EXPECT_STREQ(AssertGetLastExpression(), "( characterID >= 0 ) && ( characterID < 256 )");
  EXPECT_EQ(p.GetArchetypeID(), 0);
  EXPECT_EQ(p.GetCharacterID(), 0);
  AssertReset();
  p.PlayAnimationLoop(99, true);
  EXPECT_STREQ(AssertGetLastExpression(), "m_pSGHome->sgDebugCheckAnimationID( m_archetypeID, animationID )");
  EXPECT_FALSE(p.IsViable());
  // The pair (1, 0) is not loaded (archetype 1 has no resource).
  p.SetArchetypeCharacter(1, 0);
  AssertReset();
  p.PlayAnimationLoop(0, true);
  // Both preconditions fail: the pair is not loaded, so neither is the animation.
  EXPECT_EQ(AssertGetCount(), 2u);
  EXPECT_FALSE(p.IsViable());
}

TEST_F(PresenterTest, AnotherCharacterKeepsTheAnimationAnotherArchetypeDoesNot) {
  Home()->QueueLoad(0, 1);
  Pump();
  ASSERT_TRUE(Home()->IsLoaded(0, 1));
  SG_Presenter p(0, 0);
  p.PlayAnimationLoop(kAnim123, false);
  p.Update(150);
  // A new look of the same archetype: animation, loop and clock stay.
  p.SetArchetypeCharacter(0, 1);
  EXPECT_TRUE(p.IsViable());
  EXPECT_EQ(p.GetAnimationID(), kAnim123);
  ExpectClock(p, {1, 150, 100, 300});
  EXPECT_FALSE(p.SetFrame(2));
  ExpectClock(p, {2, 300, 300, 600});
  EXPECT_EQ(AssertGetCount(), 0u);
  // Another archetype: its animation ids mean something else.
  p.SetArchetypeCharacter(1, 0);
  EXPECT_FALSE(p.IsViable());
}

TEST_F(PresenterTest, UnviablePresenterIsInert) {
  SG_Presenter p(0, 0);
  p.SetPosition(7, 9);
  p.PlayAnimationLoop(kAnim123, true);
  p.Update(150);
  const Clock before = ClockOf(p);
  Home()->Unload(0, 0);
  ASSERT_FALSE(Home()->IsLoaded(0, 0));
  EXPECT_FALSE(p.IsViable());
  const struct {
    const char* what;
    std::function<void()> call;
  } calls[] = {
      {"Update", [&] { EXPECT_FALSE(p.Update(100)); }},
      {"SetFrame", [&] { EXPECT_FALSE(p.SetFrame(1)); }},
      {"IsFinished", [&] { EXPECT_FALSE(p.IsFinished()); }},
      {"SetTransform", [&] { p.SetTransform(0); }},
      {"Draw", [&] { p.Draw(1, 1); }},
      {"HitTest", [&] { EXPECT_EQ(p.HitTest(CRect{0, 0, 100, 100}), -1); }},
      {"GetBounds",
       [&] {
         CRect r{1, 2, 3, 4};
         p.GetBounds(&r);
         EXPECT_EQ(r.x, 0);
         EXPECT_EQ(r.w, 0);
       }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.what);
    AssertReset();
    c.call();
    EXPECT_STREQ(AssertGetLastExpression(), "IsViable()");
  }
  ExpectClock(p, before);
  // Loaded again (a new archetype record): the presenter plays on.
  Home()->QueueLoad(0, 0);
  Pump();
  EXPECT_TRUE(p.IsViable());
  EXPECT_FALSE(p.Update(100));
  ExpectClock(p, {1, 250, 100, 300});
}

TEST_F(PresenterTest, PositionAndHookFlags) {
  SG_Presenter p(0, 0);
  p.SetPosition(-1000, -1000);
  EXPECT_EQ(p.GetX(), -1000);
  EXPECT_EQ(p.GetY(), -1000);
  p.SetX(3);
  p.SetY(-4);
  EXPECT_EQ(p.GetX(), 3);
  EXPECT_EQ(p.GetY(), -4);
  p.SetHookFlags(SG_HookFlag_Sprite);
  EXPECT_EQ(p.GetHookFlags(), 0x10);
}

TEST_F(PresenterTest, PresenterOutlivingTheHomeIsInert) {
  SG_Presenter p(0, 0);
  p.PlayAnimationLoop(kAnim123, true);
  Stop();  // deletes the home
  AssertReset();
  EXPECT_FALSE(p.IsViable());
  EXPECT_FALSE(p.Update(10));
  p.DrawAtPosition();
  EXPECT_STREQ(AssertGetLastExpression(), "IsViable()");
}

}  // namespace
