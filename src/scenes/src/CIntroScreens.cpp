/*
 * Shows the timed intro screens: a splash with a background colour and an optional positioned
 * image, and a logo screen that slides and bounces a logo in, plays a jingle and then fades the
 * logo out. Both screens count time in Update from a -1 start value, so the first frame after
 * entry only starts the clock. Both report how they ended through SetResult: 1 when time runs out
 * (or, for the splash, on any tap or action) and 2 on back. Resources are acquired in Load and
 * given back in Unload or the destructor, guarded by a held flag. The logo is drawn by hand in
 * Paint, where Place turns the elapsed time into a position, a cropped width and an opacity.
 */
#include "CIntroScreens.h"

#include "CMedia.h"
#include "CResourceMedia.h"
#include "CUIWidget.h"
#include "EventIds.h"
#include "GameKeyMappings.h"
#include "ICGraphics.h"
#include "ICGraphics2d.h"
#include "ICMediaPlayer.h"
#include "ScreenResources.h"

namespace {

constexpr u32 kWhite = 0xFFFFFFFF;
constexpr u32 kSplashFocus = 0xFF00A7C7;
// Style bits that keep a splash image at the top.
constexpr u32 kTopStyles = 0x16;
// One in 16.16 fixed point: the opacity of a fully opaque logo, which Place's fade counts down
// from.
constexpr i32 kOne = 0x10000;

}  // namespace

// ---- CIntroScreen

CIntroScreen::CIntroScreen()
    : m_colour(0xFF000000), m_imageKey(0), m_durationMs(0), m_elapsedMs(-1), m_pImage(nullptr), m_imageHeld(0) {
  m_style = 0;
  // The background uses m_colour's default until SetResources replaces it.
  m_bgColor = m_colour;
}

CIntroScreen::~CIntroScreen() {
  // Released only when Load's acquire succeeded, so a screen that was never loaded releases
  // nothing.
  if (m_imageHeld != 0) ReleaseScreenResource(m_imageKey);
}

// Call this before Load. Load acquires an image only when m_imageKey is nonzero, and Update ends
// the screen once m_durationMs has passed.
void CIntroScreen::SetResources(u32 colour, u32 imageKey, i32 durationMs) {
  m_colour = colour;
  m_bgColor = colour;
  m_imageKey = imageKey;
  m_durationMs = durationMs;
}

void CIntroScreen::Load() {
  CWidgetScreen::Load();
  // m_imageHeld records whether the acquire succeeded. Build and Layout skip the image while
  // m_pImage is null, leaving just the background colour.
  if (m_imageKey != 0 && m_imageHeld == 0) m_imageHeld = AcquireScreenImage(m_imageKey, &m_pImage) ? 1 : 0;
}

void CIntroScreen::Unload() {
  CWidgetScreen::Unload();
  if (m_imageHeld != 0) ReleaseScreenResource(m_imageKey);
  m_imageHeld = 0;
  m_pImage = nullptr;
  // The widget drops its pointer to the image that was just given back.
  m_image.SetImage(nullptr);
}

void CIntroScreen::Build() {
  CWidgetScreen::Build();
  // Without an image, no image widget is added and only the root's background colour shows.
  if (m_pImage == nullptr) return;
  m_image.SetTag(0);
  m_image.SetColors(m_colour, kWhite, kSplashFocus);
  m_image.SetImage(m_pImage);
  m_root.AddChild(&m_image, 0);
}

void CIntroScreen::Layout() {
  CWidgetScreen::Layout();
  if (m_pImage == nullptr) return;
  i32 w = 0;
  i32 h = 0;
  CUIWidget::GetImageSize(m_pImage, &w, &h);
  // The image is centred in the root's rect by default. For example, an area with y 0 and h 320
  // and an image with h 100 gives y = 110.
  const CRect area = *m_root.GetRect();
  const i32 x = area.x + (area.w - w) / 2;
  i32 y = area.y + (area.h - h) / 2;
  // The top styles win only when the image is shorter than the area. A taller image stays centred
  // so its overflow splits evenly. In the example above, the top style gives y = 0 and the bottom
  // anchor gives y = 220.
  if ((m_style & kTopStyles) != 0 && area.h > h) {
    y = area.y;
  } else if ((m_style & ScreenStyle_AnchorBottom) != 0) {
    y = area.y + area.h - h;
  }
  m_image.SetRect(CRect{static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(w), static_cast<i16>(h)});
}

bool CIntroScreen::Update(u32 elapsedMs) {
  CWidgetScreen::Update(elapsedMs);
  // The first Update only starts the clock at 0, so time spent before the first frame, such as
  // loading, is not counted against the duration.
  if (m_elapsedMs < 0) {
    m_elapsedMs = 0;
  } else {
    m_elapsedMs += static_cast<i32>(elapsedMs);
    // With a zero duration, the screen finishes on the second Update.
    if (m_elapsedMs >= m_durationMs) SetResult(1);
  }
  return false;
}

bool CIntroScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  switch (id) {
    case EventId_LayoutChanged:
    case EventId_WidgetAction:
    case EventId_InputAction:
    case EventId_TouchBegan:
    // Any tap, click, action or layout change ends the splash early, just as if its time had run
    // out.
    case EventId_MouseButtonDown:
      SetResult(1);
      return true;
    case EventId_WidgetBack:
      SetResult(2);
      return true;
    default:
      return CWidgetScreen::HandleMessage(id, p1, p2);
  }
}

// ---- CVexLogoScreen

CVexLogoScreen::CVexLogoScreen() : m_pLogo(nullptr), m_pJingle(nullptr), m_held(0), m_elapsedMs(-1), m_jingleHandle(0) {}

CVexLogoScreen::~CVexLogoScreen() {
  // The jingle is stopped before its sound data is released.
  StopJingle();
  if (m_held != 0) {
    ReleaseScreenResource(kLogoImage);
    ReleaseScreenResource(RES_LOGO_JINGLE);
  }
}

void CVexLogoScreen::Load() {
  CSoftkeyScreen::Load();
  // Both resources are acquired at most once, until Unload clears m_held.
  if (m_held == 0) {
    AcquireScreenImage(kLogoImage, &m_pLogo);
    void* jingle = nullptr;
    AcquireScreenObject(RES_LOGO_JINGLE, ClassId_CResourceMedia, &jingle);
    m_pJingle = static_cast<CMedia*>(jingle);
    m_held = 1;
  }
}

void CVexLogoScreen::Unload() {
  CSoftkeyScreen::Unload();
  if (m_held != 0) {
    ReleaseScreenResource(kLogoImage);
    ReleaseScreenResource(RES_LOGO_JINGLE);
  }
  m_held = 0;
  m_pLogo = nullptr;
  m_pJingle = nullptr;
}

void CVexLogoScreen::Build() {
  CSoftkeyScreen::Build();
  m_root.SetTransparent(true);
}

i32 CVexLogoScreen::Enter() {
  CSoftkeyScreen::Enter();
  ICMediaPlayer* player = ICMediaPlayer::Find();
  // A handle of 0 means nothing is playing, which lets StopJingle skip the stop.
  m_jingleHandle = player != nullptr && m_pJingle != nullptr ? player->PlaySound(m_pJingle, 0, 0) : 0;
  return 0;
}

void CVexLogoScreen::StopJingle() {
  // A second call after a stop does nothing, because the handle was zeroed.
  if (m_jingleHandle == 0) return;
  if (ICMediaPlayer* player = ICMediaPlayer::Find()) player->StopSound(m_jingleHandle);
  m_jingleHandle = 0;
}

void CVexLogoScreen::Exit() {
  // The jingle stops before its sound data is given back.
  StopJingle();
  CSoftkeyScreen::Exit();
}

void CVexLogoScreen::Activate() {
  CSoftkeyScreen::Activate();
  // The menu key mappings set here are cleared again in Deactivate.
  SetMenuKeyMappings();
}

void CVexLogoScreen::Deactivate() {
  CSoftkeyScreen::Deactivate();
  ClearMenuKeyMappings();
}

bool CVexLogoScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  switch (id) {
    case EventId_WidgetBack:
      SetResult(2);
      return true;
    case EventId_WidgetAction:
    case EventId_InputAction:
    case EventId_TouchBegan:
    case EventId_MouseButtonDown:
      // A tap jumps ahead to kSkipToMs instead of ending the screen. A tap at or past that point
      // changes nothing.
      if (m_elapsedMs < kSkipToMs) m_elapsedMs = kSkipToMs;
      return true;
    default:
      return CSoftkeyScreen::HandleMessage(id, p1, p2);
  }
}

bool CVexLogoScreen::Update(u32 elapsedMs) {
  CSoftkeyScreen::Update(elapsedMs);
  if (m_elapsedMs < 0) {
    m_elapsedMs = 0;
  } else {
    m_elapsedMs += static_cast<i32>(elapsedMs);
  }
  // Once elapsed time reaches kEndMs, the jingle stops and the screen finishes with result 1.
  if (m_elapsedMs >= kEndMs) {
    StopJingle();
    SetResult(1);
  }
  return false;
}

CVexLogoScreen::Placement CVexLogoScreen::Place(i32 t, i32 w, i32 h, i32 targetW, i32 targetH) {
  Placement p;
  // x0 and y0 centre the logo, with an odd width rounding left. For example, targetW 240 and w 97
  // give 240 - 168 - 1 = 71.
  const i32 x0 = targetW - (targetW + w) / 2 - (w % 2);
  const i32 y0 = (targetH - h) / 2;
  p.x = x0;
  p.y = y0;
  // The visible width of the logo grows in steps over time and is never wider than the image
  // itself.
  p.sourceWidth = t <= 1750 ? 97 : (t <= 2000 ? 129 : w);
  if (p.sourceWidth > w) p.sourceWidth = w;
  if (t > 0 && t <= 1500) {
    // Slides in from the right, bouncing twice every half second.
    const i64 r = t % 500 - 250;
    const i64 d = y0;
    // r²/62500 is 1 at the ends of each 500 ms period and 0 in its middle. So y is y0 when t % 500
    // is 0 and reaches 0 (the top) when t % 500 is 250.
    p.y = static_cast<i32>(y0 - (d - d * r * r / 62500));
    // x starts (targetW + w) / 2 to the right of x0 and reaches x0 at t = 1500. At t = 750 it is
    // halfway.
    p.x = x0 + static_cast<i32>(static_cast<i64>((targetW + w) / 2) * (1500 - t) / 1500);
  }
  if (t < kSkipToMs) {
    p.opacity = kOne;
  } else if (t < kEndMs) {
    // A linear fade over 500 ms. For example, 250 ms past kSkipToMs gives 0x10000 - (250 << 16) /
    // 500 = 0x8000, which is half opacity.
    p.opacity = kOne - static_cast<i32>((static_cast<i64>(t - kSkipToMs) << 16) / 500);
  } else {
    p.opacity = 0;
  }
  return p;
}

bool CVexLogoScreen::Paint() {
  // The root is transparent and a node draws straight into the target: the
  // whole target goes back to the background first, so nothing of the
  // screen before and none of the logo's earlier places stays behind it.
  if (ICGraphics* graphics = ICGraphics::GetInstance()) {
    graphics->SetClearColor(kScreenBackground);
    graphics->Clear(GraphicsClear_Color);
  }
  // The logo's timeline starts 250 ms after the screen's clock, so nothing is drawn for the first
  // 250 ms.
  const i32 t = m_elapsedMs - 250;
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (t > 0 && m_pLogo != nullptr && g2d != nullptr) {
    i32 w = 0;
    i32 h = 0;
    i32 targetW = 0;
    i32 targetH = 0;
    CUIWidget::GetImageSize(m_pLogo, &w, &h);
    CUIWidget::GetTargetSize(&targetW, &targetH);
    const Placement p = Place(t, w, h, targetW, targetH);
    if (p.opacity > 0) {
      BeginPaint();
      const CRect source{0, 0, static_cast<i16>(p.sourceWidth), static_cast<i16>(h)};
      // Blending is turned on only during the fade. A fully opaque logo is drawn with the blend
      // state left as pushed.
      const bool translucent = p.opacity < kOne;
      g2d->PushState(G2dState_Blend);
      g2d->PushState(G2dState_Color);
      if (translucent) {
        g2d->Enable(G2dState_Blend);
        g2d->SetBlendFunction(G2dBlend_ConstAlphaInvConstAlphaAdd);
      }
      // The opacity goes in as the constant alpha used by the blend function, and the colour
      // channels stay at full.
      g2d->SetColor(static_cast<u32>(p.opacity), kOne, kOne, kOne);
      g2d->PushTransform();
      g2d->Translate(WidgetToFixed(p.x), WidgetToFixed(p.y));
      g2d->Blit(m_pLogo, 0, &source);
      g2d->PopTransform();
      // States are popped in the reverse order of their pushes, so the blend and colour settings
      // from before this draw come back.
      if (translucent) g2d->Disable(G2dState_Blend);
      g2d->PopState(G2dState_Color);
      g2d->PopState(G2dState_Blend);
      EndPaint();
    }
  }
  return CSoftkeyScreen::Paint();
}
