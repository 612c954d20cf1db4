/*
 * Exercises the shared services through a bare test application: the random generator, checked
 * word for word against std::mt19937; the singleton table that holds the service objects; a
 * CRC-32, checked against a bit-at-a-time reference; and the properties parser. ServicesTest
 * installs an application with a singleton table before each test and removes it afterwards. It
 * resets the assertion counter at both points, so AssertGetCount sees only the test's own
 * assertions. The teardown test builds its own applications to watch singleton destructors that
 * delete one another, and PropertiesTest feeds text to a CProperties through an in-memory input
 * stream.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BareTestApp.h"
#include "CApp.h"
#include "CArrayInputStream.h"
#include "CCrc32.h"
#include "CProperties.h"
#include "CRandGen.h"
#include "CSingleton.h"
#include "Debug.h"

namespace {

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AssertReset();
    // The services are reached through GetInstance, which needs an installed application with a
    // singleton table; a failure here stops the test before any service call.
    ASSERT_TRUE(m_app.InstallWithSingletonTable(16, 8));
  }
  void TearDown() override {
    CApp::SetInstance(nullptr);  // the app's destructor deletes the singletons and the table
    // Reset again so an assertion left over from teardown cannot count against the next test.
    AssertReset();
  }
  CBareTestApp m_app;
};

// Upper bound that makes RandRange return the raw 32-bit word, so it can be compared directly with
// std::mt19937.
constexpr u32 kFullRangeHi = 0xFFFFFFFFu;

// ---- random numbers -------------------------------------------------------

TEST_F(ServicesTest, RandGenMatchesReferenceMersenneTwister) {
  CRandGen* gen = CRandGen::GetInstance();
  ASSERT_NE(gen, nullptr);
  // The published first word of MT19937 after seeding 5489.
  gen->Seed(5489);
  EXPECT_EQ(gen->RandRange(0, kFullRangeHi), 3499211612u);

  // Against the standard library's generator, across several regenerations
  // of the state.
  for (u32 seed : {5489u, 0u, 1u, 19650218u, 0xFFFFFFFFu}) {
    gen->Seed(seed);
    std::mt19937 reference(seed);
    // Two thousand words run past the 624-word state three times, so each state regeneration is
    // compared too.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(gen->RandRange(0, kFullRangeHi), reference()) << "seed " << seed << " word " << i;
  }
}

TEST_F(ServicesTest, RandGenSeedsFromClock) {
  CManualClock clock(0, 1700000000u);
  clock.Install();
  // No Seed call is made, so matching mt19937(1700000000) shows the generator took its seed from
  // the manual clock installed above.
  CRandGen* gen = CRandGen::GetInstance();
  ASSERT_NE(gen, nullptr);
  std::mt19937 reference(1700000000u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(gen->RandRange(0, kFullRangeHi), reference());
}

TEST_F(ServicesTest, RandAndRandRange) {
  CRandGen* gen = CRandGen::GetInstance();
  ASSERT_NE(gen, nullptr);

  struct Case {
    u32 lo, hi;
  } const ranges[] = {{0, 0}, {7, 7}, {10, 20}, {0, 1}, {0, kFullRangeHi}, {1, kFullRangeHi}, {0xFFFFFFF0u, kFullRangeHi}};
  for (const Case& c : ranges) {
    // Reseeded for each range so every range is checked against the same word sequence.
    gen->Seed(42);
    std::mt19937 reference(42);
    // Unsigned wraparound gives the span: {10,20} gives 11, so want is 10 + word % 11;
    // {0xFFFFFFF0,max} gives 16; {0,max} wraps to 0 and the raw word is expected.
    const u32 span = c.hi + 1 - c.lo;  // 0 for the full range
    for (int i = 0; i < 200; ++i) {
      const u32 word = reference();
      const u32 want = span == 0 ? word : c.lo + word % span;
      const u32 got = gen->RandRange(c.lo, c.hi);
      ASSERT_EQ(got, want) << c.lo << ".." << c.hi;
      ASSERT_TRUE(got >= c.lo && got <= c.hi);
    }
  }

  gen->Seed(7);
  std::mt19937 reference(7);
  for (int i = 0; i < 100; ++i) {
    // Rand(1) is always 0 but still uses up a word, so the reference is advanced in step for the
    // checks that follow.
    ASSERT_EQ(gen->Rand(1), 0u);
    reference();
  }
  // Rand(n) is the next word modulo n, including n = 0x80000001, which is above half the word
  // range.
  for (u32 n : {2u, 10u, 1000u, 0x80000001u}) EXPECT_EQ(gen->Rand(n), reference() % n);

  // Equal seeds give equal sequences.
  gen->Seed(99);
  u32 first[20];
  for (u32& w : first) w = gen->Rand(1000);
  gen->Seed(99);
  for (u32 w : first) EXPECT_EQ(gen->Rand(1000), w);

  EXPECT_EQ(AssertGetCount(), 0u);
  // A zero bound returns 0 and raises exactly one assertion, as the counter check shows.
  EXPECT_EQ(gen->Rand(0), 0u);
  EXPECT_EQ(AssertGetCount(), 1u);
}

TEST_F(ServicesTest, SingletonsLiveInTheTable) {
  CRandGen* gen = CRandGen::GetInstance();
  CCrc32* crc = CCrc32::GetInstance();
  ASSERT_NE(gen, nullptr);
  ASSERT_NE(crc, nullptr);
  EXPECT_EQ(CRandGen::GetInstance(), gen);
  EXPECT_EQ(CCrc32::GetInstance(), crc);
  // Each service is registered in the table under a fixed class key, and Find returns the same
  // object that GetInstance does.
  EXPECT_EQ(CSingleton::Find(0x64780132u), gen);
  EXPECT_EQ(CSingleton::Find(0x02744002u), crc);
  // Deleting a singleton removes it from the table without an assertion, so Find then returns
  // NULL.
  delete gen;
  EXPECT_EQ(CSingleton::Find(0x64780132u), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);

  // Without an application there is no table and no object.
  CApp::SetInstance(nullptr);
  EXPECT_EQ(CRandGen::GetInstance(), nullptr);
  EXPECT_EQ(CCrc32::GetInstance(), nullptr);
  // The fixture's application is put back before the test ends, so teardown sees the same state as
  // in the other tests.
  CApp::SetInstance(&m_app);
}

// A singleton whose destructor deletes another one (its victim), when that
// one still lives.
class ChainedSingleton : public CSingleton {
 public:
  // GetClassId is expected to return the key passed here, since the test compares the recorded ids
  // with the keys 0x5100 to 0x5103.
  ChainedSingleton(u32 key, std::vector<ChainedSingleton*>* live, std::vector<u32>* destroyed)
      : CSingleton(key), m_live(live), m_destroyed(destroyed) {}
  // The object records its id and clears its own slot in live before deleting its victim, so a
  // victim whose destructor points back here sees NULL and does not delete this object a second
  // time.
  ~ChainedSingleton() override {
    m_destroyed->push_back(GetClassId());
    for (ChainedSingleton*& s : *m_live) {
      if (s == this) s = nullptr;
    }
    if (m_victim >= 0 && (*m_live)[static_cast<size_t>(m_victim)] != nullptr) {
      delete (*m_live)[static_cast<size_t>(m_victim)];
    }
  }
  // Index into live of the singleton this destructor deletes; -1 means none.
  int m_victim = -1;

 private:
  std::vector<ChainedSingleton*>* m_live;
  std::vector<u32>* m_destroyed;
};

// Deleting the application deletes every singleton in its table while those destructors delete
// other entries; each object must be destroyed exactly once and no assertion may fire.
TEST(AppTeardown, SingletonsThatDeleteOtherSingletonsAreEachDeletedOnce) {
  const struct {
    const char* name;
    u32 tableSize;
    std::vector<int> victims;  // per singleton: the one its destructor deletes (-1: none)
  } cases[] = {
      // One bucket: the neighbour in the chain is the one deleted.
      {"each deletes the one made before it", 1, {-1, 0, 1, 2}},
      {"each deletes the one made after it", 1, {1, 2, 3, -1}},
      {"pairs deleting each other", 1, {1, 0, 3, 2}},
      {"pairs across buckets", 17, {3, 2, 1, 0}},
  };
  for (const auto& c : cases) {
    AssertReset();
    std::vector<ChainedSingleton*> live;
    std::vector<u32> destroyed;
    auto* app = new CBareTestApp();
    // With a table size of 1 all four keys share one bucket; with 17 they spread over several
    // buckets.
    ASSERT_TRUE(app->InstallWithSingletonTable(c.tableSize, 4));
    live.reserve(c.victims.size());
    for (size_t i = 0; i < c.victims.size(); ++i) {
      live.push_back(new ChainedSingleton(0x5100 + static_cast<u32>(i), &live, &destroyed));
      live.back()->m_victim = c.victims[i];
    }
    // This delete starts the cascade of singleton destructors under test.
    delete app;
    EXPECT_EQ(CApp::GetInstance(), nullptr) << c.name;
    // Sorted because the order of destruction depends on how the table is walked.
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<u32>{0x5100, 0x5101, 0x5102, 0x5103})) << c.name;
    EXPECT_EQ(AssertGetCount(), 0u) << c.name;
  }
}

// ---- CRC-32 -----------------------------------------------------------------

// Bit-at-a-time reference of the same checksum.
u32 ReferenceCrc(const u8* data, size_t n) {
  // The reference works MSB first without reflection, starting from all ones and inverting at the
  // end.
  u32 crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<u32>(data[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return ~crc;
}

TEST_F(ServicesTest, Crc32) {
  CCrc32* crc = CCrc32::GetInstance();
  ASSERT_NE(crc, nullptr);
  const u8* digits = reinterpret_cast<const u8*>("123456789");
  EXPECT_EQ(crc->Compute(digits, 9), 0xFC891918u);
  // With no input the register stays at 0xFFFFFFFF, and the final inversion gives 0.
  EXPECT_EQ(crc->Compute(digits, 0), 0u);

  u8 data[1000];
  for (int i = 0; i < 1000; ++i) data[i] = static_cast<u8>(i * 31 + (i >> 3));
  // Lengths on both sides of 256 and the full buffer are compared with the bit-wise reference.
  for (u32 n : {1u, 2u, 255u, 256u, 1000u}) EXPECT_EQ(crc->Compute(data, n), ReferenceCrc(data, n)) << n;

  // In steps equals in one go.
  const u32 whole = crc->Compute(data, 1000);
  for (u32 split : {0u, 1u, 9u, 500u, 999u, 1000u}) {
    // The third argument continues from an earlier result; with split 0, Compute(data, 0) is 0,
    // and continuing from 0 must equal a fresh start.
    EXPECT_EQ(crc->Compute(data + split, 1000 - split, crc->Compute(data, split)), whole) << split;
  }
  u32 running = 0;
  // Feeding one byte at a time from 0 must reach the same value as a single call over all 1000
  // bytes.
  for (int i = 0; i < 1000; ++i) running = crc->Compute(data + i, 1, running);
  EXPECT_EQ(running, whole);
}

// ---- properties ------------------------------------------------------------

class PropertiesTest : public ::testing::Test {
 protected:
  void Load(const std::string& text) {
    CArrayInputStream in;
    // A failed ASSERT returns only from this helper, so the calling test goes on with whatever was
    // loaded.
    ASSERT_TRUE(in.Open(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size())));
    m_props.Load(&in);
  }
  CProperties m_props;
};

TEST_F(PropertiesTest, LoadsConfigurationText) {
  // NUL bytes inside a line are dropped; CR of CRLF lines is trimmed.
  static const char kText[] =
      "a = 1\r\n"
      "a=2\n"
      "#b=3\n"
      "!e=4\n"
      "  c : x  \r\n"
      "d\n"
      "=lead\n"
      ": colon\n"
      "f=\r\n"
      "\r\n"
      "\n"
      "  #g=5\n"
      "n\0u\0m=4\0002\n"
      "url = http://host:80/a=b\n"
      "big=99999999999\n"
      "neg=-99999999999\n"
      "last=end";
  // The explicit length keeps the embedded NULs, which a plain C string would cut off.
  Load(std::string(kText, sizeof kText - 1));

  struct Case {
    const char* key;
    const char* value;  // NULL: absent
  } const cases[] = {
      {"a", "1"},      {"b", nullptr}, {"#b", nullptr}, {"e", nullptr},
      {"!e", nullptr}, {"c", "x"},     {"d", nullptr},  {"=", "lead"},
      {":", "colon"},  {"", nullptr},  {"f", nullptr},  {"#g", "5"},     {"num", "42"},
      {"url", "http://host:80/a=b"},   {"last", "end"}, {"A", nullptr},
  };
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      EXPECT_FALSE(m_props.Has(c.key)) << c.key;
      EXPECT_EQ(m_props.GetString(c.key), nullptr) << c.key;
    } else {
      EXPECT_TRUE(m_props.Has(c.key)) << c.key;
      EXPECT_STREQ(m_props.GetString(c.key), c.value) << c.key;
    }
  }
  // The ten entries are a, c, =, :, #g, num, url, big, neg and last; the duplicate a, the comment
  // lines, d, and the empty value of f add nothing.
  EXPECT_EQ(m_props.GetCount(), 10);
  EXPECT_EQ(m_props.GetInt("a"), 1);
  EXPECT_EQ(m_props.GetInt("num"), 42);
  // Values beyond the int range are clamped: 99999999999 gives INT_MAX and its negative gives
  // INT_MIN, while text that is not a number gives 0.
  EXPECT_EQ(m_props.GetInt("big"), INT_MAX);
  EXPECT_EQ(m_props.GetInt("neg"), INT_MIN);
  EXPECT_EQ(m_props.GetInt("absent"), 0);
  EXPECT_EQ(m_props.GetInt("c"), 0);
}

TEST_F(PropertiesTest, GetBool) {
  // Only "true" in any letter case, with the spaces around it trimmed, counts as true; "1", "yes",
  // "truex" and "tru" do not.
  Load("t1=TRUE\nt2=true\nt3= True \r\nf1=1\nf2=yes\nf3=truex\nf4=false\nf5=tru\n");
  for (const char* key : {"t1", "t2", "t3"}) EXPECT_TRUE(m_props.GetBool(key)) << key;
  for (const char* key : {"f1", "f2", "f3", "f4", "f5", "absent"}) EXPECT_FALSE(m_props.GetBool(key)) << key;
}

TEST_F(PropertiesTest, AddAndNullKeys) {
  EXPECT_TRUE(m_props.Add("k", "v"));
  // A duplicate key is refused and the stored value is kept.
  EXPECT_FALSE(m_props.Add("k", "w"));  // the first occurrence wins
  EXPECT_STREQ(m_props.GetString("k"), "v");
  // A NULL or empty key or value is refused, so only "k" is counted.
  EXPECT_FALSE(m_props.Add(nullptr, "v"));
  EXPECT_FALSE(m_props.Add("", "v"));
  EXPECT_FALSE(m_props.Add("x", nullptr));
  EXPECT_FALSE(m_props.Add("x", ""));
  EXPECT_EQ(m_props.GetCount(), 1);

  EXPECT_EQ(m_props.GetString(nullptr), nullptr);
  EXPECT_EQ(m_props.GetInt(nullptr), 0);
  EXPECT_FALSE(m_props.GetBool(nullptr));

  m_props.RemoveAll();
  EXPECT_EQ(m_props.GetCount(), 0);
  EXPECT_FALSE(m_props.Has("k"));
}

TEST_F(PropertiesTest, OddInputNeverBreaksTheTable) {
  // Only NULs, only separators, a long line, and a line split by NULs at its end.
  Load(std::string(300, '\0'));
  EXPECT_EQ(m_props.GetCount(), 0);
  // Of the lines of separators only "=:" has both a key ("=") and a value;
  // "====" comes later with the same key.
  Load("=\n:\n=:\n:=\n====\n");
  EXPECT_EQ(m_props.GetCount(), 1);
  EXPECT_STREQ(m_props.GetString("="), ":");
  m_props.RemoveAll();
  std::string longLine = "long=" + std::string(5000, 'v');
  // The 5000-character value must be kept whole, and the NULs after the last line must not stop
  // "after" from being read.
  Load(longLine + "\nafter=1" + std::string(3, '\0'));
  EXPECT_EQ(m_props.GetString("long") ? std::strlen(m_props.GetString("long")) : 0u, 5000u);
  EXPECT_EQ(m_props.GetInt("after"), 1);
  EXPECT_EQ(AssertGetCount(), 0u);
}

}  // namespace
