#pragma once
// The memory ("headless") graphics device: the graphics front on the software
// abstraction alone, with a window surface that is a plain memory render
// surface of a chosen size and format (r5g6b5 or x8r8g8b8). Present copies
// the window surface's colour plane into a frame buffer that can be read
// back, so everything that draws can be checked without a display.
//
// Its factory, CreateGraphics, is in the library sv_graphics_memory, which
// tests and tools link in place of a platform binding's.
#include <vector>

#include "ICGraphics.h"
#include "RSBFormat.h"

class CGraphics_Memory : public CGraphics {
 public:
  static constexpr u32 kDefaultWidth = 240;
  static constexpr u32 kDefaultHeight = 320;
  static constexpr u32 kDefaultFormat = RSBFormat_R5G6B5;

  // The window surface's size and format at the next Init (an unusable
  // choice falls back to the defaults, with the assertion).
  explicit CGraphics_Memory(u32 width = kDefaultWidth, u32 height = kDefaultHeight, u32 format = kDefaultFormat);
  // Asserts like every platform class when still initialised, then releases
  // what is still up.
  ~CGraphics_Memory() override;

  // Width and height 1..2048, format r5g6b5 or x8r8g8b8; false (nothing
  // changes) otherwise. Takes effect at the next Init.
  bool SetWindowFormat(u32 width, u32 height, u32 format);
  static bool IsWindowFormatUsable(u32 width, u32 height, u32 format);

  // Shuts down first when initialised; reads the parameter list (keys 1 to
  // 5, others skipped); brings the software abstraction up; makes the window
  // surface (a lockable memory surface) and its target; the format becomes
  // the surface's; clear colour (0, 0, 0, 0), depth 0, stencil 0. False with
  // everything shut down when the software abstraction or the surface
  // cannot be had.
  bool Init(const u32* params) override;
  // Deletes the window surface, shuts the software abstraction down, no
  // target, the parameter fields back to their defaults, not initialised.
  // The frame buffer keeps the last frame.
  void Shutdown() override;
  // When the target is the window surface: its colour plane is copied into
  // the frame buffer (rows top-down, pitch = width x bytes per pixel) and
  // the present count grows. Any other target (or none) is left alone.
  void Present() override;

  // The frame buffer of the last Present (empty before the first).
  const std::vector<u8>& GetFrameBuffer() const { return m_frame; }
  u32 GetFrameWidth() const { return m_frameWidth; }
  u32 GetFrameHeight() const { return m_frameHeight; }
  u32 GetFrameFormat() const { return m_frameFormat; }
  u32 GetFramePitch() const { return m_frameWidth * RSBFormat_GetBytesPerPixel(m_frameFormat); }
  // The raw pixel (x, y) of the frame buffer (16 or 32 bits); 0 outside it.
  u32 GetFramePixel(u32 x, u32 y) const;
  u32 GetPresentCount() const { return m_presentCount; }

  u32 GetWindowWidth() const { return m_windowWidth; }
  u32 GetWindowHeight() const { return m_windowHeight; }
  u32 GetWindowFormat() const { return m_windowFormat; }

  // The size and format that CreateGraphics of sv_graphics_memory gives a
  // new device; false (nothing changes) for an unusable choice.
  static bool SetFactoryWindowFormat(u32 width, u32 height, u32 format);
  static void GetFactoryWindowFormat(u32* width, u32* height, u32* format);

 private:
  void ReleaseWindowSurface();

  u32 m_windowWidth;
  u32 m_windowHeight;
  u32 m_windowFormat;
  std::vector<u8> m_frame;
  u32 m_frameWidth;
  u32 m_frameHeight;
  u32 m_frameFormat;
  u32 m_presentCount;
};
