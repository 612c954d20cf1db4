#pragma once
// Fixtures of the song catalogue, song media and score store tests: byte
// builders for song records, song lists, notes packages and download
// replies, a recording network client and player identity, and a data
// folder test whose catalogue runs in a chosen song type.
#include <string>
#include <utility>
#include <vector>

#include "DataTestSupport.h"
#include "OnlineClients.h"
#include "SvTypes.h"

class CSongListMgr;

namespace songtest {

using Bytes = std::vector<u8>;

void Put16(Bytes* v, u16 x, bool bigEndian);
void Put32(Bytes* v, u32 x, bool bigEndian);
// The bytes followed by their CRC-32 (little-endian), as the data files end.
Bytes WithCrc(Bytes bytes);

// One song record as the catalogue stores it (little-endian) or the server
// sends it (big-endian); text lengths are big-endian in both.
struct Record {
  u32 id = 0;
  std::vector<std::pair<u8, std::string>> texts;  // {tag, UTF-8 text}, in order
  bool withLock = true;
  u16 lock = 0;
  bool withField5 = true;
  u16 field5 = 0;
};
Bytes RecordBytes(const Record& r, bool bigEndian);
// u16 count, then the records.
Bytes SongListBytes(const std::vector<Record>& records, bool bigEndian);
// A titled record: {id, title} and optionally a group heading and the lock.
Record Song(u32 id, const std::string& title, const std::string& group = "", bool locked = false);

// A notes package (big-endian): counts a and b, the size table and the
// tracks' bytes (track i filled with bytes i * 16 + k), then extra bytes.
Bytes NotesPackage(u8 a, u8 b, const std::vector<u32>& sizes, u32 extra = 0);
// The bytes NotesPackage puts in track i.
Bytes TrackBytes(u32 track, u32 size);

// A download reply's body (big-endian): song id, part count, part, 0, full
// size of the part, chunk length and the chunk.
Bytes DownloadReply(u32 songId, u16 partCount, u8 part, u32 fullSize, const Bytes& chunk);

// Bytes 0..n-1 of a repeatable pattern, and the same negated byte by byte.
Bytes Pattern(u32 n, u32 seed = 1);
Bytes Negated(Bytes bytes);

// The network client: records every song request and the progress.
class CFakeSongClient : public ISongMediaClient {
 public:
  struct Request {
    u32 songId;
    u16 chunkMultiple;
    u32 songType;
    u32 part;
    u32 offset;
    bool operator==(const Request&) const = default;
  };
  bool RequestSong(u32 songId, u16 chunkMultiple, u32 songType, u32 part, u32 offset) override {
    m_requests.push_back({songId, chunkMultiple, songType, part, offset});
    return m_accept;
  }
  i32 GetPercentCompleted() const override { return m_percent; }
  void SetPercentCompleted(i32 percent) override { m_percent = percent; }
  void SetProgressTime(u32 ms) override {
    m_progressTime = ms;
    ++m_progressStamps;
  }

  std::vector<Request> m_requests;
  bool m_accept = true;
  i32 m_percent = -1;
  u32 m_progressTime = 0;
  u32 m_progressStamps = 0;
};

class CFakeIdentity : public IPlayerIdentity {
 public:
  u32 GetUserId() const override { return m_userId; }
  void SetUserId(u32 id) override { m_userId = id; }
  const char16_t* GetPlayerName() const override { return m_name.empty() ? nullptr : m_name.c_str(); }
  void SetPlayerName(const char16_t* name) override {
    if (name != nullptr && name[0] != 0) m_name = name;
  }
  void Reset() override {
    m_userId = kUnregistered;
    m_name.clear();
    ++m_resets;
  }

  u32 m_userId = kUnregistered;
  std::u16string m_name;
  int m_resets = 0;
};

// A data folder with the catalogue set to a song type (Vex-Song-Type) and,
// optionally, an archive holding the built-in song list and the media
// resource kinds registered.
class SongFolderTest : public datatest::DataFolderTest {
 protected:
  void TearDown() override;

  // Sets Vex-Song-Type (and Vex-Songlist-ID when listId > 0) and returns the
  // catalogue with its settings applied.
  CSongListMgr* Catalogue(int songType, int listId = 0);
  // An archive with the built-in song list (when not empty) and the media
  // resource kinds; false when it cannot be opened.
  bool StartSongArchive(const Bytes& builtInList);
  // The catalogue given these songs (not saved).
  void LoadSongs(CSongListMgr* list, const std::vector<Record>& records);
  // The names of the files in the data folder, sorted.
  std::vector<std::string> DataFiles() const;

  bool m_mediaKinds = false;
};

}  // namespace songtest
