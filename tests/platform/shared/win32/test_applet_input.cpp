// The shell event queue, key and scan-code translation, pointer positions and
// the tilt sensor.
#include <gtest/gtest.h>

#include <vector>

#include "CAppEventQueue.h"
#include "CAppPlatformData.h"
#include "CCore.h"
#include "CTiltSensor.h"
#include "Debug.h"
#include "KeyCodes.h"
#include "KeyTranslate.h"

namespace {

// ---------------------------------------------------------------------------
// CAppEventQueue

TEST(AppEventQueue, StartsWithoutAnArrayAndGivesZeroedRecordsOutOfRange) {
  // A new queue has no array and capacity 0, and a read out of range returns false.
  CAppEventQueue q;
  EXPECT_EQ(q.GetCount(), 0u);
  EXPECT_EQ(q.GetCapacity(), 0u);
  AppEventRecord r{1, 2, 3};
  EXPECT_FALSE(q.Get(0, r));
  // A failed Get clears all three fields of r instead of leaving the old values.
  EXPECT_EQ(r.eventId, 0u);
  EXPECT_EQ(r.p1, 0u);
  EXPECT_EQ(r.p2, 0u);

  // The first post allocates 500 records.
  q.Post(7, 8, 9);
  EXPECT_EQ(q.GetCapacity(), 500u);
  EXPECT_TRUE(q.Get(0, r));
  EXPECT_EQ(r.eventId, 7u);
  EXPECT_EQ(r.p1, 8u);
  EXPECT_EQ(r.p2, 9u);
  r = AppEventRecord{1, 2, 3};
  EXPECT_FALSE(q.Get(1, r));
  EXPECT_EQ(r.eventId, 0u);
  // The largest index is out of range too.
  EXPECT_FALSE(q.Get(0xFFFFFFFFu, r));
}

TEST(AppEventQueue, The501stRecordDoublesTheCapacityAndKeepsTheOrder) {
  CAppEventQueue q;
  for (u32 i = 0; i < 500; ++i) q.Post(i, i * 2, ~i);
  EXPECT_EQ(q.GetCapacity(), 500u);
  // The 501st post doubles the capacity to 1000 and keeps all earlier records in order.
  q.Post(500, 1000, ~500u);
  EXPECT_EQ(q.GetCount(), 501u);
  EXPECT_EQ(q.GetCapacity(), 1000u);
  for (u32 i = 0; i < 501; ++i) {
    AppEventRecord r;
    ASSERT_TRUE(q.Get(i, r));
    EXPECT_EQ(r.eventId, i);
    EXPECT_EQ(r.p1, i * 2);
    EXPECT_EQ(r.p2, ~i);
  }
  // Posts up to 1001 records, which doubles the capacity again to 2000.
  for (u32 i = 501; i < 1001; ++i) q.Post(i, 0, 0);
  EXPECT_EQ(q.GetCapacity(), 2000u);
}

TEST(AppEventQueue, ResetKeepsTheArray) {
  CAppEventQueue q;
  for (u32 i = 0; i < 600; ++i) q.Post(i, 0, 0);
  // Reset empties the queue but keeps the 1000-record array that 600 posts grew.
  q.Reset();
  EXPECT_EQ(q.GetCount(), 0u);
  EXPECT_EQ(q.GetCapacity(), 1000u);
  q.Post(42, 0, 0);
  AppEventRecord r;
  ASSERT_TRUE(q.Get(0, r));
  EXPECT_EQ(r.eventId, 42u);
}

TEST(AppEventQueue, RecordsAppendedWhileReadingByIndexAreReadInTheSamePass) {
  // The tick reads by index while the application appends; the array moves
  // when it grows past 500 records.
  CAppEventQueue q;
  // Starting from 499 records, the second follow-up post makes 501 and moves the array while the
  // loop is reading.
  for (u32 i = 0; i < 499; ++i) q.Post(i, 0, 0);
  std::vector<u32> seen;
  // The bound rereads GetCount on every pass, so the follow-ups posted for ids 0 to 9 are read in
  // the same loop.
  for (u32 i = 0; i < q.GetCount(); ++i) {
    AppEventRecord r;
    ASSERT_TRUE(q.Get(i, r));
    seen.push_back(r.eventId);
    if (r.eventId < 10) q.Post(1000 + r.eventId, 0, 0);
  }
  // 499 records plus 10 follow-ups make 509, in posting order.
  ASSERT_EQ(seen.size(), 509u);
  for (u32 i = 0; i < 499; ++i) EXPECT_EQ(seen[i], i);
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(seen[499 + i], 1000 + i);
}

// ---------------------------------------------------------------------------
// TranslateKey

class TestPlatformData : public CAppPlatformData {
 public:
  void RequestExit() override {}
  // m_pairs is filled before pointers are taken, since assigning it may move its elements;
  // m_keyTable then points into m_pointers, so both vectors must stay unchanged until SetTable is
  // called again.
  void SetTable(const std::vector<KeyCodePair>& pairs, bool withNull = false) {
    m_pairs = pairs;
    m_pointers.clear();
    // A null entry, when asked for, is put first.
    if (withNull) m_pointers.push_back(nullptr);
    for (KeyCodePair& p : m_pairs) m_pointers.push_back(&p);
    m_keyTable = m_pointers.data();
    m_numKeyCodes = static_cast<u32>(m_pointers.size());
  }
  std::vector<KeyCodePair> m_pairs;
  std::vector<KeyCodePair*> m_pointers;
};

struct KeyCase {
  WPARAM vk;
  u16 code;
};

TEST(TranslateKey, BuiltInTable) {
  const KeyCase cases[] = {
      {VK_BACK, KEYCODE_BACK},
      {VK_ESCAPE, KEYCODE_BACK},
      {VK_RETURN, KEYCODE_ACTION},
      {VK_LEFT, KEYCODE_LEFT},
      {VK_UP, KEYCODE_UP},
      {VK_RIGHT, KEYCODE_RIGHT},
      {VK_DOWN, KEYCODE_DOWN},
      {'0', KEYCODE_0},
      {'5', KEYCODE_5},
      {'9', KEYCODE_9},
      {VK_F1, KEYCODE_SOFT1},
      {VK_F2, KEYCODE_SOFT2},
      {VK_F3, KEYCODE_TALK},
      {VK_F4, KEYCODE_END},
      {VK_F5, 116},  // printable range
      {VK_F6, KEYCODE_VOLUME_UP},
      {VK_F7, KEYCODE_VOLUME_DOWN},
      {VK_F8, KEYCODE_STAR},
      {VK_F9, KEYCODE_HASH},
      {VK_F18, KEYCODE_F18},
      {'A', 65},
      {'Z', 90},
      {VK_SPACE, 32},
      {127, 127},
      {9, 9},
      {10, 10},
      {19, 19},
      {0, KEYCODE_NONE},
      {7, KEYCODE_NONE},
      {11, KEYCODE_NONE},
      {31, KEYCODE_NONE},
      {128, KEYCODE_NONE},
      {200, KEYCODE_NONE},
      {VK_PROCESSKEY, KEYCODE_NONE},
      {0x10000 + 'A', 65},
      {0xFFFF, KEYCODE_NONE},
  };
  // The same cases are run with no platform data at all and then with a default TestPlatformData.
  for (const KeyCase& c : cases) EXPECT_EQ(TranslateKey(c.vk, nullptr), c.code) << "vk " << c.vk;

  // An application without a table changes nothing.
  TestPlatformData data;
  for (const KeyCase& c : cases) EXPECT_EQ(TranslateKey(c.vk, &data), c.code) << "vk " << c.vk;
}

TEST(TranslateKey, TheApplicationsTableComesFirstAndDigitsCanBeDisabled) {
  TestPlatformData data;
  // The pointer table becomes null, F1→200, '5'→201, F1→202, 200→203.
  data.SetTable({{static_cast<u16>(VK_F1), 200},
                 {static_cast<u16>('5'), 201},
                 {static_cast<u16>(VK_F1), 202},  // a later pair of the same key loses
                 {200, 203}},
                true);  // a NULL entry is skipped
  const KeyCase withTable[] = {
      {VK_F1, 200}, {'5', 201}, {200, 203}, {VK_F2, KEYCODE_SOFT2}, {'6', KEYCODE_6}, {0x10000 + VK_F1, 200},
  };
  for (const KeyCase& c : withTable) EXPECT_EQ(TranslateKey(c.vk, &data), c.code) << "vk " << c.vk;

  // Only the first NUM_KEY_CODES pairs count (low 16 bits).
  data.m_numKeyCodes = 0x10000 + 2;
  EXPECT_EQ(TranslateKey(VK_F1, &data), 200);
  EXPECT_EQ(TranslateKey(200, &data), KEYCODE_NONE);

  data.m_disableNumpad = true;
  // With the full count restored and digits disabled, every digit gives none, even '5' from the
  // table, while F1 and letters keep their codes.
  data.m_numKeyCodes = static_cast<u32>(data.m_pointers.size());
  for (WPARAM d = '0'; d <= '9'; ++d) EXPECT_EQ(TranslateKey(d, &data), KEYCODE_NONE) << "digit " << d;
  EXPECT_EQ(TranslateKey(VK_F1, &data), 200);
  EXPECT_EQ(TranslateKey('A', &data), 65);
}

TEST(TranslateScanCode, NumericPad) {
  const struct {
    LPARAM lParam;
    u16 code;
  } cases[] = {
      {0x10001, '1'},          {0x20001, '4'},
      {0x90001, '2'},          {0xA0001, '5'},
      {0x110001, '3'},         {0x120001, '6'},
      {0x190001, '7'},         {0x1A0001, '*'},
      {0x210001, '8'},         {0x220001, '0'},
      {0x290001, '9'},         {0, KEYCODE_NONE},
      {0x10002, KEYCODE_NONE}, {0x40010001, KEYCODE_NONE},
      {-1, KEYCODE_NONE},
  };
  // Only the listed pad values map; 0x10002 and 0x40010001 differ from 0x10001 outside the
  // scan-code bits and give none.
  for (const auto& c : cases) EXPECT_EQ(TranslateScanCode(c.lParam), c.code) << std::hex << c.lParam;
}

// ---------------------------------------------------------------------------
// Pointer positions

// Device services with every orientation supported, so that a test can turn
// the screen.
class RotatingCore : public CCore {
 public:
  // Marks every orientation as supported so SetOrientation accepts all of them; it stores 1 to 4
  // as given and anything else as 0.
  RotatingCore() {
    for (u32 i = 0; i < OrientationTable_Size; ++i) m_orientationTable[i] = 1;
  }
  void Exit() override {}
  bool OpenUrl(const char16_t*) override { return false; }
  bool CanOpenUrl() override { return false; }
  bool GetLanguage(CStrChar& out) override {
    out = "";
    return false;
  }
  bool SetOrientation(i32 o) override {
    if (!IsOrientationSupported(o)) return false;
    m_orientationSet = true;
    m_orientation = (o >= 1 && o <= 4) ? o : 0;
    return true;
  }
  CStrWChar GetPlatformName() override { return CStrWChar(); }
  CStrWChar GetOSVersion() override { return CStrWChar(); }
};

// Packs x in the low 16 bits and y in the high 16 bits, as a pointer lParam does.
u32 Word(u32 x, u32 y) { return x | (y << 16); }

TEST(TranslatePointer, OrientationOn240x320) {
  RotatingCore core;
  const struct {
    i32 orientation;  // 0: none set
    u32 x, y;
    u32 expected;
  } cases[] = {
      {0, 10, 20, Word(10, 20)},   {1, 10, 20, Word(10, 20)},  {2, 10, 20, Word(300, 10)},
      {3, 10, 20, Word(230, 300)}, {4, 10, 20, Word(20, 230)}, {3, 0, 0, Word(240, 320)},
      {3, 300, 400, Word(0, 0)},   {2, 5, 400, Word(0, 5)},    {4, 300, 7, Word(7, 0)},
  };
  for (const auto& c : cases) {
    if (c.orientation != 0) {
      ASSERT_TRUE(core.SetOrientation(c.orientation));
    }
    EXPECT_EQ(TranslatePointer(static_cast<LPARAM>(Word(c.x, c.y)), 240, 320, &core), c.expected)
        << "orientation " << c.orientation << " at " << c.x << "," << c.y;
  }
}

TEST(TranslatePointer, ScaleIsAppliedAndTheResultClamped) {
  RotatingCore core;
  core.SetScale(CVector2d(CMathFixed_One / 2, CMathFixed_One * 4));  // pointer scale 2.0, 0.25
  // A scale of 2.0 and 0.25 takes (10, 21) to (20, 5), with the fraction dropped.
  EXPECT_EQ(TranslatePointer(static_cast<LPARAM>(Word(10, 21)), 240, 320, &core), Word(20, 5));
  // Large positions saturate instead of spilling into the other half.
  EXPECT_EQ(TranslatePointer(static_cast<LPARAM>(Word(40000, 8)), 240, 320, &core), Word(65535, 2));
  // Without device services nothing changes.
  EXPECT_EQ(TranslatePointer(static_cast<LPARAM>(Word(40000, 8)), 240, 320, nullptr), Word(40000, 8));
  // Scale applies after the turn: orientation 3 and scale (2.0, 0.25).
  ASSERT_TRUE(core.SetOrientation(3));
  // Orientation 3 first gives (230, 300), and the scale then gives (460, 75).
  EXPECT_EQ(TranslatePointer(static_cast<LPARAM>(Word(10, 20)), 240, 320, &core), Word(460, 75));
}

// ---------------------------------------------------------------------------
// Tilt sensor

TEST(TiltSensor, PollsAtMost50TimesASecondAndPacksTheFlatVector) {
  // The manual clock starts at 0, so the sensor's last poll time starts at 0 and a poll succeeds
  // only 20 ms after the last one.
  CManualClock clock(0);
  clock.Install();
  CTiltSensor tilt;
  EXPECT_FALSE(tilt.Poll()) << "less than 20 ms since the time 0";
  clock.SetTicks(19);
  EXPECT_FALSE(tilt.Poll());
  clock.SetTicks(20);
  EXPECT_TRUE(tilt.Poll());
  EXPECT_EQ(tilt.GetLastPollTime(), 20u);
  clock.SetTicks(39);
  EXPECT_FALSE(tilt.Poll());
  clock.SetTicks(40);
  EXPECT_TRUE(tilt.Poll());
  // A long gap does not wrap the comparison.
  clock.SetTicks(40 + 0x10000000u);
  // A gap of 0x10000000 ms still counts as long enough to poll.
  EXPECT_TRUE(tilt.Poll());
  // The sensor does not handle key messages.
  EXPECT_FALSE(tilt.HandleWindowMessage(WM_KEYDOWN, 0, 0));

  u32 p1 = 1;
  u32 p2 = 1;
  // Pack overwrites both values with the flat vector, whatever they held before.
  tilt.Pack(&p1, &p2);
  EXPECT_EQ(p1, 0u);
  EXPECT_EQ(p2, 0x7C000000u);
  EXPECT_EQ(tilt.GetZ(), -0x10000);
}

}  // namespace
