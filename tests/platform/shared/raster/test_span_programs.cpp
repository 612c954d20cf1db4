// The system's own span programs (tools/shaders), built into compiled
// records by shadercomp: the records' layout and keys, one row written
// through the context's colour row word, whole image draws through
// SelectCompiled and RenderTexturedQuad against the native textured span,
// and the keyed and blending programs against the blit operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "A32TestEncoder.h"
#include "BlitOpsBlend.h"
#include "BlitOpsBuffer.h"
#include "CArrayInputStream.h"
#include "CShader_MGL.h"
#include "RSBFormat.h"
#include "RasterContext.h"
#include "RasterPolygon.h"
#include "RasterScan.h"
#include "RasterSpanCall.h"
#include "RasterTestRig.h"
#include "ResourceIds.h"
#include "ShaderComp.h"
#include "ShaderInterpreter.h"

using rastertest::GuardedPlane;
using rastertest::Rig;

namespace {

// ---------------------------------------------------------------------------
// shadercomp

std::vector<u8> CodeBytes(std::initializer_list<u32> words) {
  std::vector<u8> bytes;
  for (u32 w : words) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<u8>(w >> (8 * k)));
  }
  return bytes;
}

u32 RecordWord(const std::vector<u8>& record, u32 offset) {
  u32 v;
  std::memcpy(&v, record.data() + offset, 4);
  return v;
}

TEST(ShaderComp, ParsesAttributeLines) {
  std::vector<shadercomp::Attribute> attrs;
  std::string error;
  ASSERT_TRUE(shadercomp::ParseAttributes("  mov r0, r0\n@ attribute 0 0x021302   target\n"
                                          "@ not an attribute 5 6\n\t@ attribute 31 -1\n@attribute 130 7\n",
                                          &attrs, &error))
      << error;
  ASSERT_EQ(attrs.size(), 3u);
  EXPECT_EQ(attrs[0].index, 0u);
  EXPECT_EQ(attrs[0].value, 0x021302u);
  EXPECT_EQ(attrs[1].index, 31u);
  EXPECT_EQ(attrs[1].value, 0xFFFFFFFFu);
  EXPECT_EQ(attrs[2].index, 130u);
  for (const char* bad : {"@ attribute 131 0\n", "@ attribute 2 1\n@ attribute 2 1\n", "@ attribute 2\n",
                          "@ attribute x 2\n", "@ attribute 2 0x100000000\n", "@ attribute 2 -2147483649\n"}) {
    EXPECT_FALSE(shadercomp::ParseAttributes(bad, &attrs, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(ShaderComp, BuildsTheRecordLayout) {
  std::vector<u8> record;
  std::string error;
  ASSERT_TRUE(shadercomp::BuildRecord(CodeBytes({a32::MovImm(0, 1), a32::Bx(a32::LR)}), {{0, 0x021302}, {130, 9}},
                                      &record, &error))
      << error;
  ASSERT_EQ(record.size(), static_cast<size_t>(CompiledShader::kBytes));
  EXPECT_EQ(RecordWord(record, 0), 0u);
  EXPECT_EQ(RecordWord(record, 4), a32::MovImm(0, 1));
  EXPECT_EQ(RecordWord(record, 8), a32::Bx(a32::LR));
  EXPECT_EQ(RecordWord(record, 12), 0u);
  CompiledShader cs;
  std::memcpy(&cs, record.data(), sizeof cs);
  EXPECT_EQ(cs.GetAttribute(ShaderAttr_DstFormat), 0x021302u);
  EXPECT_EQ(cs.GetAttribute(130), 9u);
  EXPECT_EQ(cs.GetAttribute(91), 0u);
}

TEST(ShaderComp, RefusesCodeTheInterpreterCannotRun) {
  std::vector<u8> record;
  std::string error;
  struct Case {
    const char* name;
    std::vector<u8> code;
  };
  std::vector<u8> tooLong = CodeBytes({a32::Bx(a32::LR)});
  tooLong.resize(4 * (CompiledShader::kCodeWords + 1), 0);
  std::vector<u8> ragged = CodeBytes({a32::Bx(a32::LR)});
  ragged.push_back(0);
  const Case cases[] = {
      {"empty", {}},
      {"not whole words", ragged},
      {"longer than the code area", tooLong},
      {"no BX", CodeBytes({a32::MovImm(0, 1)})},
      {"only a conditional BX", CodeBytes({a32::Bx(a32::LR, a32::EQ)})},
      {"pc-relative load", CodeBytes({a32::Ldr(0, a32::PC, 8), a32::Bx(a32::LR)})},
      {"pc-relative halfword", CodeBytes({a32::HalfImm({}, 0, a32::PC, 2), a32::Bx(a32::LR)})},
      {"pc-relative block", CodeBytes({a32::Block(true, false, true, false, a32::PC, 3), a32::Bx(a32::LR)})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(shadercomp::BuildRecord(c.code, {}, &record, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // Exactly 608 words fit.
  std::vector<u8> full = CodeBytes({a32::Bx(a32::LR)});
  full.resize(4 * CompiledShader::kCodeWords, 0);
  EXPECT_TRUE(shadercomp::BuildRecord(full, {}, &record, &error)) << error;
}

// ---------------------------------------------------------------------------
// The records

struct Program {
  const char* name;
  u32 format;  // target and image format
  enum Kind { Copy, Key, KeyAlpha } kind;
};

const Program kPrograms[] = {
    {"span_r5g6b5_copy", RSBFormat_R5G6B5, Program::Copy},
    {"span_r5g6b5_key", RSBFormat_R5G6B5, Program::Key},
    {"span_r5g6b5_key_alpha", RSBFormat_R5G6B5, Program::KeyAlpha},
    {"span_x8r8g8b8_copy", RSBFormat_X8R8G8B8, Program::Copy},
    {"span_x8r8g8b8_key", RSBFormat_X8R8G8B8, Program::Key},
    {"span_x8r8g8b8_key_alpha", RSBFormat_X8R8G8B8, Program::KeyAlpha},
};

#ifdef SV_SHADER_RECORD_DIR
std::vector<u8> ReadRecordFile(const char* name) {
  std::ifstream in(std::string(SV_SHADER_RECORD_DIR) + "/" + name + ".rec", std::ios::binary);
  return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
#endif

// An image of one format, rows packed, its bytes in a block of its own.
struct Image {
  u32 format = 0;
  u32 width = 0, height = 0;
  std::vector<u8> bytes;

  Image(u32 f, u32 w, u32 h) : format(f), width(w), height(h), bytes(static_cast<size_t>(w) * h * (f & 31)) {}
  u32 Bpp() const { return format & 31; }
  u32 Get(u32 x, u32 y) const {
    u32 v = 0;
    std::memcpy(&v, bytes.data() + (static_cast<size_t>(y) * width + x) * Bpp(), Bpp());
    return v;
  }
  void Set(u32 x, u32 y, u32 v) { std::memcpy(bytes.data() + (static_cast<size_t>(y) * width + x) * Bpp(), &v, Bpp()); }
};

u32 KeyOf(u32 format) { return format == RSBFormat_R5G6B5 ? 0xF81Fu : 0xFFFF00FFu; }

// Distinct non-zero colours, a magenta key texel on every seventh one. The
// r5g6b5 greens are odd: the native span's colour path widens 6-bit greens
// in a way that does not give every even one back (see
// CopyIsExactForEveryR5G6B5Value), and these comparisons are about which
// texel lands where.
Image MakeImage(u32 format, u32 w, u32 h, bool withKey) {
  Image img(format, w, h);
  for (u32 y = 0; y < h; ++y) {
    for (u32 x = 0; x < w; ++x) {
      const u32 r = 16 + x * 14, g = 8 + y * 15, b = (x * 37 + y * 11) & 0xFF;
      u32 v = format == RSBFormat_R5G6B5 ? ((r & 0xF8) << 8 | ((g & 0xFC) | 4) << 3 | b >> 3)
                                         : (0xFF000000u | r << 16 | g << 8 | b);
      if (withKey && (x + y * w) % 7 == 3) v = KeyOf(format);
      img.Set(x, y, v);
    }
  }
  return img;
}

// Texture unit 0 described as the image draw describes it: nearest texel,
// clamped, level 0 only.
void DescribeImage(RasterContext* ctx, const Image& img) {
  TextureUnit* tu = ctx->GetTextureUnit(0);
  tu->b.format = img.format;
  tu->b.flags = 0;
  tu->b.width = img.width;
  tu->b.height = img.height;
  tu->b.palette = 0;
  tu->b.levelKind = 0;
  tu->b.levelCount = 1;
  tu->log2Width = 0;
  tu->log2Height = 0;
  tu->bpp = img.Bpp();
  tu->formatBits = (img.format >> 8) & 7;
  tu->mode[0] = 0;
  tu->mode[1] = 2;
  ASSERT_TRUE(ctx->SetTextureLevel(0, 0, img.bytes.data(), static_cast<u32>(img.bytes.size())));
}

// An image draw as the 2-D renderer makes it: shader (a record, or the
// native textured span for null), planes, viewport and clip, texture unit
// 0, colour alpha in constant register 96, the top transform, then the
// quad with the corners' texel coordinates.
void DrawImage(Rig& rig, const Image& img, const Transform2x3& t, const CompiledShader* record,
               u32 alpha16 = 0xFFFF) {
  RasterContext* ctx = rig.ctx.get();
  ctx->SetPoolUsed(0);
  if (record != nullptr) {
    ASSERT_TRUE(BindCompiledShader(ctx, record));
  } else {
    BindCompiledShader(ctx, nullptr);
    BindTexturedSpan(ctx, 1);
  }
  rig.Common();
  DescribeImage(ctx, img);
  ctx->SetConstantRegister(96, alpha16);
  *ctx->GetTransformStack()->Top() = t;
  const i32 w = static_cast<i32>(img.width) << 16, h = static_cast<i32>(img.height) << 16;
  const i32 u[4] = {0, 0, w, w};
  const i32 v[4] = {0, h, h, 0};
  ASSERT_TRUE(ctx->HasSpanCode());
  RenderTexturedQuad(ctx, w, h, u, v, 0);
}

class SpanProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef SV_SHADER_RECORD_DIR
    GTEST_SKIP() << "the span programs were not built (no ARM assembler)";
#else
    for (const Program& p : kPrograms) {
      const std::vector<u8> bytes = ReadRecordFile(p.name);
      ASSERT_EQ(bytes.size(), static_cast<size_t>(CompiledShader::kBytes)) << p.name;
      auto record = std::make_unique<CompiledShader>();
      std::memcpy(record.get(), bytes.data(), bytes.size());
      m_records.push_back(std::move(record));
    }
    m_previousHook = SetInterpretSpanHook(nullptr);
    InstallShaderInterpreter();
#endif
  }
  void TearDown() override { SetInterpretSpanHook(m_previousHook); }

  const CompiledShader* Record(const char* name) const {
    for (size_t i = 0; i < m_records.size(); ++i) {
      if (std::strcmp(kPrograms[i].name, name) == 0) return m_records[i].get();
    }
    return nullptr;
  }

  static void Fill(GuardedPlane& plane, u32 value) {
    for (u32 y = 0; y < plane.height; ++y) {
      for (u32 x = 0; x < plane.width; ++x) plane.Set(x, y, value);
    }
  }

  std::vector<std::unique_ptr<CompiledShader>> m_records;
  RasterInterpretSpanFn m_previousHook = nullptr;
};

Transform2x3 Identity() {
  Transform2x3 t;
  t.SetIdentity();
  return t;
}

// Rotation by `angle` (1024ths of a turn) about the image centre, placed at
// (cx, cy) of the target.
Transform2x3 Rotation(const RasterContext* ctx, i32 angle, u32 w, u32 h, i32 cx, i32 cy) {
  i32 c = 0, s = 0;
  LookupCosSin(ctx, angle, &c, &s);
  Transform2x3 t;
  t.a = c;
  t.b = -s;
  t.c = s;
  t.d = c;
  const i64 hw = static_cast<i64>(w) << 15, hh = static_cast<i64>(h) << 15;  // half sizes, 16.16
  t.tx = static_cast<i32>((static_cast<i64>(cx) << 16) - ((c * hw - s * hh) >> 16));
  t.ty = static_cast<i32>((static_cast<i64>(cy) << 16) - ((s * hw + c * hh) >> 16));
  return t;
}

// (texel * a + target * (255 - a)) >> 8 per 8-bit channel.
u32 Blend8(u32 s, u32 d, u32 a) { return (s * a + d * (255 - a)) >> 8; }
u32 BlendPixel(u32 format, u32 s, u32 d, u32 a) {
  if (format == RSBFormat_R5G6B5) {
    auto r8 = [](u32 p) { return (p >> 11 & 31) << 3 | (p >> 11 & 31) >> 2; };
    auto g8 = [](u32 p) { return (p >> 5 & 63) << 2 | (p >> 5 & 63) >> 4; };
    auto b8 = [](u32 p) { return (p & 31) << 3 | (p & 31) >> 2; };
    return (Blend8(r8(s), r8(d), a) >> 3) << 11 | (Blend8(g8(s), g8(d), a) >> 2) << 5 | Blend8(b8(s), b8(d), a) >> 3;
  }
  u32 out = 0xFF000000u;
  for (u32 shift : {0u, 8u, 16u}) out |= Blend8(s >> shift & 0xFF, d >> shift & 0xFF, a) << shift;
  return out;
}

TEST_F(SpanProgramTest, RecordsCarryTheirKeys) {
  for (size_t i = 0; i < m_records.size(); ++i) {
    const CompiledShader& r = *m_records[i];
    const u32 f = kPrograms[i].format;
    EXPECT_EQ(r.m_header, 0u);
    EXPECT_EQ(r.GetAttribute(ShaderAttr_DstFormat), f) << kPrograms[i].name;
    EXPECT_EQ(r.GetAttribute(ShaderAttr_SrcFormat), f) << kPrograms[i].name;
    EXPECT_EQ(r.GetAttributeI32(ShaderAttr_Key115), 2) << kPrograms[i].name;
    EXPECT_EQ(r.GetAttributeI32(ShaderAttr_Key2), 0) << kPrograms[i].name;
    EXPECT_EQ(r.GetAttributeI32(ShaderAttr_DepthSlot), -1) << kPrograms[i].name;
    EXPECT_EQ(r.GetAttribute(ShaderAttr_Key5), 0u) << kPrograms[i].name;
    EXPECT_EQ(r.GetAttributeI32(ShaderAttr_InterpolantCount), 3) << kPrograms[i].name;
    EXPECT_EQ(r.GetAttributeI32(ShaderAttr_PrimitiveMode), 4) << kPrograms[i].name;
  }
}

TEST_F(SpanProgramTest, ShadersSelectTheirMembers) {
  // The three default shaders, each with its two members, loaded as the
  // graphics front loads them.
  const char* groups[3][2] = {{"span_r5g6b5_copy", "span_x8r8g8b8_copy"},
                              {"span_r5g6b5_key", "span_x8r8g8b8_key"},
                              {"span_r5g6b5_key_alpha", "span_x8r8g8b8_key_alpha"}};
  for (auto& group : groups) {
    CShader_MGL shader;
    for (const char* name : group) {
      CArrayInputStream in;
      in.Open(reinterpret_cast<const u8*>(Record(name)), CompiledShader::kBytes);
      ASSERT_TRUE(shader.Load(&in, MimeKey_OctetStream)) << name;
    }
    ASSERT_TRUE(shader.SelectCompiled(RSBFormat_R5G6B5, RSBFormat_R5G6B5, 2, 0, -1, 0));
    EXPECT_EQ(std::memcmp(shader.GetCurrent(), Record(group[0]), CompiledShader::kBytes), 0);
    ASSERT_TRUE(shader.SelectCompiled(RSBFormat_X8R8G8B8, RSBFormat_X8R8G8B8, 2, 0, -1, 0));
    EXPECT_EQ(std::memcmp(shader.GetCurrent(), Record(group[1]), CompiledShader::kBytes), 0);
    EXPECT_FALSE(shader.SelectCompiled(RSBFormat_R5G6B5, RSBFormat_A8R8G8B8, 2, 0, -1, 0));
  }
}

// One row written straight through the interpreter: the span ends, the
// texel steps and the colour row word decide exactly which pixels change.
TEST_F(SpanProgramTest, CopyProgramWritesExactlyOneRow) {
  for (u32 format : {RSBFormat_R5G6B5, RSBFormat_X8R8G8B8}) {
    Rig rig(format, 0, 24, 6);
    RasterContext* ctx = rig.ctx.get();
    const CompiledShader* record =
        Record(format == RSBFormat_R5G6B5 ? "span_r5g6b5_copy" : "span_x8r8g8b8_copy");
    ASSERT_TRUE(BindCompiledShader(ctx, record));
    rig.Common();
    const Image img = MakeImage(format, 8, 4, false);
    DescribeImage(ctx, img);
    ctx->SetViewport(0, 0, 20, 6);  // columns 20-23 lie outside the viewport
    const u32 row = 3;
    ctx->SetPlaneRow(RasterPlane_Color, ctx->GetPlaneFirstRow(RasterPlane_Color) + row * rig.Colour().pitch);
    // u = -1.25 + x * 0.5, v = 2.5 - x * 0.25 (texels per pixel).
    ctx->SetI32(RasterOffset::LeftEdge + 4, -0x14000);
    ctx->SetI32(RasterOffset::LeftEdge + 8, 0x28000);
    ctx->SetI32(RasterOffset::LeftStep + 4, 0x8000);
    ctx->SetI32(RasterOffset::LeftStep + 8, -0x4000);
    Fill(rig.Colour(), 0x1234);
    // x0 = 2.5, x1 = 30.25: pixels 2 .. 19 (the viewport ends the span).
    ShaderRunState st;
    RunShaderCode(ctx, record->m_code, CompiledShader::kCodeWords, ctx->GetAddress(), 0x28000, 0x1E4000, 0, &st);
    ASSERT_EQ(st.end, ShaderRun_Returned);
    for (u32 y = 0; y < 6; ++y) {
      for (u32 x = 0; x < 24; ++x) {
        u32 expected = 0x1234;
        if (y == row && x >= 2 && x < 20) {
          const i32 u = -0x14000 + static_cast<i32>(x) * 0x8000;
          const i32 v = 0x28000 - static_cast<i32>(x) * 0x4000;
          const i32 tu = std::clamp(u >> 16, 0, 7), tv = std::clamp(v >> 16, 0, 3);
          expected = img.Get(static_cast<u32>(tu), static_cast<u32>(tv));
          if (format == RSBFormat_X8R8G8B8) expected |= 0xFF000000u;
        }
        EXPECT_EQ(rig.Colour().Get(x, y), expected) << "format " << std::hex << format << std::dec << " x " << x
                                                    << " y " << y;
      }
    }
    EXPECT_TRUE(rig.Intact());
    // A span inside one pixel column that starts past its centre is empty.
    Fill(rig.Colour(), 0x1234);
    RunShaderCode(ctx, record->m_code, CompiledShader::kCodeWords, ctx->GetAddress(), 0x48001, 0x48002, 0, &st);
    EXPECT_EQ(rig.Colour().Get(4, row), 0x1234u);
  }
}

TEST_F(SpanProgramTest, ImageWithoutPixelsDrawsNothing) {
  Rig rig(RSBFormat_R5G6B5, 0, 8, 8);
  RasterContext* ctx = rig.ctx.get();
  const CompiledShader* record = Record("span_r5g6b5_copy");
  ASSERT_TRUE(BindCompiledShader(ctx, record));
  rig.Common();
  ctx->SetPlaneRow(RasterPlane_Color, ctx->GetPlaneFirstRow(RasterPlane_Color));
  ctx->SetI32(RasterOffset::LeftStep + 4, 0x10000);
  // Width 0, then a level address of 0.
  ctx->GetTextureUnit(0)->b.width = 0;
  ctx->GetTextureUnit(0)->b.height = 4;
  EXPECT_EQ(ShaderInterpreter(ctx, record->m_code, ctx->GetAddress(), 0, 0x80000), ShaderRun_Returned);
  ctx->GetTextureUnit(0)->b.width = 4;
  ctx->GetTextureUnit(0)->b.levels[0] = 0;
  EXPECT_EQ(ShaderInterpreter(ctx, record->m_code, ctx->GetAddress(), 0, 0x80000), ShaderRun_Returned);
  EXPECT_EQ(rig.Colour().Mask(), rastertest::MaskOf(8, 8, [](u32, u32) { return false; }));
}

// Draws through the records match the native textured span pixel for pixel
// (copies), or follow from it (keyed: the key texels leave the target;
// blended: the blend of the native texel with the target).
TEST_F(SpanProgramTest, ImageDrawsMatchTheNativeSpan) {
  struct Placement {
    const char* name;
    i32 angle;  // 0 with a scale
    i32 scale;  // 16.16, with angle 0
  };
  const Placement placements[] = {
      {"identity", 0, 0x10000},
      {"rotated", 100, 0},
      {"rotated a quarter and more", 300, 0},
      {"scaled 2x", 0, 0x20000},
      {"scaled 1.5x", 0, 0x18000},
  };
  const u32 alpha16 = 0x9A00;  // 8-bit alpha 0x9A
  for (const Program& p : kPrograms) {
    const bool keyed = p.kind != Program::Copy;
    const Image img = MakeImage(p.format, 16, 16, keyed);
    const u32 background = p.format == RSBFormat_R5G6B5 ? 0x0841u : 0xFF102030u;
    for (const Placement& pl : placements) {
      Rig native(p.format, 0, 40, 40), compiled(p.format, 0, 40, 40);
      Transform2x3 t = Identity();
      if (pl.angle != 0) {
        t = Rotation(native.ctx.get(), pl.angle, 16, 16, 20, 20);
      } else {
        t.a = t.d = pl.scale;
        t.tx = 3 << 16;
        t.ty = 5 << 16;
      }
      Fill(native.Colour(), background);
      Fill(compiled.Colour(), background);
      DrawImage(native, img, t, nullptr);
      DrawImage(compiled, img, t, Record(p.name), alpha16);
      u32 drawn = 0;
      for (u32 y = 0; y < 40; ++y) {
        for (u32 x = 0; x < 40; ++x) {
          const u32 n = native.Colour().Get(x, y);
          u32 expected = n;
          if (n != background) {
            ++drawn;
            if (keyed && n == KeyOf(p.format)) expected = background;
            else if (p.kind == Program::KeyAlpha) expected = BlendPixel(p.format, n, background, alpha16 >> 8);
          }
          ASSERT_EQ(compiled.Colour().Get(x, y), expected)
              << p.name << ", " << pl.name << ": pixel " << x << ", " << y;
        }
      }
      // The image's area (256 pixels, times the scale squared) is covered.
      const double area = pl.angle != 0 ? 256.0 : 256.0 * (pl.scale / 65536.0) * (pl.scale / 65536.0);
      EXPECT_NEAR(drawn, area, area * 0.1) << p.name << ", " << pl.name;
      EXPECT_TRUE(compiled.Intact());
    }
  }
}

TEST_F(SpanProgramTest, SelectedRecordDrawsARotatedImage) {
  // The default shader with its two members; the image draw's selection
  // picks the member of the target and image format.
  for (u32 format : {RSBFormat_R5G6B5, RSBFormat_X8R8G8B8}) {
    CShader_MGL shader;
    for (const char* name : {"span_r5g6b5_copy", "span_x8r8g8b8_copy"}) {
      CArrayInputStream in;
      in.Open(reinterpret_cast<const u8*>(Record(name)), CompiledShader::kBytes);
      ASSERT_TRUE(shader.Load(&in, MimeKey_OctetStream));
    }
    ASSERT_TRUE(shader.SelectCompiled(static_cast<i32>(format), static_cast<i32>(format), 2, 0, -1, 0));
    const Image img = MakeImage(format, 16, 16, false);
    Rig native(format, 0, 32, 32), compiled(format, 0, 32, 32);
    const Transform2x3 t = Rotation(native.ctx.get(), 100, 16, 16, 16, 16);  // about 35 degrees
    DrawImage(native, img, t, nullptr);
    DrawImage(compiled, img, t, shader.GetCurrent());
    EXPECT_EQ(compiled.Colour().Mask(), native.Colour().Mask());
    u32 drawn = 0;
    for (u32 y = 0; y < 32; ++y) {
      for (u32 x = 0; x < 32; ++x) {
        const u32 p = compiled.Colour().Get(x, y);
        ASSERT_EQ(p, native.Colour().Get(x, y)) << x << ", " << y;
        if (p == 0) continue;
        ++drawn;
        // Every drawn pixel is a texel of the image.
        bool found = false;
        for (u32 i = 0; i < 256 && !found; ++i) {
          found = (img.Get(i % 16, i / 16) | (format == RSBFormat_X8R8G8B8 ? 0xFF000000u : 0)) == p;
        }
        EXPECT_TRUE(found) << x << ", " << y;
      }
    }
    EXPECT_NEAR(drawn, 256.0, 24.0);
    // The corners of the target stay empty: the image is turned.
    EXPECT_EQ(compiled.Colour().Get(4, 4), 0u);
    EXPECT_EQ(compiled.Colour().Get(27, 27), 0u);
    EXPECT_TRUE(compiled.Intact());
  }
}

TEST_F(SpanProgramTest, ScaledDrawShowsEachTexelTwice) {
  Rig rig(RSBFormat_R5G6B5, 0, 40, 40);
  const Image img = MakeImage(RSBFormat_R5G6B5, 16, 16, false);
  CShader_MGL shader;
  CArrayInputStream in;
  in.Open(reinterpret_cast<const u8*>(Record("span_r5g6b5_copy")), CompiledShader::kBytes);
  ASSERT_TRUE(shader.Load(&in, MimeKey_OctetStream));
  ASSERT_TRUE(shader.SelectCompiled(RSBFormat_R5G6B5, RSBFormat_R5G6B5, 2, 0, -1, 0));
  Transform2x3 t = Identity();
  t.a = t.d = 0x20000;
  t.tx = 4 << 16;
  t.ty = 6 << 16;
  DrawImage(rig, img, t, shader.GetCurrent());
  for (u32 y = 0; y < 40; ++y) {
    for (u32 x = 0; x < 40; ++x) {
      const bool inside = x >= 4 && x < 36 && y >= 6 && y < 38;
      const u32 expected = inside ? img.Get((x - 4) / 2, (y - 6) / 2) : 0;
      ASSERT_EQ(rig.Colour().Get(x, y), expected) << x << ", " << y;
    }
  }
}

// The r5g6b5 pixel v with its green replaced by one of the values whose
// 8-bit widening is the same in the blit operations (g << 2 | g >> 3, low
// byte) and in the span programs (g << 2 | g >> 4): 0-7 and 57, 59, 61, 63.
// The blit operations' widening does not repeat the top bits for the other
// greens (see BlendWidensChannelsByRepeatingTheirTopBits).
u32 AgreeingGreen(u32 v, u32 i) {
  const u32 g = i % 12 < 8 ? i % 8 : 57 + 2 * (i % 4);
  return (v & ~0x7E0u) | g << 5;
}

TEST_F(SpanProgramTest, KeyedProgramsMatchTheBlitOperations) {
  // Under the identity transform a draw through the rasteriser and the
  // direct blit operation of the same states give the same pixels.
  struct Case {
    const char* program;
    u32 format;
    void (*op)(const BlitDesc*);
  };
  const Case cases[] = {
      {"span_r5g6b5_key", RSBFormat_R5G6B5, CBlit_Buffer_R5G6B5_R5G6B5_ColorKey},
      {"span_r5g6b5_key_alpha", RSBFormat_R5G6B5, CBlit_BufferBlend_R5G6B5_R5G6B5_ColorKey_ConstAlphaBlend},
      {"span_x8r8g8b8_key", RSBFormat_X8R8G8B8, CBlit_Buffer_X8R8G8B8_X8R8G8B8_ColorKey},
      {"span_x8r8g8b8_key_alpha", RSBFormat_X8R8G8B8, CBlit_BufferBlend_X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend},
  };
  for (const Case& c : cases) {
    for (u32 alpha8 : {0u, 1u, 0x80u, 0xFEu, 0xFFu}) {
      Image img = MakeImage(c.format, 13, 11, true);
      if (c.format == RSBFormat_R5G6B5) {
        for (u32 y = 0; y < img.height; ++y) {
          for (u32 x = 0; x < img.width; ++x) {
            if (img.Get(x, y) != KeyOf(c.format)) img.Set(x, y, AgreeingGreen(img.Get(x, y), 3 * x + y));
          }
        }
      }
      Rig rig(c.format, 0, 16, 16);
      GuardedPlane blit(16, 16, c.format & 31);
      for (u32 y = 0; y < 16; ++y) {
        for (u32 x = 0; x < 16; ++x) {
          const u32 v = c.format == RSBFormat_R5G6B5 ? AgreeingGreen((x * 2003 + y * 977) & 0xFFFF, x + y)
                                                     : 0xFF000000u | ((x * 0x1F3A7 + y * 0x9C1) & 0xFFFFFF);
          rig.Colour().Set(x, y, v);
          blit.Set(x, y, v);
        }
      }
      DrawImage(rig, img, Identity(), Record(c.program), alpha8 << 8 | alpha8);
      BlitDesc desc;
      desc.m_srcPitch = static_cast<i16>(img.width * img.Bpp());
      desc.m_pSrc = img.bytes.data();
      desc.m_dstPitch = static_cast<i16>(blit.pitch);
      desc.m_pDst = blit.Pixels();
      desc.m_width = static_cast<i32>(img.width);
      desc.m_height = static_cast<i32>(img.height);
      desc.m_alpha = static_cast<u8>(alpha8);
      c.op(&desc);
      for (u32 y = 0; y < 16; ++y) {
        for (u32 x = 0; x < 16; ++x) {
          ASSERT_EQ(rig.Colour().Get(x, y), blit.Get(x, y)) << c.program << ", alpha " << alpha8 << ": " << x << ", "
                                                            << y;
        }
      }
    }
  }
}

TEST_F(SpanProgramTest, CopyIsExactForEveryR5G6B5Value) {
  // Every one of the 65536 values, drawn under the identity, arrives as it
  // was.
  Rig rig(RSBFormat_R5G6B5, 0, 256, 256);
  Image img(RSBFormat_R5G6B5, 256, 256);
  for (u32 i = 0; i < 65536; ++i) img.Set(i & 255, i >> 8, i);
  DrawImage(rig, img, Identity(), Record("span_r5g6b5_copy"));
  for (u32 i = 0; i < 65536; ++i) ASSERT_EQ(rig.Colour().Get(i & 255, i >> 8), i);
}

TEST_F(SpanProgramTest, BlendWidensChannelsByRepeatingTheirTopBits) {
  // Texel green 32 of 63 (8-bit 130) over target green 0 at alpha 255:
  // (130 * 255) >> 8 = 129, packed back to 6 bits: 32.
  Rig rig(RSBFormat_R5G6B5, 0, 4, 4);
  Image img(RSBFormat_R5G6B5, 2, 2);
  for (u32 i = 0; i < 4; ++i) img.Set(i & 1, i >> 1, 32u << 5);
  DrawImage(rig, img, Identity(), Record("span_r5g6b5_key_alpha"), 0xFFFF);
  EXPECT_EQ(rig.Colour().Get(0, 0), 32u << 5);
  EXPECT_EQ(rig.Colour().Get(1, 1), 32u << 5);
  EXPECT_EQ(rig.Colour().Get(2, 2), 0u);
}

TEST_F(SpanProgramTest, AlphaZeroDrawsNothing) {
  for (const char* name : {"span_r5g6b5_key_alpha", "span_x8r8g8b8_key_alpha"}) {
    const u32 format = std::strstr(name, "r5g6b5") != nullptr ? RSBFormat_R5G6B5 : RSBFormat_X8R8G8B8;
    Rig rig(format, 0, 20, 20);
    DrawImage(rig, MakeImage(format, 16, 16, false), Identity(), Record(name), 0x00FF);
    EXPECT_EQ(rig.Colour().Mask(), rastertest::MaskOf(20, 20, [](u32, u32) { return false; })) << name;
  }
}

TEST_F(SpanProgramTest, ImageDrawRunsOneSpanPerRow) {
  // Without the interpreter installed, compiled span code draws nothing.
  Rig rig(RSBFormat_R5G6B5, 0, 20, 20);
  SetInterpretSpanHook(nullptr);
  DrawImage(rig, MakeImage(RSBFormat_R5G6B5, 16, 16, false), Identity(), Record("span_r5g6b5_copy"));
  EXPECT_EQ(rig.Colour().Mask(), rastertest::MaskOf(20, 20, [](u32, u32) { return false; }));
  InstallShaderInterpreter();
  DrawImage(rig, MakeImage(RSBFormat_R5G6B5, 16, 16, false), Identity(), Record("span_r5g6b5_copy"));
  EXPECT_EQ(rig.Colour().Mask(), rastertest::MaskOf(20, 20, [](u32 x, u32 y) { return x < 16 && y < 16; }));
}

// Image draws through records of generated words (a32::RandomWord, with the
// colour row address in r1 and a place inside the context in r4): hostile
// span code runs for every row of a rotated quad, may scribble over any
// word of the context, and still writes nothing outside the target plane
// and changes nothing of the image.
TEST(SpanProgramRobustness, GeneratedRecordsStayInsideTheTarget) {
  RasterInterpretSpanFn previous = SetInterpretSpanHook(nullptr);
  InstallShaderInterpreter();
  std::mt19937 rng(0xC0DE);
  const u32 bases[4] = {1, 1, 4, a32::SP};
  const Image img = MakeImage(RSBFormat_R5G6B5, 16, 16, false);
  const std::vector<u8> imageBefore = img.bytes;
  u32 drawnRecords = 0;
  for (u32 i = 0; i < 60; ++i) {
    auto record = std::make_unique<CompiledShader>();
    record->m_code[0] = a32::Ldr(1, 0, RasterOffset::ColorRow);
    record->m_code[1] = a32::DpImm(a32::ADD, false, 4, 0, 1, 10);  // r4 = r0 + 0x1000
    for (u32 w = 2; w < 40; ++w) record->m_code[w] = a32::RandomWord(rng, bases);
    record->m_code[40] = a32::Bx(a32::LR);
    record->m_attributes[ShaderAttr_InterpolantCount] = 3;
    record->m_attributes[ShaderAttr_PrimitiveMode] = 4;
    record->m_attributes[ShaderAttr_DepthSlot] = static_cast<u32>(-1);
    Rig rig(RSBFormat_R5G6B5, 0, 24, 24);
    DrawImage(rig, img, Rotation(rig.ctx.get(), 90, 16, 16, 12, 12), record.get());
    ASSERT_TRUE(rig.Intact()) << i;
    ASSERT_EQ(img.bytes, imageBefore) << i;
    if (rig.Colour().Mask().find('#') != std::string::npos) ++drawnRecords;
  }
  EXPECT_GT(drawnRecords, 0u);  // some of them did store into the rows
  SetInterpretSpanHook(previous);
}

}  // namespace
