#pragma once
// Shared set-up of the game data tests: a fresh data folder per test (the
// file manager's read-only and writable folder, through STRUMVALE_DATA_DIR)
// and the test application with its singleton table.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "BigPack.h"
#include "CCore.h"
#include "SvTypes.h"
#include "TestApp.h"

class CBigFileReader;
class CRegistryElement;
class CResourceManager_v1;

namespace datatest {

// Device services that record the exit and answer with a chosen language.
class CTestCore : public CCore {
 public:
  CTestCore() {
    m_soundSupported = true;
    m_soundStateKnown = true;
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

// A plain archive resource, and a little-endian u32 appended to bytes.
bigpack::Resource Res(u32 id, u32 attribute, std::vector<u8> data);
void Put32(std::vector<u8>* v, u32 x);

// A locale text bundle of UTF-8 texts: member key -> text. The game reads
// member k of the current locale as 0x21FF0000 + k.
bigpack::Resource TextBundle(u32 id, const std::vector<std::pair<u32, std::string>>& texts);
// An archive whose one locale ("en") has the bundle's texts.
bigpack::Archive TextArchive(const std::vector<std::pair<u32, std::string>>& texts);

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the archive as the application's resource archive: the reader in
  // the application registry under Handle_BigFileReader, and a resource
  // manager on it. False when the archive cannot be written or opened.
  bool StartArchive(const bigpack::Archive& archive);
  // Shuts the manager down and removes the reader (TearDown does it too).
  void StopArchive();

  // Files of the data folder, by plain name.
  void WriteFile(const std::string& name, const std::string& bytes) const;
  void WriteFile(const std::string& name, const std::vector<u8>& bytes) const;
  std::vector<u8> ReadFile(const std::string& name) const;
  bool FileExists(const std::string& name) const;

  std::filesystem::path m_dir;
  std::unique_ptr<CTestApp> m_app;
  CBigFileReader* m_reader = nullptr;
  CRegistryElement* m_readerElement = nullptr;
  CResourceManager_v1* m_manager = nullptr;
};

}  // namespace datatest
