#pragma once
// The game's client of the game server. It builds the bodies of the four
// requests (the song list, one part of a song's media, the score upload and
// the player's registration), hands them to the network library (CWNet),
// polls the library once per application update, estimates the progress of
// a song download, asks once more for a download that has stalled, and
// passes each reply to the catalogue, the song being downloaded or the
// leaderboard. One request is outstanding at a time; the scenes follow it
// through the status, the request type and the progress.
//
// Request bodies (big-endian):
//   request header (6 bytes): u32 user id (-1 when not registered), u8 5,
//     u8 0
//   'R' song list (8): request header, u8 song type, u8 song-list id
//   'Q' one part of a song's media (20): request header, u32 song id, u16
//     chunk multiple, u8 song type, u8 part, u32 offset (bytes of the part
//     held), u8 song-list id, u8 0
//   'S' score upload: request header, the player name (u16 byte count +
//     UTF-8, u16 0 without a name), u8 n, u8 song type, n entries {u32 table
//     id, u32 total}: one per score record (song id + 20000), then the
//     overall entry (song-list id + 10000 + 20000, the sum of the others)
//   'T' registration: u16 body length (itself included); {u8 6, u8 0, u32
//     user id} when the user id is not 0; {u8 4 + name bytes, u8 1, u16 byte
//     count, UTF-8} when the name is not empty
// Replies: a 6-byte header whose byte 4 is the reply type (the request's
// type when accepted), then
//   'Q' {u32 song id, u16 part count, u8 part, u8, u32 full size of the part,
//       u32 chunk length, chunk} for the song being downloaded
//   'R' {u16 n, n song records} replacing the catalogue (and songlist.dat)
//   'S' the leaderboard tables;  'T' {u32 user id}
// Reply type 252 to a registration: the server refused the name.
// Replies are untrusted: one that does not parse whole, or does not answer
// the request (another song or part), is refused (status -1) and changes
// nothing.
//
// UI thread only.
#include "CSingleton.h"
#include "CStringToKey.h"
#include "OnlineClients.h"
#include "SvTypes.h"

class CArrayOutputStream;
class CWNet;

constexpr u32 ClassId_CNetworkMgr = StringToKey("CNetworkMgr");
static_assert(ClassId_CNetworkMgr == 0x31840C80);

// Request types (also the reply types of accepted replies).
enum : u32 {
  NetRequest_Song = 'Q',
  NetRequest_SongList = 'R',
  NetRequest_Scores = 'S',
  NetRequest_Register = 'T',
  NetRequest_None = 255,
};

// CNetworkMgr::GetStatus.
enum : i32 {
  NetStatus_Refused = -1,  // the reply was refused
  NetStatus_Failed = 0,    // the library reported an error
  NetStatus_Idle = 1,
  NetStatus_Sent = 2,
  NetStatus_Busy = 3,      // under way
  NetStatus_Accepted = 4,  // the reply was accepted
};

// Reply type of a registration the server refused.
constexpr u32 kNetRegistrationRefused = 252;
// A download whose progress has not changed for this long is asked for once
// more, then given up.
constexpr u32 kNetStallMs = 15001;
// The library's settings for the game's requests.
constexpr i32 kNetAppId = 7551;
constexpr u32 kNetIoTimeoutMs = 30000;
constexpr u32 kNetConnectTimeoutMs = 15000;
constexpr i32 kNetAttempts = 3;
// The server address when Vex-Server-Address does not give one; its host is
// the deployment's.
constexpr const char* kDefaultServerAddress = "http://localhost/strumvale/fe";

class CNetworkMgr : public CSingleton, public ISongMediaClient {
 public:
  // Nothing held, no library, both types 255, status 1.
  CNetworkMgr();
  // Frees the last body and the server address.
  ~CNetworkMgr() override;

  // The manager of the singleton table, created on first use; NULL when
  // there is no singleton table or no memory.
  static CNetworkMgr* GetInstance();

  // A non-empty URL replaces the stored copy; NULL or empty text leaves it.
  void SetServerAddress(const char* url);
  // NULL while none was set.
  const char* GetServerAddress() const { return m_serverAddress; }
  // Gets the network library (made on first use) and configures it for the
  // game's requests; true when the library exists.
  bool Connect();
  // The library exists and no request is under way.
  bool IsReady() const;

  // The requests. Each is sent only when IsReady; false (nothing changed)
  // when not ready, and false when the body could not be built or the
  // library refused it.
  bool RequestSongList();
  bool RequestSong(u32 songId, u16 chunkMultiple, u32 songType, u32 part, u32 offset) override;
  // At most 254 score records fit the one-byte entry count; the first 254
  // are uploaded and the overall entry sums those.
  bool UploadScores();
  // 0 sent, -1 not ready, 2 out of memory, 5 the body could not be written
  // (a name of more than 251 UTF-8 bytes); a refusal of the library gives
  // its result.
  i32 RequestRegistration(const char16_t* name, u32 userId);

  // The per-update poll (see the source for its steps).
  void Update(u32 elapsedMs);

  i32 GetPercentCompleted() const override { return m_percentCompleted; }
  // Stores min(100, max(0, p)); a value other than the stored one stamps
  // the progress time.
  void SetPercentCompleted(i32 percent) override;
  void SetProgressTime(u32 ms) override { m_progressTime = ms; }
  u32 GetProgressTime() const { return m_progressTime; }

  u32 GetRequestType() const { return m_requestType; }
  u32 GetLastCompletedType() const { return m_lastCompletedType; }
  void SetLastCompletedType(u32 type) { m_lastCompletedType = type; }
  i32 GetStatus() const { return m_status; }
  // Either flag drops the request under way at the next update (status 1).
  void SetCancel(bool cancel) { m_cancel = cancel ? 1 : 0; }
  bool IsCancelSet() const { return m_cancel != 0; }
  void SetCancel2(bool cancel) { m_cancel2 = cancel ? 1 : 0; }
  i32 GetRetries() const { return m_retries; }
  bool IsRegistrationPending() const { return m_registrationPending != 0; }
  u32 GetRegistrationTime() const { return m_registrationTime; }

  // The body of the last request sent (NULL before the first).
  const u8* GetLastBody() const { return m_pLastBody; }
  u32 GetLastBodySize() const { return m_lastBodySize; }

  // The library's transport: HTTP, as the game's server speaks; a server
  // reached over plain TCP takes CWNet::Transport_Swp.
  void SetTransport(u32 transport) { m_transport = transport; }

 private:
  // The library while it is the singleton table's, else NULL.
  CWNet* Library() const;
  // Sends the body as m_requestType: 0 when the library took it, else its
  // refusal (-1 busy or no library, 1 bad argument such as no server
  // address, 2 out of memory).
  i32 Send(const u8* body, u32 length);
  // Opens a big-endian stream on a body and writes the request header at
  // its start when the body has one.
  static void OpenBody(CArrayOutputStream* out, u8* body, u32 size, bool withHeader);
  void HandleReply(CWNet* net);
  bool HandleSongReply(const u8* payload, u32 length);
  bool HandleSongListReply(const u8* payload, u32 length);
  void EstimateDownloadProgress(CWNet* net);
  void WatchForStall(CWNet* net);
  // A download given up: the status (0 failed, -1 refused), no retry used
  // and the song loading cancelled, so that its media goes and the song can
  // be asked for anew.
  void AbandonDownload(i32 status);

  u8* m_pLastBody;
  u32 m_lastBodySize;
  CWNet* m_pWNet;
  char* m_serverAddress;
  u32 m_requestType;
  u32 m_lastCompletedType;
  u8 m_cancel;
  i32 m_status;
  u8 m_cancel2;
  i8 m_retries;
  i32 m_percentCompleted;
  u32 m_progressTime;
  u8 m_registrationPending;
  u32 m_registrationTime;
  u32 m_transport;
};
