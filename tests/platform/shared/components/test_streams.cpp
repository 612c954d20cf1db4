/*
 * Checks the stream classes. CInputStream and COutputStream are used both as bare bases and as
 * windows limited to a byte count over another stream. The array streams work over caller buffers,
 * and CZipInputStream inflates zlib data read from a source stream. CResourceKeyList, CBinary,
 * CStrWChar and CStrChar load themselves from any input stream. Typed values are little-endian
 * unless SetByteSwap(true) is set, and a failure is sticky until Open or Close. A failed read
 * zero-fills its destination. A window moves its parent along with it and takes over the parent's
 * failures. Compress and SampleData build real zlib input for the zip tests.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "CArrayInputStream.h"
#include "CArrayOutputStream.h"
#include "CBinary.h"
#include "CInputStream.h"
#include "COutputStream.h"
#include "CResourceKeyList.h"
#include "CStrChar.h"
#include "CStrWChar.h"
#include "CZipInputStream.h"
#include "Debug.h"

namespace {

class StreamTest : public ::testing::Test {
 protected:
  // Resetting before and after each test keeps assertions from one test out of another's counts.
  void SetUp() override { AssertReset(); }
  void TearDown() override { AssertReset(); }
};

std::vector<u8> Compress(const std::vector<u8>& plain, int level = 6) {
  // compressBound gives the worst-case output size. compress2 then overwrites size with the bytes
  // actually written, and resize trims the buffer to that.
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::vector<u8> out(size);
  EXPECT_EQ(compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), level), Z_OK);
  out.resize(size);
  return out;
}

// Text-like data that compresses but is not trivially repetitive.
std::vector<u8> SampleData(size_t n) {
  // A fixed seed makes the generator give the same bytes on every run. The index (x >> 16) % 52
  // stays inside the 52 visible characters of the literal and never reaches its terminating NUL.
  std::vector<u8> v(n);
  u32 x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = static_cast<u8>("the quick brown fox jumps over a lazy dog 0123456789"[(x >> 16) % 52]);
  }
  return v;
}

// ---- byte order and typed reads --------------------------------------------

TEST_F(StreamTest, TypedReadsFollowTheByteOrderFlag) {
  struct Case {
    std::vector<u8> bytes;
    bool bigEndian;
    // kind selects which typed read is called, from 8-bit up to 64-bit, unsigned and signed.
    int kind;  // 0 u8, 1 i8, 2 u16, 3 i16, 4 u32, 5 i32, 6 u64, 7 i64
    i64 expected;
  };
  // Each byte vector is exactly as long as its type. With the flag true, bytes are taken most
  // significant first: FF FE read as i16 gives 0xFFFE, which is -2. With the flag false, the same
  // bytes give 0xFEFF.
  const Case cases[] = {
      {{0x12, 0x34, 0x56, 0x78}, true, 4, 0x12345678},
      {{0x12, 0x34, 0x56, 0x78}, false, 4, 0x78563412},
      {{0xFF, 0xFE}, true, 3, -2},
      {{0xFF, 0xFE}, false, 3, static_cast<i16>(0xFEFF)},
      {{0xFF, 0xFE}, true, 2, 0xFFFE},
      {{0x34, 0x12}, false, 2, 0x1234},
      {{0xFF}, true, 1, -1},
      {{0xFF}, false, 0, 0xFF},
      {{0x80, 0, 0, 0}, true, 5, INT32_MIN},
      {{0xFE, 0xFF, 0xFF, 0xFF}, false, 5, -2},
      {{1, 2, 3, 4, 5, 6, 7, 8}, true, 6, 0x0102030405060708},
      {{1, 2, 3, 4, 5, 6, 7, 8}, false, 6, 0x0807060504030201},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, true, 7, -2},
  };
  for (const Case& c : cases) {
    CArrayInputStream in;
    ASSERT_TRUE(in.Open(c.bytes.data(), static_cast<u32>(c.bytes.size())));
    in.SetByteSwap(c.bigEndian);
    EXPECT_EQ(in.GetByteSwap(), c.bigEndian);
    i64 got = 0;
    switch (c.kind) {
      case 0: got = in.ReadUInt8(); break;
      case 1: got = in.ReadInt8(); break;
      case 2: got = in.ReadUInt16(); break;
      case 3: got = in.ReadInt16(); break;
      case 4: got = in.ReadUInt32(); break;
      case 5: got = in.ReadInt32(); break;
      // The unsigned 64-bit results used here fit in i64, so the cast keeps the comparison exact.
      case 6: got = static_cast<i64>(in.ReadUInt64()); break;
      case 7: got = in.ReadInt64(); break;
    }
    EXPECT_EQ(got, c.expected) << "kind " << c.kind << " big-endian " << c.bigEndian;
    EXPECT_FALSE(in.GetFail());
    // Each case consumes its whole buffer, so nothing is left to read afterwards.
    EXPECT_EQ(in.Available(), 0u);
  }
}

// The flag starts false and Close clears it. After reopening, {1, 0} therefore reads as 1 and not
// 256.
TEST_F(StreamTest, NewAndClosedStreamsAreLittleEndian) {
  const u8 bytes[] = {1, 0};
  CArrayInputStream in;
  EXPECT_FALSE(in.GetByteSwap());
  ASSERT_TRUE(in.Open(bytes, 2));
  in.SetByteSwap(true);
  in.Close();
  EXPECT_FALSE(in.GetByteSwap());
  ASSERT_TRUE(in.Open(bytes, 2));
  EXPECT_EQ(in.ReadUInt16(), 1u);
}

TEST_F(StreamTest, OddByteReversalIsAnAssertion) {
  u8 three[] = {1, 2, 3};
  // StreamByteSwap reverses n bytes in place. An odd n raises the assertion and changes nothing,
  // while 1 2 3 4 becomes 4 3 2 1.
  StreamByteSwap(three, 3);
  EXPECT_STREQ(AssertGetLastExpression(), "( n & 1 ) == 0");
  EXPECT_EQ(three[0], 1);  // left alone
  u8 four[] = {1, 2, 3, 4};
  StreamByteSwap(four, 4);
  EXPECT_EQ(four[0], 4);
  EXPECT_EQ(four[3], 1);
}

// ---- sticky failure -------------------------------------------------------

TEST_F(StreamTest, ShortReadFailsStickilyAndZeroFills) {
  const u8 bytes[] = {1, 2, 3};
  CArrayInputStream in;
  ASSERT_TRUE(in.Open(bytes, 3));
  // A 4-byte read with only 3 bytes left fails as a whole, consumes nothing that can be read
  // later, and returns 0.
  EXPECT_EQ(in.ReadUInt32(), 0u);
  EXPECT_TRUE(in.GetFail());
  // A byte is left, but the failure is sticky.
  EXPECT_EQ(in.Available(), 0u);
  EXPECT_EQ(in.ReadUInt8(), 0u);
  u8 buf[2] = {0xAA, 0xAA};
  // Even after the failure, Read writes zeros into the whole destination.
  in.Read(buf, 2);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0);
  in.Skip(1);
  EXPECT_TRUE(in.GetFail());
  // A new Open clears it.
  ASSERT_TRUE(in.Open(bytes, 3));
  EXPECT_FALSE(in.GetFail());
  EXPECT_EQ(in.ReadUInt8(), 1u);
}

TEST_F(StreamTest, ArrayStreamOpenAndSkipEdges) {
  const u8 bytes[] = {1, 2, 3, 4};
  CArrayInputStream in;
  EXPECT_FALSE(in.IsOpen());
  // Open refuses a null buffer or a length of 0, and marks the stream failed.
  EXPECT_FALSE(in.Open(static_cast<const u8*>(nullptr), 4));
  EXPECT_TRUE(in.GetFail());
  EXPECT_FALSE(in.Open(bytes, 0));
  EXPECT_TRUE(in.GetFail());
  ASSERT_TRUE(in.Open(bytes, 4));
  EXPECT_TRUE(in.IsOpen());
  EXPECT_EQ(in.GetSize(), 4u);
  in.Skip(3);
  EXPECT_EQ(in.Available(), 1u);
  EXPECT_EQ(in.GetPosition(), 3u);
  // A Skip longer than what remains fails without moving the position, which stays at 3.
  in.Skip(2);  // more than is left: nothing skipped, failure
  EXPECT_TRUE(in.GetFail());
  EXPECT_EQ(in.GetPosition(), 3u);
  // Close clears the size and the failure flag as well as the openness.
  in.Close();
  EXPECT_FALSE(in.IsOpen());
  EXPECT_EQ(in.GetSize(), 0u);
  EXPECT_FALSE(in.GetFail());
}

TEST_F(StreamTest, BareBaseStreamHasNothing) {
  // A bare CInputStream has no source: it reports nothing available, and a Read fails and
  // zero-fills.
  CInputStream in;
  EXPECT_FALSE(in.IsOpen());
  EXPECT_EQ(in.Available(), 0u);
  u8 buf[3] = {7, 7, 7};
  in.Read(buf, 3);
  EXPECT_TRUE(in.GetFail());
  EXPECT_EQ(buf[0] | buf[1] | buf[2], 0);
  CInputStream skipper;
  // Skipping 0 bytes succeeds even with no source. Skipping 1 byte fails.
  skipper.Skip(0);
  EXPECT_FALSE(skipper.GetFail());
  skipper.Skip(1);
  EXPECT_TRUE(skipper.GetFail());
}

// ---- windows ----------------------------------------------------------------

TEST_F(StreamTest, WindowAvailableIsBoundedByItsParent) {
  u8 bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<u8>(i);
  CArrayInputStream parent;
  ASSERT_TRUE(parent.Open(bytes, 8));
  parent.Skip(4);
  CInputStream window;
  // A window's size is what was asked for, but Available is capped by what its parent still holds:
  // min(10, 8 - 4) = 4.
  ASSERT_TRUE(window.Open(&parent, 10));
  EXPECT_TRUE(window.IsOpen());
  EXPECT_EQ(window.GetSize(), 10u);
  EXPECT_EQ(window.Available(), 4u);  // 10 asked, 4 left in the parent

  CInputStream narrow;
  parent.Close();
  ASSERT_TRUE(parent.Open(bytes, 8));
  // A window reads through its parent. Reading 3 bytes leaves the parent at 3 of 8, so it has 5
  // left, and the 16-bit read of bytes 1, 2 gives 0x0201 little-endian.
  ASSERT_TRUE(narrow.Open(&parent, 3));
  EXPECT_EQ(narrow.Available(), 3u);
  EXPECT_EQ(narrow.ReadUInt8(), 0u);
  EXPECT_EQ(narrow.ReadUInt16(), 0x0201u);
  EXPECT_EQ(parent.Available(), 5u);  // the parent moved on with the window
  EXPECT_EQ(narrow.Available(), 0u);
  EXPECT_EQ(AssertGetCount(), 0u);

  // Reading past the window fails, zero-fills and raises the assertion,
  // although the parent still has bytes.
  u8 b = 0xAA;
  // Reading past the window's own limit fails it alone. The parent keeps its position and stays
  // unfailed.
  narrow.Read(&b, 1);
  EXPECT_TRUE(narrow.GetFail());
  EXPECT_EQ(b, 0);
  EXPECT_STREQ(AssertGetLastExpression(), "!m_fail");
  EXPECT_EQ(parent.Available(), 5u);
  EXPECT_FALSE(parent.GetFail());
}

TEST_F(StreamTest, WindowOpenEdgesAndNesting) {
  const u8 bytes[] = {10, 20, 30, 40, 50, 60};
  CArrayInputStream parent;
  ASSERT_TRUE(parent.Open(bytes, 6));
  CInputStream window;
  // Opening a window with no parent, or with a size of 0, is refused.
  EXPECT_FALSE(window.Open(nullptr, 4));
  EXPECT_FALSE(window.Open(&parent, 0));
  EXPECT_FALSE(window.IsOpen());

  ASSERT_TRUE(window.Open(&parent, 5));
  // A skip through the window moves the parent too.
  window.Skip(1);
  EXPECT_EQ(parent.GetPosition(), 1u);
  // A window on a window; a derived stream can be a window too.
  CArrayInputStream inner;
  // The inner window of 3 takes bytes 20, 30 and 40. That leaves the outer window 5 - 1 - 3 = 1
  // byte.
  ASSERT_TRUE(inner.Open(&window, 3));
  EXPECT_EQ(inner.Available(), 3u);
  u8 got[3];
  inner.Read(got, 3);
  EXPECT_EQ(got[0], 20);
  EXPECT_EQ(got[2], 40);
  EXPECT_EQ(window.Available(), 1u);
  // The inner window's failure stays in the inner window; the outer one is unaffected.
  inner.Skip(1);
  EXPECT_TRUE(inner.GetFail());
  EXPECT_FALSE(window.GetFail());

  // The window shares its parent's openness.
  parent.Close();
  EXPECT_FALSE(window.IsOpen());
}

TEST_F(StreamTest, WindowTakesOverItsParentsFailure) {
  // The window believes 4 bytes are there, but the parent is a zip stream
  // over damaged data.
  const u8 junk[] = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  CArrayInputStream raw;
  ASSERT_TRUE(raw.Open(junk, sizeof(junk)));
  CZipInputStream zip;
  ASSERT_TRUE(zip.Open(&raw, sizeof(junk), 100));
  CInputStream window;
  // The window allows 4 bytes, but the zip parent fails to inflate the damaged data. The window's
  // read fails with it and returns 0.
  ASSERT_TRUE(window.Open(&zip, 4));
  EXPECT_EQ(window.ReadUInt32(), 0u);
  EXPECT_TRUE(window.GetFail());
  EXPECT_TRUE(zip.GetFail());
}

// ---- output streams ------------------------------------------------------

TEST_F(StreamTest, ArrayOutputRejectsWhatDoesNotFit) {
  u8 buf[4] = {0, 0, 0, 0};
  CArrayOutputStream out;
  EXPECT_FALSE(out.IsOpen());
  ASSERT_TRUE(out.Open(buf, 4));
  const u8 two[] = {1, 2};
  const u8 three[] = {7, 8, 9};
  // Each write moves the position by the number of bytes written.
  out.Write(two, 2);
  EXPECT_EQ(out.GetPosition(), 2u);
  {
    // A separate stream is used for the failure case, so that out can still be filled to its end
    // below.
    CArrayOutputStream probe;
    u8 pbuf[4] = {0, 0, 0, 0};
    ASSERT_TRUE(probe.Open(pbuf, 4));
    probe.Write(two, 2);
    // A write that does not fit is refused as a whole: no byte is copied, the position stays at 2,
    // and the assertion is raised.
    probe.Write(three, 3);  // 2 left: rejected whole
    EXPECT_TRUE(probe.GetFail());
    EXPECT_STREQ(AssertGetLastExpression(), "!m_fail");
    EXPECT_EQ(pbuf[2], 0);
    EXPECT_EQ(probe.GetPosition(), 2u);
    // Sticky: a write that would fit is refused too.
    probe.Write(two, 1);
    EXPECT_TRUE(probe.GetFail());
    EXPECT_EQ(pbuf[2], 0);
  }
  // A write that ends exactly at the buffer's end succeeds. A write of 0 bytes at the end does not
  // fail.
  out.Write(two, 2);  // fills it
  EXPECT_FALSE(out.GetFail());
  EXPECT_EQ(buf[3], 2);
  EXPECT_EQ(out.GetPosition(), 4u);
  out.Write(two, 0);
  EXPECT_FALSE(out.GetFail());
}

TEST_F(StreamTest, ArrayOutputOpenEdgesAndReopen) {
  u8 a[4] = {};
  u8 b[8] = {};
  CArrayOutputStream out;
  // Open refuses a null buffer or a size of 0, and marks the stream failed.
  EXPECT_FALSE(out.Open(static_cast<u8*>(nullptr), 4));
  EXPECT_TRUE(out.GetFail());
  EXPECT_FALSE(out.Open(a, 0));
  EXPECT_TRUE(out.Open(a, 4));
  EXPECT_FALSE(out.GetFail());
  out.WriteUInt16(0x0102);
  // Reopening goes on from the position reached.
  ASSERT_TRUE(out.Open(b, 8));
  out.WriteUInt8(9);
  EXPECT_EQ(b[2], 9);
  EXPECT_EQ(b[0], 0);
  // Closing resets the position.
  out.Close();
  // After Close the position is back at 0, so the next byte goes to b[0].
  ASSERT_TRUE(out.Open(b, 8));
  out.WriteUInt8(5);
  EXPECT_EQ(b[0], 5);
  // A NULL source is a failure.
  out.Write(nullptr, 1);
  EXPECT_TRUE(out.GetFail());
}

// Each typed write follows the flag in force at the time of the call.
TEST_F(StreamTest, TypedWritesFollowTheByteOrderFlag) {
  u8 buf[32] = {};
  CArrayOutputStream out;
  ASSERT_TRUE(out.Open(buf, sizeof(buf)));
  out.SetByteSwap(true);
  EXPECT_TRUE(out.GetByteSwap());
  out.WriteInt16(-2);
  out.WriteUInt32(0x12345678);
  out.WriteInt8(-1);
  out.SetByteSwap(false);
  out.WriteUInt16(0x1234);
  out.WriteInt32(-2);
  out.WriteUInt64(0x0102030405060708ull);
  out.SetByteSwap(true);
  out.WriteInt64(1);
  // Trace of the expected bytes: -2 as big-endian i16 is FF FE, then 12 34 56 78, then FF for -1.
  // With the flag off, 0x1234 is 34 12, -2 as i32 is FE FF FF FF, and the u64 is 08 down to 01.
  // With the flag on again, 1 as i64 is seven zeros and a 1, making 29 bytes in all.
  const u8 expected[] = {0xFF, 0xFE, 0x12, 0x34, 0x56, 0x78, 0xFF, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF,
                         8,    7,    6,    5,    4,    3,    2,    1,    0,    0,    0,    0,    0,
                         0,    0,    1};
  ASSERT_EQ(out.GetPosition(), sizeof(expected));
  EXPECT_EQ(std::memcmp(buf, expected, sizeof(expected)), 0);
  EXPECT_FALSE(out.GetFail());

  // And the input side reads them back.
  CArrayInputStream in;
  // Reading back with the same flag changes gives each value exactly as written.
  ASSERT_TRUE(in.Open(buf, out.GetPosition()));
  in.SetByteSwap(true);
  EXPECT_EQ(in.ReadInt16(), -2);
  EXPECT_EQ(in.ReadUInt32(), 0x12345678u);
  EXPECT_EQ(in.ReadInt8(), -1);
  in.SetByteSwap(false);
  EXPECT_EQ(in.ReadUInt16(), 0x1234u);
  EXPECT_EQ(in.ReadInt32(), -2);
  EXPECT_EQ(in.ReadUInt64(), 0x0102030405060708ull);
  in.SetByteSwap(true);
  EXPECT_EQ(in.ReadInt64(), 1);
  EXPECT_FALSE(in.GetFail());
}

TEST_F(StreamTest, OutputWindowLimitsItsInnerStream) {
  u8 buf[8] = {};
  CArrayOutputStream inner;
  ASSERT_TRUE(inner.Open(buf, 8));
  COutputStream window;
  EXPECT_FALSE(window.Open(nullptr, 2));
  EXPECT_FALSE(window.IsOpen());
  // The window lets through at most 3 bytes, and each write goes on into the inner stream.
  ASSERT_TRUE(window.Open(&inner, 3));
  EXPECT_TRUE(window.IsOpen());
  window.WriteUInt16(0xBBAA);
  EXPECT_EQ(buf[0], 0xAA);
  EXPECT_EQ(inner.GetPosition(), 2u);
  // Only 1 byte of the window remains, so the 2-byte write is refused by the window before it
  // reaches the inner stream. The inner stream stays at position 2 and unfailed.
  window.WriteUInt16(1);  // only one byte of the window left
  EXPECT_TRUE(window.GetFail());
  EXPECT_FALSE(inner.GetFail());
  EXPECT_EQ(inner.GetPosition(), 2u);

  // A bare base stream writes nothing.
  COutputStream bare;
  // A bare COutputStream has no destination, so any write fails.
  bare.WriteUInt8(1);
  EXPECT_TRUE(bare.GetFail());
}

TEST_F(StreamTest, OutputWindowTakesOverItsInnerFailure) {
  u8 buf[2] = {};
  CArrayOutputStream inner;
  ASSERT_TRUE(inner.Open(buf, 2));
  COutputStream window;
  ASSERT_TRUE(window.Open(&inner, 10));
  // The window permits 4 bytes, but the inner buffer holds only 2. The inner stream fails, and the
  // window takes over that failure.
  window.WriteUInt32(5);  // fits the window, not the inner block
  EXPECT_TRUE(inner.GetFail());
  EXPECT_TRUE(window.GetFail());
}

// ---- UTF strings -----------------------------------------------------------

TEST_F(StreamTest, WriteUTFWritesABigEndianCountAndUtf8) {
  u8 buf[16] = {};
  CArrayOutputStream out;
  ASSERT_TRUE(out.Open(buf, sizeof(buf)));
  // WriteUTF writes a 2-byte big-endian byte count and then UTF-8 text. U+00E9 becomes C3 A9,
  // preceded by 00 02.
  out.WriteUTF(u"\u00E9");
  // A null string writes nothing at all, not even a count.
  out.WriteUTF(nullptr);
  const u8 expected[] = {0x00, 0x02, 0xC3, 0xA9};
  ASSERT_EQ(out.GetPosition(), 4u);
  EXPECT_EQ(std::memcmp(buf, expected, 4), 0);
  // WriteUTF changes the byte order only for the count and puts the caller's flag back afterwards.
  EXPECT_FALSE(out.GetByteSwap());  // restored
  EXPECT_FALSE(out.GetFail());
}

TEST_F(StreamTest, ReadUTFIsBigEndianWhateverTheStreamOrder) {
  const u8 bytes[] = {0x00, 0x02, 0x68, 0x69};
  for (bool bigEndian : {false, true}) {
    CArrayInputStream in;
    ASSERT_TRUE(in.Open(bytes, 4));
    in.SetByteSwap(bigEndian);
    char16_t text[8];
    // The count 00 02 is read as big-endian under either flag. ReadUTF returns the number of
    // characters and NUL-terminates the text.
    EXPECT_EQ(in.ReadUTF(text, 8), 2);
    EXPECT_EQ(std::u16string(text), u"hi");
    EXPECT_EQ(in.GetByteSwap(), bigEndian);
    EXPECT_FALSE(in.GetFail());
  }
}

TEST_F(StreamTest, UtfRoundTrip) {
  // The texts cover the empty string and characters that take 1, 2 and 3 UTF-8 bytes, among them
  // U+FFFD.
  const char16_t* texts[] = {u"", u"plain", u"caf\u00E9 \u20AC5 \u65E5\u672C", u"a\u00FF\u0100\uFFFD"};
  u8 buf[128] = {};
  CArrayOutputStream out;
  ASSERT_TRUE(out.Open(buf, sizeof(buf)));
  out.SetByteSwap(false);
  for (const char16_t* t : texts) out.WriteUTF(t);
  ASSERT_FALSE(out.GetFail());
  CArrayInputStream in;
  ASSERT_TRUE(in.Open(buf, out.GetPosition()));
  for (const char16_t* t : texts) {
    char16_t text[32];
    const i32 n = in.ReadUTF(text, 32);
    EXPECT_EQ(std::u16string(text), std::u16string(t));
    // The returned count is in UTF-16 characters, not UTF-8 bytes.
    EXPECT_EQ(n, static_cast<i32>(std::u16string(t).size()));
  }
  EXPECT_EQ(in.Available(), 0u);
  EXPECT_FALSE(in.GetFail());
}

TEST_F(StreamTest, ReadUTFBytesEdges) {
  const u8 bytes[] = {0x00, 0x05, 'h', 'e', 'l', 'l', 'o'};
  CArrayInputStream in;
  ASSERT_TRUE(in.Open(bytes, sizeof(bytes)));
  // NULL destination: the count is consumed, the text is not.
  EXPECT_EQ(in.ReadUTF(nullptr, 0), 0);
  EXPECT_EQ(in.Available(), 5u);
  // A destination of 3 characters takes two and the NUL, but all five bytes
  // are consumed.
  char16_t small[3] = {9, 9, 9};
  // With room for 3, ReadUTFBytes stores 2 characters and a NUL. It still consumes all 5 declared
  // bytes, so the stream stays aligned on the next record.
  EXPECT_EQ(in.ReadUTFBytes(5, small, 3), 2);
  EXPECT_EQ(std::u16string(small), u"he");
  EXPECT_EQ(in.Available(), 0u);
  // dstLen 0 consumes nothing.
  ASSERT_TRUE(in.Open(bytes, sizeof(bytes)));
  // A destination length of 0 reads nothing, so all 7 bytes remain.
  EXPECT_EQ(in.ReadUTFBytes(2, small, 0), 0);
  EXPECT_EQ(in.Available(), 7u);
  // More bytes than are left: failure, empty text.
  in.Skip(2);
  char16_t text[16] = {9};
  // After the Skip, 5 bytes remain. Asking for 6 fails, consumes nothing and leaves an empty
  // string.
  EXPECT_EQ(in.ReadUTFBytes(6, text, 16), 0);
  EXPECT_EQ(text[0], 0);
  EXPECT_TRUE(in.GetFail());
}

TEST_F(StreamTest, ReadUTFBytesThroughAWindow) {
  const u8 bytes[] = {'x', 0x00, 0x03, 0xE2, 0x82, 0xAC, 'y'};
  CArrayInputStream parent;
  ASSERT_TRUE(parent.Open(bytes, sizeof(bytes)));
  parent.Skip(1);
  CArrayInputStream window;
  // The window starts after 'x' and spans the count 00 03 and the 3-byte UTF-8 sequence for
  // U+20AC.
  ASSERT_TRUE(window.Open(&parent, 5));
  char16_t text[4];
  EXPECT_EQ(window.ReadUTF(text, 4), 1);
  EXPECT_EQ(text[0], 0x20AC);
  // Having read through the window, the parent continues at the byte right after the string.
  EXPECT_EQ(parent.ReadUInt8(), 'y');
}

TEST_F(StreamTest, WriteUTFOfAnOversizedTextFails) {
  // 70000 one-byte characters exceed what the 16-bit count can hold. The write fails before
  // anything is written, even though the 80000-byte buffer would fit them.
  std::u16string big(70000, u'a');
  std::vector<u8> buf(80000);
  CArrayOutputStream out;
  ASSERT_TRUE(out.Open(buf.data(), static_cast<u32>(buf.size())));
  out.WriteUTF(big.c_str());
  EXPECT_TRUE(out.GetFail());
  EXPECT_EQ(out.GetPosition(), 0u);
}

// ---- zip stream -------------------------------------------------------------

TEST_F(StreamTest, ZipStreamInflatesWholeAndInPieces) {
  const std::vector<u8> plain = SampleData(50000);
  const std::vector<u8> packed = Compress(plain);
  // Chunk sizes around the 1024-byte output buffer and the 512-byte input.
  for (u32 chunk : {1u, 7u, 512u, 1023u, 1024u, 1025u, 4096u, 50000u}) {
    CArrayInputStream raw;
    ASSERT_TRUE(raw.Open(packed.data(), static_cast<u32>(packed.size())));
    CZipInputStream zip;
    // Open takes the source, the number of compressed bytes to draw from it, and the uncompressed
    // size that GetSize reports.
    ASSERT_TRUE(zip.Open(&raw, static_cast<u32>(packed.size()), static_cast<u32>(plain.size())));
    EXPECT_TRUE(zip.IsOpen());
    EXPECT_EQ(zip.GetSize(), plain.size());
    std::vector<u8> got(plain.size());
    u32 at = 0;
    while (at < plain.size()) {
      const u32 n = std::min<u32>(chunk, static_cast<u32>(plain.size()) - at);
      zip.Read(got.data() + at, n);
      ASSERT_FALSE(zip.GetFail()) << "chunk " << chunk << " at " << at;
      at += n;
      // Available counts down the uncompressed bytes not yet delivered, whatever the chunk size.
      EXPECT_EQ(zip.Available(), plain.size() - at);
    }
    EXPECT_EQ(got, plain) << "chunk " << chunk;
    // Delivering all the plain bytes consumes the source completely.
    EXPECT_EQ(raw.Available(), 0u);
  }
}

TEST_F(StreamTest, ZipStreamReadsOnlyItsCompressedBytes) {
  const std::vector<u8> plain = SampleData(3000);
  std::vector<u8> packed = Compress(plain);
  const u32 compressed = static_cast<u32>(packed.size());
  // The byte after the compressed data stands for the next record in the same source.
  packed.push_back(0x5A);  // the next record of the source
  CArrayInputStream raw;
  ASSERT_TRUE(raw.Open(packed.data(), static_cast<u32>(packed.size())));
  CZipInputStream zip;
  ASSERT_TRUE(zip.Open(&raw, compressed, static_cast<u32>(plain.size())));
  std::vector<u8> got(plain.size());
  zip.Read(got.data(), static_cast<u32>(got.size()));
  EXPECT_FALSE(zip.GetFail());
  EXPECT_EQ(got, plain);
  // The zip stream draws only the declared compressed size from its source, so the next record is
  // still readable there.
  EXPECT_EQ(raw.ReadUInt8(), 0x5A);
}

TEST_F(StreamTest, ZipStreamSkip) {
  const std::vector<u8> plain = SampleData(20000);
  const std::vector<u8> packed = Compress(plain);
  CArrayInputStream raw;
  ASSERT_TRUE(raw.Open(packed.data(), static_cast<u32>(packed.size())));
  CZipInputStream zip;
  ASSERT_TRUE(zip.Open(&raw, static_cast<u32>(packed.size()), static_cast<u32>(plain.size())));
  // A skip of 0 does nothing, and a skip of 5000 inflates and throws away exactly 5000 bytes. The
  // next 10 bytes then match the plain data at offset 5000, and 5000 + 10 + 14990 = 20000 leaves
  // nothing.
  zip.Skip(0);
  zip.Skip(5000);
  u8 b[10];
  zip.Read(b, 10);
  EXPECT_EQ(std::memcmp(b, plain.data() + 5000, 10), 0);
  zip.Skip(14990);
  EXPECT_FALSE(zip.GetFail());
  EXPECT_EQ(zip.Available(), 0u);
  zip.Skip(1);  // nothing left
  EXPECT_TRUE(zip.GetFail());
}

TEST_F(StreamTest, DamagedZipDataFailsOnTheFirstRefill) {
  const std::vector<u8> plain = SampleData(4000);
  const std::vector<u8> good = Compress(plain);
  std::vector<std::vector<u8>> damaged;
  {
    std::vector<u8> d = good;
    d[0] = 0x12;  // not a zlib header
    damaged.push_back(d);
  }
  {
    std::vector<u8> d = good;
    d[2] = 0xFF;  // reserved block type
    damaged.push_back(d);
  }
  // A run of 0xFF bytes gives no valid header at all.
  damaged.push_back(std::vector<u8>(600, 0xFF));
  for (const std::vector<u8>& d : damaged) {
    CArrayInputStream raw;
    ASSERT_TRUE(raw.Open(d.data(), static_cast<u32>(d.size())));
    CZipInputStream zip;
    ASSERT_TRUE(zip.Open(&raw, static_cast<u32>(d.size()), static_cast<u32>(plain.size())));
    std::vector<u8> got(100, 0xAA);
    zip.Read(got.data(), 100);
    // Each kind of damage is detected on the first refill. The destination is zeroed, and the
    // stream closes and reports nothing available.
    EXPECT_TRUE(zip.GetFail());
    EXPECT_EQ(got, std::vector<u8>(100, 0));
    EXPECT_EQ(zip.Available(), 0u);
    EXPECT_FALSE(zip.IsOpen());  // the inflater was ended
  }
}

TEST_F(StreamTest, DamageLaterInTheDataFailsWhereItIsReached) {
  const std::vector<u8> plain = SampleData(60000);
  std::vector<u8> d = Compress(plain);
  // The damaged 64 bytes lie in the middle of the compressed data, so inflation first produces
  // good output for a while.
  for (size_t i = d.size() / 2; i < d.size() / 2 + 64; ++i) d[i] ^= 0x5A;
  CArrayInputStream raw;
  ASSERT_TRUE(raw.Open(d.data(), static_cast<u32>(d.size())));
  CZipInputStream zip;
  ASSERT_TRUE(zip.Open(&raw, static_cast<u32>(d.size()), static_cast<u32>(plain.size())));
  std::vector<u8> got(plain.size());
  zip.Read(got.data(), static_cast<u32>(got.size()));
  EXPECT_TRUE(zip.GetFail());
  // Even the output inflated before the damage is reached is not kept: a failed Read zeroes the
  // whole destination.
  EXPECT_EQ(got, std::vector<u8>(plain.size(), 0));
}

TEST_F(StreamTest, TruncatedZipDataFails) {
  const std::vector<u8> plain = SampleData(10000);
  const std::vector<u8> packed = Compress(plain);
  // The compressed size cut short, the source itself cut short, and a
  // declared size larger than the data holds.
  struct Case {
    u32 sourceBytes;
    u32 compressedSize;
    u32 uncompressedSize;
  };
  const u32 full = static_cast<u32>(packed.size());
  // Respectively: the compressed size is cut to half, the source holds only half, the declared
  // uncompressed size is one byte larger than the data, and the compressed size is 0. Each must
  // end in a failure and a zeroed destination.
  const Case cases[] = {
      {full, full / 2, 10000},
      {full / 2, full, 10000},
      {full, full, 10001},
      {full, 0, 10000},
  };
  for (const Case& c : cases) {
    CArrayInputStream raw;
    ASSERT_TRUE(raw.Open(packed.data(), c.sourceBytes));
    CZipInputStream zip;
    ASSERT_TRUE(zip.Open(&raw, c.compressedSize, c.uncompressedSize));
    std::vector<u8> got(c.uncompressedSize, 0xAA);
    zip.Read(got.data(), c.uncompressedSize);
    EXPECT_TRUE(zip.GetFail()) << c.sourceBytes << " " << c.compressedSize << " " << c.uncompressedSize;
    EXPECT_EQ(got, std::vector<u8>(c.uncompressedSize, 0));
  }
}

TEST_F(StreamTest, ZipStreamOfOnlyEmptyBlocksDoesNotSpin) {
  // A valid zlib header followed by many empty stored blocks and no end:
  // every refill takes input and gives no output until the input runs out.
  std::vector<u8> d = {0x78, 0x01};
  for (int i = 0; i < 400; ++i) {
    const u8 empty[] = {0x00, 0x00, 0x00, 0xFF, 0xFF};
    d.insert(d.end(), empty, empty + 5);
  }
  CArrayInputStream raw;
  ASSERT_TRUE(raw.Open(d.data(), static_cast<u32>(d.size())));
  CZipInputStream zip;
  // The data is a 2-byte header followed by 400 five-byte empty blocks, 2002 bytes in all. The
  // Read must stop with a failure once those are used up.
  ASSERT_TRUE(zip.Open(&raw, static_cast<u32>(d.size()), 10));
  u8 got[10];
  zip.Read(got, 10);
  EXPECT_TRUE(zip.GetFail());
}

TEST_F(StreamTest, ZipStreamOpenEdges) {
  CZipInputStream zip;
  EXPECT_FALSE(zip.IsOpen());
  // Open with no source fails and marks the stream failed. A later Read then zero-fills its
  // destination.
  EXPECT_FALSE(zip.Open(nullptr, 10, 10));
  EXPECT_TRUE(zip.GetFail());
  u8 b = 0xAA;
  zip.Read(&b, 1);
  EXPECT_EQ(b, 0);
  // Reopening after a failure starts afresh.
  const std::vector<u8> plain = SampleData(100);
  const std::vector<u8> packed = Compress(plain);
  CArrayInputStream raw;
  ASSERT_TRUE(raw.Open(packed.data(), static_cast<u32>(packed.size())));
  // A successful Open clears the earlier failure.
  ASSERT_TRUE(zip.Open(&raw, static_cast<u32>(packed.size()), 100));
  EXPECT_FALSE(zip.GetFail());
  EXPECT_EQ(zip.ReadUInt8(), plain[0]);
  // Close ends the stream, so it reports no bytes available.
  zip.Close();
  EXPECT_FALSE(zip.IsOpen());
  EXPECT_EQ(zip.Available(), 0u);
}

TEST_F(StreamTest, ZipStreamThroughAWindowAndAFailingSource) {
  const std::vector<u8> plain = SampleData(5000);
  const std::vector<u8> packed = Compress(plain);
  CArrayInputStream raw;
  ASSERT_TRUE(raw.Open(packed.data(), static_cast<u32>(packed.size())));
  // The source is a window that ends too early.
  CInputStream window;
  // The window ends 10 bytes before the compressed data does, so the zip stream's source fails
  // partway through.
  ASSERT_TRUE(window.Open(&raw, static_cast<u32>(packed.size()) - 10));
  CZipInputStream zip;
  ASSERT_TRUE(zip.Open(&window, static_cast<u32>(packed.size()), 5000));
  std::vector<u8> got(5000, 0xAA);
  zip.Read(got.data(), 5000);
  EXPECT_TRUE(zip.GetFail());
  EXPECT_EQ(got, std::vector<u8>(5000, 0));
}

// ---- key lists and binaries -------------------------------------------------

TEST_F(StreamTest, KeyListLoads) {
  const u8 empty[] = {0, 0};
  CResourceKeyList list;
  CArrayInputStream in;
  // A key list is a u16 count followed by that many u32 keys, in the stream's byte order. A count
  // of 0 loads no key array, and any index then gives 0.
  ASSERT_TRUE(in.Open(empty, 2));
  EXPECT_TRUE(list.Load(&in));
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(list.GetAt(0), 0u);
  EXPECT_EQ(list.GetKeys(), nullptr);

  const u8 two[] = {0x00, 0x02, 0x11, 0x22, 0x33, 0x44, 0xDE, 0xAD, 0xBE, 0xEF};
  ASSERT_TRUE(in.Open(two, sizeof(two)));
  // Big-endian, 00 02 is a count of 2, and the next 8 bytes are the two keys.
  in.SetByteSwap(true);
  ASSERT_TRUE(list.Load(&in));
  ASSERT_EQ(list.GetCount(), 2u);
  EXPECT_EQ(list.GetAt(0), 0x11223344u);
  EXPECT_EQ(list.GetAt(1), 0xDEADBEEFu);
  // An index past the count gives 0.
  EXPECT_EQ(list.GetAt(2), 0u);
  EXPECT_EQ(list.GetKeys()[1], 0xDEADBEEFu);

  // Little-endian: the same bytes give other keys and a count of 512 that
  // the data does not hold.
  ASSERT_TRUE(in.Open(two, sizeof(two)));
  // Little-endian, 00 02 reads as 512, which needs 2048 bytes where only 8 remain. Load fails and
  // leaves the count at 0.
  EXPECT_FALSE(list.Load(&in));
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_FALSE(list.Load(nullptr));

  list.Free();
  EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(StreamTest, BinaryLoadsTheRestOfTheStream) {
  const u8 bytes[] = {1, 2, 3, 4, 5};
  CArrayInputStream in;
  ASSERT_TRUE(in.Open(bytes, 5));
  in.Skip(1);
  CBinary bin;
  EXPECT_EQ(bin.GetClassId(), 0x374F8659u);
  // Load takes every byte still available from the stream, here the 4 after the skip, and keeps
  // the tag it is given.
  ASSERT_TRUE(bin.Load(&in, 0xF4E02223));
  EXPECT_EQ(bin.GetSize(), 4u);
  EXPECT_EQ(bin.GetTag(), 0xF4E02223u);
  EXPECT_EQ(std::memcmp(bin.GetData(), bytes + 1, 4), 0);
  // An exhausted stream gives false and frees the old block.
  EXPECT_FALSE(bin.Load(&in, 7));
  EXPECT_EQ(bin.GetData(), nullptr);
  EXPECT_EQ(bin.GetSize(), 0u);
  EXPECT_EQ(bin.GetTag(), 0u);
  EXPECT_FALSE(bin.Load(nullptr, 7));
}

TEST_F(StreamTest, BinaryLoadFailuresLeaveNothing) {
  // A read that fails after the size was promised.
  const std::vector<u8> junk(64, 0xFF);
  CArrayInputStream raw;
  ASSERT_TRUE(raw.Open(junk.data(), 64));
  CZipInputStream zip;
  ASSERT_TRUE(zip.Open(&raw, 64, 1000));
  CBinary bin;
  // The zip stream promises 1000 bytes but fails when read, so Load gives false and keeps no data,
  // size or tag.
  EXPECT_FALSE(bin.Load(&zip, 1));
  EXPECT_EQ(bin.GetData(), nullptr);
  EXPECT_EQ(bin.GetSize(), 0u);
  EXPECT_EQ(bin.GetTag(), 0u);

  // A damaged entry that claims 4 GiB is refused without allocating it.
  ASSERT_TRUE(raw.Open(junk.data(), 64));
  ASSERT_TRUE(zip.Open(&raw, 64, 0xFFFFFFFFu));
  // The declared size is refused before any read, which is why the zip stream never fails here.
  EXPECT_FALSE(bin.Load(&zip, 1));
  EXPECT_EQ(bin.GetData(), nullptr);
  EXPECT_FALSE(zip.GetFail());  // not even read
}

// ---- strings from streams ---------------------------------------------------

TEST_F(StreamTest, WideStringReadFromStreamForms) {
  struct Case {
    std::vector<u8> bytes;
    u32 typeId;
    bool ok;
    std::u16string text;
  };
  // MimeKey_Text decodes UTF-8 up to the first NUL, and malformed input still succeeds with empty
  // text. ClassId_CStrWChar reads little-endian UTF-16 and drops a trailing odd byte. Other type
  // ids fail and leave the string empty, so a null buffer is read as empty.
  const Case cases[] = {
      {{0x68, 0x69}, MimeKey_Text, true, u"hi"},
      {{0xC3, 0xA9, 0xE2, 0x82, 0xAC}, MimeKey_Text, true, u"\u00E9\u20AC"},
      {{'a', 0, 'b'}, MimeKey_Text, true, u"a"},          // up to the first NUL
      {{0xC3}, MimeKey_Text, true, u""},                  // malformed: empty
      {{0x68, 0x00, 0x69, 0x00}, ClassId_CStrWChar, true, u"hi"},
      {{0xAC, 0x20, 0x41}, ClassId_CStrWChar, true, u"\u20AC"},  // odd byte dropped
      {{0x68, 0x69}, ClassId_CStrChar, false, u""},
      {{0x68, 0x69}, 0, false, u""},
  };
  for (const Case& c : cases) {
    CArrayInputStream in;
    ASSERT_TRUE(in.Open(c.bytes.data(), static_cast<u32>(c.bytes.size())));
    // Each case starts from a non-empty string, so a failed or empty read must clear the old
    // contents.
    CStrWChar s(u"old");
    EXPECT_EQ(s.ReadFromStream(&in, c.typeId), c.ok);
    EXPECT_EQ(std::u16string(s.GetBuffer() ? s.GetBuffer() : u""), c.text);
    EXPECT_EQ(s.GetLength(), static_cast<i32>(c.text.size()));
  }
}

TEST_F(StreamTest, WideStringKeepsEmbeddedCharactersOfUtf16Data) {
  const u8 bytes[] = {'a', 0, 0, 0, 'b', 0};
  CArrayInputStream in;
  ASSERT_TRUE(in.Open(bytes, 6));
  CStrWChar s;
  ASSERT_TRUE(s.ReadFromStream(&in, ClassId_CStrWChar));
  // UTF-16 data keeps an embedded NUL: the length is 3 ('a', NUL, 'b'), followed by a terminator.
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_EQ(s.GetBuffer()[2], u'b');
  EXPECT_EQ(s.GetBuffer()[3], 0);
}

TEST_F(StreamTest, NarrowStringReadFromStream) {
  const u8 bytes[] = {'x', 'k', 'e', 'y', '=', '1'};
  CArrayInputStream in;
  ASSERT_TRUE(in.Open(bytes, 6));
  in.Skip(1);  // the rest of the stream is the text
  CStrChar s("old");
  // CStrChar takes every byte still available as its text and NUL-terminates it.
  ASSERT_TRUE(s.ReadFromStream(&in, ClassId_CStrChar));
  EXPECT_STREQ(s.GetBuffer(), "key=1");
  EXPECT_EQ(s.GetLength(), 5);
  // Empty stream, other type ids: false and empty.
  EXPECT_FALSE(s.ReadFromStream(&in, ClassId_CStrChar));
  EXPECT_EQ(s.GetLength(), 0);
  ASSERT_TRUE(in.Open(bytes, 6));
  EXPECT_FALSE(s.ReadFromStream(&in, MimeKey_Text));
  EXPECT_EQ(s.GetBuffer(), nullptr);
  EXPECT_FALSE(s.ReadFromStream(nullptr, ClassId_CStrChar));
}

TEST_F(StreamTest, StringsRefuseOversizedOrFailingStreams) {
  const std::vector<u8> junk(64, 0xFF);
  // One size is too large to accept and the other is accepted but cannot be delivered from the
  // junk data. Both must fail and empty the string.
  for (u32 claimed : {0xFFFFFFFFu, 1000u}) {
    CArrayInputStream raw;
    ASSERT_TRUE(raw.Open(junk.data(), 64));
    CZipInputStream zip;
    ASSERT_TRUE(zip.Open(&raw, 64, claimed));
    CStrWChar w(u"old");
    EXPECT_FALSE(w.ReadFromStream(&zip, MimeKey_Text));
    EXPECT_EQ(w.GetLength(), 0);
    // The source and the zip stream are reopened because the previous ReadFromStream used them up.
    ASSERT_TRUE(raw.Open(junk.data(), 64));
    ASSERT_TRUE(zip.Open(&raw, 64, claimed));
    EXPECT_FALSE(w.ReadFromStream(&zip, ClassId_CStrWChar));
    ASSERT_TRUE(raw.Open(junk.data(), 64));
    ASSERT_TRUE(zip.Open(&raw, 64, claimed));
    CStrChar n("old");
    EXPECT_FALSE(n.ReadFromStream(&zip, ClassId_CStrChar));
    EXPECT_EQ(n.GetLength(), 0);
  }
}

}  // namespace
