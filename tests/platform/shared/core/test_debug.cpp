/*
 * Tests the debug output layer. Assertions, DebugPrintf and DebugHexDump hand finished lines to a
 * replaceable sink, and assertions also keep a count and the last expression. A fixture installs a
 * capturing sink and clears the assertion state around each test. A second fixture runs inside a
 * fresh temporary folder so the relative log path lands there, and a manual clock stands in for
 * both time readings while it is installed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Debug.h"

namespace {

// Lines arrive in call order, so an index into this vector follows output order.
std::vector<std::string> g_lines;
void Capture(const char* text) { g_lines.emplace_back(text); }

// Installs the capturing sink for one test and restores the previous one.
class DebugSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_lines.clear();
    // SetDebugSink hands back the sink it replaces, which TearDown puts back; AssertReset starts
    // each test with no counted failures.
    m_old = SetDebugSink(Capture);
    AssertReset();
  }
  void TearDown() override {
    // This restores the old sink even when the test cleared it itself, as NoSinkMeansNoOutput
    // does.
    SetDebugSink(m_old);
    AssertReset();
  }

 private:
  DebugSinkFn m_old = nullptr;
};

TEST_F(DebugSinkTest, AssertionReportsThroughTheSinkAndGoesOn) {
  // The report must name the line of the ASSERT directly below, which is one past this one.
  const int line = __LINE__ + 1;
  ASSERT(1 + 1 == 3);
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0], std::string("ASSERT FAILED \"1 + 1 == 3\" - File: ") + __FILE__ + ", Line: " + std::to_string(line));
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "1 + 1 == 3");

  ASSERT_TEXT(false, "thisStr");
  ASSERT_NOT_REACHED();
  // ASSERT_TEXT and ASSERT_NOT_REACHED add one failure each; the report for ASSERT_TEXT quotes its
  // text instead of the condition.
  EXPECT_EQ(AssertGetCount(), 3u);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  ASSERT_EQ(g_lines.size(), 3u);
  EXPECT_EQ(g_lines[1].rfind("ASSERT FAILED \"thisStr\" - File: ", 0), 0u);

  ASSERT(2 + 2 == 4);
  EXPECT_EQ(AssertGetCount(), 3u);
}

TEST_F(DebugSinkTest, DebugPrintfUsesTheOwnEngineAndIsBounded) {
  // The sign takes one of the five places of %05d, and %p prints eight lowercase hex digits with
  // no prefix.
  DebugPrintf("%s=%05d %% %p", "x", -42, reinterpret_cast<void*>(uintptr_t{0x1234}));
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0], "x=-0042 % 00001234");

  const std::string big(5000, 'z');
  // 10000 characters are requested, but one line keeps only kDebugLineChars - 1 of them.
  DebugPrintf("%s%s", big.c_str(), big.c_str());
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_EQ(g_lines[1], std::string(kDebugLineChars - 1, 'z'));
}

TEST_F(DebugSinkTest, NoSinkMeansNoOutput) {
  SetDebugSink(nullptr);
  DebugPrintf("%d", 1);
  DebugHexDump(reinterpret_cast<const u8*>("abc"), 3);
  ASSERT(false);
  EXPECT_TRUE(g_lines.empty());
  // A failed assertion is counted even when there is no sink to report to.
  EXPECT_EQ(AssertGetCount(), 1u);
}

TEST_F(DebugSinkTest, HexDumpOfTwentyBytes) {
  const u8 data[20] = {'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r',
                       'l', 'd', '!', 0x0A, 0x7F, 0x80, 0xFF, 0x1F, 'x', 'y'};
  DebugHexDump(data, sizeof data);
  ASSERT_EQ(g_lines.size(), 2u);
  // Each row holds 16 bytes after a four-digit hex offset; bytes outside printable ASCII, here
  // 0x0A, 0x7F and 0x80, show as dots.
  EXPECT_EQ(g_lines[0], "0000: 48 65 6c 6c 6f 2c 20 77 6f 72 6c 64 21 0a 7f 80   Hello, world!...");
  // The short last row is padded so its text column starts where a full row's does.
  EXPECT_EQ(g_lines[1], "0010: ff 1f 78 79                                       ..xy");

  g_lines.clear();
  DebugHexDump(data, 0);
  DebugHexDump(nullptr, 20);
  EXPECT_TRUE(g_lines.empty());
}

// Runs a test body inside a fresh temporary folder and returns to the old
// current folder afterwards.
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    m_oldCwd = fs::current_path();
    std::random_device rd;
    // Two random draws make up the folder name, so separate runs do not share a folder.
    m_dir = fs::temp_directory_path() / ("sv_log_test_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directory(m_dir);
    // kDebugLogPath is relative, so changing the current folder puts the log file in this folder.
    fs::current_path(m_dir);
  }
  void TearDown() override {
    // The log is closed before the folder is deleted, and the error_code form of remove_all keeps
    // TearDown from throwing.
    CloseLog();
    std::filesystem::current_path(m_oldCwd);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::filesystem::path m_oldCwd;
  std::filesystem::path m_dir;
};

TEST_F(LogFileTest, OpenCreatesOrTruncatesTheTitledFileAndCloseReleasesIt) {
  const std::filesystem::path log = m_dir / "Strumvale 5-log.txt";
  EXPECT_STREQ(kDebugLogPath, "./Strumvale 5-log.txt");
  { std::ofstream(log) << "old contents"; }
  // 12 is the length of "old contents", so the truncation below is visible.
  ASSERT_EQ(std::filesystem::file_size(log), 12u);

  EXPECT_FALSE(IsLogOpen());
  ASSERT_TRUE(OpenLog());
  EXPECT_TRUE(IsLogOpen());
  EXPECT_EQ(std::filesystem::file_size(log), 0u);
  ASSERT_TRUE(OpenLog());  // reopening keeps one handle
  CloseLog();
  EXPECT_FALSE(IsLogOpen());
  CloseLog();  // closing twice is harmless
  EXPECT_FALSE(IsLogOpen());
  EXPECT_TRUE(std::filesystem::exists(log));
  // No file with a backslash in its name was made.
  for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
    EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos);
  }
}

TEST_F(LogFileTest, OpenFailsWhenTheFileCannotBeCreated) {
  // A directory with the log's name blocks the file from being created.
  std::filesystem::create_directory(m_dir / "Strumvale 5-log.txt");
  EXPECT_FALSE(OpenLog());
  EXPECT_FALSE(IsLogOpen());
}

TEST(Clock, ManualClockDrivesBothReadings) {
  {
    // Ticks start at 1000 and Unix time at 1700000000; Advance(50) moves only the ticks.
    CManualClock clock(1000, 1700000000u);
    clock.Install();
    EXPECT_EQ(GetSystemTicks(), 1000u);
    clock.Advance(50);
    EXPECT_EQ(GetSystemTicks(), 1050u);
    EXPECT_EQ(GetUnixTime(), 1700000000u);
  }
  // Uninstalled with its owner: back to the host clock.
  EXPECT_GT(GetUnixTime(), 1600000000u);
}

}  // namespace
