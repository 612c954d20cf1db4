#pragma once
// A key mapping: fires an action message for one key code on press, on
// release and by auto-repeat while held. Mappings live in key-map groups
// (CExecutableSubRegistry objects in the executor's registry) and run once per
// frame step, so the repeat clock is the executor's frame time.
#include "CInputMapping.h"

constexpr u32 ClassId_CKeyInputMapping = StringToKey("CKeyInputMapping");
static_assert(ClassId_CKeyInputMapping == 0x764A96E1);

class CEvent;
class CEventListener;

// Mode bits.
enum : u8 {
  KeyMapMode_Press = 1,
  KeyMapMode_Repeat = 2,
  KeyMapMode_Release = 4,
};

class CKeyInputMapping : public CInputMapping {
 public:
  CKeyInputMapping();
  ~CKeyInputMapping() override;

  CKeyInputMapping(const CKeyInputMapping&) = delete;
  CKeyInputMapping& operator=(const CKeyInputMapping&) = delete;

  // Makes a mapping in the group registered under the handle group in the
  // executor's registry; false when the group is absent or memory ran out.
  static bool Create(u32 group, u32 action, u32 keyCode, u8 mode, i32 repeatDelay, i32 repeatInterval,
                     bool repeatContinues);
  // Deletes the group's mappings of that key code and action (0 = any).
  static void Remove(u32 group, u32 action, u32 keyCode);
  static void RemoveAll(u32 group) { Remove(group, 0, 0); }

  // Auto-repeat, once per frame step.
  void Execute() override;
  // Makes the listener (fresh handle) and listens to the key events and to
  // the events that forget a held key; false when it cannot.
  virtual bool Init();
  // Stops listening and deletes the listener.
  virtual void Release();

  void Set(u32 action, u32 keyCode, u8 mode, i32 repeatDelay, i32 repeatInterval, bool repeatContinues);
  // The reaction to one event the listener received.
  void OnEvent(u32 eventId, u32 p1);

  u32 GetAction() const { return m_action; }
  u32 GetKeyCode() const { return m_keyCode; }
  u8 GetMode() const { return m_mode; }
  bool IsHeld() const { return m_held; }
  i32 GetHeldTime() const { return m_heldTime; }
  i32 GetRepeatPoint() const { return m_repeatPoint; }
  CEventListener* GetListener() const { return m_pListener; }

 private:
  static bool OnListenerEvent(CEvent* event, CEventListener* listener);
  void Fire();
  void ForgetHold();

  CEventListener* m_pListener = nullptr;
  u32 m_keyCode = 0;
  u8 m_mode = 0;
  u32 m_action = 0;
  i32 m_repeatDelay = 0;
  i32 m_repeatInterval = 0;
  bool m_repeatContinues = true;
  bool m_held = false;
  i32 m_heldTime = 0;
  i32 m_repeatPoint = 0;
};
