/*
 * GetInstance creates the shared paint context when first asked, and returns null while the app
 * has no singleton table.
 */
#include "CPaintContext.h"

#include "CApp.h"

CPaintContext::CPaintContext() : CSingleton(ClassId_CPaintContext), m_pSurface(nullptr), m_flag(0) {}

CPaintContext::~CPaintContext() {}

CPaintContext* CPaintContext::GetInstance() {
  if (CApp::GetSingletonTable() == nullptr) return nullptr;
  return GetOrCreateSingleton<CPaintContext>(ClassId_CPaintContext);
}
