#pragma once
// The smallest application object for tests of the portable layer: nothing
// but a singleton table (the application's destructor deletes the table
// with the singletons it holds).
#include "CApp.h"
#include "CHash.h"
#include "SvTypes.h"

class CBareTestApp : public CApp {
 public:
  i32 Init() override { return 0; }
  void Shutdown() override {}
  void Tick() override {}
  void HandleEvent(u32, u32, u32) override {}

  // Gives the application a growable singleton table of the size and growth
  // and makes it the application instance. False when the table cannot be
  // initialised (the application is then not the instance).
  bool InstallWithSingletonTable(u32 tableSize, u32 growBy) {
    CHash* table = new CHash();
    m_singletonTable = table;
    if (!table->Init(tableSize, growBy, true)) return false;
    CApp::SetInstance(this);
    return true;
  }
};
