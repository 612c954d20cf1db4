/*
 * Implements events and messages that are allocated from pools and posted into the executor's
 * registry, where they run as executables. Post wraps an event in a registry element under a fresh
 * handle at posted-event priority. If that fails, the event is deleted, so the caller gives up
 * ownership either way. CEvent and CMessage route new and delete through their own pools, and
 * delete looks the pool up with Find, so freeing never creates a pool. CMessage stores up to
 * kMaxParameters typed parameters, given as a flat array of word triples.
 */
#include "CEvent.h"

#include "CApp.h"
#include "CAppExecutor.h"
#include "CEventPool.h"
#include "CExecutableRegistry.h"
#include "CHandleGenerator.h"
#include "CMessage.h"
#include "CMessagePool.h"
#include "Debug.h"

// ---- CEvent ----------------------------------------------------------------

CEvent::CEvent(void* sender, u32 eventId, u32 target) : CEvent(ClassId_CEvent, sender, eventId, target) {}

// This is the periodic form: runs and period override the one-shot defaults that ResetEvent sets.
CEvent::CEvent(void* sender, u32 eventId, u32 target, i32 period, u32 runs) : CEvent(ClassId_CEvent, sender, eventId, target) {
  m_period = period;
  m_runs = runs;
}

CEvent::CEvent(u32 classId, void* sender, u32 eventId, u32 target) : CExecutable(classId) { ResetEvent(sender, eventId, target); }

// The defaults make a one-shot event: one run, no period, and deleted by CExecutable::Update once
// its run is done.
void CEvent::ResetEvent(void* sender, u32 eventId, u32 target) {
  m_priority = kPriorityDefault;
  m_runs = 1;
  m_period = 0;
  m_elapsed = 0;
  m_running = false;
  m_autoDelete = true;
  m_eventId = eventId;
  m_pSender = sender;
  m_target = target;
  m_handled = false;
  m_delivered = false;
}

bool CEvent::Post(CEvent* event) {
  if (event == nullptr) return false;
  CAppExecutor* executor = CApp::GetExecutor();
  ASSERT_TEXT(executor != nullptr, "CApp::GetExecutor()");
  CExecutableRegistry* registry = executor != nullptr ? executor->GetRegistry() : nullptr;
  ASSERT_TEXT(executor == nullptr || registry != nullptr, "CApp::GetExecutor()->GetRegistry()");
  CHandleGenerator* handles = CHandleGenerator::GetInstance();
  CRegistryElement* element = nullptr;
  if (registry != nullptr && handles != nullptr) {
    element = registry->CreateElement(handles->NextHandle(), event, event->GetClassId(), kPriorityPostedEvent);
  }
  if (element == nullptr) {
    delete event;
    return false;
  }
  registry->Register(element);
  return true;
}

void* CEvent::operator new(std::size_t size) noexcept {
  CEventPool* pool = CEventPool::GetInstance();
  ASSERT_TEXT(pool != nullptr, "CEventPool::GetInstance()");
  return pool != nullptr ? pool->Allocate(size) : nullptr;
}

void CEvent::operator delete(void* block) noexcept {
  if (block == nullptr) return;
  CEventPool* pool = CEventPool::Find();
  ASSERT_TEXT(pool != nullptr, "CEventPool::GetInstance()");
  if (pool != nullptr) pool->Free(block);
}

// ---- CMessage --------------------------------------------------------------

void CMessage::SetParameters(i32 n, const uptr* words, u32 wordCount) {
  // Each parameter takes three words (type, reserved, value), so 6 words give 2 parameters.
  const i32 given = static_cast<i32>(wordCount / 3);
  ASSERT_TEXT(n >= 0 && n <= kMaxParameters && n == given, "nOfParameters <= 8 && nOfParameters == triples given");
  // The count is the smallest of the triples given, kMaxParameters and a non-negative n. For
  // example, n = 1 with 6 words stores only the first triple.
  i32 count = given < kMaxParameters ? given : kMaxParameters;
  if (n >= 0 && n < count) count = n;
  m_nOfParameters = count;
  // Slots past the count are zeroed, so no old parameter remains readable.
  for (i32 i = 0; i < kMaxParameters; ++i) {
    if (i < count) {
      m_params[i].type = static_cast<u32>(words[3 * i]);
      m_params[i].reserved = static_cast<u32>(words[3 * i + 1]);
      m_params[i].value = words[3 * i + 2];
    } else {
      m_params[i] = CMessageParameter{0, 0, 0};
    }
  }
}

const CMessageParameter* CMessage::GetParam(i32 paramId) const {
  // An out-of-range id gets a shared zeroed parameter instead of null, so a caller can read its
  // value without checking.
  static const CMessageParameter kNone = {0, 0, 0};
  if (paramId < 0 || paramId >= m_nOfParameters) {
    ASSERT_TEXT(false, "paramId < m_nOfParameters");
    return &kNone;
  }
  return &m_params[paramId];
}

void* CMessage::Allocate(std::size_t size) {
  CMessagePool* pool = CMessagePool::GetInstance();
  ASSERT_TEXT(pool != nullptr, "CMessagePool::GetInstance()");
  return pool != nullptr ? pool->Allocate(size) : nullptr;
}

void CMessage::Free(void* block) {
  if (block == nullptr) return;
  CMessagePool* pool = CMessagePool::Find();
  ASSERT_TEXT(pool != nullptr, "CMessagePool::GetInstance()");
  if (pool != nullptr) pool->Free(block);
}

void* CMessage::operator new(std::size_t size) noexcept { return Allocate(size); }

void CMessage::operator delete(void* block) noexcept { Free(block); }
