/*
 * Shows one block of text in a single widget on a scrolling page, using the body font's height as
 * the row height. The text is set before Build from a resource id, a literal, or the assembled
 * About text. HandleMessage lets the base handler act first and plays a sound only for messages it
 * handled. CHelpScreen chooses its title and body at construction from the help topic id kept in
 * the player stats, falling back to the instructions text when no help page matches.
 */
#include "CMessageScreen.h"

#include "CFontMgr.h"
#include "CGameConfig.h"
#include "CGraphicFont.h"
#include "CPlayerStats.h"
#include "EventIds.h"
#include "GameText.h"
#include "ScreenSupport.h"

namespace {

constexpr i32 kBodyFont = 3;

// The About page's texts.
constexpr u32 kAboutHead = 0x21FF0153;
constexpr u32 kAboutMiddle = 0x21FF0154;
constexpr u32 kAboutTail = 0x21FF0155;

// The help topics: title and body.
struct HelpPage {
  u32 topic;
  u32 body;
};
constexpr HelpPage kHelpPages[] = {
    {0x21FF0117, 0x21FF0118}, {0x21FF0119, 0x21FF011A}, {0x21FF011B, 0x21FF011C},
    {0x21FF011D, 0x21FF011E}, {0x21FF011F, 0x21FF0120},
};

CFont* BodyFont() {
  CFontMgr* fonts = CFontMgr::GetInstance();
  return fonts != nullptr ? fonts->GetFont(kBodyFont) : nullptr;
}

}  // namespace

CMessageScreen::CMessageScreen() {}

// The widget's text is cleared before m_text, whose buffer it was given in Build, is destroyed.
CMessageScreen::~CMessageScreen() { m_body.SetText(nullptr); }

void CMessageScreen::SetText(u32 textId) { LoadStringResource(m_text, textId); }

void CMessageScreen::SetText(const char16_t* text) { m_text = text; }

// Assembled in order: head, version text, middle, tail, build info; part is reused for both
// generated pieces.
void CMessageScreen::SetAboutText() {
  CStrWChar part;
  m_text.Clear();
  AppendStringResource(m_text, kAboutHead);
  GetAboutVersionText(part);
  m_text.Append(part.GetBuffer());
  AppendStringResource(m_text, kAboutMiddle);
  AppendStringResource(m_text, kAboutTail);
  GetBuildInfoText(part);
  m_text.Append(part.GetBuffer());
}

void CMessageScreen::Build() {
  CWidgetScreen::Build();
  CFont* font = BodyFont();
  m_body.SetTag(0);
  // ScreenStyle_Centred centres the text, otherwise it is left aligned.
  m_body.SetAlignment((m_style & ScreenStyle_Centred) != 0 ? Align_HCenter : Align_Left);
  m_body.SetColors(kScreenBackground, kScreenForeground, kScreenFocus);
  m_body.SetTransparent((m_style & ScreenStyle_Transparent) != 0);
  m_body.SetFont(font);
  m_body.SetText(m_text.GetBuffer());
  m_page.AddItem(&m_body);
  SetRowHeight(font != nullptr ? font->GetHeight() : 0);
  m_page.CreateScrollArrows();
}

void CMessageScreen::OnReady() { SetPageArrowTouchAreas(this); }

bool CMessageScreen::Paint() {
  const bool painted = CWidgetScreen::Paint();
  OnReady();
  return painted;
}

bool CMessageScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  if (DeferSoftkeyMessage(id, p1, p2)) return true;
  const bool handled = CWidgetScreen::HandleMessage(id, p1, p2);
  // Unhandled messages return false with no sound, so a sound marks only input the screen acted
  // on.
  if (!handled) return false;
  switch (id) {
    case EventId_InputBack:
    case EventId_InputSoftkeyBack:
      PlayMenuSound(MenuSound_Back);
      break;
    case EventId_InputUp:
    case EventId_InputDown:
      PlayMenuSound(MenuSound_Move);
      break;
    case EventId_InputSoftkeyAction:
      PlayMenuSound(MenuSound_Select);
      break;
    default:
      break;
  }
  return handled;
}

// ---- Help page --------------------------------------------------------------

CHelpScreen::CHelpScreen() {
  const CPlayerStats* stats = CPlayerStats::GetInstance();
  const u32 topic = stats != nullptr ? stats->m_helpTopicTextId : 0;
  bool found = false;
  // Every page is compared with the stored topic; without player stats the topic is 0.
  for (const HelpPage& page : kHelpPages) {
    if (page.topic != topic) continue;
    SetTitle(page.topic);
    SetText(page.body);
    found = true;
  }
  if (!found) {
    SetTitle(kInstructionsTitle);
    if (const CGameConfig* config = CGameConfig::GetInstance()) {
      // With a configuration the instructions come from GetInstructionText written into m_text;
      // otherwise the plain resource is loaded.
      config->GetInstructionText(m_text, kInstructionsText);
    } else {
      SetText(kInstructionsText);
    }
  }
  SetMargins(6, 0);
}

void CHelpScreen::Build() {
  // Scrolling does not wrap from end to start; set before the base Build so the page has it when
  // built.
  m_page.SetWrapAround(false);
  CMessageScreen::Build();
}
