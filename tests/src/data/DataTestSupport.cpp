#include "DataTestSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

#include "Debug.h"

namespace fs = std::filesystem;

namespace datatest {

void DataFolderTest::SetUp() {
  AssertReset();
  std::random_device rd;
  for (int i = 0; i < 100; ++i) {
    m_dir = fs::temp_directory_path() / ("sv_data_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
    if (fs::create_directory(m_dir)) break;
  }
  ASSERT_TRUE(fs::is_directory(m_dir));
  ::setenv("STRUMVALE_DATA_DIR", m_dir.c_str(), 1);
  m_app = std::make_unique<CTestApp>();
  ASSERT_EQ(m_app->Init(), 0);
}

void DataFolderTest::TearDown() {
  m_app.reset();
  ::unsetenv("STRUMVALE_DATA_DIR");
  std::error_code ec;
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
  return std::vector<u8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool DataFolderTest::FileExists(const std::string& name) const { return fs::exists(m_dir / name); }

}  // namespace datatest
