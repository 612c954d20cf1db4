#pragma once
// The device services: what portable code asks of the device (ending the
// program, opening a web page, the user's language, screen orientation,
// pointer and display scale, softkey placement, platform name and OS
// version). The platform binding supplies the object; portable code reaches
// it through CCore::GetInstance.
//
// Orientations: 1 to 4 are the four screen rotations in quarter turns, 0 is
// the device's own orientation.
#include "CClass.h"
#include "CStrChar.h"
#include "CStrWChar.h"
#include "CVector2d.h"
#include "SvTypes.h"

constexpr u32 ClassId_CCore = StringToKey("ICCore");
static_assert(ClassId_CCore == 0x02D75845);

class ICCore : public CClass {
 public:
  ICCore() : CClass(ClassId_CCore) {}
  ~ICCore() override {}

  ICCore(const ICCore&) = delete;
  ICCore& operator=(const ICCore&) = delete;

  // Ends the program: the message loop finishes after the current message.
  virtual void Exit() = 0;
  // Opens the link with the system's browser and ends the program when that
  // worked; false for NULL or an empty link, or when the system refuses.
  virtual bool OpenUrl(const char16_t* url) = 0;
  virtual bool CanOpenUrl() = 0;
  // The user's language as a short lower-case name ("enu", "deu"); out is ""
  // and the result false when the system has none.
  virtual bool GetLanguage(CStrChar& out) = 0;
  virtual bool CanChangeOrientation() = 0;
  // 1 until an orientation was set; then the one set (0 when it was none of
  // 1 to 4).
  virtual i32 GetOrientation() = 0;
  virtual bool IsOrientationSupported(i32 orientation) = 0;
  // Takes a supported orientation and announces the display change; false
  // (and nothing changes) for an unsupported one.
  virtual bool SetOrientation(i32 orientation) = 0;
  virtual bool CanRotateNext() = 0;
  virtual bool CanRotatePrev() = 0;
  virtual bool CanRotateHalf() = 0;
  virtual bool CanRestoreDefaultOrientation() = 0;
  virtual bool RotateNext() = 0;
  virtual bool RotatePrev() = 0;
  virtual bool RotateHalf() = 0;
  virtual bool RestoreDefaultOrientation() = 0;
  // 16.16 factors: pointer positions are multiplied by the pointer scale;
  // the display scale is what the screen is scaled by. Never NULL.
  virtual CVector2d* GetPointerScale() = 0;
  virtual CVector2d* GetDisplayScale() = 0;
  // The screen corner code a softkey is laid out at.
  virtual i32 GetSoftkeyPosition(u32 keyCode) = 0;
  virtual CStrWChar GetReservedText() = 0;
  virtual CStrWChar GetPlatformName() = 0;
  // "major.minor.build".
  virtual CStrWChar GetOSVersion() = 0;
};
