#include "ScreenGeometry.h"

#include "CSingleton.h"
#include "ICGraphics.h"

namespace {

// The target's size; 0 x 0 without graphics or target. The graphics object
// is looked up, never made here.
void TargetSize(u32* width, u32* height) {
  *width = 0;
  *height = 0;
  CSingleton* found = CSingleton::Find(ClassId_ICGraphics);
  if (found != nullptr) static_cast<ICGraphics*>(found)->GetTargetSize(width, height);
}

i16 ToI16(u32 v) { return static_cast<i16>(v > 0x7FFF ? 0x7FFF : v); }

}  // namespace

void GetScreenRect(CRect* out) {
  if (out == nullptr) return;
  u32 width = 0;
  u32 height = 0;
  TargetSize(&width, &height);
  out->Set(0, 0, ToI16(width), ToI16(height));
}

void ClipToScreen(CRect* rect) {
  if (rect == nullptr) return;
  CRect screen;
  GetScreenRect(&screen);
  RectClip(rect, &screen);
}

i32 GetScreenWidth() {
  CRect screen;
  GetScreenRect(&screen);
  return screen.w;
}

i32 GetScreenHeight() {
  CRect screen;
  GetScreenRect(&screen);
  return screen.h;
}
