// Name hash and hash table speed against the usual alternatives. Pairs that
// belong together share a prefix so they sit side by side in one run:
//   Key/StringToKey vs Key/Fnv1a           (same 1000 names)
//   Lookup1k/CHash  vs Lookup1k/UnorderedMap (same 1000 keys, all found)
// Compare the items_per_second columns of each pair; Key/Ratio and
// Lookup1k/Ratio time both sides in turn and report ours over theirs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchRatio.h"
#include "CHash.h"
#include "CStringToKey.h"

namespace {

constexpr int kEntries = 1000;

// Names shaped like the ones the engine hashes: class names, event and
// resource names of a few to some twenty characters.
const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    const char* stems[] = {"CClass", "EventId_AppStart", "Handle_GameInput", "menu/title", "ICGraphics2d",
                           "Vex-Force-Locale", "song_", "FX_Hit", "uint32", "TextureAtlas"};
    std::vector<std::string> out;
    char buf[64];
    for (int i = 0; i < kEntries; ++i) {
      std::snprintf(buf, sizeof buf, "%s%d", stems[i % 10], i);
      out.emplace_back(buf);
    }
    return out;
  }();
  return names;
}

u32 Fnv1a(const char* s) {
  u32 h = 2166136261u;
  for (; *s != '\0'; ++s) {
    h ^= static_cast<unsigned char>(*s);
    h *= 16777619u;
  }
  return h;
}

template <u32 (*Hash)(const char*)>
void HashAll(const std::vector<std::string>& names) {
  for (const std::string& n : names) benchmark::DoNotOptimize(Hash(n.c_str()));
}

template <u32 (*Hash)(const char*)>
void HashNames(benchmark::State& state) {
  const std::vector<std::string>& names = Names();
  for (auto _ : state) HashAll<Hash>(names);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

u32 KeyOf(const char* s) { return StringToKey(s, false); }

void BM_Key_StringToKey(benchmark::State& state) { HashNames<KeyOf>(state); }
void BM_Key_Fnv1a(benchmark::State& state) { HashNames<Fnv1a>(state); }

void BM_Key_Ratio(benchmark::State& state) {
  const std::vector<std::string>& names = Names();
  RunRatio(state, [&] { HashAll<KeyOf>(names); }, [&] { HashAll<Fnv1a>(names); });
}

std::vector<u32> Keys() {
  std::vector<u32> keys;
  for (const std::string& n : Names()) keys.push_back(StringToKey(n.c_str()));
  return keys;
}

// The same 1000 keys in each table, each key mapped to itself.
bool FillHash(CHash& hash, const std::vector<u32>& keys) {
  if (!hash.Init(kEntries, 50, true)) return false;
  for (u32 k : keys) hash.Insert(k, static_cast<uptr>(k));
  return true;
}
void FillMap(std::unordered_map<u32, uptr>& map, const std::vector<u32>& keys) {
  map.reserve(kEntries);
  for (u32 k : keys) map.emplace(k, static_cast<uptr>(k));
}

void FindAll(const CHash& hash, const std::vector<u32>& keys) {
  for (u32 k : keys) {
    uptr v = 0;
    benchmark::DoNotOptimize(hash.Find(k, &v));
    benchmark::DoNotOptimize(v);
  }
}
void FindAll(const std::unordered_map<u32, uptr>& map, const std::vector<u32>& keys) {
  for (u32 k : keys) {
    auto it = map.find(k);
    benchmark::DoNotOptimize(it);
  }
}

void BM_Lookup1k_CHash(benchmark::State& state) {
  const std::vector<u32> keys = Keys();
  CHash hash;
  if (!FillHash(hash, keys)) {
    state.SkipWithError("CHash::Init failed");
    return;
  }
  for (auto _ : state) FindAll(hash, keys);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

void BM_Lookup1k_UnorderedMap(benchmark::State& state) {
  const std::vector<u32> keys = Keys();
  std::unordered_map<u32, uptr> map;
  FillMap(map, keys);
  for (auto _ : state) FindAll(map, keys);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

void BM_Lookup1k_Ratio(benchmark::State& state) {
  const std::vector<u32> keys = Keys();
  CHash hash;
  if (!FillHash(hash, keys)) {
    state.SkipWithError("CHash::Init failed");
    return;
  }
  std::unordered_map<u32, uptr> map;
  FillMap(map, keys);
  RunRatio(state, [&] { FindAll(hash, keys); }, [&] { FindAll(map, keys); });
}

}  // namespace

BENCHMARK(BM_Key_StringToKey)->Name("Key/StringToKey");
BENCHMARK(BM_Key_Fnv1a)->Name("Key/Fnv1a");
BENCHMARK(BM_Key_Ratio)->Name("Key/Ratio");
BENCHMARK(BM_Lookup1k_CHash)->Name("Lookup1k/CHash");
BENCHMARK(BM_Lookup1k_UnorderedMap)->Name("Lookup1k/UnorderedMap");
BENCHMARK(BM_Lookup1k_Ratio)->Name("Lookup1k/Ratio");
