#pragma once
// Shared helpers of the font, text-parser and drawing-utility tests: a
// builder of font metrics blobs, a 2-D renderer that records what is asked
// of it, small memory surfaces, and a fixture that stands up the application
// object and the memory graphics device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CRect.h"
#include "CRenderSurface.h"
#include "CGraphics_Memory.h"
#include "ICGraphics2d.h"
#include "SvTypes.h"
#include "TestApp.h"

namespace fonttest {

// One glyph of a test font.
struct Glyph {
  char16_t code;
  i16 x, y;
  i8 width, height, xOffset, yOffset, advance;
};

// One control character of a test font.
struct Control {
  char16_t code;
  i8 advance;
};

// A font's metrics, written as a generation 1 or 2 blob.
struct FontDesc {
  u8 generation = 2;
  u8 major = 0;
  u8 minor = 0;
  i8 heightAbove = 5;
  i8 spacing = 1;
  i8 heightExtra = 2;
  std::vector<Glyph> glyphs;      // ascending by code
  std::vector<Control> controls;
};

// The metrics bytes of the desc (little-endian records; generation 2 code
// lists as a big-endian u16 byte count and UTF-8).
std::vector<u8> BuildFontBlob(const FontDesc& desc);
// A code list in the form the loader reads: u16 big-endian byte count, then
// UTF-8 of the codes.
std::vector<u8> CodeList(const std::u16string& codes);
// Appends bytes [from, to) of more to out.
void AppendBytes(std::vector<u8>* out, const std::vector<u8>& more, size_t from, size_t to);

// What the recording renderer was asked to draw.
struct Draw {
  enum Kind { kBlit, kPrimitive } kind;
  // Blit: source, flip, source rectangle (whole source: {0, 0, 0, 0} with
  // hasRect false). Primitive: type and the vertices read as int16 pairs.
  ICRenderSurface* source = nullptr;
  u32 flip = 0;
  bool hasRect = false;
  CRect rect;
  u32 type = 0;
  std::vector<i32> vertices;
  // The translation of the top transform, in whole pixels, and the states
  // at the moment of the draw.
  i32 tx = 0;
  i32 ty = 0;
  u32 color = 0;
  bool alphaTest = false;
  bool colorKey = false;
};

// A 2-D renderer that keeps the state stacks and a translation-only
// transform stack and records every draw. It registers as the renderer
// singleton while it lives.
class CRecordingGraphics2d : public ICGraphics2d {
 public:
  CRecordingGraphics2d();
  ~CRecordingGraphics2d() override;

  bool Init() override { return true; }
  void Shutdown() override {}
  void SetAbstraction(u32) override {}
  u32 GetAbstraction() override { return 2; }
  void BeginRendering() override {}
  void EndRendering() override {}
  void SetRenderTarget(ICRenderSurface*, u32) override {}
  void RestoreRenderTarget() override {}
  void ReservedOp9() override {}
  void SetOrigin(u32) override {}
  void UseShader(u32) override {}
  void SetShader(ICShader*) override {}
  void SetColor(u32 argb) override { m_color = argb; }
  void SetColor(const CColor&) override { ++m_unexpectedCalls; }
  void SetColor(u32, u32, u32, u32) override { ++m_unexpectedCalls; }
  void Enable(u32 state) override;
  void Disable(u32 state) override;
  void PushState(u32 state) override;
  void PopState(u32 state) override;
  void SetBlendFunction(u32) override {}
  void LoadIdentity() override { m_transforms.back() = {0, 0}; }
  void SetTransform(const CMatrix2d*, const CVector2d*) override { ++m_unexpectedCalls; }
  void ConcatTransform(const CMatrix2d*, const CVector2d*) override { ++m_unexpectedCalls; }
  void Translate(i32 x, i32 y) override;
  void Rotate(i32) override { ++m_unexpectedCalls; }
  void Scale(i32, i32) override { ++m_unexpectedCalls; }
  void PushTransform() override { m_transforms.push_back(m_transforms.back()); }
  void PopTransform() override;
  void GetTransform(CMatrix2d**, CVector2d**) override { ++m_unexpectedCalls; }
  void SetVertexSource(u32 components, u32 typeKey, u32 stride, const void* data) override;
  void SetClipRect(const CRect*) override {}
  void SetClipRect(i16, i16, i16, i16) override {}
  const CRect* GetClipRect() override { return &m_clip; }
  void DrawPrimitives(u32 type, i32 first, i32 count) override;
  void ReservedOp35() override {}
  void Blit(ICRenderSurface* source, u32 flip, const CRect* sourceRect) override;

  bool Top(u32 state) const { return m_states[state].back(); }
  // Stacks back at their base entry and the transform at the identity.
  bool Balanced() const;

  std::vector<Draw> m_draws;
  u32 m_color = 0;
  int m_unexpectedCalls = 0;
  int m_badPops = 0;
  // The vertex source as last set.
  u32 m_vsComponents = 0;
  u32 m_vsType = 0;
  u32 m_vsStride = 0;
  const void* m_vsData = nullptr;

 private:
  std::vector<bool> m_states[G2dState_Count];
  struct Translation {
    i64 x, y;  // 16.16
  };
  std::vector<Translation> m_transforms;
  CRect m_clip;
};

// A lockable memory surface of the size and format, every pixel 0.
std::unique_ptr<CRenderSurface_SW_OffScreen> MakeSurface(u32 width, u32 height, u32 format);
// Raw pixel access of a memory surface (16 or 32 bits).
u32 GetPixel(CRenderSurface* s, u32 x, u32 y);
void SetPixel(CRenderSurface* s, u32 x, u32 y, u32 value);

// The application object and the memory graphics device (a render target of
// the given size, r5g6b5) for tests that draw.
class GraphicsFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The graphics device without a target (for the "no target" checks).
  void DropTarget();

  static constexpr u32 kTargetWidth = 24;
  static constexpr u32 kTargetHeight = 12;
  std::unique_ptr<CTestApp> m_app;
  CGraphics_Memory* m_graphics = nullptr;
};

}  // namespace fonttest
