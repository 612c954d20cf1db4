#pragma once
// The running effects of the media player: every playing sound and every
// running vibration is a media object, and the object is itself the node by
// which it sits in one of the player's lists.
//
// States: 0 constructed (not started), 1 playing, 2 paused, 4 stopped. The
// state word is read by the mixer on the audio thread and by the player's
// queries on the UI thread, so it is atomic.
#include <atomic>

#include "CLinkList.h"
#include "SvTypes.h"

class CMediaPlayer;

class CMediaObject : public CLinkListNode {
 public:
  enum : u32 {
    State_None = 0,
    State_Playing = 1,
    State_Paused = 2,
    State_Stopped = 4,
  };

  CMediaObject();
  ~CMediaObject() override;

  // Makes the object ready to play; calls OnPrepare first.
  virtual bool Prepare() = 0;
  virtual void OnPrepare() = 0;
  virtual bool Play() = 0;
  virtual bool Stop() = 0;
  virtual bool Pause() = 0;
  virtual bool Resume() = 0;
  // One tick of the object's own time keeping.
  virtual bool Update(u32 elapsedMs) = 0;
  // 0 after a successful operation.
  virtual u32 GetLastError() = 0;

  void SetInfo(CMediaPlayer* owner, u32 handle, u8 loop, u8 priority);
  CMediaPlayer* GetOwner() const { return m_pOwner; }
  u32 GetHandle() const { return m_handle; }
  u8 GetLoop() const { return m_loop; }
  u8 GetPriority() const { return m_priority; }
  u32 GetState() const { return m_state.load(std::memory_order_relaxed); }

  bool IsStarted() const { return GetState() != State_None; }
  // Playing, paused or not yet started.
  bool IsActive() const { return GetState() != State_Stopped; }
  bool IsPaused() const { return GetState() == State_Paused; }

 protected:
  void SetState(u32 state) { m_state.store(state, std::memory_order_relaxed); }

  CMediaPlayer* m_pOwner;
  u32 m_handle;
  u8 m_loop;
  u8 m_priority;
  std::atomic<u32> m_state;
};

// Holds the owning player's critical section for its lifetime (nothing when
// the object has no owner yet). Changes that the mixer must not see half
// done are made under it.
class CMediaObjectLock {
 public:
  explicit CMediaObjectLock(const CMediaObject* object);
  ~CMediaObjectLock();

  CMediaObjectLock(const CMediaObjectLock&) = delete;
  CMediaObjectLock& operator=(const CMediaObjectLock&) = delete;

 private:
  CMediaPlayer* m_pPlayer;
};
