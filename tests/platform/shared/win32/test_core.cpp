// The device services: every operation of the interface, the orientation
// logic, the scales and the switches of this platform.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "AppletTestUtil.h"
#include "CApplet_WinMobile.h"
#include "CCore_Win32.h"
#include "EventIds.h"
#include "KeyCodes.h"

namespace {

// Fixture for the device-services tests: it adds to AppletTest a version record that each test
// hands to the CCore_Win32 it builds.
class Core : public AppletTest {
 protected:
  // The three numbers set here are what TextsAndSoftkeys reads back as "5.1.1700" from
  // GetOSVersion; the size field is filled first, as Windows version records expect.
  void SetUp() override {
    AppletTest::SetUp();
    m_version.dwOSVersionInfoSize = sizeof(m_version);
    m_version.dwMajorVersion = 5;
    m_version.dwMinorVersion = 1;
    m_version.dwBuildNumber = 1700;
  }

  // The records the applet's queue holds.
  static std::vector<u32> Posted() {
    // Reads the queue by index from 0 to GetCount()-1, so the result keeps posting order and tests
    // can compare the exact sequence an orientation change produced.
    std::vector<u32> out;
    CAppEventQueue& q = CApplet::GetInstance()->GetEventQueue();
    for (u32 i = 0; i < q.GetCount(); ++i) {
      AppEventRecord r;
      q.Get(i, r);
      out.push_back(r.eventId);
    }
    return out;
  }

  // Whether a WM_QUIT is waiting (and takes it).
  static bool QuitPosted() {
    MSG msg{};
    // Removes every waiting message, not only WM_QUIT: anything ahead of the quit is discarded,
    // and once it returns true a later call sees only messages posted afterwards.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return true;
    }
    return false;
  }

  // Value-initialised, so any field SetUp does not set stays 0.
  OSVERSIONINFOW m_version{};
};

std::string Narrow(const CStrWChar& s) {
  std::string out;
  // Keeps only the low byte of each UTF-16 unit, which is enough for the ASCII version and
  // platform texts compared here.
  for (i32 i = 0; i < s.GetLength(); ++i) out.push_back(static_cast<char>(s.GetBuffer()[i]));
  return out;
}

// The instance pointer is null before construction and again after destruction, so registration
// lasts exactly as long as the object.
TEST_F(Core, IsTheSingleObjectWhileItLives) {
  EXPECT_EQ(CCore::GetInstance(), nullptr);
  {
    CCore_Win32 core(&m_version);
    EXPECT_EQ(CCore::GetInstance(), &core);
    EXPECT_EQ(core.GetClassId(), ClassId_CCore);
    EXPECT_EQ(ClassId_CCore, 0x02D75845u);
  }
  EXPECT_EQ(CCore::GetInstance(), nullptr);
}

// Fixed answers of this platform under the default host configuration; both scales start at
// CMathFixed_One on each axis.
TEST_F(Core, SwitchesOfThisPlatform) {
  CCore_Win32 core(&m_version);
  EXPECT_EQ(core.GetDefaultBarSize(), 6u);
  EXPECT_TRUE(core.HasSoftkeys());
  EXPECT_TRUE(core.GetIntroSwitch());
  EXPECT_TRUE(core.IsSmartphone());
  EXPECT_TRUE(core.IsSmartphoneAudio());
  EXPECT_TRUE(core.IsSoundSupported());
  EXPECT_TRUE(core.IsSoundStateKnown());
  EXPECT_TRUE(core.IsVibrationSupported());
  EXPECT_TRUE(core.CanOpenUrl());
  EXPECT_FALSE(core.CanChangeOrientation());
  EXPECT_FALSE(core.IsOrientationSet());
  EXPECT_EQ(core.GetDisplayScale()->m_i, CMathFixed_One);
  EXPECT_EQ(core.GetDisplayScale()->m_j, CMathFixed_One);
  EXPECT_EQ(core.GetPointerScale()->m_i, CMathFixed_One);
  EXPECT_EQ(core.GetPointerScale()->m_j, CMathFixed_One);
}

struct PlatformTypeCase {
  const char* name;
  const char16_t* type;
  bool smartphone;
};

class CorePlatformType : public Core, public ::testing::WithParamInterface<PlatformTypeCase> {
 protected:
  // Hands the case's platform type to the host configuration used by AppletTest, so the core built
  // in the test sees it.
  void Configure(HostConfig& config) override { config.platformType = GetParam().type; }
};

// Going by the cases, "Smartphone" (lower-case p sorts after 'P') and "SmartPhone2" count as
// smartphones, while "PocketPC", the empty string and the long text starting with 'A' sort before
// "SmartPhone" and do not.
TEST_P(CorePlatformType, SmartphoneWhenTheTypeSortsAtOrAfterSmartPhone) {
  CCore_Win32 core(&m_version);
  EXPECT_EQ(core.IsSmartphone(), GetParam().smartphone);
  EXPECT_EQ(core.IsSmartphoneAudio(), GetParam().smartphone);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorePlatformType,
    ::testing::Values(PlatformTypeCase{"SmartPhone", u"SmartPhone", true},
                      PlatformTypeCase{"PocketPC", u"PocketPC", false},
                      PlatformTypeCase{"LowerCaseP", u"Smartphone", true}, PlatformTypeCase{"Empty", u"", false},
                      PlatformTypeCase{"Longer", u"SmartPhone2", true},
                      PlatformTypeCase{"TooLong", u"A platform type far longer than the sixty bytes asked for", false}),
    [](const ::testing::TestParamInfo<PlatformTypeCase>& info) { return std::string(info.param.name); });

TEST_F(Core, OrientationWithTheBuiltInTable) {
  // The applet is built first so that the events the core posts land in the queue that Posted()
  // reads.
  CApplet_WinMobile applet(GetModuleHandleW(nullptr));
  CCore_Win32 core(&m_version);
  ICCore& services = core;
  EXPECT_EQ(services.GetOrientation(), 1);

  // Orientation 2 and the device's own orientation are not supported.
  EXPECT_FALSE(services.SetOrientation(2));
  EXPECT_FALSE(services.RestoreDefaultOrientation());
  EXPECT_FALSE(services.RotateNext());
  EXPECT_FALSE(services.RotatePrev());
  EXPECT_FALSE(services.RotateHalf());
  EXPECT_TRUE(Posted().empty());
  EXPECT_FALSE(core.IsOrientationSet());
  EXPECT_EQ(services.GetOrientation(), 1);

  // Setting orientation 1 while already at 1 still succeeds and posts display, layout and repaint
  // events, in that order.
  EXPECT_TRUE(services.SetOrientation(1));
  EXPECT_TRUE(core.IsOrientationSet());
  EXPECT_EQ(services.GetOrientation(), 1);
  EXPECT_EQ(Posted(), (std::vector<u32>{EventId_DisplayChanged, EventId_LayoutChanged, EventId_Repaint}));

  const struct {
    i32 o;
    bool supported;
  } table[] = {{-1, false}, {0, false}, {1, true}, {2, false}, {3, false}, {4, false}, {5, false}, {99, false}};
  // Values outside 1..4 answer with the same entry as 0, which is off in the built-in table;
  // TableEntriesAnswerTheirQuestions turns that entry on and 5 and -3 become true.
  for (const auto& row : table) EXPECT_EQ(services.IsOrientationSupported(row.o), row.supported) << row.o;
  EXPECT_FALSE(services.CanRotateNext());
  EXPECT_FALSE(services.CanRotatePrev());
  EXPECT_FALSE(services.CanRotateHalf());
  EXPECT_FALSE(services.CanRestoreDefaultOrientation());
  EXPECT_FALSE(services.CanChangeOrientation());
  // None of these queries raise an assertion.
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(Core, QuarterAndHalfTurns) {
  // Next steps 1→2→3→4→1, previous walks the other way, and half moves two steps, e.g. 3 gives 1
  // and 4 gives 2.
  const struct { i32 o, next, prev, half; } turns[] = {{1, 2, 4, 3}, {2, 3, 1, 4}, {3, 4, 2, 1}, {4, 1, 3, 2}};
  for (const auto& t : turns) {
    EXPECT_EQ(CCore::NextOrientation(t.o), t.next) << t.o;
    EXPECT_EQ(CCore::PrevOrientation(t.o), t.prev) << t.o;
    EXPECT_EQ(CCore::HalfOrientation(t.o), t.half) << t.o;
  }
  EXPECT_EQ(AssertGetCount(), 0u);

  // Outside 1..4: an assertion, and the value comes back unchanged.
  for (i32 o : {0, 5, -1, 0x7FFFFFFF, static_cast<i32>(0x80000000u)}) {
    AssertReset();
    EXPECT_EQ(CCore::NextOrientation(o), o);
    EXPECT_EQ(CCore::PrevOrientation(o), o);
    EXPECT_EQ(CCore::HalfOrientation(o), o);
    EXPECT_EQ(AssertGetCount(), 3u);
    EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  }
}

// Device services of this platform with a different orientation table.
class TableCore : public CCore_Win32 {
 public:
  TableCore(const OSVERSIONINFOW* v, std::initializer_list<u8> table) : CCore_Win32(v) {
    u32 i = 0;
    // Copies the list into the inherited table starting at index 0; the list must not be longer
    // than that table.
    for (u8 b : table) m_orientationTable[i++] = b;
  }
};

TEST_F(Core, RotationWithEveryOrientationSupported) {
  CApplet_WinMobile applet(GetModuleHandleW(nullptr));
  // Every entry on: 1 next gives 2, half gives 4, previous gives 3, and each of the three changes
  // posts three events, 3 × 3 = 9.
  TableCore core(&m_version, {1, 1, 1, 1, 1, 1});
  EXPECT_TRUE(core.CanChangeOrientation());
  EXPECT_TRUE(core.CanRotateNext());
  EXPECT_TRUE(core.RotateNext());
  EXPECT_EQ(core.GetOrientation(), 2);
  EXPECT_TRUE(core.RotateHalf());
  EXPECT_EQ(core.GetOrientation(), 4);
  EXPECT_TRUE(core.RotatePrev());
  EXPECT_EQ(core.GetOrientation(), 3);
  EXPECT_EQ(Posted().size(), 9u);

  // The device's own orientation is stored as 0; turning from it is the
  // assertion of the turn, which leaves 0.
  EXPECT_TRUE(core.CanRestoreDefaultOrientation());
  EXPECT_TRUE(core.RestoreDefaultOrientation());
  EXPECT_EQ(core.GetOrientation(), 0);
  AssertReset();
  // Asking about a turn from 0 runs the turn on 0, which asserts once and returns 0; 0 then
  // answers with the restore entry, which is on.
  EXPECT_TRUE(core.CanRotateNext());  // IsOrientationSupported(0): the restore entry
  EXPECT_EQ(AssertGetCount(), 1u);
  // 7 is answered by the same entry as 0, so the call succeeds while the stored orientation stays
  // 0.
  EXPECT_TRUE(core.SetOrientation(7));
  EXPECT_EQ(core.GetOrientation(), 0);
}

TEST_F(Core, TableEntriesAnswerTheirQuestions) {
  // Restore allowed, only orientation 3, changing not allowed.
  TableCore core(&m_version, {1, 0, 0, 1, 0, 0});
  // The list turns on the entry for 0 and the one for orientation 3; 0, 5 and -3 all answer with
  // the entry for 0.
  EXPECT_TRUE(core.IsOrientationSupported(0));
  EXPECT_TRUE(core.IsOrientationSupported(5));
  EXPECT_TRUE(core.IsOrientationSupported(-3));
  EXPECT_FALSE(core.IsOrientationSupported(1));
  EXPECT_TRUE(core.IsOrientationSupported(3));
  EXPECT_FALSE(core.CanChangeOrientation());
  EXPECT_TRUE(core.CanRestoreDefaultOrientation());
  // From orientation 1 a half turn reaches 3, which is on, while the next turn reaches 2, which is
  // off.
  EXPECT_TRUE(core.CanRotateHalf());  // 1 -> 3
  EXPECT_FALSE(core.CanRotateNext());
  // Whether changing is allowed is not consulted by SetOrientation.
  EXPECT_TRUE(core.SetOrientation(3));
  EXPECT_EQ(core.GetOrientation(), 3);
}

// Each pointer axis is the fixed-point reciprocal of the display axis: 2 gives one half, 3 gives
// 0x5555 (the truncated third), -1 stays -1 and 4 gives a quarter.
TEST_F(Core, SetScaleMakesThePointerScaleTheReciprocal) {
  CCore_Win32 core(&m_version);
  const struct {
    Fixed i, j;
    Fixed pi, pj;
  } cases[] = {
      {CMathFixed_One * 2, CMathFixed_One / 2, CMathFixed_One / 2, CMathFixed_One * 2},
      {CMathFixed_One * 3, CMathFixed_One, 0x5555, CMathFixed_One},
      {-CMathFixed_One, CMathFixed_One * 4, -CMathFixed_One, CMathFixed_One / 4},
  };
  for (const auto& c : cases) {
    core.SetScale(CVector2d(c.i, c.j));
    EXPECT_EQ(core.GetDisplayScale()->m_i, c.i);
    EXPECT_EQ(core.GetDisplayScale()->m_j, c.j);
    EXPECT_EQ(core.GetPointerScale()->m_i, c.pi);
    EXPECT_EQ(core.GetPointerScale()->m_j, c.pj);
  }
  EXPECT_EQ(AssertGetCount(), 0u);

  // A zero factor is refused and changes nothing.
  for (const CVector2d& zero : {CVector2d(0, CMathFixed_One), CVector2d(CMathFixed_One, 0), CVector2d(0, 0)}) {
    AssertReset();
    core.SetScale(zero);
    EXPECT_EQ(AssertGetCount(), 1u);
    EXPECT_EQ(core.GetDisplayScale()->m_i, -CMathFixed_One);
    EXPECT_EQ(core.GetDisplayScale()->m_j, CMathFixed_One * 4);
    EXPECT_EQ(core.GetPointerScale()->m_i, -CMathFixed_One);
    EXPECT_EQ(core.GetPointerScale()->m_j, CMathFixed_One / 4);
  }
}

TEST_F(Core, ExitPostsTheQuitMessage) {
  CCore_Win32 core(&m_version);
  // This first call also clears whatever was already waiting, so the true result below can only
  // come from Exit.
  EXPECT_FALSE(QuitPosted());
  core.Exit();
  EXPECT_TRUE(QuitPosted());
}

// On the default headless host, null and empty links are refused, and a real link fails with last
// error ERROR_NOT_SUPPORTED.
TEST_F(Core, OpenUrlRefusesEmptyLinksAndTheHeadlessHost) {
  CCore_Win32 core(&m_version);
  EXPECT_FALSE(core.OpenUrl(nullptr));
  EXPECT_FALSE(core.OpenUrl(u""));
  EXPECT_FALSE(core.OpenUrl(u"http://example.invalid/"));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // None of them ends the program.
  EXPECT_FALSE(QuitPosted());
}

// The desktop backend (on SDL's dummy video driver, so no display is
// needed), whose shell opens links with an opener program: here a script
// that writes down the link it was given.
class CoreOnTheDesktop : public Core {
 protected:
  // The member sets the driver variable when the fixture is constructed and keeps it for the
  // fixture's lifetime.
  CoreOnTheDesktop() : m_driver("SDL_VIDEODRIVER", "dummy") {}
  void Configure(HostConfig& config) override {
    config.backend = HostBackend::Sdl;
    config.urlOpener = m_dir + "/opener";
    // The script writes its first argument, without a newline, to its own path plus ".url"; the
    // permission line below makes it executable.
    std::ofstream(config.urlOpener) << "#!/bin/sh\nprintf %s \"$1\" > \"$0.url\"\n";
    std::filesystem::permissions(config.urlOpener, std::filesystem::perms::owner_all);
  }
  ScopedEnvVar m_driver;
};

TEST_F(CoreOnTheDesktop, AnOpenedLinkEndsTheProgram) {
  CCore_Win32 core(&m_version);
  EXPECT_TRUE(core.OpenUrl(u"http://example.invalid/songs"));
  EXPECT_TRUE(QuitPosted());
  // The opener runs on its own; it gets the link.
  const std::string want = "http://example.invalid/songs";
  std::string url;
  // The opener runs apart from the test, so the output file is polled up to 2000 times at 1 ms
  // until it holds the whole link.
  for (int i = 0; i < 2000 && url != want; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::ifstream f(m_dir + "/opener.url");
    url.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(url, want);
}

struct LanguageCase {
  const char* name;
  const char* locale;
  const char* language;
};

class CoreLanguage : public Core, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(CoreLanguage, TheUsersLocaleGivesTheLowerCaseLanguageName) {
  // Only LC_ALL is left set, so it alone decides the language; en_US gives enu, de_DE deu, fr_CA
  // frc, and C or no locale fall back to enu.
  ScopedEnvVar all("LC_ALL", GetParam().locale);
  ScopedEnvVar messages("LC_MESSAGES", nullptr);
  ScopedEnvVar lang("LANG", nullptr);
  CCore_Win32 core(&m_version);
  // Starts non-empty to show that GetLanguage replaces the text rather than appending to it.
  CStrChar out("stale");
  EXPECT_TRUE(core.GetLanguage(out));
  EXPECT_STREQ(out.GetBuffer(), GetParam().language);
}

INSTANTIATE_TEST_SUITE_P(Cases, CoreLanguage,
                         ::testing::Values(LanguageCase{"en_US", "en_US.UTF-8", "enu"},
                                           LanguageCase{"de_DE", "de_DE.UTF-8", "deu"},
                                           LanguageCase{"fr_CA", "fr_CA", "frc"}, LanguageCase{"C", "C", "enu"},
                                           LanguageCase{"None", nullptr, "enu"}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Core, TextsAndSoftkeys) {
  CCore_Win32 core(&m_version);
  ICCore& services = core;
  EXPECT_EQ(Narrow(services.GetOSVersion()), "5.1.1700");
  EXPECT_EQ(Narrow(services.GetPlatformName()), "winm");
  EXPECT_EQ(services.GetReservedText().GetLength(), 0);
  // SOFT1 sits at position 3, while SOFT2 and any other code, 0 included, sit at 4.
  EXPECT_EQ(services.GetSoftkeyPosition(KEYCODE_SOFT1), 3);
  EXPECT_EQ(services.GetSoftkeyPosition(KEYCODE_SOFT2), 4);
  EXPECT_EQ(services.GetSoftkeyPosition(0), 4);
  // Through the interface the scale getters return the very same pointers as the class's own.
  EXPECT_EQ(services.GetPointerScale(), core.GetPointerScale());
  EXPECT_EQ(services.GetDisplayScale(), core.GetDisplayScale());

  OSVERSIONINFOW big{};
  big.dwMajorVersion = 0xFFFFFFFFu;
  big.dwMinorVersion = 0;
  big.dwBuildNumber = 4294967295u;
  {
    // A second object does not replace the first.
    AssertReset();
    // Building a second object while one lives asserts once and leaves the first registered; its
    // version still prints each field unsigned, so 0xFFFFFFFF reads 4294967295.
    CCore_Win32 second(&big);
    EXPECT_EQ(AssertGetCount(), 1u);
    EXPECT_EQ(CCore::GetInstance(), &core);
    EXPECT_EQ(Narrow(second.GetOSVersion()), "4294967295.0.4294967295");
  }
  EXPECT_EQ(CCore::GetInstance(), &core);
}

TEST_F(Core, WithoutAVersionRecordTheVersionIsZero) {
  // With no record, every version field reads 0.
  CCore_Win32 core(nullptr);
  EXPECT_EQ(Narrow(core.GetOSVersion()), "0.0.0");
}

TEST_F(Core, TheShellsVersionRecordIsTheHostKernels) {
  // Run fills the applet's record; the device services report it.
  static std::string s_version;
  // A static holds the result because the handlers capture nothing; it is cleared first because a
  // static outlives a single test run.
  s_version.clear();
  m_factory.configure = [](CShellTestApp& app) {
    app.m_onEvent = [](CShellTestApp&, u32 id, u32, u32) {
      if (id == EventId_AppStart) s_version = Narrow(CCore::GetInstance()->GetOSVersion());
    };
  };
  ASSERT_TRUE(HostScriptClose(100));
  EXPECT_EQ(RunProgram(), 0);
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  // The expected text comes from the host's own version call, so the test holds whatever kernel it
  // runs on.
  ASSERT_TRUE(GetVersionExW(&v));
  EXPECT_EQ(s_version, std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion) + "." +
                           std::to_string(v.dwBuildNumber));
}

}  // namespace
