/*
 * Keeps the leaderboard tables read from server replies together with the player's identity (user
 * id and name), and fills a leaderboard screen from one table. Read replaces all held tables only
 * when a whole reply parses. ReadRegistration stores the user id the server gives and saves player
 * data through the score manager. Table stepping walks the tables cyclically, skipping any that
 * are neither the overall table nor a song in the song list. BuildRows then gives the screen a
 * title, the player's own row and the leading ranked rows.
 */
#include "CLeaderBoard.h"

#include <new>

#include "CInputStream.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "CStrWChar.h"
#include "CWUtil.h"
#include "Debug.h"
#include "GameSingleton.h"
#include "GameText.h"
#include "ICStdUtil.h"

namespace {

// The fewest bytes a table (u32 id, u16 count) takes in a reply.
constexpr u32 kMinTableBytes = 6;

// Turns null text into an empty string so the screen never receives null.
const char16_t* OrEmpty(const char16_t* text) { return text != nullptr ? text : u""; }

}  // namespace

// ---- LeaderBoardTable -------------------------------------------------------

LeaderBoardTable::LeaderBoardTable() : m_scoreCount(0), m_tableId(0), m_entries{} {}

// Each entry owns its name array. Unfilled entries stay zero-initialised, so deleting their null
// names does nothing.
LeaderBoardTable::~LeaderBoardTable() {
  for (LeaderBoardEntry& entry : m_entries) delete[] entry.m_name;
}

// ---- CLeaderBoard -----------------------------------------------------------

CLeaderBoard::CLeaderBoard()
    : CSingleton(ClassId_CLeaderBoard),
      m_playerName(nullptr),
      m_registrationFailed(0),
      m_flag2(0),
      m_tableCount(0),
      m_userId(kUnregistered),
      m_tables(nullptr) {}

// Each table's destructor frees its entry names, so ClearTables releases every name too.
CLeaderBoard::~CLeaderBoard() {
  ClearTables();
  delete[] m_playerName;
}

CLeaderBoard* CLeaderBoard::GetInstance() { return GetGameSingleton<CLeaderBoard>(ClassId_CLeaderBoard); }

void CLeaderBoard::ClearTables() {
  delete[] m_tables;
  m_tables = nullptr;
  m_tableCount = 0;
}

// Back to the unregistered state: tables and name freed, and both flags cleared.
void CLeaderBoard::Reset() {
  ClearTables();
  m_userId = kUnregistered;
  delete[] m_playerName;
  m_playerName = nullptr;
  m_registrationFailed = 0;
  m_flag2 = 0;
}

// Null or empty names keep the current name. The copy is made before the old name is freed, so a
// failed allocation also leaves the current name in place.
void CLeaderBoard::SetPlayerName(const char16_t* name) {
  if (name == nullptr || name[0] == 0) return;
  const i32 length = ICStdUtil::WcsLen(name);
  char16_t* copy = new (std::nothrow) char16_t[length + 1];
  if (copy == nullptr) return;
  ICStdUtil::WcsCpy(copy, name);
  delete[] m_playerName;
  m_playerName = copy;
}

// False when there is no score manager or its Save fails.
bool CLeaderBoard::SavePlayerData() {
  CSongScoreMgr* scores = CSongScoreMgr::GetInstance();
  return scores != nullptr && scores->Save();
}

const LeaderBoardTable* CLeaderBoard::GetTable(u32 index) const {
  // Null when no tables are held or the index is past the count.
  return m_tables != nullptr && index < m_tableCount ? &m_tables[index] : nullptr;
}

// ---- Replies ----------------------------------------------------------------

bool CLeaderBoard::Read(CInputStream* stream) {
  if (stream == nullptr || stream->GetFail()) return false;
  const u32 n = stream->ReadUInt16();
  if (stream->GetFail()) return false;
  // A zero count is a valid reply and empties the held tables.
  if (n == 0) {
    ClearTables();
    return true;
  }
  // The tables are read into new ones, which replace the held ones only
  // once the whole reply has been read. A count the reply cannot hold is
  // refused before anything is allocated for it.
  if (n > stream->Available() / kMinTableBytes) return false;
  LeaderBoardTable* tables = new (std::nothrow) LeaderBoardTable[n];
  if (tables == nullptr) return false;
  bool ok = true;
  for (u32 t = 0; t < n && ok; ++t) {
    LeaderBoardTable& table = tables[t];
    const u32 id = stream->ReadUInt32();
    // Ids above kLeaderBoardIdBase are stored relative to it, so kLeaderBoardIdBase + 7 becomes 7;
    // ids at or below the base become 0.
    table.m_tableId = id > kLeaderBoardIdBase ? id - kLeaderBoardIdBase : 0;
    const u32 m = stream->ReadUInt16();
    if (stream->GetFail()) break;
    ASSERT_TEXT(m <= MAX_LEADERBOARD_TABLE_SCORES, "n <= MAX_LEADERBOARD_TABLE_SCORES");
    // Only the first MAX_LEADERBOARD_TABLE_SCORES entries are kept. The rest are still read so the
    // stream stays aligned with the next table.
    table.m_scoreCount = static_cast<u16>(m < MAX_LEADERBOARD_TABLE_SCORES ? m : MAX_LEADERBOARD_TABLE_SCORES);
    for (u32 e = 0; e < m && ok && !stream->GetFail(); ++e) {
      LeaderBoardEntry entry{};
      entry.m_userId = stream->ReadUInt32();
      entry.m_rank = stream->ReadUInt32();
      // A failed name read ends this table's loop and the outer one.
      ok = CWUtil::ReadWideString(&entry.m_name, stream) == 0;
      entry.m_score = stream->ReadUInt32();
      if (e < MAX_LEADERBOARD_TABLE_SCORES) {
        table.m_entries[e] = entry;
      } else {
        delete[] entry.m_name;  // past the kept entries: read and dropped
      }
    }
  }
  // A failure, including the stream failure behind the break above, frees the partial tables and
  // keeps the held ones unchanged.
  if (!ok || stream->GetFail()) {
    delete[] tables;
    return false;
  }
  ClearTables();
  m_tables = tables;
  m_tableCount = static_cast<u16>(n);
  return true;
}

bool CLeaderBoard::ReadRegistration(CInputStream* stream) {
  if (stream == nullptr || stream->GetFail()) return false;
  const u32 id = stream->ReadUInt32();
  if (stream->GetFail()) return false;
  // The new id is kept even when saving then fails.
  m_userId = id;
  return SavePlayerData();
}

// ---- Choosing a table -------------------------------------------------------

bool CLeaderBoard::IsOverallTable(u32 index) const {
  const LeaderBoardTable* table = GetTable(index);
  const CSongListMgr* list = CSongListMgr::GetInstance();
  // False without a table or song list; otherwise the table id must equal the song list's overall
  // table id.
  return table != nullptr && list != nullptr && table->m_tableId == list->GetOverallTableId();
}

u32 CLeaderBoard::GetTableSongId(u32 index) const {
  const LeaderBoardTable* table = GetTable(index);
  const CSongListMgr* list = CSongListMgr::GetInstance();
  // Gives 0 unless the table id names a song found in the song list.
  if (table == nullptr || list == nullptr || list->FindSong(table->m_tableId) == nullptr) return 0;
  return table->m_tableId;
}

bool CLeaderBoard::Qualifies(u32 index) const {
  const LeaderBoardTable* table = GetTable(index);
  const CSongListMgr* list = CSongListMgr::GetInstance();
  if (table == nullptr) return false;
  // StepTable accepts only tables that are the overall table or a song the list knows.
  return IsOverallTable(index) || (list != nullptr && list->FindSong(table->m_tableId) != nullptr);
}

// Falls back to index 0 when no table is the overall one.
u16 CLeaderBoard::SelectOverallTable(ILeaderBoardRows* screen) {
  ASSERT_TEXT(m_tables != nullptr, "m_tables");
  u16 index = 0;
  for (u16 i = 0; i < m_tableCount; ++i) {
    if (IsOverallTable(i)) {
      index = i;
      break;
    }
  }
  return BuildRows(index, screen);
}

u16 CLeaderBoard::NextTable(u16* index, ILeaderBoardRows* screen) { return StepTable(index, 1, screen); }

u16 CLeaderBoard::PrevTable(u16* index, ILeaderBoardRows* screen) { return StepTable(index, -1, screen); }

// Steps with wrap-around; adding count keeps a step of -1 non-negative. From start 2 of 3 tables,
// a step of 1 tries 0, then 1, then 2. The start itself is tried last. If nothing qualifies, table
// 0 is shown and *index is left unchanged.
u16 CLeaderBoard::StepTable(u16* index, i32 step, ILeaderBoardRows* screen) {
  ASSERT_TEXT(m_tables != nullptr, "m_tables");
  // With no tables or no index pointer, the screen is still built, for index 0.
  if (m_tableCount == 0 || index == nullptr) return BuildRows(0, screen);
  const i32 count = m_tableCount;
  const i32 start = *index < m_tableCount ? *index : 0;
  i32 i = start;
  do {
    i = (i + step + count) % count;
    if (Qualifies(static_cast<u32>(i))) {
      *index = static_cast<u16>(i);
      return BuildRows(*index, screen);
    }
  } while (i != start);
  return BuildRows(0, screen);
}

u16 CLeaderBoard::BuildRows(u16 index, ILeaderBoardRows* screen) {
  // Without a screen nothing is built and the index comes back unchanged.
  if (screen == nullptr) return index;
  const LeaderBoardTable* table = GetTable(index);
  // The title.
  CStrWChar title;
  // The overall table gets its fixed title and locked songs get the locked text. A song missing
  // from the list leaves the title empty.
  if (table != nullptr && IsOverallTable(index)) {
    LoadStringResource(title, kTextOverallTable);
  } else if (table != nullptr) {
    CSongListMgr* list = CSongListMgr::GetInstance();
    const CSong* song = list != nullptr ? list->FindSong(table->m_tableId) : nullptr;
    if (song != nullptr && !list->IsSongUnlocked(song->GetId())) {
      LoadStringResource(title, kTextLockedSong);
    } else if (song != nullptr) {
      title = song->GetTitle();
    }
  }
  screen->SetTitle(OrEmpty(title.GetBuffer()));
  // The player's row: the first entry of the player with a score.
  const LeaderBoardEntry* own = nullptr;
  const u32 count = table != nullptr ? table->m_scoreCount : 0;
  // The player's own row is the first entry with their user id and a non-zero score; without one,
  // the row shows the player's name unranked.
  for (u32 i = 0; i < count && own == nullptr; ++i) {
    const LeaderBoardEntry& entry = table->m_entries[i];
    if (entry.m_userId == m_userId && entry.m_score != 0) own = &entry;
  }
  if (own != nullptr) {
    screen->SetPlayerRow(static_cast<i32>(own->m_rank), OrEmpty(own->m_name), static_cast<i32>(own->m_score));
  } else {
    screen->SetPlayerRowUnranked(OrEmpty(m_playerName));
  }
  // The ranked rows.
  screen->ClearRows();
  // At most kLeaderBoardShownRows entries are listed, even when more were kept.
  for (u32 i = 0; i < count && i < kLeaderBoardShownRows; ++i) {
    const LeaderBoardEntry& entry = table->m_entries[i];
    screen->AddRow(OrEmpty(entry.m_name), static_cast<i32>(entry.m_score));
  }
  return index;
}
