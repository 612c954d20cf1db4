#pragma once
// The Windows CE binding of ICFile: one file handle, owned.
#include "HostFiles.h"
#include "ICFile.h"

class CFile_Win32 : public ICFile {
 public:
  CFile_Win32();
  // Flushes and closes the handle when one is open.
  ~CFile_Win32() override;

  // Opens path with the given access and creation disposition, shared for
  // reading, normal attributes. False when the system refuses.
  bool Open(const char16_t* path, DWORD access, DWORD creation);

  bool IsOpen() override;
  bool Seek(i32 offset, i32 origin) override;
  u32 Tell() override;
  u32 Read(void* buf, u32 n) override;
  u32 Write(const void* buf, u32 n) override;
  bool Flush() override;

 private:
  HANDLE m_hFile;
};
