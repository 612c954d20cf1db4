// The menu screens: what the set-up before Enter builds, keys driven through
// the key mappings to results and selections, the menu sounds, the three
// menus with their own item tables, touch areas on the page's arrows and
// the programming errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CCore.h"
#include "CGameData.h"
#include "CMenuScreen.h"
#include "CPlayerStats.h"
#include "Debug.h"
#include "EventIds.h"
#include "KeyCodes.h"
#include "ScreenSupport.h"
#include "ScreenTestSupport.h"

using screentest::Text;

namespace {

constexpr u32 kItemIds[] = {0x21FF0135, 0x21FF0136, 0x21FF0137, 0x21FF0138};

std::u16string Str(const CStrWChar& s) { return s.GetBuffer() != nullptr ? std::u16string(s.GetBuffer()) : u""; }

class MenuScreenTest : public screentest::ScreenTest {
 protected:
  // A menu configured as the settings scenes do it, then started.
  template <typename T = CMenuScreen>
  T* StartMenu(const u32* ids, i32 n, i32 selected = 0) {
    auto menu = std::make_unique<T>();
    menu->SetTitle(0x21FF0113);
    menu->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
    if (ids != nullptr) menu->SetItems(ids, n);
    if (selected != 0) menu->SetSelected(selected);
    menu->SetStyle(5);
    menu->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
    CreateSceneSurface(menu.get());
    return Start(std::move(menu));
  }
  // The labels of the built rows.
  std::vector<std::u16string> Labels(CMenuScreen* menu) {
    std::vector<std::u16string> out;
    for (i32 i = 0; i < menu->GetItemGroup()->GetItemCount(); ++i) out.push_back(Str(menu->GetItemLabel(i)));
    return out;
  }
  i32 FocusedIndex(CMenuScreen* menu) {
    CSelectItemWidget* focused = menu->GetItemGroup()->GetFocusedItem();
    return focused != nullptr ? static_cast<i32>(focused->GetTag()) : -1;
  }
};

}  // namespace

TEST_F(MenuScreenTest, BuildShowsWhatWasSetBeforeEnter) {
  static const char16_t* const kWide[] = {u"one", u"two"};
  const struct {
    const char* name;
    void (*setup)(CMenuScreen*);
    std::vector<std::u16string> labels;
    i32 focused;
    bool header;
  } cases[] = {
      {"text ids", [](CMenuScreen* m) { m->SetItems(kItemIds, 3); }, {u"135", u"136", u"137"}, 0, false},
      {"a label given before the items is ignored",
       [](CMenuScreen* m) {
         m->SetItemText(1, 0x21FF0180);
         m->SetItems(kItemIds, 2);
       },
       {u"135", u"136"}, 0, false},
      {"labels and selection after the items",
       [](CMenuScreen* m) {
         m->SetItems(kItemIds, 3);
         m->SetItemText(1, 0x21FF0180);
         m->SetItemText(2, u"wide");
         m->SetItemText(3, 0x21FF0181);  // beyond the items
         m->SetSelected(2);
       },
       {u"135", u"180", u"wide"}, 2, false},
      {"wide texts are copied",
       [](CMenuScreen* m) {
         std::u16string first(kWide[0]);
         const char16_t* texts[] = {first.c_str(), kWide[1]};
         m->SetItems(texts, 2);
         first.assign(u"xxx");
       },
       {u"one", u"two"}, 0, false},
      {"header from a text resource",
       [](CMenuScreen* m) {
         m->SetHeader(0x21FF014C);
         m->SetItems(kItemIds, 1);
       },
       {u"135"}, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto menu = std::make_unique<CMenuScreen>();
    menu->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
    c.setup(menu.get());
    menu->SetStyle(5);
    menu->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
    CMenuScreen* m = Start(std::move(menu));
    EXPECT_EQ(Labels(m), c.labels);
    EXPECT_EQ(FocusedIndex(m), c.focused);
    // Header and spacer stand on the page only with a header; the spacer is
    // a line of font 3 high.
    EXPECT_EQ(m->GetPage()->GetItemCount(), c.header ? 3 : 1);
    EXPECT_EQ(m->GetHeaderWidget()->GetParent() != nullptr, c.header);
    if (c.header) {
      EXPECT_EQ(Str(m->GetHeader()), u"14C");
      EXPECT_EQ(m->GetSpacerWidget()->GetHeight(), screentest::kFont3Height);
      EXPECT_EQ(m->GetHeaderWidget()->GetAlignment(), static_cast<u32>(Align_HCenter));
    }
    // Style 5: transparent widgets, the page and the group wrap around, the
    // rows in font 0 are centred and tagged with their index.
    EXPECT_TRUE(m->GetItemGroup()->IsTransparent());
    EXPECT_TRUE(m->GetPage()->GetWrapAround());
    EXPECT_TRUE(m->GetItemGroup()->GetWrapAround());
    EXPECT_EQ(m->GetItemGroup()->GetSelectMode(), static_cast<u32>(SelectMode_FocusSelects));
    for (i32 i = 0; i < m->GetItemCount(); ++i) {
      EXPECT_EQ(m->GetItemWidget(i)->GetTag(), static_cast<u32>(i));
      EXPECT_EQ(m->GetItemWidget(i)->GetAlignment(), static_cast<u32>(Align_HCenter));
    }
    // The page holds whole rows of font 0.
    Settle();
    EXPECT_EQ(m->GetFrame()->GetRect()->h % screentest::kFont0Height, 0);
    EXPECT_NE(m->GetPage()->GetUpArrow(), nullptr);
    Stop();
  }
}

TEST_F(MenuScreenTest, KeysMoveTheFocusAndEndTheMenu) {
  const struct {
    const char* name;
    i32 selected;
    std::vector<u32> keys;
    u32 result;
    i32 selection;
    std::string sounds;
  } cases[] = {
      {"accept the first", 0, {KEYCODE_ACTION}, 1, 0, "S"},
      {"down twice, accept", 0, {KEYCODE_DOWN, KEYCODE_8, KEYCODE_5}, 1, 2, "MMS"},
      {"up from the first wraps to the last", 0, {KEYCODE_UP, KEYCODE_ACTION}, 1, 3, "MS"},
      {"down from the last wraps to the first", 3, {KEYCODE_DOWN, KEYCODE_ACTION}, 1, 0, "MS"},
      {"the accept softkey takes the focused item", 1, {KEYCODE_SOFT2}, 1, 1, "S"},
      {"back selects item 0", 2, {KEYCODE_BACK}, 2, 0, "B"},
      {"the back softkey", 3, {KEYCODE_DOWN, KEYCODE_SOFT1}, 2, 0, "MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMenuScreen* m = StartMenu(kItemIds, 4, c.selected);
    Settle();
    TakeSounds();
    for (u32 key : c.keys) Press(key);
    // Accept and back wait for the outro chapter of the layout movie.
    EXPECT_EQ(m->GetResult(), 0u);
    Frame();
    EXPECT_EQ(m->GetTransitionState(), Transition_Outro);
    Finish();
    EXPECT_EQ(m->GetResult(), c.result);
    EXPECT_EQ(m->GetSelected(), c.selection);
    EXPECT_EQ(TakeSounds(), c.sounds);
    Stop();
  }
}

TEST_F(MenuScreenTest, SilentAcceptStillSoundsBack) {
  for (u32 key : {KEYCODE_ACTION, KEYCODE_BACK}) {
    auto menu = std::make_unique<CMenuScreen>();
    menu->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
    menu->SetItems(kItemIds, 2);
    menu->SetSilentAccept();
    CMenuScreen* m = Start(std::move(menu));
    Frame();
    Press(key);
    Finish();
    EXPECT_EQ(m->GetResult(), key == KEYCODE_ACTION ? 1u : 2u);
    EXPECT_EQ(TakeSounds(), key == KEYCODE_ACTION ? "" : "B");
    Stop();
  }
}

TEST_F(MenuScreenTest, MenusWithTheirOwnItems) {
  // The settings menu by device type and device.conf switches.
  const struct {
    bool smartphone;
    u8 disableVibration;
    u8 disableVolume;
    std::vector<std::u16string> labels;
  } settings[] = {
      {false, 0, 0, {u"134", u"12B", u"12C"}},
      {true, 0, 0, {u"134", u"113", u"12B", u"12C"}},
      {true, 1, 0, {u"134", u"12B", u"12C"}},
      {true, 0, 1, {u"133", u"113", u"12B", u"12C"}},
  };
  for (const auto& c : settings) {
    m_core->SetSmartphone(c.smartphone);
    m_config->m_disableVibration = c.disableVibration;
    m_config->m_disableVolumeControl = c.disableVolume;
    CGameData::GetInstance()->SetVolumeKeysIgnored(false);
    CSettingsMenuScreen* m = StartMenu<CSettingsMenuScreen>(nullptr, 0);
    EXPECT_EQ(Labels(m), c.labels);
    EXPECT_TRUE(CGameData::GetInstance()->AreVolumeKeysIgnored());
    // Back is silent here (the shell plays the sound); leaving gives the
    // volume keys back to the application.
    Settle();
    Press(KEYCODE_DOWN);
    Press(KEYCODE_BACK);
    Finish();
    EXPECT_EQ(m->GetResult(), 2u);
    EXPECT_EQ(m->GetSelected(), 0);  // only an accept selects
    EXPECT_EQ(TakeSounds(), "M");
    Stop();
    EXPECT_FALSE(CGameData::GetInstance()->AreVolumeKeysIgnored());
  }

  // The options menu gives the chosen id.
  COptionsMenuScreen* options = StartMenu<COptionsMenuScreen>(nullptr, 0);
  EXPECT_EQ(Labels(options), (std::vector<std::u16string>{u"114", u"130"}));
  Settle();
  Press(KEYCODE_DOWN);
  Press(KEYCODE_ACTION);
  Finish();
  EXPECT_EQ(options->GetResult(), 1u);
  EXPECT_EQ(options->GetSelectedTextId(), COptionsMenuScreen::kAbout);
  EXPECT_EQ(TakeSounds(), "MS");
  Stop();

  // The help menu stores the chosen topic; its back sounds and keeps the
  // selection.
  for (u32 key : {KEYCODE_ACTION, KEYCODE_BACK}) {
    CPlayerStats::GetInstance()->m_helpTopicTextId = 0;
    CHelpMenuScreen* help = StartMenu<CHelpMenuScreen>(nullptr, 0);
    EXPECT_EQ(help->GetItemCount(), 6);
    Settle();
    Press(KEYCODE_UP);
    Press(key);
    Finish();
    EXPECT_EQ(help->GetSelected(), key == KEYCODE_ACTION ? 5 : 0);
    EXPECT_EQ(help->GetSelectedTextId(), key == KEYCODE_ACTION ? 0x21FF011Fu : 0x21FF0115u);
    EXPECT_EQ(help->GetResult(), key == KEYCODE_ACTION ? 1u : 2u);
    EXPECT_EQ(CPlayerStats::GetInstance()->m_helpTopicTextId, key == KEYCODE_ACTION ? 0x21FF011Fu : 0u);
    EXPECT_EQ(TakeSounds(), key == KEYCODE_ACTION ? "MS" : "MB");
    Stop();
  }
}

TEST_F(MenuScreenTest, TouchAreasFollowThePageArrows) {
  m_config->m_touchscreen = 1;
  CMenuScreen* m = StartMenu(kItemIds, 4);
  Settle();
  // Every paint renews the two areas.
  EXPECT_EQ(m->GetTouchAreaCount(), 2);
  CRect down;
  m->GetPage()->GetDownArrowRect(&down);
  const i32 x = down.x + down.w / 2;
  const i32 y = down.y + down.h / 2;
  const uptr point = static_cast<uptr>(static_cast<u32>(x) | (static_cast<u32>(y) << 16));
  TakeSounds();
  Send(EventId_MouseButtonDown, 0, point);
  Send(EventId_MouseButtonUp, 0, point);
  EXPECT_EQ(TakeSounds(), "M");
  EXPECT_EQ(FocusedIndex(m), 1);
  Frame();
  EXPECT_EQ(m->GetTouchAreaCount(), 2);
  // A layout change is handled here and keeps the areas.
  EXPECT_TRUE(Send(EventId_LayoutChanged));
  EXPECT_EQ(m->GetTouchAreaCount(), 2);
}

TEST_F(MenuScreenTest, ProgrammingErrorsAreAssertions) {
  CMenuScreen* m = StartMenu(kItemIds, 2);
  // An action from something that is not a row ends nothing.
  EXPECT_TRUE(Send(EventId_WidgetAction, 0, 0));
  EXPECT_TRUE(Send(EventId_WidgetAction, 0, reinterpret_cast<uptr>(m->GetItemGroup())));
  EXPECT_EQ(m->GetResult(), 0u);
  EXPECT_EQ(AssertGetCount(), 2u);
  m->SetSelected(2);
  m->SetSelected(-1);
  EXPECT_EQ(AssertGetCount(), 4u);
  AssertReset();
  Stop();
  // More than ten items build ten.
  auto many = std::make_unique<CMenuScreen>();
  const u32 ids[12] = {};
  many->SetItems(ids, 12);
  CMenuScreen* big = Start(std::move(many));
  EXPECT_EQ(big->GetItemGroup()->GetItemCount(), CMenuScreen::kMaxMenuItems);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "i < kMaxMenuItems");
  AssertReset();
}
