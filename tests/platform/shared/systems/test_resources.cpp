// The resource manager, resource objects, the factory and the resource kinds,
// over archives built in memory with bigpack.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "BigPack.h"
#include "CAggregateTable.h"
#include "CApp.h"
#include "CArrayInputStream.h"
#include "CBigFileReader.h"
#include "CBinary.h"
#include "CExecutable.h"
#include "CExecutableRegistry.h"
#include "CHash.h"
#include "CMemoryFile.h"
#include "CPalette.h"
#include "CResource.h"
#include "CResourceAggregate.h"
#include "CResourceBinary.h"
#include "CResourceFactory.h"
#include "CResourceKeyList.h"
#include "CResourceKeyset.h"
#include "CResourceManager.h"
#include "CResourceStrWChar.h"
#include "CStrWChar.h"
#include "Debug.h"
#include "ResourceIds.h"
#include "SystemHandles.h"

namespace {

// ---------------------------------------------------------------------------
// Archive content

constexpr u32 kBinary = 1;            // ClassId_CBinary "hello binary"
constexpr u32 kOctetsPacked = 2;      // MimeKey_OctetStream, compressed
constexpr u32 kTextUtf8 = 3;          // MimeKey_Text "Hi there"
constexpr u32 kTextUtf16 = 4;         // ClassId_CStrWChar u"Wide"
constexpr u32 kKeyset = 5;            // MimeKey_Keyset {3 keys}
constexpr u32 kAggregate = 6;         // MimeKey_Aggregate, two members
constexpr u32 kRegistered = 7;        // attribute kTestRegisteredClass
constexpr u32 kUnknownClass = 8;      // attribute that names no kind
constexpr u32 kEmptyText = 9;         // MimeKey_Text with an empty payload
constexpr u32 kExecutableRes = 10;    // attribute kTestExecutableClass
constexpr u32 kBundleEn = 16;         // aggregate: texts of locale 0
constexpr u32 kBundleFr = 17;         // aggregate: texts of locale 1
constexpr u32 kPalette = 20;          // MimeKey_RawPalette, 4 entries
constexpr u32 kImageBmp = 21;         // attribute MimeKey_Bmp
constexpr u32 kImagePacked = 22;      // attribute ResourceImage_Packed
constexpr u32 kImageOdd = 23;         // attribute that no composite takes
constexpr u32 kBadPalette = 24;       // MimeKey_PngPalette, not a PLTE chunk
constexpr u32 kImageBitmap2 = 25;     // attribute ResourceImage_Bitmap2
// No resource has this id, so fetching it fails.
constexpr u32 kMissing = 99;

// Key of the single text member that TextBundle puts into each locale bundle.
constexpr u32 kTextKey = 0x109;
constexpr u32 kLocaleText = 0x21FF0000 | kTextKey;  // type 1, member of 255

// Attribute of kExecutableRes; CTestFactory makes a CTestExecutableResource for it.
constexpr u32 kTestExecutableClass = 0x7E57E7E7;
// A data class whose kind a test registers with the factory.
constexpr u32 kTestRegisteredClass = 0x7E57D00D;

// Meta table: [0] alias target; [1..3] to [13..15] composites.
constexpr u32 kCompositeWord = 0xCAFEBABE;
// Flat u32 table stored in the archive metadata. Composite key k reads kMeta[k], kMeta[k + 1] and
// kMeta[k + 2] as image resource, word and palette resource, as the Composites cases show (key 1
// gives BMPDATA, kCompositeWord and the palette). Entry 3 is both the palette of composite 1 and a
// valid alias target.
const std::vector<u32> kMeta = {
    kBinary,                                      // 0: alias -> kBinary
    kImageBmp,    kCompositeWord, kPalette,       // 1: composite, bitmap
    kImagePacked, 0x12345678,     kPalette,       // 4: composite, packed image
    kImageOdd,    0,              kPalette,       // 7: image of no composite kind
    kImageBmp,    0,              kBadPalette,    // 10: palette that does not load
    kImageBitmap2, 0x0B17,        kPalette,       // 13: composite, second bitmap form
};
// Alias(k) resolves to kMeta[k] when k is below the meta count and to 0 otherwise (see
// ResolveHandle).
constexpr u32 Alias(u32 key) { return 0x06010000 | key; }
// A composite handle resolves to itself; the manager builds the resource from the three meta
// entries starting at the key.
constexpr u32 Composite(u32 key) { return 0x06000000 | key; }

// Raw characters with no terminator, so the length is that of s.
std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

// UTF-16 code units in little-endian order with no terminator: u"Wide" gives 8 bytes.
std::vector<u8> Utf16Bytes(const char16_t* s) {
  std::vector<u8> out;
  for (; *s != 0; ++s) {
    out.push_back(static_cast<u8>(*s & 0xFF));
    out.push_back(static_cast<u8>(*s >> 8));
  }
  return out;
}

// Little-endian: the low byte goes first, so 0x00FF0000 is pushed as 00 00 FF 00.
void Put32(std::vector<u8>* v, u32 x) {
  for (int i = 0; i < 4; ++i) v->push_back(static_cast<u8>(x >> (8 * i)));
}

// A plain archive entry; compressed asks bigpack to store the data packed.
bigpack::Resource Res(u32 id, u32 attribute, std::vector<u8> data, bool compressed = false) {
  bigpack::Resource r;
  r.id = id;
  r.attribute = attribute;
  r.data = std::move(data);
  r.compressed = compressed;
  return r;
}

// A locale bundle: an aggregate with attributes whose only member is a text under kTextKey.
bigpack::Resource TextBundle(u32 id, const std::string& text) {
  bigpack::Resource r;
  r.id = id;
  r.attribute = MimeKey_Aggregate;
  r.isAggregate = true;
  r.aggregate.flags = bigpack::kAggregateAttributes;
  bigpack::Member m;
  m.key = kTextKey;
  m.attribute = MimeKey_Text;
  m.data = Bytes(text);
  r.aggregate.members.push_back(m);
  return r;
}

// Builds every resource the tests fetch, plus the metadata: meta table, locales and named
// aggregates.
bigpack::Archive MakeArchive() {
  bigpack::Archive a;
  a.resources.push_back(Res(kBinary, ClassId_CBinary, Bytes("hello binary")));
  a.resources.push_back(Res(kOctetsPacked, MimeKey_OctetStream, std::vector<u8>(300, 0x5A), true));
  a.resources.push_back(Res(kTextUtf8, MimeKey_Text, Bytes("Hi there")));
  a.resources.push_back(Res(kTextUtf16, ClassId_CStrWChar, Utf16Bytes(u"Wide")));
  {
    // Keyset payload: two leading bytes, then three keys; KindsLoadFromStreams expects three keys
    // with 0x33333333 last.
    std::vector<u8> keys = {3, 0};
    Put32(&keys, 0x11111111);
    Put32(&keys, 0x22222222);
    Put32(&keys, 0x33333333);
    a.resources.push_back(Res(kKeyset, MimeKey_Keyset, keys));
  }
  {
    bigpack::Resource r;
    r.id = kAggregate;
    r.attribute = MimeKey_Aggregate;
    r.isAggregate = true;
    // Members of this consecutive aggregate carry no attribute, so fetching one needs a caller
    // stream (see MemberOfNamedAggregateFromArchive).
    r.aggregate.flags = bigpack::kAggregateConsecutive;
    bigpack::Member m1;
    // Members 40 and 41 are later fetched as 0x20060000 | 40 and | 41, 6 being this aggregate's
    // number.
    m1.key = 40;
    m1.data = Bytes("first");
    bigpack::Member m2;
    m2.key = 41;
    m2.data = Bytes("second!");
    r.aggregate.members = {m1, m2};
    a.resources.push_back(r);
  }
  a.resources.push_back(Res(kRegistered, kTestRegisteredClass, Bytes("registered")));
  a.resources.push_back(Res(kUnknownClass, 0x12345678, Bytes("??")));
  // An empty text payload: fetching it fails to create and is used by the failed-creation tests.
  a.resources.push_back(Res(kEmptyText, MimeKey_Text, {}));
  a.resources.push_back(Res(kExecutableRes, kTestExecutableClass, Bytes("x")));
  a.resources.push_back(TextBundle(kBundleEn, "Hello"));
  a.resources.push_back(TextBundle(kBundleFr, "Bonjour"));
  {
    // Four little-endian entries; the Composites test expects each back with the top byte set to
    // 0xFF, for example 0x00FF0000 as 0xFFFF0000.
    std::vector<u8> pal;
    Put32(&pal, 0x00FF0000);
    Put32(&pal, 0x0000FF00);
    Put32(&pal, 0x000000FF);
    Put32(&pal, 0x00FFFFFF);
    a.resources.push_back(Res(kPalette, MimeKey_RawPalette, pal));
  }
  a.resources.push_back(Res(kImageBmp, MimeKey_Bmp, Bytes("BMPDATA")));
  a.resources.push_back(Res(kImagePacked, ResourceImage_Packed, Bytes("PACKED")));
  a.resources.push_back(Res(kImageOdd, 0x0BADF00D, Bytes("ODD")));
  a.resources.push_back(Res(kBadPalette, MimeKey_PngPalette, Bytes("not a palette chunk")));
  a.resources.push_back(Res(kImageBitmap2, ResourceImage_Bitmap2, Bytes("BITMAP2")));

  // Written by bigpack as the archive's metadata section; Init refuses an archive without
  // metadata.
  a.hasMetadata = true;
  a.metadata.meta = kMeta;
  // Names fill their slots exactly: no terminator inside them.
  a.metadata.nameLength = 2;
  // Each locale: bundle resource, name and display name. The display name is UTF-8, and the
  // literal is split because a hex escape would otherwise also take the following hex digit a;
  // LocaleNamesAndSwitch expects it back as UTF-16.
  a.metadata.locales = {{kBundleEn, "en", "English"}, {kBundleFr, "fr", "Fran\xC3\xA7" "ais"}};
  // Registers aggregate number 6 by name, so the reader can map its member handles to it.
  a.metadata.aggregateIds = {kAggregate};
  return a;
}

// On failure the test fails with bigpack's error text and whatever bytes were written are still
// returned.
std::vector<u8> Build(const bigpack::Archive& a) {
  std::vector<u8> bytes;
  std::string error;
  EXPECT_TRUE(bigpack::WriteArchive(a, &bytes, &error)) << error;
  return bytes;
}

// ---------------------------------------------------------------------------
// A bare application: the singleton table and the resource manager.

class ResourceTestApp : public CApp {
 public:
  // Installs itself as the application instance and gives it a singleton table, the parts of CApp
  // the manager and factory need here.
  ResourceTestApp() {
    SetInstance(this);
    m_singletonTable = new CHash();
    m_singletonTable->Init(20, 20, true);
  }
  // Init, Shutdown, Tick and HandleEvent do nothing: no application loop runs in these tests.
  i32 Init() override { return 0; }
  void Shutdown() override {}
  void Tick() override {}
  void HandleEvent(u32, u32, u32) override {}
};

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Assertion counts start at 0 for every test, since many tests compare them.
    AssertReset();
    m_app = new ResourceTestApp();
    m_manager = new CResourceManager_v1();
    // Attached to the application so CApp::GetResourceManager returns it and the application
    // deletes it.
    m_app->m_pResourceManager = m_manager;
  }
  void TearDown() override {
    // Shutdown first: deleting a manager that was not shut down raises an assertion (see
    // FailedCreateLeftToTheDestructor).
    m_manager->Shutdown();
    delete m_app;  // deletes the manager and the singletons
    // The reader goes last, after the manager that used it is gone; it stays null for tests that
    // never call Start.
    delete m_reader;
  }
  // Opens the reader on the archive and initialises the manager.
  bool Start(const bigpack::Archive& a) { return StartBytes(Build(a)); }
  // Returns false if the reader cannot open the bytes or Init refuses them, for example when the
  // archive has no metadata.
  bool StartBytes(std::vector<u8> bytes) {
    m_reader = new CBigFileReader();
    if (!m_reader->Open(new CMemoryFile(std::move(bytes)))) return false;
    return m_manager->Init(m_reader, 500, 33, true);
  }
  // Empty for a null resource, a null object or a null buffer. The string is built from the stored
  // length rather than a terminator, so the zeros inside placeholder texts are kept.
  std::u16string Text(CResource* r) {
    CStrWChar* s = r != nullptr ? static_cast<CStrWChar*>(r->GetObject()) : nullptr;
    if (s == nullptr || s->GetBuffer() == nullptr) return std::u16string();
    return std::u16string(s->GetBuffer(), static_cast<size_t>(s->GetLength()));
  }

  ResourceTestApp* m_app = nullptr;
  CResourceManager_v1* m_manager = nullptr;
  CBigFileReader* m_reader = nullptr;
};

// ---------------------------------------------------------------------------
// Reference counts and fetch results

TEST_F(ResourcesTest, ReferenceCountLifeCycle) {
  ASSERT_TRUE(Start(MakeArchive()));
  CResource* a = nullptr;
  CResource* b = nullptr;
  // Fetch results seen in these tests: 3 made from data and registered, 4 already registered and
  // shared, 1 created empty without a stream, 0 failed.
  EXPECT_EQ(m_manager->GetResourceByHandle(kBinary, &a), 3);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetRefCount(), 1u);
  EXPECT_EQ(a->GetHandle(), kBinary);
  EXPECT_EQ(a->GetResourcesManager(), m_manager);
  // The second fetch returns the same object and adds a reference.
  EXPECT_EQ(m_manager->GetResourceByHandle(kBinary, &b), 4);
  EXPECT_EQ(b, a);
  EXPECT_EQ(a->GetRefCount(), 2u);
  CBinary* bin = static_cast<CBinary*>(a->GetObject());
  ASSERT_NE(bin, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bin->GetData()), bin->GetSize()), "hello binary");
  EXPECT_EQ(bin->GetTag(), ClassId_CBinary);

  // One of two references is given back; the resource stays registered and findable.
  EXPECT_TRUE(m_manager->ReleaseResourceByHandle(kBinary));
  CResource* found = nullptr;
  EXPECT_TRUE(m_manager->FindResource(kBinary, &found));
  EXPECT_EQ(found, a);
  EXPECT_EQ(a->GetRefCount(), 1u);
  // Releasing by pointer also clears the caller's pointer; this last release unregisters the
  // resource.
  EXPECT_TRUE(m_manager->ReleaseResource(&b));
  EXPECT_EQ(b, nullptr);
  EXPECT_FALSE(m_manager->FindResource(kBinary, &found));
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(m_manager->GetResourceCount(), 0u);
  // Releasing a handle that is no longer registered returns false and raises no assertion.
  EXPECT_FALSE(m_manager->ReleaseResourceByHandle(kBinary));
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ResourcesTest, FetchResults) {
  ASSERT_TRUE(Start(MakeArchive()));
  CResource* r = nullptr;
  // Missing from the archive: attribute 0 names no kind.
  EXPECT_EQ(m_manager->GetResourceByHandle(kMissing, &r), 0);
  EXPECT_EQ(r, nullptr);
  // Missing resources raise at least one assertion; the exact count is not fixed here.
  EXPECT_GT(AssertGetCount(), 0u);
  AssertReset();
  // A data class that names no kind.
  EXPECT_EQ(m_manager->GetResourceByHandle(kUnknownClass, &r), 0);
  EXPECT_EQ(r, nullptr);
  // The assertion names the expression that failed, here the lack of a kind for the data class.
  EXPECT_STREQ(AssertGetLastExpression(), "possibleResource");
  AssertReset();
  // A tagged handle without stream: created empty.
  ResourceInfo empty(ClassId_CBinary, nullptr, "scratch");
  // With a null stream the resource is created empty and registered under the handle of its name.
  EXPECT_EQ(m_manager->GetResourceByName(&empty, &r), 1);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->IsCreated());
  EXPECT_EQ(static_cast<CBinary*>(r->GetObject())->GetSize(), 0u);
  EXPECT_EQ(r->GetHandle(), NameToHandle("scratch"));
  // From data, then shared.
  EXPECT_EQ(m_manager->GetResourceByHandle(kOctetsPacked, &r), 3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(static_cast<CBinary*>(r->GetObject())->GetSize(), 300u);
  // Same handle, so the registered object is shared and the result is 4.
  EXPECT_EQ(m_manager->GetResourceByHandle(kOctetsPacked, &r), 4);
  // The key decides, not the type bits: type 9 of the same key is the same
  // archive resource, but another handle.
  EXPECT_EQ(m_manager->GetResourceByHandle(0x09000000 | kOctetsPacked, &r), 3);
  // Three registered: scratch, kOctetsPacked and its type-9 handle.
  EXPECT_EQ(m_manager->GetResourceCount(), 3u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ResourcesTest, NullOutIsAnAssertion) {
  ASSERT_TRUE(Start(MakeArchive()));
  // A null out-pointer fails with 0 and the assertion "resource", and nothing is registered.
  EXPECT_EQ(m_manager->GetResource(nullptr, kBinary, 0, nullptr), 0);
  EXPECT_STREQ(AssertGetLastExpression(), "resource");
  // FindResource with a null out-pointer returns false even though the handle is valid.
  EXPECT_FALSE(m_manager->FindResource(kBinary, nullptr));
  EXPECT_EQ(m_manager->GetResourceCount(), 0u);
}

TEST_F(ResourcesTest, FindDoesNotAddReference) {
  ASSERT_TRUE(Start(MakeArchive()));
  CResource* r = nullptr;
  // Seeded with a non-null dummy so the miss must write nullptr.
  CResource* found = reinterpret_cast<CResource*>(1);
  EXPECT_FALSE(m_manager->FindResource(kTextUtf8, &found));
  EXPECT_EQ(found, nullptr);
  ASSERT_EQ(m_manager->GetResourceByHandle(kTextUtf8, &r), 3);
  // Finding three times leaves the reference count at 1: Find hands out the pointer without
  // counting it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(m_manager->FindResource(kTextUtf8, &found));
    EXPECT_EQ(found, r);
  }
  EXPECT_EQ(r->GetRefCount(), 1u);
  EXPECT_EQ(Text(r), u"Hi there");

  CArrayInputStream s;
  const u8 data[] = {1, 2, 3};
  s.Open(data, sizeof(data));
  // A named resource from a caller stream is registered and found by the same name.
  ResourceInfo named(ClassId_CBinary, &s, "named");
  ASSERT_EQ(m_manager->GetResourceByName(&named, &r), 3);
  EXPECT_TRUE(m_manager->FindResourceByName("named", &found));
  EXPECT_EQ(found, r);
  EXPECT_EQ(r->GetRefCount(), 1u);
}

TEST_F(ResourcesTest, ReleaseOfHandleZeroChangesNothing) {
  ASSERT_TRUE(Start(MakeArchive()));
  // A resource made outside the manager has handle 0; releasing it returns false and leaves both
  // the pointer and the count.
  CResourceBinary* own = new CResourceBinary();
  own->SetRefCount(2);
  CResource* r = own;
  EXPECT_FALSE(m_manager->ReleaseResource(&r));
  EXPECT_EQ(r, own);
  EXPECT_EQ(own->GetRefCount(), 2u);
  delete own;
  CResource* none = nullptr;
  // A null resource is refused with the assertion "*resource".
  EXPECT_FALSE(m_manager->ReleaseResource(&none));
  EXPECT_STREQ(AssertGetLastExpression(), "*resource");
}

TEST_F(ResourcesTest, DeleteIgnoresReferenceCount) {
  ASSERT_TRUE(Start(MakeArchive()));
  CResource* r = nullptr;
  // Three fetches of one handle give one object with three references.
  for (int i = 0; i < 3; ++i) m_manager->GetResourceByHandle(kKeyset, &r);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetRefCount(), 3u);
  // Delete removes the resource whatever its count.
  EXPECT_TRUE(m_manager->DeleteResourceByHandle(kKeyset));
  EXPECT_EQ(m_manager->GetResourceCount(), 0u);
  // After the delete, releasing the handle finds nothing.
  EXPECT_FALSE(m_manager->ReleaseResourceByHandle(kKeyset));
  // Nothing registered is still true.
  EXPECT_TRUE(m_manager->DeleteResourceByHandle(kKeyset));
  EXPECT_EQ(AssertGetCount(), 0u);
  // Handle 0 is refused with the assertion "handle".
  EXPECT_FALSE(m_manager->DeleteResourceByHandle(0));
  EXPECT_STREQ(AssertGetLastExpression(), "handle");
}

TEST_F(ResourcesTest, DeleteAllResourcesEmptiesTheTable) {
  ASSERT_TRUE(Start(MakeArchive()));
  // Handle lists end at the first 0; six handles are fetched here.
  const u32 handles[] = {kBinary, kOctetsPacked, kTextUtf8, kTextUtf16, kKeyset, kAggregate, 0};
  EXPECT_TRUE(m_manager->GetResourcesByHandle(handles));
  EXPECT_EQ(m_manager->GetResourceCount(), 6u);
  EXPECT_TRUE(m_manager->DeleteAllResources());
  EXPECT_EQ(m_manager->GetResourceCount(), 0u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

// ---------------------------------------------------------------------------
// Lists

TEST_F(ResourcesTest, ListOperations) {
  ASSERT_TRUE(Start(MakeArchive()));
  CResource* r = nullptr;
  // Fetching stops at the first 0.
  const u32 fetch[] = {kBinary, kTextUtf8, 0, kKeyset, 0};
  EXPECT_TRUE(m_manager->GetResourcesByHandle(fetch));
  EXPECT_TRUE(m_manager->FindResource(kBinary, &r));
  EXPECT_TRUE(m_manager->FindResource(kTextUtf8, &r));
  // kKeyset comes after the first 0, so it was not fetched, and the miss clears r.
  EXPECT_FALSE(m_manager->FindResource(kKeyset, &r));
  EXPECT_EQ(r, nullptr);
  // One failing fetch makes the list false; the others stay loaded.
  AssertReset();
  const u32 partly[] = {kKeyset, kMissing, 0};
  // kMissing fails, so the list result is false, while kKeyset before it stays loaded.
  EXPECT_FALSE(m_manager->GetResourcesByHandle(partly));
  AssertReset();
  EXPECT_TRUE(m_manager->FindResource(kKeyset, &r));

  // A release list whose first entry is 0 makes one release (of nothing).
  const u32 releaseNothing[] = {0, kBinary, 0};
  // Only handle 0 is released, which fails, so kBinary is left loaded.
  EXPECT_FALSE(m_manager->ReleaseResourcesByHandle(releaseNothing));
  EXPECT_TRUE(m_manager->FindResource(kBinary, &r));
  // The result is that of the last release.
  const u32 releaseTwo[] = {kBinary, kMissing, 0};
  // kBinary is released (its only reference, so it goes), then kMissing fails, so the result is
  // false.
  EXPECT_FALSE(m_manager->ReleaseResourcesByHandle(releaseTwo));
  EXPECT_FALSE(m_manager->FindResource(kBinary, &r));
  const u32 releaseOne[] = {kMissing, kTextUtf8, 0};
  // kMissing fails first, but the last release, of kTextUtf8, succeeds, so the result is true.
  EXPECT_TRUE(m_manager->ReleaseResourcesByHandle(releaseOne));
  EXPECT_FALSE(m_manager->FindResource(kTextUtf8, &r));
  const u32 deleteList[] = {kKeyset, 0};
  EXPECT_TRUE(m_manager->DeleteResourcesByHandle(deleteList));
  EXPECT_EQ(m_manager->GetResourceCount(), 0u);

  // A null list is refused with the assertion "handle".
  EXPECT_FALSE(m_manager->ReleaseResourcesByHandle(nullptr));
  EXPECT_STREQ(AssertGetLastExpression(), "handle");
  // A null record list is refused with the assertion "info".
  EXPECT_FALSE(m_manager->GetResourcesByName(nullptr));
  EXPECT_STREQ(AssertGetLastExpression(), "info");
}

TEST_F(ResourcesTest, ListsOfRecords) {
  ASSERT_TRUE(Start(MakeArchive()));
  const u8 one[] = {1, 1};
  const u8 two[] = {2, 2, 2};
  CArrayInputStream s1;
  CArrayInputStream s2;
  s1.Open(one, sizeof(one));
  s2.Open(two, sizeof(two));
  // Record lists end at a default-constructed ResourceInfo.
  const ResourceInfo byName[] = {
      ResourceInfo(ClassId_CBinary, &s1, "one"),
      ResourceInfo(ClassId_CBinary, &s2, "two"),
      ResourceInfo(),
  };
  EXPECT_TRUE(m_manager->GetResourcesByName(byName));
  CResource* r = nullptr;
  ASSERT_TRUE(m_manager->FindResourceByName("two", &r));
  EXPECT_EQ(static_cast<CBinary*>(r->GetObject())->GetSize(), 3u);
  // The wide name of the same characters is the same handle.
  const ResourceInfo byWideName[] = {ResourceInfo(ClassId_CBinary, nullptr, u"one"), ResourceInfo()};
  // The wide name u"one" gives the same handle as "one", so the existing resource is shared and
  // its count becomes 2.
  EXPECT_TRUE(m_manager->GetResourcesByWideName(byWideName));
  ASSERT_TRUE(m_manager->FindResourceByName("one", &r));
  EXPECT_EQ(r->GetRefCount(), 2u);
  // Records with handles; the caller's data class is ignored for archive
  // resources.
  const ResourceInfo byInfo[] = {ResourceInfo(MimeKey_Text, nullptr, kBinary),
                                 ResourceInfo(0, nullptr, kTextUtf16), ResourceInfo()};
  // kBinary is asked for as text but comes back as binary, and class 0 for kTextUtf16 still gives
  // a wide string: the archive's attribute decides.
  EXPECT_TRUE(m_manager->GetResourcesByInfo(byInfo));
  ASSERT_TRUE(m_manager->FindResource(kBinary, &r));
  EXPECT_EQ(r->GetClassId(), ClassId_CResourceBinary);
  ASSERT_TRUE(m_manager->FindResource(kTextUtf16, &r));
  EXPECT_EQ(r->GetClassId(), ClassId_CResourceStrWChar);
  EXPECT_EQ(Text(r), u"Wide");
  // "two" held one reference, so releasing it unregisters it.
  EXPECT_TRUE(m_manager->ReleaseResourceByName("two"));
  EXPECT_FALSE(m_manager->FindResourceByName("two", &r));
  // "one" held two references, so one release leaves it registered.
  EXPECT_TRUE(m_manager->ReleaseResourceByName2("one"));
  EXPECT_TRUE(m_manager->FindResourceByName("one", &r));
  EXPECT_EQ(AssertGetCount(), 0u);
}

// ---------------------------------------------------------------------------
// Handles

TEST_F(ResourcesTest, ResolveHandle) {
  ASSERT_TRUE(Start(MakeArchive()));
  struct Case {
    u32 handle;
    u32 resolved;
  };
  // Aliases go through kMeta; every other handle comes back unchanged. Alias(kMeta.size()) is
  // Alias(16), and 16 is not below the 16 meta entries, so it resolves to 0.
  const Case cases[] = {
      {Alias(0), kBinary},                       // the meta entry
      {Alias(3), kPalette},                      // any entry may be named
      {Alias(static_cast<u32>(kMeta.size())), 0},  // key not below the meta count
      {Alias(0x7FFF), 0},
      {0x86010000, 0x86010000},                  // tagged
      {0x46010000, 0x46010000},                  // tagged (bit 30)
      {0x06020000, 0x06020000},                  // type 6, variant 2
      {0x05010000, 0x05010000},                  // type 5, variant 1
      {Composite(1), Composite(1)},
      {kLocaleText, kLocaleText},
  };
  // Printed in hex on failure so the type bits are readable.
  for (const Case& c : cases) EXPECT_EQ(m_manager->ResolveHandle(c.handle), c.resolved) << std::hex << c.handle;
}

TEST_F(ResourcesTest, MetaAliases) {
  ASSERT_TRUE(Start(MakeArchive()));
  CResource* r = nullptr;
  // An alias fetch registers the resource under the resolved handle kBinary, so a direct fetch of
  // kBinary shares it and returns 4.
  EXPECT_EQ(m_manager->GetResourceByHandle(Alias(0), &r), 3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetHandle(), kBinary);
  CResource* direct = nullptr;
  EXPECT_EQ(m_manager->GetResourceByHandle(kBinary, &direct), 4);
  EXPECT_EQ(direct, r);
  // Find, release and delete by the alias act on the resource it names.
  CResource* found = nullptr;
  EXPECT_TRUE(m_manager->FindResource(Alias(0), &found));
  EXPECT_EQ(found, r);
  // The first release through the alias drops the count from 2 to 1.
  EXPECT_TRUE(m_manager->ReleaseResourceByHandle(Alias(0)));
  EXPECT_EQ(r->GetRefCount(), 1u);
  // The second release through the alias frees the resource.
  EXPECT_TRUE(m_manager->ReleaseResourceByHandle(Alias(0)));
  EXPECT_EQ(m_manager->GetResourceCount(), 0u);
  // An alias past the meta table fetches nothing.
  EXPECT_EQ(m_manager->GetResourceByHandle(Alias(100), &r), 0);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ResourcesTest, TaggedHandles) {
  ASSERT_TRUE(Start(MakeArchive()));
  const u8 text[] = {'t', 'r', 'a', 'c', 'k'};
  CArrayInputStream s;
  s.Open(text, sizeof(text));
  // GetResourceByName registers a resource made from the stream under the
  // handle of its name; the archive is not asked.
  ResourceInfo info(MimeKey_Text, &s, "mainTrack");
  CResource* r = nullptr;
  // Made from the caller's five bytes and registered, so the result is 3.
  EXPECT_EQ(m_manager->GetResourceByName(&info, &r), 3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetHandle(), NameToHandle("mainTrack"));
  // The handle of a name has bit 31 set, as checked for this name.
  EXPECT_EQ(r->GetHandle() & 0x80000000u, 0x80000000u);
  EXPECT_EQ(Text(r), u"track");
  // A tagged handle given by number, with bit 30, is not read from the
  // archive either, even when its key is there.
  CResource* t = nullptr;
  // Bit 30 together with the key of kTextUtf8 and no stream gives an empty wide string (result 1),
  // not the archive's text.
  ResourceInfo bit30(ClassId_CStrWChar, nullptr, 0x40000000u | kTextUtf8);
  EXPECT_EQ(m_manager->GetResourceByInfo(&bit30, &t), 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(static_cast<CStrWChar*>(t->GetObject())->GetLength(), 0);
  // The named resource had one reference, so releasing it by name unregisters it.
  EXPECT_TRUE(m_manager->ReleaseResourceByName("mainTrack"));
  EXPECT_FALSE(m_manager->FindResourceByName("mainTrack", &r));
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ResourcesTest, MemberWithCallerStream) {
  ASSERT_TRUE(Start(MakeArchive()));
  const u8 data[] = {9, 8, 7, 6};
  CArrayInputStream s;
  s.Open(data, sizeof(data));
  // A member the archive does not have: the caller's class and bytes.
  const u32 member = 0x20050000 | 0x300;
  ResourceInfo info(MimeKey_OctetStream, &s, member);
  CResource* r = nullptr;
  // The caller's class and bytes are used: four bytes, last byte 6, tagged MimeKey_OctetStream.
  EXPECT_EQ(m_manager->GetResourceByInfo(&info, &r), 3);
  ASSERT_NE(r, nullptr);
  CBinary* bin = static_cast<CBinary*>(r->GetObject());
  ASSERT_EQ(bin->GetSize(), 4u);
  EXPECT_EQ(bin->GetData()[3], 6);
  EXPECT_EQ(bin->GetTag(), MimeKey_OctetStream);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ResourcesTest, MemberOfNamedAggregateFromArchive) {
  ASSERT_TRUE(Start(MakeArchive()));
  // Aggregate number 6 is found through the metadata's aggregate ids; its
  // members carry no attribute, so the caller's stream is the way in, and
  // without one the fetch fails.
  CResource* r = nullptr;
  // Without a stream, member 40 of aggregate 6 cannot be made, so the fetch returns 0.
  EXPECT_EQ(m_manager->GetResourceByHandle(0x20060000 | 40, &r), 0);
  EXPECT_EQ(r, nullptr);
  AssertReset();
  CInputStream s;
  // The reader finds member 41 through the named aggregate and opens a stream on its bytes.
  ASSERT_TRUE(m_reader->Load(0x20060000 | 41, &s));
  ResourceInfo info(ClassId_CBinary, &s, 0x20060000u | 41);
  EXPECT_EQ(m_manager->GetResourceByInfo(&info, &r), 3);
  ASSERT_NE(r, nullptr);
  CBinary* bin = static_cast<CBinary*>(r->GetObject());
  // The bytes of member 41 as written into the archive.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bin->GetData()), bin->GetSize()), "second!");
}

// ---------------------------------------------------------------------------
// Texts, placeholders and locales

TEST_F(ResourcesTest, LocaleNamesAndSwitch) {
  ASSERT_TRUE(Start(MakeArchive()));
  ASSERT_EQ(m_manager->GetLocaleCount(), 2u);
  EXPECT_STREQ(m_manager->GetLocaleName(0), "en");
  EXPECT_STREQ(m_manager->GetLocaleName(1), "fr");
  // Indexes past the locale count give null, for display names as well.
  EXPECT_EQ(m_manager->GetLocaleName(2), nullptr);
  EXPECT_EQ(std::u16string(m_manager->GetLocaleDisplayName(0)), u"English");
  EXPECT_EQ(std::u16string(m_manager->GetLocaleDisplayName(1)), u"Fran\u00e7ais");
  EXPECT_EQ(m_manager->GetLocaleDisplayName(2), nullptr);

  CResource* r = nullptr;
  // Locale 0 selects the English bundle for texts of the locale aggregate.
  m_manager->SetLocale(0);
  EXPECT_EQ(m_manager->GetResourceByHandle(kLocaleText, &r), 3);
  EXPECT_EQ(Text(r), u"Hello");
  // These sizes fit 4 bytes plus two per character: Hello has 5 characters, 4 + 10 = 14, as Wide
  // gives 12 below and an empty text 4.
  EXPECT_EQ(r->GetMemorySize(), 14u);
  // Released so the fetch after the switch is not answered by the registered English text.
  EXPECT_TRUE(m_manager->ReleaseResourceByHandle(kLocaleText));
  m_manager->SetLocale(1);
  EXPECT_EQ(m_manager->GetResourceByHandle(kLocaleText, &r), 3);
  EXPECT_EQ(Text(r), u"Bonjour");
  // A locale without bundle finds nothing.
  EXPECT_TRUE(m_manager->ReleaseResourceByHandle(kLocaleText));
  m_manager->SetLocale(5);
  // Locale 5 has no bundle, so the text is not found and the fetch returns 0.
  EXPECT_EQ(m_manager->GetResourceByHandle(kLocaleText, &r), 0);
  EXPECT_EQ(r, nullptr);
}

TEST_F(ResourcesTest, PlaceholderTexts) {
  // The French bundle is also a named aggregate (number 17).
  bigpack::Archive a = MakeArchive();
  // kBundleFr becomes a named aggregate as well, reachable by its number 17.
  a.metadata.aggregateIds.push_back(kBundleFr);
  ASSERT_TRUE(Start(a));
  // With placeholder texts on, texts of the locale aggregate come back as their handle instead of
  // their content.
  m_manager->SetPlaceholderTexts(true);
  EXPECT_TRUE(m_manager->GetPlaceholderTexts());
  CResource* r = nullptr;
  EXPECT_EQ(m_manager->GetResourceByHandle(kLocaleText, &r), 3);
  const std::u16string text = Text(r);
  // Twelve characters: 0x, the eight hex digits of the handle in lower case, and two zeros.
  ASSERT_EQ(text.size(), 12u);
  EXPECT_EQ(text.substr(0, 10), u"0x21ff0109");
  EXPECT_EQ(text[10], 0);
  EXPECT_EQ(text[11], 0);
  // Whatever the number, the text stays in its 12 characters.
  CResource* big = nullptr;
  EXPECT_EQ(m_manager->GetResourceByHandle(0x21FF7FFF, &big), 3);
  EXPECT_EQ(Text(big).substr(0, 10), u"0x21ff7fff");
  EXPECT_EQ(Text(big).size(), 12u);
  // Only texts of the locale's aggregate: a type-0 member of 255 is read,
  // and so is a text of another aggregate.
  CResource* member = nullptr;
  // The current locale's bundle is read normally here, giving the English Hello.
  EXPECT_EQ(m_manager->GetResourceByHandle(0x20FF0000 | kTextKey, &member), 3);
  EXPECT_EQ(Text(member), u"Hello");
  CResource* other = nullptr;
  // Aggregate number 17 is the French bundle named at the start of the test, so its real text is
  // read.
  EXPECT_EQ(m_manager->GetResourceByHandle(0x21000000 | (kBundleFr << 16) | kTextKey, &other), 3);
  EXPECT_EQ(Text(other), u"Bonjour");
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ResourcesTest, ZeroLengthDisplayNamesAreEmpty) {
  // Metadata written by hand: 0 meta entries, 2 locales with 3-byte names
  // and 0-byte display names, no aggregates.
  std::vector<u8> meta;
  // Meta count 0.
  Put32(&meta, 0);
  // Two locales.
  Put32(&meta, 2);
  // Three bytes per locale name.
  Put32(&meta, 3);
  // Zero bytes per display name.
  Put32(&meta, 0);
  // The bundle of each locale, in locale order.
  Put32(&meta, kBundleEn);
  Put32(&meta, kBundleFr);
  // Both names back to back with no terminator, followed by no display bytes at all.
  meta.insert(meta.end(), {'d', 'e', 'u', 'i', 't', 'a'});
  // Aggregate count 0.
  Put32(&meta, 0);
  bigpack::Archive a;
  // Stored as an ordinary resource under the metadata id instead of through bigpack's metadata
  // section.
  a.resources.push_back(Res(kResourceMetadataId, ClassId_CBinary, meta));
  ASSERT_TRUE(Start(a));
  ASSERT_EQ(m_manager->GetLocaleCount(), 2u);
  EXPECT_STREQ(m_manager->GetLocaleName(0), "deu");
  EXPECT_STREQ(m_manager->GetLocaleName(1), "ita");
  ASSERT_NE(m_manager->GetLocaleDisplayName(1), nullptr);
  // A zero-length display name is returned as an empty string, not as null.
  EXPECT_EQ(m_manager->GetLocaleDisplayName(1)[0], 0);
}

// ---------------------------------------------------------------------------
// Init from the metadata resource

TEST_F(ResourcesTest, InitReadsMetadata) {
  ASSERT_TRUE(Start(MakeArchive()));
  EXPECT_EQ(m_manager->GetMetaCount(), kMeta.size());
  ASSERT_EQ(m_manager->GetAggregateCount(), 1u);
  EXPECT_EQ(m_manager->GetAggregateIds()[0], kAggregate);
  ASSERT_NE(m_manager->GetLocaleBundleIds(), nullptr);
  EXPECT_EQ(m_manager->GetLocaleBundleIds()[1], kBundleFr);
  EXPECT_EQ(m_manager->GetReader(), m_reader);
  // The reader got both lists.
  EXPECT_EQ(m_reader->GetAggregateId(0x20060000 | 40), kAggregate);
  m_manager->SetLocale(1);
  // Texts of the locale aggregate follow SetLocale: after SetLocale(1) they map to the French
  // bundle.
  EXPECT_EQ(m_reader->GetAggregateId(kLocaleText), kBundleFr);
  // Shutdown takes them back and clears everything.
  m_manager->Shutdown();
  // After Shutdown the reader maps neither kind of handle.
  EXPECT_EQ(m_reader->GetAggregateId(kLocaleText), 0u);
  EXPECT_EQ(m_reader->GetAggregateId(0x20060000 | 40), 0u);
  EXPECT_EQ(m_manager->GetLocaleCount(), 0u);
  EXPECT_EQ(m_manager->GetMetaCount(), 0u);
  EXPECT_EQ(m_manager->GetReader(), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ResourcesTest, InitFromCompressedMetadata) {
  bigpack::Archive a = MakeArchive();
  a.hasMetadata = false;
  std::vector<u8> meta;
  std::string error;
  // The same metadata payload bigpack writes, stored instead as a compressed resource under the
  // metadata id.
  ASSERT_TRUE(bigpack::BuildMetadataPayload(MakeArchive().metadata, &meta, &error)) << error;
  a.resources.push_back(Res(kResourceMetadataId, ClassId_CBinary, meta, true));
  ASSERT_TRUE(Start(a));
  EXPECT_EQ(m_manager->GetMetaCount(), kMeta.size());
  EXPECT_STREQ(m_manager->GetLocaleName(1), "fr");
}

TEST_F(ResourcesTest, InitTwiceStartsAgain) {
  ASSERT_TRUE(Start(MakeArchive()));
  CResource* r = nullptr;
  m_manager->GetResourceByHandle(kBinary, &r);
  // A second Init drops what was registered and reads the metadata again.
  EXPECT_TRUE(m_manager->Init(m_reader, 10, 4, true));
  EXPECT_EQ(m_manager->GetResourceCount(), 0u);
  EXPECT_EQ(m_manager->GetLocaleCount(), 2u);
}

// Metadata payloads that must each be refused without reading outside them.
std::vector<u8> Metadata(std::initializer_list<u32> words, std::vector<u8> tail = {}) {
  std::vector<u8> v;
  for (u32 w : words) Put32(&v, w);
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

TEST_F(ResourcesTest, DamagedMetadataFailsCleanly) {
  struct Case {
    const char* what;
    std::vector<u8> payload;
  };
  // Each payload is short of what its counts promise. A meta count of 0x40000000 entries at 4
  // bytes each is exactly 2^32, which wraps to 0 in 32 bits; 0xFFFFFFFF entries times 4 wraps to
  // 0xFFFFFFFC.
  const Case cases[] = {
      {"empty payload", {}},  // the entry holds nothing: the reader refuses it
      {"short meta count", {1, 0}},
      {"meta count beyond the payload", Metadata({0x40000000, 1, 2})},
      {"meta count wrapping x4", Metadata({0xFFFFFFFF, 0, 0, 0, 0, 0})},
      {"locale header cut", Metadata({0, 2, 4})},
      {"locale count beyond the payload", Metadata({0, 0x10000000, 4, 4, 0})},
      {"name length beyond the payload", Metadata({0, 1, 0xFFFFFFF0, 4, 0})},
      {"display length beyond the payload", Metadata({0, 1, 2, 0xFFFFFFFF, 7}, {'e', 'n'})},
      {"display names cut", Metadata({0, 2, 2, 8, 1, 2}, {'e', 'n', 'f', 'r', 'E', 'n'})},
      {"aggregate count missing", Metadata({0, 0, 0, 0})},
      {"aggregate count beyond the payload", Metadata({0, 0, 0, 0, 0x3FFFFFFF, 5})},
  };
  // A fresh reader and manager for each case, so no payload sees state from another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bigpack::Archive a;
    a.resources.push_back(Res(kBinary, ClassId_CBinary, Bytes("data")));
    a.resources.push_back(Res(kResourceMetadataId, ClassId_CBinary, c.payload));
    CBigFileReader reader;
    ASSERT_TRUE(reader.Open(new CMemoryFile(Build(a))));
    CResourceManager_v1 manager;
    // Every damaged payload is refused, and no partial state may remain in the manager.
    EXPECT_FALSE(manager.Init(&reader, 500, 33, true));
    EXPECT_EQ(manager.GetMetaCount(), 0u);
    EXPECT_EQ(manager.GetLocaleCount(), 0u);
    EXPECT_EQ(manager.GetAggregateCount(), 0u);
    EXPECT_EQ(manager.GetLocaleName(0), nullptr);
    EXPECT_EQ(manager.GetReader(), nullptr);
    // The reader was handed nothing that is freed.
    EXPECT_EQ(reader.GetAggregateId(0x20FF0001), 0u);
    manager.Shutdown();
  }
  // Clears the assertions the refused payloads raised.
  AssertReset();
}

TEST_F(ResourcesTest, LocalesAreReadOnlyWithNamesToRead) {
  // Metadata written by hand: 0 meta entries, the three locale counts, then
  // one aggregate. Without a name length no locale array follows.
  struct Case {
    u32 localeCount;
    u32 nameLength;
    u32 displayLength;
  };
  // A locale count with zero name length, with or without display bytes, and zero locales with
  // non-zero lengths.
  const Case cases[] = {{2, 0, 0}, {2, 0, 7}, {0, 3, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.localeCount << " " << c.nameLength << " " << c.displayLength);
    bigpack::Archive a;
    a.resources.push_back(Res(kResourceMetadataId, ClassId_CBinary,
                              Metadata({0, c.localeCount, c.nameLength, c.displayLength, 1, kAggregate})));
    CBigFileReader reader;
    ASSERT_TRUE(reader.Open(new CMemoryFile(Build(a))));
    CResourceManager_v1 manager;
    // Init succeeds and still reads the aggregate list right after the four header words, so no
    // locale array was read in between.
    ASSERT_TRUE(manager.Init(&reader, 500, 33, true));
    EXPECT_EQ(manager.GetLocaleCount(), 0u);
    EXPECT_EQ(manager.GetLocaleName(0), nullptr);
    ASSERT_EQ(manager.GetAggregateCount(), 1u);
    EXPECT_EQ(manager.GetAggregateIds()[0], kAggregate);
    manager.Shutdown();
  }
}

TEST_F(ResourcesTest, InitWithoutReaderOrMetadataFails) {
  // A null reader is refused.
  EXPECT_FALSE(m_manager->Init(nullptr, 500, 33, true));
  bigpack::Archive a;
  a.resources.push_back(Res(kBinary, ClassId_CBinary, Bytes("no metadata")));
  // An archive without a metadata resource is refused and the reader is not kept.
  EXPECT_FALSE(Start(a));
  EXPECT_EQ(m_manager->GetReader(), nullptr);
  AssertReset();
}

// ---------------------------------------------------------------------------
// Failed creation

TEST_F(ResourcesTest, FailedCreateIsHandedOutAndFreed) {
  ASSERT_TRUE(Start(MakeArchive()));
  // Released by handle.
  CResource* r = nullptr;
  // The empty payload cannot make a text, so the result is 0, but a resource object is still
  // handed out.
  EXPECT_EQ(m_manager->GetResourceByHandle(kEmptyText, &r), 0);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->IsCreated());
  EXPECT_EQ(r->GetObject(), nullptr);
  EXPECT_EQ(r->GetResourcesManager(), nullptr);
  EXPECT_EQ(r->GetRefCount(), 1u);
  // The failed resource is not in the table; the manager keeps it in its unregistered count
  // instead.
  EXPECT_EQ(m_manager->GetResourceCount(), 0u);
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 1u);
  CResource* found = nullptr;
  EXPECT_FALSE(m_manager->FindResource(kEmptyText, &found));
  // Releasing by handle still finds the failed resource among the unregistered ones and frees it.
  EXPECT_TRUE(m_manager->ReleaseResourceByHandle(kEmptyText));
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 0u);
  // Released by pointer.
  EXPECT_EQ(m_manager->GetResourceByHandle(kEmptyText, &r), 0);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(m_manager->ReleaseResource(&r));
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 0u);
  // Deleted by handle.
  EXPECT_EQ(m_manager->GetResourceByHandle(kEmptyText, &r), 0);
  EXPECT_TRUE(m_manager->DeleteResourceByHandle(kEmptyText));
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 0u);
  // Never released: freed by the shutdown (LeakSanitizer watches), also
  // the references a list fetch dropped.
  EXPECT_EQ(m_manager->GetResourceByHandle(kEmptyText, &r), 0);
  const u32 list[] = {kEmptyText, kEmptyText, 0};
  // Each list entry fails again but adds a reference to the same failed object: 1 + 2 = 3.
  EXPECT_FALSE(m_manager->GetResourcesByHandle(list));
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 1u);
  EXPECT_EQ(r->GetRefCount(), 3u);
  // Shutdown frees the failed object whatever its count.
  m_manager->Shutdown();
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 0u);
  AssertReset();
}

TEST_F(ResourcesTest, FailedFetchesOfOneHandleShareOneCountedObject) {
  ASSERT_TRUE(Start(MakeArchive()));
  // Two holders of the same damaged resource: one object, two references.
  CResource* first = nullptr;
  CResource* second = nullptr;
  EXPECT_EQ(m_manager->GetResourceByHandle(kEmptyText, &first), 0);
  EXPECT_EQ(m_manager->GetResourceByHandle(kEmptyText, &second), 0);
  ASSERT_NE(first, nullptr);
  // A second failed fetch of the same handle returns the same object instead of making another.
  ASSERT_EQ(second, first);
  EXPECT_EQ(first->GetRefCount(), 2u);
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 1u);
  // The first gives its reference back by handle; the second's stays good.
  EXPECT_TRUE(m_manager->ReleaseResourceByHandle(kEmptyText));
  EXPECT_EQ(second->GetRefCount(), 1u);
  EXPECT_EQ(second->GetHandle(), kEmptyText);
  EXPECT_TRUE(m_manager->ReleaseResource(&second));
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 0u);
  EXPECT_FALSE(m_manager->ReleaseResourceByHandle(kEmptyText));

  // A later fetch that works makes the shared object and registers it with
  // every holder's reference.
  CArrayInputStream nothing;
  // An unopened array stream holds no bytes, so this text fails to create.
  const ResourceInfo bad(MimeKey_Text, &nothing, "track");
  CResource* early = nullptr;
  EXPECT_EQ(m_manager->GetResourceByName(&bad, &early), 0);
  ASSERT_NE(early, nullptr);
  const u8 text[] = {'h', 'i'};
  CArrayInputStream s;
  s.Open(text, sizeof(text));
  const ResourceInfo good(MimeKey_Text, &s, "track");
  CResource* late = nullptr;
  // The good stream creates the shared object and registers it, keeping the early holder's
  // reference: the result is 3 and the count 2.
  EXPECT_EQ(m_manager->GetResourceByName(&good, &late), 3);
  EXPECT_EQ(late, early);
  EXPECT_EQ(Text(early), u"hi");
  EXPECT_EQ(early->GetRefCount(), 2u);
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 0u);
  // One reference remains, so the resource stays findable by name.
  EXPECT_TRUE(m_manager->ReleaseResourceByName("track"));
  CResource* found = nullptr;
  EXPECT_TRUE(m_manager->FindResourceByName("track", &found));
  EXPECT_EQ(found, early);
  // The last reference goes and the resource leaves the table.
  EXPECT_TRUE(m_manager->ReleaseResource(&late));
  EXPECT_FALSE(m_manager->FindResourceByName("track", &found));
}

TEST_F(ResourcesTest, FailedCreateLeftToTheDestructor) {
  ASSERT_TRUE(Start(MakeArchive()));
  CResource* r = nullptr;
  EXPECT_EQ(m_manager->GetResourceByHandle(kEmptyText, &r), 0);
  EXPECT_EQ(m_manager->GetResourceByHandle(kBinary, &r), 3);
  // Deleting a manager that was not shut down is an assertion, but it frees
  // what it holds.
  m_app->m_pResourceManager = nullptr;
  delete m_manager;
  // The assertion reports the resource table not yet empty at destruction.
  EXPECT_STREQ(AssertGetLastExpression(), "m_hash.GetTableSize() == 0");
  // A fresh manager for TearDown to shut down and delete.
  m_manager = new CResourceManager_v1();
  m_app->m_pResourceManager = m_manager;
}

// ---------------------------------------------------------------------------
// Composites

// Reads the composite record from its stream: the image's bytes, the word
// and the palette's entries.
class CTestCompositeResource : public CResource {
 public:
  CTestCompositeResource() : CResource(0x7E570001) {}
  ~CTestCompositeResource() override { CTestCompositeResource::Unload(); }
  void Unload() override { m_held = false; }
  u32 GetMemorySize() override { return 0; }
  // Non-null only while a record is held, so Unload behaves like the standard kinds that drop
  // their object.
  void* GetObject() override { return m_held ? this : nullptr; }
  // Accepts only a stream that holds exactly one ResourceCompositeRecord; anything else leaves the
  // resource not created and returns 0.
  i32 Create(u32 handle, CInputStream* stream, u32 dataClassId) override {
    m_handle = handle;
    m_dataClass = dataClassId;
    if (stream == nullptr || stream->Available() != sizeof(ResourceCompositeRecord)) return 0;
    ResourceCompositeRecord record;
    // The record is read raw, with its image stream and palette pointers.
    stream->Read(&record, sizeof(record));
    m_word = record.word;
    if (record.image != nullptr) {
      // Copies every byte the image stream still has.
      std::vector<u8> bytes(record.image->Available());
      record.image->Read(bytes.data(), static_cast<u32>(bytes.size()));
      m_image.assign(bytes.begin(), bytes.end());
    }
    if (record.palette != nullptr) {
      m_palette.assign(record.palette->GetEntries(), record.palette->GetEntries() + record.palette->GetCount());
    }
    m_held = true;
    m_isCreated = true;
    // 3, the result the manager passes on for a resource made from data.
    return 3;
  }

  bool m_held = false;
  u32 m_dataClass = 0;
  u32 m_word = 0;
  std::string m_image;
  std::vector<u32> m_palette;
};

// A counter of runs, held by a resource.
class CTestExecutable : public CExecutable {
 public:
  // Each run counts one execution.
  void Execute() override { ++m_runs; }
  u32 m_runs = 0;
};

class CTestExecutableResource : public CResource {
 public:
  CTestExecutableResource() : CResource(0x7E570002) {}
  ~CTestExecutableResource() override { CTestExecutableResource::Unload(); }
  void Unload() override {
    delete m_exe;
    m_exe = nullptr;
  }
  u32 GetMemorySize() override { return 0; }
  void* GetObject() override { return static_cast<CExecutable*>(m_exe); }
  // The stream and data class are ignored, so the payload of kExecutableRes is never read.
  i32 Create(u32 handle, CInputStream*, u32) override {
    m_handle = handle;
    m_exe = new CTestExecutable();
    m_isCreated = true;
    return 3;
  }
  CTestExecutable* m_exe = nullptr;
};

// The application's factory with two test kinds besides the standard ones.
class CTestFactory : public CResourceFactory {
 public:
  // Records every requested data class so Composites can check the factory was never asked for a
  // failed composite.
  bool Create(u32 dataClassId, CResource** out) override {
    m_classes.push_back(dataClassId);
    if (dataClassId == MimeKey_Image || dataClassId == MimeKey_PackedImage) {
      *out = new CTestCompositeResource();
      return true;
    }
    if (dataClassId == kTestExecutableClass) {
      *out = new CTestExecutableResource();
      return true;
    }
    // All other ids go to the standard kinds.
    return CResourceFactory::Create(dataClassId, out);
  }
  std::vector<u32> m_classes;
};

TEST_F(ResourcesTest, Composites) {
  ASSERT_TRUE(Start(MakeArchive()));
  // Constructing the factory makes it the instance, as asserted next.
  CTestFactory* factory = new CTestFactory();
  ASSERT_EQ(CResourceFactory::GetInstance(), factory);

  struct Case {
    u32 key;
    i32 result;
    u32 dataClass;
    const char* image;
    u32 word;
  };
  const Case cases[] = {
      {1, 3, MimeKey_Image, "BMPDATA", kCompositeWord},
      {4, 3, MimeKey_PackedImage, "PACKED", 0x12345678},
      {7, 0, 0, nullptr, 0},   // image attribute of no composite kind
      {13, 3, MimeKey_Image, "BITMAP2", 0x0B17},
      {10, 0, 0, nullptr, 0},  // palette that does not load
      {14, 0, 0, nullptr, 0},  // k + 2 not below the meta count
      {15, 0, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    factory->m_classes.clear();
    CResource* r = nullptr;
    // The composite key is both the handle's key and the index into kMeta.
    EXPECT_EQ(m_manager->GetResourceByHandle(Composite(c.key), &r), c.result);
    if (c.result == 0) {
      EXPECT_EQ(r, nullptr);
      // A failed composite fails before any resource object is requested.
      EXPECT_TRUE(factory->m_classes.empty());
      continue;
    }
    ASSERT_NE(r, nullptr);
    CTestCompositeResource* t = static_cast<CTestCompositeResource*>(r);
    EXPECT_EQ(t->GetHandle(), Composite(c.key));
    EXPECT_EQ(t->m_dataClass, c.dataClass);
    EXPECT_EQ(t->m_image, c.image);
    EXPECT_EQ(t->m_word, c.word);
    // The raw entries come back with the top byte set to 0xFF.
    EXPECT_EQ(t->m_palette, (std::vector<u32>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    // Shared like any other resource.
    CResource* again = nullptr;
    // The second fetch of the same composite handle is shared and returns 4.
    EXPECT_EQ(m_manager->GetResourceByHandle(Composite(c.key), &again), 4);
    EXPECT_EQ(again, r);
  }
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 0u);
  AssertReset();
}

TEST_F(ResourcesTest, ExecutableRegistryRunsResourceExecutables) {
  ASSERT_TRUE(Start(MakeArchive()));
  // Makes the test factory the instance so kTestExecutableClass gets an executable kind.
  new CTestFactory();
  CExecutableRegistry registry;
  // Each element is named by a resource handle; running the registry fetches that resource and
  // runs its executable.
  CRegistryElement* fromResource = registry.CreateElement(kExecutableRes, kPriorityDefault);
  // kEmptyText cannot be made, so this element gives nothing to run.
  CRegistryElement* failing = registry.CreateElement(kEmptyText, kPriorityDefault);
  registry.Register(fromResource);
  registry.Register(failing);
  for (int i = 0; i < 3; ++i) registry.Run();
  CResource* r = nullptr;
  ASSERT_TRUE(m_manager->FindResource(kExecutableRes, &r));
  EXPECT_EQ(static_cast<CTestExecutableResource*>(r)->m_exe->m_runs, 3u);
  // One fetch, then found each frame.
  EXPECT_EQ(r->GetRefCount(), 1u);
  // The resource that cannot be made is not piled up frame after frame.
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 0u);
  // Unregistered before being deleted.
  registry.Unregister(fromResource);
  registry.Unregister(failing);
  delete fromResource;
  delete failing;
}

// ---------------------------------------------------------------------------
// Resource objects and kinds

TEST_F(ResourcesTest, FactoryTable) {
  struct Case {
    u32 dataClass;
    u32 kind;
  };
  const Case cases[] = {
      {ClassId_CBinary, ClassId_CResourceBinary},       {MimeKey_OctetStream, ClassId_CResourceBinary},
      {ClassId_CStrWChar, ClassId_CResourceStrWChar},   {MimeKey_Text, ClassId_CResourceStrWChar},
      {MimeKey_Keyset, ClassId_CResourceKeyset},        {MimeKey_Aggregate, ClassId_CResourceAggregate},
      {MimeKey_Aggregate2, ClassId_CResourceAggregate},
  };
  // The factory exists before any test factory is made.
  CResourceFactory* factory = CResourceFactory::GetInstance();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->GetClassId(), ClassId_CResourceFactory);
  EXPECT_EQ(CResourceFactory::GetInstance(), factory);
  for (const Case& c : cases) {
    CResource* r = nullptr;
    EXPECT_TRUE(factory->Create(c.dataClass, &r)) << std::hex << c.dataClass;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetClassId(), c.kind) << std::hex << c.dataClass;
    // A fresh kind is blank: no handle, no references, default priority, not created, no object
    // and no memory.
    EXPECT_EQ(r->GetHandle(), 0u);
    EXPECT_EQ(r->GetRefCount(), 0u);
    EXPECT_EQ(r->GetPriority(), kPriorityDefault);
    EXPECT_FALSE(r->IsCreated());
    EXPECT_EQ(r->GetObject(), nullptr);
    EXPECT_EQ(r->GetMemorySize(), 0u);
    delete r;
  }
  EXPECT_EQ(AssertGetCount(), 0u);
  // Kinds of the libraries above (images, shaders, sounds) are unknown here
  // until registered.
  for (u32 id : {0u, 0x12345678u, MimeKey_PackedImage, MimeKey_Bmp, MimeKey_Shader, ClassId_CMedia, MimeKey_Wave}) {
    AssertReset();
    // Seeded with a non-null dummy so a refusal must write nullptr.
    CResource* r = reinterpret_cast<CResource*>(1);
    EXPECT_FALSE(factory->Create(id, &r));
    EXPECT_EQ(r, nullptr);
    EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  }
  AssertReset();
}

// Kinds registered by data class id, as the libraries above register theirs.
CResource* MakeBinaryKind() { return new (std::nothrow) CResourceBinary(); }
CResource* MakeKeysetKind() { return new (std::nothrow) CResourceKeyset(); }

// The class id of the kind the factory makes for the id; 0 when it makes none.
u32 KindOf(u32 dataClassId) {
  // CreateResourceObject asserts and gives null for an unknown id, so callers reset assertions
  // after it.
  CResource* r = CreateResourceObject(dataClassId);
  const u32 kind = r != nullptr ? r->GetClassId() : 0;
  delete r;
  return kind;
}

// Takes the ids out of the factory's table at the end of a test, whatever
// happened in it.
struct KindsGuard {
  std::vector<u32> ids;
  // Unregisters in the destructor so ids are removed even when an ASSERT ends the test early.
  ~KindsGuard() {
    for (u32 id : ids) UnregisterResourceKind(id);
  }
};

constexpr u32 kKindA1 = 0x7E570A01;
constexpr u32 kKindA2 = 0x7E570A02;
constexpr u32 kKindB1 = 0x7E570B01;
constexpr u32 kKindC1 = 0x7E570C01;

TEST_F(ResourcesTest, RegisteredKindIsMadeUntilUnregistered) {
  KindsGuard guard{{kKindA1}};
  // Before registration the id has no kind.
  EXPECT_EQ(KindOf(kKindA1), 0u);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  AssertReset();

  ASSERT_TRUE(RegisterResourceKind(kKindA1, &MakeBinaryKind));
  CResourceFactory* factory = CResourceFactory::GetInstance();
  ASSERT_NE(factory, nullptr);
  CResource* r = nullptr;
  ASSERT_TRUE(factory->Create(kKindA1, &r));
  EXPECT_EQ(r->GetClassId(), ClassId_CResourceBinary);
  // A registered kind makes an object that is not yet created, like a built-in one.
  EXPECT_FALSE(r->IsCreated());
  delete r;
  EXPECT_EQ(AssertGetCount(), 0u);

  // After unregistering, the factory refuses the id again.
  UnregisterResourceKind(kKindA1);
  r = reinterpret_cast<CResource*>(1);
  EXPECT_FALSE(factory->Create(kKindA1, &r));
  EXPECT_EQ(r, nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  AssertReset();
  // Unregistering an id without a kind changes nothing.
  UnregisterResourceKind(kKindA1);
  // Unregistering a built-in id leaves the built-in kind in place.
  UnregisterResourceKind(ClassId_CBinary);
  EXPECT_EQ(KindOf(ClassId_CBinary), ClassId_CResourceBinary);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ResourcesTest, RegistrationRefusals) {
  KindsGuard guard{{kKindA1, kKindB1}};
  ASSERT_TRUE(RegisterResourceKind(kKindA1, &MakeBinaryKind));
  struct Case {
    const char* what;
    u32 dataClassId;
    ResourceKindMake make;
    const char* assertion;
    u32 kindAfter;  // what the factory makes for the id afterwards
  };
  // Built-in ids cannot be overridden, a registered id cannot be taken again even with the same
  // make, and id 0 and a null make are refused; kindAfter shows the table unchanged.
  const Case cases[] = {
      {"registered id, other make", kKindA1, &MakeKeysetKind, "kind already registered", ClassId_CResourceBinary},
      {"registered id, same make", kKindA1, &MakeBinaryKind, "kind already registered", ClassId_CResourceBinary},
      {"id of a built-in kind", ClassId_CBinary, &MakeKeysetKind, "kind already registered",
       ClassId_CResourceBinary},
      {"another built-in id", MimeKey_Text, &MakeKeysetKind, "kind already registered", ClassId_CResourceStrWChar},
      {"id 0", 0, &MakeKeysetKind, "dataClassId != 0", 0},
      {"no make", kKindB1, nullptr, "make != nullptr", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AssertReset();
    // Exactly one assertion per refusal.
    EXPECT_FALSE(RegisterResourceKind(c.dataClassId, c.make));
    EXPECT_EQ(AssertGetCount(), 1u);
    EXPECT_STREQ(AssertGetLastExpression(), c.assertion);
    AssertReset();
    EXPECT_EQ(KindOf(c.dataClassId), c.kindAfter);
  }
  AssertReset();
}

TEST_F(ResourcesTest, RegisteredKindTableIsFixed) {
  KindsGuard guard;
  // Fills every slot of the table.
  for (u32 i = 0; i < kMaxRegisteredResourceKinds; ++i) {
    guard.ids.push_back(0x7E571000 + i);
    ASSERT_TRUE(RegisterResourceKind(guard.ids.back(), &MakeKeysetKind)) << i;
  }
  // Added to the guard before the attempt so it is unregistered whatever the result.
  guard.ids.push_back(kKindA1);
  EXPECT_FALSE(RegisterResourceKind(kKindA1, &MakeBinaryKind));
  EXPECT_STREQ(AssertGetLastExpression(), "room for the kind");
  AssertReset();
  EXPECT_EQ(KindOf(kKindA1), 0u);
  AssertReset();
  // A freed slot is taken again.
  UnregisterResourceKind(0x7E571005);
  EXPECT_TRUE(RegisterResourceKind(kKindA1, &MakeBinaryKind));
  EXPECT_EQ(KindOf(kKindA1), ClassId_CResourceBinary);
  EXPECT_EQ(KindOf(0x7E571004), ClassId_CResourceKeyset);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ResourcesTest, LibrariesRegisterInAnyOrder) {
  const ResourceKindEntry libraryA[] = {{kKindA1, &MakeBinaryKind}, {kKindA2, &MakeBinaryKind}};
  const ResourceKindEntry libraryB[] = {{kKindB1, &MakeKeysetKind}};
  KindsGuard guard{{kKindA1, kKindA2, kKindB1, kKindC1}};
  // Both orders, so neither library depends on registering first.
  for (bool aFirst : {true, false}) {
    SCOPED_TRACE(aFirst ? "A first" : "B first");
    if (aFirst) {
      ASSERT_TRUE(RegisterResourceKinds(libraryA, 2));
      ASSERT_TRUE(RegisterResourceKinds(libraryB, 1));
    } else {
      ASSERT_TRUE(RegisterResourceKinds(libraryB, 1));
      ASSERT_TRUE(RegisterResourceKinds(libraryA, 2));
    }
    EXPECT_EQ(KindOf(kKindA1), ClassId_CResourceBinary);
    EXPECT_EQ(KindOf(kKindA2), ClassId_CResourceBinary);
    EXPECT_EQ(KindOf(kKindB1), ClassId_CResourceKeyset);
    EXPECT_EQ(AssertGetCount(), 0u);
    // Taking one library out leaves the other, whichever came first.
    UnregisterResourceKinds(aFirst ? libraryA : libraryB, aFirst ? 2 : 1);
    EXPECT_EQ(KindOf(kKindA1), aFirst ? 0u : ClassId_CResourceBinary);
    EXPECT_EQ(KindOf(kKindB1), aFirst ? ClassId_CResourceKeyset : 0u);
    AssertReset();
    UnregisterResourceKinds(aFirst ? libraryB : libraryA, aFirst ? 1 : 2);
    EXPECT_EQ(KindOf(kKindA2), 0u);
    EXPECT_EQ(KindOf(kKindB1), 0u);
    AssertReset();
  }
}

TEST_F(ResourcesTest, LibraryRegistrationIsAllOrNothing) {
  const ResourceKindEntry libraryA[] = {{kKindA1, &MakeBinaryKind}, {kKindA2, &MakeBinaryKind}};
  // Claims kKindA2 as well.
  const ResourceKindEntry libraryC[] = {{kKindC1, &MakeKeysetKind}, {kKindA2, &MakeKeysetKind}};
  KindsGuard guard{{kKindA1, kKindA2, kKindC1}};
  ASSERT_TRUE(RegisterResourceKinds(libraryA, 2));
  // libraryC fails on kKindA2, which libraryA already owns.
  EXPECT_FALSE(RegisterResourceKinds(libraryC, 2));
  EXPECT_STREQ(AssertGetLastExpression(), "kind already registered");
  AssertReset();
  // kKindC1, registered earlier in the same call, is taken out again.
  EXPECT_EQ(KindOf(kKindC1), 0u);  // taken out again
  AssertReset();
  EXPECT_EQ(KindOf(kKindA2), ClassId_CResourceBinary);
  // Unregistering the refused library leaves the kinds it does not own.
  UnregisterResourceKinds(libraryC, 2);
  EXPECT_EQ(KindOf(kKindA2), ClassId_CResourceBinary);
  // Registering a library twice keeps the first registration whole.
  EXPECT_FALSE(RegisterResourceKinds(libraryA, 2));
  AssertReset();
  EXPECT_EQ(KindOf(kKindA1), ClassId_CResourceBinary);
  EXPECT_EQ(KindOf(kKindA2), ClassId_CResourceBinary);
  // An id twice in one list is refused too, and nothing of it stays.
  const ResourceKindEntry twice[] = {{kKindC1, &MakeKeysetKind}, {kKindC1, &MakeKeysetKind}};
  // The second kKindC1 is refused and the first is taken out too.
  EXPECT_FALSE(RegisterResourceKinds(twice, 2));
  AssertReset();
  EXPECT_EQ(KindOf(kKindC1), 0u);
  AssertReset();
  // An empty list registers nothing and succeeds.
  EXPECT_TRUE(RegisterResourceKinds(nullptr, 0));
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ResourcesTest, ArchiveResourceOfARegisteredKind) {
  ASSERT_TRUE(Start(MakeArchive()));
  KindsGuard guard{{kTestRegisteredClass}};
  CResource* r = nullptr;
  // The archive's attribute has no kind yet, so the fetch fails.
  EXPECT_EQ(m_manager->GetResourceByHandle(kRegistered, &r), 0);
  EXPECT_EQ(r, nullptr);
  AssertReset();
  ASSERT_TRUE(RegisterResourceKind(kTestRegisteredClass, &MakeBinaryKind));
  ASSERT_EQ(m_manager->GetResourceByHandle(kRegistered, &r), 3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetClassId(), ClassId_CResourceBinary);
  CBinary* bin = static_cast<CBinary*>(r->GetObject());
  ASSERT_NE(bin, nullptr);
  // The binary keeps the archive attribute as its tag.
  EXPECT_EQ(bin->GetTag(), kTestRegisteredClass);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bin->GetData()), bin->GetSize()), "registered");
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ResourcesTest, CreateWithoutStreamIsEmpty) {
  CResourceBinary bin;
  CResourceStrWChar str;
  CResourceKeyset keys;
  CResourceAggregate aggr;
  struct Case {
    CResource* r;
    u32 dataClass;
    u32 memory;
  };
  // The memory size of each kind when created empty.
  const Case cases[] = {
      {&bin, ClassId_CBinary, 20}, {&str, MimeKey_Text, 4},    {&keys, MimeKey_Keyset, 12},
      {&aggr, MimeKey_Aggregate, 60},
  };
  for (const Case& c : cases) {
    // A null stream gives an empty object and result 1.
    EXPECT_EQ(c.r->Create(0x1234, nullptr, c.dataClass), 1);
    EXPECT_TRUE(c.r->IsCreated());
    EXPECT_NE(c.r->GetObject(), nullptr);
    EXPECT_EQ(c.r->GetHandle(), 0x1234u);
    EXPECT_EQ(c.r->GetMemorySize(), c.memory);
    // Created once.
    EXPECT_EQ(c.r->Create(0x1234, nullptr, c.dataClass), 0);
    EXPECT_STREQ(AssertGetLastExpression(), "!m_isCreated");
    EXPECT_NE(c.r->GetObject(), nullptr);
    // Unload drops the object and its memory, but the resource still counts as created.
    c.r->Unload();
    EXPECT_EQ(c.r->GetObject(), nullptr);
    EXPECT_TRUE(c.r->IsCreated());
    EXPECT_EQ(c.r->GetMemorySize(), 0u);
  }
  AssertReset();
}

TEST_F(ResourcesTest, KindsLoadFromStreams) {
  ASSERT_TRUE(Start(MakeArchive()));
  CResource* r = nullptr;
  ASSERT_EQ(m_manager->GetResourceByHandle(kTextUtf16, &r), 3);
  EXPECT_EQ(Text(r), u"Wide");
  // Wide has 4 characters: 4 + 8 = 12.
  EXPECT_EQ(r->GetMemorySize(), 12u);
  ASSERT_EQ(m_manager->GetResourceByHandle(kKeyset, &r), 3);
  CResourceKeyList* keys = static_cast<CResourceKeyList*>(r->GetObject());
  ASSERT_EQ(keys->GetCount(), 3u);
  EXPECT_EQ(keys->GetAt(2), 0x33333333u);
  EXPECT_EQ(r->GetMemorySize(), 12u);
  ASSERT_EQ(m_manager->GetResourceByHandle(kAggregate, &r), 3);
  CAggregateTable* table = static_cast<CAggregateTable*>(r->GetObject());
  EXPECT_EQ(table->GetMemberCount(), 2u);
  CInputStream member;
  ASSERT_TRUE(table->ReadMember(40, &member));
  EXPECT_EQ(r->GetMemorySize(), 60u);
  ASSERT_EQ(m_manager->GetResourceByHandle(kBinary, &r), 3);
  // The 12 bytes of hello binary plus the 20 of an empty binary.
  EXPECT_EQ(r->GetMemorySize(), 12u + 20u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ResourcesTest, TextFromEmptyStreamFails) {
  CResourceStrWChar str;
  CArrayInputStream empty;
  // An empty stream is not an empty text: Create fails and nothing stays behind.
  EXPECT_EQ(str.Create(5, &empty, MimeKey_Text), 0);
  EXPECT_EQ(str.GetObject(), nullptr);
  EXPECT_FALSE(str.IsCreated());
  EXPECT_EQ(str.GetMemorySize(), 0u);
}

TEST_F(ResourcesTest, CreateAndRegister) {
  ASSERT_TRUE(Start(MakeArchive()));
  const u8 data[] = {1, 2, 3, 4, 5};
  CArrayInputStream s;
  s.Open(data, sizeof(data));
  CResourceBinary* a = new CResourceBinary();
  // Creates from the stream and registers with the current manager: result 3, one reference.
  EXPECT_EQ(a->CreateAndRegister(NameToHandle("blob"), &s, ClassId_CBinary), 3);
  EXPECT_EQ(a->GetResourcesManager(), m_manager);
  EXPECT_EQ(a->GetRefCount(), 1u);
  CResource* found = nullptr;
  EXPECT_TRUE(m_manager->FindResourceByName("blob", &found));
  EXPECT_EQ(found, a);
  // The handle is taken: the second one keeps no data and stays the caller's.
  CResourceBinary* b = new CResourceBinary();
  // The handle is already taken: the result is 0, no object is kept and no manager claims it.
  EXPECT_EQ(b->CreateAndRegister(NameToHandle("blob"), nullptr, ClassId_CBinary), 0);
  EXPECT_EQ(b->GetObject(), nullptr);
  EXPECT_EQ(b->GetResourcesManager(), nullptr);
  delete b;
  // Deleting a registered resource takes it out of its manager.
  delete a;
  EXPECT_FALSE(m_manager->FindResourceByName("blob", &found));
  EXPECT_EQ(m_manager->GetResourceCount(), 0u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ResourcesTest, AddAndRemove) {
  ASSERT_TRUE(Start(MakeArchive()));
  CResourceBinary r;
  // A tagged handle, created empty from a null stream.
  r.Create(0x80001234, nullptr, ClassId_CBinary);
  EXPECT_TRUE(m_manager->AddResource(&r));
  // Adding the same resource again is refused and adds no reference.
  EXPECT_FALSE(m_manager->AddResource(&r));  // already here
  EXPECT_EQ(r.GetRefCount(), 1u);
  CResourceManager_v1 other;
  // A manager that does not hold the resource refuses to remove it.
  EXPECT_FALSE(other.RemoveResource(&r));
  // Removing by handle detaches the resource and drops its reference.
  EXPECT_TRUE(m_manager->RemoveResourceByHandle(0x80001234));
  EXPECT_EQ(r.GetResourcesManager(), nullptr);
  EXPECT_EQ(r.GetRefCount(), 0u);
  EXPECT_FALSE(m_manager->RemoveResource(&r));
  EXPECT_FALSE(m_manager->RemoveResourceByHandle(0x80001234));
  // A negative count raises the assertion "count >= 0" and leaves the count at 0.
  r.SetRefCount(-1);
  EXPECT_STREQ(AssertGetLastExpression(), "count >= 0");
  EXPECT_EQ(r.GetRefCount(), 0u);
  // DecRef at 0 stays at 0.
  r.DecRef();
  EXPECT_EQ(r.GetRefCount(), 0u);
  AssertReset();
}

TEST_F(ResourcesTest, FetchAndReleaseByHandleThroughTheApplication) {
  ASSERT_TRUE(Start(MakeArchive()));
  // The manager set on the application in SetUp, reached through the application.
  CResourceManager* manager = CApp::GetResourceManager();
  ASSERT_EQ(manager, m_manager);
  CResource* r = nullptr;
  EXPECT_EQ(manager->GetResourceByHandle(kKeyset, &r), 3);
  ASSERT_NE(r, nullptr);
  CResource* again = nullptr;
  EXPECT_EQ(manager->GetResourceByHandle(kKeyset, &again), 4);
  EXPECT_EQ(again, r);
  EXPECT_TRUE(manager->ReleaseResourceByHandle(kKeyset));
  EXPECT_TRUE(manager->ReleaseResourceByHandle(kKeyset));
  EXPECT_FALSE(manager->ReleaseResourceByHandle(kKeyset));
  EXPECT_EQ(manager->GetResourceByHandle(kMissing, &r), 0);
  EXPECT_EQ(r, nullptr);
  AssertReset();
}

}  // namespace
