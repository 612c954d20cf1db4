/*
 * A screen node with a root widget and a softkey widget. It has two labels, action and back, and
 * each label is a resource key shown as either a text or an image. Enter loads the labels, builds
 * the widget tree and lays it out, and Exit gives the labels back. Each label records which key it
 * holds, so every acquire is balanced by exactly one release even after its key changes. A widget
 * action or back event becomes result 1 or 2 on the node, and Layout places the softkey strip
 * along the screen edge that the platform's softkey corners give.
 */
#include "CSoftkeyScreen.h"

#include "CCore.h"
#include "CFontMgr.h"
#include "CGraphicFont.h"
#include "CPaintContext.h"
#include "CStrWChar.h"
#include "Debug.h"
#include "EventIds.h"
#include "KeyCodes.h"
#include "GameKeyMappings.h"
#include "ScreenResources.h"

namespace {

// Font 0 of the font manager, or null when there is no manager.
CFont* DefaultFont() {
  CFontMgr* fonts = CFontMgr::GetInstance();
  return fonts != nullptr ? fonts->GetFont(0) : nullptr;
}

const char16_t* TextOf(const CStrWChar* text) { return text != nullptr ? text->GetBuffer() : nullptr; }

}  // namespace

// While this is nonzero, Paint wraps the tree's paint in BeginPaint and EndPaint.
CSoftkeyScreen::CSoftkeyScreen() : m_paintBrackets(1) {}

CSoftkeyScreen::~CSoftkeyScreen() {
  ReleaseLabel(&m_action);
  ReleaseLabel(&m_back);
}

void CSoftkeyScreen::LoadLabel(Label* label) {
  // Any earlier hold is given back first, so reloading or changing a label never leaks a
  // reference.
  ReleaseLabel(label);
  if (label->key == 0) return;
  const bool held = label->isImage != 0 ? AcquireScreenImage(label->key, &label->image)
                                        : AcquireScreenText(label->key, &label->text);
  // held is set whenever a reference was taken, even if the resource was of the other kind and the
  // pointer stayed null, so ReleaseLabel still gives it back.
  if (held) label->held = label->key;
}

void CSoftkeyScreen::ReleaseLabel(Label* label) {
  // The key is kept so that LoadLabel can take the resource again. Only the hold and the pointers
  // are cleared.
  if (label->held != 0) ReleaseScreenResource(label->held);
  label->held = 0;
  label->text = nullptr;
  label->image = nullptr;
}

void CSoftkeyScreen::ShowLabels() {
  CFont* font = DefaultFont();
  m_softkeys.SetActionImage(m_action.image);
  // A font is given only for a text label. Null pointers pass through, so the widget drops a label
  // that is not loaded.
  m_softkeys.SetActionFont(m_action.text != nullptr ? font : nullptr);
  m_softkeys.SetActionText(TextOf(m_action.text));
  m_softkeys.SetBackImage(m_back.image);
  m_softkeys.SetBackFont(m_back.text != nullptr ? font : nullptr);
  m_softkeys.SetBackText(TextOf(m_back.text));
}

// Only records the keys and kinds. Nothing is acquired until Load, and a hold taken under an
// earlier key is given back by the next LoadLabel.
void CSoftkeyScreen::SetSoftkeys(u32 actionKey, u32 backKey, bool actionIsImage, bool backIsImage) {
  m_action.key = actionKey;
  m_back.key = backKey;
  m_action.isImage = actionIsImage ? 1 : 0;
  m_back.isImage = backIsImage ? 1 : 0;
}

// Kinds are updated for both labels, but only a label whose key differs is reloaded, so changing
// the kind alone with the same key loads nothing new.
void CSoftkeyScreen::ChangeSoftkeys(u32 actionKey, u32 backKey, bool actionIsImage, bool backIsImage) {
  m_action.isImage = actionIsImage ? 1 : 0;
  m_back.isImage = backIsImage ? 1 : 0;
  bool changed = false;
  for (auto [label, key] : {std::pair{&m_action, actionKey}, std::pair{&m_back, backKey}}) {
    if (label->key == key) continue;
    label->key = key;
    LoadLabel(label);
    changed = true;
  }
  // The widget must not keep a label that was just given back.
  if (changed) ShowLabels();
}

i32 CSoftkeyScreen::Enter() {
  // Labels must be loaded before Build, because Build's ShowLabels reads them. Layout comes last
  // because it needs the softkey widget's content size.
  Load();
  Build();
  Layout();
  return 0;
}

void CSoftkeyScreen::Exit() { Unload(); }

void CSoftkeyScreen::Activate() {
  m_softkeys.SetVisible(true);
  SetMenuSoftkeyMappings();
}

void CSoftkeyScreen::Deactivate() {
  m_softkeys.SetVisible(false);
  ClearMenuSoftkeyMappings();
}

bool CSoftkeyScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  switch (id) {
    case EventId_LayoutChanged:
      Layout();
      return true;
    case EventId_WidgetAction:
      // SetResult keeps the first code, so if both events come before the result is cleared, the
      // earlier one wins.
      SetResult(1);
      return true;
    case EventId_WidgetBack:
      SetResult(2);
      return true;
    case EventId_WidgetChanged:
      return false;
    default:
      // Every other message is left to the widget tree, and its answer becomes this node's answer.
      return m_root.DispatchMessage(id, p1, p2);
  }
}

bool CSoftkeyScreen::Update(u32 elapsedMs) { return m_root.Update(elapsedMs); }

bool CSoftkeyScreen::Paint() {
  if (m_paintBrackets != 0) BeginPaint();
  const bool painted = m_root.Paint();
  if (m_paintBrackets != 0) EndPaint();
  return painted;
}

void CSoftkeyScreen::SetupPaintContext() {
  if (CPaintContext* context = CPaintContext::GetInstance()) {
    context->SetSurface(GetSurface());
    // The flag is true only for surface mode 3.
    context->SetFlag(GetSurfaceMode() == 3);
  }
}

void CSoftkeyScreen::Load() {
  LoadLabel(&m_action);
  LoadLabel(&m_back);
}

void CSoftkeyScreen::Unload() {
  ReleaseLabel(&m_action);
  ReleaseLabel(&m_back);
  // Nothing given back stays on the widget.
  ShowLabels();
}

void CSoftkeyScreen::Build() {
  m_root.SetTag(0);
  m_root.SetColors(kScreenBackground, kScreenForeground, kScreenFocus);
  m_root.SetTransparent(false);
  m_root.SetFocusable(true);
  m_root.SetSelectable(true);
  const CCore* core = CCore::GetInstance();
  // The softkeys are styled and labelled only on a device that reports softkeys and only when at
  // least one key is set. The widget is added to the root in every case.
  if (core != nullptr && core->HasSoftkeys() && (m_action.key != 0 || m_back.key != 0)) {
    m_softkeys.SetTag(0);
    m_softkeys.SetColors(kScreenBackground, kScreenForeground, kScreenFocus);
    m_softkeys.SetTransparent(true);
    ShowLabels();
  }
  m_root.AddChild(&m_softkeys, kSoftkeyOrder);
  m_root.Focus(true);
  m_root.Select(true);
}

void CSoftkeyScreen::Layout() {
  i32 w = 0;
  i32 h = 0;
  CUIWidget::GetTargetSize(&w, &h);
  const CRect full = {0, 0, static_cast<i16>(w), static_cast<i16>(h)};
  m_root.SetRect(full);
  // The softkey widget first gets the full target rectangle, so that UpdateLayout can work out its
  // content size before the strip is cut.
  m_softkeys.SetRect(full);
  m_softkeys.UpdateLayout();
  // The platform's corners of the two softkeys (bottom left and right
  // without device services).
  CCore* core = CCore::GetInstance();
  const i32 left = core != nullptr ? core->GetSoftkeyPosition(KEYCODE_SOFT1) : SOFTKEY_POSITION_BOTTOM_LEFT;
  const i32 right = core != nullptr ? core->GetSoftkeyPosition(KEYCODE_SOFT2) : SOFTKEY_POSITION_BOTTOM_RIGHT;
  m_softkeys.SetLeftPosition(left);
  m_softkeys.SetRightPosition(right);
  const i32 cw = m_softkeys.GetContentWidth();
  const i32 ch = m_softkeys.GetContentHeight();
  CRect strip;
  // With a 240x320 target, bottom-left and bottom-right corners and a content height of 30, the
  // strip is (0, 290, 240, 30). The other pairs put it along the right edge, the top edge or the
  // left edge, sized by content width or height.
  if (left == SOFTKEY_POSITION_BOTTOM_LEFT && right == SOFTKEY_POSITION_BOTTOM_RIGHT) {
    strip.Set(0, static_cast<i16>(h - ch), static_cast<i16>(w), static_cast<i16>(ch));
  } else if (left == SOFTKEY_POSITION_BOTTOM_RIGHT && right == SOFTKEY_POSITION_TOP_RIGHT) {
    strip.Set(static_cast<i16>(w - cw), 0, static_cast<i16>(cw), static_cast<i16>(h));
  } else if (left == SOFTKEY_POSITION_TOP_RIGHT && right == SOFTKEY_POSITION_TOP_LEFT) {
    strip.Set(0, 0, static_cast<i16>(w), static_cast<i16>(ch));
  } else if (left == SOFTKEY_POSITION_TOP_LEFT && right == SOFTKEY_POSITION_BOTTOM_LEFT) {
    strip.Set(0, 0, static_cast<i16>(cw), static_cast<i16>(h));
  } else {
    // Any other pair of corners leaves the strip as a default-built rectangle.
    ASSERT_NOT_REACHED();
  }
  m_softkeys.SetRect(strip);
}
