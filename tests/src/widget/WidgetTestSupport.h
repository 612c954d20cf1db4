#pragma once
// Shared helpers of the widget tests: a font of fixed-width glyphs that
// records what it draws, a catcher of the events widgets post, and a
// fixture with the application object (executor running), a memory graphics
// target and a 2-D renderer (the software one, or one that records draws).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CEventListener.h"
#include "CFont.h"
#include "CGraphics2d_Lite.h"
#include "CGraphics_Memory.h"
#include "CRect.h"
#include "Debug.h"
#include "FontTestSupport.h"
#include "SvTypes.h"
#include "TestApp.h"
#include "CContainerWidget.h"

class CWidget;

namespace widgettest {

// Every character (the dots included) advances kAdvance pixels; lines are
// kHeight high. Draws are recorded; with an ink colour set, each character
// is also painted as a solid block kAdvance - 1 wide and kHeight high (the
// last column of its advance stays free) under the current transform, cut
// at the clip width and height as a font cuts its glyphs.
class CFixedFont : public CFont {
 public:
  static constexpr i32 kAdvance = 6;
  static constexpr i32 kHeight = 10;

  struct Drawn {
    std::u16string text;
    i32 x;
    i32 y;
    bool operator==(const Drawn& o) const { return text == o.text && x == o.x && y == o.y; }
  };

  i32 GetHeight() const override { return kHeight; }
  i32 GetHeightExtra() const override { return 0; }
  i32 MeasureText(const char16_t* text, i32 length, i32 limit, i32* count) const override;
  i32 GetCharAdvance(char16_t) const override { return kAdvance; }
  void DrawText(const char16_t* text, i32 length, i32 x, i32 y, i32 clipWidth, i32 clipHeight) const override;

  mutable std::vector<Drawn> m_drawn;
  u32 m_ink = 0;  // 0xAARRGGBB; 0 = record only
};

std::ostream& operator<<(std::ostream& os, const CFixedFont::Drawn& d);

// A leaf of a chosen content size (fill wide by default) that records the
// menu input it receives and consumes it when told to.
class CBox : public CUIWidget {
 public:
  explicit CBox(i32 height = 10, bool focusable = true);
  void Layout() override;
  bool OnInput(u32 id, uptr p1, uptr p2) override;

  i32 m_width = WidgetSize_Fill;
  i32 m_height;
  bool m_consumes = false;
  std::vector<u32> m_inputs;
};

// One event as a listener received it.
struct Posted {
  u32 id;
  uptr p1;
  uptr p2;
  bool operator==(const Posted& o) const { return id == o.id && p1 == o.p1 && p2 == o.p2; }
};
std::ostream& operator<<(std::ostream& os, const Posted& p);

// A container that records the notifications from code 3 up that its
// children send it (and passes none on).
class CNotifyCatcher : public CContainerWidget {
 public:
  bool OnNotify(u32 code, uptr a, uptr b) override;
  std::vector<Posted> m_got;
};

// Listens to the events widgets post: action, back, changed, key release.
class EventCatcher {
 public:
  EventCatcher();
  std::vector<Posted> m_events;

 private:
  static bool Callback(CEvent* event, CEventListener* listener);
  CEventListener m_listener;
};

class WidgetFixture : public ::testing::Test {
 protected:
  static constexpr u32 kWidth = 48;
  static constexpr u32 kHeight = 40;

  void SetUp() override;
  void TearDown() override;

  // Replaces the software renderer by one that records draws.
  void UseRecorder();
  // What the recorder was asked to draw.
  std::vector<fonttest::Draw>& Draws() { return m_recorder->m_draws; }
  // The recorded rectangle fills as {x, y, w, h} in screen pixels, and their
  // colours.
  std::vector<std::vector<i32>> Fills();
  std::vector<u32> FillColors();
  // The recorded blits.
  std::vector<const fonttest::Draw*> Blits();
  // A new memory target of that size replaces the current one (a recording
  // renderer stays; the software one starts again on the new target).
  void UseScreen(u32 width, u32 height);
  // One frame step: posted events reach their listeners.
  void Deliver();
  // Paints the widget inside a frame's rendering.
  bool PaintFrame(CWidget* widget);
  // The target's pixel as 0xRRGGBB.
  u32 Pixel(u32 x, u32 y);

  CManualClock m_clock;
  std::unique_ptr<CTestApp> m_app;
  std::unique_ptr<CGraphics_Memory> m_graphics;
  std::unique_ptr<CGraphics2d_Lite> m_g2d;
  std::unique_ptr<fonttest::CRecordingGraphics2d> m_recorder;
  std::unique_ptr<EventCatcher> m_catcher;
};

CRect Rect(i32 x, i32 y, i32 w, i32 h);
// A pointer position packed as widgets read it.
inline uptr Point(i32 x, i32 y) { return static_cast<uptr>((static_cast<u32>(x) & 0xFFFF) | (static_cast<u32>(y) << 16)); }

}  // namespace widgettest
