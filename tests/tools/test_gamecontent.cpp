// The game's generated content: gamecontent writes its files and manifest,
// bigpack's manifest reader packs them, and the engine opens the archive and
// fetches every resource the manifest lists as the kind it must be; the font
// manager builds all five fonts from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "BigPack.h"
#include "CAppProperties.h"
#include "CArrayInputStream.h"
#include "CBinary.h"
#include "CApp.h"
#include "CAppExecutor.h"
#include "CExecutableRegistry.h"
#include "CFontMgr.h"
#include "CGameConfig.h"
#include "CGraphicFont.h"
#include "CGraphics2d_Lite.h"
#include "CGraphics_Memory.h"
#include "CKeyInputMapping.h"
#include "CMedia.h"
#include "CRegistryElement.h"
#include "CRenderSurface.h"
#include "CResource.h"
#include "CResBank.h"
#include "CResourceAggregate.h"
#include "CResourceBinary.h"
#include "CResourceDIB.h"
#include "CResourceKeyList.h"
#include "CResourceKeyset.h"
#include "CResourceManager.h"
#include "CResourceMedia.h"
#include "CResourceRenderSurface.h"
#include "CResourceShader.h"
#include "CResourceStrWChar.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "CStrWChar.h"
#include "DataTestSupport.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameContent.h"
#include "GameKeyMappings.h"
#include "GameSprites.h"
#include "GameText.h"
#include "GeneratedContent.h"
#include "GraphicsResourceKinds.h"
#include "KeyTranslate.h"
#include "Movie.h"
#include "PlaythroughScript.h"
#include "SG_Home.h"
#include "SG_Presenter.h"
#include "SystemHandles.h"

namespace {

using gamecontent::Kind;
using gamecontent::kTextBase;

class GameContentTest : public datatest::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    m_graphics = std::make_unique<CGraphics_Memory>(240, 320);
    ASSERT_TRUE(m_graphics->Init(nullptr));
    ASSERT_TRUE(RegisterGraphicsResourceKinds());
    ASSERT_TRUE(RegisterMediaResourceKind());
    ASSERT_TRUE(RegisterShaderResourceKind());
    // The files go through the manifest exactly as the build packs them.
    const std::string dir = (m_dir / "content").string();
    std::filesystem::create_directory(dir);
    std::string error;
    bigpack::Archive archive;
    ASSERT_TRUE(PackGeneratedContent(dir, "", &archive, &error)) << error;
    ASSERT_TRUE(StartArchive(archive));
  }
  void TearDown() override {
    // Nothing of the content trips an engine assertion.
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
    if (CFontMgr* fonts = CFontMgr::GetInstance()) delete fonts;
    delete SG_Home::GetInstance();
    if (m_g2d != nullptr) m_g2d->Shutdown();
    m_g2d.reset();
    StopArchive();
    UnregisterShaderResourceKind();
    UnregisterMediaResourceKind();
    UnregisterGraphicsResourceKinds();
    m_graphics.reset();
    DataFolderTest::TearDown();
  }

  // The 2-D renderer the sprite engine decodes its pictures with.
  void StartRenderer() {
    m_g2d = std::make_unique<CGraphics2d_Lite>();
    ASSERT_TRUE(m_g2d->Init());
  }

  std::unique_ptr<CGraphics_Memory> m_graphics;
  std::unique_ptr<CGraphics2d_Lite> m_g2d;
};

// The resource kind each entry must become, and that it holds something.
struct KindCheck {
  u32 classId;
  bool (*holds)(CResource*);
};

bool HoldsText(CResource* r) { return static_cast<CStrWChar*>(r->GetObject())->GetLength() > 0; }
bool HoldsBytes(CResource* r) { return static_cast<CBinary*>(r->GetObject())->GetSize() > 0; }
bool HoldsKeys(CResource* r) { return static_cast<CResourceKeyList*>(r->GetObject())->GetCount() > 0; }
bool HoldsObject(CResource* r) { return r->GetObject() != nullptr; }

KindCheck CheckFor(Kind kind) {
  switch (kind) {
    case Kind::Text: return {ClassId_CResourceStrWChar, &HoldsText};
    case Kind::Binary:
    case Kind::Movie:
    case Kind::SpriteData: return {ClassId_CResourceBinary, &HoldsBytes};
    case Kind::Pixels: return {ClassId_CResourceDIB, &HoldsObject};
    case Kind::Surface: return {ClassId_CResourceRenderSurface, &HoldsObject};
    case Kind::Sound: return {ClassId_CResourceMedia, &HoldsBytes};
    case Kind::Shader: return {ClassId_CResourceShader, &HoldsObject};
    case Kind::Keyset: return {ClassId_CResourceKeyset, &HoldsKeys};
    case Kind::TextBundle: return {ClassId_CResourceAggregate, &HoldsObject};
    case Kind::Metadata: break;
  }
  return {0, nullptr};
}

TEST_F(GameContentTest, EveryListedResourceLoadsAsItsKind) {
  ASSERT_EQ(m_manager->GetLocaleCount(), 1u);
  EXPECT_STREQ(m_manager->GetLocaleName(0), "en");
  u32 checked = 0;
  for (const gamecontent::Entry& e : GeneratedContent().entries) {
    if (e.kind == Kind::Metadata) continue;
    const KindCheck check = CheckFor(e.kind);
    SCOPED_TRACE(testing::Message() << "resource 0x" << std::hex << e.id);
    CResource* r = nullptr;
    m_manager->GetResourceByHandle(e.id, &r);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetClassId(), check.classId);
    if (r->GetClassId() == check.classId) {
      EXPECT_NE(r->GetObject(), nullptr);
      if (r->GetObject() != nullptr) {
        EXPECT_TRUE(check.holds(r));
      }
    }
    m_manager->ReleaseResourceByHandle(e.id);
    ++checked;
  }
  EXPECT_EQ(checked + 1, GeneratedContent().entries.size());  // all but the metadata
}

// Resources the game fetches by fixed id: each must be listed as its kind.
TEST_F(GameContentTest, TheGamesFixedIdsArePresent) {
  struct Row {
    u32 id;
    Kind kind;
  };
  std::vector<Row> rows = {
      {0x09000254, Kind::Sound},  {0x09000274, Kind::Sound},   {0x090002A8, Kind::Sound},
      {0x090002C4, Kind::Sound},  {0x090002C7, Kind::Sound},   {0x09000271, Kind::Sound},
      {0x03000256, Kind::Binary}, {0x0000024B, Kind::Surface}, {0x03000262, Kind::Binary},
      {0x000002C8, Kind::Surface}, {0x21FF0167, Kind::Text},   {0x21FF0168, Kind::Text},
      {0x05000240, Kind::Keyset}, {0x05000246, Kind::Keyset},  {0x0300028A, Kind::Binary},
      {614, Kind::Surface},       {693, Kind::Surface},        {710, Kind::Surface},
  };
  for (u32 id = 0x03000100; id <= 0x03000108; ++id) rows.push_back({id, Kind::Movie});
#ifdef SV_SHADER_RECORD_DIR
  for (u32 id : {0x0300026Eu, 0x0300025Cu, 0x0300028Bu}) rows.push_back({id, Kind::Shader});
  for (u32 id : {0x0300025Au, 0x030002A6u, 0x030002D7u, 0x0300027Cu, 0x03000295u, 0x030002D0u}) {
    rows.push_back({id, Kind::Binary});
  }
#endif
  for (const Row& row : rows) {
    bool found = false;
    for (const gamecontent::Entry& e : GeneratedContent().entries) found = found || (e.id == row.id && e.kind == row.kind);
    EXPECT_TRUE(found) << "resource 0x" << std::hex << row.id;
  }
}

// The start-up loading screen's bank loads every resource it lists.
TEST_F(GameContentTest, TheFrontEndResourceBankLoadsCompletely) {
  CResBank bank;
  bank.Load(gamecontent::kResBankKeyset);
  for (int updates = 0; bank.GetState() == 1; ++updates) {
    ASSERT_LT(updates, 100);
    bank.Update();
  }
  EXPECT_EQ(bank.GetState(), 3u);
  EXPECT_EQ(bank.GetLoaded(), bank.GetCount());
  EXPECT_GT(bank.GetCount(), 10u);
  bank.Unload();
}

// Texts reach the game exactly as written, also where the manifest needs
// escapes (blanks at either end, line breaks, placeholders).
TEST_F(GameContentTest, TextsKeepBlanksBreaksAndPlaceholders) {
  struct Row {
    u32 id;
    const char16_t* text;
  };
  const Row rows[] = {
      {0x21FF0167, u"Yes"},
      {0x21FF01AA, u" Note Streak!"},
      {0x21FF01DF, u"Notes hit: "},
      {0x21FF0154, u"\n\nA rhythm game."},
      {0x21FF01E3, u"%i%% (%i/%i)"},
  };
  for (const Row& row : rows) {
    CResource* r = nullptr;
    m_manager->GetResourceByHandle(row.id, &r);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetClassId(), ClassId_CResourceStrWChar);
    EXPECT_EQ(std::u16string(static_cast<CStrWChar*>(r->GetObject())->GetBuffer()), std::u16string(row.text));
    m_manager->ReleaseResourceByHandle(row.id);
  }
}

// What the game makes of its texts where a setting decides: the softkeys as
// they come, swapped (Vex-Softkey-Reverse), not shown (Vex-Softkey-Disable),
// or touch play (Vex-Touchscreen).
enum class Setting { Default, Reversed, NoSoftkeys, Touch };
// Where a text is read: in play the game screen has the game set and the
// menu-softkey pair installed, in menus the menu set and that pair.
enum class Where { Menu, Play };

class KeyTextTest : public GameContentTest {
 protected:
  void Apply(Setting setting) {
    delete CAppProperties::GetInstance();
    CAppProperties* props = CAppProperties::GetInstance();
    if (setting == Setting::Reversed) props->Add("Vex-Softkey-Reverse", "true");
    if (setting == Setting::NoSoftkeys) props->Add("Vex-Softkey-Disable", "true");
    m_config.m_touchscreen = setting == Setting::Touch ? 1 : 0;
  }
  // Whether a mapping of the key code fires the action where the text is
  // read, with the current setting.
  bool Fires(Where where, u16 keyCode, u32 action) {
    EXPECT_TRUE(SetMenuSoftkeyMappings());
    EXPECT_TRUE(where == Where::Play ? SetGameKeyMappings() : SetMenuKeyMappings());
    bool found = false;
    for (u32 group : {Handle_MenuInput, Handle_GameInput}) {
      CRegistryElement* e = nullptr;
      if (!CApp::GetExecutor()->GetRegistry()->Query(0, group, &e)) continue;
      for (CRegistryElement* m = static_cast<CRegistry*>(e->GetObject())->GetHead(); m != nullptr; m = m->GetNext()) {
        if (m->GetClassKey() != ClassId_CKeyInputMapping) continue;
        const auto* mapping = static_cast<const CKeyInputMapping*>(m->GetObject());
        found = found || (mapping->GetKeyCode() == keyCode && mapping->GetAction() == action);
      }
    }
    ClearMenuSoftkeyMappings();
    ClearMenuKeyMappings();
    ClearGameKeyMappings();
    return found;
  }
  static std::u16string Text(u32 id) {
    CStrWChar text;
    LoadStringResource(text, id);
    return text.GetBuffer() != nullptr ? std::u16string(text.GetBuffer()) : u"";
  }

  CGameConfig m_config;
};

// Key names in the texts: the desktop keys (Enter, Escape, Backspace, the
// arrows, F1..F12), the softkeys (with their side when the text gives it)
// and the digits standing alone (not the 5 of the game's name).
std::vector<std::u16string> KeyWords(std::u16string text) {
  for (size_t at; (at = text.find(u"Strumvale 5")) != std::u16string::npos;) text.erase(at, 11);
  static const std::u16string kNames[] = {u"Enter", u"Escape", u"Backspace", u"Up",     u"Down",
                                          u"Left",  u"Right",  u"Back",      u"Select", u"softkey"};
  const auto letterOrDigit = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'%';
  };
  std::vector<std::u16string> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i > 0 && letterOrDigit(text[i - 1])) continue;
    size_t end = i;
    while (end < text.size() && letterOrDigit(text[end])) ++end;
    const std::u16string word = text.substr(i, end - i);
    const bool digit = word.size() == 1 && word[0] >= u'0' && word[0] <= u'9';
    const bool function = word.size() >= 2 && word[0] == u'F' && word.substr(1).find_first_not_of(u"0123456789") == std::u16string::npos;
    const auto after = [&](const std::u16string& side) {
      return i >= side.size() + 1 && text.compare(i - side.size() - 1, side.size() + 1, side + u" ") == 0;
    };
    if (word == u"softkey" && (after(u"left") || after(u"right"))) {
      found.push_back(after(u"left") ? u"left softkey" : u"right softkey");
    } else if (digit || function || std::find(std::begin(kNames), std::end(kNames), word) != std::end(kNames)) {
      found.push_back(word);
    }
  }
  return found;
}

// Every text that names a key names one that does it on the desktop (the
// keys of README.md: arrows or 2/4/6/8 and Enter or 5 in menus, Escape or
// Backspace back, F1 and F2 the softkeys, 1/2/3 the lanes, Enter star power,
// Escape pause): each key's virtual key goes through the device's key
// translation to its key code, and the key mappings installed where the
// text is read must turn that code into the text's action. The texts come
// from the generated archive as the game shows them (with the parts the
// instruction texts take in the setting given). Lanes 0, 1 and 2 are keys
// 1/4, 2/5 and 3/6; the four-lane bar is 7, 8, 9 or 0.
TEST_F(KeyTextTest, EveryTextThatNamesAKeyNamesOneThatDoesIt) {
  struct Key {
    u32 vk;
    u32 action;
  };
  struct Row {
    u32 shown;  // the text id the game shows
    u32 text;   // the text (the shown one, or a part of it) that names the key
    Setting setting;
    Where where;
    const char16_t* named;
    std::vector<Key> keys;
  };
  const std::vector<Key> lanes123 = {{'1', EventId_Key1Down}, {'2', EventId_Key2Down}, {'3', EventId_Key3Down}};
  const std::vector<Key> lanes456 = {{'4', EventId_Key4Down}, {'5', EventId_Key5Down}, {'6', EventId_Key6Down}};
  const std::vector<Key> bar = {
      {'7', EventId_Key7Down}, {'8', EventId_Key8Down}, {'9', EventId_Key9Down}, {'0', EventId_Key0Down}};
  const std::vector<Key> starPower = {{VK_RETURN, EventId_StarPower}};
  const std::vector<Key> pause = {{VK_ESCAPE, EventId_GameBack}};
  const u32 help = 0x116;
  const std::vector<Row> rows = {
      // The instructions page in each setting, with its parts.
      {help, 0x121, Setting::Default, Where::Play, u"1, 2 and 3", lanes123},
      {help, 0x121, Setting::Default, Where::Play, u"4, 5 and 6", lanes456},
      {help, 0x122, Setting::Default, Where::Play, u"7, 8, 9 or 0", bar},
      {help, 0x123, Setting::Default, Where::Play, u"Enter", starPower},
      {help, 0x124, Setting::Default, Where::Play, u"Escape", pause},
      {help, 0x124, Setting::Default, Where::Play, u"left softkey (F1)", {{VK_F1, EventId_GameBack}}},
      {help, 0x125, Setting::Reversed, Where::Play, u"Escape", pause},
      {help, 0x125, Setting::Reversed, Where::Play, u"right softkey (F2)", {{VK_F2, EventId_GameBack}}},
      {help, 0x126, Setting::NoSoftkeys, Where::Play, u"Escape or Backspace",
       {{VK_ESCAPE, EventId_GameBack}, {VK_BACK, EventId_GameBack}}},
      // The Back label stands over the left softkey in touch play.
      {help, 0x12A, Setting::Touch, Where::Play, u"Back softkey", {{VK_F1, EventId_GameBack}}},
      // Over the highway when star power is ready; the song's loading screen.
      {0x1AD, 0x1AD, Setting::Default, Where::Play, u"Enter", starPower},
      {0x15C, 0x15C, Setting::Default, Where::Menu, u"5", {{'5', EventId_InputAction}}},
      // The loading hints with the notes part and the bar part.
      {0x1FB, 0x210, Setting::Default, Where::Play, u"1, 2 and 3", lanes123},
      {0x209, 0x210, Setting::Default, Where::Play, u"1, 2 and 3", lanes123},
      {0x20C, 0x210, Setting::Default, Where::Play, u"1, 2 and 3", lanes123},
      {0x1FC, 0x211, Setting::Default, Where::Play, u"7, 8, 9 or 0", bar},
      {0x20A, 0x211, Setting::Default, Where::Play, u"7, 8, 9 or 0", bar},
      {0x20D, 0x211, Setting::Default, Where::Play, u"7, 8, 9 or 0", bar},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "text 0x" << std::hex << row.text << " shown in 0x" << row.shown << std::dec
                                    << ", setting " << static_cast<int>(row.setting));
    Apply(row.setting);
    CStrWChar shown;
    m_config.GetInstructionText(shown, kTextBase + row.shown);
    ASSERT_NE(shown.GetBuffer(), nullptr);
    const std::u16string text = Text(kTextBase + row.text);
    EXPECT_NE(std::u16string(shown.GetBuffer()).find(text), std::u16string::npos) << "not shown in this setting";
    EXPECT_NE(text.find(row.named), std::u16string::npos) << "does not name the key";
    for (const Key& key : row.keys) {
      const u16 code = TranslateKey(key.vk, &m_config);
      EXPECT_NE(code, KEYCODE_NONE) << "virtual key " << key.vk;
      EXPECT_TRUE(Fires(row.where, code, key.action)) << "virtual key " << key.vk << " (key code " << code << ")";
    }
  }

  // Every key named in any text of the archive is one of the rows' named
  // keys of that text. These use the words for other things: the volume
  // levels, the orientation choices and the name editor's title.
  const u32 notKeys[] = {0x136, 0x137, 0x138, 0x139, 0x146, 0x147, 0x148, 0x15A};
  u32 texts = 0;
  for (const gamecontent::Entry& e : GeneratedContent().entries) {
    if (e.kind != Kind::Text || std::find(std::begin(notKeys), std::end(notKeys), e.id - kTextBase) != std::end(notKeys)) {
      continue;
    }
    ++texts;
    const std::u16string text = Text(e.id);
    for (const std::u16string& word : KeyWords(text)) {
      bool covered = false;
      for (const Row& row : rows) {
        if (kTextBase + row.text != e.id) continue;
        const std::vector<std::u16string> named = KeyWords(row.named);
        covered = covered || std::find(named.begin(), named.end(), word) != named.end();
      }
      EXPECT_TRUE(covered) << "text 0x" << std::hex << e.id << " names \"" << std::string(word.begin(), word.end())
                           << "\" with no row for it";
    }
  }
  EXPECT_GT(texts, 200u);
}

// A question says what its yes does: Delete Downloads and Reset All delete
// every downloaded song, the demo song too (no song can be played until it
// is back); Reset All also erases the scores, achievements, unlocks, the
// player name and the chosen looks, and keeps the sound settings.
TEST_F(KeyTextTest, TheDeleteAndResetQuestionsSayWhatYesDoes) {
  const struct {
    u32 id;
    std::vector<std::u16string> says;
  } rows[] = {
      {0x14C, {u"every downloaded song", u"demo song"}},
      {0x150,
       {u"every score", u"achievement", u"unlocked item", u"player name", u"look", u"every downloaded song",
        u"demo song", u"volume and vibration settings stay"}},
  };
  for (const auto& row : rows) {
    const std::u16string text = Text(kTextBase + row.id);
    for (const std::u16string& phrase : row.says) {
      EXPECT_NE(text.find(phrase), std::u16string::npos)
          << "text 0x" << std::hex << row.id << " does not say \"" << std::string(phrase.begin(), phrase.end()) << "\"";
    }
  }
}

TEST_F(GameContentTest, TheFontManagerBuildsAllFiveFonts) {
  struct Row {
    i32 index;
    i32 advance;  // of a letter: the 5x7 glyph at the font's scale, plus a gap
    i32 height;
  };
  const Row rows[] = {{0, 12, 19}, {1, 12, 19}, {2, 12, 19}, {3, 6, 10}, {4, 6, 10}};
  CFontMgr* fonts = CFontMgr::GetInstance();
  ASSERT_NE(fonts, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    CGraphicFont* font = fonts->GetFont(row.index);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetCharAdvance(u'A'), row.advance);
    EXPECT_EQ(font->GetHeight(), row.height);
    for (char16_t c = u'!'; c <= u'~'; ++c) EXPECT_NE(font->FindChar(c), nullptr) << static_cast<int>(c);
    EXPECT_NE(font->FindControlChar(u' '), nullptr);
    // Six letters and a blank of two thirds of a letter.
    EXPECT_EQ(font->MeasureText(u"Play it", -1, -1, nullptr), 6 * row.advance + 4 * row.advance / 6);
  }
}

// Every (archetype, character) pair the game queues loads, and every
// animation the game plays on it makes a viable presenter.
TEST_F(GameContentTest, TheSpriteEngineLoadsEveryPairAndAnimationTheGameUses) {
  StartRenderer();
  struct Row {
    i32 archetype;
    i32 characters;
    std::vector<i32> animations;
  };
  const std::vector<Row> rows = {
      {0, 4, {0, 1, 2, 3, 4}},
      {1, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {2, 11, {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14}},
      {3, 1, {7, 8, 9, 10, 11, 12, 15, 17, 18, 19, 21, 22, 23, 28, 29, 30, 31, 32, 33, 34, 35, 36}},
      {4, 1, {0, 1, 2, 3, 4, 5, 6}},
      {5, 1, {0, 1}},
      {6, 1, {0}},
      {7, 3, {0}},
      {8, 1, {0}},
      {9, 1, {0}},
      {10, 1, {0, 1}},
      {11, 4, {0, 1, 2}},
      {12, 4, {0, 1, 2}},
      {13, 4, {0, 1, 2}},
      {14, 4, {0, 1, 2}},
      {15, 1, {0}},
      {16, 1, {0}},
      {17, 1, {0}},
  };
  SG_Home* home = SG_Home::GetInstance();
  ASSERT_NE(home, nullptr);
  home->Init();
  for (const Row& row : rows) {
    for (i32 c = 0; c < row.characters; ++c) home->QueueLoad(row.archetype, c);
  }
  bool ok = true;
  for (int slices = 0; home->ProcessQueue(25, &ok); ++slices) ASSERT_LT(slices, 1000);
  EXPECT_TRUE(ok);
  for (const Row& row : rows) {
    for (i32 c = 0; c < row.characters; ++c) {
      SG_Presenter presenter(row.archetype, c);
      for (i32 animation : row.animations) {
        presenter.SetAnimation(animation, true, 0);
        EXPECT_TRUE(presenter.IsViable()) << row.archetype << "/" << c << " animation " << animation;
      }
    }
  }
  // Note heads shrink with distance (the frame of animation 0 is the size);
  // the progress bar reaches leftwards from its position.
  SG_Presenter note(0, 0);
  note.SetAnimation(0, false, 0);
  i16 previous = 0x7FFF;
  for (u32 frame = 0; frame < 4; ++frame) {
    note.SetFrame(frame);
    CRect bounds;
    note.GetBounds(&bounds);
    EXPECT_LT(bounds.w, previous) << frame;
    previous = bounds.w;
  }
  SG_Presenter bar(5, 0);
  bar.SetAnimation(1, false, 0);
  CRect fill;
  bar.GetBounds(&fill);
  EXPECT_EQ(fill.x + fill.w, 0);
  EXPECT_GE(fill.w, 320);
}

// Lane 3's button stands at the strike line in every game: animation 7,
// rested as the game rests it at each song start. Three-lane play never
// presses it; four-lane play advances it at every update and each press
// plays it forwards. Until a press, every frame the player sees is the same
// thin strike line under the three lane buttons; a press flashes the
// four-lane bar and leaves the strike line again.
TEST_F(GameContentTest, LaneThreesButtonRestsOnAStrikeLineAndFlashesTheBarOnAPress) {
  StartRenderer();
  SG_Home* home = SG_Home::GetInstance();
  ASSERT_NE(home, nullptr);
  home->Init();
  for (i32 c = 0; c < 3; ++c) home->QueueLoad(1, c);
  bool ok = true;
  for (int slices = 0; home->ProcessQueue(25, &ok); ++slices) ASSERT_LT(slices, 1000);
  ASSERT_TRUE(ok);
  // Lanes 0..2 show characters 2, 1, 0 and lane 3 character 2, at the lanes'
  // points of a 240 x 320 screen (lane 3 at lane 1's).
  constexpr i32 kStrikeY = 280;
  const i32 laneX[3] = {61, 120, 179};
  SG_Presenter buttons[3] = {SG_Presenter(1, 2), SG_Presenter(1, 1), SG_Presenter(1, 0)};
  for (u32 lane = 0; lane < 3; ++lane) {
    buttons[lane].SetAnimation(0, false, 0);
    buttons[lane].SetPosition(static_cast<i16>(laneX[lane]), kStrikeY);
  }
  SG_Presenter fourth(1, 2);
  gamesprites::RestPressButton(&fourth, 7);
  fourth.SetPosition(120, kStrikeY);

  // The band of rows 264..295 as the highway draws it: lanes 3 down to 0.
  constexpr i32 kTop = 264;
  constexpr i32 kRows = 32;
  const auto band = [&] {
    m_graphics->SetClearColor(0u);
    m_graphics->Clear(GraphicsClear_Color);
    m_g2d->BeginRendering();
    fourth.DrawAtPosition();
    for (i32 lane = 2; lane >= 0; --lane) buttons[lane].DrawAtPosition();
    m_g2d->EndRendering();
    std::vector<u16> pixels;
    CRenderSurface* target = m_graphics->GetTargetSurface();
    void* bits = nullptr;
    i32 pitch = 0;
    if (!target->Lock(&bits, &pitch, 0, nullptr)) return pixels;
    for (i32 y = kTop; y < kTop + kRows; ++y) {
      for (i32 x = 0; x < 240; ++x) {
        u16 v = 0;
        std::memcpy(&v, static_cast<u8*>(bits) + static_cast<i64>(y) * pitch + x * 2, 2);
        pixels.push_back(v);
      }
    }
    target->Unlock();
    return pixels;
  };
  // The rows of a column that show anything.
  const auto lit = [](const std::vector<u16>& pixels, i32 x) {
    std::vector<i32> rows;
    for (i32 y = 0; y < kRows; ++y) {
      if (pixels[static_cast<size_t>(y * 240 + x)] != 0) rows.push_back(kTop + y);
    }
    return rows;
  };

  // Three-lane play: between the buttons one or two rows on the strike line,
  // nothing beside the outer buttons.
  const std::vector<u16> rest = band();
  ASSERT_EQ(rest.size(), static_cast<size_t>(kRows * 240));
  for (i32 x : {90, 150}) {
    const std::vector<i32> rows = lit(rest, x);
    EXPECT_GE(rows.size(), 1u) << x;
    EXPECT_LE(rows.size(), 2u) << x;
    for (i32 y : rows) EXPECT_LE(std::abs(y - kStrikeY), 1) << x;
  }
  EXPECT_TRUE(lit(rest, 40).empty());
  EXPECT_TRUE(lit(rest, 200).empty());
  // Four-lane play from the song's start, frame by frame (10 ms): no flash
  // without a press.
  for (i32 ms = 10; ms <= 1000; ms += 10) {
    fourth.Update(10);
    ASSERT_EQ(band(), rest) << ms << " ms after the song's start";
  }
  // A press: the bar lights across the highway, eight rows or so, for a
  // good part of the animation; every other frame is the strike line.
  fourth.PlayAnimationLoop(7, false);
  i32 flashMs = 0;
  for (i32 ms = 10; ms <= 1000; ms += 10) {
    fourth.Update(10);
    const std::vector<u16> seen = band();
    if (lit(seen, 90).size() >= 6 && lit(seen, 150).size() >= 6) {
      flashMs += 10;
    } else {
      EXPECT_EQ(seen, rest) << ms << " ms after the press";
    }
  }
  EXPECT_GE(flashMs, 100);
  EXPECT_EQ(band(), rest);
}

// The layout movies hold the anchors their screens read; all of them show
// in the idle chapter but the picture menu's incoming item, which shows only
// while the menu moves.
TEST_F(GameContentTest, LayoutMoviesHaveTheirAnchorsAndChapters) {
  struct Row {
    u32 id;
    u32 anchors;
  };
  const Row rows[] = {{0x03000100, 2}, {0x03000101, 3},  {0x03000102, 4}, {0x03000103, 2}, {0x03000104, 5},
                      {0x03000105, 6}, {0x03000106, 14}, {0x03000107, 10}, {0x03000108, 7}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "movie 0x" << std::hex << row.id);
    Movie movie;
    ASSERT_TRUE(movie.Load(row.id));
    movie.SetPosition(120, 160);
    movie.Prepare();
    ASSERT_EQ(movie.GetAnchorCount(), row.anchors);
    ASSERT_NE(movie.GetChapterSet(), nullptr);
    movie.PlayChapter(1, false);
    for (u32 i = 0; i < row.anchors; ++i) {
      EXPECT_EQ(movie.IsAnchorVisible(i), !(row.id == 0x03000108 && i == 4)) << "anchor " << i;
    }
  }
  // The menu's frame stands clear of the title bar (12 below it, room for
  // the up arrow) and of the softkeys.
  Movie menu;
  ASSERT_TRUE(menu.Load(0x03000101));
  menu.SetPosition(120, 160);
  menu.PlayChapter(1, false);
  CRect frame;
  ASSERT_TRUE(menu.GetAnchorRect(0, &frame));
  EXPECT_EQ(frame.x, 6);
  EXPECT_EQ(frame.y, 36);
  EXPECT_EQ(frame.w, 228);
  EXPECT_EQ(frame.h, 240);
  // Half-way through the move to the next item, both items are on screen.
  Movie pictures;
  ASSERT_TRUE(pictures.Load(0x03000108));
  pictures.SetPosition(120, 160);
  pictures.PlayChapter(4, false);
  pictures.Update(150);
  CRect leaving, incoming;
  ASSERT_TRUE(pictures.GetAnchorRect(0, &leaving));
  ASSERT_TRUE(pictures.GetAnchorRect(4, &incoming));
  EXPECT_LT(leaving.x, 60);
  EXPECT_GT(incoming.x, 60);
}

// The built-in song list names the built-in songs in three groups, and the
// demo song's part files load as media the game can play.
TEST_F(GameContentTest, TheDemoSongLoadsFromItsPartFiles) {
  for (const gamecontent::File& f : GeneratedContent().dataFiles) WriteFile(f.name, f.bytes);
  CSongListMgr* list = CSongListMgr::GetInstance();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->Init());
  ASSERT_EQ(list->GetSongCount(), 15u);
  struct Row {
    u32 id;
    bool groupStart;
    bool locked;
  };
  const Row rows[] = {{101, true, false}, {141, false, true}, {202, true, false}, {242, false, true},
                      {303, true, false}, {343, false, true}};
  for (const Row& row : rows) {
    const CSong* song = list->FindSong(row.id);
    ASSERT_NE(song, nullptr) << row.id;
    EXPECT_GE(CSong::FindBuiltInSong(row.id), 0);
    EXPECT_EQ(song->IsGroupStart(), row.groupStart) << row.id;
    EXPECT_EQ(song->IsLocked(), row.locked) << row.id;
  }
  CSong* demo = list->FindSong(gamecontent::kDemoSongId);
  ASSERT_NE(demo, nullptr);
  EXPECT_EQ(demo->GetPartMask(), 0x7F);  // every part is complete
  for (i32 instrument = 0; instrument < 3; ++instrument) {
    SCOPED_TRACE(instrument);
    ASSERT_TRUE(demo->RequestMedia(instrument, 2));
    int steps = 0;
    while (demo->GetMedia() == nullptr || demo->GetMedia()->state != SONGMEDIA_STATE_LOADED) {
      ASSERT_TRUE(list->StepSongLoading(nullptr));
      ASSERT_LT(++steps, 100);
    }
    const CSongMedia* media = demo->GetMedia();
    // The song-wide track: 480 ticks a beat, 40 beats, one tempo of 500000
    // microseconds; the part's track ends with the terminating time.
    ASSERT_GE(media->m_mainNotesSize, 9u);
    const u8* header = media->m_pMainNotes;
    EXPECT_EQ(header[0] | header[1] << 8, 480);
    EXPECT_EQ(header[2] | header[3] << 8, 40);
    EXPECT_EQ(header[6] | header[7] << 8 | header[8] << 16, 500000);
    ASSERT_GT(media->m_instrumentNotesSize, 6u);
    const u8* end = media->m_pInstrumentNotes + media->m_instrumentNotesSize - 3;
    EXPECT_EQ(end[0] & end[1] & end[2], 0xFF);
    EXPECT_EQ((media->m_instrumentNotesSize - 3) % 6, 0u);
    for (const char* name : {"mainTrack", "instrumentTrack"}) {
      CResource* track = nullptr;
      ASSERT_TRUE(m_manager->FindResourceByName(name, &track));
      ASSERT_NE(track, nullptr);
      // 21 s of 8 kHz 16-bit samples, two per ADPCM byte.
      EXPECT_EQ(static_cast<CBinary*>(track->GetObject())->GetSize(), 21u * 8000u * 2u) << name;
    }
    list->CancelSongLoading();
  }
}

// Every chart of the demo song plays cleanly in the default single-keypress
// mode, where letting go of any key lets go of a held sustain: no note
// starts, on any lane, while a sustain holds. A note on the tick the
// sustain ends on stays playable (let go, press again).
TEST(DemoChartTest, NoNoteStartsWhileASustainHolds) {
  const gamecontent::File* package = nullptr;
  for (const gamecontent::File& f : GeneratedContent().dataFiles) {
    if (f.name == "65g.sng") package = &f;
  }
  ASSERT_NE(package, nullptr);
  for (u32 part = 0; part < 3; ++part) {
    for (u32 difficulty = 0; difficulty < 3; ++difficulty) {
      SCOPED_TRACE(testing::Message() << "part " << part << ", difficulty " << difficulty);
      playthrough::Chart chart;
      std::string why;
      ASSERT_TRUE(playthrough::ReadChart(package->bytes, part, difficulty, &chart, &why)) << why;
      u32 sustains = 0;
      for (const playthrough::ChartNote& held : chart.notes) {
        if (!held.sustain) continue;
        ++sustains;
        for (const playthrough::ChartNote& n : chart.notes) {
          EXPECT_FALSE(n.tick > held.tick && n.tick < held.tick + held.ticks)
              << "lane " << n.lane << " at tick " << n.tick << " under the sustain on lane " << held.lane << " at tick "
              << held.tick << " (" << held.ticks << " ticks)";
        }
      }
      // Every eighth beat of the song holds one.
      EXPECT_GE(sustains, 5u);
    }
  }
}

}  // namespace
