/*
 * Builds the game's archive in memory and runs the application fixture around it. SetUp points
 * STRUMVALE_DATA_DIR at the test's own folder and makes a recording core. StartApp has bigpack
 * serialize GameArchive into strumvale5.big in that folder before CGameApp::Init runs, so Init
 * finds it there. With scenes, StartApp also swaps the application's root node for the test root
 * node. TearDown destroys the application before the core and fails the test if any assertion was
 * counted along the way.
 */
#include "GameAppTestSupport.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "CAppExecutor.h"
#include "CExecutableRegistry.h"
#include "CRegistryElement.h"
#include "CSaveFiles.h"
#include "CSongListMgr.h"
#include "Debug.h"
#include "ICMediaPlayer.h"

namespace scenetest {

namespace {

// Little-endian: low byte first. Put32 writes the low 16-bit half first, so 44 becomes 2C 00 00
// 00.
void Put16(std::vector<u8>& v, u32 x) {
  v.push_back(static_cast<u8>(x));
  v.push_back(static_cast<u8>(x >> 8));
}
void Put32(std::vector<u8>& v, u32 x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// A few samples of 8 kHz mono 16-bit WAVE.
std::vector<u8> TinyWave(u8 level) {
  std::vector<u8> v = {'R', 'I', 'F', 'F'};
  Put32(v, 44);
  v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(v, 16);
  // PCM format 1, one channel, 8000 Hz, 16000 bytes a second (8000 x 2), 2-byte frames, 16 bits a
  // sample.
  Put16(v, 1);
  Put16(v, 1);
  Put32(v, 8000);
  Put32(v, 16000);
  Put16(v, 2);
  Put16(v, 16);
  v.insert(v.end(), {'d', 'a', 't', 'a'});
  Put32(v, 8);
  // Four 16-bit samples: 0, level << 8, 0, then the negated level. Level 0x10 gives 0x1000 and
  // 0xF000.
  v.insert(v.end(), {0, 0, 0, level, 0, 0, 0, static_cast<u8>(-level)});
  return v;
}

// Attribute tags: kWave marks the menu sounds, kBinary every other raw resource here.
constexpr u32 kWave = 0xFD8A7754;
constexpr u32 kBinary = 0x374F8659;

}  // namespace

std::vector<u8> BuiltInSongList() {
  return songtest::SongListBytes({songtest::Song(kBuiltInSongIds[0], "built in"), songtest::Song(kBuiltInSongIds[1], "too")},
                                 false);
}

bigpack::Archive GameArchive() {
  bigpack::Archive a;
  // Each of these three blocks holds a single zero byte.
  for (u32 id : {0x0300025Cu, 0x0300026Eu, 0x0300028Bu}) {
    bigpack::Resource r;
    r.id = id;
    r.attribute = kBinary;
    r.data = {0};
    a.resources.push_back(r);
  }
  a.resources.push_back(datatest::Res(RES_SONGLIST_BUILTIN, kBinary, BuiltInSongList()));
  // Both bundles carry string 5. Their ids 0x100 and 0x101 are the ones the metadata's locales
  // name below.
  a.resources.push_back(datatest::TextBundle(0x100, {{5, "Play"}}));
  a.resources.push_back(datatest::TextBundle(0x101, {{5, "Spielen"}}));
  for (u32 i = 0; i < 3; ++i) {
    bigpack::Resource r;
    r.id = kMenuSoundIds[i];
    r.attribute = kWave;
    // Sound i gets level 0x10, 0x20 or 0x30.
    r.data = TinyWave(static_cast<u8>(0x10 * (i + 1)));
    a.resources.push_back(r);
  }
  a.hasMetadata = true;
  a.metadata.locales = {{0x100, "en", "English"}, {0x101, "de", "Deutsch"}};
  return a;
}

// After a fatal failure in the base SetUp, this returns before the variable is set. The overwrite
// flag 1 replaces any value left in the environment, and the assertion count starts at zero.
void GameAppTest::SetUp() {
  HeadlessHostTest::SetUp();
  if (HasFatalFailure()) return;
  ::setenv("STRUMVALE_DATA_DIR", m_dir.c_str(), 1);
  AssertReset();
  m_core = std::make_unique<CRecordingCore>();
}

// The application is reset first, so assertions raised while it is destroyed are still caught by
// the count check.
void GameAppTest::TearDown() {
  m_app.reset();
  m_core.reset();
  ::unsetenv("STRUMVALE_DATA_DIR");
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
  AssertReset();
  HeadlessHostTest::TearDown();
}

// Truncates, so writing a name again replaces its old bytes.
void GameAppTest::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream f(std::filesystem::path(m_dir) / name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty vector.
std::vector<u8> GameAppTest::ReadFile(const std::string& name) const {
  std::ifstream f(std::filesystem::path(m_dir) / name, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The error_code overloads keep a missing folder or a failed removal from throwing. Subdirectories
// are left in place.
void GameAppTest::ClearDataFolder() const {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(m_dir, ec)) {
    if (entry.is_regular_file()) std::filesystem::remove(entry.path(), ec);
  }
}

// A failed ASSERT returns only from this helper, not from the calling test.
void GameAppTest::WriteArchive(const bigpack::Archive& archive) const {
  std::vector<u8> bytes;
  std::string error;
  ASSERT_TRUE(bigpack::WriteArchive(archive, &bytes, &error)) << error;
  WriteFile("strumvale5.big", std::string(bytes.begin(), bytes.end()));
}

void GameAppTest::StartApp(bool scenes) {
  WriteArchive(GameArchive());
  m_app = std::make_unique<CGameApp>();
  // The root node built by Init is deleted before the replacement is installed, and the
  // application then owns m_root.
  ASSERT_EQ(m_app->Init(), 0);
  if (scenes) {
    delete m_app->m_pRootNode;
    m_root = new CTestRootNode(&m_log);
    m_app->m_pRootNode = m_root;
  }
}

void GameAppTest::Begin() {
  m_app->HandleEvent(EventId_AppStart, 0, 0);
  m_app->Tick();
}

// Goes through the options singleton, so the saved file matches what the options themselves write.
// Save must succeed.
void GameAppTest::WritePrefs(u8 volume, u8 orientation, i32 locale) {
  COptionsMgr* options = COptionsMgr::GetInstance();
  options->SetVolume(volume);
  options->SetOrientation(orientation);
  options->SetLocaleIndex(locale);
  ASSERT_TRUE(options->Save());
}

ICMediaPlayer* GameAppTest::Player() const { return ICMediaPlayer::Find(); }

CRegistry* GameAppTest::Group(u32 handle) const {
  CRegistryElement* e = nullptr;
  CExecutableRegistry* registry = m_app->m_pExecutor->GetRegistry();
  // Null when the registry query fails; otherwise the element's object is taken as a CRegistry.
  return registry->Query(0, handle, &e) ? static_cast<CRegistry*>(e->GetObject()) : nullptr;
}

}  // namespace scenetest
