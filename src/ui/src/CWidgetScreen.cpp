/*
 * A softkey screen that adds a framed, scrollable page, a title bar, an optional slider, a
 * background image, a scroll indicator and touch areas. An optional layout movie drives the
 * screen. Its chapters play intro, idle and outro transitions, and its anchor rectangles, chosen
 * per movie id from kLayoutRoles, place the frame, title, arrows and scroll indicator. An action
 * or back message can be deferred while idle; the outro chapter then plays and Update delivers the
 * message when the chapter ends. Title-bar presenters are kept in CPlayerStats and shared across
 * screens, while the arrows and held resources belong to this screen.
 */
#include "CWidgetScreen.h"

#include <new>

#include "CApp.h"
#include "CFontMgr.h"
#include "CGameConfig.h"
#include "CGraphicFont.h"
#include "CPlayerStats.h"
#include "CRenderSurface.h"
#include "CStrWChar.h"
#include "Debug.h"
#include "EventIds.h"
#include "ICGraphics.h"
#include "ICGraphics2d.h"
#include "GameKeyMappings.h"
#include "SG_Presenter.h"
#include "ScreenResources.h"

namespace {

// Colours of the widget tree.
constexpr u32 kWhite = 0xFFFFFFFF;
constexpr u32 kTitleBackground = 0xFF7E9092;
constexpr u32 kSliderFocus = 0xFF7E9092;

// Indexes of the shared title-bar presenters in CPlayerStats.
enum : u32 { TitleLeftCap = 0, TitleRightCap = 1, TitleMiddle = 2 };
// Indexed by TitleLeftCap, TitleRightCap and TitleMiddle, so the order must follow that enum.
constexpr i32 kTitleAnimations[CPlayerStats::kScreenPresenterCount] = {
    CWidgetScreen::kTitleLeftCapAnimation, CWidgetScreen::kTitleRightCapAnimation,
    CWidgetScreen::kTitleMiddleAnimation};
// Where presenters wait until they are placed.
constexpr i16 kParked = -1000;
// Where the softkey images go when the title anchor is not shown.
constexpr i32 kOffScreen = -10000;

// The anchor roles of a layout movie; -1 leaves a role as it is.
struct LayoutRoles {
  u32 id;
  i32 arrows, frame, scrollBar, title, extra, outro;
};
// SetMovie searches this table by id. For an id that is not listed, the anchors keep their
// previous values and the outro stays chapter 2. For a listed id, outro is always set, since it
// has no -1 case.
constexpr LayoutRoles kLayoutRoles[] = {
    {RES_LAYOUT_MOVIE_BASE + 0, -1, 0, -1, 1, -1, 5},  {RES_LAYOUT_MOVIE_MENU, 1, 0, -1, 2, -1, 2},
    {RES_LAYOUT_MOVIE_SETLIST, 0, 1, 2, 3, -1, 2},     {RES_LAYOUT_MOVIE_LOADING, -1, 0, -1, -1, 1, 2},
    {RES_LAYOUT_MOVIE_BASE + 4, 1, 0, -1, 4, 3, 2},    {RES_LAYOUT_MOVIE_GAME, 0, 1, -1, 5, -1, 2},
    {RES_LAYOUT_MOVIE_ACHIEVEMENTS, 2, -1, -1, 11, -1, 6}, {RES_LAYOUT_MOVIE_SHELL, 0, 2, 3, 9, -1, 2},
    {RES_LAYOUT_MOVIE_BASE + 8, 1, -1, -1, 2, -1, 6},
};

void SetRole(i32* role, i32 value) {
  if (value >= 0) *role = value;
}

CFont* DefaultFont() {
  CFontMgr* fonts = CFontMgr::GetInstance();
  return fonts != nullptr ? fonts->GetFont(0) : nullptr;
}

// A new presenter is parked far off-screen until Layout or Paint positions it.
SG_Presenter* MakePresenter(i32 animation, bool loop) {
  SG_Presenter* p = CVerticalContainerWidget::CreatePresenter(animation, loop);
  if (p != nullptr) p->SetPosition(kParked, kParked);
  return p;
}

SG_Presenter* SharedPresenter(u32 index) {
  CPlayerStats* stats = CPlayerStats::GetInstance();
  return stats != nullptr ? stats->m_pScreenPresenter[index] : nullptr;
}

i32 ScreenWidth() {
  i32 w = 0;
  CUIWidget::GetTargetSize(&w, nullptr);
  return w;
}

// Each value is truncated to i16.
CRect MakeRect(i32 x, i32 y, i32 w, i32 h) {
  return CRect{static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(w), static_cast<i16>(h)};
}

}  // namespace

// A scroll percent of -1 keeps the scroll indicator hidden until SetScrollPercent is called.
CWidgetScreen::CWidgetScreen()
    : m_introChapter(0),
      m_outroChapter(2),
      m_idleChapter(1),
      m_altChapter(0),
      m_arrowsAnchor(0),
      m_frameAnchor(0),
      m_scrollAnchor(0),
      m_titleAnchor(0),
      m_extraAnchor(0),
      m_transitionState(Transition_Stopped),
      m_deferredId(0),
      m_deferredP1(0),
      m_deferredP2(0),
      m_titleKey(0),
      m_backgroundKey(0),
      m_marginH(0),
      m_marginV(0),
      m_style(ScreenStyle_Transparent),
      m_titleWidth(0),
      m_titleX(0),
      m_pTitleText(nullptr),
      m_titleHeld(0),
      m_pFrameImages{},
      m_pBackground(nullptr),
      m_backgroundHeld(0),
      m_bgColor(0xFF000000),
      m_movieId(0),
      m_pLeftArrow(nullptr),
      m_pRightArrow(nullptr),
      m_pScrollTopCap(nullptr),
      m_pScrollTrack(nullptr),
      m_pScrollBottomCap(nullptr),
      m_pScrollThumb(nullptr),
      m_indicatorHeld(0),
      m_scrollPercent(-1),
      m_pageToBottom(0),
      m_sliderEnabled(0),
      m_rowHeight(0),
      m_pressX(0),
      m_pressY(0),
      m_releaseX(0),
      m_releaseY(0),
      m_ready(0) {}

// Only the arrows are deleted here. The title presenters belong to CPlayerStats. The frame's paint
// hook is cleared so the frame cannot call back into a destroyed screen.
CWidgetScreen::~CWidgetScreen() {
  delete m_pLeftArrow;
  delete m_pRightArrow;
  m_pLeftArrow = nullptr;
  m_pRightArrow = nullptr;
  ClearTouchAreas();
  if (m_titleHeld != 0) ReleaseScreenResource(m_titleHeld);
  if (m_backgroundHeld != 0) ReleaseScreenResource(m_backgroundHeld);
  ReleaseIndicator();
  m_frame.SetPaintHook(nullptr, 0);
}

const char16_t* CWidgetScreen::TitleText() const {
  return m_pTitleText != nullptr ? m_pTitleText->GetBuffer() : nullptr;
}

void CWidgetScreen::SetMovie(u32 layoutId) {
  if (layoutId == 0) return;
  m_movieId = layoutId;
  m_introChapter = 0;
  m_idleChapter = 1;
  m_outroChapter = 2;
  // The intro starts on the default chapters, before the table sets the outro chapter.
  SetTransitionState(Transition_Intro);
  for (const LayoutRoles& r : kLayoutRoles) {
    if (r.id != layoutId) continue;
    SetRole(&m_arrowsAnchor, r.arrows);
    SetRole(&m_frameAnchor, r.frame);
    SetRole(&m_scrollAnchor, r.scrollBar);
    SetRole(&m_titleAnchor, r.title);
    SetRole(&m_extraAnchor, r.extra);
    m_outroChapter = r.outro;
  }
}

void CWidgetScreen::SetTransitionState(i32 state) {
  switch (state) {
    case Transition_Intro:
      m_movie.PlayChapter(m_introChapter, false);
      break;
    case Transition_Idle:
      m_movie.PlayChapter(m_idleChapter, false);
      break;
    case Transition_Outro:
      // Looping is turned off first so that the outro chapter can end and IsChapterDone can report
      // it.
      m_movie.SetLoop(false);
      m_movie.PlayChapter(m_outroChapter, false);
      break;
    case Transition_Alternate:
      m_movie.PlayChapter(m_altChapter, false);
      break;
    default:
      break;
  }
  // The state is stored even for Deliver and Stopped, which play no chapter.
  m_transitionState = state;
}

bool CWidgetScreen::DeferSoftkeyMessage(u32 id, uptr p1, uptr p2) {
  if (id != EventId_WidgetBack && id != EventId_WidgetAction) return false;
  return DeferMessage(id, p1, p2);
}

bool CWidgetScreen::DeferMessage(u32 id, uptr p1, uptr p2) {
  // Only one message can wait, and only while idle. Otherwise false tells the caller to handle the
  // message now.
  if (m_transitionState != Transition_Idle) return false;
  m_deferredId = id;
  m_deferredP1 = p1;
  m_deferredP2 = p2;
  SetTransitionState(Transition_Outro);
  return true;
}

void CWidgetScreen::CreateArrows(bool left, bool right) {
  if (left && m_pLeftArrow == nullptr) m_pLeftArrow = MakePresenter(kLeftArrowAnimation, true);
  if (right && m_pRightArrow == nullptr) m_pRightArrow = MakePresenter(kRightArrowAnimation, true);
}

void CWidgetScreen::SetScrollPercent(i32 percent) {
  // The four images are acquired once, on the first call after a load, and are given back by
  // ReleaseIndicator. Paint maps a percent from 0 to 100 onto the track.
  if (m_pScrollThumb == nullptr && m_indicatorHeld == 0) {
    // Held until the screen unloads.
    AcquireScreenImage(kScrollThumb, &m_pScrollThumb);
    AcquireScreenImage(kScrollTrack, &m_pScrollTrack);
    AcquireScreenImage(kScrollTopCap, &m_pScrollTopCap);
    AcquireScreenImage(kScrollBottomCap, &m_pScrollBottomCap);
    m_indicatorHeld = 1;
  }
  m_scrollPercent = percent;
}

void CWidgetScreen::ReleaseIndicator() {
  if (m_indicatorHeld != 0) {
    for (u32 id : {kScrollThumb, kScrollTrack, kScrollTopCap, kScrollBottomCap}) ReleaseScreenResource(id);
  }
  m_indicatorHeld = 0;
  m_pScrollThumb = nullptr;
  m_pScrollTrack = nullptr;
  m_pScrollTopCap = nullptr;
  m_pScrollBottomCap = nullptr;
}

i32 CWidgetScreen::AddTouchArea(const CRect& area, u32 eventId) {
  const CGameConfig* config = CGameConfig::GetInstance();
  // Without a touchscreen no area is recorded, and 0 is returned. An allocation failure returns 1.
  if (config == nullptr || !config->IsTouchscreen()) return 0;
  TouchArea* record = new (std::nothrow) TouchArea{area, eventId};
  if (record == nullptr) return 1;
  // A negative inset grows the area by kTouchSlack on every side.
  record->area.InsetAll(-kTouchSlack);
  const i32 result = m_touchAreas.Add(reinterpret_cast<uptr>(record));
  // The list owns the record only if Add succeeded.
  if (result != 0) delete record;
  return result;
}

void CWidgetScreen::ClearTouchAreas() {
  // Removing from the end keeps the indexes that have not yet been visited valid.
  for (i32 i = m_touchAreas.GetCount() - 1; i >= 0; --i) {
    uptr item = 0;
    if (m_touchAreas.RemoveAt(i, &item) == 0) delete reinterpret_cast<TouchArea*>(item);
  }
}

void CWidgetScreen::Activate() {
  CSoftkeyScreen::Activate();
  SetMenuKeyMappings();
  // The intro chapter plays again on every activation.
  if (m_movieId != 0) SetTransitionState(Transition_Intro);
}

void CWidgetScreen::Deactivate() {
  CSoftkeyScreen::Deactivate();
  ClearMenuKeyMappings();
  if (m_movieId != 0) SetTransitionState(Transition_Stopped);
}

void CWidgetScreen::MeasureTitle() {
  const char16_t* text = TitleText();
  if (text == nullptr) return;
  CFont* font = DefaultFont();
  const i32 screenWidth = ScreenWidth();
  m_titleWidth = font != nullptr ? font->MeasureText(text, -1, -1, nullptr) : 0;
  // The text is centred on its measured width, and the bar width is then raised to at least half
  // the screen. With a screen 240 wide and text 80 wide, m_titleX is 120 - 40 = 80 and
  // m_titleWidth becomes 120.
  m_titleX = screenWidth / 2 - m_titleWidth / 2;
  if (m_titleWidth < screenWidth / 2) m_titleWidth = screenWidth / 2;
}

void CWidgetScreen::Load() {
  CSoftkeyScreen::Load();
  // The hold guards make a repeated Load take no second reference.
  if (m_titleKey != 0 && m_titleHeld == 0 && AcquireScreenText(m_titleKey, &m_pTitleText)) m_titleHeld = m_titleKey;
  if (m_backgroundKey != 0 && m_backgroundHeld == 0 && AcquireScreenImage(m_backgroundKey, &m_pBackground)) {
    m_backgroundHeld = m_backgroundKey;
  }
  if (m_movieId != 0) {
    m_movie.Load(m_movieId);
    i32 w = 0;
    i32 h = 0;
    CUIWidget::GetTargetSize(&w, &h);
    // The movie is centred on the target, rewound and started on its intro chapter.
    m_movie.SetPosition(static_cast<i16>(static_cast<u32>(w) / 2), static_cast<i16>(static_cast<u32>(h) / 2));
    m_movie.Prepare();
    m_movie.SetLoop(false);
    m_movie.Seek(0);
    m_movie.SetEnabled(true);
    SetTransitionState(Transition_Intro);
  }
  if (CPlayerStats* stats = CPlayerStats::GetInstance()) {
    for (u32 i = 0; i < CPlayerStats::kScreenPresenterCount; ++i) {
      // Only missing presenters are made, so they last across screens and unloads.
      if (stats->m_pScreenPresenter[i] == nullptr) {
        stats->m_pScreenPresenter[i] = MakePresenter(kTitleAnimations[i], false);
      }
    }
  }
}

void CWidgetScreen::Unload() {
  CSoftkeyScreen::Unload();
  if (m_titleHeld != 0) ReleaseScreenResource(m_titleHeld);
  m_titleHeld = 0;
  m_pTitleText = nullptr;
  // The title widget must drop its text, because the text buffer has just been given back.
  m_title.SetText(nullptr);
  if (m_backgroundHeld != 0) ReleaseScreenResource(m_backgroundHeld);
  m_backgroundHeld = 0;
  m_pBackground = nullptr;
  ReleaseIndicator();
  m_movie.Clear();
}

void CWidgetScreen::Build() {
  CSoftkeyScreen::Build();
  m_root.SetTransparent(true);
  const bool transparent = (m_style & ScreenStyle_Transparent) != 0;
  // The softkey strip is transparent when there are margins or when the style is transparent.
  m_softkeys.SetTransparent(HasMargins() || transparent);

  m_frame.SetTag(0);
  m_frame.SetColors(m_bgColor, kWhite, kScreenFocus);
  m_frame.SetTransparent(transparent);
  m_frame.SetFocusable(true);
  m_frame.SetSelectable(true);
  if (HasMargins()) {
    m_frame.SetTopLeft(m_pFrameImages[0]);
    m_frame.SetTopRight(m_pFrameImages[1]);
    m_frame.SetBottomLeft(m_pFrameImages[2]);
    m_frame.SetBottomRight(m_pFrameImages[3]);
    m_frame.SetTop(m_pFrameImages[4]);
    m_frame.SetBottom(m_pFrameImages[5]);
    m_frame.SetLeft(m_pFrameImages[6]);
    m_frame.SetRight(m_pFrameImages[7]);
  }

  m_layout.SetTag(0);
  m_layout.SetColors(m_bgColor, kWhite, kScreenFocus);
  m_layout.SetTransparent(transparent);
  m_layout.SetFocusable(true);
  m_layout.SetSelectable(true);
  // The tree is root → frame → layout → page, with the page as the body. The title sits directly
  // on the root.
  m_frame.SetChild(&m_layout);

  // The title widget is set up only when a title text is loaded, though it is added to the root in
  // every case.
  if (const char16_t* text = TitleText()) {
    m_title.SetTag(0);
    m_title.SetAlignment(Align_HCenter);
    m_title.SetColors(kTitleBackground, kWhite, kScreenFocus);
    m_title.SetTransparent(true);
    m_title.SetFont(DefaultFont());
    m_title.SetText(text);
    MeasureTitle();
  }

  m_page.SetTag(0);
  m_page.SetColors(m_bgColor, kWhite, kScreenFocus);
  m_page.SetFocusable(true);
  m_page.SetSelectable(true);
  m_page.SetTransparent(transparent);
  m_page.SetAlignment((m_style & ScreenStyle_Middle) != 0 ? Align_VCenter : Align_Top);
  m_layout.AddChild(&m_page, Dock_Body);

  if (m_sliderEnabled != 0) {
    m_slider.SetTag(0);
    m_slider.SetColors(0xFF000000, kWhite, kSliderFocus);
    m_slider.SetTrackColor(kScreenFocus);
    m_slider.SetFocusable(false);
    m_slider.SetSelectable(false);
    m_page.SetScrollBar(&m_slider);
  }

  m_root.AddChild(&m_frame, 0);
  m_root.AddChild(&m_title, 0);
  // The screen pointer travels as the hook's word, and PaintFrameBackground turns it back into a
  // pointer.
  m_frame.SetPaintHook(&CWidgetScreen::PaintFrameBackground, reinterpret_cast<uptr>(this));
}

void CWidgetScreen::PaintFrameBackground(CWidget* frame, u32 phase, uptr screen) {
  // The hook runs only in the phase before the frame paints, so the background and movie lie under
  // the frame's content.
  if (phase != PaintHook_Before || frame == nullptr || screen == 0) return;
  CWidgetScreen* self = reinterpret_cast<CWidgetScreen*>(screen);
  const CRect r = *frame->GetRect();
  if (self->m_pBackground != nullptr) {
    i32 iw = 0;
    i32 ih = 0;
    CUIWidget::GetImageSize(self->m_pBackground, &iw, &ih);
    // The image is centred in the frame: with a frame 200 wide and an image 100 wide, it is drawn
    // at r.x + 50.
    CUIWidget::BlitImageAt(self->m_pBackground, r.x + ((r.w - iw) >> 1), r.y + ((r.h - ih) >> 1));
  }
  if (self->m_movieId != 0 && self->m_transitionState != Transition_Stopped) self->m_movie.Draw();
}

void CWidgetScreen::Layout() {
  CSoftkeyScreen::Layout();
  CRect r = *m_root.GetRect();
  const CRect s = *m_softkeys.GetRect();
  i32 screenHeight = 0;
  CUIWidget::GetTargetSize(nullptr, &screenHeight);
  const bool movie = m_movieId != 0;
  // With a movie, the frame anchor's rectangle replaces the root's rectangle.
  if (movie) m_movie.GetAnchorRect(static_cast<u32>(m_frameAnchor), &r);
  // The height is cut to whole rows: a row height of 20 turns 130 into 120.
  if (m_rowHeight > 0) r.h = static_cast<i16>(r.h - r.h % m_rowHeight);
  if (m_pageToBottom != 0) r.h = static_cast<i16>(screenHeight - r.y);

  // Keep clear of the softkey strip, on the side it lies along.
  i32 x = r.x, y = r.y, w = r.w, h = r.h;
  // A strip no taller than it is wide lies along the top or bottom. A frame edge that falls inside
  // the strip's span is moved to the strip's far side, and the size shrinks to match. With the
  // strip spanning 290 to 320 and a frame from 0 of height 320, the height becomes 290.
  if (s.h <= s.w) {
    if (s.GetTop() <= y && y <= s.GetBottom()) {
      h += y - s.GetBottom();
      y = s.GetBottom();
    }
    if (s.GetTop() <= y + h && y + h <= s.GetBottom()) h += s.GetTop() - (y + h);
  } else {
    if (s.GetLeft() <= x && x <= s.GetRight()) {
      w += x - s.GetRight();
      x = s.GetRight();
    }
    if (s.GetLeft() <= x + w && x + w <= s.GetRight()) w += s.GetLeft() - (x + w);
  }
  if (HasMargins()) {
    x += m_marginH;
    w -= 2 * m_marginH;
    y += m_marginV;
    h -= 2 * m_marginV;
  }
  // Sizes that margins or the strip made negative are clamped to 0.
  m_frame.SetRect(MakeRect(x, y, w > 0 ? w : 0, h > 0 ? h : 0));

  CRect anchor;
  if (movie && m_movie.GetAnchorRect(static_cast<u32>(m_titleAnchor), &anchor)) {
    // The softkey images follow the title anchor's x. Without that anchor they are pushed
    // off-screen, and their y offset is left as it was.
    m_softkeys.m_imageOffsetX = anchor.x;
    m_softkeys.m_imageOffsetY = 0;
  } else {
    m_softkeys.m_imageOffsetX = kOffScreen;
  }

  // The caps go at the two ends of the widened title width, on the arrows anchor's row. Paint
  // moves the middle piece as it tiles it.
  if (TitleText() != nullptr && movie && m_movie.GetAnchorRect(static_cast<u32>(m_arrowsAnchor), &anchor)) {
    const i32 tx = ScreenWidth() / 2 - m_titleWidth / 2;
    if (SG_Presenter* left = SharedPresenter(TitleLeftCap)) left->SetPosition(static_cast<i16>(tx), anchor.y);
    if (SG_Presenter* right = SharedPresenter(TitleRightCap)) {
      right->SetPosition(static_cast<i16>(tx + m_titleWidth), anchor.y);
    }
    if (SG_Presenter* middle = SharedPresenter(TitleMiddle)) {
      middle->SetPosition(static_cast<i16>(anchor.x + anchor.w), anchor.y);
    }
  }
}

bool CWidgetScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  const u32 word = static_cast<u32>(p2);
  switch (id) {
    case EventId_LayoutChanged: {
      i32 w = 0;
      i32 h = 0;
      CUIWidget::GetTargetSize(&w, &h);
      m_movie.SetPosition(static_cast<i16>(w / 2), static_cast<i16>(h / 2));
      MeasureTitle();
      Layout();
      return true;
    }
    case EventId_TouchBegan:
      // Touch points pack x in the low 14 bits and y in the next 14. The word 100<<14 | 50 gives x
      // 50 and y 100.
      m_pressX = static_cast<i32>(word & 0x3FFF);
      m_pressY = static_cast<i32>((word >> 14) & 0x3FFF);
      break;
    case EventId_MouseButtonDown:
      CUIWidget::UnpackPoint(p2, &m_pressX, &m_pressY);
      break;
    case EventId_TouchMoved:
      m_releaseX = static_cast<i32>(word & 0x3FFF);
      m_releaseY = static_cast<i32>((word >> 14) & 0x3FFF);
      break;
    case EventId_MouseMove:
      CUIWidget::UnpackPoint(p2, &m_releaseX, &m_releaseY);
      break;
    case EventId_TouchEnded:
    case EventId_MouseButtonUp: {
      // A release coordinate of 0 means no move was recorded, so a plain tap tests the press point
      // twice.
      if (m_releaseX == 0) m_releaseX = m_pressX;
      if (m_releaseY == 0) m_releaseY = m_pressY;
      const CRect press = MakeRect(m_pressX, m_pressY, 0, 0);
      const CRect release = MakeRect(m_releaseX, m_releaseY, 0, 0);
      for (i32 i = 0; i < m_touchAreas.GetCount(); ++i) {
        uptr item = 0;
        if (m_touchAreas.GetAt(i, &item) != 0) continue;
        const TouchArea* area = reinterpret_cast<const TouchArea*>(item);
        // Both press and release must be inside the same area, so a drag from one area to another
        // fires nothing. Only the first matching area fires.
        if (RectContains(&area->area, &press) && RectContains(&area->area, &release)) {
          if (CApp* app = CApp::GetInstance()) app->HandleEvent(area->eventId, 0, 0);
          break;
        }
      }
      m_pressX = m_pressY = m_releaseX = m_releaseY = 0;
      break;
    }
    default:
      break;
  }
  // Touch and mouse messages still go on to the widget tree after being recorded.
  const bool handled = CSoftkeyScreen::HandleMessage(id, p1, p2);
  // A release that the page does not hear (below it, on the softkey strip)
  // still ends its drag; only after the tree has had it, so that the drag's
  // own release reaches no item.
  if (id == EventId_MouseButtonUp || id == EventId_TouchEnded) m_page.EndDrag();
  return handled;
}

void CWidgetScreen::OnReady() {}

bool CWidgetScreen::Update(u32 elapsedMs) {
  if (m_movieId != 0) {
    if (m_transitionState != Transition_Stopped) m_movie.Update(elapsedMs);
    switch (m_transitionState) {
      case Transition_Intro:
        if (IsChapterDone()) SetTransitionState(Transition_Idle);
        break;
      case Transition_Idle:
        // OnReady fires once, the first time every anchor of the movie is visible. m_ready is
        // never reset here.
        if (m_ready == 0) {
          bool all = true;
          for (u32 i = 0; i < m_movie.GetAnchorCount(); ++i) all = all && m_movie.IsAnchorVisible(i);
          if (all) {
            m_ready = 1;
            OnReady();
          }
        }
        break;
      case Transition_Outro:
        if (!IsChapterDone()) break;
        [[fallthrough]];
      case Transition_Deliver:
        // The state is not Idle at this point, so DeferMessage refuses, and the redelivered
        // message cannot be deferred again.
        HandleMessage(m_deferredId, m_deferredP1, m_deferredP2);
        SetTransitionState(Transition_Stopped);
        break;
      case Transition_Alternate:
      case Transition_Stopped:
        break;
      default:
        ASSERT_NOT_REACHED();
        break;
    }
  }
  CSoftkeyScreen::Update(elapsedMs);
  // The layout is redone on every update, so the frame and title follow anchors that move as the
  // movie plays.
  Layout();
  for (SG_Presenter* arrow : {m_pLeftArrow, m_pRightArrow}) {
    if (arrow != nullptr) arrow->Update(elapsedMs);
  }
  return false;
}

bool CWidgetScreen::Paint() {
  if (m_root.NeedsRepaint()) {
    if (ICGraphics* graphics = ICGraphics::GetInstance()) {
      // The whole screen is cleared to 0 only when the root needs a repaint, and before the tree
      // paints over it.
      graphics->SetClearColor(0u);
      graphics->Clear(GraphicsClear_All);
    }
  }
  CSoftkeyScreen::Paint();
  // The overlays are drawn in a paint bracket of their own, after the tree: the title bar, the
  // arrows and the scroll indicator.
  BeginPaint();
  CRect anchor;
  const char16_t* title = TitleText();
  if (title != nullptr && m_movieId != 0 && m_movie.GetAnchorRect(static_cast<u32>(m_arrowsAnchor), &anchor)) {
    SG_Presenter* left = SharedPresenter(TitleLeftCap);
    SG_Presenter* right = SharedPresenter(TitleRightCap);
    if (SG_Presenter* middle = SharedPresenter(TitleMiddle)) {
      const i32 x0 = ScreenWidth() / 2 - m_titleWidth / 2;
      const i16 y = left != nullptr ? left->GetY() : anchor.y;
      // The middle piece is stamped every kTitleMiddleStep pixels across the widened title width,
      // on the left cap's row.
      for (i32 i = 0; i < m_titleWidth; i += kTitleMiddleStep) {
        middle->SetPosition(static_cast<i16>(x0 + i), y);
        middle->DrawAtPosition();
      }
    }
    if (left != nullptr) left->DrawAtPosition();
    if (right != nullptr) right->DrawAtPosition();
    // The text uses m_titleX, which was centred on the measured width and not the widened one.
    if (CFont* font = DefaultFont()) font->DrawText(title, -1, m_titleX, anchor.y, -1, -1);
  }
  for (SG_Presenter* arrow : {m_pLeftArrow, m_pRightArrow}) {
    if (arrow != nullptr) arrow->DrawAtPosition();
  }
  if (m_scrollPercent >= 0 && m_pScrollThumb != nullptr && m_movieId != 0 &&
      m_movie.GetAnchorRect(static_cast<u32>(m_scrollAnchor), &anchor)) {
    const i32 cx = anchor.x + anchor.w / 2;
    // The track is tiled every 14 pixels down the anchor, centred on it, with a cap just above and
    // a cap just below.
    for (i32 t = 0; t < anchor.h; t += 14) CUIWidget::BlitImageAt(m_pScrollTrack, cx - 3, anchor.y + t);
    CUIWidget::BlitImageAt(m_pScrollTopCap, cx - 6, anchor.y - 14);
    CUIWidget::BlitImageAt(m_pScrollBottomCap, cx - 6, anchor.y + anchor.h);
    // The thumb's top is anchor.y + percent × (h − 13) / 100. With h of 113 and percent 50, it
    // sits at anchor.y + 50, and 0 to 100 keeps it on the track.
    CUIWidget::BlitImageAt(m_pScrollThumb, cx - 6, anchor.y + m_scrollPercent * (anchor.h - 13) / 100);
  }
  EndPaint();
  return false;
}
