#pragma once
// Base of everything that is kept in a registry: a class id and a priority.
// Higher priorities come first in a registry; equal ones keep the order of
// registration.
#include "CClass.h"
#include "SvTypes.h"

constexpr u32 ClassId_CRegistrable = 0xE9B2E9C7;
// The priority every registrable starts with, and the one nearly every caller
// registers with.
constexpr i32 kPriorityDefault = 0x3FFFFFFF;

class CRegistrable : public CClass {
 public:
  CRegistrable() : CClass(ClassId_CRegistrable) {}
  explicit CRegistrable(u32 classId) : CClass(classId) {}
  ~CRegistrable() override {}

  i32 GetPriority() const { return m_priority; }
  void SetPriority(i32 priority) { m_priority = priority; }

 protected:
  i32 m_priority = kPriorityDefault;
};
