// The resource bank on an archive written by bigpack: time slices measured
// with a clock that advances as keys are loaded, progress, failures and
// what is given back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BigPack.h"
#include "CBigFileReader.h"
#include "CBinary.h"
#include "CMemoryFile.h"
#include "CResBank.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "Debug.h"
#include "ResourceIds.h"
#include "TestApp.h"

namespace {

constexpr u32 kFirstMember = 1;  // binaries 1..10
constexpr u32 kKeyset3 = 100;
constexpr u32 kKeyset10 = 101;
constexpr u32 kKeysetWithMissing = 102;  // 1, 99 (absent), 2
constexpr u32 kKeysetEmpty = 103;
constexpr u32 kNotAKeyset = 104;  // a binary
constexpr u32 kMissing = 99;

void Put32(std::vector<u8>* v, u32 x) {
  for (int i = 0; i < 4; ++i) v->push_back(static_cast<u8>(x >> (8 * i)));
}

bigpack::Resource Res(u32 id, u32 attribute, std::vector<u8> data) {
  bigpack::Resource r;
  r.id = id;
  r.attribute = attribute;
  r.data = std::move(data);
  return r;
}

bigpack::Resource Keyset(u32 id, const std::vector<u32>& keys) {
  std::vector<u8> data = {static_cast<u8>(keys.size()), 0};
  for (u32 k : keys) Put32(&data, k);
  return Res(id, MimeKey_Keyset, data);
}

std::vector<u32> Members(u32 n) {
  std::vector<u32> keys;
  for (u32 i = 0; i < n; ++i) keys.push_back(kFirstMember + i);
  return keys;
}

// The time reads as perKeyMs for every key the bank has asked for: each key
// "takes" that long to load.
struct LoadClock {
  const CResBank* bank = nullptr;
  u32 perKeyMs = 0;
  static u32 Ticks(void* user) {
    const LoadClock* c = static_cast<const LoadClock*>(user);
    return 5000 + c->bank->GetLoaded() * c->perKeyMs;
  }
  static u32 Unix(void*) { return 0; }
};

class ResBankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AssertReset();
    m_app = std::make_unique<CTestApp>();
    ASSERT_EQ(m_app->Init(), 0);
    bigpack::Archive a;
    for (u32 k : Members(10)) a.resources.push_back(Res(k, ClassId_CBinary, {static_cast<u8>(k)}));
    a.resources.push_back(Keyset(kKeyset3, Members(3)));
    a.resources.push_back(Keyset(kKeyset10, Members(10)));
    a.resources.push_back(Keyset(kKeysetWithMissing, {1, kMissing, 2}));
    a.resources.push_back(Keyset(kKeysetEmpty, {}));
    a.resources.push_back(Res(kNotAKeyset, ClassId_CBinary, {1, 2, 3}));
    a.hasMetadata = true;
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(bigpack::WriteArchive(a, &bytes, &error)) << error;
    m_reader = std::make_unique<CBigFileReader>();
    ASSERT_TRUE(m_reader->Open(new CMemoryFile(std::move(bytes))));
    m_manager = new CResourceManager_v1();
    m_app->m_pResourceManager = m_manager;
    ASSERT_TRUE(m_manager->Init(m_reader.get(), 50, 10, true));
    m_clock.bank = &m_bank;
    const SvClock clock = {&LoadClock::Ticks, &LoadClock::Unix, &m_clock};
    SetClock(&clock);
  }
  void TearDown() override {
    m_bank.Unload();
    SetClock(nullptr);
    m_manager->Shutdown();
    m_app.reset();  // deletes the manager
    m_reader.reset();
    AssertReset();
  }
  // Resources the manager holds (registered or not).
  u32 Held() const { return m_manager->GetResourceCount() + m_manager->GetUnregisteredCount(); }
  u32 RefCount(u32 handle) {
    CResource* r = nullptr;
    return m_manager->FindResource(handle, &r) ? r->GetRefCount() : 0;
  }

  std::unique_ptr<CTestApp> m_app;
  std::unique_ptr<CBigFileReader> m_reader;
  CResourceManager_v1* m_manager = nullptr;
  LoadClock m_clock;
  CResBank m_bank;
};

}  // namespace

TEST_F(ResBankTest, LoadsInSlicesOf25Ms) {
  const struct {
    const char* name;
    u32 keyset;
    u32 perKeyMs;
    std::vector<u32> progress;  // after each update; the last one is done
  } cases[] = {
      {"3 keys of 10 ms in one update", kKeyset3, 10, {100}},
      {"10 keys of 30 ms: one per update", kKeyset10, 30, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {"10 keys of 12 ms: three per update", kKeyset10, 12, {30, 60, 90, 100}},
      {"10 keys of 25 ms: the budget is reached after each", kKeyset10, 25, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {"10 instant keys", kKeyset10, 0, {100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_clock.perKeyMs = c.perKeyMs;
    m_bank.Load(c.keyset);
    EXPECT_EQ(m_bank.GetState(), u32{ResBank_Loading});
    EXPECT_EQ(m_bank.GetProgress(), 0u);
    std::vector<u32> progress;
    for (size_t i = 0; i < c.progress.size() && m_bank.GetState() == ResBank_Loading; ++i) {
      m_bank.Update();
      progress.push_back(m_bank.GetProgress());
    }
    EXPECT_EQ(progress, c.progress);
    EXPECT_EQ(m_bank.GetState(), u32{ResBank_Done});
    EXPECT_EQ(m_bank.GetLoaded(), m_bank.GetCount());
    // One reference per member, and one for the keyset.
    for (u32 i = 0; i < m_bank.GetCount(); ++i) EXPECT_EQ(RefCount(kFirstMember + i), 1u) << i;
    EXPECT_EQ(RefCount(c.keyset), 1u);
    // A further update has nothing to do.
    m_bank.Update();
    EXPECT_EQ(m_bank.GetLoaded(), m_bank.GetCount());
    m_bank.Unload();
    EXPECT_EQ(m_bank.GetState(), u32{ResBank_Idle});
    EXPECT_EQ(Held(), 0u);
  }
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(ResBankTest, Failures) {
  // No keyset, or a resource that is not one: failed, holding nothing.
  for (u32 handle : {kMissing, kNotAKeyset}) {
    SCOPED_TRACE(handle);
    m_bank.Load(handle);
    EXPECT_EQ(m_bank.GetState(), u32{ResBank_Failed});
    EXPECT_EQ(m_bank.GetProgress(), 100u);
    EXPECT_EQ(m_bank.GetCount(), 0u);
    EXPECT_EQ(Held(), 0u);
    m_bank.Update();
    EXPECT_EQ(m_bank.GetLoaded(), 0u);
  }
  // A missing member fails the bank at once; it stays counted and every
  // key asked for is given back.
  m_clock.perKeyMs = 1;
  m_bank.Load(kKeysetWithMissing);
  m_bank.Update();
  EXPECT_EQ(m_bank.GetState(), u32{ResBank_Failed});
  EXPECT_EQ(m_bank.GetLoaded(), 2u);
  EXPECT_EQ(m_bank.GetProgress(), 100u);
  EXPECT_EQ(RefCount(1), 1u);
  EXPECT_EQ(RefCount(2), 0u);
  m_bank.Unload();
  EXPECT_EQ(Held(), 0u);
}

TEST_F(ResBankTest, EmptyKeysetIsDoneWithoutAskingForAnything) {
  m_bank.Load(kKeysetEmpty);
  EXPECT_EQ(m_bank.GetState(), u32{ResBank_Done});
  EXPECT_EQ(m_bank.GetProgress(), 100u);
  m_bank.Update();
  EXPECT_EQ(m_bank.GetLoaded(), 0u);
  EXPECT_EQ(Held(), 1u);  // the keyset
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(ResBankTest, LoadAgainAndUnloadEarly) {
  m_clock.perKeyMs = 0;
  m_bank.Load(kKeyset3);
  m_bank.Update();
  ASSERT_EQ(m_bank.GetState(), u32{ResBank_Done});
  // Loading another keyset gives everything of the first back first.
  m_bank.Load(kKeyset10);
  EXPECT_EQ(RefCount(kKeyset3), 0u);
  EXPECT_EQ(RefCount(1), 0u);
  EXPECT_EQ(Held(), 1u);
  EXPECT_EQ(m_bank.GetCount(), 10u);
  // Unloading before any update gives back the keyset alone.
  m_bank.Unload();
  EXPECT_EQ(Held(), 0u);
  EXPECT_EQ(m_bank.GetCount(), 0u);
  EXPECT_EQ(m_bank.GetProgress(), 100u);
}
