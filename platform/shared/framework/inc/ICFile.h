#pragma once
// An open file of the file manager (ICFileMgr::Open). It belongs to whoever
// opened it and is given back with ICFileMgr::Close, which deletes it;
// deleting it flushes and closes the file.
#include "CClass.h"
#include "SvTypes.h"

constexpr u32 ClassId_ICFile = StringToKey("ICFile");
static_assert(ClassId_ICFile == 0x02D70FA5);

class ICFile : public CClass {
 public:
  // Seek origins.
  enum { SEEK_FROM_BEGIN = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

  ICFile() : CClass(ClassId_ICFile) {}
  ~ICFile() override {}

  ICFile(const ICFile&) = delete;
  ICFile& operator=(const ICFile&) = delete;

  virtual bool IsOpen() = 0;
  // origin 0 from the beginning, 1 from the current position, 2 from the
  // end. False when no file is open or the system refuses; any other origin
  // is the assertion "FALSE".
  virtual bool Seek(i32 offset, i32 origin) = 0;
  // The position; 0 when no file is open or it cannot be read.
  virtual u32 Tell() = 0;
  // Bytes actually read / written; 0 when no file is open or the call fails.
  virtual u32 Read(void* buf, u32 n) = 0;
  virtual u32 Write(const void* buf, u32 n) = 0;
  // Makes what was written durable on the storage. False when no file is
  // open, the file was opened for reading or the storage reports an error.
  virtual bool Flush() = 0;
};
