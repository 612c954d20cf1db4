#pragma once
// The frames shown on the display, as tests and scripted runs see them.
//
// Every time the DirectDraw primary surface changes (a blit or colour fill
// onto it, or its unlock) the host takes the surface's pixels as the next
// presented frame: it counts it, keeps a copy of the last one, hands it to
// the frame callback and, when asked, writes it to a PNG file. This happens
// with either backend; the sdl backend also shows the frame in the window.
//
// PNG capture (HostConfig, or the environment):
//   STRUMVALE_CAPTURE_DIR=folder      folder for the files (made when missing)
//   STRUMVALE_CAPTURE_TICKS=10,20,30  the ticks whose frames are written, or
//                                     "all" (the default once a folder is set)
// A tick is the number of timer callbacks made when the frame was presented
// (HostTimerFireCount), so frames presented while the n-th tick runs carry
// tick n and those before the first tick carry 0. The frame of tick n goes to
// "tick-NNNNNN.png" (n in six or more digits); when one tick presents several
// frames the file holds the last. Files are 8-bit RGB.
#include <string>
#include <vector>

#include "SvTypes.h"

// The display's pixel formats (16-bit 5-6-5 and 32-bit with an unused top byte).
enum class HostPixelFormat : u8 { R5G6B5, X8R8G8B8 };

// 2 or 4.
u32 HostPixelFormatBytes(HostPixelFormat format);

struct HostFrame {
  u32 index = 0;  // 1 for the first frame presented since the host started
  u32 tick = 0;   // timer callbacks made when it was presented
  u32 time = 0;   // GetTickCount when it was presented
  HostPixelFormat format = HostPixelFormat::R5G6B5;
  u32 width = 0;
  u32 height = 0;
  u32 pitch = 0;           // bytes from one row to the next
  std::vector<u8> pixels;  // height rows of pitch bytes, top row first
};

// Frames presented since the host started.
u32 HostFrameCount();
// A copy of the last presented frame; false (out untouched) before the first.
bool HostLastFrame(HostFrame* out);
// The colour of a pixel as 0xRRGGBB, each channel widened to 8 bits by
// repeating its top bits (5-6-5: 0xF800 -> 0xFF0000); 0 outside the frame.
u32 HostFrameRgb(const HostFrame& frame, u32 x, u32 y);

// Called on the presenting thread for every presented frame, after the frame
// was counted and kept (HostLastFrame already answers with it). NULL stops
// the calls. The callback is cleared when the host shuts down.
typedef void (*HostFrameCallback)(const HostFrame& frame, void* user);
void HostSetFrameCallback(HostFrameCallback callback, void* user);

// Writes the frame as an 8-bit RGB PNG file; false when the frame is empty,
// inconsistent or the file cannot be written.
bool HostWriteFramePng(const HostFrame& frame, const std::string& path);
