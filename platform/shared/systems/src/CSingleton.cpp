/*
 * Registers each singleton in the application's singleton table under its key at construction and
 * removes it at destruction, so Find returns the live object for a key, or null without table or
 * entry.
 */
#include "CSingleton.h"

#include "CApp.h"
#include "CHash.h"
#include "Debug.h"

CSingleton::CSingleton(u32 key) : CClass(key) {
  CHash* table = CApp::GetSingletonTable();
  ASSERT_TEXT(table != nullptr, "CApp::GetInstance()->m_singletonTable");
  if (table == nullptr) return;
  uptr object = 0;
  const bool present = table->Find(key, &object);
  ASSERT_TEXT(!present, "!CApp::GetInstance()->m_singletonTable->Find( classId, &object )");
  // A key already present keeps its first object; m_inserted stays false here, so this object's
  // destructor leaves that entry alone.
  if (present) return;
  m_inserted = table->Insert(key, reinterpret_cast<uptr>(this));
}

CSingleton::~CSingleton() {
  if (!m_inserted) return;
  if (CHash* table = CApp::GetSingletonTable()) table->Remove(GetClassId());
}

CSingleton* CSingleton::Find(u32 key) {
  CHash* table = CApp::GetSingletonTable();
  uptr object = 0;
  if (table == nullptr || !table->Find(key, &object)) return nullptr;
  return reinterpret_cast<CSingleton*>(object);
}
