#pragma once
// A render-surface resource: an off-screen surface built from the parameter
// pairs stored in the archive (ICRenderSurface::CreateFromStream).
#include "CResource.h"

class ICRenderSurface;

constexpr u32 ClassId_CResourceRenderSurface = StringToKey("CResourceRenderSurface");
static_assert(ClassId_CResourceRenderSurface == 0x23441AF5);

class CResourceRenderSurface : public CResource {
 public:
  CResourceRenderSurface();
  ~CResourceRenderSurface() override;

  // The abstraction (1 hardware, 2 software) and targetability of the
  // surface a data class asks for; false for an id that is not one of
  // MimeKey_Surface1..6.
  static bool GetSurfaceKind(u32 dataClassId, u32* abstraction, u32* targetability);

  void Unload() override;
  // 8; 0 when nothing is held.
  u32 GetMemorySize() override;
  // The held ICRenderSurface (NULL when none).
  void* GetObject() override { return m_surface; }
  // CreateRenderSurface(abstraction, off-screen, targetability) as the data
  // class asks; an unknown data class or a surface the platform cannot make
  // gives 0. With a stream the surface is built from it (3, or 0 when that
  // fails); without one it stays empty (1).
  i32 Create(u32 handle, CInputStream* stream, u32 dataClassId) override;
  // Requires that nothing is held.
  void Reset() override;

  ICRenderSurface* GetSurface() const { return m_surface; }

 private:
  ICRenderSurface* m_surface = nullptr;
};
