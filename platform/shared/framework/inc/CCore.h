#pragma once
// The portable part of the device services: the orientation logic over a
// table of supported orientations, the display and pointer scale, and the
// device switches read by the UI, the scenes and the audio output. The
// platform binding derives from it, fills the switches in its constructor
// and supplies the operations that need the system (Exit, OpenUrl,
// CanOpenUrl, GetLanguage, SetOrientation, GetPlatformName, GetOSVersion).
//
// There is one object at a time; it is created by the platform's program
// shell before the application object and deleted after it.
#include "ICCore.h"
#include "KeyCodes.h"

class CCore : public ICCore {
 public:
  // Indexes of the orientation support table.
  enum : u32 {
    OrientationTable_Restore = 0,  // the device's own orientation may be restored
    OrientationTable_Change = 5,   // the orientation may be changed at all
    OrientationTable_Size = 6,     // 1..4: that orientation is supported
  };

  // The single object, NULL while there is none.
  static CCore* GetInstance() { return s_pInstance; }

  // Becomes the single object (a second one while the first lives is an
  // assertion failure and does not replace it). Everything starts off: no
  // orientation supported, switches 0, orientation 1 and not set, both
  // scales 1.0.
  CCore();
  ~CCore() override;

  bool CanChangeOrientation() override;
  i32 GetOrientation() override;
  bool IsOrientationSupported(i32 orientation) override;
  bool CanRotateNext() override;
  bool CanRotatePrev() override;
  bool CanRotateHalf() override;
  bool CanRestoreDefaultOrientation() override;
  bool RotateNext() override;
  bool RotatePrev() override;
  bool RotateHalf() override;
  bool RestoreDefaultOrientation() override;
  CVector2d* GetPointerScale() override { return &m_pointerScale; }
  CVector2d* GetDisplayScale() override { return &m_displayScale; }
  // 3 for KEYCODE_SOFT1, 4 for any other key.
  i32 GetSoftkeyPosition(u32 keyCode) override;
  // An empty text.
  CStrWChar GetReservedText() override;

  // Turns of a quarter (next: 1 -> 2 -> 3 -> 4 -> 1), back (prev) and a
  // half (1 <-> 3, 2 <-> 4). Anything outside 1..4 is the assertion "FALSE"
  // and comes back unchanged.
  static i32 NextOrientation(i32 orientation);
  static i32 PrevOrientation(i32 orientation);
  static i32 HalfOrientation(i32 orientation);

  // The display scale becomes the given factors and the pointer scale their
  // reciprocals (1.0 / factor in 16.16). A zero factor has no reciprocal:
  // the call is an assertion failure and changes nothing.
  void SetScale(const CVector2d& displayScale);

  // Whether SetOrientation took an orientation (the pointer is turned with
  // the screen only then).
  bool IsOrientationSet() const { return m_orientationSet; }

  // Device switches.
  u32 GetDefaultBarSize() const { return m_defaultBarSize; }
  bool HasSoftkeys() const { return m_softkeysEnabled; }
  bool GetIntroSwitch() const { return m_introSwitch; }
  bool IsSmartphone() const { return m_smartphone; }
  bool IsSmartphoneAudio() const { return m_smartphoneAudio; }
  bool IsSoundSupported() const { return m_soundSupported; }
  // The device can tell whether its sound is muted; while it cannot, the
  // game treats sound as unusable.
  bool IsSoundStateKnown() const { return m_soundStateKnown; }
  bool IsVibrationSupported() const { return m_vibrationSupported; }

 protected:
  // The table entry for an index, false outside the table.
  bool OrientationTableEntry(i32 index) const;

  u32 m_defaultBarSize = 0;
  bool m_softkeysEnabled = false;
  bool m_introSwitch = false;
  bool m_smartphone = false;       // read by the scenes
  bool m_smartphoneAudio = false;  // read by the audio output
  u8 m_orientationTable[OrientationTable_Size] = {0, 0, 0, 0, 0, 0};
  bool m_orientationSet = false;
  i32 m_orientation = 1;
  bool m_soundSupported = false;
  bool m_soundStateKnown = false;
  bool m_vibrationSupported = false;
  CVector2d m_displayScale{CMathFixed_One, CMathFixed_One};
  CVector2d m_pointerScale{CMathFixed_One, CMathFixed_One};

 private:
  static CCore* s_pInstance;
};
