/*
 * Maps one key to an action event. Each mapping is an executable stored in a group registry inside
 * the executor's registry, and it owns a listener for key events and app-lifecycle events. A press
 * or release of its key code fires the action as a posted message, depending on the mode bits, and
 * a press marks the key as held. Execute runs on each update, and in repeat mode it counts the
 * held time and fires repeats once the delay has passed. Focus, resume and clamshell events clear
 * the hold state.
 */
#include "CKeyInputMapping.h"

#include <new>

#include "CApp.h"
#include "CAppExecutor.h"
#include "CEventListener.h"
#include "CExecutableRegistry.h"
#include "CHandleGenerator.h"
#include "CMessage.h"
#include "Debug.h"
#include "EventIds.h"
#include "KeyCodes.h"

namespace {

// The group registry under the handle in the executor's registry.
CRegistry* FindGroup(u32 group) {
  CAppExecutor* executor = CApp::GetExecutor();
  CRegistry* registry = executor != nullptr ? executor->GetRegistry() : nullptr;
  CRegistryElement* e = nullptr;
  if (registry == nullptr || group == 0 || !registry->Query(0, group, &e) || e == nullptr) return nullptr;
  return static_cast<CRegistry*>(e->GetObject());
}

// The list is zero-terminated, as ListenList requires.
const u32 kListenedEvents[] = {EventId_AppRefocus, EventId_AppResume, EventId_ClamshellOpen, EventId_KeyPressed,
                               EventId_KeyReleased, 0};

}  // namespace

CKeyInputMapping::CKeyInputMapping() : CInputMapping(ClassId_CKeyInputMapping) {
  // The mapping runs forever with period 0, so it executes on every phase-0 update.
  m_runs = kRunsForever;
  m_period = 0;
}

CKeyInputMapping::~CKeyInputMapping() { CKeyInputMapping::Release(); }

bool CKeyInputMapping::Create(u32 group, u32 action, u32 keyCode, u8 mode, i32 repeatDelay, i32 repeatInterval,
                              bool repeatContinues) {
  ASSERT_TEXT(keyCode != KEYCODE_NONE, "keyCode != KEYCODE_NONE");
  ASSERT_TEXT(action != EventId_None, "action != EventId_None");
  // This fails unless a group registry already exists under that handle.
  CRegistry* groupRegistry = FindGroup(group);
  if (groupRegistry == nullptr) return false;
  CHandleGenerator* handles = CHandleGenerator::GetInstance();
  CKeyInputMapping* mapping = new (std::nothrow) CKeyInputMapping();
  if (mapping == nullptr || handles == nullptr || !mapping->Init()) {
    delete mapping;
    return false;
  }
  mapping->Set(action, keyCode, mode, repeatDelay, repeatInterval, repeatContinues);
  CRegistryElement* e = groupRegistry->CreateElement(handles->NextHandle(), mapping, ClassId_CKeyInputMapping, kPriorityDefault);
  // Deleting the mapping also releases the listener that Init created, through the destructor.
  if (e == nullptr) {
    delete mapping;
    return false;
  }
  groupRegistry->Register(e);
  return true;
}

void CKeyInputMapping::Remove(u32 group, u32 action, u32 keyCode) {
  CRegistry* groupRegistry = FindGroup(group);
  if (groupRegistry == nullptr) return;
  CRegistryWalker w(*groupRegistry);
  // Every mapping that matches both filters is removed; a keyCode or action of 0 matches any
  // value.
  for (CRegistryElement* e = w.First(); e != nullptr; e = w.Next()) {
    CClass* object = e->GetObject();
    // Both the element's class key and the object's class id are checked before the cast.
    if (e->GetClassKey() != ClassId_CKeyInputMapping || object == nullptr || object->GetClassId() != ClassId_CKeyInputMapping) continue;
    CKeyInputMapping* mapping = static_cast<CKeyInputMapping*>(object);
    if (keyCode != 0 && mapping->m_keyCode != keyCode) continue;
    if (action != 0 && mapping->m_action != action) continue;
    groupRegistry->Unregister(e);
    delete e;
    delete mapping;
  }
}

bool CKeyInputMapping::Init() {
  // Releasing first means a repeated Init replaces the old listener instead of keeping two.
  Release();
  CHandleGenerator* handles = CHandleGenerator::GetInstance();
  m_pListener = new (std::nothrow) CEventListener();
  if (m_pListener == nullptr || handles == nullptr) {
    Release();
    return false;
  }
  // The mapping becomes the listener's user data, which OnListenerEvent casts back.
  m_pListener->Init(handles->NextHandle(), this, &CKeyInputMapping::OnListenerEvent);
  if (!m_pListener->ListenList(kListenedEvents, kPriorityDefault)) {
    Release();
    return false;
  }
  ForgetHold();
  return true;
}

void CKeyInputMapping::Release() {
  if (m_pListener == nullptr) return;
  m_pListener->UnlistenAll();
  delete m_pListener;
  m_pListener = nullptr;
}

void CKeyInputMapping::Set(u32 action, u32 keyCode, u8 mode, i32 repeatDelay, i32 repeatInterval, bool repeatContinues) {
  m_action = action;
  m_keyCode = keyCode;
  m_mode = mode;
  m_repeatDelay = repeatDelay;
  m_repeatInterval = repeatInterval;
  m_repeatContinues = repeatContinues;
}

void CKeyInputMapping::ForgetHold() {
  m_held = false;
  m_heldTime = 0;
  m_repeatPoint = 0;
}

bool CKeyInputMapping::OnListenerEvent(CEvent* event, CEventListener* listener) {
  if (event == nullptr || listener == nullptr) return false;
  u32 p1 = 0;
  ASSERT_TEXT(event->GetClassId() == ClassId_CMessage, "event.GetClassId() == ClassId_CMessage");
  if (event->GetClassId() == ClassId_CMessage) {
    const CMessage* message = static_cast<const CMessage*>(event);
    // The first parameter is taken as the key code; it stays 0 when the message has no parameters.
    if (message->GetParameterCount() > 0) p1 = static_cast<u32>(message->GetParam(0)->value);
  }
  static_cast<CKeyInputMapping*>(listener->GetUserData())->OnEvent(event->GetEventId(), p1);
  // The event is never claimed as delivered.
  return false;
}

void CKeyInputMapping::OnEvent(u32 eventId, u32 p1) {
  switch (eventId) {
    case EventId_KeyPressed:
      if (p1 != m_keyCode) return;
      if (m_mode & KeyMapMode_Press) Fire();
      // A press marks the key as held even when the mode does not fire on press, so repeats still
      // start.
      m_held = true;
      return;
    case EventId_KeyReleased:
      if (p1 != m_keyCode) return;
      if (m_mode & KeyMapMode_Release) Fire();
      ForgetHold();
      return;
    case EventId_AppResume:
    case EventId_AppRefocus:
    case EventId_ClamshellOpen:
      ForgetHold();
      return;
    default:
      ASSERT_NOT_REACHED();
      return;
  }
}

void CKeyInputMapping::Execute() {
  if (!(m_mode & KeyMapMode_Repeat) || !m_held) return;
  // The first update after a press only starts the count, so a repeat needs at least two updates
  // of holding.
  const bool wasCounting = m_heldTime > 0;
  const CAppExecutor* executor = CApp::GetExecutor();
  const i32 frameTime = executor != nullptr ? executor->GetFrameTime() : 0;
  // Saturating: a key held for weeks must not overflow the count.
  const i64 held = static_cast<i64>(m_heldTime) + frameTime;
  m_heldTime = static_cast<i32>(held > 0x7FFFFFFF ? 0x7FFFFFFF : held);
  if (!wasCounting) return;
  // In 64 bits: delay and interval come from configuration.
  i64 t = static_cast<i64>(m_heldTime) - m_repeatDelay;
  if (t <= 0) return;
  if (t > 0x7FFFFFFF) t = 0x7FFFFFFF;
  // Without an interval, the repeat fires once after the delay, or on every update while
  // m_repeatContinues is set.
  if (m_repeatInterval <= 0) {
    if (m_repeatPoint == 0 || m_repeatContinues) {
      Fire();
      m_repeatPoint = m_heldTime;
    }
    return;
  }
  // The repeat point never passes t, so it stays within 32 bits.
  for (;;) {
    if (m_repeatPoint != 0 && (!m_repeatContinues || t - m_repeatPoint < m_repeatInterval)) break;
    Fire();
    m_repeatPoint += static_cast<i32>(t < m_repeatInterval ? t : m_repeatInterval);
  }
}

void CKeyInputMapping::Fire() {
  if (m_action == 0) return;
  // The message carries two uint32 parameters: the key code and the tick count at firing.
  CMessage* message = new CMessage(this, m_action, m_target, 2, ParamType_uint32, 0, m_keyCode, ParamType_uint32, 0,
                                   GetSystemTicks());
  // Post asserts that the executor and its registry exist.
  CEvent::Post(message);
}
