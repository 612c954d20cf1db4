/*
 * Shows a progress screen: an optional centred image, a title drawn directly with an optional
 * percentage beneath it, a hint text widget, and a bar drawn from two sprite presenters, the fill
 * clipped to the progress value. SetResources and SetTitleText choose the content before Load,
 * which acquires the image and title text, reads the hint text and makes sure the bar sprites are
 * loaded; Unload and destruction release them again. Progress, percentage and finish are pushed in
 * from outside, and Update turns a pending finish into an Accept result, while Back sets a Back
 * result.
 */
#include "CProgressScreen.h"

#include <new>
#include <utility>

#include "CFontMgr.h"
#include "CGameConfig.h"
#include "CGraphicFont.h"
#include "EventIds.h"
#include "ICGraphics2d.h"
#include "ICStdUtil.h"
#include "SG_Home.h"
#include "SG_Presenter.h"
#include "ScreenResources.h"
#include "ScreenSupport.h"

namespace {

constexpr i32 kTextFont = 3;
// The hint widget's distance from the screen's sides.
constexpr i32 kHintInset = 6;

CFont* TextFont() {
  CFontMgr* fonts = CFontMgr::GetInstance();
  return fonts != nullptr ? fonts->GetFont(kTextFont) : nullptr;
}

// Pumps the sprite engine's load queue until it is idle.
void DrainLoadQueue(SG_Home* home) {
  bool ok = true;
  // Loops until ProcessQueue reports no more work, each call taking one load slice; ok is passed
  // but not read.
  while (home->ProcessQueue(SG_LoadSliceMs, &ok)) {
  }
}

SG_Presenter* MakeBarPresenter(i32 animation) {
  // Both presenters share kBarArchetype and differ only in animation; they sit at the origin, and
  // Draw is given the position.
  SG_Presenter* p = new (std::nothrow) SG_Presenter(CProgressScreen::kBarArchetype, 0);
  if (p == nullptr) return nullptr;
  p->PlayAnimation(animation);
  p->SetPosition(0, 0);
  return p;
}

}  // namespace

CProgressScreen::CProgressScreen()
    : m_backgroundColour(0xFF000000),
      m_imageKey(0),
      m_titleTextId(0),
      m_hintTextId(0),
      m_finish(0),
      m_progress(0),
      m_pImage(nullptr),
      m_imageHeld(0),
      m_pTitleText(nullptr),
      m_titleHeld(0),
      m_pBarFrame(nullptr),
      m_pBarFill(nullptr),
      m_showPercentage(0),
      m_percentage(0) {}

CProgressScreen::~CProgressScreen() {
  m_hintWidget.SetText(nullptr);
  m_imageWidget.SetImage(nullptr);
  ReleaseHeld();
}

void CProgressScreen::SetResources(u32 backgroundColour, u32 imageKey, u32 titleTextId) {
  m_backgroundColour = backgroundColour;
  m_imageKey = imageKey;
  m_titleTextId = titleTextId;
}

void CProgressScreen::SetTitleText(CStrWChar text) {
  // A title held from the resource store is released before switching to the owned copy;
  // m_titleTextId 0 stops Load from fetching a resource title again.
  if (m_titleHeld != 0) ReleaseScreenResource(m_titleHeld);
  m_titleHeld = 0;
  m_titleTextId = 0;
  m_ownTitle = std::move(text);
  m_pTitleText = &m_ownTitle;
}

void CProgressScreen::ReleaseHeld() {
  if (m_imageHeld != 0) ReleaseScreenResource(m_imageHeld);
  m_imageHeld = 0;
  m_pImage = nullptr;
  // m_pTitleText is cleared only when it pointed at a released resource; an owned title from
  // SetTitleText stays.
  if (m_titleHeld != 0) {
    ReleaseScreenResource(m_titleHeld);
    m_pTitleText = nullptr;
  }
  m_titleHeld = 0;
  // The presenters are owned here and deleted; the next Load makes new ones.
  delete m_pBarFrame;
  delete m_pBarFill;
  m_pBarFrame = nullptr;
  m_pBarFill = nullptr;
}

void CProgressScreen::Load() {
  CWidgetScreen::Load();
  // m_imageHeld keeps the key acquired, so that same key is released later; it stays 0 when
  // acquisition fails.
  if (m_imageKey != 0 && m_imageHeld == 0 && AcquireScreenImage(m_imageKey, &m_pImage)) m_imageHeld = m_imageKey;
  if (m_titleTextId != 0 && m_titleHeld == 0) {
    const CStrWChar* title = nullptr;
    if (AcquireScreenText(m_titleTextId, &title)) {
      m_titleHeld = m_titleTextId;
      m_pTitleText = title;
    }
  }
  // The hint is read again on every Load while a hint id is set.
  if (m_hintTextId != 0) {
    if (const CGameConfig* config = CGameConfig::GetInstance()) config->GetInstructionText(m_hintText, m_hintTextId);
  }
  // The bar's sprites are ready when Load returns. Work queued by others is
  // finished first: nothing may be queued while the queue runs.
  if (SG_Home* home = SG_Home::GetInstance()) {
    home->Init();
    DrainLoadQueue(home);
    home->QueueLoad(kBarArchetype, 0);
    DrainLoadQueue(home);
    // Without the sprites (damaged or missing data) there is no bar.
    if (home->IsLoaded(kBarArchetype, 0)) {
      // Presenters are made only when missing, so a repeated Load keeps the existing ones.
      if (m_pBarFrame == nullptr) m_pBarFrame = MakeBarPresenter(kBarFrameAnimation);
      if (m_pBarFill == nullptr) m_pBarFill = MakeBarPresenter(kBarFillAnimation);
    }
  }
}

void CProgressScreen::Unload() {
  CWidgetScreen::Unload();
  m_imageWidget.SetImage(nullptr);
  ReleaseHeld();
}

void CProgressScreen::Build() {
  CWidgetScreen::Build();
  // The image widget is added only when Load got an image, with the background colour from
  // SetResources.
  if (m_pImage != nullptr) {
    m_imageWidget.SetTag(0);
    m_imageWidget.SetColors(m_backgroundColour, kScreenForeground, kScreenFocus);
    m_imageWidget.SetImage(m_pImage);
    m_root.AddChild(&m_imageWidget, 0);
  }
  // The hint widget is added only for non-empty hint text.
  if (m_hintText.GetLength() > 0) {
    m_hintWidget.SetTag(0);
    m_hintWidget.SetAlignment(Align_HCenter | Align_Top);
    m_hintWidget.SetColors(kScreenBackground, kScreenForeground, kScreenFocus);
    m_hintWidget.SetTransparent(true);
    m_hintWidget.SetFont(TextFont());
    m_hintWidget.SetText(m_hintText.GetBuffer());
    m_hintWidget.SetEnabled(true);
    m_root.AddChild(&m_hintWidget, 0);
  }
}

void CProgressScreen::Layout() {
  CWidgetScreen::Layout();
  if (m_pImage == nullptr) return;
  const CRect r = *m_root.GetRect();
  const i32 w = m_imageWidget.GetContentWidth();
  const i32 h = m_imageWidget.GetContentHeight();
  // Centres the image in the root: a 240 by 320 root and a 100 by 50 image give x 70 and y 135.
  m_imageWidget.SetRect(CRect{static_cast<i16>((r.w - w) / 2), static_cast<i16>((r.h - h) / 2), static_cast<i16>(w),
                              static_cast<i16>(h)});
}

bool CProgressScreen::Update(u32 elapsedMs) {
  const bool result = CWidgetScreen::Update(elapsedMs);
  // A finish becomes Accept only while no result is set, so an earlier Back is kept.
  if (m_finish != 0 && GetResult() == 0) SetResult(NodeResult_Accept);
  return result;
}

bool CProgressScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  if (id == EventId_WidgetBack) {
    PlayMenuSound(MenuSound_Back);
    SetResult(NodeResult_Back);
    return true;
  }
  return CWidgetScreen::HandleMessage(id, p1, p2);
}

bool CProgressScreen::Paint() {
  const bool painted = CWidgetScreen::Paint();
  BeginPaint();
  i32 width = 0;
  i32 height = 0;
  CUIWidget::GetTargetSize(&width, &height);
  CFont* font = TextFont();
  const i32 line = font != nullptr ? font->GetHeight() : 0;

  const char16_t* title = m_pTitleText != nullptr ? m_pTitleText->GetBuffer() : nullptr;
  if (title != nullptr && font != nullptr) {
    const i32 titleWidth = font->MeasureText(title, -1, -1, nullptr);
    // With a hint id the title sits two lines above the bottom, otherwise at mid-height; the
    // percentage goes one line lower.
    const i32 y = m_hintTextId != 0 ? height - 2 * line : height / 2;
    font->DrawText(title, -1, width / 2 - titleWidth / 2, y, -1, -1);
    if (m_showPercentage != 0) {
      char16_t number[16];
      // %i%% prints the number followed by a percent sign, so 42 gives 42%.
      ICStdUtil::SNWPrintf(number, 16, u"%i%%", m_percentage);
      const i32 numberWidth = font->MeasureText(number, -1, -1, nullptr);
      font->DrawText(number, -1, width / 2 - numberWidth / 2, y + line, -1, -1);
    }
  }

  m_hintWidget.SetRect(CRect{kHintInset,
                             static_cast<i16>(height / 2 - m_hintWidget.GetContentHeight() + line - line / 8),
                             static_cast<i16>(width - 2 * kHintInset), static_cast<i16>(height / 2)});
  m_hintWidget.SetVisible(true);

  CRect anchor;
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  // The bar needs a movie, both presenters, a graphics instance and a visible extra anchor, and it
  // is centred on the anchor's vertical middle.
  if (m_movieId != 0 && m_pBarFrame != nullptr && m_pBarFill != nullptr && g2d != nullptr &&
      m_movie.IsAnchorVisible(static_cast<u32>(m_extraAnchor)) &&
      m_movie.GetAnchorRect(static_cast<u32>(m_extraAnchor), &anchor)) {
    const i32 y = anchor.y + anchor.h / 2;
    m_pBarFrame->Draw(width, y);
    const CRect saved = *g2d->GetClipRect();
    // Progress is clamped to 0 through 100 and the fill clipped to that share of the width: 40 on
    // a 240-wide target clips at 96.
    const i32 progress = m_progress < 0 ? 0 : (m_progress > 100 ? 100 : m_progress);
    g2d->SetClipRect(0, anchor.y, static_cast<i16>(width * progress / 100), anchor.h);
    m_pBarFill->Draw(width, y);
    // The clip saved before is restored, so later drawing is not clipped to the bar.
    g2d->SetClipRect(&saved);
  }
  EndPaint();
  return painted;
}
