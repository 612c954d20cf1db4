#pragma once
// A raster context drawing into a canary-guarded memory target, prepared the
// way the 2-D renderer prepares it before a draw.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CRenderSurface.h"
#include "CRenderSurfaceBuffer.h"
#include "RSBFormat.h"
#include "RasterContext.h"
#include "RasterScan.h"

namespace rastertest {

constexpr u8 kCanaryByte = 0xA5;
constexpr u32 kCanaryBytes = 256;

// Pixel memory with canaries before and after (and the heap block ends right
// after the last canary, so ASan sees anything further).
struct GuardedPlane {
  std::vector<u8> storage;
  u32 width = 0, height = 0, bpp = 0, pitch = 0;

  GuardedPlane(u32 w, u32 h, u32 bytesPerPixel) : width(w), height(h), bpp(bytesPerPixel), pitch(w * bytesPerPixel) {
    storage.assign(kCanaryBytes * 2 + static_cast<size_t>(pitch) * h, kCanaryByte);
    std::memset(Pixels(), 0, static_cast<size_t>(pitch) * h);
  }
  u8* Pixels() { return storage.data() + kCanaryBytes; }
  u8* At(u32 x, u32 y) { return Pixels() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bpp; }
  u32 Get(u32 x, u32 y) {
    u32 v = 0;
    std::memcpy(&v, At(x, y), bpp < 4 ? bpp : 4);
    return v;
  }
  void Set(u32 x, u32 y, u32 v) { std::memcpy(At(x, y), &v, bpp < 4 ? bpp : 4); }
  bool CanariesIntact() const {
    for (u32 i = 0; i < kCanaryBytes; ++i) {
      if (storage[i] != kCanaryByte || storage[storage.size() - 1 - i] != kCanaryByte) return false;
    }
    return true;
  }
  // '#' for every non-zero pixel, '.' otherwise; rows end with '\n'.
  std::string Mask() {
    std::string s;
    for (u32 y = 0; y < height; ++y) {
      for (u32 x = 0; x < width; ++x) s += Get(x, y) != 0 ? '#' : '.';
      s += '\n';
    }
    return s;
  }
};

// The mask a predicate describes.
inline std::string MaskOf(u32 w, u32 h, const std::function<bool(u32, u32)>& inside) {
  std::string s;
  for (u32 y = 0; y < h; ++y) {
    for (u32 x = 0; x < w; ++x) s += inside(x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

// Whether the centre of pixel (x, y) lies in a convex polygon (x, y pairs
// in pixels, either winding): the pixels a polygon covers.
inline bool CentreInside(const std::vector<double>& p, u32 x, u32 y) {
  const double cx = x + 0.5, cy = y + 0.5;
  const size_t n = p.size() / 2;
  bool below = false, above = false;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    const double cross = (p[2 * j] - p[2 * i]) * (cy - p[2 * i + 1]) - (p[2 * j + 1] - p[2 * i + 1]) * (cx - p[2 * i]);
    below = below || cross < 0;
    above = above || cross > 0;
  }
  return !(below && above);
}

// A software render target whose planes borrow guarded memory (format 0
// leaves a plane out).
struct GuardedTarget {
  CRenderSurface_SW_OffScreen surface;
  std::unique_ptr<GuardedPlane> colour;
  std::unique_ptr<GuardedPlane> depth;

  GuardedTarget(u32 colourFormat, u32 depthFormat, u16 w, u16 h) {
    surface.m_flags = ICRS_Flag_TargetSoftware;
    if (colourFormat != 0) {
      colour = std::make_unique<GuardedPlane>(w, h, colourFormat & 31);
      Attach(0, ICRS_Flag_ColorBuffer, colourFormat, *colour);
    }
    if (depthFormat != 0) {
      depth = std::make_unique<GuardedPlane>(w, h, depthFormat & 31);
      Attach(1, ICRS_Flag_DepthBuffer, depthFormat, *depth);
    }
  }

  void Attach(u32 slot, u32 flag, u32 format, GuardedPlane& plane) {
    auto* buffer = new CRenderSurfaceBuffer();
    EXPECT_TRUE(buffer->Create(format, static_cast<u16>(plane.width), static_cast<u16>(plane.height), false, nullptr,
                               nullptr, CRenderSurfaceBuffer::PitchMode_Explicit, static_cast<i16>(plane.pitch),
                               plane.Pixels()));
    surface.m_buffer[slot] = buffer;
    surface.m_flags |= flag;
  }
};

// A context bound to a guarded target, set up as the renderer does for a
// polygon or rectangle draw: pool reset, no record, FillSpanSolid with
// direct call and mode 4, viewport and clip = the target, depth off, the
// given colour, and a fetcher over `vertices` (pairs of 16.16 words).
struct Rig {
  std::unique_ptr<RasterContext> ctx = std::make_unique<RasterContext>();
  GuardedTarget target;
  u32 width, height;
  std::vector<i32> vertices;

  explicit Rig(u32 colourFormat = RSBFormat_R5G6B5, u32 depthFormat = 0, u16 w = 32, u16 h = 32)
      : target(colourFormat, depthFormat, w, h), width(w), height(h) {
    EXPECT_TRUE(InitRasterContext(ctx.get(), 100));
    PrepareSolid();
  }

  void PrepareSolid(i32 r = 255, i32 g = 255, i32 b = 255) {
    ctx->SetPoolUsed(0);
    BindCompiledShader(ctx.get(), nullptr);
    BindSpanFunction(ctx.get(), FillSpanSolid);
    ctx->SetPrimitiveMode(4);
    Common(r, g, b);
  }

  void Common(i32 r = 255, i32 g = 255, i32 b = 255) {
    BindRenderTargetPlanes(ctx.get(), &target.surface);
    ctx->SetViewport(0, 0, static_cast<i32>(width), static_cast<i32>(height));
    ctx->SetPerspectiveFlag(0);
    ctx->SetDepthTest(0);
    ctx->SetDepthWrite(0);
    ctx->SetSurfaceHeight(static_cast<i32>(height));
    ctx->SetClip(0, static_cast<i32>(width) << 16, 0, static_cast<i32>(height) << 16);
    ctx->SetColor(255, r, g, b);
  }

  // Replaces the vertices (x, y pairs in 16.16) the fetcher reads.
  void SetVertices(std::vector<i32> xy) {
    vertices = std::move(xy);
    ctx->GetFetcher()->Setup(vertices.data(), 2, 4, 0, 0, 8);
  }
  // Points given in whole and half pixels as doubles.
  void SetPoints(std::initializer_list<double> xy) {
    std::vector<i32> words;
    for (double d : xy) words.push_back(static_cast<i32>(d * 65536.0));
    SetVertices(std::move(words));
  }

  GuardedPlane& Colour() { return *target.colour; }
  bool Intact() {
    return (!target.colour || target.colour->CanariesIntact()) && (!target.depth || target.depth->CanariesIntact());
  }
};

}  // namespace rastertest
