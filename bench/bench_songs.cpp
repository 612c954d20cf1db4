// The song catalogue's work on the UI thread, as a share of the 50 ms tick
// ("tick_share", BenchTickShare.h):
//   SongLoadStep      one loading step of a part file: 25,000 bytes read
//                     from the file and their stored negation undone (what
//                     one application update does while a song loads);
//   DeleteSongFiles   deleting one downloaded song's part files and saving
//                     the history (the unit of the 25 ms slices of "delete
//                     all downloads");
//   MakeRoom/N        making room for a download with a history.dat of N
//                     entries (a damaged or hostile file: the game keeps at
//                     most 8), all but 7 of them deleted; "items_per_second"
//                     counts entries, and stays the same from 4,000 entries
//                     to 16,000 when the cost is linear in the history;
//   ParseSongList/N   the catalogue replaced by a list of N songs (a server
//                     reply, or songlist.dat at the start), sorted and
//                     grouped, each song's part files looked up;
//   SongListCheck/N   a song list from the server read whole and dropped,
//                     which the client does before the list replaces the
//                     catalogue;
//   LeaderBoardRead/N a table reply of N tables of 11 entries read into the
//                     leaderboard (the answer to a score upload).
// The files live in a temporary data folder (STRUMVALE_DATA_DIR).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchTickShare.h"
#include "CAppProperties.h"
#include "CArrayInputStream.h"
#include "CLeaderBoard.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "TestApp.h"

namespace {

// A data folder, an application and the catalogue in media mode 1.
struct Folder {
  std::filesystem::path dir;
  std::unique_ptr<CTestApp> app;
  CSongListMgr* list = nullptr;

  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sv_bench_songs_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir = pattern;
    setenv("STRUMVALE_DATA_DIR", dir.c_str(), 1);
    app = std::make_unique<CTestApp>();
    if (app->Init() != 0) return;
    CAppProperties::GetInstance()->Add("Vex-Song-Type", "0");
    list = CSongListMgr::GetInstance();
    list->ApplyProperties();
  }
  ~Folder() {
    app.reset();
    unsetenv("STRUMVALE_DATA_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void Write(const std::string& name, const std::vector<u8>& bytes) const {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
  }
};

// u16 count, then n records {id, 3 fields: title, lock, field 5}.
std::vector<u8> SongList(u32 n) {
  std::vector<u8> b = {static_cast<u8>(n), static_cast<u8>(n >> 8)};
  for (u32 i = 0; i < n; ++i) {
    const u32 id = (i * 7919u) % 100000u + 1;
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<u8>(id >> (8 * k)));
    const std::string title = "Song number " + std::to_string(i);
    b.insert(b.end(), {3, 0, 0, 0, 0, static_cast<u8>(title.size())});
    b.insert(b.end(), title.begin(), title.end());
    b.insert(b.end(), {4, 0, 0, 0, 5, 0, 0, 0});
  }
  return b;
}

void SongLoadStep(benchmark::State& state) {
  Folder folder;
  if (folder.list == nullptr) return state.SkipWithError("no application");
  CArrayInputStream in;
  const std::vector<u8> list = SongList(1);
  in.Open(list.data(), static_cast<u32>(list.size()));
  folder.list->ParseSongList(&in, false);
  CSong* song = folder.list->GetSong(0);
  // A small notes package (3 x 3 counts, ten tracks of 4 bytes), and an
  // audio part of 200 steps.
  std::vector<u8> notes = {3, 3};
  for (int i = 0; i < 10; ++i) notes.insert(notes.end(), {0, 0, 0, 4});
  notes.resize(notes.size() + 40, 1);
  folder.Write("1g.sng", notes);
  folder.Write("1h.sng", std::vector<u8>(200 * kSongLoadStepBytes, 0x5A));
  song->RefreshPresentParts();
  for (auto _ : state) {
    CSongMedia* media = song->GetMedia();
    if (media == nullptr || media->m_streamOffset + kSongLoadStepBytes >= media->m_streamSize) {
      // A fresh request whose notes are read; the audio part's steps follow.
      state.PauseTiming();
      song->Reset();
      song->RequestMedia(0, 0);
      folder.list->StepSongLoading(nullptr);
      folder.list->StepSongLoading(nullptr);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(folder.list->StepSongLoading(nullptr));
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations()) * kSongLoadStepBytes);
  ReportTickShare(state);
}
BENCHMARK(SongLoadStep)->UseRealTime();

void DeleteSongFiles(benchmark::State& state) {
  Folder folder;
  if (folder.list == nullptr) return state.SkipWithError("no application");
  const std::vector<u8> part(64 * 1024, 7);
  // Other songs' entries, so that every save writes a history of 8 entries.
  for (u32 id = 1000; id < 1007; ++id) folder.list->AddHistory(id, 1);
  for (auto _ : state) {
    state.PauseTiming();
    folder.Write("2g.sng", part);
    folder.Write("2h.prt", part);
    folder.list->AddHistory(2, 1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(folder.list->DeleteSongFiles(2, 1));
  }
  ReportTickShare(state);
}
BENCHMARK(DeleteSongFiles)->UseRealTime();

void MakeRoom(benchmark::State& state) {
  Folder folder;
  if (folder.list == nullptr) return state.SkipWithError("no application");
  const u32 n = static_cast<u32>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Two parts of each of n / 2 other songs, oldest first.
    while (folder.list->GetHistoryCount() > 0) {
      const CSongListMgr::HistoryEntry e = folder.list->GetHistoryEntry(0);
      folder.list->RemoveHistory(e.songId, e.part);
    }
    for (u32 i = 0; i < n; ++i) folder.list->AddHistory(1000 + i / 2, static_cast<u8>(i % 2));
    state.ResumeTiming();
    benchmark::DoNotOptimize(folder.list->MakeSpaceForSong(1, 0));
  }
  state.SetItemsProcessed(static_cast<i64>(state.iterations()) * n);
  ReportTickShare(state);
}
BENCHMARK(MakeRoom)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();

void ParseSongList(benchmark::State& state) {
  Folder folder;
  if (folder.list == nullptr) return state.SkipWithError("no application");
  const std::vector<u8> list = SongList(static_cast<u32>(state.range(0)));
  for (auto _ : state) {
    CArrayInputStream in;
    in.Open(list.data(), static_cast<u32>(list.size()));
    benchmark::DoNotOptimize(folder.list->ParseSongList(&in, false));
  }
  ReportTickShare(state);
}
BENCHMARK(ParseSongList)->Arg(15)->Arg(500)->UseRealTime();

void SongListCheck(benchmark::State& state) {
  const std::vector<u8> list = SongList(static_cast<u32>(state.range(0)));
  for (auto _ : state) {
    CArrayInputStream in;
    in.Open(list.data(), static_cast<u32>(list.size()));
    benchmark::DoNotOptimize(CSongListMgr::IsSongListWhole(&in));
  }
  ReportTickShare(state);
}
BENCHMARK(SongListCheck)->Arg(15)->Arg(500)->UseRealTime();

// u16 n, n tables {u32 id, u16 11, 11 entries {user id, rank, name, score}}
// (big-endian).
std::vector<u8> TableReply(u32 n) {
  std::vector<u8> b;
  auto put = [&b](u32 x, int bytes) {
    for (int k = bytes - 1; k >= 0; --k) b.push_back(static_cast<u8>(x >> (8 * k)));
  };
  put(n, 2);
  for (u32 t = 0; t < n; ++t) {
    put(20001 + t, 4);
    put(MAX_LEADERBOARD_TABLE_SCORES, 2);
    for (u32 e = 1; e <= MAX_LEADERBOARD_TABLE_SCORES; ++e) {
      const std::string name = "Player" + std::to_string(e);
      put(1000 + e, 4);
      put(e, 4);
      put(static_cast<u32>(name.size()), 2);
      b.insert(b.end(), name.begin(), name.end());
      put(100000 - e, 4);
    }
  }
  return b;
}

void LeaderBoardRead(benchmark::State& state) {
  Folder folder;
  CLeaderBoard* board = folder.list != nullptr ? CLeaderBoard::GetInstance() : nullptr;
  if (board == nullptr) return state.SkipWithError("no application");
  const std::vector<u8> reply = TableReply(static_cast<u32>(state.range(0)));
  for (auto _ : state) {
    CArrayInputStream in;
    in.Open(reply.data(), static_cast<u32>(reply.size()));
    in.SetByteSwap(true);
    benchmark::DoNotOptimize(board->Read(&in));
  }
  ReportTickShare(state);
}
BENCHMARK(LeaderBoardRead)->Arg(16)->Arg(500)->UseRealTime();

}  // namespace
