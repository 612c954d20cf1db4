// Resource manager: what a second fetch of a loaded handle costs (one table
// lookup and a reference), next to the first fetch that reads, builds and
// registers the resource. Pairs share a prefix:
//   Refetch/N       fetch of a loaded handle + its release, N resources loaded
//   Find/N          lookup without a reference, N resources loaded
//   FirstFetch/N    fetch from the archive (read, build, register) + release
//                   (which frees it again), N resources loaded
// The archive is built in memory with bigpack (stored 64-byte binaries).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BigPack.h"
#include "CApp.h"
#include "CBigFileReader.h"
#include "CHash.h"
#include "CMemoryFile.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "ResourceIds.h"

namespace {

class BenchApp : public CApp {
 public:
  BenchApp() {
    SetInstance(this);
    m_singletonTable = new CHash();
    m_singletonTable->Init(20, 20, true);
  }
  i32 Init() override { return 0; }
  void Shutdown() override {}
  void Tick() override {}
  void HandleEvent(u32, u32, u32) override {}
};

// An application whose manager has keys kFirst .. kFirst + n - 1 loaded
// (kFirst + n is in the archive but not loaded). The keys stay clear of the
// metadata's.
constexpr u32 kFirst = 1000;

struct Loaded {
  explicit Loaded(u32 n) {
    bigpack::Archive a;
    for (u32 k = kFirst; k <= kFirst + n; ++k) {
      bigpack::Resource r;
      r.id = k;
      r.attribute = ClassId_CBinary;
      r.data.assign(64, static_cast<u8>(k));
      a.resources.push_back(r);
    }
    a.hasMetadata = true;
    std::vector<u8> bytes;
    std::string error;
    ok = bigpack::WriteArchive(a, &bytes, &error);
    ok = ok && reader.Open(new CMemoryFile(std::move(bytes)));
    manager = new CResourceManager_v1();
    app.m_pResourceManager = manager;
    ok = ok && manager->Init(&reader, 500, 33, true);
    for (u32 k = kFirst; ok && k < kFirst + n; ++k) {
      CResource* r = nullptr;
      ok = manager->GetResourceByHandle(k, &r) == ResourceResult_Loaded;
    }
  }
  ~Loaded() { manager->Shutdown(); }

  BenchApp app;
  CBigFileReader reader;
  CResourceManager_v1* manager = nullptr;  // deleted by the application
  bool ok = false;
};

void Refetch(benchmark::State& state) {
  const u32 n = static_cast<u32>(state.range(0));
  Loaded env(n);
  if (!env.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  u32 k = kFirst;
  for (auto _ : state) {
    CResource* r = nullptr;
    benchmark::DoNotOptimize(env.manager->GetResourceByHandle(k, &r));
    env.manager->ReleaseResourceByHandle(k);
    k = k + 1 == kFirst + n ? kFirst : k + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void Find(benchmark::State& state) {
  const u32 n = static_cast<u32>(state.range(0));
  Loaded env(n);
  if (!env.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  u32 k = kFirst;
  for (auto _ : state) {
    CResource* r = nullptr;
    benchmark::DoNotOptimize(env.manager->FindResource(k, &r));
    k = k + 1 == kFirst + n ? kFirst : k + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void FirstFetch(benchmark::State& state) {
  const u32 n = static_cast<u32>(state.range(0));
  Loaded env(n);
  if (!env.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  const u32 fresh = kFirst + n;
  for (auto _ : state) {
    CResource* r = nullptr;
    benchmark::DoNotOptimize(env.manager->GetResourceByHandle(fresh, &r));
    env.manager->ReleaseResourceByHandle(fresh);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Refetch)->Arg(1)->Arg(100)->Arg(2000);
BENCHMARK(Find)->Arg(1)->Arg(100)->Arg(2000);
BENCHMARK(FirstFetch)->Arg(1)->Arg(100)->Arg(2000);

}  // namespace
