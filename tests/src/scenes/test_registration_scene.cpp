// The name editor (cursor, stepping through the alphabet, the spaces it
// appends and trims, taps on the cells, its sounds) and the registration
// scene against a game server on 127.0.0.1: a first registration posting
// the typed name, a registered player renaming locally, a name the server
// refuses, a failed request, and backing out of the editor and of the
// request.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CGameConfig.h"
#include "CMessageScreen.h"
#include "CNetProgressScene.h"
#include "CPlayerStats.h"
#include "CRegistrationScene.h"
#include "CTextUpDownEditScreen.h"
#include "CWNet.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameServerSupport.h"
#include "KeyCodes.h"
#include "OnlineSceneSupport.h"
#include "SG_Presenter.h"
#include "ScreenSupport.h"

using gameserver::Be32;
using gameserver::Concat;
using gameserver::Exchange;
using gameserver::GameServer;
using gameserver::HoldOn;
using gameserver::ReplyWith;
using songtest::Bytes;

namespace {

std::u16string Str(const char16_t* s) { return s != nullptr ? std::u16string(s) : std::u16string(); }

// ---- The name editor ------------------------------------------------------------

class NameEditorTest : public screentest::ScreenTest {
 protected:
  CTextUpDownEditScreen* StartEditor(const char16_t* text, i32 maxChars = 6) {
    auto editor = std::make_unique<CTextUpDownEditScreen>();
    editor->SetTitle(CRegistrationScene::kTitle);
    editor->SetPromptTextId(CRegistrationScene::kPromptNew);
    editor->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
    editor->SetText(text);
    editor->SetMaxChars(maxChars);
    editor->SetStyle(ScreenStyle_Transparent | ScreenStyle_Middle);
    editor->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
    CreateSceneSurface(editor.get());
    return Start(std::move(editor));
  }
  // The keys as the key mappings deliver them: L, R, U, D.
  void Keys(const std::string& keys) {
    for (char k : keys) {
      Send(k == 'L' ? EventId_InputLeft : k == 'R' ? EventId_InputRight : k == 'U' ? EventId_InputUp : EventId_InputDown);
    }
  }
  std::u16string Text(CTextUpDownEditScreen* e) {
    std::vector<char16_t> out(32);
    e->CopyText(out.data(), static_cast<u16>(out.size()));
    return out.data();
  }
};

TEST_F(NameEditorTest, StartsOnTheFirstCellInUpperCase) {
  CTextUpDownEditScreen* e = StartEditor(u"ROCKER");
  EXPECT_EQ(e->GetCursor(), 0);
  EXPECT_EQ(e->GetLength(), 6);
  EXPECT_EQ(Text(e), u"ROCKER");
  EXPECT_TRUE(e->IsUpperCase());
  EXPECT_TRUE(e->IsCaseLocked());
  EXPECT_EQ(Str(e->GetPrompt().GetBuffer()), u"192");
  EXPECT_EQ(e->GetPromptWidget()->GetParent(), e->GetPage());
  EXPECT_EQ(Str(e->GetTitleWidget()->GetText()), u"191");
  ASSERT_NE(e->GetUpArrow(), nullptr);
  ASSERT_NE(e->GetDownArrow(), nullptr);
  EXPECT_EQ(e->GetUpArrow()->GetAnimationID(), 8);
  EXPECT_EQ(e->GetDownArrow()->GetAnimationID(), 9);
  // The cells: 'W' plus a space wide, the row centred in the spacer with the
  // arrows above and below the cursor's cell.
  EXPECT_EQ(e->GetCellWidth(), 2 * screentest::kGlyphAdvance);
  EXPECT_EQ(e->GetSpacer()->GetHeight(), (8 + screentest::kFont3Height) * 2 + screentest::kFont3Height);
  Settle();
  CRect spacer;
  e->GetSpacer()->GetScreenRect(&spacer);
  const i32 rowWidth = 6 * e->GetCellWidth() - screentest::kGlyphAdvance;
  EXPECT_EQ(e->GetCellX(0), spacer.x + (spacer.w - rowWidth) / 2);
  EXPECT_EQ(e->GetRowTop(), spacer.y + screentest::kFont3Height * 3 / 2);
  CRect up;
  CRect down;
  e->GetUpArrow()->GetBounds(&up);
  e->GetDownArrow()->GetBounds(&down);
  EXPECT_EQ(up.x + up.w / 2, e->GetCellX(0) + screentest::kGlyphAdvance / 2);
  EXPECT_EQ(down.x, up.x);
  EXPECT_LT(up.y + up.h, e->GetRowTop() + 1);
  EXPECT_GE(down.y, e->GetRowTop() + screentest::kFont3Height);
  // The characters are drawn in their cells.
  EXPECT_NE(Pixel(e->GetCellX(0) + 1, e->GetRowTop() + 1), 0u);
  EXPECT_NE(Pixel(e->GetCellX(5) + 1, e->GetRowTop() + 1), 0u);
  EXPECT_EQ(Pixel(e->GetCellX(5) + screentest::kGlyphAdvance + 1, e->GetRowTop() + 1), 0u);
}

TEST_F(NameEditorTest, UpAndDownStepThroughTheAlphabet) {
  const struct {
    const char16_t* start;
    const char* keys;
    const char16_t* text;  // trimmed
    i32 cursor;
  } cases[] = {
      {u"ROCKER", "D", u"SOCKER", 0},
      {u"ZOE", "D", u"AOE", 0},            // the first cell wraps round the letters
      {u"ANN", "U", u"ZNN", 0},
      {u"AZ", "RD", u"A", 1},              // later cells pass a space after 'Z'
      {u"AZ", "RDD", u"AA", 1},
      {u"AA", "RU", u"A", 1},              // and before 'A'
      {u"AA", "RUU", u"AZ", 1},
      {u"AB", "RRR", u"AB", 3},            // right past the end appends spaces
      {u"AB", "RRRD", u"AB A", 3},
      {u"ABCDEF", "RRRRRRR", u"ABCDEF", 5},  // the cursor stops at the last cell
      {u"AB", "LLL", u"AB", 0},
      {u"", "D", u"A", 0},                 // an empty text starts with a letter
      {u"A1", "R", u"A", 1},               // a character outside the alphabet becomes a space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.keys)));
    CTextUpDownEditScreen* e = StartEditor(c.start);
    Keys(c.keys);
    EXPECT_EQ(e->GetCursor(), c.cursor);
    EXPECT_EQ(Str(e->GetText()), c.text);
    Stop();
  }
}

TEST_F(NameEditorTest, SoundsFollowTheMoves) {
  CTextUpDownEditScreen* e = StartEditor(u"AB", 3);
  Settle();
  TakeSounds();
  Keys("LRRRRD");  // left at the start and right at the end are silent
  EXPECT_EQ(e->GetCursor(), 2);
  EXPECT_EQ(TakeSounds(), "MMM");
  // The star key does not switch the locked case.
  Send(EventId_KeyReleased, KEYCODE_STAR);
  EXPECT_TRUE(e->IsUpperCase());
  Press(KEYCODE_ACTION);
  Finish();
  EXPECT_EQ(e->GetResult(), 1u);
  EXPECT_EQ(TakeSounds(), "S");
  Stop();
  e = StartEditor(u"AB", 3);
  Settle();
  Press(KEYCODE_BACK);
  Finish();
  EXPECT_EQ(e->GetResult(), 2u);
  EXPECT_EQ(TakeSounds(), "B");
}

TEST_F(NameEditorTest, TrimmingAndCopying) {
  CTextUpDownEditScreen* e = StartEditor(u"AB", 8);
  Keys("RRRRR");
  EXPECT_EQ(e->GetLength(), 6);  // "AB" and four spaces up to the cursor
  char16_t small[3];
  e->CopyText(small, 3);
  EXPECT_EQ(Str(small), u"AB");
  char16_t one[1];
  e->CopyText(one, 1);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(Str(e->GetText()), u"AB");
  EXPECT_EQ(e->GetLength(), 2);
  Stop();
  // The initial text: at most 19 characters, a number, cut to the maximum.
  auto editor = std::make_unique<CTextUpDownEditScreen>();
  editor->SetText(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  editor->SetMaxChars(30);
  EXPECT_STREQ(AssertGetLastExpression(), "maxChars < WIDGET_UPDOWNEDIT_MAX_CHARS");
  AssertReset();
  EXPECT_EQ(editor->GetMaxChars(), 19);
  editor->SetMaxChars(0);
  EXPECT_STREQ(AssertGetLastExpression(), "maxChars > 0");
  AssertReset();
  EXPECT_EQ(editor->GetMaxChars(), 1);
  editor->SetMaxChars(19);
  e = Start(std::move(editor));
  EXPECT_EQ(Text(e), u"ABCDEFGHIJKLMNOPQRS");
  Stop();
  editor = std::make_unique<CTextUpDownEditScreen>();
  editor->SetNumber(-42);
  editor->SetMaxChars(2);
  e = Start(std::move(editor));
  EXPECT_EQ(Text(e), u"-4");
}

TEST_F(NameEditorTest, TapsMoveTheCursorAndTheArrowsAreTouchAreas) {
  m_config->m_touchscreen = 1;
  CTextUpDownEditScreen* e = StartEditor(u"ABC");
  Settle();
  Send(EventId_InputRight);
  EXPECT_EQ(e->GetTouchAreaCount(), 2);
  // A tap on the arrow above the cursor steps the character back.
  CRect up;
  e->GetUpArrow()->GetBounds(&up);
  const uptr upPoint = static_cast<uptr>((up.y + up.h / 2) << 16 | (up.x + up.w / 2));
  Send(EventId_MouseButtonDown, 0, upPoint);
  Send(EventId_MouseButtonUp, 0, upPoint);
  EXPECT_EQ(Str(e->GetText()), u"AAC");
  // A tap on cell 2 moves the cursor there; a tap on the cursor's own cell
  // does not.
  const i32 y = e->GetRowTop() + 2;
  for (const i32 cell : {2, 2}) {
    const uptr point = static_cast<uptr>(y << 16 | (e->GetCellX(cell) + 2));
    Send(EventId_MouseButtonDown, 0, point);
    Send(EventId_MouseButtonUp, 0, point);
    EXPECT_EQ(e->GetCursor(), 2);
  }
  const uptr outside = static_cast<uptr>(5 << 16 | 5);
  Send(EventId_MouseButtonDown, 0, outside);
  Send(EventId_MouseButtonUp, 0, outside);
  EXPECT_EQ(e->GetCursor(), 2);
}

// ---- The registration scene ---------------------------------------------------------

class RegistrationSceneTest : public onlinetest::OnlineSceneTest {
 protected:
  CRegistrationScene* PushRegistration() { return Push(std::make_unique<CRegistrationScene>()); }
  CTextUpDownEditScreen* Editor(CRegistrationScene* scene) {
    return scene->GetStateCount() > 0 && scene->GetCurrentState() != CRegistrationScene::State_NotAccepted &&
                   scene->GetCurrentState() != CRegistrationScene::State_Registering
               ? static_cast<CTextUpDownEditScreen*>(scene->GetCurrentNode())
               : nullptr;
  }
  // Keys as the key mappings deliver them to the scene: L, R, U, D.
  void Keys(const std::string& keys) {
    for (char k : keys) {
      Send(k == 'L' ? EventId_InputLeft : k == 'R' ? EventId_InputRight : k == 'U' ? EventId_InputUp : EventId_InputDown);
    }
  }
  // The idle editor accepts (or backs out) with its softkey.
  void Answer(u32 key) {
    for (int i = 0; i < 20; ++i) NetFrame();
    Press(key);
  }
  std::u16string Name() { return Str(m_board->GetPlayerName()); }
  // The identity scores.dat holds.
  u32 SavedUserId() {
    const Bytes file = ReadFile("scores.dat");
    return file.size() >= 4 ? static_cast<u32>(file[0] | file[1] << 8 | file[2] << 16 | file[3] << 24) : 0;
  }
};

// A first registration: the editor offers "ROCKER", the typed name is sent
// with the registration request, and the server's user id is stored.
TEST_F(RegistrationSceneTest, AFirstRegistrationPostsTheTypedName) {
  GameServer server(true, [](const Exchange&) { return ReplyWith('T', Be32(42)); }, 1);
  m_net->SetServerAddress(server.Url().c_str());
  CRegistrationScene* scene = PushRegistration();
  EXPECT_EQ(scene->GetCurrentState(), u32{CRegistrationScene::State_EditNew});
  CTextUpDownEditScreen* e = Editor(scene);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Str(e->GetText()), u"ROCKER");
  EXPECT_EQ(e->GetMaxChars(), 6);
  EXPECT_EQ(Str(e->GetPrompt().GetBuffer()), u"192");
  EXPECT_TRUE(e->GetSoftkeyWidget()->HasActionKey());
  Keys("DRRRRRRU");  // "SOCKER", then back one letter in the last cell
  EXPECT_EQ(e->GetCursor(), 5);
  Answer(KEYCODE_SOFT2);
  ASSERT_TRUE(FramesUntil([&] { return scene->GetCurrentState() == CRegistrationScene::State_Registering; }));
  EXPECT_TRUE(m_board->RegistrationAttempted());
  EXPECT_EQ(CPlayerStats::GetInstance()->m_registrationReturn, 1);
  ASSERT_TRUE(UntilResult());
  EXPECT_EQ(scene->GetResult(), 1u);
  EXPECT_EQ(Name(), u"SOCKEQ");
  EXPECT_EQ(m_board->GetUserId(), 42u);
  EXPECT_EQ(SavedUserId(), 42u);
  server.Join();
  // The request: the user id field (the unregistered -1) and the name.
  ASSERT_EQ(server.RequestCount(), 1u);
  const Exchange sent = server.Requests()[0];
  EXPECT_EQ(sent.type, 'T');
  EXPECT_EQ(sent.body, Concat({{0, 18, 6, 0, 0xFF, 0xFF, 0xFF, 0xFF, 10, 1, 0, 6}, {'S', 'O', 'C', 'K', 'E', 'Q'}}));
}

// A registered player renames locally: no request, the name is saved.
TEST_F(RegistrationSceneTest, ARegisteredPlayerRenamesLocally) {
  const struct {
    u32 key;
    u32 result;
  } cases[] = {{KEYCODE_SOFT2, 1}, {KEYCODE_BACK, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    m_board->SetUserId(7);
    m_board->SetPlayerName(u"ANN");
    CRegistrationScene* scene = PushRegistration();
    EXPECT_EQ(scene->GetCurrentState(), u32{CRegistrationScene::State_EditRegistered});
    CTextUpDownEditScreen* e = Editor(scene);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Str(e->GetPrompt().GetBuffer()), u"195");
    EXPECT_EQ(Str(e->GetText()), u"ANN");
    Keys("RRRD");
    Answer(c.key);
    ASSERT_TRUE(UntilResult());
    EXPECT_EQ(scene->GetResult(), c.result);
    EXPECT_EQ(Name(), u"ANNA");
    EXPECT_EQ(SavedUserId(), 7u);
    EXPECT_EQ(m_net->GetLastBody(), nullptr);
    Stop();
  }
}

// Backing out of the editor keeps the typed name; nothing is sent.
TEST_F(RegistrationSceneTest, BackingOutOfTheEditorKeepsTheTypedName) {
  CRegistrationScene* scene = PushRegistration();
  Keys("D");
  Answer(KEYCODE_BACK);
  ASSERT_TRUE(UntilResult());
  EXPECT_EQ(scene->GetResult(), 2u);
  EXPECT_EQ(Name(), u"SOCKER");
  EXPECT_EQ(SavedUserId(), IPlayerIdentity::kUnregistered);
  EXPECT_EQ(m_net->GetLastBody(), nullptr);
  EXPECT_FALSE(m_board->RegistrationAttempted());
}

// A name the server refuses brings the editor back with the refusal's
// prompt; a scene entered after a refusal starts there too.
TEST_F(RegistrationSceneTest, ARefusedNameIsAskedForAgain) {
  GameServer server(true, [](const Exchange&) { return ReplyWith(252, {}); }, 1);
  m_net->SetServerAddress(server.Url().c_str());
  CRegistrationScene* scene = PushRegistration();
  Answer(KEYCODE_SOFT2);
  ASSERT_TRUE(FramesUntil([&] { return scene->GetCurrentState() == CRegistrationScene::State_EditNewRefused; }));
  EXPECT_EQ(scene->GetStateCount(), 1);
  EXPECT_FALSE(m_board->IsRegistrationFailed());
  CTextUpDownEditScreen* e = Editor(scene);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Str(e->GetPrompt().GetBuffer()), u"193");
  EXPECT_EQ(Str(e->GetText()), u"ROCKER");
  EXPECT_EQ(scene->GetResult(), 0u);
  Stop();
  server.Join();

  const struct {
    u32 userId;
    u32 state;
  } cases[] = {{IPlayerIdentity::kUnregistered, CRegistrationScene::State_EditNewRefused},
               {9, CRegistrationScene::State_EditRegisteredRefused}};
  for (const auto& c : cases) {
    m_board->SetUserId(c.userId);
    m_board->SetRegistrationFailed(true);
    scene = PushRegistration();
    EXPECT_EQ(scene->GetCurrentState(), c.state);
    EXPECT_EQ(Str(Editor(scene)->GetPrompt().GetBuffer()), u"193");
    EXPECT_FALSE(m_board->IsRegistrationFailed());
    Stop();
  }
}

// A request that fails ends the scene with 2 once its message is closed;
// the typed name stays the local one.
TEST_F(RegistrationSceneTest, AFailedRequestEndsTheScene) {
  GameServer server(true, [](const Exchange&) { return ReplyWith(240, {}); }, 1);
  m_net->SetServerAddress(server.Url().c_str());
  CRegistrationScene* scene = PushRegistration();
  Keys("U");
  Answer(KEYCODE_SOFT2);
  ASSERT_TRUE(FramesUntil([&] {
    const CNetProgressScene* progress = static_cast<const CNetProgressScene*>(
        scene->GetStateNode(CRegistrationScene::State_Registering));
    return progress != nullptr && progress->GetCurrentState() == CNetProgressScene::State_RequestFailed;
  }));
  Press(KEYCODE_BACK);
  ASSERT_TRUE(UntilResult());
  EXPECT_EQ(scene->GetResult(), 2u);
  EXPECT_EQ(Name(), u"QOCKER");
  EXPECT_EQ(m_board->GetUserId(), IPlayerIdentity::kUnregistered);
  server.Join();
}

// Backing out of the request forgets the identity, keeps the typed name
// and starts over with a fresh editor.
TEST_F(RegistrationSceneTest, BackingOutOfTheRequestStartsOver) {
  GameServer server(true, [](const Exchange&) { return HoldOn(); }, 1);
  m_net->SetServerAddress(server.Url().c_str());
  CRegistrationScene* scene = PushRegistration();
  Keys("DD");
  Answer(KEYCODE_SOFT2);
  CWNet* net = static_cast<CWNet*>(CSingleton::Find(ClassId_CWNet));
  ASSERT_TRUE(FramesUntil(
      [&] { return server.RequestCount() == 1 && net->GetProgress(nullptr) == WNetPhase_Receiving; }, 0));
  Press(KEYCODE_BACK);
  ASSERT_TRUE(FramesUntil([&] { return scene->GetCurrentState() == CRegistrationScene::State_EditNew; }));
  EXPECT_EQ(scene->GetStateCount(), 1);
  EXPECT_EQ(scene->GetResult(), 0u);
  EXPECT_EQ(Name(), u"TOCKER");
  EXPECT_EQ(m_board->GetUserId(), IPlayerIdentity::kUnregistered);
  EXPECT_EQ(Str(Editor(scene)->GetText()), u"TOCKER");
  EXPECT_TRUE(m_net->IsReady());
  server.Join();
}

}  // namespace
