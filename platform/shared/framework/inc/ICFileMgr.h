#pragma once
// The file manager: knows the application's folders, opens files and
// renames, deletes and measures them by path. Paths are UTF-16; the platform
// binding supplies the object (CreateFileMgr). Everything runs on the UI
// thread; nothing locks.
#include "CClass.h"
#include "CSingleton.h"
#include "SvTypes.h"

class ICFile;

constexpr u32 ClassId_ICFileMgr = StringToKey("ICFileMgr");
static_assert(ClassId_ICFileMgr == 0x70FA1BDF);

class ICFileMgr : public CSingleton {
 public:
  // Open modes.
  enum {
    MODE_READ = 0,    // read; the file must exist; position 0
    MODE_WRITE = 1,   // write; truncated to 0 bytes or created
    MODE_UPDATE = 2,  // write; contents kept (or created), position 0
  };

  // The file manager of the singleton table, created with CreateFileMgr on
  // first use and cached in the application object. NULL when there is no
  // application object (or singleton table) or the object cannot be made.
  static ICFileMgr* GetInstance();

  // Leaves the singleton table and clears the application's cached pointer.
  ~ICFileMgr() override;

  // The folder of data shipped with the program (the archive).
  virtual const char16_t* GetReadOnlyDir() = 0;
  // The folder of files the program writes and of its configuration files.
  virtual const char16_t* GetWritableDir() = 0;
  // The path separator as a text; callers split paths at its first character.
  virtual const char16_t* GetSeparator() = 0;
  // NULL for a NULL path, a failed allocation or a file the system refuses
  // (missing in mode 0, locked, a folder). Files are shared for reading with
  // other openers and no more. Any other mode is the assertion "FALSE".
  virtual ICFile* Open(const char16_t* path, i32 mode) = 0;
  // Deletes the file object (flush, close); NULL is ignored.
  virtual void Close(ICFile* file) = 0;
  // Whether Open(path, 0) succeeds (the file is closed again at once).
  virtual bool Exists(const char16_t* path) = 0;
  // Size in bytes of the file opened for reading; 0 when it cannot be
  // opened or measured.
  virtual u32 GetSize(const char16_t* path) = 0;
  // Moves the file; never replaces an existing target. False for NULL paths
  // or when the system refuses.
  virtual bool Rename(const char16_t* from, const char16_t* to) = 0;
  // False for NULL or when the system refuses (missing, open, a folder).
  virtual bool Delete(const char16_t* path) = 0;
  // Not supported: the assertion "FALSE" and false.
  virtual bool ReservedOp1(void* arg) = 0;
  virtual bool ReservedOp2(void* arg) = 0;
  virtual bool ReservedOp3(void* arg) = 0;
  // Free storage in bytes; this platform always reports 0x7FFFFFFF.
  virtual u32 GetFreeSpace() = 0;
  // Moves from onto to, replacing an existing target file in one step (the
  // target is never missing in between), and returns once the move is
  // durable. False for NULL paths or when the system refuses; to is then
  // untouched. Used by the safe whole-file write.
  virtual bool Replace(const char16_t* from, const char16_t* to) = 0;

 protected:
  ICFileMgr();
};

// Supplied by the platform binding: a new file manager (NULL when it cannot
// be allocated).
ICFileMgr* CreateFileMgr();
