#include "CNetworkMgr.h"

#include <new>

#include "CArrayInputStream.h"
#include "CArrayOutputStream.h"
#include "CLeaderBoard.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "CWNet.h"
#include "Debug.h"
#include "GameSingleton.h"
#include "ICStdUtil.h"
#include "Utf8.h"

namespace {

// The application key that seeds the messages' checksum key.
constexpr const char* kAppKey = "ferro";

constexpr u32 kRequestHeaderBytes = 6;
constexpr u8 kRequestHeaderVersion = 5;
constexpr u32 kSongListBodyBytes = 8;
constexpr u32 kSongBodyBytes = 20;
// Offsets of the song id and the part in a song request's body.
constexpr u32 kSongBodyIdOffset = 6;
constexpr u32 kSongBodyPartOffset = 13;
// Offset of the part in a song reply's payload.
constexpr u32 kSongReplyPartOffset = 6;
// Score records the one-byte entry count leaves room for (the overall entry
// takes the last count).
constexpr u32 kMaxUploadRecords = 254;
// Registration fields: the user id's, and the name's tag.
constexpr u8 kRegisterUserIdField = 6;
constexpr u8 kRegisterNameTag = 1;

u32 ReadBigEndian32(const u8* p) {
  return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}

u32 NameUtf8Bytes(const char16_t* name) {
  return name != nullptr ? Utf8SizeOfWide(name, static_cast<u32>(ICStdUtil::WcsLen(name))) : 0;
}

// The player's identity for the request bodies.
u32 PlayerUserId() {
  const IPlayerIdentity* identity = IPlayerIdentity::GetInstance();
  return identity != nullptr ? identity->GetUserId() : IPlayerIdentity::kUnregistered;
}

const char16_t* PlayerName() {
  const IPlayerIdentity* identity = IPlayerIdentity::GetInstance();
  return identity != nullptr ? identity->GetPlayerName() : nullptr;
}

// The catalogue's song type and song-list id, as the bodies carry them.
u8 CatalogueSongType() {
  const CSongListMgr* list = CSongListMgr::GetInstance();
  return static_cast<u8>(list != nullptr ? list->GetSongType() : 0);
}

u8 CatalogueListId() {
  const CSongListMgr* list = CSongListMgr::GetInstance();
  return list != nullptr ? list->GetSongListId() : 0;
}

}  // namespace

CNetworkMgr::CNetworkMgr()
    : CSingleton(ClassId_CNetworkMgr),
      m_pLastBody(nullptr),
      m_lastBodySize(0),
      m_pWNet(nullptr),
      m_serverAddress(nullptr),
      m_requestType(NetRequest_None),
      m_lastCompletedType(NetRequest_None),
      m_cancel(0),
      m_status(NetStatus_Idle),
      m_cancel2(0),
      m_retries(0),
      m_percentCompleted(0),
      m_progressTime(0),
      m_registrationPending(0),
      m_registrationTime(0),
      m_transport(CWNet::Transport_Http) {}

CNetworkMgr::~CNetworkMgr() {
  delete[] m_pLastBody;
  delete[] m_serverAddress;
}

CNetworkMgr* CNetworkMgr::GetInstance() { return GetGameSingleton<CNetworkMgr>(ClassId_CNetworkMgr); }

void CNetworkMgr::SetServerAddress(const char* url) {
  if (url == nullptr || url[0] == 0) return;
  char* copy = new (std::nothrow) char[ICStdUtil::StrLen(url) + 1];
  if (copy == nullptr) return;
  ICStdUtil::StrCpy(copy, url);
  delete[] m_serverAddress;
  m_serverAddress = copy;
}

CWNet* CNetworkMgr::Library() const {
  // The library belongs to the singleton table; it is used only while it is
  // still there.
  return m_pWNet != nullptr && CSingleton::Find(ClassId_CWNet) == m_pWNet ? m_pWNet : nullptr;
}

bool CNetworkMgr::Connect() {
  m_pWNet = GetGameSingleton<CWNet>(ClassId_CWNet);
  if (m_pWNet == nullptr) return false;
  WNetConfig config{};
  config.id4 = kNetAppId;
  config.ioTimeoutMs = kNetIoTimeoutMs;
  config.connectTimeoutMs = kNetConnectTimeoutMs;
  config.appKey = kAppKey;
  config.flagWord9 = 1;
  m_pWNet->SetConfig(&config);
  return true;
}

bool CNetworkMgr::IsReady() const {
  const CWNet* net = Library();
  return net != nullptr && !net->IsBusy();
}

void CNetworkMgr::SetPercentCompleted(i32 percent) {
  const i32 p = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  if (p != m_percentCompleted) m_progressTime = GetSystemTicks();
  m_percentCompleted = p;
  ASSERT_TEXT(m_percentCompleted <= 100, "m_percentCompleted <= 100");
}

// ---- Requests -----------------------------------------------------------------

void CNetworkMgr::OpenBody(CArrayOutputStream* out, u8* body, u32 size, bool withHeader) {
  out->Open(body, size);
  out->SetByteSwap(true);
  if (!withHeader) return;
  out->WriteUInt32(PlayerUserId());
  out->WriteUInt8(kRequestHeaderVersion);
  out->WriteUInt8(0);
}

i32 CNetworkMgr::Send(const u8* body, u32 length) {
  CWNet* net = Library();
  if (net == nullptr) return WNET_BUSY;
  const u8 type = static_cast<u8>(m_requestType);
  const i32 result =
      net->Send(m_transport, type, type, m_serverAddress, 0, 0, 0, kNetAttempts, nullptr, 0, body, length);
  if (result != WNET_OK) return result;
  // The library keeps its own copy; this one is kept for the caller.
  u8* copy = new (std::nothrow) u8[length];
  delete[] m_pLastBody;
  m_pLastBody = copy;
  m_lastBodySize = copy != nullptr ? length : 0;
  if (copy != nullptr) ICStdUtil::MemCpy(copy, body, length);
  m_status = NetStatus_Sent;
  return WNET_OK;
}

bool CNetworkMgr::RequestSongList() {
  if (!IsReady()) return false;
  u8 body[kSongListBodyBytes];
  CArrayOutputStream out;
  OpenBody(&out, body, sizeof body, true);
  out.WriteUInt8(CatalogueSongType());
  out.WriteUInt8(CatalogueListId());
  m_percentCompleted = 0;
  m_requestType = NetRequest_SongList;
  return !out.GetFail() && Send(body, sizeof body) == WNET_OK;
}

bool CNetworkMgr::RequestSong(u32 songId, u16 chunkMultiple, u32 songType, u32 part, u32 offset) {
  if (!IsReady()) return false;
  u8 body[kSongBodyBytes];
  CArrayOutputStream out;
  OpenBody(&out, body, sizeof body, true);
  out.WriteUInt32(songId);
  out.WriteUInt16(chunkMultiple);
  out.WriteUInt8(static_cast<u8>(songType));
  out.WriteUInt8(static_cast<u8>(part));
  out.WriteUInt32(offset);
  out.WriteUInt8(CatalogueListId());
  out.WriteUInt8(0);
  m_requestType = NetRequest_Song;
  return !out.GetFail() && Send(body, sizeof body) == WNET_OK;
}

bool CNetworkMgr::UploadScores() {
  if (!IsReady()) return false;
  const CSongScoreMgr* scores = CSongScoreMgr::GetInstance();
  const CSongListMgr* list = CSongListMgr::GetInstance();
  const u32 records = scores != nullptr ? scores->GetScoreCount() : 0;
  const u32 n = (records < kMaxUploadRecords ? records : kMaxUploadRecords) + 1;
  const char16_t* name = PlayerName();
  const u32 nameBytes = NameUtf8Bytes(name);
  m_percentCompleted = 0;
  m_requestType = NetRequest_Scores;

  u32 entries[2 * (kMaxUploadRecords + 1)];
  bool ok = nameBytes <= 0xFFFF;
  if (ok && scores != nullptr) {
    ok = scores->BuildUploadEntries(entries, n);
  } else if (ok) {
    // No score store: the overall entry alone.
    entries[0] = (list != nullptr ? list->GetOverallTableId() : 1 + kOverallTableBase) + kUploadTableBase;
    entries[1] = 0;
  }
  const u32 size = kRequestHeaderBytes + 2 + nameBytes + 2 + 8 * n;
  u8* body = ok ? new (std::nothrow) u8[size] : nullptr;
  if (body != nullptr) {
    CArrayOutputStream out;
    OpenBody(&out, body, size, true);
    if (nameBytes > 0) {
      out.WriteUTF(name);
    } else {
      out.WriteUInt16(0);
    }
    out.WriteUInt8(static_cast<u8>(n));
    out.WriteUInt8(CatalogueSongType());
    for (u32 i = 0; i < 2 * n; ++i) out.WriteUInt32(entries[i]);
    ok = !out.GetFail() && out.GetPosition() == size;
  }
  if (body == nullptr || !ok) {
    delete[] body;
    m_requestType = NetRequest_None;
    return false;
  }
  ok = Send(body, size) == WNET_OK;
  delete[] body;
  return ok;
}

i32 CNetworkMgr::RequestRegistration(const char16_t* name, u32 userId) {
  if (!IsReady()) return -1;
  const u32 nameBytes = NameUtf8Bytes(name);
  // The name's field counts its own four bytes in one byte.
  if (nameBytes > 0xFF - 4) return 5;
  const u32 size = 2 + (userId != 0 ? 6 : 0) + (nameBytes > 0 ? 4 + nameBytes : 0);
  u8* body = new (std::nothrow) u8[size];
  if (body == nullptr) return 2;
  CArrayOutputStream out;
  OpenBody(&out, body, size, false);
  out.WriteUInt16(static_cast<u16>(size));
  if (userId != 0) {
    out.WriteUInt8(kRegisterUserIdField);
    out.WriteUInt8(0);
    out.WriteUInt32(userId);
  }
  if (nameBytes > 0) {
    out.WriteUInt8(static_cast<u8>(4 + nameBytes));
    out.WriteUInt8(kRegisterNameTag);
    out.WriteUTF(name);
  }
  if (out.GetFail() || out.GetPosition() != size) {
    delete[] body;
    return 5;
  }
  m_percentCompleted = 0;
  m_requestType = NetRequest_Register;
  m_registrationPending = 1;
  m_registrationTime = GetSystemTicks();
  const i32 sent = Send(body, size);
  delete[] body;
  return sent;
}

// ---- Polling ------------------------------------------------------------------

void CNetworkMgr::Update(u32 elapsedMs) {
  CWNet* net = Library();
  // 1. A cancel drops the request under way.
  if (m_cancel != 0 || m_cancel2 != 0) {
    m_cancel = 0;
    m_cancel2 = 0;
    if (net != nullptr) net->Cancel();
    m_status = NetStatus_Idle;
    return;
  }
  if (net == nullptr) return;
  // 2. The library advances.
  net->Tick(elapsedMs);
  // 3. An error of the library.
  if (net->GetResult() > 0) {
    if (m_requestType == NetRequest_Register && net->GetReplyType() == kNetRegistrationRefused) {
      if (CLeaderBoard* board = CLeaderBoard::GetInstance()) board->SetRegistrationFailed(true);
      m_status = NetStatus_Idle;
      m_retries = 0;
    } else if (m_requestType == NetRequest_Song) {
      AbandonDownload(NetStatus_Failed);
    } else {
      m_status = NetStatus_Failed;
    }
    net->Cancel();
    return;
  }
  // 4. Under way.
  if (net->IsBusy()) {
    m_status = NetStatus_Busy;
    if (m_requestType == NetRequest_None) return;
    if (m_requestType != NetRequest_Song) {
      u32 percent = 0;
      net->GetProgress(&percent);
      m_percentCompleted = static_cast<i32>(percent > 100 ? 100 : percent);
      return;
    }
    EstimateDownloadProgress(net);
    WatchForStall(net);
    return;
  }
  // 5. A reply is complete (until it has been taken).
  if (net->GetReply() != nullptr) HandleReply(net);
}

void CNetworkMgr::HandleReply(CWNet* net) {
  const u32 type = m_requestType;
  m_requestType = NetRequest_None;
  const u32 replyType = net->GetReplyType();
  // The reply is taken from the library: a handler may send the next
  // request, which would free it.
  u8* reply = net->GetReply();
  const u32 length = net->GetReplyLength();
  net->DetachReply();
  m_status = NetStatus_Accepted;
  const u8* payload = reply + kWNetReplyHeaderSize;
  const u32 payloadLength = length - kWNetReplyHeaderSize;
  CArrayInputStream in;
  in.Open(payload, payloadLength);
  in.SetByteSwap(true);
  // Every reply body holds something: an empty one is refused at once.
  bool ok = false;
  switch (payloadLength > 0 ? replyType : NetRequest_None) {
    case NetRequest_Song:
      ok = HandleSongReply(payload, payloadLength);
      break;
    case NetRequest_SongList:
      ok = HandleSongListReply(payload, payloadLength);
      break;
    case NetRequest_Scores: {
      CLeaderBoard* board = CLeaderBoard::GetInstance();
      ok = board != nullptr && board->Read(&in);
      break;
    }
    case NetRequest_Register: {
      CLeaderBoard* board = CLeaderBoard::GetInstance();
      ok = board != nullptr && board->ReadRegistration(&in);
      break;
    }
    default:
      break;
  }
  if (ok) {
    m_lastCompletedType = replyType;
    m_retries = 0;
  } else {
    // A refused chunk ends the download as a failed one does: nothing of the
    // song stays half asked for.
    if (type == NetRequest_Song) {
      AbandonDownload(NetStatus_Refused);
    } else {
      m_status = NetStatus_Refused;
    }
    m_requestType = type;
  }
  delete[] reply;
}

bool CNetworkMgr::HandleSongReply(const u8* payload, u32 length) {
  CSongListMgr* list = CSongListMgr::GetInstance();
  if (list == nullptr || list->GetCurSongLoading() == nullptr || list->GetLoadPhase() != SongLoad_Download) {
    return false;
  }
  // The reply must answer the request: the song and the part asked for.
  if (length <= kSongReplyPartOffset || m_pLastBody == nullptr || m_lastBodySize != kSongBodyBytes ||
      ReadBigEndian32(payload) != ReadBigEndian32(m_pLastBody + kSongBodyIdOffset) ||
      payload[kSongReplyPartOffset] != m_pLastBody[kSongBodyPartOffset]) {
    return false;
  }
  CArrayInputStream in;
  in.Open(payload, length);
  in.SetByteSwap(true);
  return list->StepSongLoading(&in);
}

bool CNetworkMgr::HandleSongListReply(const u8* payload, u32 length) {
  CSongListMgr* list = CSongListMgr::GetInstance();
  if (list == nullptr) return false;
  // The whole list is checked before it replaces the catalogue.
  CArrayInputStream check;
  check.Open(payload, length);
  check.SetByteSwap(true);
  if (!CSongListMgr::IsSongListWhole(&check)) return false;
  CArrayInputStream in;
  in.Open(payload, length);
  in.SetByteSwap(true);
  return list->ParseSongList(&in, true);
}

// ---- Downloads ----------------------------------------------------------------

void CNetworkMgr::EstimateDownloadProgress(CWNet* net) {
  const CSongListMgr* list = CSongListMgr::GetInstance();
  const CSong* song = list != nullptr ? list->GetCurSongLoading() : nullptr;
  const CSongMedia* media = song != nullptr ? song->GetMedia() : nullptr;
  if (media == nullptr || list->GetMediaMode() == 0) return;
  const i64 typical = list->GetTypicalSongSize();
  if (typical <= 0) return;
  // What the parts hold, and what the reply under way adds of the part
  // being received (a chunk at most).
  i64 held = 0;
  i64 last = 0;
  u32 count = 0;
  for (u32 size : media->trackSizes) {
    if (size == 0) continue;
    held += size;
    last = size;
    ++count;
  }
  u32 percent = 0;
  net->GetProgress(&percent);
  if (percent > 100) percent = 100;
  const i64 chunk = static_cast<i64>(GetDownloadChunkMultiple()) * kDownloadChunkUnit;
  const i64 partSize = count > 0 ? (typical - kSongNotesPartEstimate) / list->GetMediaMode() : kSongNotesPartEstimate;
  i64 rest = partSize - last;
  if (rest < 0) rest = 0;
  if (rest > chunk) rest = chunk;
  const i64 received = held + rest * percent / 100;
  const i64 estimate = received * 100 / typical;
  const i32 p = static_cast<i32>(estimate > 100 ? 100 : estimate);
  SetPercentCompleted(p > m_percentCompleted ? p : m_percentCompleted);
}

void CNetworkMgr::WatchForStall(CWNet* net) {
  if (m_percentCompleted < 1) return;
  const u32 now = GetSystemTicks();
  if (now - m_progressTime < kNetStallMs) return;
  net->Cancel();
  CSongListMgr* list = CSongListMgr::GetInstance();
  CSong* song = list != nullptr ? list->GetCurSongLoading() : nullptr;
  if (m_retries == 0 && song != nullptr) {
    // Once per download: ask again, from the bytes the parts hold. Asking
    // starts the progress at 0; the download keeps what it showed, so that
    // the stall watch stays armed for the repeated request too.
    const i32 shown = m_percentCompleted;
    m_retries = 1;
    const bool asked = song->RequestMedia(song->GetInstrument(), song->GetDifficulty()) && !IsReady();
    if (m_percentCompleted < shown) m_percentCompleted = shown;
    m_progressTime = now;
    if (asked) return;
  }
  AbandonDownload(NetStatus_Failed);
}

void CNetworkMgr::AbandonDownload(i32 status) {
  m_status = status;
  m_retries = 0;
  if (CSongListMgr* list = CSongListMgr::GetInstance()) list->CancelSongLoading();
}
