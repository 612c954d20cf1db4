/*
 * Thin helpers the game uses over the sprite engine, graphics, sound and fonts. Each helper
 * fetches its service or takes its presenter, and does nothing or returns zero when that is null.
 * Presenters made by Make are freed with Delete, which also nulls the caller's pointer. Positions
 * pass through Narrow before reaching the presenter, and Decimal builds signed numbers from
 * FormatNumber's unsigned digits.
 */
#include "GameSprites.h"

#include <new>

#include "CFont.h"
#include "CFontMgr.h"
#include "CGraphicFont.h"
#include "CRect.h"
#include "Debug.h"
#include "GameText.h"
#include "ICGraphics.h"
#include "ICMediaPlayer.h"
#include "SG_Presenter.h"

namespace gamesprites {

// Returns null when allocation fails (nothrow new); the animation starts only on a presenter that
// was made.
SG_Presenter* Make(i32 archetype, i32 character, i32 animation, bool loop) {
  SG_Presenter* p = new (std::nothrow) SG_Presenter(archetype, character);
  if (p != nullptr) p->PlayAnimationLoop(animation, loop);
  return p;
}

void Delete(SG_Presenter*& presenter) {
  delete presenter;
  presenter = nullptr;
}

void RestPressButton(SG_Presenter* button, i32 animation) {
  if (button == nullptr) return;
  // Turned around on its first frame rather than started from its last:
  // a run back from the last frame would show every frame of the press on
  // the way, with no press.
  button->PlayAnimation(animation);
  button->Reverse();
}

namespace {
// Clamps to the i16 range before narrowing, so large coordinates stop at the limit instead of
// wrapping: 40000 becomes 32767.
i16 Narrow(i32 v) { return static_cast<i16>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
}  // namespace

void Place(SG_Presenter* presenter, i32 x, i32 y) {
  if (presenter != nullptr) presenter->SetPosition(Narrow(x), Narrow(y));
}

void Draw(SG_Presenter* presenter) {
  if (presenter != nullptr) presenter->DrawAtPosition();
}

void BoundsSize(SG_Presenter* presenter, i32* w, i32* h) {
  // Zeroed so a null presenter reports 0 by 0; w and h must be non-null.
  CRect r{0, 0, 0, 0};
  if (presenter != nullptr) presenter->GetBounds(&r);
  *w = r.w;
  *h = r.h;
}

void ScreenSize(i32* w, i32* h) {
  ICGraphics* graphics = ICGraphics::GetInstance();
  CRenderSurface* surface = graphics != nullptr ? graphics->GetTargetSurface() : nullptr;
  // The assertion flags a missing surface; the size is read only when one exists, otherwise the
  // caller gets 0 by 0.
  ASSERT_TEXT(surface != nullptr, "pSurface");
  u32 width = 0;
  u32 height = 0;
  if (surface != nullptr) graphics->GetTargetSize(&width, &height);
  *w = static_cast<i32>(width);
  *h = static_cast<i32>(height);
}

void PlayEffect(CMedia* sound) {
  ICMediaPlayer* player = ICMediaPlayer::Find();
  if (player != nullptr && sound != nullptr) player->PlaySound(sound, 0, 255);
}

namespace {
const CFont* Font(u32 font) {
  CFontMgr* fonts = CFontMgr::GetInstance();
  return fonts != nullptr ? fonts->GetFont(static_cast<i32>(font)) : nullptr;
}
}  // namespace

void DrawText(u32 font, const char16_t* text, i32 length, i32 x, i32 y) {
  const CFont* f = Font(font);
  if (f != nullptr && text != nullptr && length > 0) f->DrawText(text, length, x, y, -1, -1);
}

void DrawText(u32 font, const CStrWChar& text, i32 x, i32 y) {
  DrawText(font, text.GetBuffer(), text.GetLength(), x, y);
}

i32 TextWidth(u32 font, const char16_t* text, i32 length) {
  const CFont* f = Font(font);
  return f != nullptr && text != nullptr && length > 0 ? f->MeasureText(text, length, -1, nullptr) : 0;
}

i32 LineHeight(u32 font) {
  const CFont* f = Font(font);
  return f != nullptr ? f->GetHeight() : 0;
}

CStrWChar Decimal(i32 value) {
  CStrWChar digits;
  // Negates in unsigned arithmetic so the most negative i32 still has a magnitude: -2147483648
  // gives digits 2147483648, then "-" is put in front.
  FormatNumber(digits, value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value), 10);
  if (value >= 0) return digits;
  CStrWChar out(u"-");
  out += digits;
  return out;
}

}  // namespace gamesprites
