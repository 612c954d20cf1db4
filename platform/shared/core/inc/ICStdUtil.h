#pragma once
// The static helper collection: thin, NULL-tolerant wrappers over the C
// runtime's string and memory functions, the bounded copies, and the system's
// own printf-style engines (narrow and wide).
//
// Wide text is UTF-16 (char16_t). Narrow <-> wide conversion is plain
// Latin-1: widening takes each byte as the character 0..255, narrowing keeps
// characters 0..255 and turns every other one into '?'.
#include <cstdarg>
#include <cstddef>

#include "SvTypes.h"

#if defined(__GNUC__)
#define SV_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define SV_PRINTF_FORMAT(fmtIndex, firstArg)
#endif

// One argument of a format text that is not part of the program (a text
// from the archive, say): the print engine takes only the arguments it was
// given, and each only for the conversions of its kind (see SNPrintfArgs).
struct CPrintArg {
  enum Kind : u8 {
    KIND_INT,      // d i c o u x X and '*': a signed integer
    KIND_UINT,     // the same, unsigned
    KIND_POINTER,  // p
    KIND_TEXT,     // s U of the narrow engine (NULL prints "<NULL>")
    KIND_WTEXT,    // s U of the wide engine
    KIND_COUNT,    // n: where the count of characters written is stored
  };

  CPrintArg(int v) : kind(KIND_INT), i(v) {}
  CPrintArg(long v) : kind(KIND_INT), i(v) {}
  CPrintArg(long long v) : kind(KIND_INT), i(v) {}
  CPrintArg(unsigned v) : kind(KIND_UINT), u(v) {}
  CPrintArg(unsigned long v) : kind(KIND_UINT), u(v) {}
  CPrintArg(unsigned long long v) : kind(KIND_UINT), u(v) {}
  CPrintArg(const void* p) : kind(KIND_POINTER), ptr(p) {}
  CPrintArg(const char* s) : kind(KIND_TEXT), text(s) {}
  CPrintArg(const char16_t* s) : kind(KIND_WTEXT), wtext(s) {}
  CPrintArg(int* n) : kind(KIND_COUNT), count(n) {}

  Kind kind;
  union {
    i64 i;
    u64 u;
    const void* ptr;
    const char* text;
    const char16_t* wtext;
    int* count;
  };
};

class ICStdUtil {
 public:
  // Lengths in characters; a NULL text has length 0.
  static i32 WcsLen(const char16_t* text);
  static i32 StrLen(const char* text);

  // Copies and concatenations return dst; a NULL src counts as "".
  static char16_t* WcsCpy(char16_t* dst, const char16_t* src);
  static char* StrCpy(char* dst, const char* src);
  static char16_t* WcsCat(char16_t* dst, const char16_t* src);
  static char* StrCat(char* dst, const char* src);

  static void* MemCpy(void* dst, const void* src, std::size_t n);
  static void* MemSet(void* dst, i32 byte, std::size_t n);
  static void* MemMove(void* dst, const void* src, std::size_t n);

  // Byte-wise comparisons (<0, 0, >0); StrICmp folds ASCII letters. NULL
  // counts as "".
  static i32 StrCmp(const char* a, const char* b);
  static i32 StrICmp(const char* a, const char* b);

  // Leading white space, optional sign, decimal digits; 0 when there are
  // none. Values beyond the i32 range are clamped to it.
  static i32 Atoi(const char* text);

  // The last occurrence of ch (ch 0 finds the terminator); NULL when none.
  static const char16_t* WcsRChr(const char16_t* text, char16_t ch);
  static char16_t* WcsRChr(char16_t* text, char16_t ch);

  // Lower-cases ASCII and Latin-1 capitals in place; returns text.
  static char16_t* WcsLwr(char16_t* text);

  // Whole-text conversions, terminator included; the caller's buffer holds
  // StrLen(src) + 1 (resp. WcsLen(src) + 1) characters. Return dst.
  static char16_t* StrToWcs(char16_t* dst, const char* src);
  static char* WcsToStr(char* dst, const char16_t* src);

  // Bounded copies into a buffer of n characters: at most n - 1 characters
  // survive, the rest of the buffer is filled with NULs, and the result is
  // the length of the copied text. n <= 0 writes nothing and gives 0.
  static i32 WcsNCpy(char16_t* dst, const char16_t* src, i32 n);
  static i32 StrNCpy(char* dst, const char* src, i32 n);
  static i32 WcsToStrNCpy(char* dst, const char16_t* src, i32 n);

  // Formatted print. The bounded forms never write more than size characters
  // (terminator included), always terminate the output when size > 0 and
  // return the number of characters stored before the terminator. The
  // unbounded forms trust the caller's buffer to be large enough.
  static i32 VSNPrintf(char* buf, std::size_t size, const char* fmt, va_list args);
  static i32 SNPrintf(char* buf, std::size_t size, const char* fmt, ...) SV_PRINTF_FORMAT(3, 4);
  static i32 VSNWPrintf(char16_t* buf, std::size_t size, const char16_t* fmt, va_list args);
  static i32 SNWPrintf(char16_t* buf, std::size_t size, const char16_t* fmt, ...);

  // The bounded forms for format texts that do not come from the program:
  // the arguments are the count given, each with its kind. A directive whose
  // argument is missing or of another kind (a '*' width or precision
  // included) is written as it stands in the format and reads nothing.
  static i32 SNPrintfArgs(char* buf, std::size_t size, const char* fmt, const CPrintArg* args, u32 count);
  static i32 SNWPrintfArgs(char16_t* buf, std::size_t size, const char16_t* fmt, const CPrintArg* args, u32 count);

  static i32 VSPrintf(char* buf, const char* fmt, va_list args);
  static i32 SPrintf(char* buf, const char* fmt, ...) SV_PRINTF_FORMAT(2, 3);
  static i32 VSWPrintf(char16_t* buf, const char16_t* fmt, va_list args);
  static i32 SWPrintf(char16_t* buf, const char16_t* fmt, ...);

  static i32 Max(i32 a, i32 b) { return a > b ? a : b; }
  static i32 Min(i32 a, i32 b) { return a < b ? a : b; }
};

// Gives back a heap block taken with the C runtime's malloc (NULL is allowed).
void FreeMemory(void* p);
