/*
 * Builds font test inputs and a recording double for the 2D graphics interface. BuildFontBlob
 * writes a header, glyph records and control records. Generation 2 moves the character codes into
 * length-prefixed UTF-8 lists ahead of each block; any other generation puts a 16-bit code in each
 * record. CRecordingGraphics2d keeps a stack per state plus a translation stack, and snapshots
 * their tops into a Draw entry for each DrawPrimitives or Blit call. MakeSurface, GetPixel and
 * SetPixel reach software surface pixels by pitch. GraphicsFixture creates the app and a 16-bit
 * memory target around each test.
 */
#include "FontTestSupport.h"

#include <cstring>

#include "CGraphics_Memory.h"
#include "Debug.h"
#include "RSBFormat.h"
#include "RenderSurfaceDesc.h"
#include "TestApp.h"

namespace fonttest {

namespace {

// Writes the low byte first, keeping the two's-complement low 16 bits, so -1 becomes FF FF.
void PutLE16(std::vector<u8>* out, i32 v) {
  out->push_back(static_cast<u8>(v & 0xFF));
  out->push_back(static_cast<u8>((v >> 8) & 0xFF));
}

void PutUtf8(std::vector<u8>* out, char16_t c) {
  // Encodes one UTF-16 unit in 1 to 3 bytes, with surrogates encoded singly. For example, 0xE9
  // becomes C3 A9.
  if (c < 0x80) {
    out->push_back(static_cast<u8>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<u8>(0xC0 | (c >> 6)));
    out->push_back(static_cast<u8>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<u8>(0xE0 | (c >> 12)));
    out->push_back(static_cast<u8>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<u8>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

void AppendBytes(std::vector<u8>* out, const std::vector<u8>& more, size_t from, size_t to) {
  // Byte by byte: GCC 12 misreads the bounds of a ranged insert at -O3.
  for (size_t i = from; i < to && i < more.size(); ++i) out->push_back(more[i]);
}

std::vector<u8> CodeList(const std::u16string& codes) {
  std::vector<u8> utf8;
  for (char16_t c : codes) PutUtf8(&utf8, c);
  std::vector<u8> out;
  // The prefix is a big-endian count of UTF-8 bytes, not characters: "é" gives 00 02 C3 A9.
  out.push_back(static_cast<u8>(utf8.size() >> 8));
  out.push_back(static_cast<u8>(utf8.size() & 0xFF));
  AppendBytes(&out, utf8, 0, utf8.size());
  return out;
}

std::vector<u8> BuildFontBlob(const FontDesc& desc) {
  std::vector<u8> out = {desc.generation,
                         desc.major,
                         desc.minor,
                         0xA5,  // two bytes the loader does not read
                         0x5A,
                         static_cast<u8>(desc.heightAbove),
                         static_cast<u8>(desc.spacing),
                         static_cast<u8>(desc.heightExtra)};
  // These counts are little-endian, unlike the big-endian list lengths.
  PutLE16(&out, static_cast<i32>(desc.glyphs.size()));
  PutLE16(&out, static_cast<i32>(desc.controls.size()));
  const bool gen2 = desc.generation == 2;
  if (gen2) {
    std::u16string codes;
    for (const Glyph& g : desc.glyphs) codes.push_back(g.code);
    const std::vector<u8> list = CodeList(codes);
    AppendBytes(&out, list, 0, list.size());
  }
  for (const Glyph& g : desc.glyphs) {
    if (!gen2) PutLE16(&out, g.code);
    PutLE16(&out, g.x);
    PutLE16(&out, g.y);
    // Each glyph gets six signed bytes, and the last is always the filler 0x77.
    for (i8 v : {g.width, g.height, g.xOffset, g.yOffset, g.advance, i8{0x77}}) out.push_back(static_cast<u8>(v));
  }
  if (gen2) {
    std::u16string codes;
    for (const Control& c : desc.controls) codes.push_back(c.code);
    const std::vector<u8> list = CodeList(codes);
    AppendBytes(&out, list, 0, list.size());
  }
  for (const Control& c : desc.controls) {
    if (!gen2) PutLE16(&out, c.code);
    // Each control record holds a filler byte followed by the advance.
    out.push_back(0x77);
    out.push_back(static_cast<u8>(c.advance));
  }
  return out;
}

// Each state stack starts at depth 1 with false, and the translation stack starts with one origin.
// Balanced expects both to be back in that shape.
CRecordingGraphics2d::CRecordingGraphics2d() : m_transforms{{0, 0}} {
  for (auto& s : m_states) s.push_back(false);
}

CRecordingGraphics2d::~CRecordingGraphics2d() {}

void CRecordingGraphics2d::Enable(u32 state) {
  // The color state and out-of-range states are ignored.
  if (state < G2dState_Count && state != G2dState_Color) m_states[state].back() = true;
}

void CRecordingGraphics2d::Disable(u32 state) {
  if (state < G2dState_Count && state != G2dState_Color) m_states[state].back() = false;
}

void CRecordingGraphics2d::PushState(u32 state) {
  // The push copies the current top, so changes made inside a push are undone by the matching pop.
  if (state < G2dState_Count) m_states[state].push_back(m_states[state].back());
}

void CRecordingGraphics2d::PopState(u32 state) {
  if (state >= G2dState_Count) return;
  // The base entry is never popped. A pop here is counted instead, which makes Balanced fail.
  if (m_states[state].size() < 2) {
    ++m_badPops;
    return;
  }
  m_states[state].pop_back();
}

// Translations accumulate in the top entry. They are shifted right by 16 when recorded, so 0x20000
// records as 2.
void CRecordingGraphics2d::Translate(i32 x, i32 y) {
  m_transforms.back().x += x;
  m_transforms.back().y += y;
}

void CRecordingGraphics2d::PopTransform() {
  if (m_transforms.size() < 2) {
    ++m_badPops;
    return;
  }
  m_transforms.pop_back();
}

// Only the pointer is kept, so the vertex data must live until DrawPrimitives reads it.
void CRecordingGraphics2d::SetVertexSource(u32 components, u32 typeKey, u32 stride, const void* data) {
  m_vsComponents = components;
  m_vsType = typeKey;
  m_vsStride = stride;
  m_vsData = data;
}

void CRecordingGraphics2d::DrawPrimitives(u32 type, i32 first, i32 count) {
  Draw d;
  d.kind = Draw::kPrimitive;
  d.type = type;
  if (m_vsType == G2dVertexType_Int16 && m_vsData != nullptr) {
    // A stride of 0 means packed vertices, 2 bytes per component.
    const u32 stride = m_vsStride != 0 ? m_vsStride : 2 * m_vsComponents;
    for (i32 i = first; i < first + count; ++i) {
      const u8* v = static_cast<const u8*>(m_vsData) + static_cast<size_t>(i) * stride;
      i16 xy[2];
      // Only the first two int16 values of each vertex are read. memcpy avoids an unaligned read.
      std::memcpy(xy, v, sizeof(xy));
      d.vertices.push_back(xy[0]);
      d.vertices.push_back(xy[1]);
    }
  } else {
    // Any other vertex source still records the draw, but with no vertices, and counts the call as
    // unexpected.
    ++m_unexpectedCalls;
  }
  d.tx = static_cast<i32>(m_transforms.back().x >> 16);
  d.ty = static_cast<i32>(m_transforms.back().y >> 16);
  d.color = m_color;
  d.alphaTest = Top(G2dState_AlphaTest);
  d.colorKey = Top(G2dState_ColorKeyTest);
  m_draws.push_back(d);
}

void CRecordingGraphics2d::Blit(ICRenderSurface* source, u32 flip, const CRect* sourceRect) {
  Draw d;
  d.kind = Draw::kBlit;
  d.source = source;
  d.flip = flip;
  d.hasRect = sourceRect != nullptr;
  // The rectangle is copied, so the caller's rectangle need not outlive the call.
  if (sourceRect != nullptr) d.rect = *sourceRect;
  d.tx = static_cast<i32>(m_transforms.back().x >> 16);
  d.ty = static_cast<i32>(m_transforms.back().y >> 16);
  d.color = m_color;
  d.alphaTest = Top(G2dState_AlphaTest);
  d.colorKey = Top(G2dState_ColorKeyTest);
  m_draws.push_back(d);
}

bool CRecordingGraphics2d::Balanced() const {
  for (const auto& s : m_states) {
    if (s.size() != 1) return false;
  }
  // The translation must also be back at exactly 0,0.
  return m_transforms.size() == 1 && m_transforms[0].x == 0 && m_transforms[0].y == 0 && m_badPops == 0;
}

std::unique_ptr<CRenderSurface_SW_OffScreen> MakeSurface(u32 width, u32 height, u32 format) {
  auto s = std::make_unique<CRenderSurface_SW_OffScreen>();
  const RenderSurfaceParam params[] = {
      RenderSurfaceParam(ParamId_Width, width),   RenderSurfaceParam(ParamId_Height, height),
      RenderSurfaceParam(ParamId_Lockable, 1),    RenderSurfaceParam(ParamId_ColorBufferFormat, format),
      RenderSurfaceParam(ParamId_Unknown, 0),
  };
  if (!s->Create(params)) return nullptr;
  void* bits = nullptr;
  i32 pitch = 0;
  if (!s->GetBufferAddress(ICRenderSurface::Color, &bits, &pitch, nullptr)) return nullptr;
  // Clears row by row using the pitch, touching only width times bytes-per-pixel of each row,
  // since the pitch can be larger.
  for (u32 y = 0; y < height; ++y) {
    std::memset(static_cast<u8*>(bits) + static_cast<i64>(y) * pitch, 0,
                static_cast<size_t>(width) * RSBFormat_GetBytesPerPixel(format));
  }
  return s;
}

namespace {

u8* PixelAddress(CRenderSurface* s, u32 x, u32 y, u32* bpp) {
  void* bits = nullptr;
  i32 pitch = 0;
  // The caller must pass a software surface, because the cast is unchecked.
  auto* sw = static_cast<CRenderSurface_SW*>(s);
  if (!sw->GetBufferAddress(ICRenderSurface::Color, &bits, &pitch, nullptr)) return nullptr;
  *bpp = RSBFormat_GetBytesPerPixel(s->GetFormat());
  // For example, at 2 bytes per pixel with a pitch of 640, pixel (3,2) is at 2x640+3x2 = 1286.
  return static_cast<u8*>(bits) + static_cast<i64>(y) * pitch + static_cast<i64>(x) * *bpp;
}

}  // namespace

u32 GetPixel(CRenderSurface* s, u32 x, u32 y) {
  u32 bpp = 0;
  const u8* p = PixelAddress(s, x, y, &bpp);
  if (p == nullptr) return 0;
  // 2-byte formats are read as u16. Every other format is read as 4 bytes.
  if (bpp == 2) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
  }
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

void SetPixel(CRenderSurface* s, u32 x, u32 y, u32 value) {
  u32 bpp = 0;
  u8* p = PixelAddress(s, x, y, &bpp);
  if (p == nullptr) return;
  if (bpp == 2) {
    const u16 v = static_cast<u16>(value);
    std::memcpy(p, &v, 2);
  } else {
    // Formats other than 2 bytes per pixel are written as 4 bytes.
    std::memcpy(p, &value, 4);
  }
}

void GraphicsFixture::SetUp() {
  m_app = std::make_unique<CTestApp>();
  ASSERT_EQ(m_app->Init(), 0);
  // The fixture owns this raw pointer, and TearDown deletes it.
  m_graphics = new CGraphics_Memory(kTargetWidth, kTargetHeight, RSBFormat_R5G6B5);
  ASSERT_TRUE(m_graphics->Init(nullptr));
  ASSERT_NE(m_graphics->GetTargetSurface(), nullptr);
  // Reset so that asserts raised during setup don't count against the test.
  AssertReset();
}

void GraphicsFixture::TearDown() {
  if (m_graphics != nullptr) {
    // Shutdown must come before delete, and the graphics go before the app they were created
    // under.
    m_graphics->Shutdown();
    delete m_graphics;
    m_graphics = nullptr;
  }
  m_app.reset();
  AssertReset();
}

// Detaches the render target so a test can run drawing code with no target set.
void GraphicsFixture::DropTarget() { m_graphics->SetTarget(nullptr); }

}  // namespace fonttest
