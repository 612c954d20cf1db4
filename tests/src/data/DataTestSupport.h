#pragma once
// Shared set-up of the game data tests: a fresh data folder per test (the
// file manager's read-only and writable folder, through STRUMVALE_DATA_DIR)
// and the test application with its singleton table.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CCore.h"
#include "SvTypes.h"
#include "TestApp.h"

namespace datatest {

// Device services that record the exit and answer with a chosen language.
class CTestCore : public CCore {
 public:
  CTestCore() {
    m_soundSupported = true;
    m_vibrationSupported = true;
  }
  void Exit() override { ++m_exits; }
  bool OpenUrl(const char16_t*) override { return false; }
  bool CanOpenUrl() override { return true; }
  bool GetLanguage(CStrChar& out) override {
    out = m_language.empty() ? nullptr : m_language.c_str();
    return !m_language.empty();
  }
  bool SetOrientation(i32) override { return false; }
  CStrWChar GetPlatformName() override { return CStrWChar(u"test"); }
  CStrWChar GetOSVersion() override { return CStrWChar(u"1.0.0"); }
  void SetVibrationSupported(bool on) { m_vibrationSupported = on; }

  int m_exits = 0;
  std::string m_language;
};

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Files of the data folder, by plain name.
  void WriteFile(const std::string& name, const std::string& bytes) const;
  void WriteFile(const std::string& name, const std::vector<u8>& bytes) const;
  std::vector<u8> ReadFile(const std::string& name) const;
  bool FileExists(const std::string& name) const;

  std::filesystem::path m_dir;
  std::unique_ptr<CTestApp> m_app;
};

}  // namespace datatest
