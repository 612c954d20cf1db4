#pragma once
// A resource: the managed wrapper around one object built from resource
// bytes. It carries the handle, the reference count and the manager that
// registered it, and holds the object itself; each kind of resource
// (CResourceBinary, CResourceStrWChar, ...) adds the owned pointer to its
// held object.
//
// Resources are made by the resource factory and shared through the resource
// manager; callers never delete them and give them back by handle or pointer.
#include "CRegistrable.h"
#include "Debug.h"
#include "SvTypes.h"

class CInputStream;
class CResourceManager;

constexpr u32 ClassId_CResource = StringToKey("CResource");
static_assert(ClassId_CResource == 0x42582483);

// Results of Create (and of the manager's fetches, which add 4).
enum : i32 {
  ResourceResult_Failed = 0,
  ResourceResult_Empty = 1,   // created without data (no stream)
  ResourceResult_Loaded = 3,  // created and loaded from a stream
  ResourceResult_Shared = 4,  // the manager had it loaded already
};

class CResource : public CRegistrable {
 public:
  // When a manager holds the resource, it is removed from it first.
  ~CResource() override;

  CResource(const CResource&) = delete;
  CResource& operator=(const CResource&) = delete;

  // Deletes the held object (if any); IsCreated is not changed.
  virtual void Unload() = 0;
  // The memory the held object accounts for; 0 without one.
  virtual u32 GetMemorySize() = 0;
  // The held object (NULL when none); the caller casts it to the type of the
  // kind.
  virtual void* GetObject() = 0;
  // Builds the held object: stores the handle, makes the empty object and,
  // with a stream, loads it from the stream in the form dataClassId names.
  // 0 failed (nothing is held afterwards), 1 created empty (no stream),
  // 3 loaded. A resource is created once.
  virtual i32 Create(u32 handle, CInputStream* stream, u32 dataClassId) = 0;
  // Handle 0, reference count 0, priority 0x3FFFFFFF.
  virtual void Reset();

  // Create, then registration with the application's resource manager when
  // that gave non-zero; a failed registration drops the data and gives 0.
  i32 CreateAndRegister(u32 handle, CInputStream* stream, u32 dataClassId);

  u32 GetHandle() const { return m_handle; }
  bool IsCreated() const { return m_isCreated; }

  u32 GetRefCount() const { return m_refCount; }
  void AddRef() { ++m_refCount; }
  // One less, never below 0.
  void DecRef() {
    if (m_refCount > 0) --m_refCount;
  }
  // n >= 0 (assertion "count >= 0"; a negative n leaves the count as it is).
  void SetRefCount(i32 n) {
    ASSERT_TEXT(n >= 0, "count >= 0");
    if (n >= 0) m_refCount = static_cast<u32>(n);
  }

  CResourceManager* GetResourcesManager() const { return m_pManager; }
  void SetResourcesManager(CResourceManager* manager) { m_pManager = manager; }

 protected:
  explicit CResource(u32 classId);

  // The steps every kind's Create shares. held is the kind's owned pointer,
  // heldName its name for the assertions ("m_binary", ...); make builds the
  // empty object (NULL when it cannot be had), load fills it from a stream.
  template <typename T, typename Make, typename Load>
  i32 CreateHeld(T*& held, const char* heldName, const char* notHeldText, u32 handle, CInputStream* stream, Make make,
                 Load load) {
    ASSERT_TEXT(!m_isCreated, "!m_isCreated");
    if (m_isCreated) return ResourceResult_Failed;
    ASSERT_TEXT(held == nullptr, notHeldText);
    if (held != nullptr) Unload();
    m_handle = handle;
    held = make();
    ASSERT_TEXT(held != nullptr, heldName);
    i32 result = ResourceResult_Failed;
    if (held != nullptr) result = stream != nullptr ? (load(held, stream) ? ResourceResult_Loaded : ResourceResult_Failed) : ResourceResult_Empty;
    if (result == ResourceResult_Failed) {
      Unload();
    } else {
      m_isCreated = true;
    }
    return result;
  }

  u32 m_handle = 0;
  bool m_isCreated = false;
  u32 m_refCount = 0;
  CResourceManager* m_pManager = nullptr;
};
