// The network library: framing and the keyed checksum, the library's small
// readers, and both transports against scripted servers on 127.0.0.1 that
// run on a thread of their own. Requests are driven tick by tick; the game's
// time is the test clock, and real time passes only in short sleeps while
// the system moves bytes along. Every loop and wait is bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BareTestApp.h"
#include "CApp.h"
#include "CArrayInputStream.h"
#include "CArrayOutputStream.h"
#include "CHttpTransport.h"
#include "CSingleton.h"
#include "CSwpTransport.h"
#include "CWNet.h"
#include "CWUtil.h"
#include "Debug.h"
#include "FailingAllocation.h"
#include "ICSocket.h"
#include "LoopbackServer.h"
#include "ScriptServer.h"

namespace {

using Bytes = std::vector<u8>;

// The explicit length keeps embedded zero bytes, so replies and messages compare byte for byte and
// are not cut at the first NUL.
std::string ToString(const u8* p, u32 n) { return std::string(reinterpret_cast<const char*>(p), n); }

// Each test gets a fresh app with a singleton table, the manual clock as system time, and a config
// the tests may adjust before the first call to Net(). The CWNet is created lazily and destroyed
// in TearDown.
class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing the assertion record first means TearDown's check counts only the assertions raised
    // by this test.
    AssertReset();
    ASSERT_TRUE(m_app.InstallWithSingletonTable(16, 8));
    // From here GetSystemTicks reads the manual clock. m_lastTicks is taken after this, so the
    // first TickClock passes exactly the milliseconds it advanced.
    m_clock.Install();
    m_lastTicks = GetSystemTicks();
    m_config = {};
    m_config.id4 = 7551;
    // The time-out tests step right up to these two values: 29999 then 1 ms for I/O, and 14950
    // then 50 ms for the connect.
    m_config.ioTimeoutMs = 30000;
    m_config.connectTimeoutMs = 15000;
    // appKey and id4 feed MakeKey and appear in the header checks below (7551 is 0x1D7F,
    // big-endian at bytes 8 and 9).
    m_config.appKey = "ferro";
    m_config.flagWord9 = 1;
  }
  void TearDown() override {
    // The CWNet is destroyed before the app instance is cleared, so its destructor still runs with
    // the app installed. Any assertion the test raised and did not reset then fails it, and the
    // last expression is printed.
    m_net.reset();
    CApp::SetInstance(nullptr);
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
    AssertReset();
  }

  CWNet& Net() {
    // The object is built on first use and given m_config's address. Tests such as
    // HeaderLayoutAndChecksum set config fields before their first Net() call.
    if (!m_net) {
      m_net.reset(new CWNet());
      m_net->SetConfig(&m_config);
    }
    return *m_net;
  }

  // The game's request: HTTP, no extra header, expected type = message type.
  i32 SendRequest(const std::string& url, u8 type, const Bytes& body, i32 attempts = 1, u32 transport = 1,
                  u8 keep = 0) {
    // The two zeros after the URL leave it unformatted: a 1 and a server id fill its %d, as
    // UrlIsCutAndLoadBalancedUrlsAreFormatted shows. nullptr and 0 mean no extra header.
    return Net().Send(transport, type, type, url.c_str(), 0, 0, keep, attempts, nullptr, 0, body.data(),
                      static_cast<u32>(body.size()));
  }

  // Ticks without game time passing until the request ends, with a
  // millisecond of real time between ticks.
  bool Finish(int maxTicks = 6000) {
    // Tick(0) passes no game time, so no time-out on the test clock can fire; only bytes arriving
    // move the request on. When maxTicks runs out while it is still busy, the result is false, so
    // a stuck request fails the test instead of hanging it.
    for (int i = 0; i < maxTicks; ++i) {
      Net().Tick(0);
      if (!Net().IsBusy()) return true;
      SleepMs(1);
    }
    return false;
  }
  // Ticks until the progress phase reaches phase.
  bool TickUntilPhase(i32 phase, int maxTicks = 4000) {
    for (int i = 0; i < maxTicks; ++i) {
      Net().Tick(0);
      // Phases as the tests see them: 1 right after Send, 2 while connecting, 4 while receiving, 6
      // when done, 0 after Cancel.
      if (Net().GetProgress(nullptr) >= phase) return true;
      SleepMs(1);
    }
    return false;
  }
  // One tick of ms on the test clock.
  void TickClock(u32 ms) {
    // The clock is advanced first and the delta taken from GetSystemTicks, so Tick gets exactly
    // ms. For example, last 100000, Advance(50), now 100050, Tick(50). The unsigned subtraction
    // stays right across a wrap.
    m_clock.Advance(ms);
    u32 now = GetSystemTicks();
    Net().Tick(now - m_lastTicks);
    m_lastTicks = now;
  }

  CBareTestApp m_app;
  CManualClock m_clock{100000};
  u32 m_lastTicks = 0;
  WNetConfig m_config{};
  std::unique_ptr<CWNet> m_net;
};

// ---------------------------------------------------------------------------
// Hash, key and checksum

TEST(NetHash, KnownValues) {
  const u8 abc[] = {'a', 'b', 'c'};
  const u8 high[] = {0xFF, 0x80, 0x01};
  // Size picks the width. The 16-bit result is the 32-bit one's halves XORed: 0xED13 ^ 0x1F5B =
  // 0xF248. Size 8 folds that again: 0xF2 ^ 0x48 = 0xBA.
  EXPECT_EQ(CWUtil::Hash(0, nullptr, 0, abc, 3, 4), 0xED131F5Bu);
  EXPECT_EQ(CWUtil::Hash(0, nullptr, 0, abc, 3, 2), 0xF248u);
  // Bytes are signed and shifts arithmetic.
  EXPECT_EQ(CWUtil::Hash(0, nullptr, 0, high, 3, 4), 0x00E4FD9Au);
  // Size 8 folds the 16-bit fold once more.
  EXPECT_EQ(CWUtil::Hash(0, nullptr, 0, abc, 3, 8), (0xF248u >> 8) ^ 0x48u);
  // The key's bytes come first: key "ab" with data "c" is the hash of "abc".
  EXPECT_EQ(CWUtil::Hash(0, abc, 2, abc + 2, 1, 4), 0xED131F5Bu);
}

TEST(NetHash, OtherSizesAreAnAssertion) {
  // A plain TEST has no fixture, so the assertion record is cleared here before and after. Only
  // the recorded assertion is checked, not the returned value.
  AssertReset();
  const u8 abc[] = {'a', 'b', 'c'};
  CWUtil::Hash(0, nullptr, 0, abc, 3, 3);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "( size==2 )||( size==4 )||( size==8 )");
  AssertReset();
}

TEST(NetHash, KeyIsTheHashOfTheAppKeyThenTheIdText) {
  u8 key[8];
  // The arguments go in the order id4, id5, id1, id2, id0, id3, app key, the same order
  // HeaderLayoutAndChecksum uses with its config fields. 0x1FF appears in the text as 255.
  CWUtil::MakeKey(key, 7551, 0x1FF, -2, 3, 4, 5, "ferro");
  const std::string text = "7551_255_-2_3_4_5";  // id5 as its low byte
  // The app key's 32-bit hash seeds the hash of the underscore-joined text. The result is written
  // big-endian twice to fill the 8 key bytes.
  u32 h = CWUtil::Hash(0, nullptr, 0, reinterpret_cast<const u8*>("ferro"), 5, 4);
  h = CWUtil::Hash(h, nullptr, 0, reinterpret_cast<const u8*>(text.data()), static_cast<i32>(text.size()), 4);
  const u8 want[8] = {u8(h >> 24), u8(h >> 16), u8(h >> 8), u8(h), u8(h >> 24), u8(h >> 16), u8(h >> 8), u8(h)};
  EXPECT_EQ(0, std::memcmp(key, want, 8));
  AssertReset();
  // A null destination raises the recorded assertion instead of writing.
  CWUtil::MakeKey(nullptr, 0, 0, 0, 0, 0, 0, "ferro");
  EXPECT_STREQ(AssertGetLastExpression(), "pDst != NULL");
  AssertReset();
}

TEST(NetHash, ChecksumChainsTheSegmentsWithTheKeyInFrontOfEach) {
  const u8 key[8] = {1, 2, 3, 4, 1, 2, 3, 4};
  const u8 a[] = {9, 8, 7};
  const u8 c[] = {0x80, 0x7F};
  // Each segment is hashed with the key in front, seeded by the previous segment's result. The
  // null middle segment is skipped, which is why want chains only a and c.
  u32 want = CWUtil::Hash(0, key, 8, a, 3, 2);
  want = CWUtil::Hash(want, key, 8, c, 2, 2);
  EXPECT_EQ(CWUtil::Checksum(key, 8, a, 3, nullptr, 0, c, 2), want);
  EXPECT_LE(want, 0xFFFFu);
  // With every segment empty nothing is hashed, and the starting seed 0 comes back.
  EXPECT_EQ(CWUtil::Checksum(key, 8, nullptr, 0, nullptr, 0, nullptr, 0), 0u);
}

// ---------------------------------------------------------------------------
// URL split and readers

TEST(NetUtil, SplitUrl) {
  struct Case {
    const char* url;
    const char* host;
    u16 port;
    const char* path;
  } cases[] = {
      {"http://h/x", "h", 80, "/x"},
      {"h:8080/x", "h", 8080, "/x"},
      {"h:8080", "h", 8080, ""},
      {"h", "h", 80, ""},
      {"http://game.example:81/a/b?c", "game.example", 81, "/a/b?c"},
      {"h:70000/x", "h", static_cast<u16>(70000), "/x"},
      {"h/a:b", "h", 80, "/a:b"},  // a colon in the path is no port
      {"", "", 80, ""},
      {"http://", "", 80, ""},
  };
  // The outputs are preset to "old" and 1, so each case shows that all three are overwritten. The
  // cases show these rules: the scheme is dropped, the port defaults to 80, a colon counts as a
  // port only before the first '/', the path keeps its query, and 70000 is stored cut to 16 bits
  // (4464).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    CStrChar host("old");
    CStrChar path("old");
    u16 port = 1;
    EXPECT_EQ(CWUtil::SplitUrl(c.url, &host, &port, &path), 0);
    // An empty CStrChar may hold a null buffer, so null is read as "" here.
    EXPECT_EQ(std::string(host.GetBuffer() ? host.GetBuffer() : ""), c.host);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(std::string(path.GetBuffer() ? path.GetBuffer() : ""), c.path);
  }
  CStrChar host, path;
  u16 port = 0;
  // A null URL returns 1 but still sets the default port.
  EXPECT_EQ(CWUtil::SplitUrl(nullptr, &host, &port, &path), 1);
  EXPECT_EQ(port, 80);
}

TEST(NetUtil, ReadBlobChecksTheLengthBeforeAllocating) {
  const u8 data[] = {0x00, 0x03, 'a', 'b', 'c', 0xFF, 0xFF, 'x'};
  CArrayInputStream in;
  ASSERT_TRUE(in.Open(data, sizeof(data)));
  // Lengths are read big-endian: 0x00 0x03 gives 3.
  in.SetByteSwap(true);
  // The length is preset to 77 so that the test sees the read overwrite it.
  WNetBlob blob{77, nullptr};
  ASSERT_EQ(CWUtil::ReadBlob16(&blob, &in), 0);
  EXPECT_EQ(blob.length, 3u);
  EXPECT_EQ(ToString(blob.data, blob.length), "abc");
  CWUtil::FreeBlob(&blob);
  EXPECT_EQ(blob.length, 0u);
  EXPECT_EQ(blob.data, nullptr);
  // A length of 65535 with one byte behind it: refused, nothing allocated.
  EXPECT_EQ(CWUtil::ReadBlob16(&blob, &in), 5);
  EXPECT_EQ(blob.length, 0u);
  EXPECT_EQ(blob.data, nullptr);
  EXPECT_TRUE(in.GetFail());

  // A huge count from the caller is refused the same way.
  ASSERT_TRUE(in.Open(data, sizeof(data)));
  EXPECT_EQ(CWUtil::ReadBlob(&blob, &in, 0xFFFFFFF0u), 5);
  EXPECT_EQ(blob.data, nullptr);
  ASSERT_TRUE(in.Open(data, sizeof(data)));
  // A count of 0 reads nothing and leaves the position at 0, so the next read of 8 gets the whole
  // array.
  EXPECT_EQ(CWUtil::ReadBlob(&blob, &in, 0), 0);
  EXPECT_EQ(blob.length, 0u);
  EXPECT_EQ(CWUtil::ReadBlob(&blob, &in, 8), 0);
  EXPECT_EQ(blob.length, 8u);
  CWUtil::FreeBlob(&blob);
  // A short header.
  ASSERT_TRUE(in.Open(data, 1));
  EXPECT_EQ(CWUtil::ReadBlob16(&blob, &in), 5);
}

TEST(NetUtil, ReadWideString) {
  // The count 4 covers four UTF-8 bytes ('h', C3 A9, '!'), which decode to three UTF-16 units.
  // Then come a count of 0, and a count of 9 with one byte behind it.
  const u8 data[] = {0x00, 0x04, 'h', 0xC3, 0xA9, '!', 0x00, 0x00, 0x00, 0x09, 'x'};
  CArrayInputStream in;
  ASSERT_TRUE(in.Open(data, sizeof(data)));
  in.SetByteSwap(true);
  // A non-null preset shows that each call writes the output, null included.
  char16_t* text = reinterpret_cast<char16_t*>(1);
  ASSERT_EQ(CWUtil::ReadWideString(&text, &in), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"h\u00e9!");
  // The text is an array the caller owns, so it is released with delete[].
  delete[] text;
  // A count of 0 gives no text.
  ASSERT_EQ(CWUtil::ReadWideString(&text, &in), 0);
  EXPECT_EQ(text, nullptr);
  // A count of 9 with one byte left: 5, no text.
  EXPECT_EQ(CWUtil::ReadWideString(&text, &in), 5);
  EXPECT_EQ(text, nullptr);
}

TEST(NetUtil, ReadBlobString) {
  // The capacity is 8 units: at most 7 characters plus the terminator, so the count of 9 keeps
  // "abcdefg".
  char16_t dst[8];
  struct Case {
    std::vector<u8> bytes;
    i32 result;
    std::u16string text;
  } cases[] = {
      {{0x00, 0x02, 'o', 'k'}, 0, u"ok"},
      {{0x00, 0x00}, 0, u""},
      {{0x00, 0x09, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, 0, u"abcdefg"},  // cut to 7
      {{0x00, 0x05, 'a'}, 5, u""},       // count beyond the blob
      {{0x00, 0x01, 'a', 'b'}, 5, u""},  // bytes beyond the count
      {{0x00}, 5, u"?"},                 // no room for the count: dst untouched
  };
  // dst is reset to "?" each time. An empty result therefore shows that dst was cleared (count and
  // bytes not matching), while "?" shows it was never touched (the count itself could not be
  // read).
  for (const Case& c : cases) {
    dst[0] = u'?';
    dst[1] = 0;
    Bytes copy = c.bytes;
    // The blob points into a copy, since the case's bytes are const.
    WNetBlob blob{static_cast<u32>(copy.size()), copy.data()};
    EXPECT_EQ(CWNet::ReadBlobString(&blob, dst, 8), c.result);
    EXPECT_EQ(std::u16string(dst), c.text);
  }
  Bytes ok = {0x00, 0x00};
  WNetBlob blob{2, ok.data()};
  // A null destination, zero capacity or an empty blob each return 1.
  EXPECT_EQ(CWNet::ReadBlobString(&blob, nullptr, 8), 1);
  EXPECT_EQ(CWNet::ReadBlobString(&blob, dst, 0), 1);
  WNetBlob empty{0, nullptr};
  EXPECT_EQ(CWNet::ReadBlobString(&empty, dst, 8), 1);
}

TEST(NetUtil, PairStrings) {
  // The starting length 9 is there to be overwritten.
  WNetBlob out{9, nullptr};
  ASSERT_EQ(CWUtil::PairStrings(&out, u"AB", u"xyz"), 0);
  // Byte 0 holds the first text's length (2) and byte 1 the second's (3). After them come five
  // big-endian 16-bit words, one per unit of both texts: 2 + 2 * 5 = 12 bytes.
  ASSERT_EQ(out.length, 2u + 2u * 5u);
  // Worked: a0 = 0x41 ^ 0x79 = 0x38 and a1 = 0x42 ^ 0x7A = 0x38, so the words are 0x40, 0x41,
  // 0x42, 0x38, 0x38.
  const u16 a0 = u'A' ^ u'y', a1 = u'B' ^ u'z';
  const u16 want[] = {static_cast<u16>(u'x' ^ a0), static_cast<u16>(u'y' ^ a1), static_cast<u16>(u'z' ^ a0), a0, a1};
  EXPECT_EQ(out.data[0], 2);
  EXPECT_EQ(out.data[1], 3);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(out.data[2 + 2 * i], want[i] >> 8);
    EXPECT_EQ(out.data[3 + 2 * i], want[i] & 0xFF);
  }
  CWUtil::FreeBlob(&out);
  // An empty first text returns 1 and a null one returns 0; both leave an empty blob.
  EXPECT_EQ(CWUtil::PairStrings(&out, u"", u"x"), 1);
  EXPECT_EQ(out.length, 0u);
  EXPECT_EQ(CWUtil::PairStrings(&out, nullptr, u"x"), 0);
  EXPECT_EQ(out.length, 0u);
  // A text whose length does not fit its one-byte field is refused.
  std::u16string longText(300, u'a');
  EXPECT_EQ(CWUtil::PairStrings(&out, longText.c_str(), u"x"), 1);
  EXPECT_EQ(out.data, nullptr);
}

TEST_F(NetTest, DeviceInfoWithoutAGraphicsTargetIsAnAssertion) {
  u8 buffer[8] = {};
  CArrayOutputStream out;
  ASSERT_TRUE(out.Open(buffer, sizeof(buffer)));
  // Without a graphics target the write raises the assertion but still writes GetDeviceInfoSize()
  // bytes without failing the stream; the test pins those bytes.
  CWUtil::WriteDeviceInfo(&out);
  EXPECT_STREQ(AssertGetLastExpression(), "ICGraphics::GetInstance()->GetTargetSurface()");
  AssertReset();
  EXPECT_FALSE(out.GetFail());
  EXPECT_EQ(out.GetPosition(), CWUtil::GetDeviceInfoSize());
  const u8 want[8] = {2, 8, 0, 0, 0, 0, 16, 0};
  EXPECT_EQ(0, std::memcmp(buffer, want, 8));
}

// ---------------------------------------------------------------------------
// Framing

TEST_F(NetTest, VersionAndSingleton) {
  EXPECT_STREQ(CWNet::GetVersionString(), "WNet Library Version: 1.2.1.0");
  EXPECT_EQ(CWNet::GetVersion(), 0x01010200u);
  CWNet& net = Net();
  // Constructing the CWNet registers it under ClassId_CWNet, and destroying it removes it again.
  EXPECT_EQ(CSingleton::Find(ClassId_CWNet), &net);
  EXPECT_FALSE(net.IsBusy());
  EXPECT_EQ(net.GetResult(), 0);
  m_net.reset();
  EXPECT_EQ(CSingleton::Find(ClassId_CWNet), nullptr);
}

TEST_F(NetTest, SendRefusesBadArguments) {
  const u8 body[4] = {1, 2, 3, 4};
  const u8 extra[2] = {5, 6};
  struct Case {
    const char* what;
    const char* url;
    const u8* extra;
    u32 extraLength;
    const u8* body;
    u32 bodyLength;
  } cases[] = {
      {"no url", nullptr, nullptr, 0, body, 4},
      {"no body", "h/x", nullptr, 0, nullptr, 4},
      {"empty body", "h/x", nullptr, 0, body, 0},
      {"extra header of length 0", "h/x", extra, 0, body, 4},
      {"extra length without header", "h/x", nullptr, 2, body, 4},
      {"body beyond the 16-bit length field", "h/x", nullptr, 0, body, 0x10000},
      {"extra header beyond the header-words field", "h/x", extra, 494, body, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every bad-argument case returns 1, which is distinct from -1 for busy, and leaves no request
    // and no built message.
    EXPECT_EQ(Net().Send(1, 'R', 'R', c.url, 0, 0, 0, 1, c.extra, c.extraLength, c.body, c.bodyLength), 1);
    EXPECT_FALSE(Net().IsBusy());
    EXPECT_EQ(Net().GetMessage(), nullptr);
  }
  // The largest that fit: header words 255, body length 0xFFFF.
  std::vector<u8> bigExtra(493, 0xEE);
  std::vector<u8> bigBody(0xFFFF, 0xBB);
  ASSERT_EQ(Net().Send(1, 'R', 'R', "h/x", 0, 0, 0, 1, bigExtra.data(), 493, bigBody.data(), 0xFFFF), 0);
  EXPECT_EQ(Net().GetMessage()[1], 255);
  EXPECT_EQ(Net().GetMessage()[2], 0xFF);
  EXPECT_EQ(Net().GetMessage()[3], 0xFF);
  EXPECT_EQ(Net().GetMessageLength(), 18u + 493u + 0xFFFFu);
  // Cancel ends the started request so that nothing is in flight at TearDown.
  Net().Cancel();
}

TEST_F(NetTest, HeaderLayoutAndChecksum) {
  m_config.id0 = 0x12345;
  m_config.id1 = 0x1A1;
  m_config.id2 = 0xA2;
  m_config.id3 = 0xA3;
  m_config.id5 = 0x1A5;
  m_config.flagBits = 0xFF;
  m_config.flagWord11 = 0x100;  // low byte 0: no flag
  const u8 extra[3] = {0xE1, 0xE2, 0xE3};
  const u8 body[5] = {'b', 'o', 'd', 'y', '!'};
  // A port nothing listens on: the request starts, and is cancelled below.
  ASSERT_EQ(Net().Send(1, 'Q', 'Q', "http://127.0.0.1:9/x", 0, 0, 1, 1, extra, 3, body, 5), 0);
  EXPECT_TRUE(Net().IsBusy());
  // While the request is in flight the result reads -1.
  EXPECT_EQ(Net().GetResult(), -1);
  ASSERT_EQ(Net().GetMessageLength(), 18u + 3u + 5u);
  const u8* m = Net().GetMessage();
  // Worked layout: byte 1 is (18 + 3) / 2 = 10 header words, bytes 2 and 3 are the body length 5,
  // bytes 4 to 7 are the low bytes of id1, id2, id3 and id5 (0x1A1 gives 0xA1), and bytes 8 and 9
  // are 7551 = 0x1D7F. Bytes 10 and 11 are id0's low 16 bits (0x2345), byte 16 is the message type
  // and byte 17 the flags.
  const u8 head[18] = {1, (18 + 3) / 2, 0, 5, 0xA1, 0xA2, 0xA3, 0xA5, 0x1D, 0x7F, 0x23, 0x45, 0, 0, 0, 0, 'Q',
                       0x01 | 0x04 | 0x18};
  for (int i = 0; i < 18; ++i) {
    // Bytes 14 and 15 hold the checksum, which is checked separately below.
    if (i == 14 || i == 15) continue;
    EXPECT_EQ(m[i], head[i]) << "offset " << i;
  }
  EXPECT_EQ(0, std::memcmp(m + 18, extra, 3));
  EXPECT_EQ(0, std::memcmp(m + 21, body, 5));
  // The checksum: header with the field as 0, then the extra header, then
  // the body, under the key of the configuration.
  u8 key[8];
  CWUtil::MakeKey(key, m_config.id4, m_config.id5, m_config.id1, m_config.id2, m_config.id0, m_config.id3, "ferro");
  u8 zeroed[18];
  std::memcpy(zeroed, m, 18);
  // The checksum is computed over the header with its own field zeroed, so the test rebuilds that
  // form before comparing.
  zeroed[14] = zeroed[15] = 0;
  const u32 sum = CWUtil::Checksum(key, 8, zeroed, 18, extra, 3, body, 5);
  EXPECT_EQ(m[14], sum >> 8);
  EXPECT_EQ(m[15], sum & 0xFF);
  // Any change in the checksummed bytes changes the checksum.
  zeroed[12] = 1;
  EXPECT_NE(CWUtil::Checksum(key, 8, zeroed, 18, extra, 3, body, 5), sum);
  // A second Send while busy is refused.
  EXPECT_EQ(Net().Send(1, 'Q', 'Q', "h/x", 0, 0, 0, 1, nullptr, 0, body, 5), -1);
  Net().Cancel();
  EXPECT_FALSE(Net().IsBusy());
  EXPECT_EQ(Net().GetMessage(), nullptr);
  EXPECT_STREQ(Net().GetUrl(), "");
  // Cancel clears the message, the URL and the HTTP transport's state together.
  EXPECT_EQ(Net().GetHttpTransport().GetState(), 0u);
}

TEST_F(NetTest, UrlIsCutAndLoadBalancedUrlsAreFormatted) {
  const u8 body[1] = {0};
  // "h/" plus 118 characters is 120 characters; GetUrl keeps only the first 99.
  const std::string longUrl = "h/" + std::string(118, 'p');
  ASSERT_EQ(Net().Send(1, 'R', 'R', longUrl.c_str(), 0, 0, 0, 1, nullptr, 0, body, 1), 0);
  EXPECT_EQ(std::string(Net().GetUrl()), longUrl.substr(0, 99));
  Net().Cancel();
  ASSERT_EQ(Net().Send(1, 'R', 'R', "http://s%d.example/x", 1, 7, 0, 1, nullptr, 0, body, 1), 0);
  EXPECT_STREQ(Net().GetUrl(), "http://s7.example/x");
  Net().Cancel();
  // Server id 0 raises the assertion and the URL is filled with 1.
  ASSERT_EQ(Net().Send(1, 'R', 'R', "http://s%d.example/x", 1, 0, 0, 1, nullptr, 0, body, 1), 0);
  EXPECT_STREQ(AssertGetLastExpression(), "Load balanced servers should always use a server ID!");
  AssertReset();
  EXPECT_STREQ(Net().GetUrl(), "http://s1.example/x");
  Net().Cancel();
  // The game's requests: flags 0x04 and id4 7551 only.
  ASSERT_EQ(Net().Send(1, 'R', 'R', "h/x", 0, 0, 0, 3, nullptr, 0, body, 1), 0);
  const u8* m = Net().GetMessage();
  // No extra header: 18 / 2 = 9 words.
  EXPECT_EQ(m[1], 9);
  EXPECT_EQ(m[8], 7551 >> 8);
  EXPECT_EQ(m[9], 7551 & 0xFF);
  EXPECT_EQ(m[17], 0x04);
  Net().Cancel();
}

// ---------------------------------------------------------------------------
// HTTP transport

TEST_F(NetTest, HttpPostCarriesTheMessageAndReturnsTheBody) {
  // ReplyMessage gives a 6-byte head plus the payload: 6 + 4 = 10 bytes.
  const std::string reply = ReplyMessage('R', "data");  // 10 bytes, with the head in one segment
  auto server = HttpServer({HttpOk(reply)});
  const Bytes body = {0xB0, 0xB1, 0xB2};
  ASSERT_EQ(SendRequest(server->Url(), 'R', body), 0);
  u32 pct = 7;
  // Right after Send the request is at phase 1 with 0 percent; done, it is at phase 6 with 100.
  EXPECT_EQ(Net().GetProgress(&pct), 1);
  EXPECT_EQ(pct, 0u);
  ASSERT_TRUE(Finish());
  // requests is written only by the server thread, so it is read only after Join.
  server->Join();
  EXPECT_EQ(Net().GetResult(), 0);
  EXPECT_EQ(Net().GetReplyType(), u32('R'));
  ASSERT_EQ(Net().GetReplyLength(), 10u);
  EXPECT_EQ(ToString(Net().GetReply(), 10), reply);
  EXPECT_EQ(Net().GetProgress(&pct), 6);
  EXPECT_EQ(pct, 100u);

  const std::string message = ToString(Net().GetMessage(), Net().GetMessageLength());
  // Content-Length 21 is the 18-byte header plus the 3-byte body. The HTTP body is exactly the
  // built message.
  const std::string want = "POST /wnet HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->Port()) +
                           "\r\nUser-Agent: Vex Native\r\nContent-Type: application/octet-stream\r\n"
                           "Content-Length: 21\r\n\r\n" + message;
  ASSERT_EQ(server->requests.size(), 1u);
  EXPECT_EQ(server->requests[0], want);
  // The caller can take the reply.
  u8* taken = Net().GetReply();
  // After DetachReply the object no longer holds the reply, and the caller frees it with delete[].
  Net().DetachReply();
  EXPECT_EQ(Net().GetReply(), nullptr);
  delete[] taken;
}

TEST_F(NetTest, HttpRequestTexts) {
  CHttpTransport http;
  // A null URL returns 1.
  EXPECT_EQ(http.Send(&m_config, nullptr, nullptr, 0, 0), 1);
  const u8 body[2] = {1, 2};
  ASSERT_EQ(http.Send(&m_config, "h", body, 2, 0, "UA", "text/x"), 0);
  // A bare host gives an empty path, hence the two spaces in "POST  HTTP/1.1", and the Host line
  // gets the default port 80.
  EXPECT_STREQ(http.GetRequestText().GetBuffer(),
               "POST  HTTP/1.1\r\nHost: h:80\r\nUser-Agent: UA\r\nContent-Type: text/x\r\nContent-Length: 2\r\n\r\n");
  EXPECT_EQ(http.Send(&m_config, "h", body, 2, 0), -1);  // busy
  http.Cancel();
  ASSERT_EQ(http.Get(&m_config, "http://h:81/p", 0), 0);
  // GET carries no Content-Type and no Content-Length.
  EXPECT_STREQ(http.GetRequestText().GetBuffer(), "GET /p HTTP/1.1\r\nHost: h:81\r\nUser-Agent: Vex Native\r\n\r\n");
  http.Cancel();
  // Post with a null body or zero length returns 1 and starts nothing, so the state stays 0.
  EXPECT_EQ(http.Post(&m_config, "h", nullptr, 2, 0), 1);
  EXPECT_EQ(http.Post(&m_config, "h", body, 0, 0), 1);
  EXPECT_EQ(http.GetState(), 0u);
}

// Replies of every shape, good and hostile, each from a fresh server.
TEST_F(NetTest, HttpRepliesGoodAndHostile) {
  const std::string msg = ReplyMessage('S', "payload!");  // 14 bytes
  const std::string head = "HTTP/1.1 200 OK\r\n";
  // Results: 0 takes the reply; 4 is any status other than 200, even 100 Continue; 5 is a bad
  // head, length, chunk, or a reply too short or of the wrong type; 7 is reply types 240 and up.
  // Header names match only exactly as "Content-Length: ", with the capitals and the space.
  // Without a usable length the body is empty, which is shorter than the 6-byte head and gives 5.
  // Chunk sizes are hex: "e" is 14, and 3 + B (11) is 14. The NUL case gives 47 explicitly so that
  // the literal's zero byte stays in the string.
  struct Case {
    const char* what;
    std::vector<std::string> segments;
    i32 result;
    std::string reply;  // expected reply bytes when the result is 0
  } cases[] = {
      {"body after the head, in pieces", {head + "Content-Length: 14\r\n\r\n", msg.substr(0, 3), msg.substr(3)}, 0, msg},
      {"head lines split across segments", {"HTTP/1.1 20", "0 OK\r\nX: y\r", "\nContent-Length: 14\r\n\r\n" + msg}, 0, msg},
      {"bytes beyond the length are dropped", {head + "Content-Length: 14\r\n\r\n" + msg + "JUNK"}, 0, msg},
      {"chunked, one chunk with an extension",
       {head + "Transfer-Encoding: chunked\r\n\r\ne;name=v\r\n" + msg + "\r\n0\r\n\r\n"}, 0, msg},
      {"chunked, pieces and trailers",
       {head + "Transfer-Encoding: chunked\r\n\r\n", "3\r\n" + msg.substr(0, 3), "\r\nB\r\n" + msg.substr(3, 5),
        msg.substr(8) + "\r\n0\r\nTrailer: x\r\n\r\n"}, 0, msg},
      {"first length header wins", {head + "Content-Length: 14\r\nTransfer-Encoding: chunked\r\n\r\n" + msg}, 0, msg},
      {"status 404", {"HTTP/1.1 404 Not Found\r\nContent-Length: 14\r\n\r\n" + msg}, 4, ""},
      {"interim 100 Continue", {"HTTP/1.1 100 Continue\r\n\r\n" + HttpOk(msg)}, 4, ""},
      {"chunked with status 500", {"HTTP/1.1 500 E\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"}, 4, ""},
      {"status line without a reason", {"HTTP/1.1 200\r\nContent-Length: 14\r\n\r\n" + msg}, 5, ""},
      {"no status line", {"Content-Length: 14\r\n\r\n" + msg}, 5, ""},
      {"lower-case length header: empty body", {head + "content-length: 14\r\n\r\n" + msg}, 5, ""},
      {"length without the space: empty body", {head + "Content-Length:14\r\n\r\n" + msg}, 5, ""},
      {"no length at all: empty body", {head + "\r\n" + msg}, 5, ""},
      {"huge Content-Length", {head + "Content-Length: 4294967295\r\n\r\n" + msg}, 5, ""},
      {"Content-Length beyond 32 bits", {head + "Content-Length: 99999999999999999999\r\n\r\n" + msg}, 5, ""},
      {"negative Content-Length", {head + "Content-Length: -14\r\n\r\n" + msg}, 5, ""},
      {"non-numeric Content-Length", {head + "Content-Length: many\r\n\r\n" + msg}, 5, ""},
      {"huge chunk", {head + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\n" + msg}, 5, ""},
      {"chunk size beyond 32 bits", {head + "Transfer-Encoding: chunked\r\n\r\n100000000\r\n" + msg}, 5, ""},
      {"chunks summing beyond the cap",
       {head + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n" + "FFFFFF\r\n" + msg}, 5, ""},
      {"empty chunk-size line", {head + "Transfer-Encoding: chunked\r\n\r\n\r\n" + msg}, 5, ""},
      {"chunk data without its line end", {head + "Transfer-Encoding: chunked\r\n\r\n2\r\nabXY0\r\n\r\n"}, 5, ""},
      {"embedded NUL in a head line", {std::string("HTTP/1.1 200 OK\r\nX: a\0b\r\nContent-Length: 14\r\n\r\n", 47) + msg}, 0, msg},
      {"reply of 5 bytes", {HttpOk(msg.substr(0, 5))}, 5, ""},
      {"reply of another type", {HttpOk(ReplyMessage('T', "x"))}, 5, ""},
      {"error reply 240", {HttpOk(ReplyMessage(240, "err"))}, 7, ""},
      {"error reply 252", {HttpOk(ReplyMessage(252, ""))}, 7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto server = HttpServer(c.segments);
    // Three attempts are allowed, yet each case expects one connection, so none of these results
    // is repeated.
    ASSERT_EQ(SendRequest(server->Url(), 'S', {1, 2, 3}, 3), 0);
    ASSERT_TRUE(Finish());
    server->Join();
    EXPECT_EQ(Net().GetResult(), c.result);
    EXPECT_EQ(server->Accepted(), 1);  // none of these is repeated
    if (c.result == 0) {
      ASSERT_EQ(Net().GetReplyLength(), c.reply.size());
      EXPECT_EQ(ToString(Net().GetReply(), Net().GetReplyLength()), c.reply);
    }
    // A reply refused for its error type is kept together with that type.
    if (c.result == 7) {
      // A refused reply stays readable with its type.
      EXPECT_GE(Net().GetReplyType(), 240u);
      EXPECT_NE(Net().GetReply(), nullptr);
    }
    Net().Cancel();
  }
}

// Expecting reply type 0 accepts a reply of any type below the error types.
TEST_F(NetTest, ExpectedReplyTypeZeroTakesAnyTypeBelow240) {
  const struct {
    u8 type;
    i32 result;
  } cases[] = {{0, 0}, {1, 0}, {'S', 0}, {239, 0}, {240, 7}, {255, 7}};
  const u8 body[1] = {1};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    auto server = HttpServer({HttpOk(ReplyMessage(c.type, "p"))});
    // The third argument 0 is the expected type: types 0 to 239 are accepted, 240 and 255 give 7,
    // and GetReplyType reports the type either way.
    ASSERT_EQ(Net().Send(1, 'R', 0, server->Url().c_str(), 0, 0, 0, 1, nullptr, 0, body, 1), 0);
    ASSERT_TRUE(Finish());
    server->Join();
    EXPECT_EQ(Net().GetResult(), c.result);
    EXPECT_EQ(Net().GetReplyType(), c.type);
    Net().Cancel();
  }
}

TEST_F(NetTest, HttpHeadLongerThanTheReceiveBufferFails) {
  // The flood has no line end, so the head never completes within the buffer: result 5, no reply.
  // The larger tick bound covers the longer transfer.
  std::string flood(CHttpTransport::RECV_BUFFER_SIZE + 1000, 'A');
  auto server = HttpServer({flood});
  ASSERT_EQ(SendRequest(server->Url(), 'R', {1}), 0);
  ASSERT_TRUE(Finish(20000));
  server->Join();
  EXPECT_EQ(Net().GetResult(), 5);
  EXPECT_EQ(Net().GetReply(), nullptr);
}

// A body of 50,000 one-byte chunks: however many of them a receive brings,
// they are read in one pass whose stack does not grow with them (the
// request runs on a small stack), and gathered into one block that grows by
// doubling rather than a block per chunk.
TEST_F(NetTest, HttpManyTinyChunksAreGatheredIntoOneReply) {
  // 49994 payload bytes plus the 6-byte head make 50000. Each byte becomes a "1\r\nX\r\n" chunk of
  // 6 bytes, so the body is 300000 bytes before the closing chunk.
  std::string payload(50000 - 6, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>('a' + i % 26);
  const std::string msg = ReplyMessage('S', payload);
  std::string body;
  for (char c : msg) body += std::string("1\r\n") + c + "\r\n";
  auto server = HttpServer({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + body + "0\r\n\r\n"});
  ASSERT_EQ(SendRequest(server->Url(), 'S', {1}), 0);
  // The count is reset after Send, so only allocations made while the reply arrives are counted
  // against the limit of 40.
  ResetNothrowNewCount();
  bool finished = false;
  ASSERT_TRUE(RunOnStackOf(256 * 1024, [&] { finished = Finish(20000); }));
  ASSERT_TRUE(finished);
  server->Join();
  EXPECT_LE(GetNothrowNewCount(), 40u);
  EXPECT_EQ(Net().GetResult(), 0);
  ASSERT_EQ(Net().GetReplyLength(), msg.size());
  EXPECT_TRUE(ToString(Net().GetReply(), Net().GetReplyLength()) == msg);
}

TEST_F(NetTest, HttpKeepConnectionLeavesTheSocketOpen) {
  // keep 1 then keep 0. The server waits 300 ms for the client to close: with keep 1 the socket
  // stays open, ConnWaitForEnd times out and ended is false; with keep 0 it sees the end.
  for (u8 keep : {u8(1), u8(0)}) {
    SCOPED_TRACE(int(keep));
    std::atomic<bool> ended{false};
    ScriptServer server([&ended](ScriptServer& s, int fd, int) {
      s.requests.push_back(ScriptServer::ReadHttpRequest(fd));
      ScriptServer::SendSegments(fd, {HttpOk(ReplyMessage('R', ""))});
      ended = ConnWaitForEnd(fd, 300);
      s.Server().Close(fd);
    });
    ASSERT_EQ(SendRequest(server.Url(), 'R', {1}, 1, 1, keep), 0);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Net().GetResult(), 0);
    EXPECT_EQ(Net().GetMessage()[17] & 0x01, keep);
    // ended is set on the server thread, so it is read after Join.
    server.Join();
    EXPECT_EQ(ended.load(), keep == 0);
    Net().Cancel();
  }
}

TEST_F(NetTest, HttpProgressWhileReceivingABody) {
  // The head and 25 bytes arrive first, then a 300 ms pause. The receiving phase 4 then shows 25 *
  // 100 / 100 = 25 percent for many ticks before the rest comes.
  const std::string msg = ReplyMessage('R', std::string(94, 'z'));  // 100 bytes
  ScriptServer server([&msg](ScriptServer& s, int fd, int) {
    s.requests.push_back(ScriptServer::ReadHttpRequest(fd));
    ScriptServer::SendSegments(fd, {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + msg.substr(0, 25)});
    SleepMs(300);
    ScriptServer::SendSegments(fd, {msg.substr(25)});
    ConnWaitForEnd(fd, 2000);
    s.Server().Close(fd);
  });
  ASSERT_EQ(SendRequest(server.Url(), 'R', {1}), 0);
  u32 pct = 0;
  bool sawQuarter = false;
  for (int i = 0; i < 6000 && Net().IsBusy(); ++i) {
    Net().Tick(0);
    if (Net().GetProgress(&pct) == 4 && pct == 25) sawQuarter = true;
    SleepMs(1);
  }
  server.Join();
  EXPECT_TRUE(sawQuarter);
  EXPECT_EQ(Net().GetResult(), 0);
  EXPECT_EQ(Net().GetReplyLength(), 100u);
}

// ---------------------------------------------------------------------------
// Repeats and time-outs

TEST_F(NetTest, ConnectFailureIsTriedThreeTimes) {
  RefusingPort refusing;
  ASSERT_TRUE(refusing.IsBound());
  const std::string url = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/x";
  // Every connect is refused: all three attempts are spent and the result is 246.
  ASSERT_EQ(SendRequest(url, 'R', {1}, 3), 0);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Net().GetResult(), 246);
  EXPECT_EQ(Net().GetAttemptsLeft(), 0);
}

TEST_F(NetTest, PeerClosingIsRepeatedUntilTheAttemptsRunOut) {
  // Each connection is closed once the request has come: 242 every time.
  ScriptServer server(
      [](ScriptServer& s, int fd, int) {
        s.requests.push_back(ScriptServer::ReadHttpRequest(fd));
        // The connection closes without a reply, which gives 242 on each attempt.
        s.Server().Close(fd);
      },
      3);
  ASSERT_EQ(SendRequest(server.Url(), 'R', {7}, 3), 0);
  ASSERT_TRUE(Finish());
  server.Join();
  EXPECT_EQ(Net().GetResult(), 242);
  EXPECT_EQ(server.Accepted(), 3);
  ASSERT_EQ(server.requests.size(), 3u);
  EXPECT_EQ(server.requests[0], server.requests[2]);  // the same message each time
}

TEST_F(NetTest, RepeatSucceedsOnALaterAttempt) {
  const std::string msg = ReplyMessage('R', "ok");
  ScriptServer server(
      [&msg](ScriptServer& s, int fd, int index) {
        s.requests.push_back(ScriptServer::ReadHttpRequest(fd));
        if (index == 1) ScriptServer::SendSegments(fd, {HttpOk(msg)});
        s.Server().Close(fd);
      },
      2);
  ASSERT_EQ(SendRequest(server.Url(), 'R', {7}, 3), 0);
  ASSERT_TRUE(Finish());
  server.Join();
  EXPECT_EQ(Net().GetResult(), 0);
  EXPECT_EQ(server.Accepted(), 2);
  EXPECT_EQ(Net().GetAttemptsLeft(), 2);
  EXPECT_EQ(ToString(Net().GetReply(), Net().GetReplyLength()), msg);
}

TEST_F(NetTest, ATimeOutIsNotRepeated) {
  std::atomic<bool> ended{false};
  // The server accepts up to 2 connections but waits only 300 ms for the second, so Join returns
  // soon when the time-out is, as expected, not repeated.
  ScriptServer server([&ended](ScriptServer& s, int fd, int) {
    s.requests.push_back(ScriptServer::ReadHttpRequest(fd));
    ended = ConnWaitForEnd(fd, 4000);  // never answers
    s.Server().Close(fd);
  }, 2, 300);
  ASSERT_EQ(SendRequest(server.Url(), 'R', {7}, 3), 0);
  ASSERT_TRUE(TickUntilPhase(4));
  // Just short of the I/O time-out nothing happens.
  TickClock(29999);
  // The real sleep and Tick(0) let any pending work run before the test checks that nothing ended
  // at 29999 ms.
  SleepMs(5);
  Net().Tick(0);
  EXPECT_TRUE(Net().IsBusy());
  // The last millisecond reaches ioTimeoutMs (30000): result 243, with no attempt used.
  TickClock(1);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Net().GetResult(), 243);
  EXPECT_EQ(Net().GetAttemptsLeft(), 3);
  server.Join();
  // The client closed the connection on the time-out, so the server saw the end.
  EXPECT_TRUE(ended.load());
  EXPECT_EQ(server.Accepted(), 1);
}

// The connect has a time-out of its own (15000 ms here), shorter than the
// 30000 ms of each send and receive; it ends the request and, being a
// time-out, is not repeated. Both transports connect alike.
TEST_F(NetTest, AConnectThatNeverCompletesTimesOutAfterTheConnectTimeOut) {
  StallingPort stalling;
  ASSERT_TRUE(stalling.IsReady());
  const std::string url = "http://127.0.0.1:" + std::to_string(stalling.Port()) + "/x";
  for (u32 transport : {1u, 2u}) {
    SCOPED_TRACE(transport);
    ASSERT_EQ(SendRequest(url, 'R', {1}, 3, transport), 0);
    Net().Tick(0);  // the connect starts
    // 299 steps of 50 ms reach 14950 ms; the next step reaches the 15000 ms connect time-out.
    for (u32 ms = 50; ms < 15000; ms += 50) TickClock(50);
    EXPECT_TRUE(Net().IsBusy());
    EXPECT_EQ(Net().GetProgress(nullptr), 2) << "still connecting after 14950 ms";
    TickClock(50);
    // The step that reaches the time-out passes game time; this Tick(0) then lets the transport
    // report the ending.
    Net().Tick(0);  // the transport finishes
    EXPECT_FALSE(Net().IsBusy());
    EXPECT_EQ(Net().GetResult(), 243);
    EXPECT_EQ(Net().GetAttemptsLeft(), 3);
    Net().Cancel();
  }
}

TEST_F(NetTest, CancelDropsARequestUnderWay) {
  ScriptServer server([](ScriptServer& s, int fd, int) {
    s.requests.push_back(ScriptServer::ReadHttpRequest(fd));
    ConnWaitForEnd(fd, 4000);
    s.Server().Close(fd);
  });
  ASSERT_EQ(SendRequest(server.Url(), 'R', {7}, 3), 0);
  ASSERT_TRUE(TickUntilPhase(4));
  Net().Cancel();
  EXPECT_FALSE(Net().IsBusy());
  // After Cancel, result and phase both read 0.
  EXPECT_EQ(Net().GetResult(), 0);
  EXPECT_EQ(Net().GetProgress(nullptr), 0);
  server.Join();  // the server saw the connection end
  // A later tick does not restart the cancelled request.
  Net().Tick(0);
  EXPECT_FALSE(Net().IsBusy());
}

// ---------------------------------------------------------------------------
// Raw TCP transport

std::unique_ptr<ScriptServer> SwpServer(u32 messageLength, std::vector<std::string> segments,
                                        bool closeAtOnce = false) {
  // The raw transport has no HTTP framing, so the server reads exactly the message's length
  // (18-byte header plus body), sends the segments 60 ms apart, and with closeAtOnce closes right
  // after sending. The message is recorded only if it arrived whole.
  return std::make_unique<ScriptServer>([messageLength, segments, closeAtOnce](ScriptServer& s, int fd, int) {
    std::string got(messageLength, '\0');
    if (ConnReadExactly(fd, got.data(), got.size(), 4000)) s.requests.push_back(got);
    ScriptServer::SendSegments(fd, segments, 60);
    if (!closeAtOnce) ConnWaitForEnd(fd, 2000);
    s.Server().Close(fd);
  });
}

TEST_F(NetTest, RawTcpReplies) {
  // Byte 3 is the payload length 0x0A = 10 and byte 4 the type 'R' (0x52): 6 + 10 = 16 bytes.
  const std::string full16 = std::string("\x01\x03\x00\x0A\x52\x00", 6) + "0123456789";
  const std::string empty6 = std::string("\x01\x03\x00\x00\x52\x00", 6);
  struct Case {
    const char* what;
    std::vector<std::string> segments;
    i32 result;
    std::string reply;
  } cases[] = {
      {"head then the rest", {full16.substr(0, 4), full16.substr(4)}, 0, full16},
      {"all in one", {full16}, 0, full16},
      {"empty payload", {empty6}, 0, empty6},
      {"head split in two", {full16.substr(0, 2), full16.substr(2)}, 5, ""},
      {"length without room for the head", {std::string("\x01\x01\x00\x00", 4)}, 5, ""},
      {"reply of 5 bytes", {std::string("\x01\x02\x00\x01\x52", 5)}, 5, ""},
      {"error reply", {std::string("\x01\x03\x00\x00\xF0\x00", 6)}, 7, ""},
      {"reply of another type", {std::string("\x01\x03\x00\x00\x53\x00", 6)}, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto server = SwpServer(18 + 2, c.segments);
    // The raw transport takes host:port with no scheme and no path.
    const std::string url = "127.0.0.1:" + std::to_string(server->Port());
    ASSERT_EQ(SendRequest(url, 'R', {0xAA, 0xBB}, 3, 2), 0);
    ASSERT_TRUE(Finish());
    server->Join();
    EXPECT_EQ(Net().GetResult(), c.result);
    EXPECT_EQ(server->Accepted(), 1);
    ASSERT_EQ(server->requests.size(), 1u);
    // The server's bytes equal the built message exactly, so the raw transport sends it unwrapped.
    EXPECT_EQ(server->requests[0], ToString(Net().GetMessage(), Net().GetMessageLength()));
    if (c.result == 0) {
      EXPECT_EQ(ToString(Net().GetReply(), Net().GetReplyLength()), c.reply);
    }
    Net().Cancel();
  }
}

TEST_F(NetTest, RawTcpPeerClosingMidReply) {
  // The head gives a payload of 0x40 = 64 bytes, but only 5 follow before the close: result 242
  // and no reply is kept.
  auto server = SwpServer(18 + 1, {std::string("\x01\x03\x00\x40\x52\x00", 6) + "short"}, true);
  ASSERT_EQ(SendRequest("127.0.0.1:" + std::to_string(server->Port()), 'R', {1}, 1, 2), 0);
  ASSERT_TRUE(Finish());
  server->Join();
  EXPECT_EQ(Net().GetResult(), 242);
  EXPECT_EQ(Net().GetReply(), nullptr);
}

TEST_F(NetTest, RawTcpTransportDirect) {
  CSwpTransport swp;
  const u8 message[3] = {1, 2, 3};
  // A null URL or a null message returns 1.
  EXPECT_EQ(swp.Send(&m_config, nullptr, message, 3, 0), 1);
  EXPECT_EQ(swp.Send(&m_config, "h", nullptr, 3, 0), 1);
  // Send only sets the request up: until ticks move it on, it reads phase 1 and result -1.
  ASSERT_EQ(swp.Send(&m_config, "h:5", message, 3, 0), 0);
  EXPECT_TRUE(swp.IsBusy());
  EXPECT_EQ(swp.GetResult(), -1);
  EXPECT_EQ(swp.GetProgress(nullptr), 1);
  EXPECT_EQ(swp.Send(&m_config, "h:5", message, 3, 0), -1);
  swp.Cancel();
  EXPECT_FALSE(swp.IsBusy());
  // Cancel returns the transport to idle with phase 0.
  EXPECT_EQ(swp.GetProgress(nullptr), 0);
}

}  // namespace
