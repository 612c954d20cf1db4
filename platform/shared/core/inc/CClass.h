/*
 * Declares the class ids, each computed at compile time by StringToKey from a class name, and the
 * CClass base that stores one id per object. Derived classes pass their own ClassId_ constant to
 * the base constructor; CPool, for example, passes ClassId_CPool.
 */
#pragma once
// Root of every object with an identity: a 32-bit class id beside the virtual
// table. Type checks compare GetClassId() with the ClassId_ constants.
#include "CStringToKey.h"
#include "SvTypes.h"

constexpr u32 ClassId_CClass = StringToKey("CClass");
constexpr u32 ClassId_CVector = StringToKey("CVector");
constexpr u32 ClassId_CHash = StringToKey("CHash");
constexpr u32 ClassId_CPool = StringToKey("CPool");
constexpr u32 ClassId_CStrWChar = StringToKey("CStrWChar");
constexpr u32 ClassId_CStrChar = StringToKey("CStrChar");
constexpr u32 ClassId_CRandGen = StringToKey("CRandGen");
constexpr u32 ClassId_CCrc32 = StringToKey("CCrc32");
constexpr u32 ClassId_CProperties = StringToKey("CProperties");

// Pins each computed id, so any change to a name or to StringToKey fails the build.
static_assert(ClassId_CClass == 0x0275A643);
static_assert(ClassId_CVector == 0x36034282);
static_assert(ClassId_CHash == 0x0017E658);
static_assert(ClassId_CPool == 0x0016699C);
static_assert(ClassId_CStrWChar == 0x43735EB4);
static_assert(ClassId_CStrChar == 0x64365E6E);
static_assert(ClassId_CRandGen == 0x64780132);
static_assert(ClassId_CCrc32 == 0x02744002);
static_assert(ClassId_CProperties == 0x8625D957);

class CClass {
 public:
  CClass() : m_classId(ClassId_CClass) {}
  explicit CClass(u32 classId) : m_classId(classId) {}
  virtual ~CClass() {}

  u32 GetClassId() const { return m_classId; }
  // GetClassId reports whatever id was set last, not necessarily the one given at construction.
  void SetClassId(u32 id) { m_classId = id; }

 private:
  u32 m_classId;
};
