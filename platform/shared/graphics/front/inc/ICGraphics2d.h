#pragma once
// The 2-D drawing interface: widgets, sprites, the heads-up display, fonts
// and the drawing utilities draw through the one instance in the singleton
// table (ICGraphics2d::GetInstance). CGraphics2d_Lite is the implementation.
//
// Layers:
//   ICGraphics2dBase   the pure table of the first 37 operations
//                      (destructor .. Blit)
//   CGraphics2dBase    defaults of SetAbstraction (nothing) and
//                      GetAbstraction (0) and the flag bytes
//   ICGraphics2d       the singleton registration (key of "ICGraphics2d")
//
// Slot order (0 is the destructor):
//    0 ~            1 Init          2 Shutdown        3 SetAbstraction
//    4 GetAbstraction               5 BeginRendering  6 EndRendering
//    7 SetRenderTarget              8 RestoreRenderTarget
//    9 ReservedOp9 10 SetOrigin     11 UseShader      12 SetShader
//   13 SetColor(argb)               14 SetColor(CColor)
//   15 SetColor(a, r, g, b)         16 Enable         17 Disable
//   18 PushState   19 PopState      20 SetBlendFunction
//   21 LoadIdentity                 22 SetTransform   23 ConcatTransform
//   24 Translate   25 Rotate        26 Scale          27 PushTransform
//   28 PopTransform                 29 GetTransform   30 SetVertexSource
//   31 SetClipRect(rect)            32 SetClipRect(x, y, w, h)
//   33 GetClipRect                  34 DrawPrimitives 35 ReservedOp35
//   36 Blit
//   CGraphics2d_Lite adds 37 InitSoftware, 38 ShutdownSoftware,
//   39 AttachRasterContext, 40 DetachRasterContext,
//   41 ConfigStateBasedOnSrcFormat.
//
// Coordinates: origin UpperLeft only; x grows to the right and y downwards
// from the top-left pixel of the target surface. Positions, scales and angles
// handed to the transform operations are signed 16.16 (angles in degrees).
//
// UI thread only.
#include "CColor.h"
#include "CRect.h"
#include "CSingleton.h"
#include "CStringToKey.h"
#include "SvTypes.h"

class CMatrix2d;
class CVector2d;
class ICRenderSurface;
class ICShader;

constexpr u32 ClassId_ICGraphics2d = StringToKey("ICGraphics2d");
static_assert(ClassId_ICGraphics2d == 0x66E79740);

// Render states: the `state` argument of Enable, Disable, PushState and
// PopState. Each has its own stack of depth 3 (Blend shares its push and pop
// with the blend function).
enum G2dState : u32 {
  G2dState_AlphaTest = 0,
  G2dState_Blend = 1,
  G2dState_Color = 2,  // pushed and popped only; Enable/Disable ignore it
  G2dState_ColorKeyTest = 3,
  G2dState_ConfigStateBasedOnSrcFormat = 4,
  G2dState_Count = 5,
};

// Blend functions (SetBlendFunction). The blit blend mode of a function is
// its value + 1 (BlitBlend in BlitUtil.h).
enum G2dBlendFunction : u32 {
  G2dBlend_ConstAlphaInvConstAlphaAdd = 0,
  G2dBlend_ConstAlphaOneAdd = 1,
  G2dBlend_SrcAlphaInvSrcAlphaAdd = 2,  // the default after Init
  G2dBlend_SrcAlphaOneAdd = 3,
  G2dBlend_OneOneAdd = 4,
  G2dBlend_Count = 5,
};

// Primitive types of DrawPrimitives. Other values draw nothing.
enum G2dPrimitive : u32 {
  Primitive_LineList = 1,  // vertex pairs: one line from the first to the second
  Primitive_Polygon = 2,   // all vertices: one filled polygon
  Primitive_RectList = 3,  // vertex pairs: top-left and bottom-right corner of a filled rectangle
};

// Origins (SetOrigin); UpperLeft is the only one.
enum G2dOrigin : u32 {
  UpperLeft = 1,
};

// Component type keys of SetVertexSource (key of the type name). Only x and
// y of each vertex are used.
constexpr u32 G2dVertexType_Int8 = StringToKey("int8");    // 1 byte, integer pixels
constexpr u32 G2dVertexType_Int16 = StringToKey("int16");  // 2 bytes, integer pixels
constexpr u32 G2dVertexType_Fixed = StringToKey("fixed");  // 4 bytes, 16.16 pixels
static_assert(G2dVertexType_Int8 == 0x0002F978);
static_assert(G2dVertexType_Int16 == 0x003F9726);
static_assert(G2dVertexType_Fixed == 0x0030EE34);

// Blit flip flags: bit 0 mirrors left-right, bit 1 top-bottom.
enum G2dFlip : u32 {
  G2dFlip_None = 0,
  G2dFlip_Horizontal = 1,
  G2dFlip_Vertical = 2,
  G2dFlip_Both = 3,
};

// One entry of the colour stack: the packed 0xAARRGGBB colour first (the
// line and fill operations read it through a pointer to the entry), then the
// colour with 16-bit channels.
struct G2dColorEntry {
  u32 m_packed = 0xFFFFFFFF;
  CColor m_color;
};
static_assert(sizeof(G2dColorEntry) == 20);

// The text names of the states and blend functions ("AlphaTest",
// "SrcAlphaInvSrcAlphaAdd", ...); null for values of 5 and more.
const char* GetG2dStateName(u32 state);
const char* GetG2dBlendFunctionName(u32 function);

// The pure operation table (slots 0 to 36).
class ICGraphics2dBase {
 public:
  virtual ~ICGraphics2dBase() {}

  virtual bool Init() = 0;
  virtual void Shutdown() = 0;
  virtual void SetAbstraction(u32 abstraction) = 0;
  virtual u32 GetAbstraction() = 0;
  virtual void BeginRendering() = 0;
  virtual void EndRendering() = 0;
  // Makes a node's own surface the drawing target (mode: the surface mode
  // of its creation), and gives the previous target back. Nodes call them
  // only for an own surface, which this platform never creates.
  virtual void SetRenderTarget(ICRenderSurface* surface, u32 mode) = 0;
  virtual void RestoreRenderTarget() = 0;
  virtual void ReservedOp9() = 0;
  virtual void SetOrigin(u32 origin) = 0;
  // Non-zero: image draws use the shader of SetShader instead of choosing one.
  virtual void UseShader(u32 flag) = 0;
  virtual void SetShader(ICShader* shader) = 0;
  // The current colour (top of the colour stack): 0xAARRGGBB; a CColor; four
  // 16-bit channels (0..0xFFFF each).
  virtual void SetColor(u32 argb) = 0;
  virtual void SetColor(const CColor& color) = 0;
  virtual void SetColor(u32 a, u32 r, u32 g, u32 b) = 0;
  virtual void Enable(u32 state) = 0;
  virtual void Disable(u32 state) = 0;
  virtual void PushState(u32 state) = 0;
  virtual void PopState(u32 state) = 0;
  virtual void SetBlendFunction(u32 function) = 0;
  // Transforms act on the top 2-D transform (x' = a x + b y + tx,
  // y' = c x + d y + ty); matrices are rows (m0, m1), (m2, m3).
  virtual void LoadIdentity() = 0;
  virtual void SetTransform(const CMatrix2d* m, const CVector2d* t) = 0;
  virtual void ConcatTransform(const CMatrix2d* m, const CVector2d* t) = 0;
  virtual void Translate(i32 x, i32 y) = 0;
  virtual void Rotate(i32 angle) = 0;
  virtual void Scale(i32 sx, i32 sy) = 0;
  virtual void PushTransform() = 0;
  virtual void PopTransform() = 0;
  // Either argument may be null; the pointers stay valid until the next call.
  virtual void GetTransform(CMatrix2d** m, CVector2d** t) = 0;
  // components per vertex, type key (G2dVertexType_*), stride in bytes (0:
  // packed), vertex data (the caller's; read by DrawPrimitives).
  virtual void SetVertexSource(u32 components, u32 typeKey, u32 stride, const void* data) = 0;
  virtual void SetClipRect(const CRect* rect) = 0;
  virtual void SetClipRect(i16 x, i16 y, i16 w, i16 h) = 0;
  // The requested clip rectangle.
  virtual const CRect* GetClipRect() = 0;
  // Vertices first .. first + count - 1 of the vertex source in the current
  // colour (Primitive_*).
  virtual void DrawPrimitives(u32 type, i32 first, i32 count) = 0;
  virtual void ReservedOp35() = 0;
  // Draws the source rectangle (null: the whole source) with its top-left at
  // the origin of the current transform; flip: G2dFlip_*.
  virtual void Blit(ICRenderSurface* source, u32 flip, const CRect* sourceRect) = 0;
};

// Defaults and the flag bytes.
class CGraphics2dBase : public ICGraphics2dBase {
 public:
  void SetAbstraction(u32) override {}
  u32 GetAbstraction() override { return 0; }

 protected:
  bool m_isInitialized = false;
  bool m_isInitializedSoftware = false;
  u8 m_unused = 0;
  bool m_hasRenderingBegun = false;
  u32 m_abstraction = 0;
};

class ICGraphics2d : public CGraphics2dBase, public CSingleton {
 public:
  // The renderer of the singleton table, created with CreateGraphics2d on
  // first use and cached in the application object. Null when there is no
  // application object (or singleton table) or the object cannot be made.
  static ICGraphics2d* GetInstance();

  // Leaves the singleton table and clears the application's cached pointer.
  ~ICGraphics2d() override;

 protected:
  ICGraphics2d();
};

// Supplied by the platform binding (or, for tests and tools without a
// display, by sv_graphics_memory beside CreateGraphics): a new
// CGraphics2d_Lite (null when it cannot be allocated). The caller owns the
// result.
ICGraphics2d* CreateGraphics2d();
