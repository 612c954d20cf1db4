#pragma once
// The Windows CE binding of ICFileMgr. The read-only and the writable folder
// are both the application folder: the folder of the program's executable
// (on the host, the folder named by STRUMVALE_DATA_DIR when that is set).
#include "HostFiles.h"
#include "ICFileMgr.h"

class CFileMgr_Win32 : public ICFileMgr {
 public:
  // Finds the application folder: the module file name of the program cut
  // at its last '\' (the whole name when it has none). A name that does not
  // fit the buffer leaves the folder empty (assertion).
  CFileMgr_Win32();
  ~CFileMgr_Win32() override;

  const char16_t* GetReadOnlyDir() override;
  const char16_t* GetWritableDir() override;
  const char16_t* GetSeparator() override;
  ICFile* Open(const char16_t* path, i32 mode) override;
  void Close(ICFile* file) override;
  bool Exists(const char16_t* path) override;
  u32 GetSize(const char16_t* path) override;
  bool Rename(const char16_t* from, const char16_t* to) override;
  bool Delete(const char16_t* path) override;
  bool ReservedOp1(void* arg) override;
  bool ReservedOp2(void* arg) override;
  bool ReservedOp3(void* arg) override;
  u32 GetFreeSpace() override;
  bool Replace(const char16_t* from, const char16_t* to) override;

 private:
  char16_t m_appDir[MAX_PATH];
};
