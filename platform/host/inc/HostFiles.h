#pragma once
// The Windows CE file calls the platform binding makes (files opened, read,
// written, positioned, flushed, moved and deleted by path, and the program's
// own path), supplied by the host layer over POSIX.
//
// Paths are UTF-16 (LPCWSTR is const char16_t*) and are turned into UTF-8 for
// the system. Both '\' and '/' separate folders, so the paths the binding
// builds with "\" reach the same files as host paths; a '\' can therefore not
// be part of a file name. A path starting with a separator is absolute,
// anything else is relative to the current folder.
//
// Differences from the phone that callers can see:
// - sharing is enforced among the handles of this process only (another
//   process is never refused);
// - FlushFileBuffers makes the file's data durable (fsync);
// - MoveFileExW with MOVEFILE_REPLACE_EXISTING replaces the target in one
//   step (the target is never missing in between), and with
//   MOVEFILE_WRITE_THROUGH it also makes the move durable (the folders are
//   synced);
// - GetModuleFileNameW gives the program's path with '\' separators; when
//   the environment variable STRUMVALE_DATA_DIR is set (and not empty) the
//   program is taken to live in that folder, so the application folder the
//   binding derives from it is the data folder.
//
// Constants are macros guarded against an earlier definition, as the
// platform's own headers have them.
#include "HostWin32.h"

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// Access rights.
#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000u
#endif
#ifndef GENERIC_WRITE
#define GENERIC_WRITE 0x40000000u
#endif

// Sharing with other openers of the same file.
#ifndef FILE_SHARE_READ
#define FILE_SHARE_READ 0x00000001u
#endif
#ifndef FILE_SHARE_WRITE
#define FILE_SHARE_WRITE 0x00000002u
#endif
#ifndef FILE_SHARE_DELETE
#define FILE_SHARE_DELETE 0x00000004u
#endif

// Creation dispositions.
#ifndef CREATE_NEW
#define CREATE_NEW 1u
#endif
#ifndef CREATE_ALWAYS
#define CREATE_ALWAYS 2u
#endif
#ifndef OPEN_EXISTING
#define OPEN_EXISTING 3u
#endif
#ifndef OPEN_ALWAYS
#define OPEN_ALWAYS 4u
#endif
#ifndef TRUNCATE_EXISTING
#define TRUNCATE_EXISTING 5u
#endif

#ifndef FILE_ATTRIBUTE_NORMAL
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#endif

// SetFilePointer move methods and results.
#ifndef FILE_BEGIN
#define FILE_BEGIN 0u
#endif
#ifndef FILE_CURRENT
#define FILE_CURRENT 1u
#endif
#ifndef FILE_END
#define FILE_END 2u
#endif
#ifndef INVALID_SET_FILE_POINTER
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#endif
#ifndef INVALID_FILE_SIZE
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#endif

// MoveFileExW flags.
#ifndef MOVEFILE_REPLACE_EXISTING
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#endif
#ifndef MOVEFILE_WRITE_THROUGH
#define MOVEFILE_WRITE_THROUGH 0x00000008u
#endif

// Error values of the file calls (GetLastError) beyond those of HostWin32.h.
#ifndef NO_ERROR
#define NO_ERROR 0u
#endif
#ifndef ERROR_PATH_NOT_FOUND
#define ERROR_PATH_NOT_FOUND 3u
#endif
#ifndef ERROR_TOO_MANY_OPEN_FILES
#define ERROR_TOO_MANY_OPEN_FILES 4u
#endif
#ifndef ERROR_WRITE_FAULT
#define ERROR_WRITE_FAULT 29u
#endif
#ifndef ERROR_READ_FAULT
#define ERROR_READ_FAULT 30u
#endif
#ifndef ERROR_GEN_FAILURE
#define ERROR_GEN_FAILURE 31u
#endif
#ifndef ERROR_SHARING_VIOLATION
#define ERROR_SHARING_VIOLATION 32u
#endif
#ifndef ERROR_FILE_EXISTS
#define ERROR_FILE_EXISTS 80u
#endif
#ifndef ERROR_DISK_FULL
#define ERROR_DISK_FULL 112u
#endif
#ifndef ERROR_INVALID_NAME
#define ERROR_INVALID_NAME 123u
#endif
#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126u
#endif
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131u
#endif
#ifndef ERROR_FILENAME_EXCED_RANGE
#define ERROR_FILENAME_EXCED_RANGE 206u
#endif
#ifndef ERROR_FILE_TOO_LARGE
#define ERROR_FILE_TOO_LARGE 223u
#endif

typedef const void* LPCVOID;
typedef LONG* PLONG;
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// Opens or creates a file. access: GENERIC_READ and/or GENERIC_WRITE (0 is
// taken as read). share: which accesses later openers of the same file in
// this process may have (and which accesses of earlier openers this one
// tolerates); a conflict is ERROR_SHARING_VIOLATION. creation: CREATE_NEW
// (ERROR_FILE_EXISTS when present), CREATE_ALWAYS (truncates; last error
// ERROR_ALREADY_EXISTS when it was present, else 0), OPEN_EXISTING,
// OPEN_ALWAYS (last error as for CREATE_ALWAYS), TRUNCATE_EXISTING (needs
// GENERIC_WRITE). Security attributes, attributes and template are ignored;
// overlapped I/O is not supported. Folders cannot be opened
// (ERROR_ACCESS_DENIED), nor pipes and sockets. A missing file is
// ERROR_FILE_NOT_FOUND, a missing folder on the way ERROR_PATH_NOT_FOUND.
// The position starts at 0. INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile);

// Reads up to toRead bytes at the position and moves it on. TRUE with fewer
// bytes (0 at the end) when the file ends; FALSE on an error, a handle
// without read access (ERROR_ACCESS_DENIED) or overlapped != NULL
// (ERROR_NOT_SUPPORTED). *bytesRead (when not NULL) is the count moved.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);

// Writes toWrite bytes at the position (beyond the end the file grows).
// FALSE when not every byte went out (ERROR_DISK_FULL when the storage is
// full), for a handle without write access (ERROR_ACCESS_DENIED) or with
// overlapped != NULL. *written (when not NULL) is the count that went out.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);

// Moves the position by distance (with distanceHigh: the 64-bit distance
// high:low, the new position's high word written back) from FILE_BEGIN,
// FILE_CURRENT or FILE_END. Returns the low word of the new position and
// sets the last error to NO_ERROR; INVALID_SET_FILE_POINTER with the error
// (ERROR_NEGATIVE_SEEK before the start, ERROR_INVALID_PARAMETER for a
// position beyond 32 bits without distanceHigh or a bad method).
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);

// The file's size: low word returned, high word through sizeHigh. Without
// sizeHigh a size of 4 GiB or more is INVALID_FILE_SIZE with
// ERROR_FILE_TOO_LARGE. INVALID_FILE_SIZE with the error on failure (the
// last error is NO_ERROR on success).
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);

// Makes the written data durable. FALSE for a handle without write access
// (ERROR_ACCESS_DENIED) or when the storage reports an error.
BOOL FlushFileBuffers(HANDLE file);

// Closes a file handle of CreateFileW. FALSE (ERROR_INVALID_HANDLE) for
// any other value.
BOOL CloseHandle(HANDLE object);

// Moves (renames) a file; never replaces: ERROR_ALREADY_EXISTS when to
// exists. A file open in this process cannot be moved
// (ERROR_SHARING_VIOLATION).
BOOL MoveFileW(LPCWSTR from, LPCWSTR to);

// MoveFileW with flags: MOVEFILE_REPLACE_EXISTING replaces an existing
// target file in one step (a folder is never replaced: ERROR_ACCESS_DENIED;
// an open target: ERROR_SHARING_VIOLATION); MOVEFILE_WRITE_THROUGH returns
// only once the move is durable (the folders of both paths synced).
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);

// Deletes a file (not a folder: ERROR_ACCESS_DENIED). A file open in this
// process cannot be deleted (ERROR_SHARING_VIOLATION).
BOOL DeleteFileW(LPCWSTR path);

// The program's path (module NULL or the program's instance handle; any
// other module: 0 with ERROR_MOD_NOT_FOUND) with '\' separators, e.g.
// "\home\me\strumvale5\strumvale5"; with STRUMVALE_DATA_DIR set, that folder
// followed by '\' and the program's file name. Returns the characters
// written without the terminator; when the path does not fit, size - 1
// characters and a terminator are written, the result is size and the last
// error ERROR_INSUFFICIENT_BUFFER. 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
