/*
 * Hands out handles from a counter held in a singleton that the app caches. The destructor clears
 * that cache so it is not left pointing at a deleted generator.
 */
#include "CHandleGenerator.h"

#include "CApp.h"

CHandleGenerator::CHandleGenerator() : CSingleton(kKey) {}

CHandleGenerator::~CHandleGenerator() {
  CApp* app = CApp::GetInstance();
  if (app != nullptr && app->m_pHandleGenerator == this) app->m_pHandleGenerator = nullptr;
}

CHandleGenerator* CHandleGenerator::GetInstance() {
  CApp* app = CApp::GetInstance();
  if (app == nullptr) return nullptr;
  if (app->m_pHandleGenerator != nullptr) return app->m_pHandleGenerator;
  if (app->m_singletonTable == nullptr) return nullptr;
  app->m_pHandleGenerator = GetOrCreateSingleton<CHandleGenerator>(kKey);
  return app->m_pHandleGenerator;
}

u32 CHandleGenerator::NextHandle() {
  ++m_counter;
  // The top two bits are forced to 01: a counter of 1 gives 0x40000001, and the low 30 bits wrap
  // around.
  return (m_counter & 0x3FFFFFFFu) | 0x40000000u;
}
