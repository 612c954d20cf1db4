/*
 * Keeps the bookkeeping common to sounds and vibrations: the owning player, the handle, loop,
 * priority and state. It also provides a scoped lock that holds the owner's critical section for
 * as long as it lives.
 */
#include "CMediaObject.h"

#include "CMediaPlayer.h"
#include "CVibration.h"

CMediaObject::CMediaObject() : m_pOwner(nullptr), m_handle(0), m_loop(0), m_priority(0), m_state(State_None) {}

CMediaObject::~CMediaObject() {}

void CMediaObject::SetInfo(CMediaPlayer* owner, u32 handle, u8 loop, u8 priority) {
  m_pOwner = owner;
  m_handle = handle;
  m_loop = loop;
  m_priority = priority;
}

// An object with no owner locks nothing, so code run before SetInfo takes no lock.
CMediaObjectLock::CMediaObjectLock(const CMediaObject* object)
    : m_pPlayer(object != nullptr ? object->GetOwner() : nullptr) {
  if (m_pPlayer != nullptr) m_pPlayer->Lock();
}

CMediaObjectLock::~CMediaObjectLock() {
  if (m_pPlayer != nullptr) m_pPlayer->Unlock();
}

CVibration::CVibration() : m_duration(0), m_elapsed(0) {}

CVibration::~CVibration() {}
