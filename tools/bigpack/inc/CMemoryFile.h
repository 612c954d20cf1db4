#pragma once
// A read-only file of the file manager's interface over bytes in memory, for
// handing an archive built in memory to the archive reader (tests, fuzzing,
// benchmarks).
#include <vector>

#include "ICFile.h"
#include "SvTypes.h"

class CMemoryFile : public ICFile {
 public:
  CMemoryFile(const u8* data, u32 size);
  explicit CMemoryFile(std::vector<u8> bytes);
  ~CMemoryFile() override;

  bool IsOpen() override { return true; }
  // Any position from 0 on may be reached (reads past the end give 0 bytes).
  bool Seek(i32 offset, i32 origin) override;
  u32 Tell() override { return m_position; }
  u32 Read(void* buf, u32 n) override;
  u32 Write(const void*, u32) override { return 0; }
  bool Flush() override { return false; }

 private:
  std::vector<u8> m_bytes;
  u32 m_position;
};
