/*
 * The software graphics device. It holds the base state and parameters shared by graphics devices,
 * the ICGraphics singleton lookup, and CGraphics with its raster context, hash, capability record,
 * clear values and render target. InitSoftware brings up the raster context, shader interpreter,
 * caps, compiled shaders and hash in that order. ShutdownSoftware undoes all of this and is also
 * run at the start of InitSoftware and from the destructor. The SurfaceLink member is installed as
 * the global render-surface link, through which render surfaces read this device's display format
 * and target.
 */
#include <new>

#include "BlitRegister.h"
#include "BlitUtil.h"
#include "CApp.h"
#include "CArrayInputStream.h"
#include "CBinary.h"
#include "CRenderSurface.h"
#include "CResource.h"
#include "CResourceBinary.h"
#include "CResourceManager.h"
#include "CResourceShader.h"
#include "CShader_MGL.h"
#include "Debug.h"
#include "ICGraphics.h"
#include "RasterContext.h"
#include "ShaderInterpreter.h"

namespace {

// Reported both by GetDeviceName and in the software caps.
constexpr const char* kSoftwareDeviceName = "VID 1.0";
constexpr u32 kRasterPoolSize = 100;
constexpr u32 kHashSize = 100;
constexpr u32 kHashGrowBy = 50;

// The registry the built-in blit operations were last registered into, and
// its record count right after. A software start-up that finds the same
// registry still holding at least that many records does not register them
// again (a restart would otherwise add another copy of every record).
const CBlitUtil* s_builtinRegistry = nullptr;
u32 s_builtinCount = 0;

// Registration is repeated when the registry object has changed or holds fewer records than it did
// after the last registration.
void RegisterBuiltinBlitOpsOnce() {
  CBlitUtil* util = CBlitUtil::GetInstance();
  if (util != nullptr && util == s_builtinRegistry && util->GetCount() >= s_builtinCount) return;
  RegisterBuiltinBlitOps();
  util = CBlitUtil::GetInstance();
  s_builtinRegistry = util;
  s_builtinCount = util != nullptr ? util->GetCount() : 0;
}

// Packs A, R, G, B from the high byte down: 0xFF, 0x10, 0x20, 0x30 give 0xFF102030.
u32 PackChannels(const CColor& c) {
  return static_cast<u32>(c.GetA8()) << 24 | static_cast<u32>(c.GetR8()) << 16 | static_cast<u32>(c.GetG8()) << 8 |
         static_cast<u32>(c.GetB8());
}

}  // namespace

// ---------------------------------------------------------------------------
// Caps and parameters

void GraphicsCaps::Clear() {
  abstraction = 0;
  name = nullptr;
  for (u32& w : limits) w = 0;
  flag = 0;
  limits2[0] = limits2[1] = 0;
}

// The software and hardware abstractions each get their own limits; any other value leaves the
// caps cleared, with abstraction 0, a null name and flag 0.
void GraphicsCaps::Fill(u32 which, const char* deviceName) {
  Clear();
  if (which == GraphicsAbstraction_Software) {
    static constexpr u32 kSoftwareLimits[8] = {2048, 2048, 256, 256, 2048, 2048, 256, 256};
    for (u32 i = 0; i < 8; ++i) limits[i] = kSoftwareLimits[i];
  } else if (which == GraphicsAbstraction_Hardware) {
    for (u32& w : limits) w = 2048;
  } else {
    return;
  }
  abstraction = which;
  name = deviceName;
  flag = 1;
  limits2[0] = limits2[1] = 1024;
}

// params is a list of key and value pairs ended by a GraphicsParam_End key, and unknown keys are
// skipped. A scaled-rendering value whose low byte is 0 leaves the current setting as it is.
void ReadGraphicsParams(CGraphicsBase* graphics, const u32* params) {
  if (graphics == nullptr || params == nullptr) return;
  for (const u32* p = params; p[0] != GraphicsParam_End; p += 2) {
    const u32 value = p[1];
    switch (p[0]) {
      case GraphicsParam_Param1:
        graphics->m_param1 = value;
        break;
      case GraphicsParam_ScaledRendering:
        if ((value & 0xFF) != 0) graphics->m_scaledRendering = static_cast<u8>(value);
        break;
      case GraphicsParam_BorderColor:
        graphics->m_borderColor = value;
        break;
      case GraphicsParam_ScaleX:
        graphics->m_scale.m_i = static_cast<Fixed>(value);
        break;
      case GraphicsParam_ScaleY:
        graphics->m_scale.m_j = static_cast<Fixed>(value);
        break;
      default:
        break;
    }
  }
}

// Restores the same values the CGraphicsBase constructor gives these five fields.
void ResetGraphicsParams(CGraphicsBase* graphics) {
  if (graphics == nullptr) return;
  graphics->m_param1 = 0;
  graphics->m_scaledRendering = 0;
  graphics->m_borderColor = 0xFF000000;
  graphics->m_scale.Set(0x10000, 0x10000);
  graphics->m_scaleApplied = 0;
}

// ---------------------------------------------------------------------------
// CGraphicsBase, ICGraphics

CGraphicsBase::CGraphicsBase()
    : m_isInitialized(0),
      m_isInitializedSoftware(0),
      m_isInitializedHardware(0),
      m_hasRenderingBegun(0),
      m_format(0),
      m_pListener(nullptr),
      m_param1(0),
      m_scale(0x10000, 0x10000),
      m_borderColor(0xFF000000),
      m_scaledRendering(0),
      m_scaleApplied(0),
      m_pWindowSurface(nullptr),
      m_pTarget(nullptr) {}

CGraphicsBase::~CGraphicsBase() {}

ICGraphics::ICGraphics() : CSingleton(ClassId_ICGraphics), m_pRasterContext(nullptr) {}

// The app's cached pointer is cleared only when it points at this device, so GetInstance never
// hands out a destroyed one.
ICGraphics::~ICGraphics() {
  CApp* app = CApp::GetInstance();
  if (app != nullptr && app->m_pGraphics == static_cast<void*>(this)) app->m_pGraphics = nullptr;
}

// Looks first in the app's cache, then in the singleton table, then calls the factory. A null
// result is cached as null, so the next call tries again.
ICGraphics* ICGraphics::GetInstance() {
  CApp* app = CApp::GetInstance();
  if (app == nullptr || CApp::GetSingletonTable() == nullptr) return nullptr;
  if (app->m_pGraphics != nullptr) return static_cast<ICGraphics*>(app->m_pGraphics);
  ICGraphics* graphics = nullptr;
  if (CSingleton* found = CSingleton::Find(ClassId_ICGraphics)) {
    graphics = static_cast<ICGraphics*>(found);
  } else {
    graphics = CreateGraphics();
  }
  app->m_pGraphics = static_cast<void*>(graphics);
  return graphics;
}

// Null out-parameters are allowed, and both sizes read 0 when there is no target or its size
// cannot be read.
bool ICGraphics::GetTargetSize(u32* width, u32* height) {
  u32 w = 0;
  u32 h = 0;
  CRenderSurface* target = GetTargetSurface();
  const bool ok = target != nullptr && target->GetSize(&w, &h);
  if (!ok) w = h = 0;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return ok;
}

// ---------------------------------------------------------------------------
// CGraphics

const u32 CGraphics::kShaderBankIds[kShaderBankCount] = {0x0300026E, 0x0300025C, 0x0300028B, 0};
// Row b lists the member binaries loaded into bank b's shader; zero entries are skipped.
const u32 CGraphics::kShaderBankMemberIds[kShaderBankCount][kShaderBankMembers] = {
    {0x0300025A, 0x030002A6, 0, 0, 0, 0, 0},
    {0x030002D7, 0x0300027C, 0, 0, 0, 0, 0},
    {0x03000295, 0x030002D0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0},
};

// Installs m_link as the global render-surface link; the destructor removes it only while it is
// still the installed one.
CGraphics::CGraphics()
    : m_clearColorPacked(0),
      m_clearColor(),
      m_clearDepth(0),
      m_clearStencil(0),
      m_caps(),
      m_deviceName(),
      m_hash(),
      m_registry(),
      m_link(this),
      m_bankAcquired{} {
  m_format = RSBFormat_X8R8G8B8;
  m_caps.Clear();
  SetRenderSurfaceGraphicsLink(&m_link);
}

CGraphics::~CGraphics() {
  ASSERT_TEXT(!m_isInitializedSoftware, "!m_isInitializedSoftware");
  ASSERT_TEXT(!m_isInitialized, "!m_isInitialized");
  // Whatever is still up is released all the same.
  if (m_pRasterContext != nullptr || m_isInitializedSoftware) CGraphics::ShutdownSoftware();
  m_hash.Destroy();
  m_pTarget = nullptr;
  if (GetRenderSurfaceGraphicsLink() == &m_link) SetRenderSurfaceGraphicsLink(nullptr);
}

CRenderSurface* CGraphics::GetTargetSurface() { return m_pTarget; }

// Calls must pair with EndRendering. Starting a frame clears the target's contents-pending flag.
void CGraphics::BeginRendering() {
  ASSERT_TEXT(!m_hasRenderingBegun, "!m_hasRenderingBegun");
  if (m_pTarget != nullptr) m_pTarget->m_flags &= ~ICRS_Flag_ContentsPending;
  m_hasRenderingBegun = 1;
}

void CGraphics::EndRendering() {
  ASSERT_TEXT(m_hasRenderingBegun, "m_hasRenderingBegun");
  m_hasRenderingBegun = 0;
}

// Uses the stored clear colour, depth and stencil, then clears the target's contents-pending flag.
void CGraphics::Clear(u32 flags) {
  if (m_pTarget == nullptr) return;
  m_pTarget->Clear(flags, &m_clearColor, m_clearDepth, m_clearStencil);
  m_pTarget->m_flags &= ~ICRS_Flag_ContentsPending;
}

void CGraphics::SetFormat(u32 format) { m_format = format; }

u32 CGraphics::GetFormat() { return m_format; }

// Each SetClearColor overload keeps the packed value and the CColor in step; a u32 is read as
// A8R8G8B8.
void CGraphics::SetClearColor(u32 argb) {
  m_clearColorPacked = argb;
  m_clearColor.SetFromPixel(RSBFormat_A8R8G8B8, &argb);
}

void CGraphics::SetClearColor(const CColor& colour) {
  m_clearColor = colour;
  m_clearColorPacked = PackChannels(m_clearColor);
}

void CGraphics::SetClearColor(i32 a, i32 r, i32 g, i32 b) {
  m_clearColor.SetRaw(a, r, g, b);
  m_clearColorPacked = PackChannels(m_clearColor);
}

// The clear depth stays 0, whatever value is passed.
void CGraphics::SetClearDepth(u32) { m_clearDepth = 0; }

void CGraphics::SetClearStencil(u32 stencil) { m_clearStencil = stencil; }

// Only the software abstraction has caps or a device name here; any other value gives null.
const GraphicsCaps* CGraphics::GetCaps(u32 abstraction) {
  return abstraction == GraphicsAbstraction_Software ? &m_caps : nullptr;
}

const CStrChar* CGraphics::GetDeviceName(u32 abstraction) {
  return abstraction == GraphicsAbstraction_Software ? &m_deviceName : nullptr;
}

void CGraphics::SetTarget(CRenderSurface* surface) { m_pTarget = surface; }

// A running software device is shut down first. If the raster context fails, false is returned and
// the software abstraction stays off.
bool CGraphics::InitSoftware() {
  if (m_pRasterContext != nullptr || m_isInitializedSoftware) ShutdownSoftware();

  RasterContext* ctx = new (std::nothrow) RasterContext();
  ASSERT_TEXT(ctx != nullptr, "m_pRasterContext");
  if (ctx == nullptr) return false;
  // A context whose tables or vertex pool cannot be had cannot draw: the
  // software abstraction stays off.
  if (!InitRasterContext(ctx, kRasterPoolSize)) {
    DestroyRasterContext(ctx);
    delete ctx;
    return false;
  }
  m_pRasterContext = ctx;
  // The compiled span code of the shaders runs through the interpreter.
  InstallShaderInterpreter();

  m_deviceName = kSoftwareDeviceName;
  m_caps.Fill(GraphicsAbstraction_Software, kSoftwareDeviceName);

  LoadCompiledShaders();
  m_isInitializedSoftware = 1;

  // A failed hash init undoes everything, and the return value follows the flag that
  // ShutdownSoftware clears.
  if (!m_hash.Init(kHashSize, kHashGrowBy, true)) ShutdownSoftware();
  return m_isInitializedSoftware != 0;
}

// Works from any partial state: the shaders and the context are released, shaders first, only when
// a context exists.
void CGraphics::ShutdownSoftware() {
  m_deviceName.Clear();
  m_caps.Clear();
  if (m_pRasterContext != nullptr) {
    ReleaseCompiledShaders();
    DestroyRasterContext(m_pRasterContext);
    delete m_pRasterContext;
    m_pRasterContext = nullptr;
  }
  m_hash.Destroy();
  m_isInitializedSoftware = 0;
}

// For each non-zero bank, the bank's shader resource is fetched and each member binary is loaded
// into it through a stream tagged with the binary's tag; each member is released once it is read.
void CGraphics::LoadCompiledShaders() {
  RegisterBuiltinBlitOpsOnce();

  CResourceManager* manager = CApp::GetResourceManager();
  for (u32 bank = 0; bank < kShaderBankCount; ++bank) {
    const u32 bankId = kShaderBankIds[bank];
    if (bankId == 0) continue;

    // The bank's reference is kept until ReleaseCompiledShaders (also when
    // the fetch failed: the manager hands out and tracks an empty resource,
    // which that release frees).
    ICShader* shader = nullptr;
    // Without a resource manager, the bank is not marked as acquired and only the warning is
    // printed.
    if (manager != nullptr) {
      CResource* resource = nullptr;
      const i32 result = manager->GetResourceByHandle(bankId, &resource);
      m_bankAcquired[bank] = true;
      if (result != ResourceResult_Failed && resource != nullptr &&
          resource->GetClassId() == ClassId_CResourceShader) {
        shader = static_cast<ICShader*>(resource->GetObject());
      }
    }
    if (shader == nullptr) {
      // Nothing to load the members into.
      DebugPrintf("Warning: Graphics unable to load compiled shader 0x%.8x", bankId);
      continue;
    }

    for (u32 m = 0; m < kShaderBankMembers; ++m) {
      const u32 memberId = kShaderBankMemberIds[bank][m];
      if (memberId == 0) continue;
      CResource* member = nullptr;
      const i32 result = manager->GetResourceByHandle(memberId, &member);
      CBinary* binary = nullptr;
      if (result != ResourceResult_Failed && member != nullptr && member->GetClassId() == ClassId_CResourceBinary) {
        binary = static_cast<CBinary*>(member->GetObject());
      }
      if (binary == nullptr) {
        DebugPrintf("Warning: Graphics unable to load compiled shader 0x%.8x", memberId);
        // A member of the wrong class is still released.
        if (member != nullptr) manager->ReleaseResource(&member);
        continue;
      }
      CArrayInputStream stream;
      if (stream.Open(binary->GetData(), binary->GetSize())) shader->Load(&stream, binary->GetTag());
      manager->ReleaseResource(&member);
      stream.Close();
    }
  }
}

// Releases only the banks marked as acquired and clears each mark, so a second call releases
// nothing.
void CGraphics::ReleaseCompiledShaders() {
  CResourceManager* manager = CApp::GetResourceManager();
  for (u32 bank = 0; bank < kShaderBankCount; ++bank) {
    if (!m_bankAcquired[bank]) continue;
    m_bankAcquired[bank] = false;
    if (manager != nullptr && kShaderBankIds[bank] != 0) manager->ReleaseResourceByHandle(kShaderBankIds[bank]);
  }
}

// ---------------------------------------------------------------------------
// The render-surface link

u32 CGraphics::SurfaceLink::GetDisplayFormat() { return m_owner->m_format; }

// The link only forwards to the owning device's fields.
ICRenderSurface* CGraphics::SurfaceLink::GetTargetSurface() { return m_owner->m_pTarget; }

void CGraphics::SurfaceLink::SetTargetSurface(ICRenderSurface* surface) {
  // Every render surface of the system is a CRenderSurface; anything else
  // cannot be drawn into and is not taken as the target.
  CRenderSurface* target = surface != nullptr ? dynamic_cast<CRenderSurface*>(surface) : nullptr;
  ASSERT_TEXT(surface == nullptr || target != nullptr, "s");
  // A null surface clears the target.
  m_owner->SetTarget(target);
}
