// Presented frames: counted, the last one kept, handed to the frame callback
// and written as PNG files for the ticks asked for; the display and capture
// settings of the environment.
#include <png.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "HostInternal.h"

namespace host {

namespace {

// 0xRRGGBB of one pixel at p.
u32 Rgb(HostPixelFormat format, const u8* p) {
  // Reads one pixel in host byte order through memcpy, so p needs no alignment. For R5G6B5 each
  // channel's top bits are copied into its low bits so that full scale becomes 0xFF. For example,
  // red 0x1F gives (0xF8 | 0x07) = 0xFF and green 0x3F gives (0xFC | 0x03) = 0xFF, while 0 stays
  // 0.
  if (format == HostPixelFormat::R5G6B5) {
    u16 v = 0;
    std::memcpy(&v, p, 2);
    const u32 r = (v >> 11) & 0x1F;
    const u32 g = (v >> 5) & 0x3F;
    const u32 b = v & 0x1F;
    return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
  }
  // Any other format is read as a 32-bit X8R8G8B8 word, and its top byte is dropped.
  u32 v = 0;
  std::memcpy(&v, p, 4);
  return v & 0xFFFFFF;
}

// Checks that every row fits in the buffer; the last row needs only its pixel bytes, not a whole
// pitch. For example, width 2 in R5G6B5 gives a 4-byte row, so with pitch 8 and height 3 the frame
// needs 8 * 2 + 4 = 20 bytes. The height-0 test comes first so that height - 1 cannot wrap.
bool FrameIsWhole(const HostFrame& f) {
  if (f.width == 0 || f.height == 0) return false;
  if (f.format != HostPixelFormat::R5G6B5 && f.format != HostPixelFormat::X8R8G8B8) return false;
  const u64 row = static_cast<u64>(f.width) * HostPixelFormatBytes(f.format);
  return f.pitch >= row && static_cast<u64>(f.pitch) * (f.height - 1) + row <= f.pixels.size();
}

// "10,20,30" -> {10, 20, 30}; "all" -> {} (every tick). False for anything else.
bool ParseTicks(const char* text, std::vector<u32>* out) {
  out->clear();
  if (strcasecmp(text, "all") == 0) return true;
  const char* p = text;
  while (true) {
    // Each part must begin with a digit, so a sign, a space, an empty part ("1,,2") or a trailing
    // comma rejects the whole list.
    if (*p < '0' || *p > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(p, &end, 10);
    // unsigned long is 64 bits on Linux, so a value above the u32 range is refused here rather
    // than cut short.
    if (errno != 0 || v > 0xFFFFFFFFul) return false;
    out->push_back(static_cast<u32>(v));
    p = end;
    if (*p == '\0') break;
    if (*p != ',') return false;
    ++p;
  }
  // The list is sorted and duplicates removed so that CaptureWanted can binary-search it;
  // "30,10,10" becomes {10, 30}.
  std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
  return true;
}

// An empty directory turns capture off; an empty tick list with a directory means every tick.
bool CaptureWanted(const HostConfig& c, u32 tick) {
  if (c.captureDir.empty()) return false;
  return c.captureTicks.empty() || std::binary_search(c.captureTicks.begin(), c.captureTicks.end(), tick);
}

}  // namespace

// Tick 7 under "out" gives "out/tick-000007.png". An empty dir gives a bare name in the working
// directory, and ticks of more than six digits widen the number.
std::string CapturePath(const std::string& dir, u32 tick) {
  char name[32];
  std::snprintf(name, sizeof(name), "tick-%06u.png", tick);
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return path + name;
}

// A format it does not know is reported and the previous format stays. A bad tick list clears the
// directory too, so a wrong list captures nothing instead of every frame.
void DisplayConfigFromEnvironment(HostConfig& c) {
  if (const char* f = std::getenv("STRUMVALE_PIXEL_FORMAT"); f != nullptr && *f != '\0') {
    if (strcasecmp(f, "r5g6b5") == 0) {
      c.displayFormat = HostPixelFormat::R5G6B5;
    } else if (strcasecmp(f, "x8r8g8b8") == 0) {
      c.displayFormat = HostPixelFormat::X8R8G8B8;
    } else {
      std::fprintf(stderr, "host: STRUMVALE_PIXEL_FORMAT=%s is neither r5g6b5 nor x8r8g8b8\n", f);
    }
  }
  if (const char* d = std::getenv("STRUMVALE_CAPTURE_DIR"); d != nullptr) c.captureDir = d;
  if (const char* t = std::getenv("STRUMVALE_CAPTURE_TICKS"); t != nullptr && *t != '\0') {
    std::vector<u32> ticks;
    if (ParseTicks(t, &ticks)) {
      c.captureTicks = ticks;
    } else {
      std::fprintf(stderr, "host: STRUMVALE_CAPTURE_TICKS=%s is not a list of ticks (10,20,30) or all; "
                   "no frame is captured\n", t);
      c.captureDir.clear();
      c.captureTicks.clear();
    }
  }
}

// A frame with no pixels, no size or a pitch shorter than a row is dropped before the lock is
// taken. The view must hold pitch * height bytes, because all of them are copied.
void RecordFrame(const FrameView& view) {
  State& s = S();
  const u64 row = static_cast<u64>(view.width) * HostPixelFormatBytes(view.format);
  if (view.pixels == nullptr || view.width == 0 || view.height == 0 || view.pitch < row) return;
  HostFrame copy;
  HostFrameCallback callback = nullptr;
  void* user = nullptr;
  std::string path;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Frames presented before start-up or after shutdown are neither kept nor counted.
    if (!s.initialised.load()) return;
    HostFrame& f = s.lastFrame;
    f.index = ++s.frameCount;
    // The tick is the timer fire count when the frame is presented; the capture ticks refer to
    // this count.
    f.tick = s.timerFires;
    // The time uses the same base as GetTickCount: startTicks plus the host clock.
    f.time = static_cast<u32>(s.config.startTicks + NowMs());
    f.format = view.format;
    f.width = view.width;
    f.height = view.height;
    f.pitch = view.pitch;
    f.pixels.assign(view.pixels, view.pixels + static_cast<size_t>(view.pitch) * view.height);
    callback = s.frameCallback;
    user = s.frameCallbackUser;
    if (CaptureWanted(s.config, f.tick)) path = CapturePath(s.config.captureDir, f.tick);
    // The copy is made only when a callback or a capture needs it. Both run after the mutex is
    // released, so a callback may call HostLastFrame or HostFrameCount without deadlock.
    if (callback != nullptr || !path.empty()) copy = f;
  }
  if (!path.empty()) {
    std::error_code ec;
    // Directory errors are ignored here; a directory that could not be made shows up as a failed
    // write below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!HostWriteFramePng(copy, path)) {
      // Only the first failed write is printed; later failures stay silent while captureFailed is
      // set.
      bool report = false;
      {
        std::lock_guard<std::mutex> lock(s.mutex);
        report = !s.captureFailed;
        s.captureFailed = true;
      }
      if (report) std::fprintf(stderr, "host: the frame capture %s cannot be written\n", path.c_str());
    }
  }
  if (callback != nullptr) callback(copy, user);
}

}  // namespace host

using namespace host;

u32 HostFrameCount() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().frameCount;
}

// Copies the whole pixel buffer; false before the first frame.
bool HostLastFrame(HostFrame* out) {
  if (out == nullptr) return false;
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().frameCount == 0) return false;
  *out = S().lastFrame;
  return true;
}

// Out-of-range coordinates and malformed frames give 0, which looks the same as black.
u32 HostFrameRgb(const HostFrame& frame, u32 x, u32 y) {
  if (x >= frame.width || y >= frame.height || !FrameIsWhole(frame)) return 0;
  const size_t at = static_cast<size_t>(y) * frame.pitch + static_cast<size_t>(x) * HostPixelFormatBytes(frame.format);
  return Rgb(frame.format, frame.pixels.data() + at);
}

void HostSetFrameCallback(HostFrameCallback callback, void* user) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().frameCallback = callback;
  // The user pointer is cleared together with the callback, so no stale pointer stays behind.
  S().frameCallbackUser = callback != nullptr ? user : nullptr;
}

// Converts the frame to packed 8-bit RGB with a row stride of width * 3 and writes it through
// libpng's simplified API. A failed write removes any partial file and returns false.
bool HostWriteFramePng(const HostFrame& frame, const std::string& path) {
  if (!FrameIsWhole(frame) || path.empty()) return false;
  const u32 bpp = HostPixelFormatBytes(frame.format);
  std::vector<u8> rgb(static_cast<size_t>(frame.width) * frame.height * 3);
  u8* out = rgb.data();
  for (u32 y = 0; y < frame.height; ++y) {
    const u8* p = frame.pixels.data() + static_cast<size_t>(y) * frame.pitch;
    for (u32 x = 0; x < frame.width; ++x, p += bpp) {
      const u32 c = Rgb(frame.format, p);
      *out++ = static_cast<u8>(c >> 16);
      *out++ = static_cast<u8>(c >> 8);
      *out++ = static_cast<u8>(c);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = frame.width;
  image.height = frame.height;
  image.format = PNG_FORMAT_RGB;
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(),
                                         static_cast<png_int_32>(frame.width * 3), nullptr);
  png_image_free(&image);
  if (ok == 0) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}
