#pragma once
// What the host tests and the applet tests share: a fixture that starts the
// headless host in a folder of its own for lock files, and a scoped
// environment variable (ScopedEnv.h).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "HostScript.h"
#include "ScopedEnv.h"

// Starts the headless host for each test in a fresh folder made from
// `dirPattern` (mkdtemp's form, ending in XXXXXX), removed again afterwards.
// A derived fixture's SetUp calls this one first and stops when it failed
// (HasFatalFailure()).
class HeadlessHostTest : public ::testing::Test {
 protected:
  explicit HeadlessHostTest(const char* dirPattern) : m_dirPattern(dirPattern) {}

  void SetUp() override {
    std::string pattern = m_dirPattern;
    const char* made = mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr);
    m_dir = made;
    HostConfig config;
    config.backend = HostBackend::Headless;
    config.runtimeDir = m_dir;
    Configure(config);
    ASSERT_TRUE(HostInit(config));
  }

  void TearDown() override {
    HostShutdown();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

  // Lets a test change the configuration before the host starts.
  virtual void Configure(HostConfig& config) { (void)config; }

  std::string m_dirPattern;
  std::string m_dir;
};
