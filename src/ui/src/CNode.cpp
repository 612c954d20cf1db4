/*
 * A base screen node. Enter, Exit, Activate, Deactivate, HandleMessage, Update and Paint are hooks
 * that do nothing here. A result code latches until ClearResult. An optional off-screen surface is
 * owned by the node, and BeginPaint makes it the 2D render target until EndPaint. BeginPaint and
 * EndPaint must be called in pairs, because EndPaint undoes each step in reverse order.
 */
#include "CNode.h"

#include "CRenderSurface.h"
#include "Debug.h"
#include "ICGraphics.h"
#include "ICGraphics2d.h"
#include "PlatformFactories.h"
#include "RenderSurfaceDesc.h"

CNode::CNode() : CNode(ClassId_CNode) {}

CNode::CNode(u32 classId) : CClass(classId), m_result(0), m_pSurface(nullptr), m_surfaceMode(0) {}

CNode::~CNode() { CNode::ReleaseSurface(); }

bool CNode::CreateSurface(u32 mode, u16 size, u32 capacity, u16 a, u16 b, u16 c) {
  (void)capacity;
  (void)a;
  (void)b;
  (void)c;
  // The platform's factory makes surfaces for the renderer's abstraction.
  ICRenderSurface* surface = CreateOffScreenSurface();
  // The old surface is released only after the factory returns a new one, so a null from the
  // factory leaves the node's current surface and mode untouched.
  if (surface == nullptr) return false;
  ReleaseSurface();
  m_pSurface = surface;
  // The surface takes the display's format at size x size.
  const RenderSurfaceParam params[] = {{ParamId_Width, size}, {ParamId_Height, size}, {}};
  const bool success = m_pSurface->Create(params);
  ASSERT(success);
  m_surfaceMode = mode;
  return success;
}

void CNode::ReleaseSurface() {
  delete m_pSurface;
  m_pSurface = nullptr;
}

i32 CNode::Enter() { return 0; }

void CNode::Exit() {}

void CNode::Activate() {}

void CNode::Deactivate() {}

bool CNode::HandleMessage(u32, uptr, uptr) { return false; }

bool CNode::Update(u32) { return false; }

bool CNode::Paint() { return false; }

void CNode::SetResult(u32 code) {
  // Only the first nonzero code sticks: SetResult(2) followed by SetResult(1) leaves GetResult at
  // 2 until ClearResult runs.
  if (m_result == 0) m_result = code;
}

u32 CNode::GetResult() { return m_result; }

void CNode::ClearResult() { m_result = 0; }

void CNode::BeginPaint() {
  if (ICGraphics* graphics = ICGraphics::GetInstance()) graphics->BeginRendering();
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (g2d != nullptr) {
    g2d->BeginRendering();
    g2d->Enable(G2dState_ConfigStateBasedOnSrcFormat);
    // The colour-key test is turned on only when the 2D layer runs on the software abstraction.
    if (g2d->GetAbstraction() == ICGraphics::Software) g2d->Enable(G2dState_ColorKeyTest);
    if (m_pSurface != nullptr) g2d->SetRenderTarget(m_pSurface, m_surfaceMode);
  }
  // The hook runs last, after the render target is chosen, so an override can read the surface
  // that is now active.
  SetupPaintContext();
}

void CNode::EndPaint() {
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (g2d != nullptr) {
    // The render target is restored before 2D rendering ends, the reverse of BeginPaint.
    if (m_pSurface != nullptr) g2d->RestoreRenderTarget();
    g2d->EndRendering();
  }
  if (ICGraphics* graphics = ICGraphics::GetInstance()) graphics->EndRendering();
}

// By default the node sets up no paint context; subclasses override this to point one at their
// surface.
void CNode::SetupPaintContext() {}
