#pragma once
// Registries of executables: running one (its Execute) updates every
// registered executable once, head to tail, and drops the ones that deleted
// themselves. The sub-registry kind owns what it holds.
#include "CRegistry.h"

constexpr u32 ClassId_CExecutableRegistry = StringToKey("CExecutableRegistry");
static_assert(ClassId_CExecutableRegistry == 0x773D40D7);
constexpr u32 ClassId_CExecutableSubRegistry = 0xF9720BB7;

class CExecutableRegistry : public CRegistry {
 public:
  CExecutableRegistry();
  ~CExecutableRegistry() override {}

  void Execute() override { Run(); }

  // Updates every element's executable once (CExecutable::Update). An
  // element without object names a resource whose held object is the
  // executable; an element whose executable deleted itself is unregistered
  // and deleted. Executables may unregister (and delete) any element during
  // the run, their own included.
  void Run();

 protected:
  explicit CExecutableRegistry(u32 classId);
};

class CExecutableSubRegistry : public CExecutableRegistry {
 public:
  CExecutableSubRegistry();
  // Deletes every held object and every element.
  ~CExecutableSubRegistry() override;
};
