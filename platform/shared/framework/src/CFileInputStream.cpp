/*
 * Reads a file of the file manager as a CInputStream, either opened by name and owned or borrowed
 * from the caller; while a window is set the base class serves the reading calls, and any failure
 * sets m_fail, which makes later reads zero-fill.
 */
#include "CFileInputStream.h"

#include <cstring>

#include "ICFile.h"
#include "ICFileMgr.h"

namespace {

// Seeks by a distance of up to 4 GiB in steps the file's 32-bit signed
// offset can carry.
bool SeekForward(ICFile* file, u32 n, i32 origin) {
  do {
    // The do-while seeks once even for n = 0, which Open(ICFile*) needs to return to position 0;
    // 0x80000000 goes as 0x7FFFFFFF then 1, the second step from the current position.
    const u32 step = n > 0x7FFFFFFFu ? 0x7FFFFFFFu : n;
    if (!file->Seek(static_cast<i32>(step), origin)) return false;
    origin = ICFile::SEEK_FROM_CURRENT;
    n -= step;
  } while (n > 0);
  return true;
}

}  // namespace

CFileInputStream::CFileInputStream() : m_pFile(nullptr), m_ownsFile(false) {}

CFileInputStream::~CFileInputStream() { ReleaseFile(); }

void CFileInputStream::ReleaseFile() {
  if (m_pFile != nullptr && m_ownsFile) {
    if (ICFileMgr* mgr = ICFileMgr::GetInstance()) {
      mgr->Close(m_pFile);
    } else {
      // Without a file manager the owned file is deleted directly, which flushes and closes it; a
      // borrowed file is never released here.
      delete m_pFile;
    }
  }
  m_pFile = nullptr;
  m_ownsFile = false;
}

bool CFileInputStream::Open(const char16_t* name) {
  Close();
  m_fail = true;
  if (name == nullptr) return false;
  ICFileMgr* mgr = ICFileMgr::GetInstance();
  if (mgr == nullptr) return false;
  m_length = mgr->GetSize(name);
  // A size of 0, for a missing or empty file, leaves the stream failed without opening it.
  if (m_length != 0) {
    m_pFile = mgr->Open(name, ICFileMgr::MODE_READ);
    m_ownsFile = m_pFile != nullptr;
  }
  m_fail = m_pFile == nullptr;
  if (m_fail) m_length = 0;
  return !m_fail;
}

bool CFileInputStream::Open(ICFile* file) {
  Close();
  m_fail = true;
  if (file == nullptr) return false;
  m_pFile = file;
  m_ownsFile = false;
  const u32 p = file->Tell();
  const bool toEnd = file->Seek(0, ICFile::SEEK_FROM_END);
  m_length = file->Tell();
  // The length is the whole file's: at position 40 of a 100-byte file, Available gives 60.
  const bool back = SeekForward(file, p, ICFile::SEEK_FROM_BEGIN);
  m_fail = !toEnd || !back;
  return !m_fail;
}

void CFileInputStream::Close() {
  CInputStream::Close();
  ReleaseFile();
}

bool CFileInputStream::IsOpen() {
  if (IsWindow()) return CInputStream::IsOpen();
  return m_pFile != nullptr;
}

u32 CFileInputStream::Available() {
  if (IsWindow()) return CInputStream::Available();
  if (m_pFile == nullptr || m_fail) return 0;
  const u32 at = m_pFile->Tell();
  return at < m_length ? m_length - at : 0;
}

void CFileInputStream::Skip(u32 n) {
  if (IsWindow()) {
    CInputStream::Skip(n);
    return;
  }
  if (n == 0) return;
  if (n > Available()) {
    m_fail = true;
    return;
  }
  if (!SeekForward(m_pFile, n, ICFile::SEEK_FROM_CURRENT)) m_fail = true;
}

void CFileInputStream::Read(void* buf, u32 n) {
  if (IsWindow()) {
    CInputStream::Read(buf, n);
    return;
  }
  if (buf == nullptr || n == 0) return;
  // Without a file Available is 0, so the check stops before the NULL file is read; once failed,
  // every read zero-fills all n bytes.
  if (n > Available() || m_pFile->Read(buf, n) < n) m_fail = true;
  if (m_fail) std::memset(buf, 0, n);
}
