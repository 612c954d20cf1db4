/*
 * Turns a render-surface data class into a surface. GetSurfaceKind maps each of the six
 * MimeKey_Surface ids to an abstraction and a targetability. Create asks CreateRenderSurface for
 * an off-screen surface of that kind, then fills it from the stream when there is one. A failed
 * Create holds nothing and leaves the resource uncreated, so Create may be called again.
 */
#include "CResourceRenderSurface.h"

#include "CRenderSurface.h"
#include "Debug.h"
#include "ICGraphicsResource.h"
#include "RenderSurfaceDesc.h"

CResourceRenderSurface::CResourceRenderSurface() : CResource(ClassId_CResourceRenderSurface) {
  CResourceRenderSurface::Reset();
}

CResourceRenderSurface::~CResourceRenderSurface() { CResourceRenderSurface::Unload(); }

bool CResourceRenderSurface::GetSurfaceKind(u32 dataClassId, u32* abstraction, u32* targetability) {
  u32 a = 0;
  u32 t = 0;
  switch (dataClassId) {
    case MimeKey_Surface1:
      a = GraphicsAbstraction_Software;
      t = 1;
      break;
    case MimeKey_Surface2:
      a = GraphicsAbstraction_Hardware;
      t = 1;
      break;
    case MimeKey_Surface3:
      a = GraphicsAbstraction_Hardware;
      t = 2;
      break;
    case MimeKey_Surface4:
      a = GraphicsAbstraction_Hardware;
      t = 3;
      break;
    case MimeKey_Surface5:
      a = GraphicsAbstraction_Software;
      t = 0;
      break;
    case MimeKey_Surface6:
      a = GraphicsAbstraction_Hardware;
      t = 0;
      break;
    default:
      return false;
  }
  // Outputs are written only for a known id, and either pointer may be null; MimeKey_Surface4, for
  // example, gives hardware (1) and targetability 3.
  if (abstraction != nullptr) *abstraction = a;
  if (targetability != nullptr) *targetability = t;
  return true;
}

void CResourceRenderSurface::Unload() {
  delete m_surface;
  m_surface = nullptr;
}

u32 CResourceRenderSurface::GetMemorySize() { return m_surface != nullptr ? 8 : 0; }

i32 CResourceRenderSurface::Create(u32 handle, CInputStream* stream, u32 dataClassId) {
  ASSERT_TEXT(!m_isCreated, "!m_isCreated");
  // A second Create on a created resource fails at once and leaves the held surface alone.
  if (m_isCreated) return ResourceResult_Failed;
  ASSERT_TEXT(m_surface == nullptr, "!m_surface");
  // A surface held while the resource is still uncreated is deleted before a new one replaces it,
  // so it does not leak.
  if (m_surface != nullptr) Unload();
  m_handle = handle;

  // No surface for an unknown data class or one the platform cannot make.
  u32 abstraction = 0;
  u32 targetability = 0;
  if (GetSurfaceKind(dataClassId, &abstraction, &targetability)) {
    // Type 0 asks for an off-screen surface; for MimeKey_Surface3 this is CreateRenderSurface(1,
    // 0, 2).
    m_surface = CreateRenderSurface(abstraction, 0, targetability);
  }
  i32 result = ResourceResult_Failed;
  if (m_surface != nullptr) {
    if (stream == nullptr) {
      result = ResourceResult_Empty;
    } else if (m_surface->CreateFromStream(stream, dataClassId)) {
      result = ResourceResult_Loaded;
    }
  }
  // Any failure deletes the surface, so the resource never keeps a half-built one and m_isCreated
  // stays false.
  if (result == ResourceResult_Failed) {
    Unload();
  } else {
    m_isCreated = true;
  }
  return result;
}

void CResourceRenderSurface::Reset() {
  ASSERT_TEXT(m_surface == nullptr, "m_surface == NULL");
  CResource::Reset();
}
