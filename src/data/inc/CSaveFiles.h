#pragma once
// The player's save files in the writable folder, each kept by a singleton:
// CHighScoreTable (hs.dat), COptionsMgr (prefs.dat) and CSaveGameMgr
// (savegame.dat). A file is the CRC-32 of the data block (u32,
// little-endian) followed by the data block, exactly 4 + block bytes; it is
// written whole through the safe write (temp file, then atomic replace).
//
// Load: a missing or short file, or one whose checksum does not match,
// gives the defaults, which are written back at once; m_loadFailed tells
// the checksum case only. Every change is saved by whoever makes it; nothing
// is written at shutdown.
#include <bit>

#include "CSingleton.h"
#include "SvTypes.h"

// The data blocks are kept in memory in their file layout.
static_assert(std::endian::native == std::endian::little, "save blocks are little-endian");

class CSaveFile : public CSingleton {
 public:
  ~CSaveFile() override;

  // Reads the file (see above), then AfterLoad.
  void Load();
  // The checksum of the data block, then the file written whole; false when
  // the write failed (the values stay in memory).
  bool Save();
  // The last load found a checksum that did not match.
  bool HasLoadFailed() const { return m_loadFailed != 0; }
  u32 GetChecksum() const { return m_checksum; }

 protected:
  // block: the derived object's data block of size bytes (it only keeps
  // the address; the block is the derived object's member).
  CSaveFile(u32 key, const char16_t* fileName, void* block, u32 size);

  // The defaults of a file that could not be used.
  virtual void SetDefaults() = 0;
  // Runs after every load, with the file's or the default values.
  virtual void AfterLoad() {}

  u8 m_loadFailed = 0;
  u32 m_checksum = 0;

 private:
  const char16_t* m_fileName;
  u8* m_block;
  u32 m_size;
};

constexpr u32 ClassId_CHighScoreTable = 0x5513F41D;
constexpr u32 ClassId_COptionsMgr = 0x2F998C85;
constexpr u32 ClassId_CSaveGameMgr = 0x11737E62;

// hs.dat: the local high-score table (one table, 10 entries, best first) and
// the last entered name.
class CHighScoreTable : public CSaveFile {
 public:
  static constexpr i32 kEntries = 10;
  // UTF-16 code units per name, the terminator included (5 characters).
  static constexpr i32 kNameUnits = 6;

  struct Data {
    char16_t lastName[kNameUnits];
    char16_t names[kEntries][kNameUnits];
    i32 scores[kEntries];
  };
  static_assert(sizeof(Data) == 172);

  CHighScoreTable();
  static CHighScoreTable* GetInstance();

  // Checksum and data to zero: every name empty, every score 0. Not saved.
  void Reset();
  const char16_t* GetLastName() const { return m_data.lastName; }
  // Keeps at most 5 characters of name (NULL empties it), then saves.
  bool SetLastName(const char16_t* name);
  // The name of entry i; NULL unless table is 0 and 0 <= i < 10.
  const char16_t* GetName(i32 table, i32 i) const;
  // The score of entry i; 0 outside those bounds.
  i32 GetScore(i32 table, i32 i) const;
  // Table 0 and a score at least entry 9's.
  bool IsHighScore(i32 table, i32 score) const;
  // Stores name as the last name (saved); then, for table 0, inserts the
  // score above the first entry it reaches (entry 9 drops out) under name,
  // or "xxx" when the name is absent or empty, and saves. False for another
  // table or a failed save; true when the score reaches no entry.
  bool Insert(const char16_t* name, i32 table, i32 score);

  const Data& GetData() const { return m_data; }

 protected:
  void SetDefaults() override { Reset(); }
  // Every name keeps its terminator, whatever the file held.
  void AfterLoad() override;

 private:
  Data m_data{};
};

// prefs.dat: sound, vibration, volume, orientation, locale and the intro
// acknowledgement. Setters change memory only; the caller saves.
class COptionsMgr : public CSaveFile {
 public:
  // The device's default volume on this platform, and the loudest.
  static constexpr u8 kDefaultVolume = 3;
  static constexpr u8 kMaxVolume = 10;
  // The orientation value that keeps the device's own orientation; the
  // device services take 0 (their own) to 4 (quarter turns) and this one.
  static constexpr u8 kDeviceOrientation = 5;

  struct Data {
    u32 reserved;
    u8 m_soundOn;
    u8 m_vibrationOn;
    u8 m_volume;       // 0..10
    u8 m_orientation;  // given to the device services
    i32 m_localeIndex;
    u32 m_introAccepted;
  };
  static_assert(sizeof(Data) == 16);

  COptionsMgr();
  static COptionsMgr* GetInstance();

  // Intro not acknowledged, sound off, vibration as the device supports it,
  // the default volume, the device's orientation, and the locale whose name
  // equals the device's language ignoring case (else locale 0).
  void ResetToDefaults();

  bool IsSoundOn() const { return m_data.m_soundOn != 0; }
  void SetSoundOn(bool on) { m_data.m_soundOn = on ? 1 : 0; }
  bool IsVibrationOn() const { return m_data.m_vibrationOn != 0; }
  void SetVibrationOn(bool on) { m_data.m_vibrationOn = on ? 1 : 0; }
  u8 GetVolume() const { return m_data.m_volume; }
  void SetVolume(u8 volume) { m_data.m_volume = volume; }
  u8 GetOrientation() const { return m_data.m_orientation; }
  void SetOrientation(u8 orientation) { m_data.m_orientation = orientation; }
  i32 GetLocaleIndex() const { return m_data.m_localeIndex; }
  void SetLocaleIndex(i32 index) { m_data.m_localeIndex = index; }
  bool IsIntroAccepted() const { return m_data.m_introAccepted != 0; }
  void SetIntroAccepted() { m_data.m_introAccepted = 1; }

  const Data& GetData() const { return m_data; }

 protected:
  void SetDefaults() override { ResetToDefaults(); }
  // Sound always starts off. A volume above 10 becomes 10 and an
  // orientation the device services do not know becomes the device's own,
  // so that a damaged file whose checksum matches reaches neither the media
  // player nor the device services (and is not saved again).
  void AfterLoad() override;

 private:
  Data m_data{};
};

// savegame.dat: the three appearance choices of CPlayerStats.
class CSaveGameMgr : public CSaveFile {
 public:
  struct Data {
    u8 reserved;
    u8 appearance[3];
  };
  static_assert(sizeof(Data) == 4);

  CSaveGameMgr();
  static CSaveGameMgr* GetInstance();

  // Checksum and data to zero. Not saved.
  void Reset();
  // Takes the appearance values (low bytes) from CPlayerStats, then saves.
  bool Save();

  const Data& GetData() const { return m_data; }

 protected:
  void SetDefaults() override { Reset(); }
  // The appearance values go to CPlayerStats.
  void AfterLoad() override;

 private:
  Data m_data{};
};
