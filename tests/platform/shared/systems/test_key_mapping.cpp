#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CEventListener.h"
#include "CExecutableRegistry.h"
#include "CHandleGenerator.h"
#include "CKeyInputMapping.h"
#include "CMessage.h"
#include "KeyCodes.h"
#include "SystemHandles.h"
#include "SystemsTestUtil.h"

namespace {

constexpr u32 kActionUp = 0x3F972120;      // an action id as the menus use them
constexpr u32 kActionSelect = 0x2074D009;
constexpr u32 kActionOther = 0x11111111;

struct Fired {
  u32 action, keyCode, time;
  bool operator==(const Fired&) const = default;
};

// Records every action message delivered (action, key code, time it fired).
class KeyMappingTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Start();
    m_recorder.Init(NameToHandle("Recorder"), this, &KeyMappingTest::Record);
    const u32 ids[] = {kActionUp, kActionSelect, kActionOther, 0};
    m_recorder.ListenList(ids);
  }
  static bool Record(CEvent* e, CEventListener* l) {
    auto* self = static_cast<KeyMappingTest*>(l->GetUserData());
    auto* m = static_cast<CMessage*>(e);
    EXPECT_EQ(m->GetParameterCount(), 2);
    EXPECT_EQ(m->GetParam(0)->type, ParamType_uint32);
    EXPECT_EQ(e->GetSender() != nullptr, true);
    self->m_fired.push_back({e->GetId(), static_cast<u32>(m->GetParam(0)->value), static_cast<u32>(m->GetParam(1)->value)});
    return false;
  }
  void Press(u32 key) { m_app->HandleEvent(EventId_KeyPressed, key, 0); }
  void Release(u32 key) { m_app->HandleEvent(EventId_KeyReleased, key, 0); }
  // n frames of ms each.
  void Frames(int n, u32 ms = 50) {
    for (int i = 0; i < n; ++i) Frame(ms);
  }
  u32 Count(u32 action) const {
    u32 n = 0;
    for (const Fired& f : m_fired) n += f.action == action ? 1 : 0;
    return n;
  }
  CRegistry* Group(u32 handle) const {
    CRegistryElement* e = nullptr;
    return Executor()->GetRegistry()->Query(0, handle, &e) ? static_cast<CRegistry*>(e->GetObject()) : nullptr;
  }

  CEventListener m_recorder;
  std::vector<Fired> m_fired;
};

TEST_F(KeyMappingTest, ModesFireOnPressRepeatAndRelease) {
  const struct {
    u8 mode;
    u32 onPress, whileHeld, onRelease;  // fired after the press frame, 2 s held, after release
  } cases[] = {
      {KeyMapMode_Press, 1, 1, 1},
      {KeyMapMode_Release, 0, 0, 1},
      {KeyMapMode_Press | KeyMapMode_Repeat, 1, 4, 4},
      {KeyMapMode_Repeat, 0, 3, 3},
      {KeyMapMode_Press | KeyMapMode_Release, 1, 1, 2},
      {KeyMapMode_Release | KeyMapMode_Repeat, 0, 3, 4},
      {KeyMapMode_Press | KeyMapMode_Repeat | KeyMapMode_Release, 1, 4, 5},
  };
  for (const auto& c : cases) {
    m_fired.clear();
    ASSERT_TRUE(CKeyInputMapping::Create(Handle_MenuInput, kActionUp, KEYCODE_UP, c.mode, 500, 500, true));
    Press(KEYCODE_UP);
    Frame(50);
    EXPECT_EQ(m_fired.size(), c.onPress) << int(c.mode);
    Frames(39);  // held 2000 ms: repeats at 550, 1050, 1550
    EXPECT_EQ(m_fired.size(), c.whileHeld) << int(c.mode);
    Release(KEYCODE_UP);
    Frames(2);
    EXPECT_EQ(m_fired.size(), c.onRelease) << int(c.mode);
    for (const Fired& f : m_fired) EXPECT_EQ(f.keyCode, KEYCODE_UP);
    CKeyInputMapping::RemoveAll(Handle_MenuInput);
  }
}

TEST_F(KeyMappingTest, OtherKeysAreIgnoredAndTwoMappingsOfOneKeyBothFire) {
  CKeyInputMapping::Create(Handle_MenuInput, kActionUp, KEYCODE_ACTION, KeyMapMode_Press, 0, 0, true);
  CKeyInputMapping::Create(Handle_MenuInput, kActionSelect, KEYCODE_ACTION, KeyMapMode_Press, 0, 0, true);
  CKeyInputMapping::Create(Handle_GameInput, kActionOther, KEYCODE_5, KeyMapMode_Press, 0, 0, true);
  Press(KEYCODE_DOWN);
  Frame(50);
  EXPECT_TRUE(m_fired.empty());
  Press(KEYCODE_ACTION);
  Frame(50);
  EXPECT_EQ(Count(kActionUp), 1u);
  EXPECT_EQ(Count(kActionSelect), 1u);
  EXPECT_EQ(Count(kActionOther), 0u);
  Press(KEYCODE_5);
  Frame(50);
  EXPECT_EQ(Count(kActionOther), 1u);
  EXPECT_EQ(m_fired.back().keyCode, KEYCODE_5);
}

TEST_F(KeyMappingTest, ReleaseWithoutASeenPressFires) {
  CKeyInputMapping::Create(Handle_MenuInput, kActionUp, KEYCODE_BACK, KeyMapMode_Release, 0, 0, true);
  Release(KEYCODE_BACK);
  Frame(50);
  ASSERT_EQ(m_fired.size(), 1u);
  EXPECT_EQ(m_fired[0].keyCode, KEYCODE_BACK);
}

std::vector<u32> Frames50(size_t n, std::vector<u32> tail = {}) {
  std::vector<u32> v(n, 50);
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

TEST_F(KeyMappingTest, RepeatTimeline) {
  const struct {
    const char* name;
    i32 delay, interval;
    bool continues;
    std::vector<u32> frames;  // frame lengths from the press on
    std::vector<u32> fired;   // ms after the press
  } cases[] = {
      // Press, then at held times of 550, 1050, 1550 ms.
      {"500/500", 500, 500, true, Frames50(34), {0, 550, 1050, 1550}},
      // One frame covering two intervals fires twice in it.
      {"long frame", 500, 500, true, Frames50(12, {1000}), {0, 550, 1600, 1600}},
      // A frame longer than a second counts as one second.
      {"capped frame", 500, 500, true, {50, 5000}, {0, 5050}},
      // Repeat-continues clear: exactly one repeat per hold.
      {"one repeat", 500, 500, false, Frames50(60), {0, 550}},
      // Interval 0: every frame after the delay, or once.
      {"every frame", 200, 0, true, Frames50(6), {0, 250, 300}},
      {"every frame, once", 200, 0, false, Frames50(6), {0, 250}},
  };
  for (const auto& c : cases) {
    m_fired.clear();
    CKeyInputMapping::Create(Handle_MenuInput, kActionUp, KEYCODE_DOWN, KeyMapMode_Press | KeyMapMode_Repeat, c.delay, c.interval,
                             c.continues);
    Frame(50);
    const u32 pressTime = GetSystemTicks();
    Press(KEYCODE_DOWN);  // between two ticks, as the applet hands it over
    for (u32 ms : c.frames) Frame(ms);  // the first one only starts the count
    Release(KEYCODE_DOWN);
    Frame(0);  // delivers what the last frame fired
    std::vector<u32> fired;
    for (const Fired& f : m_fired) fired.push_back(f.time - pressTime);
    EXPECT_EQ(fired, c.fired) << c.name;
    CKeyInputMapping::RemoveAll(Handle_MenuInput);
  }
}

TEST_F(KeyMappingTest, EventsThatForgetAHeldKeyStopItsRepeats) {
  // The key's release too: each ends the hold and its repeat timing.
  const u32 forget[] = {EventId_KeyReleased, EventId_AppResume, EventId_AppRefocus, EventId_ClamshellOpen};
  for (u32 id : forget) {
    m_fired.clear();
    CKeyInputMapping::Create(Handle_MenuInput, kActionUp, KEYCODE_UP, KeyMapMode_Press | KeyMapMode_Repeat, 500, 500, true);
    Press(KEYCODE_UP);
    Frames(12);  // press + the repeat at 550
    ASSERT_EQ(m_fired.size(), 2u) << id;
    m_app->HandleEvent(id, id == EventId_KeyReleased ? KEYCODE_UP : 0, 0);
    Frames(40);
    EXPECT_EQ(m_fired.size(), 2u) << id;
    // Until the key is pressed again, and then on the timing of a first
    // hold: the press, the delay, one interval more.
    m_fired.clear();
    const u32 pressTime = GetSystemTicks();
    Press(KEYCODE_UP);
    Frames(22);
    std::vector<u32> fired;
    for (const Fired& f : m_fired) fired.push_back(f.time - pressTime);
    EXPECT_EQ(fired, (std::vector<u32>{0, 550, 1050})) << id;
    Release(KEYCODE_UP);
    CKeyInputMapping::RemoveAll(Handle_MenuInput);
  }
}

TEST_F(KeyMappingTest, RemoveByActionAndKey) {
  const struct {
    u32 action, keyCode;
    std::vector<std::pair<u32, u32>> left;
  } cases[] = {
      {0, 0, {}},
      {0, KEYCODE_UP, {{kActionUp, KEYCODE_DOWN}}},
      {kActionUp, 0, {{kActionSelect, KEYCODE_UP}}},
      {kActionUp, KEYCODE_UP, {{kActionUp, KEYCODE_DOWN}, {kActionSelect, KEYCODE_UP}}},
      {kActionOther, KEYCODE_UP, {{kActionUp, KEYCODE_UP}, {kActionUp, KEYCODE_DOWN}, {kActionSelect, KEYCODE_UP}}},
  };
  CRegistry* group = Group(Handle_MenuInput);
  ASSERT_NE(group, nullptr);
  for (const auto& c : cases) {
    CKeyInputMapping::Create(Handle_MenuInput, kActionUp, KEYCODE_UP, KeyMapMode_Press, 0, 0, true);
    CKeyInputMapping::Create(Handle_MenuInput, kActionUp, KEYCODE_DOWN, KeyMapMode_Press, 0, 0, true);
    CKeyInputMapping::Create(Handle_MenuInput, kActionSelect, KEYCODE_UP, KeyMapMode_Press, 0, 0, true);
    // Something else in the group is left alone.
    auto* other = new CTestExecutable("other", nullptr);
    CRegistryElement* otherElement = group->CreateElement(0x5000, other, ClassId_CExecutable, kPriorityDefault - 1);
    group->Register(otherElement);
    // A mapping of the game group with the same key stays as well.
    CKeyInputMapping::Create(Handle_GameInput, kActionUp, KEYCODE_UP, KeyMapMode_Press, 0, 0, true);

    CKeyInputMapping::Remove(Handle_MenuInput, c.action, c.keyCode);
    std::vector<std::pair<u32, u32>> left;
    for (CRegistryElement* e = group->GetHead(); e != nullptr; e = e->GetNext()) {
      if (e->GetClassKey() != ClassId_CKeyInputMapping) continue;
      auto* m = static_cast<CKeyInputMapping*>(e->GetObject());
      left.emplace_back(m->GetAction(), m->GetKeyCode());
    }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(group->GetTail(), otherElement);
    EXPECT_EQ(Group(Handle_GameInput)->GetCount(), 1u);
    CKeyInputMapping::RemoveAll(Handle_MenuInput);
    CKeyInputMapping::RemoveAll(Handle_GameInput);
    EXPECT_EQ(group->GetCount(), 1u);
    EXPECT_EQ(Group(Handle_GameInput)->GetCount(), 0u);
    group->Unregister(otherElement);
    delete otherElement;
    delete other;
  }
  // Gone mappings no longer listen: only the recorder is left for the keys.
  CRegistryElement* e = nullptr;
  EXPECT_FALSE(GetEventRegistry()->Query(0, EventId_KeyPressed, &e));
  CKeyInputMapping::Remove(0x12345678, 0, 0);  // absent group: nothing
}

TEST_F(KeyMappingTest, CreateChecksItsArguments) {
  EXPECT_FALSE(CKeyInputMapping::Create(0x12345678, kActionUp, KEYCODE_UP, 1, 0, 0, true));
  EXPECT_EQ(TakeAsserts(), 0u);
  EXPECT_TRUE(CKeyInputMapping::Create(Handle_MenuInput, kActionUp, KEYCODE_NONE, 1, 0, 0, true));
  EXPECT_STREQ(AssertGetLastExpression(), "keyCode != KEYCODE_NONE");
  EXPECT_TRUE(CKeyInputMapping::Create(Handle_MenuInput, EventId_None, KEYCODE_UP, 1, 0, 0, true));
  EXPECT_STREQ(AssertGetLastExpression(), "action != EventId_None");
  EXPECT_EQ(TakeAsserts(), 2u);
  // A mapping without action never fires.
  Press(KEYCODE_UP);
  Frame(50);
  EXPECT_TRUE(m_fired.empty());
  // The element of a mapping carries the mapping's class id; it runs forever.
  CRegistryElement* e = Group(Handle_MenuInput)->GetHead();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetClassKey(), 0x764A96E1u);
  EXPECT_EQ(static_cast<CKeyInputMapping*>(e->GetObject())->GetRuns(), kRunsForever);
  EXPECT_EQ(e->GetHandle() & 0xC0000000u, 0x40000000u);
}

TEST_F(KeyMappingTest, AKeyPressMayRemoveTheMappingsThatHearIt) {
  // The everyday case: a screen closes on a key and takes its key map along,
  // while the key event is still being delivered to the mappings.
  for (int i = 0; i < 3; ++i) CKeyInputMapping::Create(Handle_MenuInput, kActionUp, KEYCODE_BACK, KeyMapMode_Press, 0, 0, true);
  CEventListener closer;
  closer.Init(NameToHandle("Screen"), nullptr, [](CEvent* e, CEventListener*) {
    if (static_cast<CMessage*>(e)->GetParam(0)->value == KEYCODE_BACK) CKeyInputMapping::RemoveAll(Handle_MenuInput);
    return true;
  });
  closer.Listen(EventId_KeyPressed, kPriorityDefault);  // after the mappings
  // Posted, so the delivery runs inside the executor's registry as well.
  CEvent::Post(new CMessage(nullptr, EventId_KeyPressed, 0, 1, ParamType_uint32, 0, KEYCODE_BACK));
  Frame(50);
  EXPECT_EQ(Group(Handle_MenuInput)->GetCount(), 0u);
  Frame(50);
  EXPECT_EQ(m_fired.size(), 3u);
  // And from a listener of higher priority: the mappings never hear it.
  m_fired.clear();
  for (int i = 0; i < 3; ++i) CKeyInputMapping::Create(Handle_MenuInput, kActionUp, KEYCODE_BACK, KeyMapMode_Press, 0, 0, true);
  closer.Unlisten(EventId_KeyPressed);
  closer.Listen(EventId_KeyPressed, kPriorityDefault + 1);
  Press(KEYCODE_BACK);
  Frames(2);
  EXPECT_TRUE(m_fired.empty());
  EXPECT_EQ(Group(Handle_MenuInput)->GetCount(), 0u);
}

}  // namespace
