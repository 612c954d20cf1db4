#pragma once
// Input stream over a file of the file manager. The stream's length is the
// whole file's size; what is left is measured from the file's own position.
#include "CInputStream.h"

class ICFile;

class CFileInputStream : public CInputStream {
 public:
  CFileInputStream();
  ~CFileInputStream() override;

  using CInputStream::Open;
  // Opens the named file for reading (the stream owns it). False for NULL, a
  // missing or an empty file.
  bool Open(const char16_t* name);
  // Reads an open file from its current position (not owned). False for
  // NULL or when the file cannot be measured.
  bool Open(ICFile* file);

  // Gives an owned file back to the file manager.
  void Close() override;
  bool IsOpen() override;
  // 0 without a file or after a failure, else size - the file's position.
  u32 Available() override;
  void Skip(u32 n) override;
  // A failed read zero-fills buf.
  void Read(void* buf, u32 n) override;

 private:
  void ReleaseFile();

  ICFile* m_pFile;
  bool m_ownsFile;
};
