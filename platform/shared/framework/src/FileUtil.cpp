/*
 * Builds paths from the file manager's folders and separator, splits paths at their last
 * separator, and reads or writes whole files; SafeWriteFile stages data in a file beside the
 * target, flushes it and moves it over the target with Replace.
 */
#include "FileUtil.h"

#include "CStrWChar.h"
#include "ICFile.h"
#include "ICFileMgr.h"
#include "ICStdUtil.h"

const char16_t* const kSafeWriteTempName = u"temp.dat";

namespace {

// The separator character callers split at ('\' without a file manager).
char16_t SeparatorChar() {
  ICFileMgr* mgr = ICFileMgr::GetInstance();
  const char16_t* sep = mgr != nullptr ? mgr->GetSeparator() : nullptr;
  // An empty or missing separator falls back to a backslash.
  return (sep != nullptr && sep[0] != 0) ? sep[0] : u'\\';
}

void MakePath(CStrWChar& out, const char16_t* dir, const char16_t* name) {
  out.Clear();
  // An empty folder gives the bare name; folder "data", separator "/" and name "a.bin" give
  // "data/a.bin".
  if (dir != nullptr && dir[0] != 0) {
    out = dir;
    ICFileMgr* mgr = ICFileMgr::GetInstance();
    out.Append(mgr != nullptr ? mgr->GetSeparator() : u"\\");
  }
  out.Append(name);
}

// Index of the last separator in path, -1 when none.
i32 LastSeparator(const char16_t* path) {
  const char16_t sep = SeparatorChar();
  i32 last = -1;
  // path must not be NULL, which every caller checks first; for "a/b/c" with "/" the result is 3.
  for (i32 i = 0; path[i] != 0; ++i) {
    if (path[i] == sep) last = i;
  }
  return last;
}

bool EqualsIgnoringAsciiCase(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    char16_t x = *a, y = *b;
    // Only A to Z are folded, so "TEMP.DAT" matches "temp.dat" but any other letter must match
    // exactly.
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

}  // namespace

void MakeReadOnlyPath(CStrWChar& out, const char16_t* name) {
  ICFileMgr* mgr = ICFileMgr::GetInstance();
  MakePath(out, mgr != nullptr ? mgr->GetReadOnlyDir() : nullptr, name);
}

void MakeWritablePath(CStrWChar& out, const char16_t* name) {
  ICFileMgr* mgr = ICFileMgr::GetInstance();
  MakePath(out, mgr != nullptr ? mgr->GetWritableDir() : nullptr, name);
}

void GetDirectoryPart(CStrWChar& out, const char16_t* path) {
  out.Clear();
  if (path == nullptr) return;
  const i32 last = LastSeparator(path);
  if (last < 0) return;
  CStrWChar whole(path);
  // A path whose only separator leads it is in the root: the separator.
  out.SubString(whole, 0, last == 0 ? 1 : last);
}

void GetFileNamePart(CStrWChar& out, const char16_t* path) {
  out.Clear();
  if (path == nullptr) return;
  const i32 last = LastSeparator(path);
  // With no separator last is -1, so the whole path is taken; "dir/f.txt" gives "f.txt" and a
  // trailing separator gives an empty name.
  out = path + (last + 1);
}

bool ReadWholeFile(const char16_t* path, u8* buf, u32 n) {
  if (buf == nullptr || n == 0) return true;
  ICFileMgr* mgr = ICFileMgr::GetInstance();
  if (mgr == nullptr) return false;
  ICFile* file = mgr->Open(path, ICFileMgr::MODE_READ);
  if (file == nullptr) return false;
  const u32 got = file->Read(buf, n);
  mgr->Close(file);
  // A file shorter than n fails; a longer one gives only its first n bytes.
  return got == n;
}

bool WriteWholeFile(const char16_t* path, const u8* buf, i32 n) {
  if (buf == nullptr || n <= 0) return false;
  ICFileMgr* mgr = ICFileMgr::GetInstance();
  if (mgr == nullptr) return false;
  ICFile* file = mgr->Open(path, ICFileMgr::MODE_WRITE);
  if (file == nullptr) return false;
  // n is positive here, so the cast keeps its value.
  const u32 put = file->Write(buf, static_cast<u32>(n));
  mgr->Close(file);
  return put == static_cast<u32>(n);
}

bool SafeWriteFile(const char16_t* path, const u8* buf, u32 n) {
  ICFileMgr* mgr = ICFileMgr::GetInstance();
  if (mgr == nullptr || path == nullptr) return false;
  if (buf == nullptr || n == 0) {
    // The delete's outcome is ignored: a missing target still gives true.
    mgr->Delete(path);
    return true;
  }

  // The temporary file lies beside the target, so the final move stays in
  // one folder (and one file system) and can replace the target in one step.
  CStrWChar name;
  GetFileNamePart(name, path);
  const bool targetIsTemp = name.GetBuffer() != nullptr && EqualsIgnoringAsciiCase(name.GetBuffer(), kSafeWriteTempName);
  CStrWChar temp;
  GetDirectoryPart(temp, path);
  // A separator is added only when the folder part does not already end with one, so the root "/"
  // gives "/temp.dat" rather than "//temp.dat".
  if (temp.GetLength() > 0 && temp.GetBuffer()[temp.GetLength() - 1] != SeparatorChar()) temp.Append(mgr->GetSeparator());
  temp.Append(kSafeWriteTempName);
  // The "~" keeps the staging file from being the target itself.
  if (targetIsTemp) temp.Append(u"~");

  // MODE_WRITE truncates any temp.dat already lying in that folder.
  ICFile* file = mgr->Open(temp.GetBuffer(), ICFileMgr::MODE_WRITE);
  if (file == nullptr) return false;
  bool ok = file->Write(buf, n) == n;
  // The data must be on the storage before the name points at it.
  if (ok) ok = file->Flush();
  // Closed before the move and before any delete, as Delete refuses an open file.
  mgr->Close(file);
  if (ok) ok = mgr->Replace(temp.GetBuffer(), path);
  if (!ok) mgr->Delete(temp.GetBuffer());
  return ok;
}

bool ReadWritableFile(const char16_t* name, u8* buf, u32 n) {
  CStrWChar path;
  MakeWritablePath(path, name);
  return ReadWholeFile(path.GetBuffer(), buf, n);
}

bool WriteWritableFile(const char16_t* name, const u8* buf, i32 n) {
  CStrWChar path;
  MakeWritablePath(path, name);
  return WriteWholeFile(path.GetBuffer(), buf, n);
}

bool SafeWriteWritableFile(const char16_t* name, const u8* buf, u32 n) {
  CStrWChar path;
  MakeWritablePath(path, name);
  return SafeWriteFile(path.GetBuffer(), buf, n);
}
