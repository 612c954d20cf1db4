/*
 * Keeps one graphics link pointer and one resource link pointer in file-local statics that start
 * as null. Each setter stores the new pointer and returns the one it replaced, which the caller
 * can hand back to the setter to restore it. Each getter returns the current value.
 */
#include "CRenderSurfaceLinks.h"

namespace {
ICRenderSurfaceGraphicsLink* s_graphicsLink = nullptr;
ICRenderSurfaceResourceLink* s_resourceLink = nullptr;
}  // namespace

ICRenderSurfaceGraphicsLink* SetRenderSurfaceGraphicsLink(ICRenderSurfaceGraphicsLink* link) {
  ICRenderSurfaceGraphicsLink* previous = s_graphicsLink;
  s_graphicsLink = link;
  return previous;
}

ICRenderSurfaceGraphicsLink* GetRenderSurfaceGraphicsLink() { return s_graphicsLink; }

ICRenderSurfaceResourceLink* SetRenderSurfaceResourceLink(ICRenderSurfaceResourceLink* link) {
  ICRenderSurfaceResourceLink* previous = s_resourceLink;
  s_resourceLink = link;
  return previous;
}

ICRenderSurfaceResourceLink* GetRenderSurfaceResourceLink() { return s_resourceLink; }
