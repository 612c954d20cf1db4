#pragma once
// The common base of the game's menu-like screens. On top of the softkey
// screen it builds a fixed widget tree (a frame holding a docking layout
// with a scrolling page in its body, an optional slider beside the page,
// and a title text), and animates the screen with a layout movie whose
// anchors say where the frame, the title, the title arrows and the scroll
// indicator go and whose chapters give an intro, an idle chapter and an
// outro.
//
// Transition states (with a layout movie):
//   -1 stopped: the movie is frozen and not drawn
//    0 intro  -> 1 when the intro chapter has played
//    1 idle: plays once and holds its last frame; a message deferred here
//      (DeferSoftkeyMessage, DeferMessage) starts the outro
//    2 outro  -> the deferred message is handled, then -1
//    4 the deferred message is handled at once, then -1
//    5 the alternate chapter, driven by a derived screen (which returns to 1
//      itself)
// Activate starts the intro, Deactivate ends in -1.
//
// The screen also draws the title bar with the three presenters shared by
// all widget screens (kept in CPlayerStats), optional left and right arrow
// presenters, a scroll indicator, and turns taps inside registered touch
// areas into application events.
//
// Set-up, before the screen is entered: SetStyle, SetTitle, SetMargins,
// SetSoftkeys, SetMovie, SetPageToBottom, EnableSlider, SetRowHeight.
//
// UI thread only.
#include "CFrameWidget.h"
#include "CLayoutWidget.h"
#include "CPageWidget.h"
#include "CSliderWidget.h"
#include "CSoftkeyScreen.h"
#include "CTextWidget.h"
#include "CVector.h"
#include "Movie.h"

class SG_Presenter;

// The layout movies.
constexpr u32 RES_LAYOUT_MOVIE_MENU = RES_LAYOUT_MOVIE_BASE + 1;
constexpr u32 RES_LAYOUT_MOVIE_SETLIST = RES_LAYOUT_MOVIE_BASE + 2;
constexpr u32 RES_LAYOUT_MOVIE_LOADING = RES_LAYOUT_MOVIE_BASE + 3;
constexpr u32 RES_LAYOUT_MOVIE_GAME = RES_LAYOUT_MOVIE_BASE + 5;
constexpr u32 RES_LAYOUT_MOVIE_ACHIEVEMENTS = RES_LAYOUT_MOVIE_BASE + 6;
constexpr u32 RES_LAYOUT_MOVIE_SHELL = RES_LAYOUT_MOVIE_BASE + 7;

// Transition states (named apart from the state machine's transition kinds,
// so that a scene can build its screens in one source file).
enum : i32 {
  Transition_Stopped = -1,
  Transition_Intro = 0,
  Transition_Idle = 1,
  Transition_Outro = 2,
  Transition_Deliver = 4,
  Transition_Alternate = 5,
};

// Style bits of a widget screen.
enum : u32 {
  ScreenStyle_Transparent = 0x1,  // frame, layout and page draw no background
  ScreenStyle_Centred = 0x2,      // read by derived screens
  ScreenStyle_Middle = 0x4,       // the page's content is centred vertically
  ScreenStyle_AnchorBottom = 0x8, // read by derived screens
};

class CWidgetScreen : public CSoftkeyScreen {
 public:
  // Resources of the scroll indicator.
  static constexpr u32 kScrollThumb = 603;
  static constexpr u32 kScrollTrack = 632;
  static constexpr u32 kScrollTopCap = 691;
  static constexpr u32 kScrollBottomCap = 699;
  // Animations of the title bar and the arrows (menu sprites).
  static constexpr i32 kTitleLeftCapAnimation = 22;
  static constexpr i32 kTitleRightCapAnimation = 23;
  static constexpr i32 kTitleMiddleAnimation = 21;
  static constexpr i32 kLeftArrowAnimation = 28;
  static constexpr i32 kRightArrowAnimation = 29;
  // Width of one middle piece of the title bar.
  static constexpr i32 kTitleMiddleStep = 18;
  // How far a touch area reaches beyond the rectangle it was given.
  static constexpr i32 kTouchSlack = 5;

  CWidgetScreen();
  // Deletes the arrows, the touch areas and what is still held.
  ~CWidgetScreen() override;

  // The softkey screen's, the menu key mappings, and the intro.
  void Activate() override;
  // The softkey screen's, the menu key mappings removed, and state -1.
  void Deactivate() override;
  // Layout change: the movie is centred again, the title measured, Layout
  // (true). Pointer presses, moves and releases are followed for the touch
  // areas: the first area holding both the press and the release point
  // sends its event. Then the softkey screen's handling; after it every
  // release ends a drag of the page, wherever it landed.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The movie and the transition state, the widget tree, Layout (the widgets
  // follow the animated anchors) and the arrows. False.
  bool Update(u32 elapsedMs) override;
  // Clears the target when the tree needs a repaint, paints the tree (the
  // frame's paint hook draws the background image and the movie), then the
  // title bar, the arrows and the scroll indicator. False.
  bool Paint() override;
  // The softkey labels, the title text, the background image, the layout
  // movie (centred, not looping, at its start, intro) and the shared title
  // presenters.
  void Load() override;
  // Gives back every resource held and clears the movie.
  void Unload() override;
  // The softkey screen's tree, then frame, layout, page (in the body),
  // slider and title.
  void Build() override;
  // The frame on the movie's frame anchor (or the screen), cut to whole
  // rows, clear of the softkey strip, inside the margins; the softkey
  // images and the title presenters on their anchors.
  void Layout() override;
  // Called once, in the idle state, when every anchor of the movie is
  // visible. Nothing here.
  virtual void OnReady();
  // 0 intro, 1 idle, 2 outro (the movie stops looping), 5 the alternate
  // chapter; every value is stored (-1 and 4 play nothing).
  virtual void SetTransitionState(i32 state);

  // The layout movie and its anchor roles; 0 does nothing. Call before the
  // screen is entered.
  void SetMovie(u32 layoutId);
  // Only in the idle state and only for the widget action and back events:
  // stores the message and starts the outro; true. Else false.
  bool DeferSoftkeyMessage(u32 id, uptr p1, uptr p2);
  // The same for any message.
  bool DeferMessage(u32 id, uptr p1, uptr p2);
  // Makes the requested arrow presenters (looping, off screen until placed).
  void CreateArrows(bool left, bool right);
  // Gets the indicator images on first use; a negative percent hides it.
  void SetScrollPercent(i32 percent);
  // On a touchscreen only (else 0): the rectangle grown by 5 pixels on every
  // side becomes an area that sends the event. The result of the list's Add.
  i32 AddTouchArea(const CRect& area, u32 eventId);
  // Removes every area, last to first.
  void ClearTouchAreas();

  void SetStyle(u32 mask) { m_style = mask; }
  void SetTitle(u32 titleKey) { m_titleKey = titleKey; }
  void SetMargins(i32 horizontal, i32 vertical) {
    m_marginH = horizontal;
    m_marginV = vertical;
  }
  void SetPageToBottom() { m_pageToBottom = 1; }
  void EnableSlider() { m_sliderEnabled = 1; }
  void SetRowHeight(i32 rowHeight) { m_rowHeight = rowHeight; }

  i32 GetTransitionState() const { return m_transitionState; }
  u32 GetMovieId() const { return m_movieId; }
  Movie* GetMovie() { return &m_movie; }
  i32 GetArrowsAnchor() const { return m_arrowsAnchor; }
  i32 GetFrameAnchor() const { return m_frameAnchor; }
  i32 GetScrollBarAnchor() const { return m_scrollAnchor; }
  i32 GetTitleAnchor() const { return m_titleAnchor; }
  i32 GetExtraAnchor() const { return m_extraAnchor; }
  i32 GetOutroChapter() const { return m_outroChapter; }
  i32 GetTitleWidth() const { return m_titleWidth; }
  i32 GetTitleX() const { return m_titleX; }
  i32 GetScrollPercent() const { return m_scrollPercent; }
  i32 GetTouchAreaCount() const { return m_touchAreas.GetCount(); }
  bool IsReady() const { return m_ready != 0; }
  SG_Presenter* GetLeftArrow() const { return m_pLeftArrow; }
  SG_Presenter* GetRightArrow() const { return m_pRightArrow; }
  CFrameWidget* GetFrame() { return &m_frame; }
  CLayoutWidget* GetLayout() { return &m_layout; }
  CTextWidget* GetTitleWidget() { return &m_title; }
  CPageWidget* GetPage() { return &m_page; }
  CSliderWidget* GetSlider() { return &m_slider; }

 protected:
  // One touch area.
  struct TouchArea {
    CRect area;
    u32 eventId;
  };

  bool HasMargins() const { return m_marginH > 0 || m_marginV >= 1; }
  // The playing chapter has run to its end. A movie that cannot play (its
  // resource missing or damaged: no chapters) has nothing to wait for, so
  // every chapter counts as ended at once.
  bool IsChapterDone() const { return m_movie.GetChapterSet() == nullptr || m_movie.IsChapterFinished(); }
  const char16_t* TitleText() const;
  // The title's width in font 0 (at least half the screen) and its x.
  void MeasureTitle();
  // The frame's paint hook: background image and movie behind the frame.
  static void PaintFrameBackground(CWidget* frame, u32 phase, uptr screen);
  void ReleaseIndicator();

  Movie m_movie;
  i32 m_introChapter;
  i32 m_outroChapter;
  i32 m_idleChapter;
  i32 m_altChapter;
  i32 m_arrowsAnchor;
  i32 m_frameAnchor;
  i32 m_scrollAnchor;
  i32 m_titleAnchor;
  i32 m_extraAnchor;
  i32 m_transitionState;
  u32 m_deferredId;
  uptr m_deferredP1;
  uptr m_deferredP2;
  u32 m_titleKey;
  u32 m_backgroundKey;
  i32 m_marginH;
  i32 m_marginV;
  u32 m_style;
  i32 m_titleWidth;
  i32 m_titleX;
  const CStrWChar* m_pTitleText;  // held while m_titleHeld
  u32 m_titleHeld;
  ICRenderSurface* m_pFrameImages[8];  // nothing fills them: the frame stays plain
  ICRenderSurface* m_pBackground;      // held while m_backgroundHeld
  u32 m_backgroundHeld;
  // Destroyed in reverse: the page before the layout that lists it and the
  // slider it uses, the layout before the frame.
  CFrameWidget m_frame;
  CLayoutWidget m_layout;
  CTextWidget m_title;
  CSliderWidget m_slider;
  CPageWidget m_page;
  u32 m_bgColor;
  u32 m_movieId;
  SG_Presenter* m_pLeftArrow;   // owned
  SG_Presenter* m_pRightArrow;  // owned
  ICRenderSurface* m_pScrollTopCap;
  ICRenderSurface* m_pScrollTrack;
  ICRenderSurface* m_pScrollBottomCap;
  ICRenderSurface* m_pScrollThumb;
  u8 m_indicatorHeld;  // the four indicator resources are held
  i32 m_scrollPercent;
  u8 m_pageToBottom;
  u8 m_sliderEnabled;
  i32 m_rowHeight;
  i32 m_pressX;
  i32 m_pressY;
  i32 m_releaseX;
  i32 m_releaseY;
  CVector m_touchAreas;  // owned TouchArea records
  u8 m_ready;
};
