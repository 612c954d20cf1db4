/*
 * Provides file access rooted at the executable's folder. The constructor derives that folder
 * once. Open maps the three access modes onto Win32 creation options and returns a CFile_Win32,
 * and Close deletes it so its destructor flushes and closes the handle. Exists, GetSize, Rename,
 * Delete and Replace are thin wrappers that return false or 0 on a null path or a system failure.
 */
#include "CFileMgr_Win32.h"

#include <new>

#include "CFile_Win32.h"
#include "Debug.h"
#include "ICStdUtil.h"

ICFileMgr* CreateFileMgr() { return new (std::nothrow) CFileMgr_Win32(); }

CFileMgr_Win32::CFileMgr_Win32() {
  m_appDir[0] = 0;
  const DWORD n = GetModuleFileNameW(nullptr, m_appDir, MAX_PATH);
  // A cut-off name would give a wrong folder; better none.
  ASSERT_TEXT(n > 0 && n < MAX_PATH, "GetModuleFileName");
  if (n == 0 || n >= MAX_PATH) {
    m_appDir[0] = 0;
    return;
  }
  // Cutting at the last backslash leaves the folder: \Dir\app.exe becomes \Dir. A name with no
  // backslash stays whole.
  if (char16_t* last = ICStdUtil::WcsRChr(m_appDir, u'\\')) *last = 0;
}

CFileMgr_Win32::~CFileMgr_Win32() {}

const char16_t* CFileMgr_Win32::GetReadOnlyDir() { return m_appDir; }

// Returns the same folder as the read-only one; the two are never kept apart.
const char16_t* CFileMgr_Win32::GetWritableDir() { return m_appDir; }

const char16_t* CFileMgr_Win32::GetSeparator() { return u"\\"; }

ICFile* CFileMgr_Win32::Open(const char16_t* path, i32 mode) {
  if (path == nullptr) return nullptr;
  DWORD access;
  DWORD creation;
  switch (mode) {
    case MODE_READ:
      access = GENERIC_READ;
      creation = OPEN_EXISTING;
      break;
    case MODE_WRITE:
      access = GENERIC_WRITE;
      creation = CREATE_ALWAYS;
      break;
    case MODE_UPDATE:
      // Update opens an existing file without truncating it, or creates one, but with write access
      // only.
      access = GENERIC_WRITE;
      creation = OPEN_ALWAYS;
      break;
    default:
      ASSERT_NOT_REACHED();
      return nullptr;
  }
  CFile_Win32* file = new (std::nothrow) CFile_Win32();
  if (file == nullptr) return nullptr;
  // A file that fails to open is deleted here, so callers only ever get an open file or null.
  if (!file->Open(path, access, creation)) {
    delete file;
    return nullptr;
  }
  return file;
}

void CFileMgr_Win32::Close(ICFile* file) { delete file; }

bool CFileMgr_Win32::Exists(const char16_t* path) {
  // A file that exists but cannot be opened for reading also counts as absent.
  ICFile* file = Open(path, MODE_READ);
  if (file == nullptr) return false;
  Close(file);
  return true;
}

u32 CFileMgr_Win32::GetSize(const char16_t* path) {
  if (path == nullptr) return 0;
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  const DWORD size = GetFileSize(h, nullptr);
  const bool failed = size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR;
  CloseHandle(h);
  // 0 stands for failure as well as for an empty file; only the low 32 bits of the size are read.
  return failed ? 0 : size;
}

bool CFileMgr_Win32::Rename(const char16_t* from, const char16_t* to) {
  if (from == nullptr || to == nullptr) return false;
  // MoveFileW fails when the target already exists; Replace below overwrites it instead.
  return MoveFileW(from, to) != FALSE;
}

bool CFileMgr_Win32::Delete(const char16_t* path) {
  if (path == nullptr) return false;
  return DeleteFileW(path) != FALSE;
}

bool CFileMgr_Win32::ReservedOp1(void*) {
  ASSERT_NOT_REACHED();
  return false;
}

bool CFileMgr_Win32::ReservedOp2(void*) {
  ASSERT_NOT_REACHED();
  return false;
}

bool CFileMgr_Win32::ReservedOp3(void*) {
  ASSERT_NOT_REACHED();
  return false;
}

// Returns a fixed value without asking the system about the disk.
u32 CFileMgr_Win32::GetFreeSpace() { return 0x7FFFFFFF; }

bool CFileMgr_Win32::Replace(const char16_t* from, const char16_t* to) {
  if (from == nullptr || to == nullptr) return false;
  // Write-through makes the call return only after the move has been flushed to disk.
  return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}
