#pragma once
// An owned block of bytes loaded from a stream, tagged with the type id it
// was loaded as (a data class id or mime key).
#include "CClass.h"
#include "SvTypes.h"

class CInputStream;

constexpr u32 ClassId_CBinary = StringToKey("CBinary");
static_assert(ClassId_CBinary == 0x374F8659);

class CBinary : public CClass {
 public:
  // The most bytes one block may hold; a stream claiming more (a damaged
  // archive entry, say) is refused rather than allocated.
  static constexpr u32 kMaxBytes = 64u * 1024u * 1024u;

  CBinary();
  ~CBinary() override;

  CBinary(const CBinary&) = delete;
  CBinary& operator=(const CBinary&) = delete;

  // Frees the old data, then reads every byte the stream has available into
  // a new block: true with size and tag set. False (data, size and tag 0)
  // for a NULL or empty stream, more than kMaxBytes, a failed allocation or
  // a failing read.
  bool Load(CInputStream* stream, u32 tag);
  void Free();

  u8* GetData() { return m_pData; }
  const u8* GetData() const { return m_pData; }
  u32 GetSize() const { return m_size; }
  u32 GetTag() const { return m_tag; }

 protected:
  // For kinds of binary data with their own class id.
  explicit CBinary(u32 classId);
  // Frees the old data and takes over a block allocated with new[] (size
  // bytes, tagged tag); the object then owns it.
  void Attach(u8* data, u32 size, u32 tag);

 private:
  u8* m_pData;
  u32 m_size;
  u32 m_tag;
};
