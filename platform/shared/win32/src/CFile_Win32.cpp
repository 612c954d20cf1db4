/*
 * Wraps one Win32 file handle, where INVALID_HANDLE_VALUE means closed. Open succeeds at most once
 * per object, every operation returns 0 or false while closed, and the destructor flushes and
 * closes the handle.
 */
#include "CFile_Win32.h"

#include "Debug.h"

CFile_Win32::CFile_Win32() : m_hFile(INVALID_HANDLE_VALUE) {}

CFile_Win32::~CFile_Win32() {
  if (m_hFile != INVALID_HANDLE_VALUE) {
    FlushFileBuffers(m_hFile);
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
  }
}

bool CFile_Win32::Open(const char16_t* path, DWORD access, DWORD creation) {
  // Refuses a second open rather than overwriting the first handle.
  if (m_hFile != INVALID_HANDLE_VALUE) return false;
  m_hFile = CreateFileW(path, access, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  return m_hFile != INVALID_HANDLE_VALUE;
}

bool CFile_Win32::IsOpen() { return m_hFile != INVALID_HANDLE_VALUE; }

bool CFile_Win32::Seek(i32 offset, i32 origin) {
  if (m_hFile == INVALID_HANDLE_VALUE) return false;
  DWORD method;
  switch (origin) {
    case 0:
      method = FILE_BEGIN;
      break;
    case 1:
      method = FILE_CURRENT;
      break;
    case 2:
      method = FILE_END;
      break;
    default:
      ASSERT_NOT_REACHED();
      return false;
  }
  // A result equal to INVALID_SET_FILE_POINTER can be a real position, so the error code is
  // cleared first and only an error set by the call marks failure.
  SetLastError(NO_ERROR);
  const DWORD r = SetFilePointer(m_hFile, offset, nullptr, method);
  return !(r == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

u32 CFile_Win32::Tell() {
  if (m_hFile == INVALID_HANDLE_VALUE) return 0;
  SetLastError(NO_ERROR);
  const DWORD r = SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
  // Failure and position 0 both return 0.
  if (r == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return 0;
  return r;
}

u32 CFile_Win32::Read(void* buf, u32 n) {
  if (m_hFile == INVALID_HANDLE_VALUE) return 0;
  DWORD got = 0;
  // Returns 0 on failure as well as at end of file.
  if (!ReadFile(m_hFile, buf, n, &got, nullptr)) return 0;
  return got;
}

u32 CFile_Win32::Write(const void* buf, u32 n) {
  if (m_hFile == INVALID_HANDLE_VALUE) return 0;
  DWORD put = 0;
  if (!WriteFile(m_hFile, buf, n, &put, nullptr)) return 0;
  return put;
}

bool CFile_Win32::Flush() {
  if (m_hFile == INVALID_HANDLE_VALUE) return false;
  return FlushFileBuffers(m_hFile) != FALSE;
}
