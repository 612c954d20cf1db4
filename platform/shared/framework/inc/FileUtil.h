#pragma once
// Portable path and whole-file functions over the file manager (ICFileMgr).
// Paths use the file manager's separator.
#include "SvTypes.h"

class CStrWChar;

// out = the read-only (writable) folder, the separator when the folder is
// not empty, then name (NULL: nothing). Without a file manager out = name.
void MakeReadOnlyPath(CStrWChar& out, const char16_t* name);
void MakeWritablePath(CStrWChar& out, const char16_t* name);

// The characters before the last separator: empty for NULL or a path without
// one; the separator alone when it is the path's first character.
void GetDirectoryPart(CStrWChar& out, const char16_t* path);
// The characters after the last separator; the whole path when it has none;
// empty for NULL.
void GetFileNamePart(CStrWChar& out, const char16_t* path);

// True at once for a NULL buf or n = 0; else true when the file opens and
// its first n bytes were read into buf.
bool ReadWholeFile(const char16_t* path, u8* buf, u32 n);
// False for a NULL buf or n <= 0; else creates or truncates the file and is
// true when all n bytes were written.
bool WriteWholeFile(const char16_t* path, const u8* buf, i32 n);

// The file name the safe write stages its data in, in the target's folder.
extern const char16_t* const kSafeWriteTempName;  // "temp.dat"

// Writes the file so that it holds either its old or its new content
// whatever happens meanwhile (a failure, a crash, a power cut):
// - NULL buf or n = 0 deletes the target and gives true;
// - otherwise the data goes into "temp.dat" in the target's folder (the
//   current folder for a bare name), which is flushed to storage and closed,
//   then moved over the target in one step (ICFileMgr::Replace, durable).
// On any failure the result is false, the target is untouched and the
// temporary file is removed. A target itself named "temp.dat" is staged in
// "temp.dat~" instead.
bool SafeWriteFile(const char16_t* path, const u8* buf, u32 n);

// The three above on MakeWritablePath(name).
bool ReadWritableFile(const char16_t* name, u8* buf, u32 n);
bool WriteWritableFile(const char16_t* name, const u8* buf, i32 n);
bool SafeWriteWritableFile(const char16_t* name, const u8* buf, u32 n);
