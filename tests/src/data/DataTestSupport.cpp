/*
 * Builds archive resources for the tests and runs the per-test data folder fixture. SetUp makes a
 * temp directory with a unique name, points STRUMVALE_DATA_DIR at it and initialises a fresh test
 * application. StartArchive and StopArchive pass the fixture's reader, registry element and
 * manager pointers to the shared test-archive helpers. TearDown stops the archive, drops the
 * application before unsetting the variable, and deletes the folder. The file helpers resolve
 * plain names inside that folder.
 */
#include "DataTestSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

#include "CStrWChar.h"
#include "Debug.h"
#include "ResourceIds.h"
#include "TestArchive.h"

namespace fs = std::filesystem;

namespace datatest {

bigpack::Resource Res(u32 id, u32 attribute, std::vector<u8> data) {
  bigpack::Resource r;
  r.id = id;
  r.attribute = attribute;
  r.data = std::move(data);
  return r;
}

void Put32(std::vector<u8>* v, u32 x) {
  // Least significant byte first: 0x11223344 appends 44 33 22 11.
  for (int i = 0; i < 4; ++i) v->push_back(static_cast<u8>(x >> (8 * i)));
}

bigpack::Resource TextBundle(u32 id, const std::vector<std::pair<u32, std::string>>& texts) {
  bigpack::Resource r;
  r.id = id;
  r.attribute = MimeKey_Aggregate;
  r.isAggregate = true;
  r.aggregate.flags = bigpack::kAggregateAttributes;
  // Each pair becomes one Text member under its own key, in the given order; the text's bytes are
  // copied with no terminator.
  for (const auto& [key, text] : texts) {
    bigpack::Member m;
    m.key = key;
    m.attribute = MimeKey_Text;
    m.data.assign(text.begin(), text.end());
    r.aggregate.members.push_back(m);
  }
  return r;
}

bigpack::Archive TextArchive(const std::vector<std::pair<u32, std::string>>& texts) {
  constexpr u32 kBundle = 0x100;
  bigpack::Archive a;
  a.resources.push_back(TextBundle(kBundle, texts));
  a.hasMetadata = true;
  // The locale entry names the bundle by the same id as the resource, so the "en" locale resolves
  // to these texts.
  a.metadata.locales = {{kBundle, "en", "English"}};
  return a;
}

bool DataFolderTest::StartArchive(const bigpack::Archive& archive) {
  return StartTestArchive(m_app.get(), archive, 500, 33, &m_reader, &m_readerElement, &m_manager);
}

void DataFolderTest::StopArchive() { StopTestArchive(m_app.get(), &m_reader, &m_readerElement, &m_manager); }

void DataFolderTest::SetUp() {
  AssertReset();
  std::random_device rd;
  for (int i = 0; i < 100; ++i) {
    // The name joins the process id and a random number. When create_directory returns false
    // because the name is taken, it tries again, up to 100 times; the assert below stops the test
    // if no attempt succeeded.
    m_dir = fs::temp_directory_path() / ("sv_data_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
    if (fs::create_directory(m_dir)) break;
  }
  ASSERT_TRUE(fs::is_directory(m_dir));
  ::setenv("STRUMVALE_DATA_DIR", m_dir.c_str(), 1);
  // The variable is already set when the application is created and Init runs.
  m_app = std::make_unique<CTestApp>();
  ASSERT_EQ(m_app->Init(), 0);
}

void DataFolderTest::TearDown() {
  // This runs whenever an application exists, even if StartArchive was never called.
  if (m_app != nullptr) StopArchive();
  m_app.reset();
  ::unsetenv("STRUMVALE_DATA_DIR");
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing during teardown.
  fs::remove_all(m_dir, ec);
  AssertReset();
}

void DataFolderTest::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream f(m_dir / name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void DataFolderTest::WriteFile(const std::string& name, const std::vector<u8>& bytes) const {
  WriteFile(name, std::string(bytes.begin(), bytes.end()));
}

std::vector<u8> DataFolderTest::ReadFile(const std::string& name) const {
  std::ifstream f(m_dir / name, std::ios::binary);
  // Reads the whole file as raw bytes; a missing file gives an empty vector.
  return std::vector<u8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool DataFolderTest::FileExists(const std::string& name) const { return fs::exists(m_dir / name); }

}  // namespace datatest
