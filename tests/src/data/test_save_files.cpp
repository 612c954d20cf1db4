// The player statistics' song records, and the save files hs.dat,
// prefs.dat and savegame.dat: byte layouts, round trips, damaged files and
// the high-score insertion, in a fresh data folder per test.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CCrc32.h"
#include "CPlayerStats.h"
#include "CSaveFiles.h"
#include "DataTestSupport.h"
#include "Debug.h"

namespace {

using datatest::DataFolderTest;

// ---- Player statistics -----------------------------------------------------

class PlayerStatsTest : public DataFolderTest {};

// The statistics object is a singleton: a second GetInstance call returns the same pointer. Before
// any song record is touched, the record table pointer is still null, and the entry readers answer
// 0 instead of dereferencing it.
TEST_F(PlayerStatsTest, DefaultsAndTheSingleton) {
  CPlayerStats* stats = CPlayerStats::GetInstance();
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(CPlayerStats::GetInstance(), stats);
  EXPECT_EQ(stats->m_singleKeypress, 1);
  EXPECT_EQ(stats->m_chordFilter, 1);
  EXPECT_EQ(stats->m_unlockedAppearance, 0x101u);
  EXPECT_EQ(stats->m_achievements, 0u);
  EXPECT_EQ(stats->m_pSongRecords, nullptr);
  // Without a table every entry reads 0, inside and outside the bounds.
  EXPECT_EQ(stats->GetValueAt(0), 0u);
  EXPECT_EQ(stats->GetKeyAt(5), 0u);
}

TEST_F(PlayerStatsTest, SongRecordTableFillsInOrderAndSharesTheLastEntry) {
  CPlayerStats* stats = CPlayerStats::GetInstance();
  ASSERT_NE(stats, nullptr);
  // A fresh table answers 0 for any key, 0 included.
  EXPECT_EQ(stats->FindKeyIndex(0x1234), 0u);
  EXPECT_EQ(stats->FindKeyIndex(0), 0u);
  ASSERT_NE(stats->m_pSongRecords, nullptr);
  // Keys 1000 to 1126 take entries 0 to 126 in the order they are first set, with values 0, 3,
  // ..., 378.
  for (u32 i = 0; i < 127; ++i) stats->SetRecord(1000 + i, i * 3);
  EXPECT_EQ(stats->FindKeyIndex(1000), 0u);
  EXPECT_EQ(stats->FindKeyIndex(1126), 126u);
  EXPECT_EQ(stats->GetValueAt(126), 126u * 3);
  // No empty entry is left: FindKeyIndex(0) and new keys land on 127.
  EXPECT_EQ(stats->FindKeyIndex(0), 127u);
  // When no entry matches and none is empty, the last entry is reused. Key 5000 takes entry 127
  // and then 6000 overwrites it, value included.
  stats->SetRecord(5000, 1);
  EXPECT_EQ(stats->GetKeyAt(127), 5000u);
  stats->SetRecord(6000, 2);
  EXPECT_EQ(stats->GetKeyAt(127), 6000u);
  EXPECT_EQ(stats->GetValueAt(127), 2u);
  // After 6000 has overwritten entry 127, the key 5000 is no longer stored. Its lookup still
  // yields 127 because that is the shared last entry.
  EXPECT_EQ(stats->FindKeyIndex(5000), 127u);
  // Index 128 is past the table's end and 0xFFFFFFFF is far past it; both reads give 0 rather than
  // failing.
  EXPECT_EQ(stats->GetKeyAt(128), 0u);
  EXPECT_EQ(stats->GetValueAt(0xFFFFFFFF), 0u);

  // ClearRecords zeroes the achievements, both appearance-seen flags and every table entry. It
  // leaves the unlocked appearance mask alone, so 0x303 survives.
  stats->m_achievements = 0x7;
  stats->m_appearanceSeen0 = 1;
  stats->m_appearanceSeen1 = 1;
  stats->m_unlockedAppearance = 0x303;
  stats->ClearRecords();
  EXPECT_EQ(stats->m_achievements, 0u);
  EXPECT_EQ(stats->m_appearanceSeen0, 0);
  EXPECT_EQ(stats->m_appearanceSeen1, 0);
  EXPECT_EQ(stats->m_unlockedAppearance, 0x303u);
  for (u32 i = 0; i < CPlayerStats::kSongRecordCount; ++i) {
    EXPECT_EQ(stats->GetKeyAt(i), 0u);
    EXPECT_EQ(stats->GetValueAt(i), 0u);
  }
}

// ---- Save files ------------------------------------------------------------

void Put32(std::vector<u8>* v, u32 x) {
  // Little-endian order, low byte first: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) v->push_back(static_cast<u8>(x >> (8 * i)));
}
// A name takes exactly kNameUnits UTF-16 units of two bytes each, low byte first. Shorter names
// are padded with zero units and longer ones are cut. With six units, eleven names and ten scores
// make 11*12 + 10*4 = 172 bytes.
void PutName(std::vector<u8>* v, const std::u16string& name) {
  for (int i = 0; i < CHighScoreTable::kNameUnits; ++i) {
    const char16_t c = i < static_cast<int>(name.size()) ? name[i] : 0;
    v->push_back(static_cast<u8>(c & 0xFF));
    v->push_back(static_cast<u8>(c >> 8));
  }
}
// The file: the CRC-32 of the block (xor damage), then the block.
std::vector<u8> SaveFileBytes(const std::vector<u8>& block, u32 damage = 0) {
  std::vector<u8> file;
  Put32(&file, CCrc32::GetInstance()->Compute(block.data(), static_cast<u32>(block.size())) ^ damage);
  file.insert(file.end(), block.begin(), block.end());
  return file;
}
bool CrcMatches(const std::vector<u8>& file) {
  if (file.size() < 4) return false;
  // The cast keeps the top-byte shift in unsigned arithmetic, so bytes of 0x80 and above land in
  // bit 31 as intended.
  const u32 stored = file[0] | file[1] << 8 | file[2] << 16 | static_cast<u32>(file[3]) << 24;
  return CCrc32::GetInstance()->Compute(file.data() + 4, static_cast<u32>(file.size() - 4)) == stored;
}

// A null pointer becomes the text "(null)", so an absent name prints readably and never equals an
// empty one.
std::u16string Str(const char16_t* s) { return s != nullptr ? std::u16string(s) : u"(null)"; }

class SaveFilesTest : public DataFolderTest {
 protected:
  // A new object of the singleton (the old one deleted), loaded.
  template <typename T>
  T* Reload() {
    // Deleting the singleton and asking again must yield a new object. Load then reads the data
    // folder as a fresh start of the program would.
    delete T::GetInstance();
    T* object = T::GetInstance();
    EXPECT_NE(object, nullptr);
    object->Load();
    return object;
  }
};

TEST_F(SaveFilesTest, HighScoreFileLayoutAndRoundTrip) {
  // Insert writes hs.dat straight away, so no explicit Save is needed before the bytes are
  // compared.
  CHighScoreTable* hs = Reload<CHighScoreTable>();
  ASSERT_TRUE(hs->Insert(u"ANNA", 0, 500));
  ASSERT_TRUE(hs->Insert(u"BOB", 0, 900));
  std::vector<u8> block;
  // The block starts with the last inserted name. The ten entries of table 0 follow, best score
  // first, with the last name and entry 0 both "BOB" here.
  PutName(&block, u"BOB");
  PutName(&block, u"BOB");
  PutName(&block, u"ANNA");
  for (int i = 2; i < 10; ++i) PutName(&block, u"");
  Put32(&block, 900);
  Put32(&block, 500);
  for (int i = 2; i < 10; ++i) Put32(&block, 0);
  ASSERT_EQ(block.size(), 172u);
  EXPECT_EQ(ReadFile("hs.dat"), SaveFileBytes(block));
  // The safe write's staging file does not remain after a successful save.
  EXPECT_FALSE(FileExists("temp.dat"));

  hs = Reload<CHighScoreTable>();
  EXPECT_FALSE(hs->HasLoadFailed());
  EXPECT_EQ(Str(hs->GetLastName()), u"BOB");
  EXPECT_EQ(Str(hs->GetName(0, 1)), u"ANNA");
  EXPECT_EQ(hs->GetScore(0, 0), 900);
}

TEST_F(SaveFilesTest, OptionsFileLayoutAndRoundTrip) {
  // The test core supplies device facts such as the language and vibration support, which the
  // options use for their defaults.
  datatest::CTestCore core;
  COptionsMgr* options = Reload<COptionsMgr>();
  options->SetSoundOn(true);
  options->SetVibrationOn(false);
  options->SetVolume(7);
  options->SetOrientation(2);
  options->SetLocaleIndex(3);
  options->SetIntroAccepted();
  ASSERT_TRUE(options->Save());
  // Reading the set values back: byte 4 is sound, byte 5 vibration, then volume 7, orientation 2,
  // locale 3, and byte 12 the accepted intro.
  const std::vector<u8> block = {0, 0, 0, 0, 1, 0, 7, 2, 3, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(ReadFile("prefs.dat"), SaveFileBytes(block));

  // Sound always starts off; everything else comes back.
  options = Reload<COptionsMgr>();
  EXPECT_FALSE(options->HasLoadFailed());
  EXPECT_FALSE(options->IsSoundOn());
  EXPECT_FALSE(options->IsVibrationOn());
  EXPECT_EQ(options->GetVolume(), 7);
  EXPECT_EQ(options->GetOrientation(), 2);
  EXPECT_EQ(options->GetLocaleIndex(), 3);
  EXPECT_TRUE(options->IsIntroAccepted());
  // The file itself still says sound on: loading does not write it.
  EXPECT_EQ(ReadFile("prefs.dat"), SaveFileBytes(block));
}

TEST_F(SaveFilesTest, SaveGameFileLayoutAndRoundTrip) {
  CPlayerStats* stats = CPlayerStats::GetInstance();
  CSaveGameMgr* save = Reload<CSaveGameMgr>();
  stats->m_appearance0 = 2;
  // Only the low byte of each appearance is written, so 0x101 is stored as 1 after a leading 0
  // byte.
  stats->m_appearance1 = 0x101;  // the low byte is kept
  stats->m_appearance2 = 4;
  ASSERT_TRUE(save->Save());
  EXPECT_EQ(ReadFile("savegame.dat"), SaveFileBytes({0, 2, 1, 4}));
  // Setting every appearance to 9 shows the values after the reload come from the file and not
  // from memory.
  stats->m_appearance0 = stats->m_appearance1 = stats->m_appearance2 = 9;
  save = Reload<CSaveGameMgr>();
  EXPECT_FALSE(save->HasLoadFailed());
  EXPECT_EQ(stats->m_appearance0, 2u);
  EXPECT_EQ(stats->m_appearance1, 1u);
  EXPECT_EQ(stats->m_appearance2, 4u);
}

// present false means the file is removed before loading. checksumFailed is the expected result of
// HasLoadFailed.
struct DamageCase {
  const char* name;
  bool present;
  std::vector<u8> file;
  bool checksumFailed;
};

// Every kind of unusable file gives the defaults, written back at once; only
// a wrong checksum sets the load-failed flag.
TEST_F(SaveFilesTest, DamagedFilesGiveDefaultsAndAreRewritten) {
  datatest::CTestCore core;
  CPlayerStats* stats = CPlayerStats::GetInstance();
  // Each kind gives its block size, a loader returning the loaded object through the shared
  // CSaveFile base, and a check of that object's defaults.
  struct FileKind {
    const char* file;
    u32 block;
    std::function<CSaveFile*()> load;
    std::function<void()> checkDefaults;
  };
  const FileKind kinds[] = {
      {"hs.dat", 172, [this] { return Reload<CHighScoreTable>(); },
       [] {
         CHighScoreTable* hs = CHighScoreTable::GetInstance();
         EXPECT_EQ(Str(hs->GetLastName()), u"");
         for (int i = 0; i < 10; ++i) {
           EXPECT_EQ(Str(hs->GetName(0, i)), u"");
           EXPECT_EQ(hs->GetScore(0, i), 0);
         }
       }},
      {"prefs.dat", 16, [this] { return Reload<COptionsMgr>(); },
       [] {
         COptionsMgr* o = COptionsMgr::GetInstance();
         EXPECT_FALSE(o->IsSoundOn());
         EXPECT_TRUE(o->IsVibrationOn());
         EXPECT_EQ(o->GetVolume(), COptionsMgr::kDefaultVolume);
         EXPECT_EQ(o->GetOrientation(), COptionsMgr::kDeviceOrientation);
         EXPECT_EQ(o->GetLocaleIndex(), 0);
         EXPECT_FALSE(o->IsIntroAccepted());
       }},
      {"savegame.dat", 4, [this] { return Reload<CSaveGameMgr>(); },
       [stats] {
         EXPECT_EQ(stats->m_appearance0, 0u);
         EXPECT_EQ(stats->m_appearance1, 0u);
         EXPECT_EQ(stats->m_appearance2, 0u);
       }},
  };
  for (const FileKind& kind : kinds) {
    // A file that would load: a block of the right size, all 0x01 bytes, with a matching checksum.
    const std::vector<u8> good = SaveFileBytes(std::vector<u8>(kind.block, 0x01));
    std::vector<u8> damaged = good;
    // Flipping one bit of the last block byte keeps the size but breaks the checksum, like a
    // corrupted write.
    damaged.back() ^= 0x10;
    // The "short" file is one byte under the right size. It gives defaults without setting the
    // load-failed flag, as do the missing and empty files.
    const DamageCase cases[] = {
        {"missing", false, {}, false},
        {"empty", true, {}, false},
        {"short", true, std::vector<u8>(good.begin(), good.end() - 1), false},
        {"wrong checksum", true, SaveFileBytes(std::vector<u8>(kind.block, 0x01), 0x80000000u), true},
        {"damaged block", true, damaged, true},
    };
    for (const DamageCase& tc : cases) {
      SCOPED_TRACE(std::string(kind.file) + ": " + tc.name);
      std::filesystem::remove(m_dir / kind.file);
      if (tc.present) WriteFile(kind.file, tc.file);
      // Setting 7 before each load lets the savegame check see its defaults replace these values
      // with 0.
      stats->m_appearance0 = stats->m_appearance1 = stats->m_appearance2 = 7;
      CSaveFile* object = kind.load();
      EXPECT_EQ(object->HasLoadFailed(), tc.checksumFailed);
      kind.checkDefaults();
      // Whatever was there before, the loader leaves a full-size file (4 checksum bytes plus the
      // block) whose checksum matches.
      const std::vector<u8> written = ReadFile(kind.file);
      EXPECT_EQ(written.size(), 4u + kind.block);
      EXPECT_TRUE(CrcMatches(written));
    }
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(SaveFilesTest, OptionDefaultsFollowTheDevice) {
  ASSERT_TRUE(StartArchive([] {
    // The archive offers the locales 0x100 "enu" and 0x101 "fra". The device language "FRA"
    // matches the second regardless of case, giving index 1.
    bigpack::Archive a = datatest::TextArchive({{1, "x"}});
    a.resources.push_back(datatest::TextBundle(0x101, {{1, "y"}}));
    a.metadata.locales = {{0x100, "enu", "English"}, {0x101, "fra", "Francais"}};
    return a;
  }()));
  datatest::CTestCore core;
  // With no vibration support the default for vibration is off instead of on.
  core.SetVibrationSupported(false);
  core.m_language = "FRA";
  COptionsMgr* options = Reload<COptionsMgr>();
  EXPECT_EQ(options->GetLocaleIndex(), 1);
  EXPECT_FALSE(options->IsVibrationOn());
  // An unmatched language makes ResetToDefaults fall back to locale index 0.
  core.m_language = "deu";
  options->ResetToDefaults();
  EXPECT_EQ(options->GetLocaleIndex(), 0);
}

TEST_F(SaveFilesTest, HighScoreInsertion) {
  CHighScoreTable* hs = Reload<CHighScoreTable>();
  for (int i = 0; i < 10; ++i) {
    const std::u16string name = u"P" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    // Ten entries, 1000 down to 100, fill table 0 completely.
    ASSERT_TRUE(hs->Insert(name.c_str(), 0, 1000 - 100 * i));  // 1000, 900, ..., 100
  }
  EXPECT_EQ(hs->GetScore(0, 9), 100);
  // A score equal to the lowest entry still counts as a high score, one below it does not, and
  // table 1 rejects any score.
  EXPECT_TRUE(hs->IsHighScore(0, 100));
  EXPECT_FALSE(hs->IsHighScore(0, 99));
  EXPECT_FALSE(hs->IsHighScore(1, 5000));

  // Lower than entry 9: only the last name changes (and is saved).
  EXPECT_TRUE(hs->Insert(u"LOW", 0, 50));
  EXPECT_EQ(Str(hs->GetLastName()), u"LOW");
  EXPECT_EQ(hs->GetScore(0, 9), 100);
  // The reload proves that the last-name change alone was written to hs.dat.
  EXPECT_EQ(Str(Reload<CHighScoreTable>()->GetLastName()), u"LOW");
  // Reload deleted the object hs pointed to, so the pointer must be fetched again.
  hs = CHighScoreTable::GetInstance();

  // Equal to entry 3: placed above it; entry 9 drops out.
  EXPECT_TRUE(hs->Insert(u"SEVENCH", 0, 700));
  EXPECT_EQ(Str(hs->GetName(0, 3)), u"SEVEN");
  EXPECT_EQ(Str(hs->GetLastName()), u"SEVEN");
  EXPECT_EQ(hs->GetScore(0, 3), 700);
  EXPECT_EQ(Str(hs->GetName(0, 4)), u"P3");
  EXPECT_EQ(hs->GetScore(0, 4), 700);
  EXPECT_EQ(hs->GetScore(0, 9), 200);

  // An absent or empty name is "xxx"; another table only stores the name.
  EXPECT_TRUE(hs->Insert(u"", 0, 2000));
  EXPECT_EQ(Str(hs->GetName(0, 0)), u"xxx");
  // A null name is also stored as "xxx" in the table, but the last name becomes empty.
  EXPECT_TRUE(hs->Insert(nullptr, 0, 3000));
  EXPECT_EQ(Str(hs->GetName(0, 0)), u"xxx");
  EXPECT_EQ(Str(hs->GetLastName()), u"");
  // Insert for table 1 returns false yet still records the last name, while table 0 keeps its
  // entries.
  EXPECT_FALSE(hs->Insert(u"ZED", 1, 9999));
  EXPECT_EQ(Str(hs->GetLastName()), u"ZED");
  EXPECT_EQ(hs->GetScore(0, 0), 3000);

  // Bounds.
  EXPECT_EQ(hs->GetName(1, 0), nullptr);
  EXPECT_EQ(hs->GetName(0, -1), nullptr);
  EXPECT_EQ(hs->GetName(0, 10), nullptr);
  EXPECT_EQ(hs->GetScore(0, 10), 0);
  EXPECT_EQ(hs->GetScore(-1, 0), 0);

  // What is in memory is what was saved.
  const CHighScoreTable::Data before = hs->GetData();
  hs = Reload<CHighScoreTable>();
  EXPECT_EQ(std::memcmp(&before, &hs->GetData(), sizeof before), 0);
}

TEST_F(SaveFilesTest, NamesOfAFileKeepTheirTerminator) {
  // A file with a matching checksum whose names fill all six units.
  std::vector<u8> block;
  // Every name fills all six units with no terminator. Scores 10 down to 1 follow, with a matching
  // checksum.
  for (int n = 0; n < 11; ++n) PutName(&block, u"ABCDEF");
  for (int i = 0; i < 10; ++i) Put32(&block, 10 - i);
  WriteFile("hs.dat", SaveFileBytes(block));
  CHighScoreTable* hs = Reload<CHighScoreTable>();
  EXPECT_FALSE(hs->HasLoadFailed());
  // Loading forces the sixth unit to 0, so each name reads back as its first five characters.
  EXPECT_EQ(Str(hs->GetLastName()), u"ABCDE");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Str(hs->GetName(0, i)), u"ABCDE");
  EXPECT_EQ(hs->GetScore(0, 0), 10);
}

TEST_F(SaveFilesTest, AFailedSaveKeepsTheValuesAndTheOldFile) {
  CPlayerStats* stats = CPlayerStats::GetInstance();
  CSaveGameMgr* save = Reload<CSaveGameMgr>();
  // Loading with no savegame.dat already wrote the defaults: 4 checksum bytes and a 4-byte block.
  const std::vector<u8> old = ReadFile("savegame.dat");
  ASSERT_EQ(old.size(), 8u);
  // The safe write stages its data in temp.dat: a folder of that name makes
  // it fail.
  std::filesystem::create_directory(m_dir / "temp.dat");
  stats->m_appearance0 = 3;
  // The staged write fails, so Save returns false. The new value stays in memory and the previous
  // file is left unchanged.
  EXPECT_FALSE(save->Save());
  EXPECT_EQ(save->GetData().appearance[0], 3);
  EXPECT_EQ(ReadFile("savegame.dat"), old);
  COptionsMgr* options = Reload<COptionsMgr>();
  options->SetVolume(9);
  // The options file goes through the same staged write and fails the same way, keeping the
  // in-memory volume.
  EXPECT_FALSE(options->Save());
  EXPECT_EQ(options->GetVolume(), 9);
}

}  // namespace
