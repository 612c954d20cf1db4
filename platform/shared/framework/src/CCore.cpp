/*
 * Implements the portable parts of the device services: one instance is kept in s_pInstance,
 * orientation checks read a table of flags, rotations go from GetOrientation to a neighbour and
 * then through SetOrientation, and SetScale derives the pointer scale.
 */
#include "CCore.h"

#include "Debug.h"

CCore* CCore::s_pInstance = nullptr;

CCore::CCore() {
  // Only the first instance registers; a second one asserts and leaves the first in place.
  ASSERT_TEXT(s_pInstance == nullptr, "s_pInstance == NULL");
  if (s_pInstance == nullptr) s_pInstance = this;
}

CCore::~CCore() {
  // Cleared only by the registered object, so destroying a second instance leaves the first
  // reachable.
  if (s_pInstance == this) s_pInstance = nullptr;
}

bool CCore::OrientationTableEntry(i32 index) const {
  if (index < 0 || index >= static_cast<i32>(OrientationTable_Size)) return false;
  return m_orientationTable[index] != 0;
}

bool CCore::CanChangeOrientation() { return OrientationTableEntry(OrientationTable_Change); }

i32 CCore::GetOrientation() {
  if (!m_orientationSet) return 1;
  return (m_orientation >= 1 && m_orientation <= 4) ? m_orientation : 0;
}

bool CCore::IsOrientationSupported(i32 orientation) {
  if (orientation >= 1 && orientation <= 4) return OrientationTableEntry(orientation);
  // Any value outside 1 to 4, such as the 5 of RestoreDefaultOrientation or 0, is answered by the
  // restore entry.
  return OrientationTableEntry(OrientationTable_Restore);
}

i32 CCore::NextOrientation(i32 orientation) {
  if (orientation < 1 || orientation > 4) {
    ASSERT_NOT_REACHED();
    return orientation;
  }
  return orientation == 4 ? 1 : orientation + 1;
}

i32 CCore::PrevOrientation(i32 orientation) {
  if (orientation < 1 || orientation > 4) {
    ASSERT_NOT_REACHED();
    return orientation;
  }
  return orientation == 1 ? 4 : orientation - 1;
}

i32 CCore::HalfOrientation(i32 orientation) {
  if (orientation < 1 || orientation > 4) {
    ASSERT_NOT_REACHED();
    return orientation;
  }
  return orientation <= 2 ? orientation + 2 : orientation - 2;
}

// For orientation 0 the neighbour helpers assert and return 0, so the check falls to the restore
// entry.
bool CCore::CanRotateNext() { return IsOrientationSupported(NextOrientation(GetOrientation())); }
bool CCore::CanRotatePrev() { return IsOrientationSupported(PrevOrientation(GetOrientation())); }
bool CCore::CanRotateHalf() { return IsOrientationSupported(HalfOrientation(GetOrientation())); }
bool CCore::CanRestoreDefaultOrientation() { return IsOrientationSupported(5); }

bool CCore::RotateNext() { return SetOrientation(NextOrientation(GetOrientation())); }
bool CCore::RotatePrev() { return SetOrientation(PrevOrientation(GetOrientation())); }
bool CCore::RotateHalf() { return SetOrientation(HalfOrientation(GetOrientation())); }
bool CCore::RestoreDefaultOrientation() { return SetOrientation(5); }

i32 CCore::GetSoftkeyPosition(u32 keyCode) { return keyCode == KEYCODE_SOFT1 ? 3 : 4; }

CStrWChar CCore::GetReservedText() { return CStrWChar(); }

void CCore::SetScale(const CVector2d& displayScale) {
  // A zero component would divide by zero below; the old scales stay as they were.
  if (displayScale.m_i == 0 || displayScale.m_j == 0) {
    ASSERT_TEXT(false, "displayScale != 0");
    return;
  }
  m_displayScale = displayScale;
  // The 16.16 reciprocal: a display scale of 0x20000 (2.0) gives a pointer scale of 0x8000.
  m_pointerScale.Set(CMathFixed::Div(CMathFixed_One, displayScale.m_i),
                     CMathFixed::Div(CMathFixed_One, displayScale.m_j));
}
