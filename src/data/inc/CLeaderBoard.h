#pragma once
// The player's online identity (the name, and the user id the game server
// assigned at registration) and the leaderboard tables received in answer to
// a score upload: one table per song and one overall table for the whole
// song list. The leaderboard screen steps through the tables and has their
// rows filled through ILeaderBoardRows. The identity is saved in scores.dat
// by the score store.
//
// Table reply (the body of the reply to a score upload, big-endian):
//   u16 n tables; each: u32 id, u16 m entries; each entry: u32 user id,
//   u32 rank, name (u16 byte count + UTF-8), u32 score.
//   A received id above 20000 is stored less 20000 (the song id, or the
//   song-list id + 10000 of the overall table); any other id as 0.
// Registration reply: u32 user id.
//
// Replies come from the network: a reply that runs out, or whose counts the
// bytes cannot hold, is refused and changes nothing.
//
// UI thread only.
#include "CSingleton.h"
#include "CStringToKey.h"
#include "OnlineClients.h"
#include "SvTypes.h"

class CInputStream;

constexpr u32 ClassId_CLeaderBoard = StringToKey("CLeaderBoard");
static_assert(ClassId_CLeaderBoard == 0x226CEC73);

// Entries a table keeps; the screen shows at most kLeaderBoardShownRows.
constexpr u32 MAX_LEADERBOARD_TABLE_SCORES = 11;
constexpr u32 kLeaderBoardShownRows = 10;
// Received table ids are the stored id plus this.
constexpr u32 kLeaderBoardIdBase = 20000;
// Titles of the overall table and of a song that is still locked.
constexpr u32 kTextOverallTable = 0x21FF018F;
constexpr u32 kTextLockedSong = 0x21FF01EC;

// One ranked entry of a table.
struct LeaderBoardEntry {
  u32 m_userId;
  u32 m_score;
  u32 m_rank;
  char16_t* m_name;  // owned; NULL when the name is empty
};

// One table: the song's (or the overall) entries as the server ranked them.
class LeaderBoardTable {
 public:
  LeaderBoardTable();
  // Frees the entries' names.
  ~LeaderBoardTable();
  LeaderBoardTable(const LeaderBoardTable&) = delete;
  LeaderBoardTable& operator=(const LeaderBoardTable&) = delete;

  u16 m_scoreCount;  // 0..11
  u32 m_tableId;     // song id, overall table id, or 0
  LeaderBoardEntry m_entries[MAX_LEADERBOARD_TABLE_SCORES];
};

// What the leaderboard screen offers for its rows; the leaderboard fills it
// whenever a table is selected. The texts are not kept: the screen copies
// what it shows.
class ILeaderBoardRows {
 public:
  virtual ~ILeaderBoardRows() = default;
  // The title of the table shown.
  virtual void SetTitle(const char16_t* title) = 0;
  // No rows.
  virtual void ClearRows() = 0;
  // One ranked row (name never NULL).
  virtual void AddRow(const char16_t* name, i32 score) = 0;
  // The player's own row when the player is ranked in the table.
  virtual void SetPlayerRow(i32 rank, const char16_t* name, i32 score) = 0;
  // The player's own row when the player is not ranked: the name only.
  virtual void SetPlayerRowUnranked(const char16_t* name) = 0;
};

class CLeaderBoard : public CSingleton, public IPlayerIdentity {
 public:
  // Unregistered (-1), no name, no tables, both flags clear.
  CLeaderBoard();
  // Frees the name and the tables.
  ~CLeaderBoard() override;

  // The leaderboard of the singleton table, created on first use; NULL when
  // there is no singleton table or no memory.
  static CLeaderBoard* GetInstance();

  // Reads a table reply: the held tables are replaced by the reply's (a
  // reply of 0 tables leaves none). A table of more than 11 entries keeps
  // the first 11 (assertion "n <= MAX_LEADERBOARD_TABLE_SCORES") and the
  // rest are read past. False, with the held tables unchanged, when the
  // stream has failed already, the reply runs out or memory fails.
  bool Read(CInputStream* stream);
  // Reads a registration reply: the user id, then scores.dat is saved; the
  // result is the save's. False, with nothing changed, when the stream has
  // failed or holds no user id.
  bool ReadRegistration(CInputStream* stream);
  // Deletes the tables.
  void ClearTables();
  // Unregistered, no name, no tables, both flags clear.
  void Reset() override;

  u32 GetUserId() const override { return m_userId; }
  void SetUserId(u32 id) override { m_userId = id; }
  const char16_t* GetPlayerName() const override { return m_playerName; }
  void SetPlayerName(const char16_t* name) override;

  // The server refused the last registration (reply type 252); the
  // registration and progress scenes read and clear it.
  void SetRegistrationFailed(bool failed) { m_registrationFailed = failed ? 1 : 0; }
  bool IsRegistrationFailed() const { return m_registrationFailed != 0; }
  // A registration request was sent in this run, so the shell does not ask
  // for a name again by itself; cleared with the registration-failed flag.
  void RegistrationAttempted(bool attempted) { m_flag2 = attempted ? 1 : 0; }
  bool RegistrationAttempted() const { return m_flag2 != 0; }

  // Saves scores.dat (the score store's Save).
  bool SavePlayerData();

  u16 GetTableCount() const { return m_tableCount; }
  // Table index, NULL beyond the count.
  const LeaderBoardTable* GetTable(u32 index) const;

  // ---- Choosing a table for the leaderboard screen. A table qualifies when
  // it is the overall table or its song is in the catalogue.
  // The first overall table, else table 0; its rows are built. Assertion
  // "m_tables" without tables (the rows are then emptied, result 0).
  u16 SelectOverallTable(ILeaderBoardRows* screen);
  // Steps *index by +1 (-1), wrapping at the ends, to the next qualifying
  // table, builds its rows, stores its index in *index and returns it. When
  // the walk comes back to *index the table there is built again if it
  // qualifies; otherwise *index stays and the rows of table 0 are built
  // (result 0). Assertion "m_tables" without tables.
  u16 NextTable(u16* index, ILeaderBoardRows* screen);
  u16 PrevTable(u16* index, ILeaderBoardRows* screen);
  // Fills the screen with table index: the title (the overall table's text,
  // the song's title, or the locked song's text while the song is locked),
  // the player's row (the first entry of the player's user id with a score
  // above 0, else the player's name unranked) and the first 10 entries.
  // Returns index.
  u16 BuildRows(u16 index, ILeaderBoardRows* screen);

  // Whether table index is the overall table of the song list.
  bool IsOverallTable(u32 index) const;
  // The table's song id when the song is in the catalogue, else 0.
  u32 GetTableSongId(u32 index) const;

 private:
  bool Qualifies(u32 index) const;
  u16 StepTable(u16* index, i32 step, ILeaderBoardRows* screen);

  char16_t* m_playerName;
  u8 m_registrationFailed;
  u8 m_flag2;  // a registration was attempted
  u16 m_tableCount;
  u32 m_userId;
  LeaderBoardTable* m_tables;  // new[] of m_tableCount tables
};
