#pragma once
// The game's properties table: the records of properties.dat and the
// device.conf lines that are none of that file's own switches ("Vex-*" game
// properties). A singleton of the application's singleton table; the first
// value given for a key stays.
#include "CProperties.h"
#include "CSingleton.h"
#include "CStringToKey.h"
#include "SvTypes.h"

class CInputStream;

constexpr u32 ClassId_CAppProperties = StringToKey("CAppProperties");
static_assert(ClassId_CAppProperties == 0x8C535A57);

class CAppProperties : public CSingleton {
 public:
  CAppProperties();
  ~CAppProperties() override;

  // The table of the singleton table, created on first use; NULL when there
  // is no singleton table or no memory.
  static CAppProperties* GetInstance();

  // Reads properties.dat text from the stream (CProperties::Load): key=value
  // (or key: value where no '=' stands), '#' and '!' comment lines, keys and
  // values trimmed, empty keys or values not stored.
  void Load(CInputStream* stream) { m_table.Load(stream); }
  // False for an empty key or value and for a key already present.
  bool Add(const char* key, const char* value) { return m_table.Add(key, value); }
  bool Has(const char* key) const { return m_table.Has(key); }
  // The value, NULL when absent.
  const char* GetString(const char* key) const { return m_table.GetString(key); }
  // The decimal value, 0 when absent.
  i32 GetInt(const char* key) const { return m_table.GetInt(key); }
  // True only for the value "true" in any letter case.
  bool GetBool(const char* key) const { return m_table.GetBool(key); }
  i32 GetCount() const { return m_table.GetCount(); }

 private:
  CProperties m_table;
};
