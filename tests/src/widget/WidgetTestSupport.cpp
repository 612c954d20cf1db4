/*
 * Implements the shared widget-test helpers: a fixed-advance font that measures, records and can
 * paint its glyphs as solid blocks, a box leaf and a notify-catching container that log what
 * reaches them, an event catcher that logs posted messages, and the fixture that owns the clock,
 * application, memory target and 2-D renderer. SetUp builds these in order (clock, started
 * application, target, software renderer, catcher), and TearDown releases them roughly in reverse.
 * UseRecorder and UseScreen swap the renderer or the target mid-test. Fills, FillColors and Blits
 * filter the recorder's draw list, so UseRecorder must have run first.
 */
#include "WidgetTestSupport.h"

#include <ostream>

#include "CDrawUtil.h"
#include "CHandleGenerator.h"
#include "CMessage.h"
#include "CWidget.h"
#include "EventIds.h"
#include "RSBFormat.h"

namespace widgettest {

// Counts characters up to a NUL when length is negative, else up to length, and stops before any
// character that would pass limit; a negative limit means none. With limit 20, three characters
// fit (18) and a fourth would give 24, so count is 3. A null text gives 0 and count 0.
i32 CFixedFont::MeasureText(const char16_t* text, i32 length, i32 limit, i32* count) const {
  i32 n = 0;
  i32 width = 0;
  for (; text != nullptr && (length < 0 ? text[n] != 0 : n < length); ++n) {
    // The test runs before adding, so a character ending exactly on the limit still counts: limit
    // 18 also gives 3.
    if (limit >= 0 && width + kAdvance > limit) break;
    width += kAdvance;
  }
  if (count != nullptr) *count = n;
  return width;
}

void CFixedFont::DrawText(const char16_t* text, i32 length, i32 x, i32 y, i32 clipWidth, i32 clipHeight) const {
  std::u16string s;
  for (i32 i = 0; text != nullptr && (length < 0 ? text[i] != 0 : i < length); ++i) s.push_back(text[i]);
  // Recorded before the ink test, so every call is logged even when nothing is painted.
  m_drawn.push_back({s, x, y});
  if (m_ink == 0) return;
  // A negative clip height, or one of kHeight or more, paints the full 10 rows.
  const i32 h = clipHeight >= 0 && clipHeight < kHeight ? clipHeight : kHeight;
  for (i32 i = 0; i < static_cast<i32>(s.size()); ++i) {
    const i32 left = i * kAdvance;
    i32 w = kAdvance - 1;
    // With clipWidth 8, glyph 0 stays 5 wide, glyph 1 (left 6) shrinks to 2, and glyph 2 (left 12)
    // goes negative and is skipped below.
    if (clipWidth >= 0 && left + w > clipWidth) w = clipWidth - left;
    if (w > 0 && h > 0) FillRectColor(x + left, y, w, h, m_ink);
  }
}

// A focusable box is selectable as well.
CBox::CBox(i32 height, bool focusable) : m_height(height) {
  SetFocusable(focusable);
  SetSelectable(focusable);
}

void CBox::Layout() {
  // Content size mirrors the public fields, so the width is fill unless a test sets m_width.
  m_contentWidth = m_width;
  m_contentHeight = m_height;
}

bool CBox::OnInput(u32 id, uptr, uptr) {
  // Every id is logged, whether or not it is consumed.
  m_inputs.push_back(id);
  return m_consumes;
}

std::ostream& operator<<(std::ostream& os, const CFixedFont::Drawn& d) {
  os << "\"";
  // Each char16_t is narrowed to char so gtest failure messages show the text.
  for (char16_t c : d.text) os << static_cast<char>(c);
  return os << "\" at (" << d.x << ", " << d.y << ")";
}

std::ostream& operator<<(std::ostream& os, const Posted& p) {
  // std::dec is restored so the two parameters print in decimal.
  return os << "{0x" << std::hex << p.id << std::dec << ", " << p.p1 << ", " << p.p2 << "}";
}

bool CNotifyCatcher::OnNotify(u32 code, uptr a, uptr b) {
  // Codes below Notify_Scroll are dropped, and returning false passes nothing on.
  if (code >= Notify_Scroll) m_got.push_back({code, a, b});
  return false;
}

EventCatcher::EventCatcher() {
  // The instance is the listener's user data, which is how the static Callback finds it.
  m_listener.Init(CHandleGenerator::GetInstance()->NextHandle(), this, &EventCatcher::Callback);
  for (u32 id : {EventId_WidgetAction, EventId_WidgetBack, EventId_WidgetChanged, EventId_KeyReleased}) {
    m_listener.Listen(id);
  }
}

bool EventCatcher::Callback(CEvent* event, CEventListener* listener) {
  EventCatcher* self = static_cast<EventCatcher*>(listener->GetUserData());
  const CMessage* m = static_cast<const CMessage*>(event);
  // EXPECT rather than ASSERT, so the event is still recorded after a failed check.
  EXPECT_EQ(event->GetClassId(), ClassId_CMessage);
  EXPECT_EQ(m->GetParameterCount(), 2);
  self->m_events.push_back({event->GetId(), m->GetParam(0)->value, m->GetParam(1)->value});
  return true;
}

void WidgetFixture::SetUp() {
  m_clock.Install();
  AssertReset();
  m_app = std::make_unique<CTestApp>();
  ASSERT_EQ(m_app->Init(), 0);
  // Starting the application before the graphics exist leaves its executor running for Deliver.
  m_app->HandleEvent(EventId_AppStart, 0, 0);
  m_graphics = std::make_unique<CGraphics_Memory>(kWidth, kHeight, RSBFormat_X8R8G8B8);
  ASSERT_TRUE(m_graphics->Init(nullptr));
  m_g2d = std::make_unique<CGraphics2d_Lite>();
  ASSERT_TRUE(m_g2d->Init());
  // Made last, once the application has started.
  m_catcher = std::make_unique<EventCatcher>();
}

// The catcher's listener goes first; the renderer is shut down before the target it draws through,
// and the application goes last.
void WidgetFixture::TearDown() {
  m_catcher.reset();
  m_recorder.reset();
  if (m_g2d) {
    m_g2d->Shutdown();
    m_g2d.reset();
  }
  if (m_graphics) {
    m_graphics->Shutdown();
    m_graphics.reset();
  }
  m_app.reset();
  AssertReset();
}

void WidgetFixture::UseRecorder() {
  // With m_g2d null, PaintFrame no longer brackets frames and UseScreen will not restart a
  // software renderer.
  m_g2d->Shutdown();
  m_g2d.reset();
  m_recorder = std::make_unique<fonttest::CRecordingGraphics2d>();
}

std::vector<std::vector<i32>> WidgetFixture::Fills() {
  std::vector<std::vector<i32>> out;
  for (const fonttest::Draw& d : Draws()) {
    if (d.kind != fonttest::Draw::kPrimitive || d.vertices.size() != 4) continue;
    // Vertices are read as x0, y0, x1, y1 and shifted by the draw's translation: {2, 3, 12, 8}
    // with tx 5 gives {7, 3, 10, 5}.
    out.push_back({d.vertices[0] + d.tx, d.vertices[1] + d.ty, d.vertices[2] - d.vertices[0],
                   d.vertices[3] - d.vertices[1]});
  }
  return out;
}

std::vector<u32> WidgetFixture::FillColors() {
  std::vector<u32> out;
  for (const fonttest::Draw& d : Draws()) {
    // Same filter as Fills, so entry i here is the colour of Fills()[i].
    if (d.kind == fonttest::Draw::kPrimitive && d.vertices.size() == 4) out.push_back(d.color);
  }
  return out;
}

std::vector<const fonttest::Draw*> WidgetFixture::Blits() {
  std::vector<const fonttest::Draw*> out;
  for (const fonttest::Draw& d : Draws()) {
    // Pointers into the recorder's vector; clearing Draws() leaves them dangling.
    if (d.kind == fonttest::Draw::kBlit) out.push_back(&d);
  }
  return out;
}

void WidgetFixture::UseScreen(u32 width, u32 height) {
  // The software renderer draws through the target's raster context, which
  // goes with the old target.
  const bool software = m_g2d != nullptr;
  if (software) {
    m_g2d->Shutdown();
    m_g2d.reset();
  }
  m_graphics->Shutdown();
  m_graphics.reset();
  m_graphics = std::make_unique<CGraphics_Memory>(width, height, RSBFormat_X8R8G8B8);
  ASSERT_TRUE(m_graphics->Init(nullptr));
  if (software) {
    m_g2d = std::make_unique<CGraphics2d_Lite>();
    ASSERT_TRUE(m_g2d->Init());
  }
}

void WidgetFixture::Deliver() {
  // The clock moves by 50 before the tick, so anything the tick times sees that interval pass.
  m_clock.Advance(50);
  m_app->Tick();
}

bool WidgetFixture::PaintFrame(CWidget* widget) {
  // Frame brackets only when the software renderer is present; the result is the widget's own
  // Paint result.
  if (m_g2d) m_g2d->BeginRendering();
  const bool painted = widget->Paint();
  if (m_g2d) m_g2d->EndRendering();
  return painted;
}

// The top byte is masked off, so pixels compare as 0xRRGGBB.
u32 WidgetFixture::Pixel(u32 x, u32 y) { return fonttest::GetPixel(m_graphics->GetTargetSurface(), x, y) & 0xFFFFFF; }

CRect Rect(i32 x, i32 y, i32 w, i32 h) {
  // Each value is narrowed to i16.
  return CRect{static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(w), static_cast<i16>(h)};
}

}  // namespace widgettest
