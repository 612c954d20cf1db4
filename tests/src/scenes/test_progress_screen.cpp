// The progress screen: its resources from Load to Unload, finishing and
// backing out, the bar's fill by the progress (drawn on the memory target),
// the title's place with and without a hint, the percentage, the centred
// image, and a title text given after Load.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CProgressScreen.h"
#include "Debug.h"
#include "EventIds.h"
#include "KeyCodes.h"
#include "SG_Home.h"
#include "SG_Presenter.h"
#include "ScreenSupport.h"
#include "ScreenTestSupport.h"

using screentest::kScreenHeight;
using screentest::kScreenWidth;

namespace {

constexpr u32 kTitle = 0x21FF015B;
constexpr u32 kHint = 0x21FF0118;

class ProgressScreenTest : public screentest::ScreenTest {
 protected:
  // Configured as the owners do: resources, hint, softkey, progress,
  // movie, surface.
  CProgressScreen* StartProgress(u32 hint = 0, u32 image = 0, i32 progress = 0) {
    auto screen = std::make_unique<CProgressScreen>();
    screen->SetResources(0xFF000000, image, kTitle);
    screen->SetHintTextId(hint);
    screen->SetSoftkeys(0, RES_SOFTKEY_BACK, true, true);
    screen->SetProgress(progress);
    screen->SetMovie(RES_LAYOUT_MOVIE_PROGRESS);
    CreateSceneSurface(screen.get());
    return Start(std::move(screen));
  }
};

}  // namespace

TEST_F(ProgressScreenTest, LoadHoldsWhatUnloadGivesBack) {
  CProgressScreen* s = StartProgress(kHint, screentest::kImageKeyB);
  EXPECT_EQ(RefCount(kTitle), 1u);
  EXPECT_EQ(RefCount(screentest::kImageKeyB), 1u);
  EXPECT_TRUE(SG_Home::GetInstance()->IsLoaded(CProgressScreen::kBarArchetype, 0));
  ASSERT_NE(s->GetBarFrame(), nullptr);
  ASSERT_NE(s->GetBarFill(), nullptr);
  EXPECT_EQ(s->GetBarFrame()->GetAnimationID(), CProgressScreen::kBarFrameAnimation);
  EXPECT_EQ(s->GetBarFill()->GetAnimationID(), CProgressScreen::kBarFillAnimation);
  // The hint is the instruction text of its id, on the root container.
  EXPECT_EQ(std::u16string(s->GetHintText().GetBuffer()), u"118");
  EXPECT_EQ(s->GetHintWidget()->GetParent(), s->GetRoot());
  EXPECT_EQ(s->GetHintWidget()->GetAlignment(), static_cast<u32>(Align_HCenter | Align_Top));
  // The image stands in the middle of the screen.
  EXPECT_EQ(s->GetImageWidget()->GetParent(), s->GetRoot());
  const CRect image = *s->GetImageWidget()->GetRect();
  EXPECT_EQ((std::vector<i32>{image.x, image.y, image.w, image.h}),
            (std::vector<i32>{(kScreenWidth - 40) / 2, (kScreenHeight - 50) / 2, 40, 50}));
  Stop();
  EXPECT_EQ(RefCount(kTitle), 0u);
  EXPECT_EQ(RefCount(screentest::kImageKeyB), 0u);
}

TEST_F(ProgressScreenTest, FinishEndsAtTheNextUpdateAndBackEndsAtOnce) {
  CProgressScreen* s = StartProgress();
  s->Finish();
  EXPECT_TRUE(s->IsFinished());
  EXPECT_EQ(s->GetResult(), 0u);
  Frame();
  EXPECT_EQ(s->GetResult(), 1u);
  EXPECT_EQ(TakeSounds(), "");
  Stop();

  s = StartProgress();
  Settle();
  Press(KEYCODE_BACK);
  Frame();
  EXPECT_EQ(s->GetResult(), 2u);
  EXPECT_EQ(TakeSounds(), "B");
  // Finishing after the player backed out changes nothing.
  s->Finish();
  Frame();
  EXPECT_EQ(s->GetResult(), 2u);
}

TEST_F(ProgressScreenTest, TheFillCoversTheProgress) {
  // The bar stands on anchor 3 (0, 280, 240, 10): its sprites are six rows
  // high around y 285, the frame green under the red fill.
  const struct {
    i32 progress;
    i32 redUpTo;  // the first column that is not red
  } cases[] = {{0, 0}, {25, 60}, {50, 120}, {100, 240}, {130, 240}, {-5, 0}};
  CProgressScreen* s = StartProgress();
  Settle();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress);
    s->SetProgress(c.progress);
    EXPECT_EQ(s->GetProgress(), c.progress);
    Repaint();
    for (i32 x : {0, c.redUpTo - 1, c.redUpTo, kScreenWidth - 1}) {
      if (x < 0 || x >= kScreenWidth) continue;
      EXPECT_EQ(Pixel(x, 285), x < c.redUpTo ? screentest::kBarFillColour : screentest::kBarFrameColour) << x;
    }
    EXPECT_EQ(Pixel(0, 281), 0u);
    EXPECT_EQ(Pixel(0, 288), 0u);
  }
}

TEST_F(ProgressScreenTest, TheTitleStandsByTheHint) {
  // Font 3: lines 10 high, glyphs 6 wide. The title "15B" is 18 wide.
  const i32 titleX = kScreenWidth / 2 - 9;
  const struct {
    u32 hint;
    bool percentage;
    i32 titleY;
  } cases[] = {{0, false, kScreenHeight / 2}, {kHint, false, kScreenHeight - 20}, {0, true, kScreenHeight / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hint);
    CProgressScreen* s = StartProgress(c.hint);
    if (c.percentage) {
      s->ShowPercentage();
      s->SetPercentage(42);
    }
    Settle();
    Repaint();
    EXPECT_GT(Lit(titleX, c.titleY, 18, screentest::kFont3Height), 0);
    EXPECT_EQ(Lit(0, c.titleY, titleX, screentest::kFont3Height), 0);
    // "42%" is 18 wide too, one line lower.
    const i32 below = c.titleY + screentest::kFont3Height;
    EXPECT_EQ(Lit(titleX, below, 18, screentest::kFont3Height) > 0, c.percentage);
    if (c.hint == 0) {
      EXPECT_EQ(Lit(titleX, kScreenHeight - 20, 18, screentest::kFont3Height), 0);
    } else {
      // The hint: one line, from y = H / 2 - 10 + 10 - 1, inset by 6.
      const CRect r = *s->GetHintWidget()->GetRect();
      EXPECT_EQ((std::vector<i32>{r.x, r.y, r.w, r.h}),
                (std::vector<i32>{6, kScreenHeight / 2 - 1, kScreenWidth - 12, kScreenHeight / 2}));
      EXPECT_TRUE(s->GetHintWidget()->IsVisible());
    }
    Stop();
  }
}

TEST_F(ProgressScreenTest, ATitleTextReplacesTheTitleResource) {
  CProgressScreen* s = StartProgress();
  EXPECT_EQ(RefCount(kTitle), 1u);
  {
    CStrWChar text(u"Loaded");
    s->SetTitleText(text);
    text = u"changed";
  }
  EXPECT_EQ(RefCount(kTitle), 0u);
  ASSERT_NE(s->GetTitleText(), nullptr);
  EXPECT_EQ(std::u16string(s->GetTitleText()->GetBuffer()), u"Loaded");
  Settle();
  Repaint();
  // Six characters, 36 wide, in the middle.
  EXPECT_GT(Lit(kScreenWidth / 2 - 18, kScreenHeight / 2, 36, screentest::kFont3Height), 0);
  // Unload gives nothing back twice.
  Stop();
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ProgressScreenTest, AMissingImageIsLeftOut) {
  CProgressScreen* s = StartProgress(0, 0x2FE);
  EXPECT_GT(AssertGetCount(), 0u);  // the resource manager's, for the missing id
  AssertReset();
  EXPECT_EQ(s->GetImageWidget()->GetParent(), nullptr);
  EXPECT_NE(s->GetBarFill(), nullptr);
}
