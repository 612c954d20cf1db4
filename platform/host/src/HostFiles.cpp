// The file calls of HostFiles.h over POSIX.
#include "HostFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace {

// An open file. Handles are small numbers looked up in the table, so a stale
// or foreign handle is refused instead of followed.
struct FileRec {
  // Owned by this record and closed by CloseHandle.
  int fd = -1;
  // Never 0, because CreateFileW turns an empty access into read.
  DWORD access = 0;  // GENERIC_READ / GENERIC_WRITE
  // The share mode exactly as the opener passed it. Later opens and deletes are checked against
  // it.
  DWORD share = 0;   // FILE_SHARE_*
  // Device and inode identify the file whatever path it was opened by, so links and other
  // spellings meet the same sharing checks.
  dev_t dev = 0;
  ino_t ino = 0;
};

// The process-wide table of open files. Every lookup and change happens under its mutex.
struct FileTable {
  std::mutex mutex;
  std::map<uptr, FileRec> files;
  // The next handle value. It starts well away from zero and steps by 4, so each open gets a
  // fresh, non-null value.
  uptr next = 0x00F10000;
};

// A function-local static, so the table is built on first use, whatever order other files
// initialise in.
FileTable& Files() {
  static FileTable table;
  return table;
}

// UTF-16 to UTF-8 (surrogate pairs joined; a lone surrogate is encoded as it
// stands so that every path has one spelling). Both separators become '/'.
// False for NULL or the empty path.
bool HostPath(LPCWSTR path, std::string* out) {
  // Cleared first, so a failing call leaves out empty.
  out->clear();
  if (path == nullptr || path[0] == 0) return false;
  for (const char16_t* p = path; *p != 0; ++p) {
    u32 c = *p;
    // A high surrogate followed by a low one is joined into one code point. D83D DE00 becomes
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 and is written as F0 9F 98 80. A lone surrogate
    // falls through to the 3-byte form.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<u32>(p[1]) - 0xDC00);
      ++p;
    }
    // The conversion happens before encoding, so "a\b" and "a/b" name the same host path.
    if (c == '\\') c = '/';
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

// UTF-8 to UTF-16; a byte that starts no valid sequence is taken as the
// Latin-1 character of that value.
std::u16string WidePath(const std::string& path) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(path.data());
  const size_t n = path.size();
  size_t i = 0;
  while (i < n) {
    const u32 b = s[i];
    u32 c = b;
    size_t len = 1;
    // Lead bytes C0, C1 and F5..FF start no sequence, so they keep len 1 and are taken as single
    // Latin-1 characters.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
    }
    // The sequence must fit in the string, and every continuation byte must have the form
    // 10xxxxxx.
    bool ok = len > 1 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) ok = (s[i + k] & 0xC0) == 0x80;
    if (ok) {
      // The mask keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4.
      c = b & (0xFF >> (len + 1));
      for (size_t k = 1; k < len; ++k) c = (c << 6) | (s[i + k] & 0x3F);
      const u32 minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
      // Overlong forms and values above U+10FFFF fall back to byte by byte, so E0 80 80 becomes
      // U+00E0, U+0080, U+0080. A 3-byte surrogate such as ED A0 80 passes as U+D800, which lets
      // HostPath's lone surrogates survive the round trip.
      ok = c >= minimum && c <= 0x10FFFF;
    }
    if (!ok) {
      c = b;
      len = 1;
    }
    // Code points above U+FFFF are split back into a surrogate pair, the inverse of the joining in
    // HostPath.
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += len;
  }
  return out;
}

// The folder part of a host path ("." for a bare name, "/" for the root).
std::string FolderOf(const std::string& path) {
  // Trailing slashes are ignored. "a/b/" gives "a", "/x" gives "/" and "name" gives ".".
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// stat follows links, so a link to a folder counts as a folder.
bool FolderExists(const std::string& path) {
  struct stat st;
  return ::stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The error value for errno after a call on path (may be empty).
DWORD ErrorFor(int err, const std::string& path) {
  switch (err) {
    case 0:
      return NO_ERROR;
    case ENOENT:
      // If the folder exists, the file itself is missing. Otherwise a folder along the path is
      // missing. With no path known, the result is file not found.
      return (path.empty() || FolderExists(path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
    case ENOTEMPTY:
      return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EILSEQ:
      return ERROR_INVALID_NAME;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// The open handle's record (copied out under the lock).
bool FindFile(HANDLE h, FileRec* rec) {
  // The record is copied out so the lock is not held during the I/O that follows.
  FileTable& t = Files();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.files.find(reinterpret_cast<uptr>(h));
  if (it == t.files.end()) return false;
  *rec = it->second;
  return true;
}

// Whether a handle of this process holds the file (device, inode) without
// sharing neededShare. Caller holds the table's lock.
bool HeldWithoutShare(const FileTable& t, dev_t dev, ino_t ino, DWORD neededShare) {
  // Matches any record of the same file whose share mode lacks the neededShare bits.
  for (const auto& [id, rec] : t.files) {
    if (rec.dev == dev && rec.ino == ino && (rec.share & neededShare) == 0) return true;
  }
  return false;
}

// Whether the file at path is held open so that it may not be moved or
// deleted (no opener shares deletion). Caller holds the table's lock.
bool IsLockedForDelete(const FileTable& t, const std::string& path) {
  struct stat st;
  // lstat looks at a link itself rather than its target, which is what unlink and rename act on. A
  // file that cannot be found counts as not locked.
  if (::lstat(path.c_str(), &st) != 0) return false;
  return HeldWithoutShare(t, st.st_dev, st.st_ino, FILE_SHARE_DELETE);
}

// Opens the folder and fsyncs it so renames within it reach the disk. EINTR is retried.
bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  // Some file systems cannot sync a folder; the rename is as durable as they
  // make it then.
  const bool ok = r == 0 || errno == EINVAL || errno == EROFS;
  ::close(fd);
  return ok;
}

// Moves without replacing: the kernel's no-replace rename, or a hard link and
// unlink where the file system has no such rename.
int RenameNoReplace(const std::string& from, const std::string& to) {
  // The no-replace rename is atomic. Only EINVAL and ENOSYS, meaning the flag is unsupported, fall
  // back. Any other error, EEXIST included, is returned as it is.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return errno;
  // Folders cannot be hard-linked. An existing target gives EEXIST, and otherwise a plain rename
  // is used.
  if (S_ISDIR(st.st_mode)) {
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  // link fails with EEXIST when the target exists, which keeps the no-replace rule for files.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  // If the source cannot be removed, the new link is removed again, so the file stays only under
  // its old name.
  if (::unlink(from.c_str()) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    return err;
  }
  return 0;
}

// Sets the last error and returns FALSE, so each error path is one statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

// The security, attribute and template arguments are ignored. On success the handle is a key into
// the file table, not a descriptor.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD creation,
                   DWORD, HANDLE) {
  std::string p;
  // A null path gives ERROR_INVALID_PARAMETER, and an empty path gives ERROR_PATH_NOT_FOUND.
  if (!HostPath(path, &p)) {
    SetLastError(path == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Only the generic read and write bits are kept. Asking for neither means read.
  access &= (GENERIC_READ | GENERIC_WRITE);
  if (access == 0) access = GENERIC_READ;
  // O_NONBLOCK keeps the open itself from waiting, for example on a FIFO with no other end. It is
  // cleared again after the type check.
  int flags = O_CLOEXEC | O_NONBLOCK;
  if (access == (GENERIC_READ | GENERIC_WRITE)) {
    flags |= O_RDWR;
  } else if (access == GENERIC_WRITE) {
    flags |= O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  // CREATE_ALWAYS and OPEN_ALWAYS are handled by the loop below. OPEN_EXISTING and
  // TRUNCATE_EXISTING open without O_CREAT, so a missing file fails.
  switch (creation) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
    case OPEN_EXISTING:
      break;
    case TRUNCATE_EXISTING:
      // Truncation needs write access.
      if ((access & GENERIC_WRITE) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }

  // Open (creating where asked) and learn whether the file was there before.
  bool existed = true;
  int fd = -1;
  // An exclusive create tells whether this call made the file. On EEXIST the existing file is
  // opened instead. If that file was deleted in between, the loop tries again, for at most 8
  // rounds.
  if (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS) {
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
      fd = ::open(p.c_str(), flags | O_CREAT | O_EXCL, 0666);
      if (fd >= 0) {
        existed = false;
        break;
      }
      if (errno != EEXIST) break;
      fd = ::open(p.c_str(), flags, 0666);
      if (fd < 0 && errno != ENOENT) break;  // ENOENT: deleted meanwhile, try again
    }
  } else {
    fd = ::open(p.c_str(), flags, 0666);
    // With O_EXCL, success means the file was created.
    if (fd >= 0 && creation == CREATE_NEW) existed = false;
  }
  if (fd < 0) {
    const int err = errno;
    // CREATE_NEW on an existing file reports ERROR_FILE_EXISTS. Every other error goes through
    // ErrorFor.
    SetLastError(creation == CREATE_NEW && err == EEXIST ? ERROR_FILE_EXISTS : ErrorFor(err, p));
    return INVALID_HANDLE_VALUE;
  }

  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    SetLastError(ErrorFor(err, p));
    return INVALID_HANDLE_VALUE;
  }
  // Only regular files and devices are accepted. Folders, FIFOs and sockets get access denied.
  if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  // The lock is held from the sharing check through the insert, so two concurrent opens cannot
  // both pass against each other.
  FileTable& t = Files();
  std::unique_lock<std::mutex> lock(t.mutex);
  // Sharing: every earlier opener must allow this access, and this opener
  // must allow theirs.
  for (const auto& [id, rec] : t.files) {
    if (rec.dev != st.st_dev || rec.ino != st.st_ino) continue;
    // Suppose an earlier handle reads with share FILE_SHARE_READ. A new GENERIC_WRITE opener fails
    // writeOk. A new reader with share 0 fails theirReadOk, because the earlier handle reads.
    const bool readOk = (access & GENERIC_READ) == 0 || (rec.share & FILE_SHARE_READ) != 0;
    const bool writeOk = (access & GENERIC_WRITE) == 0 || (rec.share & FILE_SHARE_WRITE) != 0;
    const bool theirReadOk = (rec.access & GENERIC_READ) == 0 || (share & FILE_SHARE_READ) != 0;
    const bool theirWriteOk = (rec.access & GENERIC_WRITE) == 0 || (share & FILE_SHARE_WRITE) != 0;
    if (!readOk || !writeOk || !theirReadOk || !theirWriteOk) {
      lock.unlock();
      ::close(fd);
      // A file this call created would stay behind otherwise.
      if (!existed) ::unlink(p.c_str());
      SetLastError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
  }
  // Truncation happens only once the sharing check passed.
  if ((creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING) && existed && S_ISREG(st.st_mode)) {
    if (::ftruncate(fd, 0) != 0) {
      const int err = errno;
      lock.unlock();
      ::close(fd);
      SetLastError(ErrorFor(err, p));
      return INVALID_HANDLE_VALUE;
    }
  }
  // Handle values are issued only while the lock is held.
  const uptr id = t.next;
  t.next += 4;
  FileRec rec;
  rec.fd = fd;
  rec.access = access;
  rec.share = share;
  rec.dev = st.st_dev;
  rec.ino = st.st_ino;
  t.files[id] = rec;
  lock.unlock();
  // On success, *_ALWAYS on an existing file reports ERROR_ALREADY_EXISTS. Everything else reports
  // NO_ERROR.
  SetLastError(((creation == CREATE_ALWAYS || creation == OPEN_ALWAYS) && existed) ? ERROR_ALREADY_EXISTS
                                                                                     : NO_ERROR);
  return reinterpret_cast<HANDLE>(id);
}

// Reads until toRead bytes have arrived or end of file, continuing after short reads and retrying
// EINTR. End of file still returns TRUE with fewer bytes. On failure, *bytesRead holds what was
// read so far.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  // Zeroed first, so early failures report 0 bytes.
  if (bytesRead != nullptr) *bytesRead = 0;
  FileRec rec;
  if (!FindFile(file, &rec)) return Fail(ERROR_INVALID_HANDLE);
  if (overlapped != nullptr) return Fail(ERROR_NOT_SUPPORTED);
  if ((rec.access & GENERIC_READ) == 0) return Fail(ERROR_ACCESS_DENIED);
  if (toRead > 0 && buffer == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  while (done < toRead) {
    const ssize_t r = ::read(rec.fd, static_cast<u8*>(buffer) + done, toRead - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      if (bytesRead != nullptr) *bytesRead = done;
      return Fail(err == EIO ? ERROR_READ_FAULT : ErrorFor(err, std::string()));
    }
    // A zero-byte read means end of file.
    if (r == 0) break;
    done += static_cast<DWORD>(r);
  }
  if (bytesRead != nullptr) *bytesRead = done;
  SetLastError(NO_ERROR);
  return TRUE;
}

// Writes until all bytes are out, retrying EINTR. On failure, *written holds what was written so
// far.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written != nullptr) *written = 0;
  FileRec rec;
  if (!FindFile(file, &rec)) return Fail(ERROR_INVALID_HANDLE);
  if (overlapped != nullptr) return Fail(ERROR_NOT_SUPPORTED);
  if ((rec.access & GENERIC_WRITE) == 0) return Fail(ERROR_ACCESS_DENIED);
  if (toWrite > 0 && buffer == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  while (done < toWrite) {
    const ssize_t r = ::write(rec.fd, static_cast<const u8*>(buffer) + done, toWrite - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      if (written != nullptr) *written = done;
      return Fail(err == EIO ? ERROR_WRITE_FAULT : ErrorFor(err, std::string()));
    }
    // A write that makes no progress counts as disk full, so the loop cannot spin.
    if (r == 0) {
      if (written != nullptr) *written = done;
      return Fail(ERROR_DISK_FULL);
    }
    done += static_cast<DWORD>(r);
  }
  if (written != nullptr) *written = done;
  SetLastError(NO_ERROR);
  return TRUE;
}

// Without distanceHigh, distance is a signed 32-bit offset. With it, the two halves form a signed
// 64-bit offset, so distance 0 with *distanceHigh 1 moves by 0x100000000. The position is left
// unchanged on every error.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  FileRec rec;
  if (!FindFile(file, &rec)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  i64 move = distance;
  if (distanceHigh != nullptr) {
    move = static_cast<i64>((static_cast<u64>(static_cast<u32>(*distanceHigh)) << 32) |
                            static_cast<u32>(distance));
  }
  i64 base = 0;
  if (moveMethod == FILE_CURRENT) {
    const off_t cur = ::lseek(rec.fd, 0, SEEK_CUR);
    if (cur < 0) {
      SetLastError(ErrorFor(errno, std::string()));
      return INVALID_SET_FILE_POINTER;
    }
    base = cur;
  } else if (moveMethod == FILE_END) {
    struct stat st;
    if (::fstat(rec.fd, &st) != 0) {
      SetLastError(ErrorFor(errno, std::string()));
      return INVALID_SET_FILE_POINTER;
    }
    base = st.st_size;
  } else if (moveMethod != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // Guards base + move against overflow. A negative move cannot overflow, because base is never
  // negative.
  if ((move > 0 && base > INT64_MAX - move)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  const i64 target = base + move;
  // A negative target is refused with ERROR_NEGATIVE_SEEK.
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high half, the result must fit in 32 bits.
  if (distanceHigh == nullptr && target > 0xFFFFFFFFll) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (::lseek(rec.fd, static_cast<off_t>(target), SEEK_SET) < 0) {
    SetLastError(ErrorFor(errno, std::string()));
    return INVALID_SET_FILE_POINTER;
  }
  // The high half is written back only after the seek has succeeded.
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(static_cast<u64>(target) >> 32);
  SetLastError(NO_ERROR);
  // A position whose low half equals INVALID_SET_FILE_POINTER is told apart from failure by the
  // last error, NO_ERROR.
  return static_cast<DWORD>(static_cast<u64>(target) & 0xFFFFFFFFu);
}

// Anything that is not a regular file reports size 0. Without sizeHigh, a size above 4 GiB fails
// with ERROR_FILE_TOO_LARGE.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  FileRec rec;
  if (!FindFile(file, &rec)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  struct stat st;
  if (::fstat(rec.fd, &st) != 0) {
    SetLastError(ErrorFor(errno, std::string()));
    return INVALID_FILE_SIZE;
  }
  const u64 size = S_ISREG(st.st_mode) ? static_cast<u64>(st.st_size) : 0;
  if (sizeHigh != nullptr) {
    *sizeHigh = static_cast<DWORD>(size >> 32);
  } else if (size > 0xFFFFFFFFull) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return INVALID_FILE_SIZE;
  }
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL FlushFileBuffers(HANDLE file) {
  FileRec rec;
  if (!FindFile(file, &rec)) return Fail(ERROR_INVALID_HANDLE);
  // Flushing needs write access.
  if ((rec.access & GENERIC_WRITE) == 0) return Fail(ERROR_ACCESS_DENIED);
  int r;
  do {
    r = ::fsync(rec.fd);
  } while (r != 0 && errno == EINTR);
  // Character devices (a terminal, /dev/null) have nothing to sync.
  if (r != 0 && errno != EINVAL) return Fail(errno == EIO ? ERROR_WRITE_FAULT : ErrorFor(errno, std::string()));
  SetLastError(NO_ERROR);
  return TRUE;
}

// The handle leaves the table under the lock, and its descriptor is closed after the lock is
// released. A value not in the table, including a second close, fails with ERROR_INVALID_HANDLE.
BOOL CloseHandle(HANDLE object) {
  FileTable& t = Files();
  int fd = -1;
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.files.find(reinterpret_cast<uptr>(object));
    if (it == t.files.end()) return Fail(ERROR_INVALID_HANDLE);
    fd = it->second.fd;
    t.files.erase(it);
  }
  ::close(fd);
  SetLastError(NO_ERROR);
  return TRUE;
}

// The table lock is held from the sharing checks through the rename, so no new handle is
// registered in between.
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  std::string f, d;
  if (!HostPath(from, &f) || !HostPath(to, &d)) {
    return Fail((from == nullptr || to == nullptr) ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
  }
  FileTable& t = Files();
  std::unique_lock<std::mutex> lock(t.mutex);
  struct stat st;
  // The source must exist, and errors are mapped against the source path.
  if (::lstat(f.c_str(), &st) != 0) return Fail(ErrorFor(errno, f));
  if (IsLockedForDelete(t, f)) return Fail(ERROR_SHARING_VIOLATION);
  int err = 0;
  // Replacing refuses a folder target and a target held without FILE_SHARE_DELETE. The plain
  // rename then replaces the target atomically.
  if ((flags & MOVEFILE_REPLACE_EXISTING) != 0) {
    struct stat target;
    if (::lstat(d.c_str(), &target) == 0) {
      if (S_ISDIR(target.st_mode)) return Fail(ERROR_ACCESS_DENIED);
      if (IsLockedForDelete(t, d)) return Fail(ERROR_SHARING_VIOLATION);
    }
    if (::rename(f.c_str(), d.c_str()) != 0) err = errno;
  } else {
    err = RenameNoReplace(f, d);
  }
  // The lock is released before any folder sync, so a slow fsync blocks no other file call.
  lock.unlock();
  if (err != 0) return Fail(ErrorFor(err, d));
  // Write-through syncs the destination folder, and the source folder too when it differs, so both
  // changed entries reach the disk.
  if ((flags & MOVEFILE_WRITE_THROUGH) != 0) {
    const std::string folderTo = FolderOf(d);
    const std::string folderFrom = FolderOf(f);
    bool ok = SyncFolder(folderTo);
    // The second sync runs even when the first one failed.
    if (folderFrom != folderTo) ok = SyncFolder(folderFrom) && ok;
    if (!ok) return Fail(ERROR_WRITE_FAULT);
  }
  SetLastError(NO_ERROR);
  return TRUE;
}

// No flags, so an existing target is never replaced.
BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, 0); }

// Folders get access denied, and a file held without FILE_SHARE_DELETE gets a sharing violation. A
// link is removed itself, not its target. The lock keeps new holders out between the check and the
// unlink.
BOOL DeleteFileW(LPCWSTR path) {
  std::string p;
  if (!HostPath(path, &p)) return Fail(path == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
  FileTable& t = Files();
  std::lock_guard<std::mutex> lock(t.mutex);
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return Fail(ErrorFor(errno, p));
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (IsLockedForDelete(t, p)) return Fail(ERROR_SHARING_VIOLATION);
  if (::unlink(p.c_str()) != 0) return Fail(ErrorFor(errno, p));
  SetLastError(NO_ERROR);
  return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  // Only the current module is known: null or the handle GetModuleHandleW(nullptr) returns.
  if (module != nullptr && module != GetModuleHandleW(nullptr)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (fileName == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  fileName[0] = 0;
  std::string exe(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
  if (n <= 0) {
    SetLastError(ErrorFor(errno, std::string()));
    return 0;
  }
  // readlink writes no terminator, so the string is cut to the n bytes it returned.
  exe.resize(static_cast<size_t>(n));
  std::string path = exe;
  // When this environment variable is set and not empty, the path reported is the executable's
  // file name inside that folder, with trailing slashes trimmed. "/data/" with "/opt/bin/app"
  // gives "/data/app".
  if (const char* dir = std::getenv("STRUMVALE_DATA_DIR"); dir != nullptr && dir[0] != '\0') {
    std::string folder = dir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const size_t slash = exe.rfind('/');
    const std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
    path = folder + "/" + name;
  }
  // The path is converted back to UTF-16 with backslash separators.
  std::u16string wide = WidePath(path);
  for (char16_t& c : wide) {
    if (c == u'/') c = u'\\';
  }
  // A buffer too small gets size - 1 characters and a terminator, and the call returns size with
  // ERROR_INSUFFICIENT_BUFFER. Size 5 for "\data\app" gives "\dat".
  if (wide.size() >= size) {
    for (DWORD i = 0; i + 1 < size; ++i) fileName[i] = wide[i];
    fileName[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  // When the path fits, the return value is its length without the terminator.
  for (size_t i = 0; i < wide.size(); ++i) fileName[i] = wide[i];
  fileName[wide.size()] = 0;
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(wide.size());
}
