#pragma once
// Fixed-width integer names used throughout the code base.
#include <cstddef>
#include <cstdint>

typedef std::uint8_t u8;
typedef std::uint16_t u16;
typedef std::uint32_t u32;
typedef std::uint64_t u64;
typedef std::int8_t i8;
typedef std::int16_t i16;
typedef std::int32_t i32;
typedef std::int64_t i64;

// A container slot that holds "a 32-bit item, usually a pointer". On a 64-bit
// host a pointer does not fit in 32 bits, so such slots are pointer-sized.
typedef std::uintptr_t uptr;

// Wide text is UTF-16 everywhere.
typedef char16_t wchar16;
