// The game's key-input mappings: the menu, menu-softkey and game sets as
// they land in the key-map groups (keys, actions, modes, in creation order),
// what they fire when keys are pressed, held and released, the softkey swap,
// and what each Clear removes.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <tuple>
#include <vector>

#include "CAppProperties.h"
#include "CEventListener.h"
#include "CExecutableRegistry.h"
#include "CKeyInputMapping.h"
#include "CMessage.h"
#include "CRegistryElement.h"
#include "EventIds.h"
#include "GameKeyMappings.h"
#include "KeyCodes.h"
#include "SystemHandles.h"
#include "SystemsTestUtil.h"

namespace {

// The modes: fire on press only, fire on press and again while held, fire on release.
constexpr u8 kPress = KeyMapMode_Press;
constexpr u8 kRepeat = KeyMapMode_Press | KeyMapMode_Repeat;
constexpr u8 kRelease = KeyMapMode_Release;

// {key code, action, mode}
using Row = std::tuple<u32, u32, u32>;

// The expected menu set in creation order: arrows repeat, action and back fire once, and the
// digits 2, 8, 4, 6 and 5 double the arrows and the action key.
const std::vector<Row> kMenuRows = {
    {KEYCODE_UP, EventId_InputUp, kRepeat},         {KEYCODE_DOWN, EventId_InputDown, kRepeat},
    {KEYCODE_LEFT, EventId_InputLeft, kRepeat},     {KEYCODE_RIGHT, EventId_InputRight, kRepeat},
    {KEYCODE_ACTION, EventId_InputAction, kPress},  {KEYCODE_BACK, EventId_InputBack, kPress},
    {'2', EventId_InputUp, kRepeat},                {'8', EventId_InputDown, kRepeat},
    {'4', EventId_InputLeft, kRepeat},              {'6', EventId_InputRight, kRepeat},
    {'5', EventId_InputAction, kPress},
};

// The expected game set in creation order. The softkey that goes back is a parameter because
// Vex-Softkey-Reverse swaps SOFT1 and SOFT2. Each arrow also presses and releases a lane (up 2,
// left 4, right 6, down 8), and the action key fires both GameAction and StarPower.
std::vector<Row> GameRows(u32 backSoftkey) {
  return {
      {KEYCODE_UP, EventId_GameUp, kPress},        {KEYCODE_DOWN, EventId_GameDown, kPress},
      {KEYCODE_LEFT, EventId_GameLeft, kPress},    {KEYCODE_RIGHT, EventId_GameRight, kPress},
      {KEYCODE_ACTION, EventId_GameAction, kPress}, {13, EventId_GameAction, kPress},
      {14, EventId_GameAction, kPress},            {KEYCODE_BACK, EventId_GameBack, kPress},
      {backSoftkey, EventId_GameBack, kRelease},   {'1', EventId_Key1Down, kPress},
      {'2', EventId_Key2Down, kPress},             {'3', EventId_Key3Down, kPress},
      {KEYCODE_UP, EventId_Key2Down, kPress},      {'1', EventId_Key1Up, kRelease},
      {'2', EventId_Key2Up, kRelease},             {'3', EventId_Key3Up, kRelease},
      {KEYCODE_UP, EventId_Key2Up, kRelease},      {'4', EventId_Key4Down, kPress},
      {'5', EventId_Key5Down, kPress},             {'6', EventId_Key6Down, kPress},
      {KEYCODE_LEFT, EventId_Key4Down, kPress},    {KEYCODE_RIGHT, EventId_Key6Down, kPress},
      {'4', EventId_Key4Up, kRelease},             {'5', EventId_Key5Up, kRelease},
      {'6', EventId_Key6Up, kRelease},             {KEYCODE_LEFT, EventId_Key4Up, kRelease},
      {KEYCODE_RIGHT, EventId_Key6Up, kRelease},   {'7', EventId_Key7Down, kPress},
      {'8', EventId_Key8Down, kPress},             {'9', EventId_Key9Down, kPress},
      {KEYCODE_DOWN, EventId_Key8Down, kPress},    {'7', EventId_Key7Up, kRelease},
      {'8', EventId_Key8Up, kRelease},             {'9', EventId_Key9Up, kRelease},
      {KEYCODE_DOWN, EventId_Key8Up, kRelease},    {'0', EventId_Key0Down, kPress},
      {'0', EventId_Key0Up, kRelease},             {KEYCODE_STAR, EventId_StarPower, kPress},
      {KEYCODE_ACTION, EventId_StarPower, kPress}, {KEYCODE_HASH, EventId_DebugToggle, kPress},
  };
}

// One recorded event: its action, the key code from parameter 0, and the time from parameter 1
// made relative to the press.
struct Fired {
  u32 action;
  u32 keyCode;
  u32 atMs;  // after the press
  bool operator==(const Fired&) const = default;
};

// Lets gtest print a Fired in failure messages.
void PrintTo(const Fired& f, std::ostream* os) {
  *os << "{action 0x" << std::hex << f.action << std::dec << ", key " << f.keyCode << ", at " << f.atMs << " ms}";
}

class GameKeyMappingTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Start();
    // The recorder gets this fixture as user data, which Record casts back.
    m_recorder.Init(NameToHandle("Recorder"), this, &GameKeyMappingTest::Record);
    const std::vector<Row> game = GameRows(KEYCODE_SOFT1);
    // Collects every action that any of the three sets can fire, so the recorder hears all of
    // them.
    std::vector<u32> ids;
    for (const Row& r : kMenuRows) ids.push_back(std::get<1>(r));
    for (const Row& r : game) ids.push_back(std::get<1>(r));
    ids.push_back(EventId_InputSoftkeyAction);
    ids.push_back(EventId_InputSoftkeyBack);
    // Each id once.
    std::vector<u32> unique;
    // Many rows share an action, and each id is listened for once.
    for (u32 id : ids) {
      if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(id);
    }
    // EventId_None ends the list given to ListenList.
    unique.push_back(EventId_None);
    ASSERT_TRUE(m_recorder.ListenList(unique.data()));
  }
  void TearDown() override {
    m_recorder.UnlistenAll();
    AppFixture::TearDown();
  }

  // Appends each event to m_fired, with its time taken relative to m_pressTime.
  static bool Record(CEvent* e, CEventListener* l) {
    auto* self = static_cast<GameKeyMappingTest*>(l->GetUserData());
    const auto* m = static_cast<const CMessage*>(e);
    self->m_fired.push_back({e->GetEventId(), static_cast<u32>(m->GetParam(0)->value),
                             static_cast<u32>(m->GetParam(1)->value) - self->m_pressTime});
    return false;
  }

  // Looks the handle up in the executor's registry and gives null when it is absent; Rows
  // dereferences the result without a check, so the group must exist.
  CRegistry* Group(u32 handle) const {
    CRegistryElement* e = nullptr;
    return Executor()->GetRegistry()->Query(0, handle, &e) ? static_cast<CRegistry*>(e->GetObject()) : nullptr;
  }
  // The mappings of a group in registry order.
  std::vector<Row> Rows(u32 group) const {
    std::vector<Row> rows;
    for (CRegistryElement* e = Group(group)->GetHead(); e != nullptr; e = e->GetNext()) {
      // Elements other than key mappings in the group are skipped.
      if (e->GetClassKey() != ClassId_CKeyInputMapping) continue;
      const auto* m = static_cast<const CKeyInputMapping*>(e->GetObject());
      rows.emplace_back(m->GetKeyCode(), m->GetAction(), m->GetMode());
    }
    return rows;
  }
  // Adds the property that swaps the softkeys; it stays in place for the rest of the test, so it
  // must be added before the Set calls it is meant to affect.
  void ReverseSoftkeys() { ASSERT_TRUE(CAppProperties::GetInstance()->Add("Vex-Softkey-Reverse", "TRUE")); }

  // Presses the key between two ticks, holds it for heldMs in 50 ms frames,
  // releases it and lets the release be delivered.
  void Stroke(u32 keyCode, u32 heldMs) {
    // The press time is taken before the press, so events fired on the press record 0.
    m_pressTime = GetSystemTicks();
    m_app->HandleEvent(EventId_KeyPressed, keyCode, 0);
    // Holding 1200 ms gives 24 frames of 50 ms, and 500 ms gives 10.
    Frames(heldMs / 50);
    m_app->HandleEvent(EventId_KeyReleased, keyCode, 0);
    // A zero-length frame delivers the release without moving the clock.
    Frame(0);
  }
  void Frames(u32 n) {
    for (u32 i = 0; i < n; ++i) Frame(50);
  }

  CEventListener m_recorder;
  std::vector<Fired> m_fired;
  u32 m_pressTime = 0;
};

TEST_F(GameKeyMappingTest, EachSetLandsInItsGroupInTableOrder) {
  ASSERT_TRUE(SetMenuKeyMappings());
  EXPECT_EQ(Rows(Handle_MenuInput), kMenuRows);
  EXPECT_TRUE(Rows(Handle_GameInput).empty());
  // The menu keys are cleared so that the loop sees only the softkey rows in the menu group.
  ClearMenuKeyMappings();

  const struct {
    bool reversed;
    u32 gameBack;
    std::vector<Row> softkeys;
  } cases[] = {
      {false, KEYCODE_SOFT1,
       {{KEYCODE_SOFT1, EventId_InputSoftkeyBack, kRelease}, {KEYCODE_SOFT2, EventId_InputSoftkeyAction, kRelease}}},
      {true, KEYCODE_SOFT2,
       {{KEYCODE_SOFT1, EventId_InputSoftkeyAction, kRelease}, {KEYCODE_SOFT2, EventId_InputSoftkeyBack, kRelease}}},
  };
  for (const auto& c : cases) {
    // The reversed case comes second because the property, once added, is never removed.
    if (c.reversed) ReverseSoftkeys();
    ASSERT_TRUE(SetMenuSoftkeyMappings());
    EXPECT_EQ(Rows(Handle_MenuInput), c.softkeys) << c.reversed;
    ASSERT_TRUE(SetGameKeyMappings());
    EXPECT_EQ(Rows(Handle_GameInput), GameRows(c.gameBack)) << c.reversed;
    ClearMenuSoftkeyMappings();
    ClearGameKeyMappings();
    EXPECT_TRUE(Rows(Handle_MenuInput).empty());
    EXPECT_TRUE(Rows(Handle_GameInput).empty());
  }
}

// Over a 1200 ms hold, a repeating key fires at 0 ms, at 550 ms and at 1050 ms, and nothing on
// release; keys that only fire on press fire once. SOFT1 has no mapping in this set and fires
// nothing.
TEST_F(GameKeyMappingTest, MenuMovesRepeatEvery500MsAndAcceptsFireOnce) {
  ASSERT_TRUE(SetMenuKeyMappings());
  const struct {
    u32 keyCode;
    std::vector<Fired> fired;  // held 1200 ms
  } cases[] = {
      {KEYCODE_UP, {{EventId_InputUp, KEYCODE_UP, 0}, {EventId_InputUp, KEYCODE_UP, 550}, {EventId_InputUp, KEYCODE_UP, 1050}}},
      {'6', {{EventId_InputRight, '6', 0}, {EventId_InputRight, '6', 550}, {EventId_InputRight, '6', 1050}}},
      {'5', {{EventId_InputAction, '5', 0}}},
      {KEYCODE_BACK, {{EventId_InputBack, KEYCODE_BACK, 0}}},
      {KEYCODE_SOFT1, {}},
  };
  for (const auto& c : cases) {
    m_fired.clear();
    Stroke(c.keyCode, 1200);
    EXPECT_EQ(m_fired, c.fired) << c.keyCode;
  }
}

// In play nothing repeats: an arrow held for 500 ms fires its action once,
// with the lane it doubles as pressed once and released once.
TEST_F(GameKeyMappingTest, PlayArrowsFireOncePerPressWhileHeld) {
  // Only the game set is active here, so each stroke fires exactly its action, its lane press at 0
  // ms and its lane release at 500 ms.
  ASSERT_TRUE(SetGameKeyMappings());
  const struct {
    u32 keyCode;
    u32 action;
    u32 laneDown;
    u32 laneUp;
  } cases[] = {
      {KEYCODE_UP, EventId_GameUp, EventId_Key2Down, EventId_Key2Up},
      {KEYCODE_DOWN, EventId_GameDown, EventId_Key8Down, EventId_Key8Up},
      {KEYCODE_LEFT, EventId_GameLeft, EventId_Key4Down, EventId_Key4Up},
      {KEYCODE_RIGHT, EventId_GameRight, EventId_Key6Down, EventId_Key6Up},
  };
  for (const auto& c : cases) {
    m_fired.clear();
    Stroke(c.keyCode, 500);
    EXPECT_EQ(m_fired, (std::vector<Fired>{{c.action, c.keyCode, 0}, {c.laneDown, c.keyCode, 0}, {c.laneUp, c.keyCode, 500}}))
        << c.keyCode;
  }
}

// The softkeys are swapped before both sets are created.
TEST_F(GameKeyMappingTest, PlayKeysAndTheSwappedSoftkeys) {
  ReverseSoftkeys();
  ASSERT_TRUE(SetMenuSoftkeyMappings());
  ASSERT_TRUE(SetGameKeyMappings());
  // Up strums the lane of '2' as well: one press, one release.
  Stroke(KEYCODE_UP, 500);
  const auto count = [this](u32 action) {
    return std::count_if(m_fired.begin(), m_fired.end(), [action](const Fired& f) { return f.action == action; });
  };
  EXPECT_EQ(count(EventId_Key2Down), 1);
  EXPECT_EQ(count(EventId_Key2Up), 1);
  // This check asks only for one or more GameUp events.
  EXPECT_GE(count(EventId_GameUp), 1);
  EXPECT_EQ(m_fired.front().action, EventId_GameUp);
  EXPECT_EQ(m_fired.front().atMs, 0u);
  EXPECT_EQ(m_fired.back().action, EventId_Key2Up);

  // The action key strums and fires star power.
  m_fired.clear();
  Stroke(KEYCODE_ACTION, 50);
  // Both actions of the action key fire on the press, in table order.
  EXPECT_EQ(m_fired, (std::vector<Fired>{{EventId_GameAction, KEYCODE_ACTION, 0}, {EventId_StarPower, KEYCODE_ACTION, 0}}));

  // Swapped softkeys: SOFT2 goes back in the menus and in play, on release.
  m_fired.clear();
  Stroke(KEYCODE_SOFT2, 100);
  // On release at 100 ms, SOFT2 fires the menu's softkey back first and then the game's back.
  EXPECT_EQ(m_fired, (std::vector<Fired>{{EventId_InputSoftkeyBack, KEYCODE_SOFT2, 100}, {EventId_GameBack, KEYCODE_SOFT2, 100}}));
  m_fired.clear();
  Stroke(KEYCODE_SOFT1, 100);
  // SOFT1 now fires only the menu's softkey action, since the game's back is on SOFT2.
  EXPECT_EQ(m_fired, (std::vector<Fired>{{EventId_InputSoftkeyAction, KEYCODE_SOFT1, 100}}));
}

TEST_F(GameKeyMappingTest, ClearsRemoveTheirOwnSetOnly) {
  ASSERT_TRUE(SetMenuKeyMappings());
  ASSERT_TRUE(SetMenuSoftkeyMappings());
  ASSERT_TRUE(SetGameKeyMappings());
  // The game row count is kept to show that the menu clears leave the game group as it was.
  const size_t gameCount = Rows(Handle_GameInput).size();

  // The arrow and the digit mapping of every menu action go; the softkeys stay.
  ClearMenuKeyMappings();
  EXPECT_EQ(Rows(Handle_MenuInput), (std::vector<Row>{{KEYCODE_SOFT1, EventId_InputSoftkeyBack, kRelease},
                                                      {KEYCODE_SOFT2, EventId_InputSoftkeyAction, kRelease}}));
  m_fired.clear();
  // Neither the digit nor the arrow may fire InputUp any more, though the game set still fires its
  // own events for them.
  Stroke('2', 50);
  Stroke(KEYCODE_UP, 50);
  for (const Fired& f : m_fired) EXPECT_NE(f.action, EventId_InputUp);

  ClearMenuSoftkeyMappings();
  EXPECT_TRUE(Rows(Handle_MenuInput).empty());
  EXPECT_EQ(Rows(Handle_GameInput).size(), gameCount);
  ClearGameKeyMappings();
  EXPECT_TRUE(Rows(Handle_GameInput).empty());

  // Set and Clear pair up again afterwards.
  ASSERT_TRUE(SetMenuKeyMappings());
  EXPECT_EQ(Rows(Handle_MenuInput), kMenuRows);
  ClearMenuKeyMappings();
}

}  // namespace
