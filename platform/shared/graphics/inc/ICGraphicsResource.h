#pragma once
// Common base of the graphics objects that belong to a rendering back end
// (an abstraction): render surfaces and shaders.
#include "CClass.h"
#include "SvTypes.h"

// Rendering back ends.
constexpr u32 GraphicsAbstraction_Hardware = 1;
constexpr u32 GraphicsAbstraction_Software = 2;

class ICGraphicsResource : public CClass {
 public:
  // classId: the class id of the derived interface.
  explicit ICGraphicsResource(u32 classId) : CClass(classId) {}
  ~ICGraphicsResource() override {}

  // The back end the object belongs to (GraphicsAbstraction_*).
  virtual u32 GetAbstraction() = 0;
};
