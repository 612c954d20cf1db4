// The 2-D renderer: the interface's singleton part, the object's life cycle,
// its render states and their stacks, the transforms, the clip rectangle and
// the colour. The draws are in CGraphics2d_LiteDraw.cpp.
#include "CGraphics2d_Lite.h"

#include "CApp.h"
#include "CRenderSurface.h"
#include "CShader_MGL.h"
#include "Debug.h"
#include "ICGraphics.h"
#include "RSBFormat.h"
#include "RasterContext.h"
#include "ShaderInterpreter.h"
#include "Transform2x3.h"

// ---------------------------------------------------------------------------
// Names

namespace {

// Indexed by the G2dState value, so the entries must stay in the order of that enumeration;
// GetG2dStateName reads it.
const char* const kStateNames[G2dState_Count] = {
    "AlphaTest", "Blend", "Color", "ColorKeyTest", "ConfigStateBasedOnSrcFormat",
};
// Indexed by the blend function value. GetG2dBlendFunctionName reads it, and the same value, plus
// one, selects the blit blend mode in GetBlitBlendMode.
const char* const kBlendFunctionNames[G2dBlend_Count] = {
    "ConstAlphaInvConstAlphaAdd", "ConstAlphaOneAdd", "SrcAlphaInvSrcAlphaAdd", "SrcAlphaOneAdd", "OneOneAdd",
};

// Caps a surface dimension so it fits the i16 fields of CRect; for example 40000 becomes 32767.
// The input is unsigned, so there is no lower bound to apply.
i16 ClampI16(u32 v) { return static_cast<i16>(v > 0x7FFF ? 0x7FFF : v); }

// The size of the graphics front's target; 0 x 0 without one.
CRenderSurface* FrontTarget(u32* width, u32* height) {
  *width = 0;
  *height = 0;
  ICGraphics* graphics = ICGraphics::GetInstance();
  CRenderSurface* target = graphics != nullptr ? graphics->GetTargetSurface() : nullptr;
  // A size that cannot be read is reset to 0 x 0, whatever GetSize left behind. The target itself
  // is still returned, so callers get an empty rectangle rather than no target.
  if (target != nullptr && !target->GetSize(width, height)) {
    *width = 0;
    *height = 0;
  }
  return target;
}

}  // namespace

// Out-of-range states give nullptr instead of reading past the table.
const char* GetG2dStateName(u32 state) { return state < G2dState_Count ? kStateNames[state] : nullptr; }

const char* GetG2dBlendFunctionName(u32 function) {
  return function < G2dBlend_Count ? kBlendFunctionNames[function] : nullptr;
}

// ---------------------------------------------------------------------------
// ICGraphics2d

ICGraphics2d::ICGraphics2d() : CSingleton(ClassId_ICGraphics2d) {}

// The application's pointer is cleared only while it still names this object, so an instance
// registered later is left alone.
ICGraphics2d::~ICGraphics2d() {
  CApp* app = CApp::GetInstance();
  if (app != nullptr && app->m_pGraphics2d == this) app->m_pGraphics2d = nullptr;
}

// ---------------------------------------------------------------------------
// Life cycle

CGraphics2d_Lite::CGraphics2d_Lite() { m_abstraction = GraphicsAbstraction_Software; }

// Shutdown must run before destruction; these assertions catch a renderer destroyed while its
// stacks and raster context are still set up.
CGraphics2d_Lite::~CGraphics2d_Lite() {
  ASSERT_TEXT(!m_isInitializedSoftware, "!m_isInitializedSoftware");
  ASSERT_TEXT(!m_isInitialized, "!m_isInitialized");
  // The stacks free themselves; the raster context and the shader are not
  // owned.
}

// Init can be called again: a live instance is shut down first, so the stacks and the raster
// context are rebuilt from scratch. m_isInitialized simply mirrors the result of InitSoftware.
bool CGraphics2d_Lite::Init() {
  if (m_isInitialized) Shutdown();
  m_isInitialized = InitSoftware();
  return m_isInitialized;
}

// Also usable after a failed Init, since ShutdownSoftware frees stacks that were never created as
// well as those that were.
void CGraphics2d_Lite::Shutdown() {
  ShutdownSoftware();
  m_isInitialized = false;
}

bool CGraphics2d_Lite::InitSoftware() {
  // Without the front's raster context nothing has been allocated yet, so a plain false is enough
  // here.
  if (!AttachRasterContext()) return false;
  // Image draws hand compiled span code to the rasteriser, which runs it
  // through the shader interpreter.
  InstallShaderInterpreter();

  bool created = true;
  // Init is on the left of the &&, so every stack is still created after an earlier one fails. The
  // single rollback below then frees all of them together.
  created = m_as.m_alphaTest.Init(kG2dStateStackDepth) && created;
  created = m_as.m_blend.Init(kG2dStateStackDepth) && created;
  created = m_as.m_blendFunction.Init(kG2dStateStackDepth) && created;
  created = m_as.m_color.Init(kG2dStateStackDepth) && created;
  created = m_as.m_colorKeyTest.Init(kG2dStateStackDepth) && created;
  created = m_as.m_configStateBasedOnSrcFormat.Init(kG2dStateStackDepth) && created;
  if (!created) {
    // The rollback also detaches the raster context attached above.
    ShutdownSoftware();
    return false;
  }

  // Every base entry gets a value (the stacks do not initialise them); the
  // colour starts opaque white.
  G2dColorEntry* colour = m_as.m_color.Top();
  // The colour is kept twice, packed ARGB and as a CColor; every setter writes both forms so they
  // stay in step.
  colour->m_packed = 0xFFFFFFFF;
  colour->m_color.SetRaw(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);

  // The defaults are written into the base entries through the same setters used at run time. This
  // works only because the stacks now have a top entry.
  SetAbstraction(GraphicsAbstraction_Software);
  SetOrigin(UpperLeft);
  Disable(G2dState_ColorKeyTest);
  Disable(G2dState_AlphaTest);
  Disable(G2dState_Blend);
  Disable(G2dState_ConfigStateBasedOnSrcFormat);
  SetBlendFunction(G2dBlend_SrcAlphaInvSrcAlphaAdd);

  u32 width = 0;
  u32 height = 0;
  CRenderSurface* target = FrontTarget(&width, &height);
  ASSERT_TEXT(target != nullptr, "ICGraphics::GetInstance()->GetTargetSurface()");
  // The clip starts as the whole target. With no target it is 0 x 0, and nothing drawn through it
  // survives.
  SetClipRect(0, 0, ClampI16(width), ClampI16(height));

  // Set only after every step has succeeded, so a failed InitSoftware leaves the flag false.
  m_isInitializedSoftware = true;
  return true;
}

// Serves both full teardown and the rollback of a partial InitSoftware. Clearing m_useShader and
// m_pShader makes later image draws fall back to the default shaders.
void CGraphics2d_Lite::ShutdownSoftware() {
  m_useShader = 0;
  m_pShader = nullptr;
  m_as.m_alphaTest.Free();
  m_as.m_blend.Free();
  m_as.m_blendFunction.Free();
  m_as.m_color.Free();
  m_as.m_colorKeyTest.Free();
  m_as.m_configStateBasedOnSrcFormat.Free();
  m_isInitializedSoftware = false;
  m_hasRenderingBegun = false;
  // The clip becomes empty until InitSoftware or BeginRendering sets it again.
  m_clipRect = CRect{};
  m_pCompiled = nullptr;
  DetachRasterContext();
}

// The raster context is borrowed from the graphics front. Its transform stack is reset so the
// renderer starts from a fresh top.
bool CGraphics2d_Lite::AttachRasterContext() {
  ICGraphics* graphics = ICGraphics::GetInstance();
  RasterContext* ctx = graphics != nullptr ? graphics->GetRasterContext() : nullptr;
  if (ctx == nullptr) return false;
  m_pRasterContext = ctx;
  ctx->GetTransformStack()->Reset();
  // The one-entry cache of LookupBlitOp is cleared so no operation found under an earlier context
  // is reused.
  m_blitQuery = BlitOpDesc{};
  return true;
}

void CGraphics2d_Lite::DetachRasterContext() {
  // Dropping the vertex source means no pointer to the caller's vertex data outlives the
  // attachment.
  m_vertexSource = VertexSource{};
  m_pRasterContext = nullptr;
}

void CGraphics2d_Lite::SetAbstraction(u32 abstraction) {
  // Only the software abstraction is accepted. Nothing is stored, because the constructor already
  // set m_abstraction.
  ASSERT_TEXT(abstraction == GraphicsAbstraction_Software, "abstraction == ICGraphics::Software");
}

void CGraphics2d_Lite::BeginRendering() {
  ASSERT_TEXT(!m_hasRenderingBegun, "!m_hasRenderingBegun");
  // In builds without assertions, a second BeginRendering returns here and the target is not
  // locked twice.
  if (m_hasRenderingBegun) return;
  u32 width = 0;
  u32 height = 0;
  CRenderSurface* target = FrontTarget(&width, &height);
  if (target != nullptr) {
    void* bits = nullptr;
    i32 pitch = 0;
    // The target stays locked until EndRendering. The bits and pitch are not kept, because each
    // draw takes its own lock.
    target->Lock(&bits, &pitch, 0, nullptr);
  }
  // This replaces any clip set before BeginRendering with the whole target.
  m_clipRect = CRect{0, 0, ClampI16(width), ClampI16(height)};
  m_effectiveClip = m_clipRect;
  // Only the top transform is reset; the depth of the transform stack is unchanged.
  LoadIdentity();
  m_hasRenderingBegun = true;
}

void CGraphics2d_Lite::EndRendering() {
  ASSERT_TEXT(m_hasRenderingBegun, "m_hasRenderingBegun");
  if (!m_hasRenderingBegun) return;
  u32 width = 0;
  u32 height = 0;
  // This balances the lock taken in BeginRendering.
  if (CRenderSurface* target = FrontTarget(&width, &height)) target->Unlock();
  m_hasRenderingBegun = false;
}

void CGraphics2d_Lite::SetRenderTarget(ICRenderSurface*, u32) {}

void CGraphics2d_Lite::RestoreRenderTarget() {}

void CGraphics2d_Lite::SetOrigin(u32 origin) {
  ASSERT_TEXT(origin == UpperLeft, "origin == UpperLeft");
  // Any origin other than UpperLeft leaves m_origin as it was.
  if (origin == UpperLeft) m_origin = origin;
}

void CGraphics2d_Lite::SetShader(ICShader* shader) {
  // nullptr is accepted and clears the shader. Only software shaders are kept, and a stored shader
  // is used only while m_useShader is non-zero.
  if (shader != nullptr && shader->GetAbstraction() != GraphicsAbstraction_Software) {
    ASSERT_TEXT(false, "shader->GetAbstraction() == ICGraphics::Software");
    return;
  }
  m_pShader = shader;
}

// ---------------------------------------------------------------------------
// Colour

void CGraphics2d_Lite::SetColor(u32 argb) {
  G2dColorEntry* top = m_as.m_color.Top();
  // Does nothing while the colour stack has no top entry, for example before InitSoftware.
  if (top == nullptr) return;
  top->m_packed = argb;
  // The CColor is rebuilt from the same packed value, read as an A8R8G8B8 pixel.
  top->m_color.SetFromPixel(RSBFormat_A8R8G8B8, &argb);
}

void CGraphics2d_Lite::SetColor(const CColor& color) {
  G2dColorEntry* top = m_as.m_color.Top();
  if (top == nullptr) return;
  top->m_color = color;
  // The packed form is rebuilt from the 8-bit channels of the colour just stored.
  top->m_packed = MakeARGB(color.GetA8(), color.GetR8(), color.GetG8(), color.GetB8());
}

void CGraphics2d_Lite::SetColor(u32 a, u32 r, u32 g, u32 b) {
  G2dColorEntry* top = m_as.m_color.Top();
  if (top == nullptr) return;
  // The values go to SetRaw as given; the packed form below is then derived from its 8-bit
  // getters.
  top->m_color.SetRaw(static_cast<i32>(a), static_cast<i32>(r), static_cast<i32>(g), static_cast<i32>(b));
  const CColor& c = top->m_color;
  top->m_packed = MakeARGB(c.GetA8(), c.GetR8(), c.GetG8(), c.GetB8());
}

// Returns nullptr when the colour stack holds no entries, so callers can tell an uninitialised
// renderer.
const G2dColorEntry* CGraphics2d_Lite::GetColorEntry() { return m_as.m_color.m_ptr > 0 ? m_as.m_color.Top() : nullptr; }

// ---------------------------------------------------------------------------
// States

TCStack<bool>* CGraphics2d_Lite::BoolStack(u32 state) {
  // Only the four on/off states have boolean stacks. Color and unknown values give nullptr, so
  // Enable, Disable and IsEnabled ignore them.
  switch (state) {
    case G2dState_AlphaTest: return &m_as.m_alphaTest;
    case G2dState_Blend: return &m_as.m_blend;
    case G2dState_ColorKeyTest: return &m_as.m_colorKeyTest;
    case G2dState_ConfigStateBasedOnSrcFormat: return &m_as.m_configStateBasedOnSrcFormat;
    default: return nullptr;
  }
}

// Only the top entry changes; entries below it are untouched.
void CGraphics2d_Lite::Enable(u32 state) {
  TCStack<bool>* stack = BoolStack(state);
  if (stack == nullptr) return;
  if (bool* top = stack->Top()) *top = true;
}

void CGraphics2d_Lite::Disable(u32 state) {
  TCStack<bool>* stack = BoolStack(state);
  if (stack == nullptr) return;
  if (bool* top = stack->Top()) *top = false;
}

void CGraphics2d_Lite::PushState(u32 state) {
  switch (state) {
    // The blend flag and the blend function are pushed together, so both stacks keep the same
    // depth and PopState(Blend) pops both.
    case G2dState_Blend:
      m_as.m_blend.Push();
      m_as.m_blendFunction.Push();
      break;
    case G2dState_Color: m_as.m_color.Push(); break;
    default:
      if (TCStack<bool>* stack = BoolStack(state)) stack->Push();
      break;
  }
}

// Pops must mirror PushState state by state, or the blend flag and function stacks fall out of
// step.
void CGraphics2d_Lite::PopState(u32 state) {
  switch (state) {
    case G2dState_Blend:
      m_as.m_blend.Pop();
      m_as.m_blendFunction.Pop();
      break;
    case G2dState_Color: m_as.m_color.Pop(); break;
    default:
      if (TCStack<bool>* stack = BoolStack(state)) stack->Pop();
      break;
  }
}

void CGraphics2d_Lite::SetBlendFunction(u32 function) {
  // No range check is done here. Values at or past G2dBlend_Count later map to no blit blending
  // and to the Copy default shader.
  if (u32* top = m_as.m_blendFunction.Top()) *top = function;
}

bool CGraphics2d_Lite::IsEnabled(u32 state) {
  TCStack<bool>* stack = BoolStack(state);
  // False for Color, for unknown states and for empty stacks.
  if (stack == nullptr || stack->m_ptr == 0) return false;
  const bool* top = stack->Top();
  return top != nullptr && *top;
}

u32 CGraphics2d_Lite::GetBlendFunction() {
  // 0 is returned for an empty stack, so a caller that must tell this apart from a stored 0 checks
  // m_ptr first, as ConfigStateBasedOnSrcFormat does.
  if (m_as.m_blendFunction.m_ptr == 0) return 0;
  const u32* top = m_as.m_blendFunction.Top();
  return top != nullptr ? *top : 0;
}

void CGraphics2d_Lite::SetStateIfDifferent(u32 state, bool on) {
  TCStack<bool>* stack = BoolStack(state);
  if (stack == nullptr) return;
  const bool* top = stack->Top();
  // Nothing is written when there is no top entry or when the value is already the wanted one.
  if (top == nullptr || *top == on) return;
  if (on) {
    Enable(state);
  } else {
    Disable(state);
  }
}

// Derives the states from the source format, one of three classes. Formats with a 1-bit alpha turn
// alpha testing on and blending off. Formats with a 4-bit or 8-bit alpha turn blending on with
// SrcAlphaInvSrcAlphaAdd and leave alpha testing as it is. All other formats turn both off and set
// colour keying from colourKey. The top entries are written in place, so the result stays after
// the draw.
void CGraphics2d_Lite::ConfigStateBasedOnSrcFormat(u32 sourceFormat, bool colourKey) {
  ASSERT_TEXT(IsEnabled(G2dState_ConfigStateBasedOnSrcFormat), "g2d_cas( m_as.m_configStateBasedOnSrcFormat )");
  u32 formatClass = 0;
  switch (sourceFormat) {
    case RSBFormat_A1R5G5B5:
    case RSBFormat_R5G5B5A1: formatClass = 1; break;
    case RSBFormat_A4R4G4B4:
    case RSBFormat_R4G4B4A4:
    case RSBFormat_A8R8G8B8:
    case RSBFormat_B8G8R8A8:
    case RSBFormat_R8G8B8A8:
    case RSBFormat_A8B8G8R8: formatClass = 8; break;
    default: break;
  }
  switch (formatClass) {
    case 1:
      SetStateIfDifferent(G2dState_ColorKeyTest, false);
      SetStateIfDifferent(G2dState_AlphaTest, true);
      SetStateIfDifferent(G2dState_Blend, false);
      break;
    case 8:
      SetStateIfDifferent(G2dState_ColorKeyTest, false);
      SetStateIfDifferent(G2dState_Blend, true);
      // The m_ptr check keeps an empty stack's 0 from being read as a stored function.
      if (m_as.m_blendFunction.m_ptr > 0 && GetBlendFunction() != G2dBlend_SrcAlphaInvSrcAlphaAdd) {
        SetBlendFunction(G2dBlend_SrcAlphaInvSrcAlphaAdd);
      }
      break;
    default:
      SetStateIfDifferent(G2dState_ColorKeyTest, colourKey);
      SetStateIfDifferent(G2dState_AlphaTest, false);
      SetStateIfDifferent(G2dState_Blend, false);
      break;
  }
}

// ---------------------------------------------------------------------------
// Transforms

Transform2x3* CGraphics2d_Lite::GetTopTransform() {
  // The transforms live on the raster context's stack rather than in this object. This is nullptr
  // before AttachRasterContext and after DetachRasterContext.
  return m_pRasterContext != nullptr ? m_pRasterContext->GetTransformStack()->Top() : nullptr;
}

void CGraphics2d_Lite::LoadIdentity() {
  if (Transform2x3* top = GetTopTransform()) top->SetIdentity();
}

void CGraphics2d_Lite::SetTransform(const CMatrix2d* m, const CVector2d* t) {
  ASSERT_TEXT(m != nullptr && t != nullptr, "m && t");
  Transform2x3* top = GetTopTransform();
  if (m == nullptr || t == nullptr || top == nullptr) return;
  top->a = m->GetAt(0);
  // Element 1 goes to c and element 2 goes to b; GetTransform builds its matrix with the same
  // swap.
  top->b = m->GetAt(2);
  top->c = m->GetAt(1);
  top->d = m->GetAt(3);
  top->tx = t->m_i;
  top->ty = t->m_j;
}

void CGraphics2d_Lite::ConcatTransform(const CMatrix2d* m, const CVector2d* t) {
  ASSERT_TEXT(m != nullptr && t != nullptr, "m && t");
  Transform2x3* top = GetTopTransform();
  if (m == nullptr || t == nullptr || top == nullptr) return;
  // The matrix and translation are copied into plain arrays, which ConcatTransform2x3 applies to
  // the top in place.
  const i32 mat[4] = {m->GetAt(0), m->GetAt(1), m->GetAt(2), m->GetAt(3)};
  const i32 translation[2] = {t->m_i, t->m_j};
  ConcatTransform2x3(top, mat, translation);
}

void CGraphics2d_Lite::Translate(i32 x, i32 y) {
  // The offset is mapped through the current transform and the result becomes the new translation,
  // so it moves in the current local space.
  if (Transform2x3* top = GetTopTransform()) TransformPoint2x3(top, x, y, &top->tx, &top->ty);
}

void CGraphics2d_Lite::Rotate(i32 angle) {
  Transform2x3* top = GetTopTransform();
  if (top == nullptr) return;
  // 16.16 degrees to 1024ths of a turn (360 x 64 = 23040).
  const i32 units = angle / 23040;
  i32 c = 0;
  i32 s = 0;
  LookupCosSin(m_pRasterContext, units, &c, &s);
  // The cosine and sine values form the rotation matrix, which is concatenated onto the top
  // without changing the translation.
  const i32 rotation[4] = {c, -s, s, c};
  ConcatMatrix2x2(top, rotation);
}

void CGraphics2d_Lite::Scale(i32 sx, i32 sy) {
  if (Transform2x3* top = GetTopTransform()) ScaleTransform2x3(top, sx, sy);
}

void CGraphics2d_Lite::PushTransform() {
  // Without a raster context this is a no-op; the same holds for PopTransform.
  if (m_pRasterContext != nullptr) m_pRasterContext->GetTransformStack()->Push();
}

void CGraphics2d_Lite::PopTransform() {
  if (m_pRasterContext != nullptr) m_pRasterContext->GetTransformStack()->Pop();
}

void CGraphics2d_Lite::GetTransform(CMatrix2d** m, CVector2d** t) {
  // With no raster context the caller receives the identity.
  Transform2x3 current;
  current.SetIdentity();
  if (const Transform2x3* top = GetTopTransform()) current = *top;
  m_scratchMatrix = CMatrix2d(current.a, current.c, current.b, current.d, 0);
  m_scratchVector = CVector2d(current.tx, current.ty);
  // Both pointers point into member scratch storage, which the next GetTransform overwrites.
  if (m != nullptr) *m = &m_scratchMatrix;
  if (t != nullptr) *t = &m_scratchVector;
}

// ---------------------------------------------------------------------------
// Vertex source and clip

void CGraphics2d_Lite::SetVertexSource(u32 components, u32 typeKey, u32 stride, const void* data) {
  // Only the pointer is stored, so the data must stay valid until the draws that use it. It is
  // checked at draw time by DescribeVertices.
  m_vertexSource.m_components = components;
  m_vertexSource.m_typeKey = typeKey;
  m_vertexSource.m_stride = stride;
  m_vertexSource.m_data = data;
}

void CGraphics2d_Lite::SetClipRect(const CRect* rect) {
  ASSERT_TEXT(rect != nullptr, "rect");
  if (rect == nullptr) return;
  m_clipRect = *rect;
  // Outside BeginRendering and EndRendering only the requested rectangle is stored; the effective
  // clip is set again by BeginRendering.
  if (m_hasRenderingBegun) UpdateEffectiveClip();
}

void CGraphics2d_Lite::SetClipRect(i16 x, i16 y, i16 w, i16 h) {
  const CRect rect{x, y, w, h};
  SetClipRect(&rect);
}

void CGraphics2d_Lite::UpdateEffectiveClip() {
  u32 width = 0;
  u32 height = 0;
  // Without a target the previous effective clip is kept.
  if (FrontTarget(&width, &height) == nullptr) return;
  CRect effective{0, 0, ClampI16(width), ClampI16(height)};
  // The target's bounds are cut down by the requested rectangle, so the effective clip never
  // extends past the target as measured now.
  RectClip(&effective, &m_clipRect);
  m_effectiveClip = effective;
}

CRect CGraphics2d_Lite::DrawClip(u32 targetWidth, u32 targetHeight) const {
  // The effective clip was measured when it was set. Cutting it again to the target size read at
  // this draw keeps a blit operation, which does not clip, from writing outside a target that has
  // since shrunk.
  CRect clip = m_effectiveClip;
  const CRect target{0, 0, ClampI16(targetWidth), ClampI16(targetHeight)};
  RectClip(&clip, &target);
  return clip;
}
