#include "CheckedDataFile.h"

#include <new>

#include "CCrc32.h"
#include "FileUtil.h"
#include "ICFileMgr.h"

bool ReadCheckedDataFile(const char16_t* path, u8** data, u32* size) {
  if (data == nullptr || size == nullptr) return false;
  *data = nullptr;
  *size = 0;
  ICFileMgr* files = ICFileMgr::GetInstance();
  CCrc32* crc = CCrc32::GetInstance();
  if (path == nullptr || files == nullptr || crc == nullptr) return false;
  const u32 fileSize = files->GetSize(path);
  if (fileSize < 5) return false;
  const u32 payload = fileSize - 4;
  // The whole file: the payload, then its checksum.
  u8* buffer = new (std::nothrow) u8[fileSize];
  if (buffer == nullptr) return false;
  if (!ReadWholeFile(path, buffer, fileSize)) {
    delete[] buffer;
    return false;
  }
  const u8* tail = buffer + payload;
  const u32 stored = static_cast<u32>(tail[0]) | static_cast<u32>(tail[1]) << 8 | static_cast<u32>(tail[2]) << 16 |
                     static_cast<u32>(tail[3]) << 24;
  if (crc->Compute(buffer, payload) != stored) {
    delete[] buffer;
    files->Delete(path);
    return false;
  }
  *data = buffer;
  *size = payload;
  return true;
}
