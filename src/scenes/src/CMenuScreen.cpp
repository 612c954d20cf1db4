/*
 * Builds and runs vertical menu screens: an optional centred header and spacer above one
 * wrap-around group of selectable item widgets, all on one scrolling page. Callers set the header,
 * the labels (by resource id or literal text) and the first selection before Build, which turns
 * the stored labels into widgets. HandleMessage plays the move sounds, turns a widget action into
 * an Accept result with m_selected set to the chosen item's tag, and turns a back into a Back
 * result. CTextIdMenuScreen keeps the resource ids beside the labels so a caller can learn which
 * id was chosen, and the help, options and settings menus fill that table in Build before the base
 * Build runs.
 */
#include "CMenuScreen.h"

#include "CCore.h"
#include "CFontMgr.h"
#include "CGameConfig.h"
#include "CGameData.h"
#include "CGraphicFont.h"
#include "CPlayerStats.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameText.h"
#include "ScreenSupport.h"

namespace {

// The fonts of the header and of the items.
constexpr i32 kHeaderFont = 3;
constexpr i32 kItemFont = 0;

// Returns null when there is no font manager, so the widgets get a null font rather than the call
// failing.
CFont* Font(i32 index) {
  CFontMgr* fonts = CFontMgr::GetInstance();
  return fonts != nullptr ? fonts->GetFont(index) : nullptr;
}

// Gives zero when the font is unavailable; it sizes both the header spacer and the item rows.
i32 LineHeight(i32 fontIndex) {
  const CFont* font = Font(fontIndex);
  return font != nullptr ? font->GetHeight() : 0;
}

// Colours and transparency of the menu's widgets.
void Style(CUIWidget* widget, bool transparent) {
  // Tag 0 marks widgets that are not items; Build replaces it with the index on each item widget,
  // and AcceptItem reads that index back.
  widget->SetTag(0);
  widget->SetColors(kScreenBackground, kScreenForeground, kScreenFocus);
  widget->SetTransparent(transparent);
}

}  // namespace

// m_items starts at 0, so a menu built without SetItems has an empty group; m_spacerFlag 1 adds
// the spacer under a header by default.
CMenuScreen::CMenuScreen() : m_items(0), m_selected(0), m_silentAccept(0), m_spacerFlag(1) {}

CMenuScreen::~CMenuScreen() {}

void CMenuScreen::SetHeader(u32 textId) { LoadStringResource(m_header, textId); }

void CMenuScreen::SetHeader(const char16_t* text) { m_header = text; }

// m_items takes n even past kMaxMenuItems, while only the first kMaxMenuItems labels are loaded;
// with a null table only the count changes and the earlier labels stay.
void CMenuScreen::SetItems(const u32* textIds, i32 n) {
  m_items = n;
  if (textIds == nullptr) return;
  for (i32 i = 0; i < n && i < kMaxMenuItems; ++i) LoadStringResource(m_labels[i], textIds[i]);
}

void CMenuScreen::SetItems(const char16_t* const* texts, i32 n) {
  m_items = n;
  if (texts == nullptr) return;
  for (i32 i = 0; i < n && i < kMaxMenuItems; ++i) m_labels[i] = texts[i];
}

// Indexes outside the current count or the label array are ignored; the widgets receive label text
// only in Build.
void CMenuScreen::SetItemText(i32 i, u32 textId) {
  if (i < 0 || i >= m_items || i >= kMaxMenuItems) return;
  LoadStringResource(m_labels[i], textId);
}

void CMenuScreen::SetItemText(i32 i, const char16_t* text) {
  if (i < 0 || i >= m_items || i >= kMaxMenuItems) return;
  m_labels[i] = text;
}

// Checked against m_items, so SetItems must come first; the focus moves to this entry only when
// Build calls FocusItem.
void CMenuScreen::SetSelected(i32 idx) {
  ASSERT_TEXT(idx >= 0, "idx >= 0");
  ASSERT_TEXT(idx < m_items, "idx < m_items");
  m_selected = idx;
}

void CMenuScreen::Build() {
  CWidgetScreen::Build();
  // ScreenStyle_Transparent in m_style makes every widget of the menu transparent.
  const bool transparent = (m_style & ScreenStyle_Transparent) != 0;
  m_page.SetWrapAround(true);

  // Header and spacer appear only for non-empty header text, otherwise the group is the page's
  // first item; the spacer is one header-font line tall.
  if (m_header.GetLength() > 0) {
    Style(&m_headerWidget, transparent);
    m_headerWidget.SetAlignment(Align_HCenter);
    m_headerWidget.SetFont(Font(kHeaderFont));
    m_headerWidget.SetText(m_header.GetBuffer());
    m_page.AddItem(&m_headerWidget);
    Style(&m_spacer, transparent);
    m_spacer.SetHeight(LineHeight(kHeaderFont));
    // With m_spacerFlag 0 the spacer is still styled and sized but stays off the page.
    if (m_spacerFlag != 0) m_page.AddItem(&m_spacer);
  }

  Style(&m_group, transparent);
  m_group.SetFocusable(true);
  m_group.SetSelectable(true);
  m_group.SetMultiSelect(false);
  m_group.SetWrapAround(true);
  m_page.AddItem(&m_group);

  CFont* itemFont = Font(kItemFont);
  i32 built = 0;
  // Each item's tag is its index, so AcceptItem maps the chosen widget back to a position; the
  // third item, for example, gets tag 2.
  for (i32 i = 0; i < m_items; ++i) {
    ASSERT_TEXT(i < kMaxMenuItems, "i < kMaxMenuItems");
    if (i >= kMaxMenuItems) break;
    CSelectItemWidget& item = m_itemWidgets[i];
    Style(&item, transparent);
    item.SetTag(static_cast<u32>(i));
    item.SetFocusable(true);
    item.SetSelectable(true);
    item.SetFont(itemFont);
    item.SetChecked(false);
    item.SetAlignment(Align_HCenter);
    m_group.AddItem(&item);
    built = i + 1;
  }
  // Texts are set in a second pass over only the widgets built, so no label past kMaxMenuItems is
  // read even when m_items is larger.
  for (i32 i = 0; i < built; ++i) m_itemWidgets[i].SetText(m_labels[i].GetBuffer());

  // Focuses the entry from SetSelected, or the one accepted last when the menu is built again.
  m_group.FocusItem(m_selected);
  // Row height is one item-font line; the scroll arrows are created last, once every item is on
  // the page.
  SetRowHeight(LineHeight(kItemFont));
  m_page.CreateScrollArrows();
}

void CMenuScreen::OnReady() { SetPageArrowTouchAreas(this); }

// The page arrows' touch areas are set after each paint, once the base paint has run.
bool CMenuScreen::Paint() {
  const bool painted = CWidgetScreen::Paint();
  OnReady();
  return painted;
}

// p2 of a widget action carries the widget pointer; anything other than a CSelectItemWidget is
// ignored and sets no result.
void CMenuScreen::AcceptItem(uptr widget) {
  CUIWidget* item = reinterpret_cast<CUIWidget*>(widget);
  ASSERT_TEXT(item != nullptr, "pSI");
  if (item == nullptr) return;
  ASSERT_TEXT(item->GetClassId() == ClassId_CSelectItemWidget, "pSI->GetClassId() == ClassId_CSelectItemWidget");
  if (item->GetClassId() != ClassId_CSelectItemWidget) return;
  m_selected = static_cast<i32>(item->GetTag());
  // A nonzero m_silentAccept skips the select sound but still accepts.
  if (m_silentAccept == 0) PlayMenuSound(MenuSound_Select);
  SetResult(NodeResult_Accept);
}

bool CMenuScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  // Softkey messages taken by the deferral are consumed before any menu handling.
  if (DeferSoftkeyMessage(id, p1, p2)) return true;
  switch (id) {
    case EventId_InputUp:
    case EventId_InputDown:
      // Up and down only add a sound here and then still go to the base handler.
      PlayMenuSound(MenuSound_Move);
      break;
    case EventId_LayoutChanged:
      // The movie is evaluated before the base handler lays the screen out again, and the page is
      // repainted afterwards.
      m_movie.Evaluate();
      CWidgetScreen::HandleMessage(id, p1, p2);
      m_page.RequestRepaint();
      return true;
    case EventId_WidgetAction:
      AcceptItem(p2);
      return true;
    case EventId_WidgetBack:
      // Back resets the selection, so the next Build focuses the first item.
      m_selected = 0;
      PlayMenuSound(MenuSound_Back);
      SetResult(NodeResult_Back);
      return true;
    default:
      break;
  }
  return CWidgetScreen::HandleMessage(id, p1, p2);
}

// ---- Menus with an id table -------------------------------------------------

CTextIdMenuScreen::CTextIdMenuScreen() : m_itemIds{} {}

// Returns 0 when there is no valid selection; m_itemIds is in the same order as the labels, so
// selection 1 gives the second id passed to SetItemIds.
u32 CTextIdMenuScreen::GetSelectedTextId() const {
  if (m_selected < 0 || m_selected >= m_items || m_selected >= kMaxMenuItems) return 0;
  return m_itemIds[m_selected];
}

// Back here sets the result without resetting m_selected and without a sound, unlike CMenuScreen.
bool CTextIdMenuScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  if (DeferSoftkeyMessage(id, p1, p2)) return true;
  if (id == EventId_WidgetBack) {
    SetResult(NodeResult_Back);
    return true;
  }
  return CMenuScreen::HandleMessage(id, p1, p2);
}

void CTextIdMenuScreen::SetItemIds(const u32* textIds, i32 n) {
  // Entries past n are zeroed, so a shorter table leaves no stale ids; the same ids then become
  // the labels through SetItems.
  for (i32 i = 0; i < kMaxMenuItems; ++i) m_itemIds[i] = i < n ? textIds[i] : 0;
  SetItems(textIds, n);
}

// The topic ids serve both as labels and as the value the help page looks up.
const u32 CHelpMenuScreen::kTopics[6] = {0x21FF0115, 0x21FF0117, 0x21FF0119, 0x21FF011B, 0x21FF011D, 0x21FF011F};

void CHelpMenuScreen::Build() {
  // The ids go in before the base Build, which turns the labels into widgets.
  SetItemIds(kTopics, 6);
  CMenuScreen::Build();
}

bool CHelpMenuScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  if (DeferSoftkeyMessage(id, p1, p2)) return true;
  if (id == EventId_WidgetAction) {
    // The base handler sets m_selected from the chosen widget first, so the id stored for the help
    // page is the one just picked.
    const bool handled = CMenuScreen::HandleMessage(id, p1, p2);
    if (CPlayerStats* stats = CPlayerStats::GetInstance()) stats->m_helpTopicTextId = GetSelectedTextId();
    return handled;
  }
  if (id == EventId_WidgetBack) {
    // Back keeps m_selected, so the last chosen topic is focused on the next Build.
    PlayMenuSound(MenuSound_Back);
    SetResult(NodeResult_Back);
    return true;
  }
  return CTextIdMenuScreen::HandleMessage(id, p1, p2);
}

void COptionsMenuScreen::Build() {
  // Two fixed entries in this order; their position is what m_selected reports.
  const u32 ids[] = {kHelp, kAbout};
  SetItemIds(ids, 2);
  CMenuScreen::Build();
}


// The volume-keys-ignored flag is set for the menu's active life and cleared again in Exit.
i32 CSettingsMenuScreen::Enter() {
  const i32 result = CMenuScreen::Enter();
  if (CGameData* data = CGameData::GetInstance()) data->SetVolumeKeysIgnored(true);
  return result;
}

void CSettingsMenuScreen::Exit() {
  CMenuScreen::Exit();
  if (CGameData* data = CGameData::GetInstance()) data->SetVolumeKeysIgnored(false);
}

void CSettingsMenuScreen::Build() {
  const CGameConfig* config = CGameConfig::GetInstance();
  const CCore* core = CCore::GetInstance();
  u32 ids[kMaxMenuItems];
  i32 n = 0;
  // The first entry is the sound item when the configuration disables volume control, otherwise
  // the volume item, which is also used without a configuration.
  ids[n++] = config != nullptr && config->m_disableVolumeControl != 0 ? kSound : kVolume;
  // Vibration is listed only on a smartphone core and when the configuration does not disable it,
  // a missing configuration counting as enabled; a smartphone with volume control gets volume,
  // vibration, delete downloads and reset all, four entries.
  if (core != nullptr && core->IsSmartphone() && (config == nullptr || config->m_disableVibration == 0)) {
    ids[n++] = kVibration;
  }
  ids[n++] = kDeleteDownloads;
  ids[n++] = kResetAll;
  SetItemIds(ids, n);
  CMenuScreen::Build();
}
