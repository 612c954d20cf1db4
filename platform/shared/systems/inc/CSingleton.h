#pragma once
// Base of the service singletons. A singleton enters the application's
// singleton table under its key when constructed and leaves it when
// destroyed; getters look the key up and create the object on first use.
#include <new>

#include "CClass.h"
#include "SvTypes.h"

class CSingleton : public CClass {
 public:
  // Asserts that the table exists and the key is absent, takes the key as its
  // class id and inserts itself.
  explicit CSingleton(u32 key);
  virtual ~CSingleton();

  // The object under the key, or NULL (also when there is no table).
  static CSingleton* Find(u32 key);

  CSingleton(const CSingleton&) = delete;
  CSingleton& operator=(const CSingleton&) = delete;

 private:
  bool m_inserted = false;
};

// Typed lookup-or-create used by the getters: T derives from CSingleton and
// has a default constructor that passes its key.
template <typename T>
T* GetOrCreateSingleton(u32 key) {
  if (CSingleton* s = CSingleton::Find(key)) return static_cast<T*>(s);
  return new (std::nothrow) T();
}
