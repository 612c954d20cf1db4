// The high-score flow on the game's application: the name entry typed with
// multi-tap keys and its score written into hs.dat, the table screen's rows
// and its table chooser, and the entry screen's set-up limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCrc32.h"
#include "CHighscoreScreen.h"
#include "CSaveFiles.h"
#include "CTextEntryScreen.h"
#include "EventIds.h"
#include "KeyCodes.h"
#include "SceneFixture.h"

using scenetest::SceneContent;
using scenetest::SceneTest;

namespace {

std::u16string Str(const char16_t* s) { return s != nullptr ? std::u16string(s) : std::u16string(u"(null)"); }

class HighScoreTest : public SceneTest {
 protected:
  // The screen made by make as the root's first state, over a table that
  // already holds the entries (name, score) in the order given.
  template <typename Make>
  void StartWith(Make make, const std::vector<std::pair<const char16_t*, i32>>& entries) {
    Start(SceneContent(), [this, make] {
      m_screen = make();
      return m_screen;
    }, false);
    CHighScoreTable* table = CHighScoreTable::GetInstance();
    for (const auto& [name, score] : entries) ASSERT_TRUE(table->Insert(name, 0, score));
    Begin();  // hs.dat is read again at the start
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_EQ(Current(), m_screen);
  }
  // hs.dat: {last name, names, scores}, after its checksum was verified.
  struct File {
    std::u16string last;
    std::vector<std::u16string> names;
    std::vector<i32> scores;
  };
  File ReadTable() {
    const std::vector<u8> bytes = ReadFile("hs.dat");
    EXPECT_EQ(bytes.size(), 176u);
    File f;
    if (bytes.size() != 176) return f;
    const u32 crc = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<u32>(bytes[3]) << 24;
    EXPECT_EQ(crc, CCrc32::GetInstance()->Compute(bytes.data() + 4, 172));
    auto name = [&](size_t at) {
      std::u16string s;
      for (size_t k = at; k < at + 12 && (bytes[k] | bytes[k + 1]) != 0; k += 2) {
        s.push_back(static_cast<char16_t>(bytes[k] | bytes[k + 1] << 8));
      }
      return s;
    };
    f.last = name(4);
    for (size_t i = 0; i < 10; ++i) {
      f.names.push_back(name(16 + 12 * i));
      const size_t at = 136 + 4 * i;
      f.scores.push_back(static_cast<i32>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                          static_cast<u32>(bytes[at + 3]) << 24));
    }
    return f;
  }
  // Frames until the node has a result (it is deleted one frame later).
  u32 FramesUntilResult(CNode* node) {
    for (int i = 0; i < 10; ++i) {
      Frame();
      if (node->GetResult() != 0) return node->GetResult();
    }
    return 0;
  }
  CNode* m_screen = nullptr;
};

TEST_F(HighScoreTest, TheNameTypedWithMultiTapGoesIntoHsDatWithTheScore) {
  StartWith([] { return CreateHighScoreNameEntry(); }, {{u"BOB", 500}, {u"CAT", 300}});
  CTextEntryScreen* entry = static_cast<CTextEntryScreen*>(m_screen);
  // The last name entered is offered; the field takes at most five letters.
  EXPECT_EQ(Str(entry->GetText()), u"CAT");
  EXPECT_EQ(entry->GetEdit()->GetMaxChars(), 5);
  EXPECT_EQ(Str(entry->GetPrompt().GetBuffer()), u"Enter name");
  const struct {
    std::vector<u16> keys;
    u32 pauseMs;  // after the keys
    const char16_t* text;
  } steps[] = {
      {{KEYCODE_BACK, KEYCODE_BACK, KEYCODE_BACK}, 0, u""},
      {{'4', '4'}, 1100, u"H"},         // g, h; a second's pause commits it
      {{'4', '4', '4'}, 1100, u"HI"},   // the same key then starts a new letter
      {{'6', '6', '6', '3'}, 0, u"HIOD"},  // another key commits at once
      {{'#', '2', '2'}, 1100, u"HIOD "},   // full: the b does not go in
  };
  for (const auto& st : steps) {
    for (u16 key : st.keys) Press(key);
    if (st.pauseMs > 0) Frame(st.pauseMs);
    EXPECT_EQ(Str(entry->GetText()), st.text);
  }
  Press(KEYCODE_BACK);
  m_app->HandleEvent(EventId_KeyPressed, KEYCODE_ACTION, 0);
  ASSERT_EQ(FramesUntilResult(entry), 1u);
  ASSERT_TRUE(RecordHighScoreName(entry, 400));
  const File f = ReadTable();
  EXPECT_EQ(f.last, u"HIOD");
  EXPECT_EQ(std::vector<std::u16string>(f.names.begin(), f.names.begin() + 4),
            (std::vector<std::u16string>{u"BOB", u"HIOD", u"CAT", u""}));
  EXPECT_EQ(std::vector<i32>(f.scores.begin(), f.scores.begin() + 4), (std::vector<i32>{500, 400, 300, 0}));
}

TEST_F(HighScoreTest, BackOnTheNameEntryRecordsNothing) {
  StartWith([] { return CreateHighScoreNameEntry(); }, {{u"BOB", 500}});
  CTextEntryScreen* entry = static_cast<CTextEntryScreen*>(m_screen);
  const std::vector<u8> before = ReadFile("hs.dat");
  m_app->HandleEvent(EventId_KeyPressed, KEYCODE_SOFT1, 0);
  m_app->HandleEvent(EventId_KeyReleased, KEYCODE_SOFT1, 0);
  EXPECT_EQ(FramesUntilResult(entry), 2u);
  EXPECT_FALSE(RecordHighScoreName(entry, 900));
  EXPECT_EQ(ReadFile("hs.dat"), before);
}

TEST_F(HighScoreTest, TheTableShowsTenRowsWithXxxForMissingNames) {
  StartWith([] { return CreateHighScoreScreen(); }, {{u"ZED", 70}, {u"", 90}, {u"AMY", 80}});
  CHighscoreScreen* screen = static_cast<CHighscoreScreen*>(m_screen);
  const std::vector<std::u16string> names = {u"xxx", u"AMY", u"ZED", u"xxx", u"xxx"};
  const std::vector<u32> scores = {90, 80, 70, 0, 0};
  for (i32 i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Str(screen->GetRowName(i)), i < 5 ? names[i] : u"xxx");
    EXPECT_EQ(screen->GetRowScore(i), i < 5 ? scores[i] : 0u);
  }
  // One table: no chooser and no table title; left and right change nothing.
  EXPECT_EQ(screen->GetNavigator()->GetParent(), nullptr);
  EXPECT_EQ(screen->GetTable()->GetParent(), screen->GetPage());
  EXPECT_EQ(screen->GetTableTitle().GetLength(), 0);
  Press(KEYCODE_LEFT);
  Press(KEYCODE_RIGHT);
  EXPECT_EQ(screen->GetCurrentTable(), 0);
  // The arrows are held while the screen is loaded.
  EXPECT_EQ(RefCount(CHighscoreScreen::kLeftArrowImage), 1u);
  EXPECT_EQ(RefCount(CHighscoreScreen::kRightArrowImage), 1u);
  Press(KEYCODE_SOFT1);
  EXPECT_EQ(RunToEnd(), RootState_Exit);
  EXPECT_EQ(RefCount(CHighscoreScreen::kLeftArrowImage), 0u);
}

TEST_F(HighScoreTest, TheChooserSwitchesBetweenTables) {
  static const u32 kTitles[] = {0x21FF0157, 0, 0x21FF0159};
  StartWith(
      [] {
        CHighscoreScreen* s = new CHighscoreScreen();
        s->SetTables(kTitles, 3, 7);  // held to the last table
        return s;
      },
      {{u"AMY", 80}});
  CHighscoreScreen* screen = static_cast<CHighscoreScreen*>(m_screen);
  CNavigatorWidget* nav = screen->GetNavigator();
  EXPECT_EQ(nav->GetParent(), screen->GetLayout());
  EXPECT_EQ(nav->GetItemCount(), 3);
  const struct {
    i32 index;
    const char16_t* title;
    const char16_t* first;
    u32 score;
  } steps[] = {{2, u"Your name", u"xxx", 0}, {0, u"High scores", u"AMY", 80}, {1, u"", u"AMY", 80}};
  for (const auto& st : steps) {
    SCOPED_TRACE(st.index);
    nav->SetIndex(st.index);
    EXPECT_TRUE(screen->HandleMessage(EventId_WidgetChanged, 0, reinterpret_cast<uptr>(nav)));
    EXPECT_EQ(screen->GetCurrentTable(), st.index);
    EXPECT_EQ(Str(screen->GetTableTitle().GetBuffer() ? screen->GetTableTitle().GetBuffer() : u""), st.title);
    // Only table 0 exists in hs.dat.
    EXPECT_EQ(Str(screen->GetRowName(0)), st.index == 0 ? u"AMY" : u"xxx");
    EXPECT_EQ(screen->GetRowScore(0), st.index == 0 ? 80u : 0u);
  }
}

TEST_F(HighScoreTest, EntrySetUpKeepsItsLimits) {
  StartWith(
      [] {
        CTextEntryScreen* s = new CTextEntryScreen();
        s->SetInput(TextEditMode_Digits, 8);
        s->SetInitialInt(-42);
        return s;
      },
      {});
  CTextEntryScreen* entry = static_cast<CTextEntryScreen*>(m_screen);
  // Without a prompt the field is the page's only item.
  EXPECT_EQ(entry->GetPage()->GetItemCount(), 1);
  EXPECT_EQ(entry->GetPromptWidget()->GetParent(), nullptr);
  i32 value = 0;
  EXPECT_EQ(entry->GetInt(&value), 0);
  EXPECT_EQ(value, -42);
  Press('7');
  EXPECT_EQ(Str(entry->GetText()), u"-427");
  // An initial text is cut to 49 characters; none empties it.
  const std::u16string longText(60, u'a');
  entry->SetInitialText(longText.c_str());
  EXPECT_EQ(Str(entry->GetInitialText()), longText.substr(0, 49));
  entry->SetInitialText(nullptr);
  EXPECT_EQ(Str(entry->GetInitialText()), u"");
}

}  // namespace
