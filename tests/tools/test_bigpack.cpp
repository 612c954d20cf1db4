// The archive packer: manifests, the metadata resource, and the command-line
// tool writing an archive that the reader opens through the file manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BareTestApp.h"
#include "BigPack.h"
#include "CApp.h"
#include "CArrayInputStream.h"
#include "CBigFileReader.h"
#include "CMemoryFile.h"
#include "CStrWChar.h"
#include "Debug.h"
#include "FileUtil.h"
#include "ICFile.h"
#include "ICFileMgr.h"

namespace fs = std::filesystem;

namespace {

std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

// Packs each UTF-16 code unit low byte first, the order the archive's wide text is compared in:
// the euro sign 0x20AC becomes AC 20.
std::vector<u8> Wide(const std::u16string& s) {
  std::vector<u8> v;
  for (char16_t c : s) {
    v.push_back(static_cast<u8>(c));
    v.push_back(static_cast<u8>(c >> 8));
  }
  return v;
}

// Reads a whole resource through a stream window sized by Available. An empty vector stands for a
// failed load, a failed read and an empty resource alike, so a test expecting empty data cannot
// tell these apart.
std::vector<u8> LoadBytes(CBigFileReader& reader, u32 id) {
  CInputStream window;
  if (!reader.Load(id, &window)) return {};
  std::vector<u8> out(window.Available());
  if (!out.empty()) window.Read(out.data(), static_cast<u32>(out.size()));
  return window.GetFail() ? std::vector<u8>() : out;
}

void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
}

// A fresh folder that is the application's data folder.
class BigPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AssertReset();
    std::random_device rd;
    // The name combines the process id and a random number so that parallel runs do not collide.
    // create_directory is false when the name already exists, so up to 100 names are tried, and
    // the assertion below catches the case where all of them fail.
    for (int i = 0; i < 100; ++i) {
      m_dir = fs::temp_directory_path() / ("sv_bigpack_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
      if (fs::create_directory(m_dir)) break;
    }
    ASSERT_TRUE(fs::is_directory(m_dir));
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(m_dir, ec);
    AssertReset();
  }
  fs::path m_dir;
};

// ParseManifest reads file: sources from the given folder while parsing, so blob.bin has to exist
// there first. The blank line and the indented comment between members are skipped.
const char* const kManifest =
    "# A small archive: every kind of line.\n"
    "ranges\n"
    "resource 0x10 hash:CStrWChar stored wtext:Hello, world\n"
    "resource 0x01000011 0x107DD145 zlib header=8 file:blob.bin\n"
    "\n"
    "resource 0x12 0 stored hex:de ad BE ef\n"
    "resource 0x13 9 stored text:tab\\there\\n\\x41\\0\\\\\n"
    "aggregate 0x100 0x521B2402 zlib consecutive attributes\n"
    "member 5 attribute=hash:CStrWChar wtext:Play\n"
    "  # comments may sit between members\n"
    "member 6 attribute=hash:CStrWChar header=6 wtext:Quit \xE2\x82\xAC\n"
    "aggregate 0x101 0x521B2402 stored wide\n"
    "member 6 wtext:Beenden\n"
    "member 5 wtext:Spielen\n"
    "member 9 empty\n"
    "metadata attribute=7\n"
    "meta 0x03000100 1 0x05000246\n"
    "locale 0x100 en English\n"
    "locale 0x101 de Deutsch (Schweiz)\n"
    "aggregates 0x100 0x101\n";

TEST_F(BigPackTest, ManifestLinesBecomeTheArchive) {
  WriteText(m_dir / "blob.bin", std::string(5000, 'z') + "end");
  bigpack::Archive a;
  std::string error;
  ASSERT_TRUE(bigpack::ParseManifest(kManifest, m_dir.string(), &a, &error)) << error;
  EXPECT_TRUE(a.rangeTable);
  ASSERT_EQ(a.resources.size(), 6u);
  EXPECT_EQ(a.resources[0].attribute, 0x43735EB4u);
  EXPECT_EQ(a.resources[0].data, Wide(u"Hello, world"));
  EXPECT_TRUE(a.resources[1].compressed);
  EXPECT_EQ(a.resources[1].headerSize, 8u);
  // 5000 bytes of 'z' plus "end". The data is the file as read; header=8 and zlib go into their
  // own fields.
  EXPECT_EQ(a.resources[1].data.size(), 5003u);
  EXPECT_EQ(a.resources[2].data, (std::vector<u8>{0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_EQ(a.resources[3].data, Bytes(std::string("tab\there\nA\0\\", 12)));
  const bigpack::Resource& agg = a.resources[4];
  EXPECT_TRUE(agg.isAggregate);
  EXPECT_EQ(agg.aggregate.flags, bigpack::kAggregateConsecutive | bigpack::kAggregateAttributes);
  ASSERT_EQ(agg.aggregate.members.size(), 2u);
  EXPECT_EQ(agg.aggregate.members[1].headerSize, 6u);
  // The UTF-8 euro sign in the manifest arrives as a single UTF-16 code unit in the wide text.
  EXPECT_EQ(agg.aggregate.members[1].data, Wide(u"Quit \u20AC"));
  EXPECT_EQ(a.resources[5].aggregate.members.size(), 3u);
  // "member 9 empty" gives a member with no data, kept in third place as it was listed.
  EXPECT_TRUE(a.resources[5].aggregate.members[2].data.empty());
  EXPECT_TRUE(a.hasMetadata);
  EXPECT_EQ(a.metadataAttribute, 7u);
  EXPECT_EQ(a.metadata.meta, (std::vector<u32>{0x03000100, 1, 0x05000246}));
  ASSERT_EQ(a.metadata.locales.size(), 2u);
  EXPECT_EQ(a.metadata.locales[1].name, "de");
  EXPECT_EQ(a.metadata.locales[1].displayName, "Deutsch (Schweiz)");
  EXPECT_EQ(a.metadata.aggregateIds, (std::vector<u32>{0x100, 0x101}));
}

// The metadata resource in the byte layout the resource manager reads.
TEST_F(BigPackTest, TheMetadataResourceLayout) {
  bigpack::Archive a;
  a.hasMetadata = true;
  a.metadataAttribute = 0x1234;
  a.metadata.meta = {0x11, 0x22};
  a.metadata.locales = {{0x100, "en", "English"}, {0x101, "fr", "Fran\xC3\xA7" "ais"}};
  a.metadata.aggregateIds = {0x100, 0x101, 0x7};
  std::vector<u8> bytes;
  std::string error;
  ASSERT_TRUE(bigpack::WriteArchive(a, &bytes, &error)) << error;
  CBigFileReader reader;
  ASSERT_TRUE(reader.Open(new CMemoryFile(bytes)));
  // The metadata resource is found at id 583 and carries metadataAttribute as its attribute.
  EXPECT_EQ(reader.GetResourceAttribute(583), 0x1234u);
  CInputStream s;
  ASSERT_TRUE(reader.Load(583, &s));
  EXPECT_EQ(s.ReadUInt32(), 2u);  // meta count
  EXPECT_EQ(s.ReadUInt32(), 0x11u);
  EXPECT_EQ(s.ReadUInt32(), 0x22u);
  EXPECT_EQ(s.ReadUInt32(), 2u);   // locales
  EXPECT_EQ(s.ReadUInt32(), 3u);   // name length: the longest name + 1
  EXPECT_EQ(s.ReadUInt32(), 10u);  // display length: "Français" is 9 bytes, + 1
  EXPECT_EQ(s.ReadUInt32(), 0x100u);
  EXPECT_EQ(s.ReadUInt32(), 0x101u);
  u8 names[6];
  // Each locale name fills the whole name length of 3 bytes, NUL padded: two names take six bytes.
  s.Read(names, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(names), 6), std::string("en\0fr\0", 6));
  u8 display[20];
  // Display names take 10 bytes each: "English" is padded with three NULs, and the nine-byte UTF-8
  // "Français" with one.
  s.Read(display, 20);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(display), 20),
            std::string("English\0\0\0Fran\xC3\xA7" "ais\0", 20));
  EXPECT_EQ(s.ReadUInt32(), 3u);  // aggregates
  EXPECT_EQ(s.ReadUInt32(), 0x100u);
  EXPECT_EQ(s.ReadUInt32(), 0x101u);
  EXPECT_EQ(s.ReadUInt32(), 0x7u);
  EXPECT_FALSE(s.GetFail());
  EXPECT_EQ(s.Available(), 0u);

  // Without locales only the three counts stand between the two lists; given
  // lengths are kept.
  a.metadata.locales.clear();
  a.metadata.nameLength = 4;
  a.metadata.displayLength = 0;
  std::vector<u8> payload;
  ASSERT_TRUE(bigpack::BuildMetadataPayload(a.metadata, &payload, &error));
  // The size is 4 for the meta count, 8 for its two values, 12 for the locale count and the two
  // lengths, and 16 for the aggregate count and its three ids.
  EXPECT_EQ(payload.size(), 4u + 8u + 12u + 16u);
  // A name that does not fit the given length is refused.
  a.metadata.locales = {{1, "toolong", "x"}};
  // A seven-byte name plus its NUL needs 8 bytes, more than the given nameLength of 4.
  EXPECT_FALSE(bigpack::BuildMetadataPayload(a.metadata, &payload, &error));
}

TEST_F(BigPackTest, BadManifestLinesAreReportedByNumber) {
  struct Case {
    const char* manifest;
    const char* error;
  };
  const Case cases[] = {
      {"resource 1 0 packed text:x\n", "line 1: expected stored or zlib"},
      {"# c\nmember 1 text:x\n", "line 2: member outside an aggregate"},
      {"resource 1 0 stored\n", "line 1: a source"},
      {"resource 1 0 stored hex:abc\n", "line 1: odd number of hex digits"},
      {"resource 1 0 stored hex:zz\n", "line 1: bad hex digit"},
      {"resource 1 0 stored header=2 text:x\n", "line 1: header size must be 4 to 65535"},
      {"resource x 0 stored text:x\n", "line 1: bad id"},
      {"resource 1 hash: stored text:x\n", "line 1: bad attribute"},
      {"resource 1 0 stored text:a\\q\n", "line 1: unknown escape \\q"},
      {"resource 1 0 stored wtext:\xC3\n", "line 1: truncated UTF-8"},
      {"resource 1 0 stored file:no-such-file\n", "line 1: cannot read"},
      {"resource 1 0 stored blob:x\n", "line 1: unknown source kind"},
      {"\n\nshuffle\n", "line 3: unknown line"},
      {"aggregate 1 0 stored sideways\n", "line 1: unexpected"},
      {"aggregate 1 0 stored\nmember 0x8000 text:x\n", "line 2: bad member key"},
      {"range 1 70000 0\n", "line 1: range needs"},
      {"locale 1\n", "line 1: locale needs a name"},
      {"meta 1 two\n", "line 1: bad number \"two\""},
      {"metadata size=3\n", "line 1: unexpected"},
  };
  for (const Case& c : cases) {
    bigpack::Archive a;
    std::string error;
    EXPECT_FALSE(bigpack::ParseManifest(c.manifest, m_dir.string(), &a, &error)) << c.manifest;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.manifest << " gave " << error;
  }
}

TEST_F(BigPackTest, ArchivesTheReaderCouldNotUseAreRefused) {
  struct Case {
    const char* manifest;
    const char* error;
  };
  // Ids 5 and 0x01000005 both report key 0x5. Resource 583 is 0x247, the key of the metadata
  // resource that the meta line brings in.
  const Case cases[] = {
      {"resource 5 0 stored text:a\nresource 0x01000005 0 stored text:b\n", "key 0x5 appears twice"},
      {"resource 583 0 stored text:a\nmeta 1\n", "key 0x247 appears twice"},
      {"aggregate 1 0 stored consecutive\nmember 4 text:a\nmember 6 text:b\n",
       "aggregate 0x1: member keys are not consecutive"},
      {"locale 1 english English\nmetadata namelength=3\n", "locale name \"english\" longer"},
  };
  for (const Case& c : cases) {
    bigpack::Archive a;
    std::string error;
    // Each manifest parses; only WriteArchive refuses it, since these conflicts appear when the
    // archive is built. The empty folder is enough because no case reads a file.
    ASSERT_TRUE(bigpack::ParseManifest(c.manifest, "", &a, &error)) << error;
    std::vector<u8> bytes;
    EXPECT_FALSE(bigpack::WriteArchive(a, &bytes, &error)) << c.manifest;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.manifest << " gave " << error;
  }

  // u16 offsets cannot reach a member beyond 64 KiB; wide offsets can.
  bigpack::Aggregate agg;
  // The first member's 70000 bytes push the second member's offset past 65535, beyond a u16. With
  // kAggregateWideOffsets the same members build.
  agg.members.push_back(bigpack::Member{1, 0, 4, 0, std::vector<u8>(70000, 1)});
  agg.members.push_back(bigpack::Member{2, 0, 4, 0, Bytes("x")});
  std::vector<u8> payload;
  std::string error;
  EXPECT_FALSE(bigpack::BuildAggregatePayload(agg, &payload, &error));
  agg.flags = bigpack::kAggregateWideOffsets;
  EXPECT_TRUE(bigpack::BuildAggregatePayload(agg, &payload, &error)) << error;
}

// The tool writes the archive; the reader opens it through the file manager
// from the application's read-only folder.
TEST_F(BigPackTest, TheToolWritesAnArchiveTheReaderOpens) {
  WriteText(m_dir / "blob.bin", std::string(5000, 'z') + "end");
  WriteText(m_dir / "game.manifest", kManifest);
  const std::string command = std::string(BIGPACK_EXE) + " " + (m_dir / "game.manifest").string() + " " +
                              (m_dir / "strumvale5.big").string();
  // A zero result from std::system means the tool ran and exited with status 0.
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Failures give a non-zero exit.
  WriteText(m_dir / "bad.manifest", "resource 1 0 stored\n");
  const std::string bad = std::string(BIGPACK_EXE) + " " + (m_dir / "bad.manifest").string() + " " +
                          (m_dir / "bad.big").string() + " 2>/dev/null";
  EXPECT_NE(std::system(bad.c_str()), 0);
  // A failed run leaves no output file behind, not even an empty one.
  EXPECT_FALSE(fs::exists(m_dir / "bad.big"));

  ::setenv("STRUMVALE_DATA_DIR", m_dir.c_str(), 1);
  // The variable is set before the application is installed so that the read-only path below
  // resolves into m_dir, where the tool wrote strumvale5.big.
  CBareTestApp app;
  ASSERT_TRUE(app.InstallWithSingletonTable(16, 8));
  {
    ICFileMgr* mgr = ICFileMgr::GetInstance();
    ASSERT_NE(mgr, nullptr);
    CStrWChar path;
    MakeReadOnlyPath(path, u"strumvale5.big");
    CBigFileReader reader;
    ASSERT_TRUE(reader.Open(mgr->Open(path.GetBuffer(), ICFileMgr::MODE_READ)));
    EXPECT_EQ(reader.GetResourceCount(), 7u);  // six resources and the metadata

    EXPECT_EQ(LoadBytes(reader, 0x10), Wide(u"Hello, world"));
    EXPECT_EQ(reader.GetResourceAttribute(0x10), 0x43735EB4u);
    // Asking for 0x11 finds the resource written as 0x01000011, the same key sharing the duplicate
    // case shows. The zlib-packed 5003 bytes come back whole.
    EXPECT_EQ(LoadBytes(reader, 0x11), Bytes(std::string(5000, 'z') + "end"));
    EXPECT_EQ(reader.GetResourceAttribute(0x11), 0x107DD145u);
    EXPECT_EQ(LoadBytes(reader, 0x12), (std::vector<u8>{0xDE, 0xAD, 0xBE, 0xEF}));

    // The locale and aggregate lists as the resource manager takes them from
    // the metadata.
    const u32 bundles[] = {0x100, 0x101};
    const u32 aggregates[] = {0x100, 0x101};
    // With these tables, locale 0 reads member keys from aggregate 0x100 and locale 1 from 0x101.
    // Keys 5 and 6 therefore give the English texts first and, after SetLocale(1), the German
    // ones.
    reader.SetLocaleAggregateTable(bundles, 2);
    reader.SetAggregateTable(aggregates, 2);
    EXPECT_EQ(LoadBytes(reader, 0x21FF0005), Wide(u"Play"));
    EXPECT_EQ(LoadBytes(reader, 0x21FF0006), Wide(u"Quit \u20AC"));
    // The size counts the 6-byte header from header=6 plus 12 bytes of UTF-16 for the six
    // characters of "Quit €".
    EXPECT_EQ(reader.GetResourceSize(0x21FF0006), 6u + 12u);
    EXPECT_EQ(reader.GetResourceAttribute(0x21FF0006), 0x43735EB4u);
    reader.SetLocale(1);
    EXPECT_EQ(LoadBytes(reader, 0x21FF0005), Wide(u"Spielen"));
    EXPECT_EQ(LoadBytes(reader, 0x21FF0006), Wide(u"Beenden"));
    EXPECT_EQ(reader.GetResourceAttribute(0x21FF0006), 0u);  // no attributes in this one
    EXPECT_EQ(reader.GetResourceSize(0x21FF0009), 4u);      // a member with an empty payload
    CInputStream window;
    // Load fails for that empty member even though its size reads 4, so LoadBytes would give an
    // empty vector for it.
    EXPECT_FALSE(reader.Load(0x21FF0009, &window));
    // Aggregate numbers name aggregates by their key: 0x100 and 0x101 are
    // reached only as locale bundles.
    EXPECT_EQ(LoadBytes(reader, 0x20010005), std::vector<u8>());
  }
  // Clears the application instance while app still exists, before it leaves scope at the end of
  // the test.
  CApp::SetInstance(nullptr);
  ::unsetenv("STRUMVALE_DATA_DIR");
}

}  // namespace
