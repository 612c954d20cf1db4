#pragma once
// Loads every resource named by a keyset resource (a list of resource
// handles in the archive) without stalling the frame: each Update asks the
// resource manager for further keys only until 25 ms have passed since that
// Update began. The bank keeps one reference to each resource it asked for
// (and to the keyset) until Unload.
//
// States: idle (0) --Load--> loading (1) --last key--> done (3); a missing
// keyset or member makes it failed (2); Unload or destruction make it idle.
//
// UI thread only.
#include "SvTypes.h"

class CResourceKeyList;

enum : u32 {
  ResBank_Idle = 0,
  ResBank_Loading = 1,
  ResBank_Failed = 2,
  ResBank_Done = 3,
};

class CResBank {
 public:
  // Time budget of one Update, in milliseconds.
  static constexpr u32 kSliceMs = 25;

  CResBank();
  // Unloads.
  virtual ~CResBank();

  CResBank(const CResBank&) = delete;
  CResBank& operator=(const CResBank&) = delete;

  // Unloads, then takes the keyset: loading, or done at once when it lists
  // no keys. Failed, holding nothing, when the archive has no keyset under
  // the handle (or the resource there is not a keyset).
  void Load(u32 keysetHandle);
  // While loading, acquires the next keys in order until the slice is used
  // up (the clock is read before each key, so at least one key is asked for
  // unless 25 ms passed already). A key without a resource makes the bank
  // failed; the last key makes it done.
  void Update();
  // Gives back every key asked for (the missing one of a failed load
  // included) and the keyset; all fields 0.
  void Unload();

  u32 GetState() const { return m_state; }
  u32 GetLoaded() const { return m_loaded; }
  u32 GetCount() const { return m_count; }
  // While loading, loaded * 100 / count; otherwise 100.
  u32 GetProgress() const;

 private:
  u32 m_keysetHandle;
  CResourceKeyList* m_pKeyset;  // held by the keyset resource
  u32 m_loaded;
  u32 m_count;
  u32 m_state;
};
