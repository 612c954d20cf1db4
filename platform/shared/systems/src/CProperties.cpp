/*
 * Loads key/value text in the style of a properties file and answers lookups by key. Keys are
 * stored only as hashes from StringToKey, so two keys with the same hash count as one, and the
 * first one added wins. Records are kept as pointers in a vector and searched linearly. Load reads
 * the stream in chunks, splits the text at newlines and drops NUL bytes. It hands each line to
 * ParseLine, which skips comment lines, trims the key and value, and stores the pair only when
 * both are non-empty.
 */
#include "CProperties.h"

#include <new>

#include "CInputStream.h"
#include "CStrChar.h"
#include "CStringToKey.h"
#include "Debug.h"
#include "ICStdUtil.h"

// Each record is owned by m_records through a pointer stored as a uptr and is freed in RemoveAll.
struct CProperties::Record {
  u32 key;
  CStrChar value;
};

namespace {

// A growable line buffer; the text is always NUL-terminated.
class LineBuffer {
 public:
  LineBuffer() = default;
  ~LineBuffer() { delete[] m_data; }
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  char* Data() { return m_data; }
  u32 Length() const { return m_length; }
  void Clear() {
    m_length = 0;
    if (m_data != nullptr) m_data[0] = 0;
  }
  // False when the buffer cannot grow.
  bool Push(char c) {
    // The buffer grows before a write that would leave no room for the NUL, doubling from 128 to
    // 256, 512 and so on.
    if (m_length + 1 >= m_capacity) {
      if (m_capacity > 0x7FFFFFFFu) return false;
      const u32 capacity = m_capacity == 0 ? 128 : m_capacity * 2;
      char* data = new (std::nothrow) char[capacity];
      if (data == nullptr) return false;
      if (m_length > 0) ICStdUtil::MemCpy(data, m_data, m_length);
      delete[] m_data;
      m_data = data;
      m_capacity = capacity;
    }
    m_data[m_length++] = c;
    m_data[m_length] = 0;
    return true;
  }

 private:
  char* m_data = nullptr;
  u32 m_length = 0;
  u32 m_capacity = 0;
};

}  // namespace

CProperties::CProperties() : CClass(ClassId_CProperties) {}

CProperties::~CProperties() { RemoveAll(); }

void CProperties::RemoveAll() {
  const i32 count = m_records.GetCount();
  for (i32 i = 0; i < count; ++i) {
    uptr item = 0;
    m_records.GetAt(i, &item);
    // Each record was allocated by Add.
    delete reinterpret_cast<Record*>(item);
  }
  m_records.RemoveAll();
}

const CProperties::Record* CProperties::FindRecord(u32 key) const {
  const i32 count = m_records.GetCount();
  const uptr* items = m_records.GetData();
  for (i32 i = 0; i < count; ++i) {
    const Record* r = reinterpret_cast<const Record*>(items[i]);
    if (r->key == key) return r;
  }
  return nullptr;
}

bool CProperties::Add(const char* key, const char* value) {
  // Empty keys and empty values are rejected, so a key is never stored without a value.
  if (key == nullptr || key[0] == 0 || value == nullptr || value[0] == 0) return false;
  const u32 hash = StringToKey(key);
  // A duplicate key is rejected and the first value stays.
  if (FindRecord(hash) != nullptr) return false;
  Record* record = new (std::nothrow) Record{hash, CStrChar()};
  if (record == nullptr) return false;
  record->value = value;
  // A value whose copy has no buffer counts as a failure, and the record is freed.
  if (record->value.GetBuffer() == nullptr || m_records.Add(reinterpret_cast<uptr>(record)) != VectorOk) {
    delete record;
    return false;
  }
  return true;
}

bool CProperties::Has(const char* key) const {
  ASSERT(key != nullptr);
  if (key == nullptr) return false;
  return FindRecord(StringToKey(key)) != nullptr;
}

const char* CProperties::GetString(const char* key) const {
  if (key == nullptr) return nullptr;
  const Record* r = FindRecord(StringToKey(key));
  return r != nullptr ? r->value.GetBuffer() : nullptr;
}

i32 CProperties::GetInt(const char* key) const { return ICStdUtil::Atoi(GetString(key)); }

bool CProperties::GetBool(const char* key) const {
  const char* value = GetString(key);
  // Only a case-insensitive "true" counts as true; a missing key gives false.
  return value != nullptr && ICStdUtil::StrICmp(value, "true") == 0;
}

void CProperties::ParseLine(char* line, u32 length) {
  // Lines starting with # or ! are comments. The check runs before any trimming, so an indented #
  // line is parsed as data.
  if (length == 0 || line[0] == '#' || line[0] == '!') return;
  // The first '=', or without one the first ':'.
  u32 sep = length;
  for (u32 i = 0; i < length; ++i) {
    if (line[i] == '=') {
      sep = i;
      break;
    }
  }
  if (sep == length) {
    for (u32 i = 0; i < length; ++i) {
      if (line[i] == ':') {
        sep = i;
        break;
      }
    }
  }
  // Without a separator the whole line is the key and the value is empty,
  // so the line is ignored.
  if (sep == length) return;
  // The key runs up to the character before the separator; a line that
  // starts with its separator has that character as its key ("=x" stores x
  // under "=").
  const char first[2] = {line[0], 0};
  // Terminating the text at the separator leaves line holding only the key text.
  line[sep] = 0;
  const CStrChar key = sep == 0 ? CStrChar(first) : CStrChar(line).Trim();
  const CStrChar value = CStrChar(line + sep + 1).Trim();
  if (key.GetLength() > 0 && value.GetLength() > 0) Add(key.GetBuffer(), value.GetBuffer());
}

void CProperties::Load(CInputStream* stream) {
  ASSERT(stream != nullptr);
  if (stream == nullptr) return;
  LineBuffer line;
  u8 chunk[512];
  for (;;) {
    const u32 available = stream->Available();
    if (available == 0) break;
    // Each pass reads at most 512 bytes, limited by what the stream reports as available.
    const u32 n = available < sizeof chunk ? available : static_cast<u32>(sizeof chunk);
    stream->Read(chunk, n);
    if (stream->GetFail()) return;  // the pending line is incomplete
    for (u32 i = 0; i < n; ++i) {
      const char c = static_cast<char>(chunk[i]);
      if (c == '\n') {
        ParseLine(line.Data(), line.Length());
        line.Clear();
      } else if (c != 0) {
        if (!line.Push(c)) {
          ASSERT_TEXT(false, "line buffer");
          return;
        }
      }
    }
  }
  // The last line needs no trailing newline to be parsed.
  ParseLine(line.Data(), line.Length());
}
