#pragma once
// Base of the input mappings: executables that turn raw input events into
// action events sent to a target handle (0 = broadcast).
#include "CExecutable.h"

constexpr u32 ClassId_CInputMapping = StringToKey("CInputMapping");
static_assert(ClassId_CInputMapping == 0x0BF096F5);

class CInputMapping : public CExecutable {
 public:
  CInputMapping() : CExecutable(ClassId_CInputMapping) {}
  explicit CInputMapping(u32 classId) : CExecutable(classId) {}
  ~CInputMapping() override {}

  u32 GetTarget() const { return m_target; }
  void SetTarget(u32 target) { m_target = target; }

 protected:
  u32 m_target = 0;
};
