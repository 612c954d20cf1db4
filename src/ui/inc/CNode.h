#pragma once
// The base of every element of the scene tree: the root node, the scenes
// (state machines), the screens and the gameplay node.
//
// A parent drives a node through a fixed protocol: Enter once when it is put
// into the tree, then any number of (ClearResult, Activate ... Deactivate)
// periods with HandleMessage, Update and Paint in between, then Exit, then
// deletion through the virtual destructor. Deactivate may reach a node that
// is not active and is harmless then. A node tells its parent that it has
// finished by setting a non-zero result code.
//
// Message arguments are pointer-sized: widgets pass themselves as the second
// argument of the events they post.
//
// UI thread only.
#include "CClass.h"
#include "SvTypes.h"

class ICRenderSurface;

constexpr u32 ClassId_CNode = 0x02642625;

class CNode : public CClass {
 public:
  CNode();
  // Releases the node's own surface.
  ~CNode() override;

  CNode(const CNode&) = delete;
  CNode& operator=(const CNode&) = delete;

  // Asks the platform for an off-screen surface of the node's own, of
  // size x size pixels, made with the renderer's abstraction. False, with
  // nothing changed, when the platform gives none (this platform never
  // does: nodes draw straight into the target). Otherwise the surface
  // replaces any earlier one, mode is kept for BeginPaint and the result is
  // whether the surface could be built. capacity, a, b and c describe the
  // surface's memory on devices that have it; this platform's surfaces have
  // no use for them.
  virtual bool CreateSurface(u32 mode, u16 size, u32 capacity, u16 a, u16 b, u16 c);
  // Deletes the own surface, if any.
  virtual void ReleaseSurface();
  // Called once when the node is placed in the tree; 0 = success.
  virtual i32 Enter();
  virtual void Exit();
  // The node has become / stops being the current node of its parent.
  virtual void Activate();
  virtual void Deactivate();
  // True when the node consumed the message.
  virtual bool HandleMessage(u32 messageId, uptr p1, uptr p2);
  virtual bool Update(u32 elapsedMs);
  // True when the node drew something.
  virtual bool Paint();
  // Stores the code only while the result is 0: the first code stays until
  // ClearResult.
  virtual void SetResult(u32 code);
  virtual u32 GetResult();
  virtual void ClearResult();
  // Opens a frame's rendering for this node (graphics front and renderer),
  // sets the renderer up for images by their source format (with colour-key
  // testing on the software renderer), makes the own surface the drawing
  // target when there is one, then calls SetupPaintContext.
  virtual void BeginPaint();
  // Closes what BeginPaint opened.
  virtual void EndPaint();
  // Hook for derived nodes to fill the paint context. Nothing here.
  virtual void SetupPaintContext();

  ICRenderSurface* GetSurface() const { return m_pSurface; }
  u32 GetSurfaceMode() const { return m_surfaceMode; }

 protected:
  explicit CNode(u32 classId);

 private:
  u32 m_result;
  ICRenderSurface* m_pSurface;  // owned
  u32 m_surfaceMode;
};
