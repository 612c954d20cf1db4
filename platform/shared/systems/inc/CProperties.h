#pragma once
// Key/value table read from configuration text (properties.dat and the
// like). Records are kept in the order they were added; a record holds the
// case-sensitive key of its key text (the text itself is not kept) and the
// value text. The first record of a key wins.
#include "CClass.h"
#include "CVector.h"
#include "SvTypes.h"

class CInputStream;

class CProperties : public CClass {
 public:
  CProperties();
  virtual ~CProperties();

  CProperties(const CProperties&) = delete;
  CProperties& operator=(const CProperties&) = delete;

  // Reads lines until the stream has no bytes left. A line ends at a line
  // feed or at the end of the stream; NUL bytes are dropped. Empty lines and
  // lines whose first byte is '#' or '!' are skipped. The key is the text
  // before the first '=' (or, without one, the first ':'), the value the
  // text after it; both are trimmed of blanks, tabs, CR, LF and FF. A line
  // that starts with its separator has that character as its key. Lines
  // whose key or value comes out empty are ignored. A stream that fails
  // ends the load; the records read so far are kept.
  void Load(CInputStream* stream);

  // False when key or value is NULL or empty, or when the key is already
  // present; otherwise appends a record.
  bool Add(const char* key, const char* value);

  bool Has(const char* key) const;
  // The value text, or NULL when absent (also for a NULL key).
  const char* GetString(const char* key) const;
  // The value as a decimal number (clamped to the i32 range), 0 when absent.
  i32 GetInt(const char* key) const;
  // True exactly when the value is "true" in any case.
  bool GetBool(const char* key) const;

  i32 GetCount() const { return m_records.GetCount(); }
  void RemoveAll();

 private:
  struct Record;
  const Record* FindRecord(u32 key) const;
  void ParseLine(char* line, u32 length);

  CVector m_records;  // owned Record pointers
};
