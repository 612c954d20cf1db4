// The archive reader reading text members of the current locale's bundle:
//   TextMember/Cached/<zlib>   members of one bundle in turn: the bundle's
//                              directory stays loaded
//   TextMember/Reload/<zlib>   the locale alternates between two bundles on
//                              every read, so every read loads the directory
//                              again first
// Argument 0: stored bundles, 1: zlib-compressed bundles. Each bundle holds
// 300 texts of about 40 UTF-16 characters; every read takes the whole text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BigPack.h"
#include "CBigFileReader.h"
#include "CMemoryFile.h"

namespace {

constexpr u32 kTexts = 300;

std::vector<u8> Text(u32 locale, u32 i) {
  const std::string s = (locale == 0 ? "Text number " : "Textnummer ") + std::to_string(i) +
                        " of the song list and menus";
  std::vector<u8> v;
  for (char c : s) {
    v.push_back(static_cast<u8>(c));
    v.push_back(0);
  }
  return v;
}

std::vector<u8> MakeArchive(bool compressed) {
  bigpack::Archive a;
  for (u32 l = 0; l < 2; ++l) {
    bigpack::Resource agg;
    agg.id = 0x100 + l;
    agg.attribute = 0x521B2402;
    agg.isAggregate = true;
    agg.compressed = compressed;
    agg.aggregate.flags = bigpack::kAggregateConsecutive | bigpack::kAggregateAttributes;
    for (u32 i = 0; i < kTexts; ++i) agg.aggregate.members.push_back({i, 0x43735EB4, 4, 0, Text(l, i)});
    a.resources.push_back(agg);
  }
  std::vector<u8> bytes;
  std::string error;
  bigpack::WriteArchive(a, &bytes, &error);
  return bytes;
}

const u32 kBundles[] = {0x100, 0x101};

void ReadText(benchmark::State& state, CBigFileReader& reader, u32 key) {
  CInputStream window;
  if (!reader.Load(0x21FF0000 | key, &window)) {
    state.SkipWithError("load failed");
    return;
  }
  u8 buf[256];
  const u32 n = window.Available();
  window.Read(buf, n < sizeof(buf) ? n : static_cast<u32>(sizeof(buf)));
  benchmark::DoNotOptimize(buf);
}

void TextMemberCached(benchmark::State& state) {
  CBigFileReader reader;
  reader.Open(new CMemoryFile(MakeArchive(state.range(0) != 0)));
  reader.SetLocaleAggregateTable(kBundles, 2);
  u32 key = 0;
  for (auto _ : state) {
    ReadText(state, reader, key);
    key = (key + 7) % kTexts;
  }
}

void TextMemberReload(benchmark::State& state) {
  CBigFileReader reader;
  reader.Open(new CMemoryFile(MakeArchive(state.range(0) != 0)));
  reader.SetLocaleAggregateTable(kBundles, 2);
  u32 key = 0;
  u32 locale = 0;
  for (auto _ : state) {
    locale ^= 1;
    reader.SetLocale(locale);
    ReadText(state, reader, key);
    key = (key + 7) % kTexts;
  }
}

BENCHMARK(TextMemberCached)->Name("TextMember/Cached")->Arg(0)->Arg(1);
BENCHMARK(TextMemberReload)->Name("TextMember/Reload")->Arg(0)->Arg(1);

}  // namespace
