/*
 * Reads and writes song catalogue records and fetches the media a chosen song needs to play. A
 * CSong works out which numbered media parts its media mode and instrument require, and finds each
 * one as a complete (.sng) file, a partial (.prt) file, a built-in archive row, or nowhere.
 * RequestMedia then starts either a chunked download or a load. In a download, OnMediaData and
 * WriteDownloadChunk append each chunk to the partial file and ask for the next. In a load,
 * LoadMedia and LoadPart read the parts in order into CSongMedia: part 0 as a notes package, the
 * others registered as audio resources. CSongMedia's trackSizes, the bytes held per part, steers
 * both paths.
 */
#include "CSong.h"

#include <new>

#include "CApp.h"
#include "CArrayInputStream.h"
#include "CBigFileReader.h"
#include "CFileInputStream.h"
#include "CGameConfig.h"
#include "COutputStream.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CSongListMgr.h"
#include "CStrWChar.h"
#include "Debug.h"
#include "FileUtil.h"
#include "GameText.h"
#include "ICFile.h"
#include "ICFileMgr.h"
#include "ICStdUtil.h"
#include "OnlineClients.h"
#include "Utf8.h"

namespace {

// Record tags.
constexpr u8 kTagLock = 4;
constexpr u8 kTagField5 = 5;
// A group heading needs at least this many characters.
constexpr i32 kMinGroupHeading = 3;
// Vex-Chunk-Multiple when it is unset (or does not fit its u16 field).
constexpr u16 kDefaultChunkMultiple = 16;

constexpr const char* kMainTrackName = "mainTrack";
constexpr const char* kInstrumentTrackName = "instrumentTrack";

// No built-in song has media in the archive: every resource id is 0.
constexpr CSong::BuiltInSong kBuiltInSongs[CSong::kBuiltInSongCount] = {
    {101, 0, 0, {}}, {111, 0, 0, {}}, {121, 0, 0, {}}, {131, 0, 0, {}}, {141, 0, 0, {}},
    {202, 0, 0, {}}, {212, 0, 0, {}}, {222, 0, 0, {}}, {232, 0, 0, {}}, {242, 0, 0, {}},
    {303, 0, 0, {}}, {313, 0, 0, {}}, {323, 0, 0, {}}, {333, 0, 0, {}}, {343, 0, 0, {}},
};

// A text length of a record: u16 big-endian whatever the stream's order.
u16 ReadTextLength(CInputStream* stream) {
  const u16 high = stream->ReadUInt8();
  return static_cast<u16>(high << 8 | stream->ReadUInt8());
}

void WriteTextLength(COutputStream* stream, u16 n) {
  stream->WriteUInt8(static_cast<u8>(n >> 8));
  stream->WriteUInt8(static_cast<u8>(n));
}

// Reads one record text; *text is a new[] copy (NULL when the stream ran
// out or memory failed; malformed UTF-8 gives the empty text).
bool ReadRecordText(CInputStream* stream, char16_t** text, i32* chars) {
  *text = nullptr;
  *chars = 0;
  const u32 n = ReadTextLength(stream);
  // A length the stream cannot supply stops the read here, before any buffer is allocated for it.
  if (stream->GetFail() || n > stream->Available()) {
    stream->Skip(n);  // fails the stream when the text runs past its end
    return false;
  }
  // n bytes of UTF-8 decode to at most n UTF-16 units, so n + 1 units hold any result plus its
  // terminator.
  u8* bytes = new (std::nothrow) u8[n + 1];
  char16_t* wide = new (std::nothrow) char16_t[n + 1];
  if (bytes == nullptr || wide == nullptr) {
    delete[] bytes;
    delete[] wide;
    return false;
  }
  stream->Read(bytes, n);
  wide[0] = 0;
  if (!stream->GetFail()) *chars = static_cast<i32>(WideFromUtf8(bytes, n, wide, n + 1));
  delete[] bytes;
  if (stream->GetFail()) {
    delete[] wide;
    return false;
  }
  *text = wide;
  return true;
}

u32 Utf8Size(const char16_t* text) { return Utf8SizeOfWide(text, static_cast<u32>(ICStdUtil::WcsLen(text))); }

// The stored form of a part other than 0: every byte x as (256 - x) mod 256.
// The same operation turns it back.
void NegateBytes(u8* data, u32 n) {
  // For example, 0x01 becomes 0xFF and 0x00 stays 0x00. Applying the operation twice gives back
  // the input, which is how WriteDownloadChunk stores the bytes and ReadPartFileStep restores
  // them.
  for (u32 i = 0; i < n; ++i) data[i] = static_cast<u8>(0u - data[i]);
}

// Appends n bytes to the file: opened for update when it exists and is not
// empty (then written at its end), else created. True when all were written.
bool AppendToFile(const char16_t* path, const u8* data, u32 n) {
  ICFileMgr* files = ICFileMgr::GetInstance();
  if (files == nullptr) return false;
  // An existing but empty file is opened for writing, like a missing one.
  const bool append = files->Exists(path) && files->GetSize(path) > 0;
  ICFile* file = files->Open(path, append ? ICFileMgr::MODE_UPDATE : ICFileMgr::MODE_WRITE);
  if (file == nullptr) return false;
  // In update mode the data goes after the existing bytes. A failed seek fails the append without
  // writing anything.
  bool ok = !append || file->Seek(0, ICFile::SEEK_FROM_END);
  ok = ok && file->Write(data, n) == n;
  files->Close(file);
  return ok;
}

enum class PartRead { Read, Failed, Empty };

// Reads the next at most step bytes of a part file into the media's stream
// buffer (made of the file's size on the first step), the stored negation
// undone when negate is set. Empty when the file is missing or holds no
// bytes; Failed when it has changed size since the first step, or cannot
// be read or held.
PartRead ReadPartFileStep(const char16_t* path, bool negate, u32 step, CSongMedia* media) {
  ICFileMgr* files = ICFileMgr::GetInstance();
  if (files == nullptr) return PartRead::Failed;
  const u32 size = files->GetSize(path);
  // The first step (no buffer yet) fixes the size; later steps resume at m_streamOffset.
  if (media->m_pStreamBuf == nullptr) {
    if (size == 0) return PartRead::Empty;
    media->m_pStreamBuf = new (std::nothrow) u8[size];
    if (media->m_pStreamBuf == nullptr) return PartRead::Failed;
    media->m_streamSize = size;
    media->m_streamOffset = 0;
  } else if (size != media->m_streamSize) {
    return PartRead::Failed;
  }
  CFileInputStream in;
  if (!in.Open(path)) return PartRead::Failed;
  const u32 left = media->m_streamSize - media->m_streamOffset;
  // For example, a 10-byte file read with step 4 gives 4, 4 and 2 bytes over three calls. After
  // the third call m_streamOffset equals m_streamSize.
  const u32 n = left < step ? left : step;
  u8* at = media->m_pStreamBuf + media->m_streamOffset;
  // The file is reopened at each step and skipped forward to where the last step stopped.
  in.Skip(media->m_streamOffset);
  in.Read(at, n);
  if (in.GetFail()) return PartRead::Failed;
  if (negate) NegateBytes(at, n);
  media->m_streamOffset += n;
  return PartRead::Read;
}

void SetNetworkProgress(i32 percent) {
  if (ISongMediaClient* client = ISongMediaClient::GetInstance()) client->SetPercentCompleted(percent);
}

}  // namespace

u16 GetDownloadChunkMultiple() {
  const CGameConfig* config = CGameConfig::GetInstance();
  const i32 multiple = config != nullptr ? config->GetChunkMultiple() : 0;
  // For example, a configured 0 or 70000 gives 16, while 512 gives 512.
  return multiple > 0 && multiple <= 0xFFFF ? static_cast<u16>(multiple) : kDefaultChunkMultiple;
}

// ---- CSongMedia -------------------------------------------------------------

CSongMedia::CSongMedia()
    : trackSizes{},
      m_mainTrackHandle(0),
      m_instrumentTrackHandle(0),
      state(SONGMEDIA_STATE_NEW),
      m_pInstrumentNotes(nullptr),
      m_instrumentNotesSize(0),
      m_pMainNotes(nullptr),
      m_mainNotesSize(0),
      m_pStreamBuf(nullptr),
      m_streamOffset(0),
      m_streamSize(0) {}

CSongMedia::~CSongMedia() {
  FreeNotes();
  FreeStreamBuffer();
  // Releases the named track resources that RegisterTrack registered.
  if (CResourceManager* manager = CApp::GetResourceManager()) {
    manager->ReleaseResourceByName(kMainTrackName);
    manager->ReleaseResourceByName(kInstrumentTrackName);
  }
}

void CSongMedia::FreeNotes() {
  delete[] m_pInstrumentNotes;
  m_pInstrumentNotes = nullptr;
  m_instrumentNotesSize = 0;
  delete[] m_pMainNotes;
  m_pMainNotes = nullptr;
  m_mainNotesSize = 0;
}

void CSongMedia::FreeStreamBuffer() {
  delete[] m_pStreamBuf;
  m_pStreamBuf = nullptr;
  m_streamOffset = 0;
  m_streamSize = 0;
}

bool CSongMedia::ReadNotesPackage(i32 instrument, i32 difficulty, CInputStream* stream, u32 size, bool* noMemory) {
  if (noMemory != nullptr) *noMemory = false;
  if (stream == nullptr || instrument < 0 || instrument >= 3 || difficulty < 0 || difficulty >= 3) return false;
  const bool byteSwap = stream->GetByteSwap();
  // The package is read with byte swap forced on. The caller's setting is restored on every path
  // past this point.
  stream->SetByteSwap(true);
  FreeNotes();
  // Track 0 holds the main notes, and instrument and difficulty pick one of the nine tracks after
  // it. For example, instrument 1 with difficulty 2 gives track 6, and tracks 1 to 5 are skipped.
  const u32 selected = 1 + 3 * static_cast<u32>(instrument) + static_cast<u32>(difficulty);
  const u32 a = stream->ReadUInt8();
  const u32 b = stream->ReadUInt8();
  // The two header bytes, multiplied, must equal the track count less the main track.
  bool ok = a * b + 1 == NUM_NOTESTRACKS;
  u32 sizes[NUM_NOTESTRACKS] = {};
  for (u32 i = 0; ok && i < NUM_NOTESTRACKS; ++i) sizes[i] = stream->ReadUInt32();
  // Tracks 1 .. selected - 1 lie between the main track and the selected one.
  u64 between = 0;
  for (u32 i = 1; i < selected; ++i) between += sizes[i];
  // The total counts the 2 header bytes and one u32 size per track. It is summed in 64 bits so
  // large sizes cannot wrap past the check against size.
  const u64 total = between + sizes[0] + sizes[selected] + 4 * NUM_NOTESTRACKS + 2;
  ok = ok && !stream->GetFail() && total <= size && sizes[0] != 0 && sizes[selected] != 0;
  if (ok) {
    m_pMainNotes = new (std::nothrow) u8[sizes[0]];
    m_pInstrumentNotes = new (std::nothrow) u8[sizes[selected]];
    ok = m_pMainNotes != nullptr && m_pInstrumentNotes != nullptr;
    if (!ok && noMemory != nullptr) *noMemory = true;
  }
  if (ok) {
    m_mainNotesSize = sizes[0];
    m_instrumentNotesSize = sizes[selected];
    stream->Read(m_pMainNotes, m_mainNotesSize);
    stream->Skip(static_cast<u32>(between));
    stream->Read(m_pInstrumentNotes, m_instrumentNotesSize);
    // Skips the tracks after the selected one and any trailing bytes, so the stream ends at the
    // package's end.
    stream->Skip(size - static_cast<u32>(total));
    ok = !stream->GetFail();
  }
  // On any failure neither notes buffer is kept.
  if (!ok) FreeNotes();
  stream->SetByteSwap(byteSwap);
  return ok;
}

// ---- CSong: the record ------------------------------------------------------

CSong::CSong()
    : m_difficulty(0),
      m_groupIndex(0),
      m_instrument(-1),
      m_locked(0),
      m_groupStart(0),
      m_partMask(0),
      m_strings{},
      m_field5(0),
      m_id(0),
      m_pSongMedia(nullptr) {}

CSong::~CSong() {
  for (char16_t*& text : m_strings) {
    delete[] text;
    text = nullptr;
  }
  delete m_pSongMedia;
  m_pSongMedia = nullptr;
}

bool CSong::Read(CInputStream* stream) {
  if (stream == nullptr) return false;
  // Record layout: a u32 id, a field count and a pad byte, then per field a tag and a pad byte.
  // Each field holds either a u16 (lock, field 5) or a length-prefixed UTF-8 text.
  m_id = stream->ReadUInt32();
  const u32 fields = stream->ReadUInt8();
  stream->ReadUInt8();
  for (u32 i = 0; i < fields && !stream->GetFail(); ++i) {
    const u8 tag = stream->ReadUInt8();
    stream->ReadUInt8();
    if (tag == kTagLock) {
      m_locked = static_cast<u8>(stream->ReadUInt16());
    } else if (tag == kTagField5) {
      m_field5 = stream->ReadUInt16();
    } else {
      char16_t* text = nullptr;
      i32 chars = 0;
      // A text that cannot be read ends the loop; the fields after it stay unread.
      if (!ReadRecordText(stream, &text, &chars)) break;
      // Texts with an unknown tag, and group headings shorter than kMinGroupHeading characters,
      // are read and dropped. A repeated tag replaces the earlier text.
      if (tag < NUM_SONG_STRINGS && (tag != SongString_Group || chars >= kMinGroupHeading)) {
        delete[] m_strings[tag];
        m_strings[tag] = text;
      } else {
        delete[] text;
      }
    }
  }
  // m_groupStart is 1 exactly when a group heading was kept.
  m_groupStart = m_strings[SongString_Group] != nullptr ? 1 : 0;
  return !stream->GetFail();
}

void CSong::Write(COutputStream* stream) const {
  if (stream == nullptr) return;
  u32 texts = 0;
  for (const char16_t* text : m_strings) texts += text != nullptr ? 1 : 0;
  stream->WriteUInt32(m_id);
  // The field count covers each text plus the lock and field 5 entries written after them.
  stream->WriteUInt8(static_cast<u8>(texts + 2));
  stream->WriteUInt8(0);
  for (u32 tag = 0; tag < NUM_SONG_STRINGS; ++tag) {
    const char16_t* text = m_strings[tag];
    if (text == nullptr) continue;
    const u32 n = Utf8Size(text);
    u8* bytes = new (std::nothrow) u8[n + 1];
    if (bytes == nullptr || n > 0xFFFF) {
      delete[] bytes;
      // Nothing else fits the record: the stream is failed on purpose.
      stream->Write(nullptr, 1);
      return;
    }
    Utf8FromWide(text, static_cast<u32>(ICStdUtil::WcsLen(text)), bytes, n + 1);
    stream->WriteUInt8(static_cast<u8>(tag));
    stream->WriteUInt8(0);
    WriteTextLength(stream, static_cast<u16>(n));
    stream->Write(bytes, n);
    delete[] bytes;
  }
  stream->WriteUInt8(kTagLock);
  stream->WriteUInt8(0);
  stream->WriteUInt16(m_locked);
  stream->WriteUInt8(kTagField5);
  stream->WriteUInt8(0);
  stream->WriteUInt16(m_field5);
}

u32 CSong::GetWriteSize() const {
  // 14 is the u32 id (4), count and pad (2), the lock entry (4) and the field 5 entry (4). Each
  // text adds tag, pad and u16 length (4) plus its UTF-8 bytes; for example, one text "ab" gives
  // 14 + 4 + 2 = 20.
  u32 size = 14;
  for (const char16_t* text : m_strings) {
    if (text != nullptr) size += 4 + Utf8Size(text);
  }
  return size;
}

// ---- CSong: parts and files -------------------------------------------------

u8 CSong::GetRequiredParts(u32 mediaMode, i32 instrument) {
  // Bit n of the mask stands for part n. Mode 1 needs parts 0 and 1. Mode 2 needs part 0 plus the
  // instrument's pair (1 and 2, 3 and 4, or 5 and 6), the same pairs NextPart walks.
  if (mediaMode == 1) return 0x03;
  if (mediaMode != 2) return 0;
  switch (instrument) {
    case 0: return 0x07;
    case 1: return 0x19;
    case 2: return 0x61;
    default: return 0;
  }
}

u32 CSong::NextPart(u32 mediaMode, i32 instrument, u32 part) {
  // Gives the part after part in the loading order; the order ends where the result equals part.
  // Outside mode 2 the order is 0 then 1, and 1 maps to itself. In mode 2 with instrument 1, first
  // is 3, so 0 gives 3, 3 gives 4, and 4 gives 4. An instrument outside 0..2 leaves part 0 as the
  // whole order.
  if (mediaMode != 2) return 1;
  if (instrument < 0 || instrument > 2) return part;
  const u32 first = 1 + 2 * static_cast<u32>(instrument);
  if (part == 0) return first;
  const u32 next = part + 1;
  return next < first ? first : next > first + 1 ? first + 1 : next;
}

CStrWChar& CSong::GetMediaPath(CStrWChar& out, u32 songId, u32 part, bool partial) {
  CStrWChar name;
  FormatNumber(name, songId, 16);
  // The part picks the character after the number, counting from 'g': part 0 gives 'g' and part 6
  // gives 'm'.
  const char16_t tail[] = {static_cast<char16_t>(u'g' + part), 0};
  name.Append(tail);
  name.Append(partial ? u".prt" : u".sng");
  MakeReadOnlyPath(out, name.GetBuffer());
  return out;
}

u8 CSong::GetPresentParts(bool partial) const {
  ICFileMgr* files = ICFileMgr::GetInstance();
  if (files == nullptr) return 0;
  u8 mask = 0;
  CStrWChar path;
  for (u32 part = 0; part < NUM_MEDIA_PARTS; ++part) {
    if (files->Exists(GetMediaPath(path, part, partial).GetBuffer())) mask |= static_cast<u8>(1u << part);
  }
  return mask;
}

i32 CSong::FindBuiltInSong(u32 songId) {
  i32 low = 0;
  // Binary search over kBuiltInSongs. It relies on the table being sorted by ascending songId, as
  // it is.
  i32 high = static_cast<i32>(kBuiltInSongCount) - 1;
  while (low <= high) {
    const i32 mid = (low + high) / 2;
    if (kBuiltInSongs[mid].songId == songId) return mid;
    if (kBuiltInSongs[mid].songId < songId) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return -1;
}

const CSong::BuiltInSong& CSong::GetBuiltInSong(u32 row) {
  // A row out of range gives row 0 instead of reading past the table.
  return kBuiltInSongs[row < kBuiltInSongCount ? row : 0];
}

namespace {

// The archive resource of a part in a built-in row (0: none).
u32 BuiltInResource(const CSong::BuiltInSong& row, u32 mediaMode, u32 part) {
  if (part == 0) return row.part0;
  // In mode 1, part 1 is the only part besides part 0 with a built-in resource. Other modes index
  // mode2Parts starting from part 1.
  if (mediaMode == 1) return part == 1 ? row.mode1Audio : 0;
  return part < NUM_MEDIA_PARTS ? row.mode2Parts[part - 1] : 0;
}

u32 CatalogueMediaMode() {
  const CSongListMgr* list = CSongListMgr::GetInstance();
  return list != nullptr ? list->GetMediaMode() : 0;
}

}  // namespace

i32 CSong::RefreshPresentParts() {
  // The mask holds parts with complete files, plus any built-in part whose resource id is nonzero.
  // The result is the built-in row, or -1.
  m_partMask = GetPresentParts(false);
  const i32 row = FindBuiltInSong(m_id);
  if (row >= 0) {
    const u32 mode = CatalogueMediaMode();
    for (u32 part = 0; part < NUM_MEDIA_PARTS; ++part) {
      if (BuiltInResource(kBuiltInSongs[row], mode, part) != 0) m_partMask |= static_cast<u8>(1u << part);
    }
  }
  return row;
}

bool CSong::IsRequired(u32 part) const {
  return part < NUM_MEDIA_PARTS && (GetRequiredParts(CatalogueMediaMode(), m_instrument) & (1u << part)) != 0;
}

// ---- CSong: media -----------------------------------------------------------

bool CSong::EnsureMedia() {
  if (m_pSongMedia == nullptr) m_pSongMedia = new (std::nothrow) CSongMedia();
  return m_pSongMedia != nullptr;
}

void CSong::ReleaseMedia() {
  delete m_pSongMedia;
  m_pSongMedia = nullptr;
  CSongListMgr* list = CSongListMgr::GetInstance();
  if (list != nullptr && list->GetCurSongLoading() != nullptr) list->SetCurSongLoading(nullptr, SongLoad_None);
}

void CSong::Reset() {
  m_instrument = -1;
  m_difficulty = 0;
  ReleaseMedia();
  RefreshPresentParts();
}

i32 CSong::FindFirstIncompletePart() {
  const u32 mode = CatalogueMediaMode();
  ICFileMgr* files = ICFileMgr::GetInstance();
  // Sizes are rebuilt from disk for each part in loading order: the complete file's size if there
  // is one, otherwise the partial file's size, which is the byte offset a download resumes from.
  for (u32& size : m_pSongMedia->trackSizes) size = 0;
  if (files == nullptr) return -1;
  i32 first = -1;
  CStrWChar path;
  for (u32 part = 0;;) {
    const bool complete = files->Exists(GetMediaPath(path, part, false).GetBuffer());
    if (!complete) GetMediaPath(path, part, true);
    m_pSongMedia->trackSizes[part] = files->GetSize(path.GetBuffer());
    if (!complete && first < 0) first = static_cast<i32>(part);
    const u32 next = NextPart(mode, m_instrument, part);
    if (next == part) break;
    part = next;
  }
  return first;
}

bool CSong::RequestMedia(i32 instrument, i32 difficulty) {
  CSongListMgr* list = CSongListMgr::GetInstance();
  if (list == nullptr) return false;
  // Media that is already loaded needs nothing more, and instrument and difficulty stay unchanged.
  if (m_pSongMedia != nullptr && m_pSongMedia->state == SONGMEDIA_STATE_LOADED) return true;
  const bool isNew = m_pSongMedia == nullptr;
  // Instrument and difficulty are taken only when a request starts. A repeat call while media
  // exists keeps the stored ones.
  if (isNew) {
    if (instrument < 0 || instrument > 2 || difficulty < 0 || difficulty > 2) return false;
    m_instrument = instrument;
    m_difficulty = difficulty;
    SetNetworkProgress(0);
    // A failure of an earlier song's loading says nothing about this one.
    if (CGameConfig* config = CGameConfig::GetInstance()) config->SetSongLoadFailed(false);
  }
  const u32 mode = list->GetMediaMode();
  const u8 required = GetRequiredParts(mode, m_instrument);
  // Without a media format nothing can be requested or loaded.
  if (required == 0) return false;

  // Some required part is neither on disk nor built in, so the download starts at the first part
  // lacking a complete file.
  if ((m_partMask & required) != required) {
    SetNetworkProgress(0);
    if (!EnsureMedia()) return false;
    const i32 part = FindFirstIncompletePart();
    if (part >= 0) {
      // The loading phase is set only on the first call, so a repeat call does not restart
      // loading.
      if (isNew) list->SetCurSongLoading(this, SongLoad_Download);
      ISongMediaClient* client = ISongMediaClient::GetInstance();
      if (client == nullptr) return false;
      // The request resumes at the bytes held for that part; for example, a 3000-byte partial file
      // asks for the part from byte 3000.
      return client->RequestSong(m_id, GetDownloadChunkMultiple(), static_cast<u32>(list->GetSongType()),
                                 static_cast<u32>(part), m_pSongMedia->trackSizes[part]);
    }
    // Every part is on disk already (put there since the parts were last
    // looked at). The sizes found are those of the files: the loading that
    // follows counts the bytes it reads, from none.
    RefreshPresentParts();
    for (u32& size : m_pSongMedia->trackSizes) size = 0;
  }
  if ((GetPresentParts(false) & required) != required) {
    // Complete without the files: the parts come from the archive.
    const bool builtIn = FindBuiltInSong(m_id) >= 0;
    ASSERT_TEXT(builtIn, "row >= 0");
    if (!builtIn) return false;
    if (isNew) list->SetCurSongLoading(this, SongLoad_Archive);
    return true;
  }
  // Every required file is on disk, so the files are read in steps.
  if (isNew) list->SetCurSongLoading(this, SongLoad_FileSteps);
  return true;
}

bool CSong::OnMediaData(CInputStream* data, u32 phase) {
  CSongListMgr* list = CSongListMgr::GetInstance();
  bool ok = list != nullptr && EnsureMedia();
  if (!ok) {
    if (data != nullptr) data->Close();
    return false;
  }
  CSongMedia* media = m_pSongMedia;
  const bool wasLoaded = media->state == SONGMEDIA_STATE_LOADED;
  if (phase == SongLoad_Download) {
    if (data == nullptr) return false;
    const bool byteSwap = data->GetByteSwap();
    data->SetByteSwap(true);
    const u32 mode = list->GetMediaMode();
    const u32 songId = data->ReadUInt32();
    const u32 partCount = data->ReadUInt16();
    // The reply starts with the song id and its part count, which must be 6 in mode 2 and 1
    // otherwise.
    ok = !data->GetFail() && songId == m_id && GetRequiredParts(mode, m_instrument) != 0 &&
         partCount == (mode == 2 ? 6u : 1u);
    // The whole chunk is checked before room is made for it: a reply that
    // does not hold a chunk of this song deletes no other song's files.
    DownloadChunk chunk{};
    if (ok) ok = ReadChunkHeader(data, &chunk);
    // Only the first accepted chunk makes room for the song and moves the media out of NEW, so
    // later chunks skip MakeSpaceForSong.
    if (ok && media->state == SONGMEDIA_STATE_NEW) {
      ok = list->MakeSpaceForSong(m_id, m_instrument);
      if (ok) media->state = SONGMEDIA_STATE_ACTIVE;
    }
    if (ok) ok = WriteDownloadChunk(data, chunk);
    if (ok && media->state == SONGMEDIA_STATE_DOWNLOADED) {
      // Every part is on disk: read them back.
      for (u32& size : media->trackSizes) size = 0;
      media->state = SONGMEDIA_STATE_ACTIVE;
      list->SetCurSongLoading(this, SongLoad_FileSteps);
      // RequestMedia finds media already present, so it keeps the stored choice. With every
      // required part now complete it returns without a new download.
      ok = RequestMedia(m_instrument, m_difficulty);
    }
    ok = ok && !data->GetFail();
    data->SetByteSwap(byteSwap);
    // On the download path the stream is closed whenever data was given.
    data->Close();
  } else {
    if (media->state == SONGMEDIA_STATE_NEW) media->state = SONGMEDIA_STATE_ACTIVE;
    // Other phases load at most one part, or one step of a part file, per call.
    ok = LoadMedia(phase, true);
  }
  // History is saved once, on the call that brings the media to LOADED.
  if (!wasLoaded && m_pSongMedia != nullptr && m_pSongMedia->state == SONGMEDIA_STATE_LOADED) list->SaveHistory();
  return ok;
}

bool CSong::ReadChunkHeader(CInputStream* data, DownloadChunk* chunk) const {
  // Chunk header: a part byte, a pad byte, the part's full size as a u32, then the length of this
  // chunk's bytes as a u32.
  chunk->part = data->ReadUInt8();
  data->ReadUInt8();
  chunk->fullSize = data->ReadUInt32();
  chunk->length = data->ReadUInt32();
  // The chunk must belong to a part this song needs, fit the part's size
  // and be all there.
  return !data->GetFail() && chunk->length != 0 && IsRequired(chunk->part) && chunk->length <= data->Available() &&
         static_cast<u64>(m_pSongMedia->trackSizes[chunk->part]) + chunk->length <= chunk->fullSize;
}

bool CSong::WriteDownloadChunk(CInputStream* data, const DownloadChunk& header) {
  CSongListMgr* list = CSongListMgr::GetInstance();
  CSongMedia* media = m_pSongMedia;
  const u32 part = header.part;
  const u32 fullSize = header.fullSize;
  const u32 length = header.length;
  u8* chunk = new (std::nothrow) u8[length];
  if (chunk == nullptr) return false;
  data->Read(chunk, length);
  if (data->GetFail()) {
    delete[] chunk;
    return false;
  }
  // A part with no bytes held before this chunk starts a new partial file.
  const bool firstChunk = media->trackSizes[part] == 0;
  media->trackSizes[part] += length;
  const bool partComplete = media->trackSizes[part] == fullSize;

  // Parts other than 0 are stored negated; ReadPartFileStep undoes the negation.
  if (part != 0) NegateBytes(chunk, length);
  CStrWChar path;
  GetMediaPath(path, part, true);
  const bool written = AppendToFile(path.GetBuffer(), chunk, length);
  delete[] chunk;
  if (firstChunk) {
    // The part is recorded in the history and saved at its first chunk, whatever the write result.
    list->AddHistory(m_id, static_cast<u8>(part));
    list->SaveHistory();
  }
  if (!written) {
    list->SetStorageError(true);
    return false;
  }
  if (ISongMediaClient* client = ISongMediaClient::GetInstance()) client->SetProgressTime(GetSystemTicks());

  if (partComplete) {
    CStrWChar complete;
    ICFileMgr* files = ICFileMgr::GetInstance();
    // A finished part's .prt file is renamed to .sng, and its bit in m_partMask then marks it
    // complete.
    if (files == nullptr || !files->Rename(path.GetBuffer(), GetMediaPath(complete, part, false).GetBuffer())) {
      return false;
    }
    m_partMask |= static_cast<u8>(1u << part);
  }
  // Ask for the first part still incomplete, from the bytes it holds.
  const u32 mode = list->GetMediaMode();
  // Walks the loading order from part 0 and requests the first part whose bit is clear, starting
  // from the bytes it holds.
  for (u32 next = 0;;) {
    if ((m_partMask & (1u << next)) == 0) {
      ISongMediaClient* client = ISongMediaClient::GetInstance();
      return client != nullptr && client->RequestSong(m_id, GetDownloadChunkMultiple(),
                                                      static_cast<u32>(list->GetSongType()), next,
                                                      media->trackSizes[next]);
    }
    const u32 after = NextPart(mode, m_instrument, next);
    if (after == next) break;
    next = after;
  }
  // With no part left, the DOWNLOADED state makes OnMediaData switch to reading the parts back.
  media->state = SONGMEDIA_STATE_DOWNLOADED;
  return true;
}

bool CSong::LoadMedia(u32 phase, bool oneStep) {
  CSongListMgr* list = CSongListMgr::GetInstance();
  CSongMedia* media = m_pSongMedia;
  if (list == nullptr || media == nullptr) return false;
  const u32 mode = list->GetMediaMode();
  if (GetRequiredParts(mode, m_instrument) == 0) return false;
  // The archive phase only works for songs in the built-in table.
  if (phase == SongLoad_Archive && FindBuiltInSong(m_id) < 0) return false;
  if (oneStep) {
    ASSERT_TEXT(media->state != SONGMEDIA_STATE_LOADED, "state != SONGMEDIA_STATE_LOADED");
    if (media->state == SONGMEDIA_STATE_LOADED) return true;
  }
  // The part to work on: the first in the part order that holds nothing
  // (phase 2: the last that holds bytes, whose data is in the stream buffer).
  i32 part = -1;
  // For example, in mode 2 with instrument 0, sizes for parts 0 and 1 nonzero and part 2 zero: the
  // other phases pick part 2, and the StreamBuffer phase picks part 1.
  for (u32 p = 0;;) {
    if (media->trackSizes[p] == 0) {
      if (phase != SongLoad_StreamBuffer) part = static_cast<i32>(p);
      break;
    }
    if (phase == SongLoad_StreamBuffer) part = static_cast<i32>(p);
    const u32 next = NextPart(mode, m_instrument, p);
    if (next == p) break;
    p = next;
  }
  if (part < 0) {
    // In the StreamBuffer phase an empty part 0 means no part is buffered.
    if (phase == SongLoad_StreamBuffer) return false;
    // Every part is read already.
    SetNetworkProgress(100);
    media->state = SONGMEDIA_STATE_LOADED;
    return true;
  }
  for (u32 current = static_cast<u32>(part);;) {
    bool pending = false;
    bool broken = false;
    if (!LoadPart(phase, current, &pending, &broken)) {
      media->FreeStreamBuffer();
      // A downloaded part that cannot load would fail the same way at every
      // choice of the song: it goes, so that the next choice downloads it
      // again.
      if (broken) list->DeletePart(m_id, static_cast<u8>(current));
      return false;
    }
    // A part file is still being read in steps, and the next call continues it.
    if (pending) return true;
    const u32 next = NextPart(mode, m_instrument, current);
    ISongMediaClient* client = ISongMediaClient::GetInstance();
    if (phase != SongLoad_StreamBuffer && client != nullptr) {
      const i32 p = client->GetPercentCompleted();
      // Each finished part adds half of the progress still missing: 0 becomes 50, then 50 becomes
      // 75.
      client->SetPercentCompleted(p + (100 - p) / 2);
    }
    if (next == current) {
      SetNetworkProgress(100);
      media->state = SONGMEDIA_STATE_LOADED;
      return true;
    }
    current = next;
    // With oneStep, each call handles one part; the next call finds the following part by its zero
    // size.
    if (oneStep) return true;
  }
}

bool CSong::LoadPart(u32 phase, u32 part, bool* pending, bool* broken) {
  CSongListMgr* list = CSongListMgr::GetInstance();
  CSongMedia* media = m_pSongMedia;
  CArrayInputStream buffer;
  CInputStream archive;
  CInputStream* stream = nullptr;
  CStrWChar path;
  switch (phase) {
    case SongLoad_StreamBuffer:
      // The StreamBuffer phase reads the first m_streamOffset bytes of the buffer.
      if (media->m_pStreamBuf == nullptr || !buffer.Open(media->m_pStreamBuf, media->m_streamOffset)) return false;
      stream = &buffer;
      break;
    case SongLoad_WholeFiles:
    case SongLoad_FileSteps: {
      // The part file into the stream buffer (all of it, or one step's
      // bytes), the stored negation undone.
      const u32 step = phase == SongLoad_WholeFiles ? 0xFFFFFFFF : kSongLoadStepBytes;
      const PartRead read = ReadPartFileStep(GetMediaPath(path, part, false).GetBuffer(), part != 0, step, media);
      if (read != PartRead::Read) {
        *broken = read == PartRead::Empty;
        return false;
      }
      if (media->m_streamOffset < media->m_streamSize) {
        *pending = true;
        return true;
      }
      if (!buffer.Open(media->m_pStreamBuf, media->m_streamSize)) return false;
      stream = &buffer;
      break;
    }
    case SongLoad_Archive: {
      const i32 row = FindBuiltInSong(m_id);
      const u32 id = row >= 0 ? BuiltInResource(kBuiltInSongs[row], list->GetMediaMode(), part) : 0;
      CResourceManager* manager = CApp::GetResourceManager();
      CBigFileReader* reader = manager != nullptr ? manager->GetReader() : nullptr;
      if (id == 0 || reader == nullptr || !reader->Load(id, &archive)) return false;
      stream = &archive;
      break;
    }
    default:
      return false;
  }
  bool ok = true;
  if (part == 0) {
    // Notes already held are not read again.
    if (media->m_pInstrumentNotes == nullptr) {
      bool noMemory = false;
      ok = media->ReadNotesPackage(m_instrument, m_difficulty, stream, stream->GetSize(), &noMemory);
      // Notes read whole from their file that do not parse.
      *broken = !ok && !noMemory && (phase == SongLoad_WholeFiles || phase == SongLoad_FileSteps);
    }
  } else {
    ok = RegisterTrack(part, stream);
  }
  ok = ok && !stream->GetFail();
  // Only a part that was read counts as held: a failed one is read again.
  if (ok) media->trackSizes[part] = stream->GetSize();
  // The step buffer is dropped once its part is handled, so the next part starts a new buffer.
  if (phase == SongLoad_WholeFiles || phase == SongLoad_FileSteps) media->FreeStreamBuffer();
  if (ok) list->TouchHistory(m_id, static_cast<u8>(part));
  return ok;
}

bool CSong::RegisterTrack(u32 part, CInputStream* stream) {
  CSongListMgr* list = CSongListMgr::GetInstance();
  CSongMedia* media = m_pSongMedia;
  // Mode 1, and the odd parts 1, 3 and 5 of mode 2 (the first of each instrument's pair), fill the
  // main track. The even parts fill the instrument track.
  const bool main = list->GetMediaMode() == 1 || (part & 1) != 0;
  u32& handle = main ? media->m_mainTrackHandle : media->m_instrumentTrackHandle;
  // A track that already has a handle is not registered again.
  if (handle != 0) return true;
  CResourceManager* manager = CApp::GetResourceManager();
  const u32 mimeKey = list->GetAudioMimeKey();
  if (manager == nullptr || mimeKey == 0) return false;
  CInputStream window;
  if (!window.Open(stream, stream->GetSize())) return false;
  const ResourceInfo info(mimeKey, &window, main ? kMainTrackName : kInstrumentTrackName);
  CResource* resource = nullptr;
  // On failure, any resource handed back is released before returning.
  if (manager->GetResourceByName(&info, &resource) == ResourceResult_Failed || resource == nullptr) {
    if (resource != nullptr) manager->ReleaseResource(&resource);
    return false;
  }
  handle = resource->GetHandle();
  return true;
}
