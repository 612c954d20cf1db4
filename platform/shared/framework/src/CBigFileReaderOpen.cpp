// Opening the resource archive by path: the file manager opens the file and
// the reader takes it over.
#include "CBigFileReader.h"
#include "ICFileMgr.h"

bool CBigFileReader::Open(const char16_t* path) {
  Close();
  ICFileMgr* files = ICFileMgr::GetInstance();
  if (path == nullptr || files == nullptr) return false;
  return Open(files->Open(path, ICFileMgr::MODE_READ));
}
