// The system's own printf-style engines. One template serves both: the
// narrow engine reads and writes char, the wide engine char16_t, and string
// arguments are of the engine's own character type.
//
// Directives: %[flags][width][.precision][h|l|L]conversion
//   flags      - + blank # 0, any number, any order
//   width      digits or '*' (an int; negative means left-justify)
//   precision  '.' then digits or '*' (an int; negative counts as 0)
//   qualifier  'l' reads a long for integer conversions; 'h', 'L' and none
//              read an int (nothing is truncated)
//   conversion s U c d i u o x X p n %; anything else is written as it
//              stands, preceded by '%', and consumes no argument.
// The arguments come from a va_list (formats of the program itself) or from
// a counted array of typed arguments (formats from data): there a directive
// whose argument is missing or of another kind is written as it stands and
// takes no argument, so a damaged text never reads what was not passed.
// Widths and the zero runs of number precisions are clamped to kMaxField, so
// a hostile format never makes a field of unbounded size (a string precision
// only ever shortens its text).
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <type_traits>

#include "ICStdUtil.h"

namespace {

constexpr i32 kMaxField = 4096;

template <typename C>
struct Digits;
template <>
struct Digits<char> {
  static constexpr const char* kLower = "0123456789abcdef";
  static constexpr const char* kUpper = "0123456789ABCDEF";
  static constexpr const char* kNull = "<NULL>";
};
template <>
struct Digits<char16_t> {
  static constexpr const char16_t* kLower = u"0123456789abcdef";
  static constexpr const char16_t* kUpper = u"0123456789ABCDEF";
  static constexpr const char16_t* kNull = u"<NULL>";
};

// Output into a buffer of `size` characters. Characters past the room are
// dropped; `count` is the number actually stored.
template <typename C>
struct Out {
  C* buf;
  std::size_t room;  // characters that may be stored before the terminator
  std::size_t count;

  void Put(C c) {
    if (count < room) buf[count++] = c;
  }
  void Repeat(C c, i32 n) {
    for (; n > 0 && count < room; --n) buf[count++] = c;
  }
  void Write(const C* s, i32 n) {
    for (i32 i = 0; i < n && count < room; ++i) buf[count++] = s[i];
  }
};

i32 ClampField(i32 v) { return v > kMaxField ? kMaxField : v; }

// Reads decimal digits, saturating well below overflow.
template <typename C>
i32 ReadNumber(const C*& p) {
  constexpr i32 kCap = 1 << 27;  // kCap * 10 + 9 still fits
  i32 v = 0;
  while (*p >= C('0') && *p <= C('9')) {
    v = v * 10 + static_cast<i32>(*p - C('0'));
    if (v > kCap) v = kCap;
    ++p;
  }
  return v;
}

template <typename C>
i32 TextLength(const C* s, i32 limit) {
  i32 n = 0;
  while ((limit < 0 || n < limit) && s[n] != 0) ++n;
  return n;
}

struct Directive {
  bool left = false;
  bool plus = false;
  bool blank = false;
  bool alt = false;
  bool zero = false;
  i32 width = -1;
  i32 precision = -1;
};

template <typename C>
void PutPadded(Out<C>& out, const Directive& dir, const C* s, i32 len) {
  const i32 pad = dir.width > len ? dir.width - len : 0;
  if (!dir.left) out.Repeat(C(' '), pad);
  out.Write(s, len);
  if (dir.left) out.Repeat(C(' '), pad);
}

// base 8, 10 or 16; magnitude already made non-negative, sign given apart.
template <typename C>
void PutNumber(Out<C>& out, Directive dir, u64 magnitude, bool negative, bool isSigned, u32 base, bool upper) {
  if (dir.left) dir.zero = false;
  const C fill = dir.zero ? C('0') : C(' ');
  i32 width = dir.width;

  C sign = 0;
  if (isSigned) {
    if (negative) {
      sign = C('-');
    } else if (dir.plus) {
      sign = C('+');
    } else if (dir.blank) {
      sign = C(' ');
    }
  }
  if (sign != 0) --width;
  const bool hexPrefix = dir.alt && base == 16;
  const bool octPrefix = dir.alt && base == 8;
  if (hexPrefix) width -= 2;
  if (octPrefix) width -= 1;

  const C* table = upper ? Digits<C>::kUpper : Digits<C>::kLower;
  C digits[24];
  i32 n = 0;
  do {
    digits[n++] = table[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);

  i32 precision = ClampField(dir.precision);
  if (precision < n) precision = n;
  width -= precision;

  if (!dir.zero && !dir.left) {
    out.Repeat(C(' '), width);
    width = 0;
  }
  if (sign != 0) out.Put(sign);
  if (octPrefix) out.Put(C('0'));
  if (hexPrefix) {
    out.Put(C('0'));
    out.Put(upper ? C('X') : C('x'));
  }
  if (!dir.left) {
    out.Repeat(fill, width);
    width = 0;
  }
  out.Repeat(C('0'), precision - n);
  while (n > 0) out.Put(digits[--n]);
  if (dir.left) out.Repeat(C(' '), width);
}

// Arguments of the program's own formats: taken from the va_list as the
// directive says, trusted like the C library's printf trusts them.
class VaArgs {
 public:
  explicit VaArgs(va_list args) { va_copy(m_args, args); }
  ~VaArgs() { va_end(m_args); }
  VaArgs(const VaArgs&) = delete;
  VaArgs& operator=(const VaArgs&) = delete;

  u32 Mark() const { return 0; }
  void Rewind(u32) {}
  bool Int(bool isLong, i64& v) {
    v = isLong ? static_cast<i64>(va_arg(m_args, long)) : static_cast<i64>(va_arg(m_args, int));
    return true;
  }
  bool UInt(bool isLong, u64& v) {
    v = isLong ? static_cast<u64>(va_arg(m_args, unsigned long)) : static_cast<u64>(va_arg(m_args, unsigned int));
    return true;
  }
  bool Pointer(u64& v) {
    v = static_cast<u64>(reinterpret_cast<std::uintptr_t>(va_arg(m_args, void*)));
    return true;
  }
  template <typename C>
  bool Text(const C*& s) {
    s = va_arg(m_args, const C*);
    return true;
  }
  bool Count(int*& target) {
    target = va_arg(m_args, int*);
    return true;
  }

 private:
  va_list m_args;
};

// Arguments of formats from data: only the given ones, each only for the
// conversions of its kind. A refused directive gives its arguments back
// (Rewind to the directive's Mark).
class ArrayArgs {
 public:
  ArrayArgs(const CPrintArg* args, u32 count) : m_args(args), m_count(args != nullptr ? count : 0), m_next(0) {}

  u32 Mark() const { return m_next; }
  void Rewind(u32 mark) { m_next = mark; }
  bool Int(bool isLong, i64& v) {
    const CPrintArg* a = Take(CPrintArg::KIND_INT, CPrintArg::KIND_UINT);
    if (a == nullptr) return false;
    const u64 raw = a->kind == CPrintArg::KIND_INT ? static_cast<u64>(a->i) : a->u;
    // Without 'l' the value is read as an int would be.
    v = isLong ? static_cast<i64>(raw) : static_cast<i64>(static_cast<i32>(static_cast<u32>(raw)));
    return true;
  }
  bool UInt(bool isLong, u64& v) {
    const CPrintArg* a = Take(CPrintArg::KIND_INT, CPrintArg::KIND_UINT);
    if (a == nullptr) return false;
    const u64 raw = a->kind == CPrintArg::KIND_INT ? static_cast<u64>(a->i) : a->u;
    v = isLong ? raw : static_cast<u64>(static_cast<u32>(raw));
    return true;
  }
  bool Pointer(u64& v) {
    const CPrintArg* a = Take(CPrintArg::KIND_POINTER, CPrintArg::KIND_POINTER);
    if (a == nullptr) return false;
    v = static_cast<u64>(reinterpret_cast<std::uintptr_t>(a->ptr));
    return true;
  }
  template <typename C>
  bool Text(const C*& s) {
    constexpr CPrintArg::Kind kind = std::is_same_v<C, char> ? CPrintArg::KIND_TEXT : CPrintArg::KIND_WTEXT;
    const CPrintArg* a = Take(kind, kind);
    if (a == nullptr) return false;
    if constexpr (std::is_same_v<C, char>) {
      s = a->text;
    } else {
      s = a->wtext;
    }
    return true;
  }
  bool Count(int*& target) {
    const CPrintArg* a = Take(CPrintArg::KIND_COUNT, CPrintArg::KIND_COUNT);
    if (a == nullptr) return false;
    target = a->count;
    return true;
  }

 private:
  const CPrintArg* Take(CPrintArg::Kind k1, CPrintArg::Kind k2) {
    if (m_next >= m_count) return nullptr;
    const CPrintArg* a = &m_args[m_next];
    if (a->kind != k1 && a->kind != k2) return nullptr;
    ++m_next;
    return a;
  }

  const CPrintArg* m_args;
  u32 m_count;
  u32 m_next;
};

template <typename C, typename Args>
i32 Format(C* buf, std::size_t size, const C* fmt, Args& args) {
  if (buf == nullptr || size == 0) return 0;
  Out<C> out{buf, size - 1, 0};
  if (fmt == nullptr) {
    buf[0] = 0;
    return 0;
  }

  const C* p = fmt;
  while (*p != 0) {
    if (*p != C('%')) {
      out.Put(*p++);
      continue;
    }
    // Where the directive starts, and the arguments before it, for a
    // directive whose arguments are refused.
    const C* const start = p;
    const u32 mark = args.Mark();
    bool refused = false;
    ++p;
    Directive dir;
    for (;; ++p) {
      if (*p == C('-')) {
        dir.left = true;
      } else if (*p == C('+')) {
        dir.plus = true;
      } else if (*p == C(' ')) {
        dir.blank = true;
      } else if (*p == C('#')) {
        dir.alt = true;
      } else if (*p == C('0')) {
        dir.zero = true;
      } else {
        break;
      }
    }
    if (*p == C('*')) {
      ++p;
      i64 wide = 0;
      refused = !args.Int(false, wide);
      const i32 w = static_cast<i32>(wide);
      if (w < 0) {
        dir.left = true;
        dir.width = w == INT_MIN ? kMaxField : ClampField(-w);
      } else {
        dir.width = ClampField(w);
      }
    } else if (*p >= C('0') && *p <= C('9')) {
      dir.width = ClampField(ReadNumber(p));
    }
    if (*p == C('.')) {
      ++p;
      if (*p == C('*')) {
        ++p;
        i64 wide = 0;
        if (!refused) refused = !args.Int(false, wide);
        const i32 v = static_cast<i32>(wide);
        dir.precision = v < 0 ? 0 : v;
      } else {
        dir.precision = ReadNumber(p);
      }
    }
    bool isLong = false;
    if (*p == C('h') || *p == C('l') || *p == C('L')) {
      isLong = *p == C('l');
      ++p;
    }

    const C conv = *p;
    if (conv == 0) {
      // A '%' at the very end: write it and stop.
      out.Put(C('%'));
      break;
    }
    ++p;
    if (refused) {
      args.Rewind(mark);
      out.Write(start, static_cast<i32>(p - start));
      continue;
    }
    switch (conv) {
      case C('s'):
      case C('U'): {
        const C* s = nullptr;
        if (!args.Text(s)) {
          refused = true;
          break;
        }
        if (s == nullptr) s = Digits<C>::kNull;
        PutPadded(out, dir, s, TextLength(s, dir.precision));
        break;
      }
      case C('c'): {
        i64 v = 0;
        if (!args.Int(false, v)) {
          refused = true;
          break;
        }
        const C ch = static_cast<C>(static_cast<unsigned char>(v));
        PutPadded(out, dir, &ch, 1);
        break;
      }
      case C('d'):
      case C('i'): {
        i64 v = 0;
        if (!args.Int(isLong, v)) {
          refused = true;
          break;
        }
        // Negation through unsigned arithmetic: the most negative value has
        // no positive twin.
        const u64 magnitude = v < 0 ? u64(0) - static_cast<u64>(v) : static_cast<u64>(v);
        PutNumber(out, dir, magnitude, v < 0, true, 10, false);
        break;
      }
      case C('u'):
      case C('o'):
      case C('x'):
      case C('X'): {
        u64 v = 0;
        if (!args.UInt(isLong, v)) {
          refused = true;
          break;
        }
        const u32 base = conv == C('u') ? 10 : conv == C('o') ? 8 : 16;
        PutNumber(out, dir, v, false, false, base, conv == C('X'));
        break;
      }
      case C('p'): {
        u64 v = 0;
        if (!args.Pointer(v)) {
          refused = true;
          break;
        }
        if (dir.width < 0) {
          dir.width = 8;
          dir.zero = true;
        }
        PutNumber(out, dir, v, false, false, 16, false);
        break;
      }
      case C('n'): {
        int* target = nullptr;
        if (!args.Count(target)) {
          refused = true;
          break;
        }
        if (target != nullptr) *target = out.count > INT_MAX ? INT_MAX : static_cast<int>(out.count);
        break;
      }
      case C('%'):
        out.Put(C('%'));
        break;
      default:
        out.Put(C('%'));
        out.Put(conv);
        break;
    }
    if (refused) {
      args.Rewind(mark);
      out.Write(start, static_cast<i32>(p - start));
    }
  }
  buf[out.count] = 0;
  return out.count > INT_MAX ? INT_MAX : static_cast<i32>(out.count);
}

// The unbounded forms: room for as many characters as memory could hold.
constexpr std::size_t kUnbounded = SIZE_MAX / 4;

template <typename C>
i32 FormatVa(C* buf, std::size_t size, const C* fmt, va_list args) {
  VaArgs source(args);
  return Format<C>(buf, size, fmt, source);
}

}  // namespace

i32 ICStdUtil::VSNPrintf(char* buf, std::size_t size, const char* fmt, va_list args) {
  return FormatVa<char>(buf, size, fmt, args);
}

i32 ICStdUtil::SNPrintf(char* buf, std::size_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const i32 n = FormatVa<char>(buf, size, fmt, args);
  va_end(args);
  return n;
}

i32 ICStdUtil::VSNWPrintf(char16_t* buf, std::size_t size, const char16_t* fmt, va_list args) {
  return FormatVa<char16_t>(buf, size, fmt, args);
}

i32 ICStdUtil::SNWPrintf(char16_t* buf, std::size_t size, const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const i32 n = FormatVa<char16_t>(buf, size, fmt, args);
  va_end(args);
  return n;
}

i32 ICStdUtil::VSPrintf(char* buf, const char* fmt, va_list args) { return FormatVa<char>(buf, kUnbounded, fmt, args); }

i32 ICStdUtil::SPrintf(char* buf, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const i32 n = FormatVa<char>(buf, kUnbounded, fmt, args);
  va_end(args);
  return n;
}

i32 ICStdUtil::VSWPrintf(char16_t* buf, const char16_t* fmt, va_list args) {
  return FormatVa<char16_t>(buf, kUnbounded, fmt, args);
}

i32 ICStdUtil::SWPrintf(char16_t* buf, const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const i32 n = FormatVa<char16_t>(buf, kUnbounded, fmt, args);
  va_end(args);
  return n;
}

i32 ICStdUtil::SNPrintfArgs(char* buf, std::size_t size, const char* fmt, const CPrintArg* args, u32 count) {
  ArrayArgs source(args, count);
  return Format<char>(buf, size, fmt, source);
}

i32 ICStdUtil::SNWPrintfArgs(char16_t* buf, std::size_t size, const char16_t* fmt, const CPrintArg* args,
                             u32 count) {
  ArrayArgs source(args, count);
  return Format<char16_t>(buf, size, fmt, source);
}
