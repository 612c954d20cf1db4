// The display in a desktop window (sdl backend): a software renderer per
// window and a streaming texture of the display's size and format, into which each
// presented frame is uploaded and then drawn scaled by a whole factor,
// centred on a black border.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "HostInternal.h"

namespace host {

ShowRect LetterboxRect(i32 outW, i32 outH, i32 frameW, i32 frameH) {
  ShowRect r;
  if (outW <= 0 || outH <= 0 || frameW <= 0 || frameH <= 0) return r;
  const i32 scale = std::min(outW / frameW, outH / frameH);
  if (scale >= 1) {
    r.w = frameW * scale;
    r.h = frameH * scale;
  } else if (static_cast<i64>(outW) * frameH <= static_cast<i64>(outH) * frameW) {
    // Too small for the frame: fit its width, keep its shape.
    r.w = outW;
    r.h = std::max<i32>(1, static_cast<i32>(static_cast<i64>(frameH) * outW / frameW));
  } else {
    r.h = outH;
    r.w = std::max<i32>(1, static_cast<i32>(static_cast<i64>(frameW) * outH / frameH));
  }
  r.x = (outW - r.w) / 2;
  r.y = (outH - r.h) / 2;
  return r;
}

namespace sdl {

namespace {

u32 SdlFormat(HostPixelFormat format) {
  return format == HostPixelFormat::R5G6B5 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
}

struct Presenter {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  u32 width = 0, height = 0, format = 0;
};

bool Find(HWND hwnd, Presenter* out) {
  std::lock_guard<std::mutex> lock(S().mutex);
  const WindowRec* w = FindWindowLocked(hwnd);
  if (w == nullptr || w->destroying || w->sdlWindow == nullptr) return false;
  out->window = static_cast<SDL_Window*>(w->sdlWindow);
  out->renderer = static_cast<SDL_Renderer*>(w->sdlRenderer);
  out->texture = static_cast<SDL_Texture*>(w->sdlTexture);
  out->width = w->textureWidth;
  out->height = w->textureHeight;
  out->format = w->textureFormat;
  return true;
}

// Stores what was made into the window's record; false when the window went meanwhile.
bool Store(HWND hwnd, const Presenter& p) {
  std::lock_guard<std::mutex> lock(S().mutex);
  WindowRec* w = FindWindowLocked(hwnd);
  if (w == nullptr || w->sdlWindow != p.window) return false;
  w->sdlRenderer = p.renderer;
  w->sdlTexture = p.texture;
  w->textureWidth = p.width;
  w->textureHeight = p.height;
  w->textureFormat = p.format;
  return true;
}

}  // namespace

bool PreparePresenter(HWND hwnd) {
  Presenter p;
  if (!Find(hwnd, &p)) {
    std::fprintf(stderr, "host: the display needs a desktop window\n");
    return false;
  }
  if (p.renderer != nullptr) return true;
  // SDL's software renderer straight onto the window's X11 surface: a phone
  // screen scaled by a whole factor costs little, and no GL driver is needed
  // (none on a plain X server; leaky ones under the sanitizers).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  p.renderer = SDL_CreateRenderer(p.window, -1, SDL_RENDERER_SOFTWARE);
  // A renderer someone else made for the window is used as it is.
  const bool own = p.renderer != nullptr;
  if (!own) p.renderer = SDL_GetRenderer(p.window);
  if (p.renderer == nullptr) {
    std::fprintf(stderr, "host: no renderer for the window: %s\n", SDL_GetError());
    return false;
  }
  if (!Store(hwnd, p)) {
    if (own) SDL_DestroyRenderer(p.renderer);
    return false;
  }
  return true;
}

bool PresentFrame(HWND hwnd, const FrameView& frame) {
  if (frame.pixels == nullptr || frame.width == 0 || frame.height == 0) return false;
  if (!PreparePresenter(hwnd)) return false;
  Presenter p;
  if (!Find(hwnd, &p)) return false;
  const u32 format = SdlFormat(frame.format);
  if (p.texture == nullptr || p.width != frame.width || p.height != frame.height || p.format != format) {
    if (p.texture != nullptr) SDL_DestroyTexture(p.texture);
    p.texture = SDL_CreateTexture(p.renderer, format, SDL_TEXTUREACCESS_STREAMING, static_cast<int>(frame.width),
                                  static_cast<int>(frame.height));
    p.width = p.texture != nullptr ? frame.width : 0;
    p.height = p.texture != nullptr ? frame.height : 0;
    p.format = p.texture != nullptr ? format : 0;
    if (p.texture != nullptr) SDL_SetTextureScaleMode(p.texture, SDL_ScaleModeNearest);
    Store(hwnd, p);
    if (p.texture == nullptr) {
      std::fprintf(stderr, "host: no texture for the display: %s\n", SDL_GetError());
      return false;
    }
  }
  if (SDL_UpdateTexture(p.texture, nullptr, frame.pixels, static_cast<int>(frame.pitch)) != 0) return false;
  int outW = 0, outH = 0;
  if (SDL_GetRendererOutputSize(p.renderer, &outW, &outH) != 0) return false;
  const ShowRect r = LetterboxRect(outW, outH, static_cast<i32>(frame.width), static_cast<i32>(frame.height));
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
  SDL_RenderClear(p.renderer);
  SDL_RenderCopy(p.renderer, p.texture, nullptr, &dst);
  SDL_RenderPresent(p.renderer);
  return true;
}

void DestroyPresenter(WindowRec& w) {
  // The renderer frees its textures with it.
  if (w.sdlRenderer != nullptr) SDL_DestroyRenderer(static_cast<SDL_Renderer*>(w.sdlRenderer));
  w.sdlRenderer = nullptr;
  w.sdlTexture = nullptr;
  w.textureWidth = 0;
  w.textureHeight = 0;
  w.textureFormat = 0;
}

}  // namespace sdl

}  // namespace host
