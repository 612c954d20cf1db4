#pragma once
// A bounded stack of plain values: a fixed-capacity array whose top entry is
// the current value of something. Push saves the current value (the new top
// starts as a copy of it), Pop brings the saved one back. The base entry,
// made by Init, is never popped; its contents are whatever the allocation
// left, so the owner sets it through Top right after Init.
//
// A failed precondition is reported as an assertion and the operation is
// refused: nothing outside the array is ever touched. Top then gives null.
//
// Caller's thread; no locking.
#include <cstring>
#include <new>
#include <type_traits>

#include "Debug.h"
#include "SvTypes.h"

template <typename T>
class TCStack {
  static_assert(std::is_trivially_copyable_v<T>, "stack entries are copied bytewise");

 public:
  TCStack() : m_ele(nullptr), m_depth(0), m_ptr(0) {}
  ~TCStack() { Free(); }
  TCStack(const TCStack&) = delete;
  TCStack& operator=(const TCStack&) = delete;

  // Allocates depth entries and makes the first one the (only) entry. A stack
  // that held entries frees them first. A depth of 0, a byte size beyond 32
  // bits or a failed allocation is the assertion "m_ele" and leaves the stack
  // empty (false).
  bool Init(u32 depth) {
    Free();
    const u64 bytes = static_cast<u64>(depth) * sizeof(T);
    T* ele = nullptr;
    if (depth != 0 && bytes <= 0xFFFFFFFFull) ele = new (std::nothrow) T[depth];
    ASSERT_TEXT(ele != nullptr, "m_ele");
    if (ele == nullptr) return false;
    m_ele = ele;
    m_depth = depth;
    m_ptr = 1;
    return true;
  }

  // The top entry, through which the current value is read or written. Null
  // (assertion "m_ptr > 0") when the stack holds no entry.
  T* Top() {
    const bool ok = m_ele != nullptr && m_ptr > 0 && m_ptr <= m_depth;
    ASSERT_TEXT(ok, "m_ptr > 0");
    if (!ok) return nullptr;
    return &m_ele[m_ptr - 1];
  }

  // Copies the top entry into the next element, which becomes the top.
  // Refused (false) when the stack is empty or full.
  bool Push() {
    const bool ok = m_ele != nullptr && m_ptr > 0 && m_ptr < m_depth;
    ASSERT_TEXT(ok, "( m_ptr > 0 ) && ( m_ptr < m_depth )");
    if (!ok) return false;
    std::memcpy(static_cast<void*>(&m_ele[m_ptr]), static_cast<const void*>(&m_ele[m_ptr - 1]), sizeof(T));
    ++m_ptr;
    return true;
  }

  // Drops the top entry. Refused (false) for the base entry.
  bool Pop() {
    const bool ok = m_ptr > 1 && m_ptr <= m_depth;
    ASSERT_TEXT(ok, "m_ptr > 1");
    if (!ok) return false;
    --m_ptr;
    return true;
  }

  // Deletes the array; all three fields 0.
  void Free() {
    delete[] m_ele;
    m_ele = nullptr;
    m_depth = 0;
    m_ptr = 0;
  }

  T* m_ele;       // owned; null before Init and after Free
  u32 m_depth;    // capacity in entries
  u32 m_ptr;      // entries in use; the top is m_ele[m_ptr - 1]
};
