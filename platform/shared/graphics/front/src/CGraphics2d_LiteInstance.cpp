// The 2-D renderer's getter. Kept in a unit of its own: only what asks for
// the singleton needs the factory (CreateGraphics2d).
#include "CApp.h"
#include "ICGraphics2d.h"

ICGraphics2d* ICGraphics2d::GetInstance() {
  CApp* app = CApp::GetInstance();
  if (app == nullptr || CApp::GetSingletonTable() == nullptr) return nullptr;
  if (app->m_pGraphics2d != nullptr) return static_cast<ICGraphics2d*>(app->m_pGraphics2d);
  ICGraphics2d* g2d = static_cast<ICGraphics2d*>(CSingleton::Find(ClassId_ICGraphics2d));
  if (g2d == nullptr) g2d = CreateGraphics2d();
  app->m_pGraphics2d = g2d;
  return g2d;
}
