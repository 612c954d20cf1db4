// The song catalogue: song records in both byte orders, songlist.dat and
// history.dat round trips and damaged files, the media settings, deleting a
// song's part files, making room for a download, deleting all downloads in
// time slices and the unlock rules, in a fresh data folder per test.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CAppProperties.h"
#include "CArrayInputStream.h"
#include "CArrayOutputStream.h"
#include "CFileMgr_Win32.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "Debug.h"
#include "ICFileMgr.h"
#include "SongTestSupport.h"

namespace {

using songtest::Bytes;
using songtest::Record;
using songtest::Song;
using songtest::SongListBytes;
using songtest::WithCrc;

std::u16string Text(const char16_t* s) { return s != nullptr ? std::u16string(s) : std::u16string(u"<null>"); }

// ---- Song records -----------------------------------------------------------

class SongRecordTest : public songtest::SongFolderTest {};

TEST_F(SongRecordTest, ReadsAndWritesTheSameBytesInEitherByteOrder) {
  Record r;
  r.id = 0x01020304;
  // UTF-8 of "Café ☃" (2- and 3-byte forms), an artist, the third text and a
  // group heading.
  r.texts = {{0, "Caf\xC3\xA9 \xE2\x98\x83"}, {1, "Artist"}, {2, ""}, {3, "Heavy"}};
  r.lock = 1;
  r.field5 = 0xBEEF;
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    const Bytes bytes = RecordBytes(r, bigEndian);
    CArrayInputStream in;
    in.Open(bytes.data(), static_cast<u32>(bytes.size()));
    in.SetByteSwap(bigEndian);
    CSong song;
    ASSERT_TRUE(song.Read(&in));
    EXPECT_EQ(in.Available(), 0u);
    EXPECT_EQ(song.GetId(), 0x01020304u);
    EXPECT_EQ(Text(song.GetTitle()), u"Caf\u00E9 \u2603");
    EXPECT_EQ(Text(song.GetArtist()), u"Artist");
    EXPECT_EQ(song.GetArtist(), song.GetString(1));
    EXPECT_EQ(Text(song.GetString(2)), u"");
    EXPECT_EQ(Text(song.GetString(3)), u"Heavy");
    EXPECT_EQ(song.GetString(4), nullptr);
    EXPECT_TRUE(song.IsLocked());
    EXPECT_TRUE(song.IsGroupStart());
    EXPECT_EQ(song.GetField5(), 0xBEEF);
    EXPECT_EQ(song.GetInstrument(), -1);

    EXPECT_EQ(song.GetWriteSize(), bytes.size());
    Bytes written(bytes.size());
    CArrayOutputStream out;
    out.Open(written.data(), static_cast<u32>(written.size()));
    out.SetByteSwap(bigEndian);
    song.Write(&out);
    EXPECT_FALSE(out.GetFail());
    EXPECT_EQ(out.GetPosition(), bytes.size());
    EXPECT_EQ(written, bytes);
  }
}

TEST_F(SongRecordTest, FieldRules) {
  struct Case {
    const char* name;
    Record record;
    const char16_t* title;
    const char16_t* group;
    bool locked;
  };
  auto with = [](std::vector<std::pair<u8, std::string>> texts, u16 lock = 0) {
    Record r;
    r.id = 7;
    r.texts = std::move(texts);
    r.lock = lock;
    return r;
  };
  const Case cases[] = {
      {"heading of 1 character dropped", with({{0, "T"}, {3, "A"}}), u"T", nullptr, false},
      {"heading of 2 characters dropped", with({{3, "AB"}}), nullptr, nullptr, false},
      {"heading of 3 characters kept", with({{3, "ABC"}}), nullptr, u"ABC", false},
      {"heading counts characters, not bytes", with({{3, "\xC3\xA9\xC3\xA9"}}), nullptr, nullptr, false},
      {"tags 6 and above read and dropped", with({{6, "six"}, {200, "x"}, {0, "T"}}), u"T", nullptr, false},
      {"a repeated text keeps the last", with({{0, "one"}, {0, "two"}}), u"two", nullptr, false},
      {"lock flag is the low byte", with({{0, "T"}}, 0x0100), u"T", nullptr, false},
      {"malformed UTF-8 is an empty text", with({{0, "\xC3"}, {1, "ok"}}), u"", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = RecordBytes(c.record, false);
    CArrayInputStream in;
    in.Open(bytes.data(), static_cast<u32>(bytes.size()));
    CSong song;
    ASSERT_TRUE(song.Read(&in));
    EXPECT_EQ(in.Available(), 0u);
    EXPECT_EQ(Text(song.GetTitle()), Text(c.title));
    EXPECT_EQ(Text(song.GetString(SongString_Group)), Text(c.group));
    EXPECT_EQ(song.IsGroupStart(), c.group != nullptr);
    EXPECT_EQ(song.IsLocked(), c.locked);
  }
}

TEST_F(SongRecordTest, EveryTruncationFailsCleanly) {
  Record r = Song(99, "Title", "Group", true);
  r.texts.push_back({9, "dropped"});
  const Bytes bytes = RecordBytes(r, true);
  for (u32 n = 1; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    CArrayInputStream in;
    in.Open(bytes.data(), n);
    in.SetByteSwap(true);
    CSong song;
    EXPECT_FALSE(song.Read(&in));
  }
  // A text length far beyond the data.
  Bytes hostile = {0, 0, 0, 1, 1, 0, 0, 0, 0xFF, 0xFF, 'a'};
  CArrayInputStream in;
  in.Open(hostile.data(), static_cast<u32>(hostile.size()));
  CSong song;
  EXPECT_FALSE(song.Read(&in));
  EXPECT_EQ(song.GetTitle(), nullptr);
}

// ---- Settings ---------------------------------------------------------------

class SongSettingsTest : public songtest::SongFolderTest {};

TEST_F(SongSettingsTest, SongTypeChoosesTheMediaFormat) {
  struct Case {
    const char* value;  // NULL: absent
    i32 songType;
    u32 mediaMode;
    u32 typicalSize;
    bool asserts;
  };
  const Case cases[] = {
      {nullptr, 5, 2, 1162240, false}, {"0", 0, 1, 323584, false}, {"4", 4, 1, 74752, false},
      {"5", 5, 2, 1162240, false},     {"1", -1, 0, 0, true},       {"2", -1, 0, 0, true},
      {"3", -1, 0, 0, true},           {"6", -1, 0, 0, false},      {"-1", -1, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "absent");
    TearDown();
    SetUp();
    if (c.value != nullptr) CAppProperties::GetInstance()->Add("Vex-Song-Type", c.value);
    CSongListMgr* list = CSongListMgr::GetInstance();
    list->ApplyProperties();
    EXPECT_EQ(list->GetSongType(), c.songType);
    EXPECT_EQ(list->GetMediaMode(), c.mediaMode);
    EXPECT_EQ(AssertGetCount() != 0, c.asserts);
    if (c.asserts) {
      EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
    }
    AssertReset();
    EXPECT_EQ(list->GetTypicalSongSize(), c.typicalSize);
    EXPECT_EQ(AssertGetCount() != 0, c.typicalSize == 0);
    AssertReset();
  }
}

TEST_F(SongSettingsTest, SongListIdGivesTheOverallTable) {
  CSongListMgr* list = CSongListMgr::GetInstance();
  EXPECT_EQ(list->GetOverallTableId(), 10001u);
  list = Catalogue(5, 7);
  EXPECT_EQ(list->GetSongListId(), 7);
  EXPECT_EQ(list->GetOverallTableId(), 10007u);
}

// ---- The song list ----------------------------------------------------------

class SongListTest : public songtest::SongFolderTest {
 protected:
  std::vector<u32> Ids(CSongListMgr* list) {
    std::vector<u32> ids;
    for (u16 i = 0; i < list->GetSongCount(); ++i) ids.push_back(list->GetSong(i)->GetId());
    return ids;
  }
  // A fresh catalogue (the old one deleted) that runs Init.
  CSongListMgr* Restart(bool* ok) {
    delete CSongListMgr::GetInstance();
    CSongListMgr* list = CSongListMgr::GetInstance();
    *ok = list->Init();
    return list;
  }
};

TEST_F(SongListTest, SortsStablyByIdAndNumbersTheGroups) {
  CSongListMgr* list = Catalogue(5);
  LoadSongs(list, {Song(30, "thirty", "Gamma"), Song(10, "ten a", "Alpha"), Song(20, "twenty", "Beta"),
                   Song(10, "ten b"), Song(40, "forty")});
  ASSERT_EQ(Ids(list), (std::vector<u32>{10, 10, 20, 30, 40}));
  EXPECT_EQ(Text(list->GetSong(0)->GetTitle()), u"ten a");
  EXPECT_EQ(Text(list->GetSong(1)->GetTitle()), u"ten b");
  // The first song is group 0 although it starts a group.
  const u8 groups[] = {0, 0, 1, 2, 2};
  for (u16 i = 0; i < 5; ++i) EXPECT_EQ(list->GetSong(i)->GetGroupIndex(), groups[i]) << i;
  EXPECT_EQ(list->FindSong(20), list->GetSong(2));
  EXPECT_EQ(list->FindSong(21), nullptr);
  EXPECT_EQ(list->GetSong(5), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "index < m_songVector.Size()");
  AssertReset();
  list->SetCurrentSongId(30);
  EXPECT_EQ(list->GetCurrentSong(), list->GetSong(3));

  // A long list received in reverse order, each id twice: sorted by id,
  // each pair in the order received.
  std::vector<Record> reversed;
  for (u32 i = 0; i < 4000; ++i) reversed.push_back(Song(5000 - i / 2, std::to_string(i)));
  LoadSongs(list, reversed);
  ASSERT_EQ(list->GetSongCount(), 4000);
  for (u16 i = 0; i < 4000; ++i) {
    const u32 pair = 1999 - i / 2u;  // the pair received as records 2 * pair and 2 * pair + 1
    ASSERT_EQ(list->GetSong(i)->GetId(), 5000 - pair) << i;
    const std::string title = std::to_string(2 * pair + i % 2);
    ASSERT_EQ(Text(list->GetSong(i)->GetTitle()), std::u16string(title.begin(), title.end())) << i;
  }
}

TEST_F(SongListTest, SavedListReadsBackAtTheNextStart) {
  CSongListMgr* list = Catalogue(5);
  const std::vector<Record> records = {Song(202, "B", "Group Two"), Song(101, "A\xE2\x82\xAC", "", true)};
  const Bytes reply = SongListBytes(records, true);
  CArrayInputStream in;
  in.Open(reply.data(), static_cast<u32>(reply.size()));
  in.SetByteSwap(true);
  ASSERT_TRUE(list->ParseSongList(&in, true));
  // songlist.dat: little-endian, in catalogue order, with its checksum.
  EXPECT_EQ(ReadFile("songlist.dat"), WithCrc(SongListBytes({records[1], records[0]}, false)));

  bool ok = false;
  list = Restart(&ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(Ids(list), (std::vector<u32>{101, 202}));
  EXPECT_EQ(Text(list->GetSong(0)->GetTitle()), u"A\u20AC");
  EXPECT_TRUE(list->GetSong(0)->IsLocked());
  EXPECT_EQ(Text(list->GetSong(1)->GetString(SongString_Group)), u"Group Two");
  EXPECT_EQ(list->GetSong(1)->GetGroupIndex(), 1);
  EXPECT_TRUE(list->SaveSongList());
  EXPECT_EQ(ReadFile("songlist.dat"), WithCrc(SongListBytes({records[1], records[0]}, false)));
}

TEST_F(SongListTest, DamagedSongListFallsBackToTheBuiltInList) {
  const Bytes builtIn = SongListBytes({Song(101, "built in"), Song(111, "also built in")}, false);
  ASSERT_TRUE(StartSongArchive(builtIn));
  Catalogue(5);
  const Bytes good = SongListBytes({Song(5, "five"), Song(6, "six")}, false);
  Bytes badCrc = WithCrc(good);
  badCrc.back() ^= 1;
  Bytes longText = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 'x'};
  struct Case {
    const char* name;
    Bytes file;
    bool deleted;  // the checked reader deletes a file whose checksum fails
  };
  const Case cases[] = {
      {"bad checksum", badCrc, true},
      {"shorter than a checksum", {1, 2, 3}, false},
      {"empty payload", WithCrc({}), false},
      {"huge count, one record", WithCrc([&] {
         Bytes b = good;
         b[0] = 0xFF;
         b[1] = 0xFF;
         return b;
       }()), false},
      {"text length past the end", WithCrc(longText), false},
      {"count only", WithCrc({2, 0}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("songlist.dat", c.file);
    bool ok = false;
    CSongListMgr* list = Restart(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Ids(list), (std::vector<u32>{101, 111}));
    EXPECT_EQ(FileExists("songlist.dat"), !c.deleted);
  }
  // A sound file is read, not the built-in list.
  WriteFile("songlist.dat", WithCrc(good));
  bool ok = false;
  EXPECT_EQ(Ids(Restart(&ok)), (std::vector<u32>{5, 6}));
  EXPECT_TRUE(ok);
}

TEST_F(SongListTest, WithoutAnyListTheCatalogueIsEmpty) {
  Catalogue(5);
  bool ok = true;
  CSongListMgr* list = Restart(&ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(list->GetSongCount(), 0);
  EXPECT_FALSE(list->SaveSongList());
  EXPECT_FALSE(FileExists("songlist.dat"));
}

TEST_F(SongListTest, ParseKeepsTheSongsReadBeforeAFailure) {
  CSongListMgr* list = Catalogue(5);
  Bytes bytes = SongListBytes({Song(3, "three"), Song(1, "one"), Song(2, "two")}, false);
  bytes.resize(bytes.size() - 3);
  CArrayInputStream in;
  in.Open(bytes.data(), static_cast<u32>(bytes.size()));
  EXPECT_FALSE(list->ParseSongList(&in, true));
  EXPECT_EQ(Ids(list), (std::vector<u32>{1, 3}));
  EXPECT_FALSE(FileExists("songlist.dat"));
  EXPECT_FALSE(list->ParseSongList(nullptr, false));
}

// ---- History ----------------------------------------------------------------

// The data folder's file manager with a free space the test sets (which,
// when asked, grows by the size of every file deleted), and a count of the
// writes of history.dat.
class CSpaceFileMgr : public CFileMgr_Win32 {
 public:
  u32 GetFreeSpace() override { return m_free; }
  bool Delete(const char16_t* path) override {
    const u32 size = GetSize(path);
    const bool deleted = CFileMgr_Win32::Delete(path);
    if (deleted && m_growOnDelete) m_free += size;
    return deleted;
  }
  bool Replace(const char16_t* from, const char16_t* to) override {
    if (to != nullptr && std::u16string_view(to).ends_with(u"history.dat")) ++m_historyWrites;
    return CFileMgr_Win32::Replace(from, to);
  }

  u32 m_free = 0;
  bool m_growOnDelete = false;
  int m_historyWrites = 0;
};

class HistoryTest : public songtest::SongFolderTest {
 protected:
  // The file manager above in place of the platform's.
  CSpaceFileMgr* SpaceFileMgr() {
    delete ICFileMgr::GetInstance();
    auto* files = new CSpaceFileMgr();
    EXPECT_EQ(ICFileMgr::GetInstance(), files);
    return files;
  }
  std::vector<std::pair<u32, u8>> History(CSongListMgr* list) {
    std::vector<std::pair<u32, u8>> h;
    for (u32 i = 0; i < list->GetHistoryCount(); ++i) {
      const CSongListMgr::HistoryEntry e = list->GetHistoryEntry(i);
      h.push_back({e.songId, e.part});
    }
    return h;
  }
  static Bytes HistoryBytes(const std::vector<std::pair<u32, u8>>& entries) {
    Bytes b;
    for (const auto& [id, part] : entries) {
      songtest::Put32(&b, id, false);
      b.push_back(part);
    }
    return b;
  }
  // Creates the part file (".sng" or ".prt") of a song with n bytes.
  void PartFile(u32 id, u32 part, bool partial, u32 n = 4) {
    char name[32];
    std::snprintf(name, sizeof name, "%x%c.%s", id, static_cast<char>('g' + part), partial ? "prt" : "sng");
    WriteFile(name, Bytes(n, 0x55));
  }
  std::set<std::string> PartFiles() {
    std::set<std::string> names;
    for (const std::string& n : DataFiles()) {
      if (n.ends_with(".sng") || n.ends_with(".prt")) names.insert(n);
    }
    return names;
  }
};

TEST_F(HistoryTest, SavesLoadsAndMovesEntries) {
  CSongListMgr* list = Catalogue(5);
  EXPECT_FALSE(list->SaveHistory());
  EXPECT_FALSE(FileExists("history.dat"));
  list->AddHistory(101, 0);
  list->AddHistory(101, 1);
  list->AddHistory(0xA0B0C0D0, 6);
  list->AddHistory(101, 0);
  // Moving to the newest end removes every equal entry first.
  EXPECT_TRUE(list->TouchHistory(101, 0));
  EXPECT_EQ(History(list), (std::vector<std::pair<u32, u8>>{{101, 1}, {0xA0B0C0D0, 6}, {101, 0}}));
  ASSERT_TRUE(list->SaveHistory());
  EXPECT_EQ(ReadFile("history.dat"), WithCrc(HistoryBytes({{101, 1}, {0xA0B0C0D0, 6}, {101, 0}})));
  EXPECT_TRUE(list->RemoveHistory(0xA0B0C0D0, 6));
  EXPECT_FALSE(list->RemoveHistory(0xA0B0C0D0, 6));

  delete list;
  list = CSongListMgr::GetInstance();
  list->Init();
  EXPECT_EQ(History(list), (std::vector<std::pair<u32, u8>>{{101, 1}, {0xA0B0C0D0, 6}, {101, 0}}));
  // An emptied history is not written: the file keeps its entries.
  for (const auto& [id, part] : History(list)) list->RemoveHistory(id, part);
  EXPECT_FALSE(list->SaveHistory());
  EXPECT_EQ(ReadFile("history.dat"), WithCrc(HistoryBytes({{101, 1}, {0xA0B0C0D0, 6}, {101, 0}})));
}

TEST_F(HistoryTest, AFailedSaveKeepsThePreviousFile) {
  CSongListMgr* list = Catalogue(5);
  list->AddHistory(1, 0);
  ASSERT_TRUE(list->SaveHistory());
  const Bytes before = ReadFile("history.dat");
  // The safe write cannot stage its data: a folder is in the way.
  std::filesystem::create_directory(m_dir / "temp.dat");
  list->AddHistory(2, 0);
  EXPECT_FALSE(list->SaveHistory());
  EXPECT_EQ(ReadFile("history.dat"), before);
}

TEST_F(HistoryTest, DamagedHistoryFiles) {
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::pair<u32, u8>> entries;
  };
  Bytes badCrc = WithCrc(HistoryBytes({{1, 0}}));
  badCrc[0] ^= 0x40;
  Bytes trailing = HistoryBytes({{1, 0}, {2, 1}});
  trailing.push_back(9);
  trailing.push_back(9);
  const Case cases[] = {
      {"bad checksum", badCrc, {}},
      {"too short", {1, 2}, {}},
      {"a partial entry at the end is dropped", WithCrc(trailing), {{1, 0}, {2, 1}}},
      {"an entry of part 7 or more is dropped", WithCrc(HistoryBytes({{1, 7}, {2, 6}, {3, 255}})), {{2, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("history.dat", c.file);
    delete CSongListMgr::GetInstance();
    CSongListMgr* list = Catalogue(5);
    list->Init();
    EXPECT_EQ(History(list), c.entries);
  }
}

TEST_F(HistoryTest, DeletingAPartTakesItsPairAndPart0WhenNoLongerNeeded) {
  struct Case {
    const char* name;
    int songType;
    std::vector<std::pair<u32, u8>> history;  // every entry's ".sng" file exists
    u8 part;                                  // of song 1
    std::vector<std::pair<u32, u8>> historyAfter;
    std::set<std::string> filesAfter;
  };
  const Case cases[] = {
      {"mode 2: a pair goes, part 0 stays while its entry is in the history", 5,
       {{1, 0}, {1, 1}, {1, 2}, {2, 1}}, 2, {{1, 0}, {2, 1}}, {"1g.sng", "2h.sng"}},
      {"mode 2: a pair goes, part 0 stays while another pair is in the history", 5,
       {{1, 1}, {1, 2}, {1, 3}, {1, 4}}, 1, {{1, 3}, {1, 4}}, {"1g.sng", "1j.sng", "1k.sng"}},
      {"mode 2: the last pair takes part 0 with it", 5,
       {{1, 1}, {1, 2}}, 1, {}, {}},
      {"mode 2: part 0's own entry only moves while other parts remain", 5,
       {{1, 0}, {1, 3}, {1, 4}}, 0, {{1, 3}, {1, 4}, {1, 0}}, {"1g.sng", "1j.sng", "1k.sng"}},
      {"mode 2: part 0 goes when no other part remains", 5,
       {{1, 0}, {2, 0}}, 0, {{2, 0}}, {"2g.sng"}},
      {"mode 1: part 1 takes part 0 with it", 0,
       {{1, 0}, {1, 1}, {3, 1}}, 1, {{3, 1}}, {"3h.sng"}},
      {"mode 1: an entry of a mode-2 part leaves the history", 0,
       {{1, 4}}, 4, {}, {"1k.prt", "1k.sng"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    CSongListMgr* list = Catalogue(c.songType);
    LoadSongs(list, {Song(1, "one"), Song(2, "two"), Song(3, "three")});
    for (const auto& [id, part] : c.history) {
      PartFile(id, part, false);
      list->AddHistory(id, part);
    }
    // Song 1's notes are on disk whatever the history holds; a partial file
    // of the pair goes as well.
    PartFile(1, 0, false);
    if (c.part != 0) PartFile(1, c.part, true);
    list->GetSong(0)->RefreshPresentParts();
    EXPECT_TRUE(list->DeleteSongFiles(1, c.part));
    EXPECT_EQ(History(list), c.historyAfter);
    EXPECT_EQ(PartFiles(), c.filesAfter);
    EXPECT_EQ(list->GetSong(0)->GetPartMask(), list->GetSong(0)->GetPresentParts(false));
    EXPECT_EQ(AssertGetCount(), 0u);
  }
}

TEST_F(HistoryTest, MakingRoomDeletesOldestOtherSongsUntilBelowTheLimit) {
  CSongListMgr* list = Catalogue(0);  // media mode 1: at most 8 entries
  LoadSongs(list, {Song(1, "a"), Song(2, "b"), Song(3, "c"), Song(4, "d"), Song(5, "e"), Song(9, "new")});
  // Song 9 holds part 0 already (its entry is among the oldest).
  const std::vector<std::pair<u32, u8>> start = {{1, 0}, {9, 0}, {1, 1}, {2, 0}, {2, 1},
                                                 {3, 0}, {3, 1}, {4, 0}, {4, 1}};
  for (const auto& [id, part] : start) {
    PartFile(id, part, false);
    list->AddHistory(id, part);
  }
  ASSERT_TRUE(list->MakeSpaceForSong(9, 0));
  // Song 1's entries went (its part 0, then part 1 with part 0 again), the
  // entry of song 9 was passed over and then moved to the newest end.
  EXPECT_EQ(History(list), (std::vector<std::pair<u32, u8>>{{2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {9, 0}}));
  EXPECT_FALSE(FileExists("1g.sng"));
  EXPECT_FALSE(FileExists("1h.sng"));
  EXPECT_TRUE(FileExists("9g.sng"));
  EXPECT_EQ(ReadFile("history.dat").size(), 7u * 5 + 4);

  // A song whose parts are all complete needs no room.
  PartFile(9, 1, false);
  EXPECT_TRUE(list->MakeSpaceForSong(9, 0));
  EXPECT_EQ(list->GetHistoryCount(), 7u);

  // Only this song's entries left at the limit: no room can be made.
  delete list;
  list = Catalogue(0);
  for (u8 i = 0; i < 8; ++i) list->AddHistory(10, i % 2);
  EXPECT_FALSE(list->MakeSpaceForSong(10, 0));
  EXPECT_EQ(list->GetHistoryCount(), 8u);

  // After a part file could not be written no room is made.
  list->SetStorageError(true);
  EXPECT_FALSE(list->MakeSpaceForSong(2, 0));
}

// What a download needs is the typical song size less what the song holds
// (a complete notes part counts 30720 bytes, a complete audio pair the
// type's estimate once, a partial part its ".prt" file); free space equal
// to the need is enough, one byte less makes room by deleting the oldest
// other song.
TEST_F(HistoryTest, MakingRoomNeedsTheTypicalSizeLessWhatTheSongHolds) {
  struct Held {
    u32 part;
    bool partial;
    u32 bytes;
  };
  struct Case {
    const char* name;
    int songType;
    i32 instrument;
    std::vector<Held> held;  // of song 9
    i64 need;
  };
  const Case cases[] = {
      {"mode 1, nothing held", 0, 0, {}, 323584},
      {"mode 1, notes complete", 0, 0, {{0, false, 10}}, 323584 - 30720},
      {"mode 1, notes partial", 0, 0, {{0, true, 1000}}, 323584 - 1000},
      {"mode 1, notes complete and audio partial", 0, 0, {{0, false, 10}, {1, true, 5000}}, 323584 - 30720 - 5000},
      {"mode 2, the instrument's pair complete counts once", 5, 1, {{3, false, 10}, {4, false, 10}},
       1162240 - 565760},
      {"mode 2, every part partial", 5, 1, {{0, true, 2000}, {3, true, 7000}, {4, true, 3000}},
       1162240 - 2000 - 7000 - 3000},
      {"mode 2, one of the pair complete, the other partial", 5, 1, {{3, false, 10}, {4, true, 3000}},
       1162240 - 565760 - 3000},
      {"mode 2, another instrument's parts count nothing", 5, 1, {{1, false, 10}, {2, true, 3000}}, 1162240},
      {"a need of 0 or less fits without free space", 4, 0, {{0, false, 10}, {1, true, 50000}}, 0},
  };
  for (const Case& c : cases) {
    for (const i64 less : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.name << ", free space " << (less ? "one byte short" : "equal"));
      TearDown();
      SetUp();
      CSpaceFileMgr* files = SpaceFileMgr();
      CSongListMgr* list = Catalogue(c.songType);
      PartFile(50, 0, false);
      list->AddHistory(50, 0);
      for (const Held& h : c.held) PartFile(9, h.part, h.partial, h.bytes);
      files->m_free = static_cast<u32>(c.need > 0 ? c.need - less : 0);
      const bool fits = less == 0 || c.need <= 0;
      EXPECT_EQ(list->MakeSpaceForSong(9, c.instrument), fits);
      EXPECT_EQ(FileExists("32g.sng"), fits);
      EXPECT_EQ(list->GetHistoryCount(), fits ? 1u : 0u);
    }
  }

  // Every required part complete: nothing to make room for, even at the
  // history's limit without free space.
  TearDown();
  SetUp();
  CSpaceFileMgr* files = SpaceFileMgr();
  CSongListMgr* list = Catalogue(0);
  for (u32 id = 1; id <= 8; ++id) {
    PartFile(id, 0, false);
    list->AddHistory(id, 0);
  }
  PartFile(9, 0, false);
  PartFile(9, 1, false);
  EXPECT_TRUE(list->MakeSpaceForSong(9, 0));
  EXPECT_EQ(list->GetHistoryCount(), 8u);
  EXPECT_EQ(files->m_historyWrites, 0);
}

// However many songs go to make room, history.dat is written once, with
// what is left; also when no room could be made.
TEST_F(HistoryTest, MakingRoomWritesTheHistoryOnce) {
  struct Case {
    const char* name;
    u32 bytes;  // of each part file
    bool room;
    std::vector<std::pair<u32, u8>> left;
  };
  const Case cases[] = {
      // The need: 323584 less song 9's partial notes; three files free it.
      {"three entries go before the free space suffices", 100000, true,
       {{2, 1}, {3, 0}, {3, 1}, {9, 0}, {4, 0}, {4, 1}}},
      {"every other song goes and still there is no room", 10, false, {{9, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    CSpaceFileMgr* files = SpaceFileMgr();
    files->m_growOnDelete = true;
    CSongListMgr* list = Catalogue(0);  // a typical song of 323584 bytes
    for (const auto& [id, part] : std::vector<std::pair<u32, u8>>{{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {9, 0}, {4, 0}, {4, 1}}) {
      PartFile(id, part, id == 9, c.bytes);
      list->AddHistory(id, part);
    }
    EXPECT_EQ(list->MakeSpaceForSong(9, 0), c.room);
    EXPECT_EQ(History(list), c.left);
    EXPECT_EQ(files->m_historyWrites, 1);
    EXPECT_EQ(ReadFile("history.dat"), WithCrc(HistoryBytes(c.left)));
  }
}

TEST_F(HistoryTest, MediaMode2KeepsTwentyFourEntries) {
  CSongListMgr* list = Catalogue(5);
  for (u32 id = 1; id <= 12; ++id) {
    list->AddHistory(id, 1);
    list->AddHistory(id, 2);
  }
  ASSERT_TRUE(list->MakeSpaceForSong(100, 1));
  // One song's pair (and its part 0) went: 22 entries.
  EXPECT_EQ(list->GetHistoryCount(), 22u);
  EXPECT_EQ(list->GetHistoryEntry(0).songId, 2u);
}

// Making room in media mode 2 walks the history oldest first: notes still
// needed by another pair of the song move to the newest end, and are kept
// when that pair goes; the rest keeps its order.
TEST_F(HistoryTest, MakingRoomInMediaMode2KeepsNotesAnotherPairStillNeeds) {
  CSongListMgr* list = Catalogue(5);
  std::vector<std::pair<u32, u8>> fillers;
  for (u32 id = 10; id < 31; ++id) fillers.push_back({id, 1});
  std::vector<std::pair<u32, u8>> start = {{1, 0}, {1, 3}, {2, 1}, {1, 4}, {2, 2}};
  start.insert(start.end(), fillers.begin(), fillers.end());
  for (const auto& [id, part] : start) list->AddHistory(id, part);
  ASSERT_EQ(list->GetHistoryCount(), 26u);
  ASSERT_TRUE(list->MakeSpaceForSong(9, 0));
  // Song 1's notes moved, then its pair (3, 4) went without them; song 2's
  // pair went with its notes: 22 entries.
  std::vector<std::pair<u32, u8>> left = fillers;
  left.push_back({1, 0});
  EXPECT_EQ(History(list), left);
  EXPECT_EQ(ReadFile("history.dat"), WithCrc(HistoryBytes(left)));
}

// A clock that moves on by a step at every reading.
class CSteppingClock {
 public:
  explicit CSteppingClock(u32 step) : m_step(step) {
    m_clock = {&CSteppingClock::Ticks, &CSteppingClock::Unix, this};
    SetClock(&m_clock);
  }
  ~CSteppingClock() { SetClock(nullptr); }

 private:
  static u32 Ticks(void* user) {
    auto* self = static_cast<CSteppingClock*>(user);
    return self->m_now += self->m_step;
  }
  static u32 Unix(void*) { return 0; }
  SvClock m_clock;
  u32 m_step;
  u32 m_now = 1000;
};

TEST_F(HistoryTest, DeletingAllDownloadsRunsInSlicesOf25Ms) {
  CSpaceFileMgr* files = SpaceFileMgr();
  CSongListMgr* list = Catalogue(0);
  for (u32 id = 1; id <= 5; ++id) {
    PartFile(id, 0, false);
    PartFile(id, 1, true);
    list->AddHistory(id, 1);
  }
  {
    // Every reading of the clock is 10 ms later: the start, then two
    // deletions (10 and 20 ms) before 30 ms ends the slice. A slice writes
    // history.dat once, with what is left; the slice that empties the
    // history deletes the file.
    CSteppingClock clock(10);
    const struct {
      i32 result;
      u32 left;
      int writes;
    } steps[] = {{1, 3, 1}, {1, 1, 1}, {2, 0, 0}, {2, 0, 0}};
    for (const auto& step : steps) {
      files->m_historyWrites = 0;
      EXPECT_EQ(list->DeleteDownloadsStep(), step.result);
      EXPECT_EQ(list->GetHistoryCount(), step.left);
      EXPECT_EQ(files->m_historyWrites, step.writes);
      if (step.left > 0) {
        EXPECT_EQ(ReadFile("history.dat"), WithCrc(HistoryBytes(History(list))));
      }
    }
  }
  EXPECT_TRUE(PartFiles().empty());
  EXPECT_FALSE(FileExists("history.dat"));
}

// On a device slow enough that the clock has passed a slice's 25 ms by its
// first look, every slice still removes entries (an entry of notes another
// part needs only moves, and the slice goes on), and the run ends.
TEST_F(HistoryTest, EverySliceOfDeletingAllDownloadsDeletesSomething) {
  struct Case {
    const char* name;
    int songType;
    std::vector<std::pair<u32, u8>> history;
    std::vector<u32> left;  // after each slice
  };
  const Case cases[] = {
      {"media mode 1: one song a slice", 0, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, {3, 2, 1, 0}},
      {"media mode 2: notes first move, then their song's pair goes", 5,
       {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}, {4, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    CSongListMgr* list = Catalogue(c.songType);
    for (const auto& [id, part] : c.history) {
      PartFile(id, part, false);
      list->AddHistory(id, part);
    }
    CSteppingClock clock(30);
    for (size_t i = 0; i < c.left.size(); ++i) {
      EXPECT_EQ(list->DeleteDownloadsStep(), c.left[i] > 0 ? 1 : 2) << "slice " << i;
      EXPECT_EQ(list->GetHistoryCount(), c.left[i]) << "slice " << i;
    }
    EXPECT_TRUE(PartFiles().empty());
  }
}

// A run of deletions that empties the history, by the front end's slices or
// song by song, leaves nothing of it in history.dat: after a restart the
// songs downloaded again are the only downloads, oldest first, and making
// room for another song keeps them. (history.dat that kept the deleted
// entries brought them back as the oldest, and making room then took the
// files of the songs just downloaded again.)
TEST_F(HistoryTest, AnEmptiedHistoryDoesNotComeBackAtTheNextStart) {
  songtest::CFakeSongClient client;
  std::vector<Record> songs;
  for (u32 id = 1; id <= 9; ++id) songs.push_back(Song(id, std::to_string(id)));
  const Bytes notes = songtest::NotesPackage(3, 3, {6, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // A download of the parts instrument 0 needs (0, 1, 2), one chunk each,
  // as the network client hands the replies over; the loading that follows
  // is given up.
  auto download = [&](CSongListMgr* list, u32 id) {
    ASSERT_TRUE(list->FindSong(id)->RequestMedia(0, 0));
    for (int i = 0; i < 3 && list->GetLoadPhase() == SongLoad_Download; ++i) {
      const u32 part = client.m_requests.back().part;
      const Bytes data = part == 0 ? notes : songtest::Pattern(8);
      const Bytes reply = songtest::DownloadReply(id, 6, static_cast<u8>(part), static_cast<u32>(data.size()), data);
      CArrayInputStream in;
      in.Open(reply.data(), static_cast<u32>(reply.size()));
      in.SetByteSwap(true);
      ASSERT_TRUE(list->StepSongLoading(&in));
    }
    ASSERT_EQ(list->GetLoadPhase(), SongLoad_FileSteps);
    list->CancelSongLoading();
  };
  struct Case {
    const char* name;
    void (*deleteAll)(CSongListMgr*);
  };
  const Case cases[] = {
      {"deleting all downloads at the real clock's slices",
       [](CSongListMgr* list) {
         i32 result = 1;
         for (int i = 0; i < 100 && result == 1; ++i) result = list->DeleteDownloadsStep();
         EXPECT_EQ(result, 2);
       }},
      {"deleting the oldest entry's files one call at a time",
       [](CSongListMgr* list) {
         for (int i = 0; i < 100 && list->GetHistoryCount() > 0; ++i) {
           const CSongListMgr::HistoryEntry e = list->GetHistoryEntry(0);
           EXPECT_TRUE(list->DeleteSongFiles(e.songId, e.part));
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    CSongListMgr* list = Catalogue(5);  // media mode 2: at most 24 entries
    LoadSongs(list, songs);
    for (u32 id = 1; id <= 8; ++id) download(list, id);
    ASSERT_EQ(list->GetHistoryCount(), 24u);
    c.deleteAll(list);
    EXPECT_EQ(list->GetHistoryCount(), 0u);
    EXPECT_TRUE(PartFiles().empty());

    delete list;
    list = Catalogue(5);
    list->Init();
    LoadSongs(list, songs);
    EXPECT_TRUE(History(list).empty());
    download(list, 1);
    download(list, 2);
    ASSERT_TRUE(list->MakeSpaceForSong(3, 0));
    const std::vector<std::pair<u32, u8>> kept = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
    EXPECT_EQ(History(list), kept);
    EXPECT_EQ(ReadFile("history.dat"), WithCrc(HistoryBytes(kept)));
    EXPECT_EQ(PartFiles(), (std::set<std::string>{"1g.sng", "1h.sng", "1i.sng", "2g.sng", "2h.sng", "2i.sng"}));
  }
}

// A part file that could not be written stops downloads from making room
// until every download has been deleted.
TEST_F(HistoryTest, DeletingEveryDownloadLetsDownloadsMakeRoomAgain) {
  CSongListMgr* list = Catalogue(0);
  for (u32 id = 1; id <= 5; ++id) {
    PartFile(id, 0, false);
    list->AddHistory(id, 0);
  }
  list->SetStorageError(true);
  EXPECT_FALSE(list->MakeSpaceForSong(9, 0));
  {
    // Two entries per slice (see above): the flag stands while any remain.
    CSteppingClock clock(10);
    for (const i32 result : {1, 1}) {
      EXPECT_EQ(list->DeleteDownloadsStep(), result);
      EXPECT_TRUE(list->HasStorageError());
    }
    EXPECT_EQ(list->DeleteDownloadsStep(), 2);
  }
  EXPECT_FALSE(list->HasStorageError());
  EXPECT_TRUE(list->MakeSpaceForSong(9, 0));
}

// ---- Loading and unlocking --------------------------------------------------

TEST_F(SongListTest, LoadingStepsNeedASongAndAReplacedListForgetsIt) {
  CSongListMgr* list = Catalogue(5);
  EXPECT_FALSE(list->StepSongLoading(nullptr));
  EXPECT_STREQ(AssertGetLastExpression(), "m_pCurSongLoading");
  AssertReset();
  LoadSongs(list, {Song(1, "one"), Song(2, "two")});
  list->SetCurSongLoading(list->GetSong(1), SongLoad_FileSteps);
  // The song being loaded is deleted with the list it belongs to.
  LoadSongs(list, {Song(3, "three")});
  EXPECT_EQ(list->GetCurSongLoading(), nullptr);
  EXPECT_EQ(list->GetLoadPhase(), SongLoad_None);
  EXPECT_FALSE(list->StepSongLoading(nullptr));
  AssertReset();

  CSong* song = list->GetSong(0);
  EXPECT_TRUE(song->OnMediaData(nullptr, SongLoad_FileSteps) == false);
  ASSERT_NE(song->GetMedia(), nullptr);
  list->SetCurSongLoading(song, SongLoad_FileSteps);
  list->CancelSongLoading();
  EXPECT_EQ(song->GetMedia(), nullptr);
  EXPECT_EQ(list->GetCurSongLoading(), nullptr);
  EXPECT_EQ(list->GetLoadPhase(), SongLoad_None);
  EXPECT_EQ(list->GetLoadedHistorySong(), nullptr);
}

// The loaded song of the history is that of its newest entry: an older
// entry's loaded song does not count.
TEST_F(SongListTest, TheLoadedHistorySongIsTheNewestEntrys) {
  CSongListMgr* list = Catalogue(5);
  LoadSongs(list, {Song(1, "one"), Song(2, "two")});
  list->AddHistory(1, 0);
  list->AddHistory(2, 0);
  CSong* older = list->FindSong(1);
  CSong* newer = list->FindSong(2);
  for (CSong* song : {older, newer}) {
    song->OnMediaData(nullptr, SongLoad_FileSteps);  // makes the media, fails for want of a stream
    ASSERT_NE(song->GetMedia(), nullptr);
  }
  older->GetMedia()->state = SONGMEDIA_STATE_LOADED;
  EXPECT_EQ(list->GetLoadedHistorySong(), nullptr);
  newer->GetMedia()->state = SONGMEDIA_STATE_LOADED;
  EXPECT_EQ(list->GetLoadedHistorySong(), newer);
  list->TouchHistory(1, 0);
  EXPECT_EQ(list->GetLoadedHistorySong(), older);
  AssertReset();
}

class UnlockTest : public songtest::SongFolderTest {};

TEST_F(UnlockTest, ALockedSongOpensWhenItsGroupBeforeItHasScores) {
  CSongListMgr* list = Catalogue(5);
  // Group 0: 1, 2, 3 (locked); group 1: 4, 5 (locked).
  LoadSongs(list, {Song(1, "a", "First"), Song(2, "b"), Song(3, "c", "", true), Song(4, "d", "Second"),
                   Song(5, "e", "", true)});
  CSongScoreMgr* scores = CSongScoreMgr::GetInstance();
  EXPECT_TRUE(list->IsSongUnlocked(1));
  EXPECT_TRUE(list->IsSongUnlocked(77));  // not in the catalogue
  EXPECT_FALSE(list->IsSongUnlocked(3));  // locked, no score record

  EXPECT_EQ(list->FindSongToUnlock(77), 0u);
  // Song 2 has no score: song 3 stays locked, but its record now exists.
  scores->RecordScore(1, 0, 0, 100, 3);
  EXPECT_EQ(list->FindSongToUnlock(1), 0u);
  ASSERT_NE(scores->FindScore(3), nullptr);
  EXPECT_FALSE(scores->FindScore(3)->IsUnlocked());
  // A record whose total is 0 does not count.
  scores->RecordScore(2, 0, 0, 0, 0);
  EXPECT_EQ(list->FindSongToUnlock(2), 0u);
  scores->RecordScore(2, 1, 2, 50, 1);
  EXPECT_EQ(list->FindSongToUnlock(2), 3u);
  list->UnlockSong(3);
  EXPECT_TRUE(list->IsSongUnlocked(3));
  EXPECT_EQ(list->FindSongToUnlock(2), 0u);  // already unlocked

  // Song 5's walk stops at the start of its group (song 4) and needs no
  // score of group 0's songs.
  EXPECT_EQ(list->FindSongToUnlock(4), 0u);
  scores->RecordScore(4, 0, 1, 10, 0);
  EXPECT_EQ(list->FindSongToUnlock(4), 5u);
  EXPECT_EQ(AssertGetCount(), 0u);

  // Unlocking a locked song without a record is a programming error.
  LoadSongs(list, {Song(8, "locked first", "", true), Song(9, "x", "", true)});
  list->UnlockSong(9);
  EXPECT_STREQ(AssertGetLastExpression(), "pScore");
  AssertReset();
  // A locked song at the head of the list has nothing before it to wait for.
  EXPECT_EQ(list->FindSongToUnlock(8), 8u);
}

}  // namespace
