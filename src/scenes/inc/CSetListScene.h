#pragma once
// The set list: where the player picks the song to play.
//
// CSetListScreen shows every song of the catalogue in catalogue order,
// grouped under group headings, with a cursor row that opens an information
// panel (the three instrument parts with their availability, the chosen
// part's name, the best score and the star rating for the current
// difficulty). Up and down move through the songs, left and right choose
// the part, the action key, the accept softkey or a tap confirms; a locked
// song can be seen but not chosen (its title is hidden and the accept
// softkey disappears) unless the unlock-all cheat is on. The screen draws
// the list itself over the widget screen's frame and hit-tests taps while
// it draws. Result 1: a song was chosen; 2: back.
//
// CSetListScene is the small state machine around it that the shell
// pushes: when a song is chosen it becomes the catalogue's current song and
// the scene ends with 1; back ends it with 2.
//
// UI thread only.
#include "CMarqueeText.h"
#include "CStateMachineNode.h"
#include "CStrWChar.h"
#include "CWidgetScreen.h"

class SG_Presenter;

constexpr u32 ClassId_CSetListScene = StringToKey("CSetListScene");
constexpr u32 ClassId_CSetListScreen = StringToKey("CSetListScreen");

// Results of the set list (screen and scene).
enum : u32 {
  SetListResult_Chosen = 1,
  SetListResult_Back = 2,
};

class CSetListScreen : public CWidgetScreen {
 public:
  // The presenters, all of the menu sprites (archetype 3, character 0).
  enum Sprite : i32 {
    Sprite_Icon0Incomplete = 0,  // anim 33..35: the part's media is not complete
    Sprite_Icon1Incomplete,
    Sprite_Icon2Incomplete,
    Sprite_Icon0Complete,        // anim 30..32: the part's media is complete
    Sprite_Icon1Complete,
    Sprite_Icon2Complete,
    Sprite_Backdrop,             // 36: behind the chosen part's icon
    Sprite_ArrowLeft,            // 10, 11: the part arrows (looping)
    Sprite_ArrowRight,
    Sprite_ScrollUp,             // 8, 9: list arrows (looping; touch screens only)
    Sprite_ScrollDown,
    Sprite_Badge,                // 12: a song playable on some part
    Sprite_Star,                 // 15: before the star rating
    Sprite_BarLeft,              // 18, 17, 19: the highlight bar
    Sprite_BarMiddle,
    Sprite_BarRight,
    Sprite_Count,
  };
  static const i32 kSpriteAnimations[Sprite_Count];

  // Texts.
  static constexpr u32 kInstrumentNames[3] = {0x21FF01DB, 0x21FF01DC, 0x21FF01DD};
  static constexpr u32 kLockedTitle = 0x21FF01EC;
  // Fonts: song rows and the part name, group headings, score and stars.
  static constexpr i32 kRowFont = 3;
  static constexpr i32 kHeadingFont = 0;
  static constexpr i32 kScoreFont = 4;
  // How long the panel takes to open, in milliseconds.
  static constexpr u32 kSlideMs = 200;
  // The dashed line under the panel.
  static constexpr u32 kDashColour = 0xFF006A85;

  // The part from CPlayerStats, the panel fully open, "0" and "\0" as
  // score and star texts.
  CSetListScreen();
  ~CSetListScreen() override;

  // The id of the song under the cursor; 0 (assertion "pSong") when there
  // is none.
  u32 GetSelectedSongId() const;

  // The softkey screen's Enter, then the volume keys are left to the
  // screen (CGameData) and the title ticker reset.
  i32 Enter() override;
  // The softkey screen's Exit, then the volume keys go back to the
  // application, so they work in play and in the menus that follow.
  void Exit() override;
  // Keys, softkeys, taps and layout changes (see the source).
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The widget screen's, the title ticker, the panel's slide, the arrows.
  bool Update(u32 elapsedMs) override;
  // The widget screen's, then the list, the panel and the tap handling.
  bool Paint() override;
  // The widget screen's, then the presenters, the sprite measures, the
  // texts and (without a touch screen) the scroll indicator.
  void Load() override;
  // The widget screen's, then the presenters are deleted.
  void Unload() override;
  // The widget screen's, then the panel measures, the visible rows and the
  // cursor on the catalogue's current song.
  void Build() override;
  // The widget screen's, then the list area from the frame anchor.
  void Layout() override;

  // Everything shown for the song under the cursor and the chosen part:
  // CPlayerStats' part and stage word, the scroll indicator, score and star
  // texts, the locked flag and the softkeys, the ticker; the move sound.
  void UpdateSongInfo();
  // Group headings among the songs from first to first + rows (the bound
  // shrinks by each heading found).
  i32 CountGroupHeaders(i32 first, i32 rows) const;

  u16 GetSelectedIndex() const { return m_selected; }
  u16 GetInstrument() const { return m_instrument; }
  u16 GetFirstRow() const { return m_firstRow; }
  u16 GetVisibleRows() const { return m_visibleRows; }
  u16 GetSongCount() const { return m_songCount; }
  i32 GetSlide() const { return m_slide; }
  u8 GetSlideDirection() const { return m_slideDirection; }
  bool IsSelectedLocked() const { return m_selectedLocked != 0; }
  const CStrWChar& GetBestScoreText() const { return m_bestScoreText; }
  const CStrWChar& GetStarText() const { return m_starText; }
  i32 GetHeadingsDrawn() const { return m_headingsDrawn; }
  SG_Presenter* GetSprite(i32 sprite) const {
    return sprite >= 0 && sprite < Sprite_Count ? m_pSprites[sprite] : nullptr;
  }
  i32 GetListX() const { return m_listX; }
  i32 GetListY() const { return m_listY; }
  i32 GetListWidth() const { return m_listWidth; }

 private:
  // The cursor one song up or down, as the keys move it (no song info).
  bool StepUp();
  bool StepDown();
  // Available height and visible rows (Build steps 4 and 5).
  void MeasureRows();
  // Draws the title of one row cut to width with "..." when it is wider.
  void DrawCutTitle(const char16_t* title, i32 x, i32 y, i32 width);
  // Draws the presenter at (x, y).
  void DrawSprite(i32 sprite, i32 x, i32 y);
  // A tap that ended on a row (see Paint).
  void HandleTap(i32 row, const bool* complete);
  bool ChooseSong();

  i32 m_listX;
  i32 m_listY;
  i32 m_listWidth;
  i32 m_listHeight;
  i32 m_frameHeight;
  i32 m_frameY;
  u16 m_selected;
  u16 m_instrument;
  u16 m_firstRow;
  u16 m_visibleRows;
  u16 m_songCount;
  i32 m_slide;
  u32 m_slideTime;
  u8 m_slideDirection;  // 0 at rest, 1 up, 2 down
  u16 m_starHalfWidth;
  u16 m_badgeWidth;     // the badge's width + 2
  u16 m_badgeHalfHeight;
  u16 m_tileWidth;
  SG_Presenter* m_pSprites[Sprite_Count];  // owned
  CStrWChar m_instrumentNames[3];
  CStrWChar m_bestScoreText;
  CStrWChar m_starText;
  CStrWChar m_lockedTitle;
  u8 m_selectedLocked;
  i32 m_headingsDrawn;
  i32 m_pressX;
  i32 m_pressY;
  i32 m_moveX;
  i32 m_moveY;
  u8 m_tapPending;
  u8 m_dragged;
  CMarqueeText m_marquee;
};

class CSetListScene : public CStateMachineNode {
 public:
  // The screen's state.
  static constexpr u32 kStateList = 1;
  static constexpr u32 kTitle = 0x21FF01A9;

  CSetListScene();
  ~CSetListScene() override;

  // Margins around the screen (6 by 8) when set.
  void SetFramed(bool framed) { m_framed = framed ? 1 : 0; }

  // The state machine's Enter, then the list is pushed.
  i32 Enter() override;
  i32 CreateStateNode(CNode** outNode, u32 stateId) override;
  // A chosen song becomes the catalogue's current song (result 1); back
  // gives 2.
  void OnStateDone(u32 stateId, CNode* node) override;

 private:
  u8 m_framed;
};
