/*
 * Reads and writes data files whose last four bytes hold a checksum of the bytes before them,
 * stored low byte first. ReadCheckedDataFile loads the whole file, recomputes DataFileChecksum
 * over the payload and compares it with the stored value. On a match it hands back the buffer with
 * the payload size. On a mismatch it deletes the file. WriteCheckedDataFile fills the last four
 * bytes of a caller's buffer with the checksum, then writes the whole buffer.
 */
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
  if (path == nullptr || files == nullptr || CCrc32::GetInstance() == nullptr) return false;
  const u32 fileSize = files->GetSize(path);
  // At least one payload byte plus the four checksum bytes; a file of four bytes or fewer is
  // refused.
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
  // Low byte first: tail bytes 78 56 34 12 give 0x12345678.
  const u32 stored = static_cast<u32>(tail[0]) | static_cast<u32>(tail[1]) << 8 | static_cast<u32>(tail[2]) << 16 |
                     static_cast<u32>(tail[3]) << 24;
  if (DataFileChecksum(buffer, payload) != stored) {
    delete[] buffer;
    // A file that fails the check is removed, so later reads see no file rather than bad data.
    files->Delete(path);
    return false;
  }
  *data = buffer;
  *size = payload;
  return true;
}

u32 DataFileChecksum(const u8* data, u32 n) {
  CCrc32* crc = CCrc32::GetInstance();
  // Without a CCrc32 instance every checksum is 0.
  return crc != nullptr ? crc->Compute(data, n) : 0;
}

bool WriteCheckedDataFile(const char16_t* name, u8* buffer, u32 size) {
  // The caller must reserve the last four bytes of the buffer; they are overwritten.
  if (buffer == nullptr || size < 4) return false;
  const u32 crc = DataFileChecksum(buffer, size - 4);
  // Low byte first, the order ReadCheckedDataFile reassembles.
  for (u32 i = 0; i < 4; ++i) buffer[size - 4 + i] = static_cast<u8>(crc >> (8 * i));
  return SafeWriteWritableFile(name, buffer, size);
}
