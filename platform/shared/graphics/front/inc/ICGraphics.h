#pragma once
// The graphics front: the graphics service of the system.
//
//   CGraphicsBase   the seventeen operations and the state every graphics
//                   device shares (also the base of a platform's hardware
//                   device)
//   ICGraphics      the singleton (key of "ICGraphics"), GetInstance
//   CGraphics       the portable part and the software abstraction (raster
//                   context, compiled shaders, built-in blit operations)
//   CGraphics_HAL   forwards the frame operations to a hardware device m_hal
//
// A platform class derives from CGraphics_HAL (or, without a hardware
// device, from CGraphics) and supplies Init, Shutdown and Present.
//
// The front owns the current render target (not the surface itself: render
// surfaces make themselves the target through the render-surface graphics
// link, which CGraphics installs), the frame bracket, clearing and the
// display's pixel format. UI thread only.
//
// Overloads: SetClearColor has three forms; a class that overrides one
// overrides all three (or brings the others in with a using-declaration).
#include "CColor.h"
#include "CHash.h"
#include "CRegistry.h"
#include "CRenderSurfaceLinks.h"
#include "CSingleton.h"
#include "CStrChar.h"
#include "CStringToKey.h"
#include "CVector2d.h"
#include "ICGraphicsResource.h"
#include "SvTypes.h"

class CEventListener;
class CRenderSurface;
class ICRenderSurface;
class RasterContext;

constexpr u32 ClassId_ICGraphics = StringToKey("ICGraphics");
static_assert(ClassId_ICGraphics == 0x0466E194);

// Planes selected by ICGraphics::Clear (the same bits as CRenderSurface::Clear).
enum : u32 {
  GraphicsClear_Color = 0x10000,
  GraphicsClear_Depth = 0x20000,
  GraphicsClear_Stencil = 0x40000,
  GraphicsClear_All = 0x70000,
};

// Keys of the initialisation parameter list that every platform reads:
// (key, value) pairs ended by key 0; other keys are skipped.
enum : u32 {
  GraphicsParam_End = 0,
  GraphicsParam_Param1 = 1,          // kept in m_param1
  GraphicsParam_ScaledRendering = 2,  // low byte non-zero: m_scaledRendering = it
  GraphicsParam_BorderColor = 3,     // 0xAARRGGBB
  GraphicsParam_ScaleX = 4,          // 16.16
  GraphicsParam_ScaleY = 5,          // 16.16
};

// The capabilities of one abstraction. Word 1 of the block points at the
// device's name; the size limits are filled and handed out, nothing reads
// their meaning.
struct GraphicsCaps {
  u32 abstraction;     // GraphicsAbstraction_*; 0 when the block is empty
  const char* name;    // the device name, or null
  u32 limits[8];
  u32 flag;
  u32 limits2[2];

  // All words 0.
  void Clear();
  // The values of the abstraction's table: software (2): 2048, 2048, 256,
  // 256, 2048, 2048, 256, 256, flag 1, 1024, 1024; hardware (1): eight times
  // 2048, flag 1, 1024, 1024. Any other abstraction clears the block.
  void Fill(u32 abstraction, const char* deviceName);
};

// Common base of the graphics front and of hardware devices: the seventeen
// operations (in this slot order) and the shared fields.
class CGraphicsBase {
 public:
  CGraphicsBase();
  virtual ~CGraphicsBase();
  CGraphicsBase(const CGraphicsBase&) = delete;
  CGraphicsBase& operator=(const CGraphicsBase&) = delete;

  // Brings the device up from a parameter list ((key, value) pairs ended by
  // key 0; null is an empty list).
  virtual bool Init(const u32* params) = 0;
  virtual void Shutdown() = 0;
  // The current render target, null when there is none.
  virtual CRenderSurface* GetTargetSurface() = 0;
  // The frame bracket. Beginning twice or ending without a beginning is an
  // assertion.
  virtual void BeginRendering() = 0;
  virtual void EndRendering() = 0;
  // Clears the planes of the target selected by flags (GraphicsClear_*) with
  // the clear colour, depth and stencil value.
  virtual void Clear(u32 flags) = 0;
  // Shows the frame.
  virtual void Present() = 0;
  // The display's RSBFormat.
  virtual void SetFormat(u32 format) = 0;
  virtual u32 GetFormat() = 0;
  // 0xAARRGGBB.
  virtual void SetClearColor(u32 argb) = 0;
  virtual void SetClearColor(const CColor& colour) = 0;
  // Channel words as CColor keeps them (0..0xFFFF; outside values clamp when
  // packed).
  virtual void SetClearColor(i32 a, i32 r, i32 g, i32 b) = 0;
  virtual void SetClearDepth(u32 depth) = 0;
  virtual void SetClearStencil(u32 stencil) = 0;
  // The caps block and the device name of an abstraction; null for one that
  // is not present.
  virtual const GraphicsCaps* GetCaps(u32 abstraction) = 0;
  virtual const CStrChar* GetDeviceName(u32 abstraction) = 0;

  // ---- Shared fields (read and written by the platform binding).
  u8 m_isInitialized;
  u8 m_isInitializedSoftware;
  u8 m_isInitializedHardware;
  u8 m_hasRenderingBegun;
  u32 m_format;                        // RSBFormat of the display
  CEventListener* m_pListener;         // the platform's "Graphics" listener, or null
  u32 m_param1;                        // parameter key 1
  CVector2d m_scale;                   // display scale, 16.16 (1.0, 1.0)
  u32 m_borderColor;                   // 0xFF000000
  u8 m_scaledRendering;                // parameter key 2
  u8 m_scaleApplied;
  ICRenderSurface* m_pWindowSurface;   // owned by the platform class
  CRenderSurface* m_pTarget;           // current target, not owned
};

// Reads the initialisation parameters every platform shares (keys 1 to 5;
// other keys skipped) into the device's fields. Null is an empty list.
void ReadGraphicsParams(CGraphicsBase* graphics, const u32* params);
// The parameter fields back to their defaults: m_param1 0, scaled rendering
// off, border 0xFF000000, scale (1.0, 1.0), scale not applied.
void ResetGraphicsParams(CGraphicsBase* graphics);

// The graphics singleton.
class ICGraphics : public CGraphicsBase, public CSingleton {
 public:
  // Abstractions (the same values as GraphicsAbstraction_*).
  static constexpr u32 Hardware = GraphicsAbstraction_Hardware;
  static constexpr u32 Software = GraphicsAbstraction_Software;

  // Registers under ClassId_ICGraphics in the application's singleton table.
  ICGraphics();
  // Clears the application's cached pointer and leaves the singleton table.
  ~ICGraphics() override;

  // The singleton: looked up in the application's singleton table and made
  // with CreateGraphics when absent; cached in the application object. Null
  // when there is no application object or singleton table, or when the
  // factory gives nothing.
  static ICGraphics* GetInstance();

  // The software rasteriser's context while the software abstraction is up
  // (CGraphics::InitSoftware), else null. The 2-D renderer draws through it.
  RasterContext* GetRasterContext() const { return m_pRasterContext; }

  // The size of the current render target in pixels. A missing target (or
  // one without planes) counts as 0 x 0, so a caller that draws into it draws
  // nothing; false then. Either output may be null.
  bool GetTargetSize(u32* width, u32* height);

 protected:
  RasterContext* m_pRasterContext;  // owned by CGraphics
};

// Supplied by the platform binding (or, for tests and tools without a
// display, by the memory device's library sv_graphics_memory): a new graphics
// object, which becomes the ICGraphics singleton. Null when there is no
// memory. The caller owns the result.
ICGraphics* CreateGraphics();

// The portable part and the software abstraction.
class CGraphics : public ICGraphics {
 public:
  // Format x8r8g8b8, no target, clear values 0, caps and name empty, no
  // raster context; installs itself as the render-surface graphics link.
  CGraphics();
  // Asserts "!m_isInitializedSoftware" and "!m_isInitialized" (the platform
  // shuts down first); what is still up is released all the same. Removes
  // the graphics link when it is still this object's.
  ~CGraphics() override;

  CRenderSurface* GetTargetSurface() override;
  void BeginRendering() override;
  void EndRendering() override;
  // With a target: CRenderSurface::Clear(flags, clear colour, depth,
  // stencil) and its contents-pending bit cleared. Without one nothing.
  void Clear(u32 flags) override;
  void SetFormat(u32 format) override;
  u32 GetFormat() override;
  // The word as m_clearColorPacked; m_clearColor read from it as an a8r8g8b8
  // pixel.
  void SetClearColor(u32 argb) override;
  // Copied; the packed word from the 8-bit clamped channels.
  void SetClearColor(const CColor& colour) override;
  // The channel words as they are; the packed word from the 8-bit clamped
  // channels.
  void SetClearColor(i32 a, i32 r, i32 g, i32 b) override;
  // The depth plane is always cleared to 0: stores 0 whatever the value.
  void SetClearDepth(u32 depth) override;
  void SetClearStencil(u32 stencil) override;
  // Abstraction 2 (software): the software caps block and name (empty until
  // InitSoftware); null for any other.
  const GraphicsCaps* GetCaps(u32 abstraction) override;
  const CStrChar* GetDeviceName(u32 abstraction) override;

  // Brings the software abstraction up: the raster context (pool of 100),
  // the name "VID 1.0" and the caps block, the built-in blit operations and
  // the compiled shaders of the archive (LoadCompiledShaders), the hash
  // member. True when it is up. A software abstraction that is up already is
  // shut down first. A raster context that cannot be made or prepared fails
  // (false, nothing up).
  virtual bool InitSoftware();
  // Empties the name and the caps block; gives the compiled shaders back and
  // destroys the raster context when there is one; software flag 0.
  virtual void ShutdownSoftware();

  // Makes the surface (or null) the current target; the render-surface link
  // calls it for CRenderSurface::SetAsGraphicsTarget. CGraphics_HAL also
  // hands it to its device.
  virtual void SetTarget(CRenderSurface* surface);

  // The compiled shader banks: shader resource ids and their member ids (0
  // entries skipped).
  static constexpr u32 kShaderBankCount = 4;
  static constexpr u32 kShaderBankMembers = 7;
  static const u32 kShaderBankIds[kShaderBankCount];
  static const u32 kShaderBankMemberIds[kShaderBankCount][kShaderBankMembers];

  // ---- Fields.
  u32 m_clearColorPacked;   // 0xAARRGGBB
  CColor m_clearColor;
  u32 m_clearDepth;
  u32 m_clearStencil;
  GraphicsCaps m_caps;      // software caps
  CStrChar m_deviceName;    // software device name
  CHash m_hash;
  CRegistry m_registry;

 protected:
  // Registers the built-in blit operations, then acquires each shader bank
  // (the reference is kept until ReleaseCompiledShaders) and loads each
  // member into the bank's shader: a member that cannot be had prints
  // "Warning: Graphics unable to load compiled shader 0x%.8x" and is
  // skipped; so is a bank that is not a shader resource (the warning names
  // the bank).
  void LoadCompiledShaders();
  // Gives back the reference LoadCompiledShaders took of each bank.
  void ReleaseCompiledShaders();

 private:
  // The link through which render surfaces reach the front.
  class SurfaceLink : public ICRenderSurfaceGraphicsLink {
   public:
    explicit SurfaceLink(CGraphics* owner) : m_owner(owner) {}
    u32 GetDisplayFormat() override;
    ICRenderSurface* GetTargetSurface() override;
    void SetTargetSurface(ICRenderSurface* surface) override;

   private:
    CGraphics* m_owner;
  };

  SurfaceLink m_link;
  bool m_bankAcquired[kShaderBankCount];  // a reference of the bank is held
};

// The front with a hardware device: the frame operations go to m_hal unless
// the target is a software surface.
class CGraphics_HAL : public CGraphics {
 public:
  CGraphics_HAL();
  // Deletes a device that is still there.
  ~CGraphics_HAL() override;

  // m_hal's target (assertion "m_hal" and null without a device).
  CRenderSurface* GetTargetSurface() override;
  // With m_hal's target: a software surface (flag 0x100) goes through the
  // CGraphics operation, any other through m_hal. Without a target nothing.
  void BeginRendering() override;
  void EndRendering() override;
  void Clear(u32 flags) override;
  // The CGraphics operation, then the same on m_hal (assertion "m_hal" and
  // skipped without a device).
  void SetClearColor(u32 argb) override;
  void SetClearColor(const CColor& colour) override;
  void SetClearColor(i32 a, i32 r, i32 g, i32 b) override;
  void SetClearDepth(u32 depth) override;
  void SetClearStencil(u32 stencil) override;
  // 2: the CGraphics answer; 1: m_hal's (null without a device); else null.
  const GraphicsCaps* GetCaps(u32 abstraction) override;
  const CStrChar* GetDeviceName(u32 abstraction) override;
  // The front's target and the device's.
  void SetTarget(CRenderSurface* surface) override;

  CGraphicsBase* m_hal;  // owned; null until the platform makes it

 private:
  // m_hal's target, or null (with the assertion "m_hal" when there is no
  // device).
  CRenderSurface* DeviceTarget();
};
