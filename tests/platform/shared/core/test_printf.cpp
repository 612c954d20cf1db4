// The narrow and wide print engines run the same directive table; the wide
// output is narrowed back for the comparison.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "ICStdUtil.h"

namespace {

std::u16string Widen(const char* s) {
  std::u16string w;
  // Casting through unsigned char keeps bytes above 0x7F from sign-extending into the wide
  // character.
  for (; *s != 0; ++s) w.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
  return w;
}

std::string NarrowBack(const char16_t* s, i32 n) {
  std::string out;
  for (i32 i = 0; i < n; ++i) {
    // A widened format and narrow arguments can only produce characters up to 0xFF, so anything
    // larger is flagged.
    EXPECT_LE(s[i], 0xFF) << "unexpected wide character at " << i;
    out.push_back(static_cast<char>(s[i]));
  }
  return out;
}

// One engine behind a common face: formats into a roomy buffer, checks that
// the result counts the characters before the terminator, and hands back the
// text. S() gives a string argument of the engine's character type.
class Engine {
 public:
  virtual ~Engine() = default;
  // Fmt is variadic and forwards its va_list to the engine under test, so one case lambda drives
  // both engines.
  virtual std::string Fmt(const char* fmt, ...) = 0;
  // The untyped pointer lets a case pass a text argument of whichever width the engine expects.
  virtual const void* S(const char* text) = 0;
  virtual const char* Name() const = 0;
};

class NarrowEngine : public Engine {
 public:
  std::string Fmt(const char* fmt, ...) override {
    char buf[8192];
    va_list args;
    va_start(args, fmt);
    const i32 n = ICStdUtil::VSNPrintf(buf, sizeof buf, fmt, args);
    va_end(args);
    // The return value must equal the length up to the terminator, so the count never includes it.
    EXPECT_EQ(static_cast<size_t>(n), std::char_traits<char>::length(buf));
    return std::string(buf, static_cast<size_t>(n));
  }
  const void* S(const char* text) override { return text; }
  const char* Name() const override { return "narrow"; }
};

class WideEngine : public Engine {
 public:
  std::string Fmt(const char* fmt, ...) override {
    const std::u16string wfmt = Widen(fmt);
    char16_t buf[8192];
    va_list args;
    va_start(args, fmt);
    // The size is in characters rather than bytes, hence the division.
    const i32 n = ICStdUtil::VSNWPrintf(buf, sizeof buf / sizeof buf[0], wfmt.c_str(), args);
    va_end(args);
    EXPECT_EQ(static_cast<size_t>(n), std::char_traits<char16_t>::length(buf));
    return NarrowBack(buf, n);
  }
  const void* S(const char* text) override {
    if (text == nullptr) return nullptr;
    // std::deque keeps existing elements in place when new ones are pushed at the back, so
    // pointers handed out by earlier S calls in the same expression stay valid.
    m_keep.push_back(Widen(text));
    return m_keep.back().c_str();
  }
  const char* Name() const override { return "wide"; }

 private:
  std::deque<std::u16string> m_keep;
};

struct Case {
  const char* what;
  std::string (*run)(Engine& e);
  std::string expected;
};

// Some wider cases: %c keeps only the low byte, so 0x143 prints as 'C'. An unknown directive such
// as %5y prints as %y and takes no argument. A negative '*' width left-justifies, while a negative
// '*' precision is ignored. Widths and precisions are capped, giving at most 4096 padded
// characters.
const Case kCases[] = {
    {"%5d", [](Engine& e) { return e.Fmt("%5d", 42); }, "   42"},
    {"%-5d|", [](Engine& e) { return e.Fmt("%-5d|", 42); }, "42   |"},
    {"%05d", [](Engine& e) { return e.Fmt("%05d", -42); }, "-0042"},
    {"%+d", [](Engine& e) { return e.Fmt("%+d %+d", 7, -7); }, "+7 -7"},
    {"blank flag", [](Engine& e) { return e.Fmt("% d|% d|%+ d", 7, -7, 7); }, " 7|-7|+7"},
    {"%d extremes", [](Engine& e) { return e.Fmt("%d %i %u", INT_MIN, INT_MAX, 0xFFFFFFFFu); },
     "-2147483648 2147483647 4294967295"},
    {"%x %X %#x", [](Engine& e) { return e.Fmt("%x %X %#x %#X", 255, 255, 255, 255); }, "ff FF 0xff 0XFF"},
    {"%#x zero", [](Engine& e) { return e.Fmt("%#x|%#6x|%#06x", 0, 26, 26); }, "0x0|  0x1a|0x001a"},
    {"%o %#o", [](Engine& e) { return e.Fmt("%o %#o %#o", 8, 8, 0); }, "10 010 00"},
    {"%p", [](Engine& e) { return e.Fmt("%p", reinterpret_cast<void*>(uintptr_t{0x1234})); }, "00001234"},
    {"%p 64-bit", [](Engine& e) { return e.Fmt("%p", reinterpret_cast<void*>(uintptr_t{0x123456789abcULL})); },
     "123456789abc"},
    {"%p width", [](Engine& e) { return e.Fmt("%6p|%-6p|", reinterpret_cast<void*>(uintptr_t{0xab}),
                                              reinterpret_cast<void*>(uintptr_t{0xab})); },
     "    ab|ab    |"},
    {"%08.3d", [](Engine& e) { return e.Fmt("%08.3d", 5); }, "00000005"},
    {"precision", [](Engine& e) { return e.Fmt("%.3d|%8.3d|%-8.3d|%.0d", 5, 5, -5, 0); }, "005|     005|-005    |0"},
    {"%.2s", [](Engine& e) { return e.Fmt("%.2s", e.S("abc")); }, "ab"},
    {"%s padding", [](Engine& e) { return e.Fmt("%5s|%-5s|%U", e.S("abc"), e.S("abc"), e.S("xy")); },
     "  abc|abc  |xy"},
    {"%s NULL", [](Engine& e) { return e.Fmt("%s|%8s", e.S(nullptr), e.S(nullptr)); }, "<NULL>|  <NULL>"},
    {"%hd", [](Engine& e) { return e.Fmt("%hd", 0x12345); }, "74565"},
    {"%ld", [](Engine& e) { return e.Fmt("%ld %ld", 0x123456789L, LONG_MIN); }, "4886718345 -9223372036854775808"},
    {"%lx %lu", [](Engine& e) { return e.Fmt("%lx %lu %Ld", -1L, 10000000000UL, 5); },
     "ffffffffffffffff 10000000000 5"},
    {"%q", [](Engine& e) { return e.Fmt("%q%d", 7); }, "%q7"},
    {"unknown keeps its argument", [](Engine& e) { return e.Fmt("%5y%s", e.S("z")); }, "%yz"},
    {"%%", [](Engine& e) { return e.Fmt("100%%|%5%|"); }, "100%|%|"},
    {"lone %", [](Engine& e) { return e.Fmt("%i%", 50); }, "50%"},
    {"% after flags", [](Engine& e) { return e.Fmt("ab%-08"); }, "ab%"},
    {"%n", [](Engine& e) {
       int n1 = -1, n2 = -1;
       // %n stores the count written so far: 2 after "ab" and 5 after "abcde".
       std::string s = e.Fmt("ab%ncde%n!", &n1, &n2);
       return s + "|" + std::to_string(n1) + "," + std::to_string(n2);
     },
     "abcde!|2,5"},
    {"%c", [](Engine& e) { return e.Fmt("%c|%3c|%-3c|", 'A', 'B', 0x143); }, "A|  B|C  |"},
    {"* width", [](Engine& e) { return e.Fmt("%*d|%*d|", 5, 42, -5, 42); }, "   42|42   |"},
    {"* precision", [](Engine& e) { return e.Fmt("%.*s|%.*d|%*.*d", 2, e.S("abc"), -3, 7, 6, 3, 7); },
     "ab|7|   007"},
    {"huge * width clamps", [](Engine& e) { return std::to_string(e.Fmt("%*d", INT_MAX, 1).size()); }, "4096"},
    {"huge * width INT_MIN clamps", [](Engine& e) {
       // INT_MIN left-justifies and is capped, so the '1' comes first and 4096 characters plus '|'
       // give 4097.
       const std::string s = e.Fmt("%*d|", INT_MIN, 1);
       return std::to_string(s.size()) + s.substr(0, 1);
     },
     "40971"},
    {"huge written width clamps", [](Engine& e) { return std::to_string(e.Fmt("%99999999999d", 1).size()); }, "4096"},
    {"huge precision clamps", [](Engine& e) { return std::to_string(e.Fmt("%.99999999999d", 1).size()); }, "4096"},
};

TEST(Printf, DirectiveTableNarrowAndWide) {
  NarrowEngine narrow;
  WideEngine wide;
  Engine* engines[] = {&narrow, &wide};
  for (Engine* e : engines) {
    // Each case runs on both engines, and a failure names the engine and the case.
    for (const Case& c : kCases) EXPECT_EQ(c.run(*e), c.expected) << e->Name() << " engine, case " << c.what;
  }
}

TEST(Printf, VariadicFormsMatchAndCountWithoutTerminator) {
  char buf[64];
  // The result, 5, counts "1.2.3" without its terminator.
  EXPECT_EQ(ICStdUtil::SPrintf(buf, "%u.%u.%u", 1u, 2u, 3u), 5);
  EXPECT_STREQ(buf, "1.2.3");
  EXPECT_EQ(ICStdUtil::SNPrintf(buf, sizeof buf, "0x%8.8x", 0xBEEFu), 10);
  EXPECT_STREQ(buf, "0x0000beef");
  char16_t wbuf[64];
  EXPECT_EQ(ICStdUtil::SWPrintf(wbuf, u"%i%s", 12, u"ab"), 4);
  EXPECT_EQ(std::u16string(wbuf), u"12ab");
  // The NULL text prints as the six characters "<NULL>", and %c of 0x141 keeps the low byte 0x41,
  // so 6 + 1 + 1 = 8.
  EXPECT_EQ(ICStdUtil::SNWPrintf(wbuf, 64, u"%s|%c", nullptr, 0x141), 8);
  EXPECT_EQ(std::u16string(wbuf), u"<NULL>|A");
}

TEST(Printf, NullFormatGivesEmptyText) {
  char buf[4] = {'x', 'x', 'x', 'x'};
  const char* none = nullptr;
  // A NULL format writes just a terminator and returns 0.
  EXPECT_EQ(ICStdUtil::SNPrintf(buf, sizeof buf, none, 1), 0);
  EXPECT_EQ(buf[0], '\0');
}

// A buffer with guard bytes on both sides: for every size 0..N the bounded
// forms write exactly min(size - 1, full length) characters plus the
// terminator and nothing outside [0, size).
template <typename C, typename F>
void CheckBounded(const std::basic_string<C>& full, F format) {
  // The guard value fills the buffer and both margins, so any stray write shows up.
  constexpr C kGuard = static_cast<C>(0x5A);
  // Sizes run three past the full length, so sizes that truncate and sizes that fit are both
  // checked.
  const size_t n = full.size() + 3;
  for (size_t size = 0; size <= n; ++size) {
    // Eight guard elements sit before the window and at least eight after it.
    std::vector<C> mem(size + 16, kGuard);
    C* buf = mem.data() + 8;
    const i32 got = format(buf, size);
    // Size 0 stores nothing, not even a terminator. Size 5, for example, stores four characters
    // and then the terminator.
    const size_t expectLen = size == 0 ? 0 : std::min(size - 1, full.size());
    ASSERT_EQ(static_cast<size_t>(got), expectLen) << "size " << size;
    for (size_t i = 0; i < 8; ++i) ASSERT_EQ(mem[i], kGuard) << "front guard, size " << size;
    for (size_t i = 8 + size; i < mem.size(); ++i) ASSERT_EQ(mem[i], kGuard) << "back guard, size " << size;
    if (size > 0) {
      ASSERT_EQ(std::basic_string<C>(buf, expectLen), full.substr(0, expectLen)) << "size " << size;
      ASSERT_EQ(buf[expectLen], C(0)) << "size " << size;
    }
  }
}

TEST(Printf, BoundedOutputNeverOverruns) {
  // The trailing lone % prints as itself, %5% prints a single % with no padding, and %p of 0xabc
  // pads to eight hex digits.
  const char* fmt = "[%-6s|%08.3d|%#x|%c|%5%|%s|%p]%";
  const std::string full = "[ab    |-0000012|0xbeef|Q|%|<NULL>|00000abc]%";
  // The engine prints "<NULL>" for a NULL string; hide the NULL from the
  // compiler's own format checker, which would reject it.
  const char* volatile nullText = nullptr;
  CheckBounded<char>(full, [&](char* buf, size_t size) {
    return ICStdUtil::SNPrintf(buf, size, fmt, "ab", -12, 0xBEEF, 'Q', nullText,
                               reinterpret_cast<void*>(uintptr_t{0xabc}));
  });
  const std::u16string wfmt = Widen(fmt);
  CheckBounded<char16_t>(Widen(full.c_str()), [&](char16_t* buf, size_t size) {
    // The wide run passes a wide "ab" and a typed NULL wide text, so both engines see the same
    // argument kinds.
    return ICStdUtil::SNWPrintf(buf, size, wfmt.c_str(), u"ab", -12, 0xBEEF, 'Q', static_cast<const char16_t*>(nullptr),
                                reinterpret_cast<void*>(uintptr_t{0xabc}));
  });
}

TEST(Printf, TruncatedOutputStillStoresCountThroughN) {
  char buf[4];
  int n = -1;
  // Only three of the six characters fit, and %n receives the stored count, not 6.
  EXPECT_EQ(ICStdUtil::SNPrintf(buf, sizeof buf, "abcdef%n", &n), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(n, 3);  // characters actually stored, like the result
}

TEST(Printf, HugeWidthIntoSmallBufferIsSafe) {
  char buf[16];
  // A width of INT_MAX right-justifies, so the buffer fills with 15 spaces before the "x" could
  // appear.
  EXPECT_EQ(ICStdUtil::SNPrintf(buf, sizeof buf, "%*s", INT_MAX, "x"), 15);
  EXPECT_EQ(std::string(buf), std::string(15, ' '));
}

// Formats that come from data: the counted forms take only the arguments
// given, each only for conversions of its kind; a directive they cannot feed
// is written as it stands and takes nothing. Both engines run the table.
TEST(Printf, CountedArgumentsNeverReadWhatWasNotPassed) {
  const char* text = "abc";
  const char16_t* wtext = u"abc";
  int stored = -1;
  struct Case {
    const char* fmt;
    // CPrintArg is built implicitly from integers, texts and int pointers, each tagged with its
    // kind.
    std::vector<CPrintArg> args;
    const char* expected;
  };
  // Text arguments are listed narrow; the wide run swaps in the wide twin.
  const Case cases[] = {
      {"%d|%5u|%-4x|%c", {42, 7u, 255, 'Q'}, "42|    7|ff  |Q"},
      {"%s=%d", {text, -3}, "abc=-3"},
      {"%d %d %s", {1}, "1 %d %s"},                      // missing arguments
      {"%s: %d", {5}, "%s: 5"},                         // wrong kind: left for the next directive
      {"%p|%d", {42}, "%p|42"},                         // an integer is not a pointer
      {"%5.2s|%%|%q", {text}, "   ab|%|%q"},
      {"%*d|%.*d", {4, 1}, "   1|%.*d"},              // '*' needs its own argument
      {"%*d|", {text, 9}, "%*d|"},                      // a refused '*' gives its argument back
      {"%ld %d %lu", {0x123456789LL, 0x123456789LL, 10000000000ULL}, "4886718345 591751049 10000000000"},
      {"%hd|%u", {0x12345, -1}, "74565|4294967295"},
      {"ab%ncd", {&stored}, "abcd"},
      {"ab%ncd", {7}, "ab%ncd"},                        // %n stores only through a count argument
      {"%s%", {text}, "abc%"},
      {"%#08x|%+d|% d", {0xBEEF, 3, 4}, "0x00beef|+3| 4"},
  };
  // Integer width follows the argument: %ld of 0x123456789 prints all of it, but %d keeps the low
  // 32 bits, 0x23456789 or 591751049. %hd still prints 0x12345 as 74565.
  for (const Case& c : cases) {
    stored = -1;
    char buf[128];
    const i32 n = ICStdUtil::SNPrintfArgs(buf, sizeof buf, c.fmt, c.args.data(), static_cast<u32>(c.args.size()));
    EXPECT_EQ(std::string(buf), c.expected) << "narrow " << c.fmt;
    // The result counts only the characters stored, so it must match the expected text's length.
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(c.expected)) << "narrow " << c.fmt;

    std::vector<CPrintArg> wargs = c.args;
    for (CPrintArg& a : wargs) {
      // Only text arguments are swapped for the wide text; numbers and count pointers carry over
      // unchanged.
      if (a.kind == CPrintArg::KIND_TEXT) a = CPrintArg(wtext);
    }
    const std::u16string wfmt = Widen(c.fmt);
    char16_t wbuf[128];
    const i32 wn = ICStdUtil::SNWPrintfArgs(wbuf, 128, wfmt.c_str(), wargs.data(), static_cast<u32>(wargs.size()));
    EXPECT_EQ(NarrowBack(wbuf, wn), c.expected) << "wide " << c.fmt;
  }
  stored = -1;
  char buf[16];
  // An int pointer becomes a count argument, so %n stores 3 after "abc".
  const CPrintArg count[] = {&stored};
  ICStdUtil::SNPrintfArgs(buf, sizeof buf, "abc%n", count, 1);
  EXPECT_EQ(stored, 3);

  // A text of the other width is the wrong kind; NULL texts and arrays.
  const CPrintArg wide[] = {wtext};
  // A wide text is the wrong kind for narrow %s, so "[%s]" is printed as it stands and the result
  // is 4.
  EXPECT_EQ(ICStdUtil::SNPrintfArgs(buf, sizeof buf, "[%s]", wide, 1), 4);
  EXPECT_STREQ(buf, "[%s]");
  const CPrintArg nullText[] = {static_cast<const char*>(nullptr)};
  ICStdUtil::SNPrintfArgs(buf, sizeof buf, "%s", nullText, 1);
  EXPECT_STREQ(buf, "<NULL>");
  // A NULL array feeds no directive, whatever count is given, so the format prints as written.
  EXPECT_EQ(ICStdUtil::SNPrintfArgs(buf, sizeof buf, "%d%d", nullptr, 5), 4);
  EXPECT_STREQ(buf, "%d%d");
}

TEST(Printf, CountedFormsAreBoundedToo) {
  const std::string full = "[7|abcdef|%s]";
  // Only two arguments are given, so the third %s stays literal even in truncated output.
  const CPrintArg args[] = {7, "abcdef"};
  CheckBounded<char>(full, [&](char* buf, size_t size) {
    return ICStdUtil::SNPrintfArgs(buf, size, "[%d|%s|%s]", args, 2);
  });
}

}  // namespace
