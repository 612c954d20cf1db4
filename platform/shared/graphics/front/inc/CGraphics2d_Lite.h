#pragma once
// The software 2-D renderer. It keeps the render states on small stacks
// (TCStack of depth 3 each), keeps the current 2-D transform on the transform
// stack of the graphics front's raster context, and carries out every draw
// either with a registered blit operation (untransformed images, lines and
// rectangle fills: the top transform is a pure translation) or by handing a
// polygon to the rasteriser (transformed images through a compiled shader,
// polygons, transformed lines and rectangles).
//
// Life cycle: Init (InitSoftware: attach the graphics front's raster
// context, create the stacks, default states, clip = the whole target) ->
// per frame BeginRendering, draws, EndRendering -> Shutdown -> delete.
// Draws before Init draw nothing; so do draws without a target surface (it
// counts as 0 x 0).
//
// Stacks: each state stack holds a base entry and at most two pushed
// entries; the transform stack holds 20. A push beyond the capacity or a pop
// of the base entry is refused with an assertion. The colour stack's base
// entry starts as opaque white.
//
// UI thread only.
#include "BlitUtil.h"
#include "CMatrix2d.h"
#include "CRect.h"
#include "CVector2d.h"
#include "ICGraphics2d.h"
#include "SvTypes.h"
#include "TCStack.h"

class CRenderSurface;
class CShader_MGL;
class RasterContext;
struct CompiledShader;
struct Transform2x3;

constexpr u32 ClassId_CGraphics2d_Lite = StringToKey("CGraphics2d_Lite");

// Compiled-shader resources of the image draws through the rasteriser.
constexpr u32 G2dShader_Copy = 0x0300026E;                // no colour key, no blend
constexpr u32 G2dShader_ColorKey = 0x0300025C;            // colour key
constexpr u32 G2dShader_ColorKeyConstAlpha = 0x0300028B;  // colour key, constant-alpha blend

// The state stack depth.
constexpr u32 kG2dStateStackDepth = 3;

// The effective states of one draw (the output of the state check).
struct G2dDrawStates {
  bool m_colorKey = false;
  bool m_alphaTest = false;
  bool m_blend = false;
  u32 m_blendFunction = G2dBlend_SrcAlphaInvSrcAlphaAdd;
};

class CGraphics2d_Lite : public ICGraphics2d {
 public:
  // Flags false, abstraction 2, no shader, empty stacks, no raster context.
  CGraphics2d_Lite();
  // Asserts "!m_isInitializedSoftware" and "!m_isInitialized" (the owner
  // shuts down first); whatever is still held is released all the same.
  ~CGraphics2d_Lite() override;
  CGraphics2d_Lite(const CGraphics2d_Lite&) = delete;
  CGraphics2d_Lite& operator=(const CGraphics2d_Lite&) = delete;

  // ---- ICGraphics2d
  // Shuts down first when initialised; then InitSoftware decides.
  bool Init() override;
  void Shutdown() override;
  // Only the software abstraction (assertion otherwise); stores nothing.
  void SetAbstraction(u32 abstraction) override;
  u32 GetAbstraction() override { return m_abstraction; }
  // Locks the target for the frame; requested and effective clip = the whole
  // target; identity top transform (the stack depth stays).
  void BeginRendering() override;
  void EndRendering() override;
  // Nodes never get an own surface on this platform: these do nothing.
  void SetRenderTarget(ICRenderSurface* surface, u32 mode) override;
  void RestoreRenderTarget() override;
  void ReservedOp9() override {}
  void SetOrigin(u32 origin) override;
  void UseShader(u32 flag) override { m_useShader = flag; }
  // A shader of another abstraction is refused (assertion).
  void SetShader(ICShader* shader) override;
  void SetColor(u32 argb) override;
  void SetColor(const CColor& color) override;
  void SetColor(u32 a, u32 r, u32 g, u32 b) override;
  void Enable(u32 state) override;
  void Disable(u32 state) override;
  void PushState(u32 state) override;
  void PopState(u32 state) override;
  void SetBlendFunction(u32 function) override;
  void LoadIdentity() override;
  void SetTransform(const CMatrix2d* m, const CVector2d* t) override;
  void ConcatTransform(const CMatrix2d* m, const CVector2d* t) override;
  void Translate(i32 x, i32 y) override;
  void Rotate(i32 angle) override;
  void Scale(i32 sx, i32 sy) override;
  void PushTransform() override;
  void PopTransform() override;
  void GetTransform(CMatrix2d** m, CVector2d** t) override;
  void SetVertexSource(u32 components, u32 typeKey, u32 stride, const void* data) override;
  void SetClipRect(const CRect* rect) override;
  void SetClipRect(i16 x, i16 y, i16 w, i16 h) override;
  const CRect* GetClipRect() override { return &m_clipRect; }
  void DrawPrimitives(u32 type, i32 first, i32 count) override;
  void ReservedOp35() override {}
  void Blit(ICRenderSurface* source, u32 flip, const CRect* sourceRect) override;

  // ---- Added operations
  // Attaches the raster context, installs the shader interpreter (image
  // draws run compiled span code), creates the stacks and sets the
  // defaults; false (nothing else done) without a raster context.
  virtual bool InitSoftware();
  virtual void ShutdownSoftware();
  // The graphics front's raster context (false when there is none); resets
  // its transform stack and the cached blit query.
  virtual bool AttachRasterContext();
  virtual void DetachRasterContext();
  // Sets ColorKeyTest, AlphaTest, Blend and the blend function from the
  // class of the source format (assertion: ConfigStateBasedOnSrcFormat on).
  virtual void ConfigStateBasedOnSrcFormat(u32 sourceFormat, bool colourKey);

  // ---- Helpers of the draws
  // The state check: the effective states of a draw from the stack tops;
  // false (warning printed) for an unsupported arrangement.
  bool ValidateState(bool primitive, G2dDrawStates* out);
  // Resource id of the compiled shader for an image draw; 0 for none.
  static u32 SelectDefaultShader(bool colourKey, bool alphaTest, bool blend, u32 blendFunction);
  // 0 when blend is off or the function is 5 or more, else function + 1.
  static u32 GetBlitBlendMode(bool blend, u32 blendFunction);

  // ---- Observers (tests and tools)
  // The top of a boolean state's stack (false when unknown or not created).
  bool IsEnabled(u32 state);
  u32 GetBlendFunction();
  // The top colour entry; null before Init.
  const G2dColorEntry* GetColorEntry();
  const CRect* GetEffectiveClipRect() const { return &m_effectiveClip; }
  RasterContext* GetRasterContext() const { return m_pRasterContext; }
  // The top 2-D transform; null without a raster context.
  Transform2x3* GetTopTransform();
  const BlitOpDesc& GetCachedBlitQuery() const { return m_blitQuery; }
  const CompiledShader* GetCompiledRecord() const { return m_pCompiled; }
  u32 GetOrigin() const { return m_origin; }
  ICShader* GetShader() const { return m_pShader; }
  u32 GetUseShader() const { return m_useShader; }
  bool IsInitialized() const { return m_isInitialized; }
  bool IsInitializedSoftware() const { return m_isInitializedSoftware; }
  bool HasRenderingBegun() const { return m_hasRenderingBegun; }

  // The render-state stacks.
  struct StateStacks {
    TCStack<bool> m_alphaTest;
    TCStack<bool> m_blend;
    TCStack<u32> m_blendFunction;
    TCStack<G2dColorEntry> m_color;
    TCStack<bool> m_colorKeyTest;
    TCStack<bool> m_configStateBasedOnSrcFormat;
  };

 private:
  // The vertex source of DrawPrimitives.
  struct VertexSource {
    u32 m_components = 0;
    u32 m_typeKey = 0;
    u32 m_stride = 0;
    const void* m_data = nullptr;
  };

  // The boolean stack of a state; null for Color and unknown states.
  TCStack<bool>* BoolStack(u32 state);
  // Sets a boolean state only when its top differs.
  void SetStateIfDifferent(u32 state, bool on);
  // The effective clip rectangle from the requested one and the target.
  void UpdateEffectiveClip();
  // The cached blit operation for the query (FindBlitOp when it differs
  // from the cache).
  BlitOpFn LookupBlitOp(u32 srcFormat, u32 dstFormat, const G2dDrawStates& states, u32 kind);
  // The effective clip, cut to the target's size (the target may have
  // changed since the clip was computed).
  CRect DrawClip(u32 targetWidth, u32 targetHeight) const;
  // Context preparation of a rasteriser draw.
  void PrepareRasterDraw(CRenderSurface* target, u32 targetHeight, const CRect& clip);

  void DrawLineList(CRenderSurface* target, i32 first, i32 count);
  void DrawPolygonOrRects(CRenderSurface* target, u32 type, i32 first, i32 count);
  void DrawRectListDirect(CRenderSurface* target, i32 first, i32 count);

  u32 m_origin = 0;
  u32 m_useShader = 0;
  ICShader* m_pShader = nullptr;
  StateStacks m_as;
  CMatrix2d m_scratchMatrix;
  CVector2d m_scratchVector;
  VertexSource m_vertexSource;
  CRect m_clipRect;
  CRect m_effectiveClip;
  RasterContext* m_pRasterContext = nullptr;
  const CompiledShader* m_pCompiled = nullptr;
  BlitOpDesc m_blitQuery;
};
