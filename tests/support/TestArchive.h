#pragma once
// An archive written at test time opened as the application's resource
// archive: its reader in the application registry under
// Handle_BigFileReader, and a resource manager on the reader set as the
// application's.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "BigPack.h"
#include "CApp.h"
#include "CBigFileReader.h"
#include "CMemoryFile.h"
#include "CRegistry.h"
#include "CRegistryElement.h"
#include "CResourceManager.h"

// Writes the archive (a test failure when it cannot be written) and opens
// it; the manager is initialised with the hash size and pool growth. What
// is made goes into *reader, *element and *manager, which StopTestArchive
// takes back, also after a failure. False when a step fails.
inline bool StartTestArchive(CApp* app, const bigpack::Archive& archive, u32 hashSize, u32 poolGrowBy,
                             CBigFileReader** reader, CRegistryElement** element, CResourceManager_v1** manager) {
  std::vector<u8> bytes;
  std::string error;
  if (!bigpack::WriteArchive(archive, &bytes, &error)) {
    ADD_FAILURE() << error;
    return false;
  }
  *reader = new CBigFileReader();
  if (!(*reader)->Open(new CMemoryFile(std::move(bytes)))) return false;
  *element = app->m_pRegistry->CreateElement(Handle_BigFileReader, *reader, ClassId_CBigFileReader, 0);
  if (*element == nullptr) return false;
  app->m_pRegistry->Register(*element);
  *manager = new CResourceManager_v1();
  app->m_pResourceManager = *manager;
  return (*manager)->Init(*reader, hashSize, poolGrowBy, true);
}

// Shuts the manager down and removes the reader from the registry; each
// pointer is NULL afterwards (nothing for those that are NULL already).
inline void StopTestArchive(CApp* app, CBigFileReader** reader, CRegistryElement** element,
                            CResourceManager_v1** manager) {
  if (*manager != nullptr) {
    (*manager)->Shutdown();
    delete *manager;
    *manager = nullptr;
    app->m_pResourceManager = nullptr;
  }
  if (*element != nullptr) {
    app->m_pRegistry->Unregister(*element);
    delete *element;
    *element = nullptr;
  }
  delete *reader;
  *reader = nullptr;
}
