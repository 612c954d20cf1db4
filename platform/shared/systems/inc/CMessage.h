#pragma once
// A message: an event with up to eight typed arguments {type key, 0, value}.
// Messages live in the message pool (CMessagePool).
//
// The value slot is pointer-sized (uptr): arguments are 32-bit numbers in
// this system, but a slot can carry a pointer on a 64-bit host. Integral
// arguments of 32 bits or less are stored zero-extended from 32 bits, so a
// u32 value reads back unchanged whatever the signedness it was passed with.
#include <type_traits>

#include "CEvent.h"

constexpr u32 ClassId_CMessage = StringToKey("CMessage");
static_assert(ClassId_CMessage == 0x7B245719);
// Type key of an unsigned 32-bit argument, the only type in use.
constexpr u32 ParamType_uint32 = StringToKey("uint32");
static_assert(ParamType_uint32 == 0x013F9702);

struct CMessageParameter {
  u32 type;
  u32 reserved;  // always 0
  uptr value;
};

class CMessage : public CEvent {
 public:
  static constexpr i32 kMaxParameters = 8;

  // (sender, event id, target handle, n, then n triples type, 0, value):
  //   new CMessage(this, id, 0, 2, ParamType_uint32, 0, a, ParamType_uint32, 0, b)
  // n outside 0..8 or not matching the triples given is an assertion
  // failure; the triples given (at most 8) are kept.
  template <typename... W>
  CMessage(void* sender, u32 eventId, u32 target, i32 n, W... words) : CEvent(ClassId_CMessage, sender, eventId, target) {
    static_assert(sizeof...(W) % 3 == 0, "arguments come in triples {type, 0, value}");
    const uptr w[] = {ToWord(words)..., 0};
    SetParameters(n, w, static_cast<u32>(sizeof...(W)));
  }
  ~CMessage() override {}

  // Re-initialises the message as the constructor does.
  template <typename... W>
  void Set(void* sender, u32 eventId, u32 target, i32 n, W... words) {
    static_assert(sizeof...(W) % 3 == 0, "arguments come in triples {type, 0, value}");
    ResetEvent(sender, eventId, target);
    const uptr w[] = {ToWord(words)..., 0};
    SetParameters(n, w, static_cast<u32>(sizeof...(W)));
  }

  i32 GetParameterCount() const { return m_nOfParameters; }
  // The triple paramId; an index outside 0..count-1 is an assertion failure
  // and gives a zeroed triple. Never NULL.
  const CMessageParameter* GetParam(i32 paramId) const;

  // Storage for one message from the message pool (size at most
  // sizeof(CMessage)); NULL when the pool has none. Free gives storage back
  // without running a destructor.
  static void* Allocate(std::size_t size = sizeof(CMessage));
  static void Free(void* block);

  static void* operator new(std::size_t size) noexcept;
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void* block) noexcept;
  static void operator delete(void*, void*) noexcept {}

 private:
  template <typename T>
  static uptr ToWord(T v) {
    if constexpr (std::is_null_pointer_v<T>) {
      return 0;
    } else if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<uptr>(v);
    } else if constexpr (std::is_enum_v<T>) {
      return ToWord(static_cast<std::underlying_type_t<T>>(v));
    } else {
      static_assert(std::is_integral_v<T>, "message arguments are integers or pointers");
      if constexpr (sizeof(T) <= sizeof(u32)) {
        return static_cast<uptr>(static_cast<u32>(v));
      } else {
        return static_cast<uptr>(v);
      }
    }
  }
  void SetParameters(i32 n, const uptr* words, u32 wordCount);

  i32 m_nOfParameters = 0;
  CMessageParameter m_params[kMaxParameters];
};
