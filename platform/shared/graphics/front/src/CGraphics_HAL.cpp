/*
 * Routes rendering either to the base software CGraphics or to the owned hardware layer m_hal,
 * which the destructor deletes. Each call chooses by the software flag of m_hal's target surface.
 * The clear-value setters update both sides, so either path clears with the same values. Caps and
 * the device name are chosen by abstraction id instead.
 */
#include "CRenderSurface.h"
#include "Debug.h"
#include "ICGraphics.h"

CGraphics_HAL::CGraphics_HAL() : m_hal(nullptr) {}

CGraphics_HAL::~CGraphics_HAL() {
  delete m_hal;
  m_hal = nullptr;
}

// The target comes from m_hal; with no m_hal it asserts and returns null, so BeginRendering,
// EndRendering and Clear then do nothing.
CRenderSurface* CGraphics_HAL::DeviceTarget() {
  ASSERT_TEXT(m_hal != nullptr, "m_hal");
  return m_hal != nullptr ? m_hal->GetTargetSurface() : nullptr;
}

CRenderSurface* CGraphics_HAL::GetTargetSurface() { return DeviceTarget(); }

void CGraphics_HAL::BeginRendering() {
  CRenderSurface* target = DeviceTarget();
  if (target == nullptr) return;
  // A target with the software flag set is drawn by the base CGraphics; any other goes to m_hal.
  if ((target->m_flags & ICRS_Mask_Software) != 0) {
    CGraphics::BeginRendering();
  } else {
    m_hal->BeginRendering();
  }
}

void CGraphics_HAL::EndRendering() {
  CRenderSurface* target = DeviceTarget();
  if (target == nullptr) return;
  if ((target->m_flags & ICRS_Mask_Software) != 0) {
    CGraphics::EndRendering();
  } else {
    m_hal->EndRendering();
  }
}

void CGraphics_HAL::Clear(u32 flags) {
  CRenderSurface* target = DeviceTarget();
  if (target == nullptr) return;
  if ((target->m_flags & ICRS_Mask_Software) != 0) {
    CGraphics::Clear(flags);
  } else {
    m_hal->Clear(flags);
  }
}

void CGraphics_HAL::SetClearColor(u32 argb) {
  // The base is set first and then m_hal, so both paths hold the same colour whichever the target
  // turns out to be.
  CGraphics::SetClearColor(argb);
  ASSERT_TEXT(m_hal != nullptr, "m_hal");
  if (m_hal != nullptr) m_hal->SetClearColor(argb);
}

void CGraphics_HAL::SetClearColor(const CColor& colour) {
  CGraphics::SetClearColor(colour);
  ASSERT_TEXT(m_hal != nullptr, "m_hal");
  if (m_hal != nullptr) m_hal->SetClearColor(colour);
}

void CGraphics_HAL::SetClearColor(i32 a, i32 r, i32 g, i32 b) {
  CGraphics::SetClearColor(a, r, g, b);
  ASSERT_TEXT(m_hal != nullptr, "m_hal");
  if (m_hal != nullptr) m_hal->SetClearColor(a, r, g, b);
}

void CGraphics_HAL::SetClearDepth(u32 depth) {
  CGraphics::SetClearDepth(depth);
  ASSERT_TEXT(m_hal != nullptr, "m_hal");
  if (m_hal != nullptr) m_hal->SetClearDepth(depth);
}

void CGraphics_HAL::SetClearStencil(u32 stencil) {
  CGraphics::SetClearStencil(stencil);
  ASSERT_TEXT(m_hal != nullptr, "m_hal");
  if (m_hal != nullptr) m_hal->SetClearStencil(stencil);
}

const GraphicsCaps* CGraphics_HAL::GetCaps(u32 abstraction) {
  if (abstraction == GraphicsAbstraction_Software) return CGraphics::GetCaps(abstraction);
  // Only the software and hardware ids answer; any other id gives null, as does the hardware id
  // when m_hal is null.
  if (abstraction == GraphicsAbstraction_Hardware) return m_hal != nullptr ? m_hal->GetCaps(abstraction) : nullptr;
  return nullptr;
}

const CStrChar* CGraphics_HAL::GetDeviceName(u32 abstraction) {
  if (abstraction == GraphicsAbstraction_Software) return CGraphics::GetDeviceName(abstraction);
  if (abstraction == GraphicsAbstraction_Hardware) return m_hal != nullptr ? m_hal->GetDeviceName(abstraction) : nullptr;
  return nullptr;
}

void CGraphics_HAL::SetTarget(CRenderSurface* surface) {
  CGraphics::SetTarget(surface);
  // m_hal's target field is written directly so it matches the base target, null included.
  if (m_hal != nullptr) m_hal->m_pTarget = surface;
}
