/*
 * Ties the file manager to the application: the destructor drops the cached pointer, and
 * GetInstance tries the cache, then the singleton table, then CreateFileMgr; a NULL result is
 * retried next call.
 */
#include "ICFileMgr.h"

#include "CApp.h"

ICFileMgr::ICFileMgr() : CSingleton(ClassId_ICFileMgr) {}

ICFileMgr::~ICFileMgr() {
  CApp* app = CApp::GetInstance();
  if (app != nullptr && app->m_pFileMgr == this) app->m_pFileMgr = nullptr;
}

ICFileMgr* ICFileMgr::GetInstance() {
  CApp* app = CApp::GetInstance();
  if (app == nullptr || CApp::GetSingletonTable() == nullptr) return nullptr;
  if (app->m_pFileMgr != nullptr) return static_cast<ICFileMgr*>(app->m_pFileMgr);
  ICFileMgr* mgr = static_cast<ICFileMgr*>(CSingleton::Find(ClassId_ICFileMgr));
  if (mgr == nullptr) mgr = CreateFileMgr();
  app->m_pFileMgr = mgr;
  return mgr;
}
