// device.conf, softkey.conf and properties.dat read into the configuration
// object and the properties table, from files written into a fresh data
// folder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "CAppProperties.h"
#include "CGameConfig.h"
#include "CGraphics_Memory.h"
#include "CPlayerStats.h"
#include "DataTestSupport.h"
#include "Debug.h"
#include "KeyCodes.h"
#include "KeyTranslate.h"

namespace {

using datatest::DataFolderTest;

// Returns the {virtual key, key code} pair of table entry i by dereferencing m_keyTable[i], so
// callers first assert that m_numKeyCodes covers i.
std::pair<u16, u16> Entry(const CGameConfig& c, u32 i) {
  return {c.m_keyTable[i]->virtualKey, c.m_keyTable[i]->keyCode};
}

// A key table entry {virtual key, key code}.
std::pair<u16, u16> P(u16 virtualKey, u16 keyCode) { return {virtualKey, keyCode}; }

// Builds a std::u16string from the buffer and length of the string, and gives an empty one when
// the buffer is null, so an unset string compares equal to u"".
std::u16string Wide(const CStrWChar& s) {
  return s.GetBuffer() != nullptr ? std::u16string(s.GetBuffer(), static_cast<size_t>(s.GetLength())) : u"";
}

// The fixture owns the CGameConfig under test for the whole test; the exit and single-instance
// tests show that GetInstance returns this object.
class ConfigTest : public DataFolderTest {
 protected:
  CGameConfig m_config;
};

// One device.conf text and a check run on the config and the properties table after reading; an
// empty text means the file is removed instead of written.
struct DeviceConfCase {
  const char* name;
  std::string text;
  std::function<void(const CGameConfig&, const CAppProperties&)> check;
};

// Each case reads a fresh device.conf into the same config, with the fields it checks first set to
// non-default values, and must raise no assertion.
TEST_F(ConfigTest, DeviceConfTable) {
  const DeviceConfCase cases[] = {
      {"keys, switches and properties",
       "NUM_KEY_CODES=4\n"
       "KEYCODE_UP=0x26\n"
       "  KEYCODE_SOFT1 = 0x70 \n"
       "KEYCODE_F18=0x41\n"
       "KEYCODE_5\n"
       "VEX_CONTROL_TEXT=Press|the keys\n"
       "VEX_APP_INTRO_TEXT=Hi\n"
       "VEX_TICK_RATE=30\n"
       "VEX_RESUME_DELAY=250\n"
       "VEX_DISABLE_NUMPAD=1\n"
       "VEX_EXIT_ON_CLAMSHELL=0\n"
       "VEX_ORIENTATION_SUPPORT=LANDSCAPE_ONLY\n"
       "Vex-Softkey-Offset=4\n",
       [](const CGameConfig& c, const CAppProperties& p) {
         // ASSERT rather than EXPECT because the Entry calls below index the table up to entry 3.
         ASSERT_EQ(c.m_numKeyCodes, 4u);
         // Entries follow the order of the key lines after the count line: the name picks the key
         // code, the hex value is the virtual key, and spaces around name and value are trimmed,
         // as the SOFT1 line shows.
         EXPECT_EQ(Entry(c, 0), P(0x26, KEYCODE_UP));
         EXPECT_EQ(Entry(c, 1), P(0x70, KEYCODE_SOFT1));
         // Unknown names give code 0; a line without '=' maps nothing.
         EXPECT_EQ(Entry(c, 2), P(0x41, 0));
         // The "KEYCODE_5" line has no '=' but still takes entry 3, so the four lines fill all
         // four entries.
         EXPECT_EQ(Entry(c, 3), P(0, 0));
         // Each '|' in the control text becomes a newline.
         EXPECT_EQ(Wide(c.m_controlText), u"Press\nthe keys");
         EXPECT_EQ(Wide(c.m_introText), u"Hi");
         EXPECT_EQ(c.m_tickRate, 30);
         EXPECT_EQ(c.m_resumeDelayMs, 250u);
         EXPECT_TRUE(c.m_disableNumpad);
         EXPECT_EQ(c.m_exitOnClamshell, 0);
         EXPECT_EQ(c.m_orientationSupport, OrientationSupport_LandscapeOnly);
         // A line that names no switch lands in the properties table under its own name, here read
         // back as the int 4.
         EXPECT_EQ(p.GetInt("Vex-Softkey-Offset"), 4);
         // The file's own switches never become properties.
         EXPECT_FALSE(p.Has("VEX_TICK_RATE"));
         EXPECT_FALSE(p.Has("NUM_KEY_CODES"));
       }},
      {"an empty line ends the switches",
       "NUM_KEY_CODES=0\nVEX_FORCE_270=1\n\nVEX_ROTATE_DPAD_90=1\nVex-Late=1\n",
       [](const CGameConfig& c, const CAppProperties& p) {
         // A count of 0 leaves the table null and allocates nothing.
         EXPECT_EQ(c.m_keyTable, nullptr);
         // The switch before the empty line is applied; the one after it and the Vex-Late line are
         // both ignored.
         EXPECT_EQ(c.m_force270, 1);
         EXPECT_EQ(c.m_rotateDpad90, 0);
         EXPECT_FALSE(p.Has("Vex-Late"));
       }},
      {"CR LF: a blank line uses up a key entry and does not end the switches",
       "NUM_KEY_CODES=2\r\n\r\nKEYCODE_UP=0x26\r\nVEX_FORCE_270=1\r\n\r\nVEX_ROTATE_DPAD_90=1\r\n",
       [](const CGameConfig& c, const CAppProperties&) {
         // With CR LF the first blank line is taken as key entry 0, giving {0, 0}; the second
         // blank line ("\r\n\r\n") does not stop the switches, so VEX_ROTATE_DPAD_90 still reads
         // as 1.
         ASSERT_EQ(c.m_numKeyCodes, 2u);
         EXPECT_EQ(Entry(c, 0), P(0, 0));
         EXPECT_EQ(Entry(c, 1), P(0x26, KEYCODE_UP));
         EXPECT_EQ(c.m_force270, 1);
         EXPECT_EQ(c.m_rotateDpad90, 1);
       }},
      {"booleans are false only for 0; unknown orientation leaves 0",
       "NUM_KEY_CODES=0\nVEX_DISABLE_VIBRATION=no\nVEX_ORIENTATION_SUPPORT=ANY\nVEX_RESUME_SONG=0\n"
       "VEX_EXIT_ON_CLAMSHELL=\nVEX_DISABLE_VOLUME_CONTROL=1\nVEX_TOGGLE_SOUND_ON_RESUME=yes\n"
       "VEX_DISABLE_MANNERMODEDETECT=1\nVEX_DISABLE_VENUE_ANIMATION=1\n",
       [](const CGameConfig& c, const CAppProperties&) {
         // "no" is not "0", so it counts as true.
         EXPECT_EQ(c.m_disableVibration, 1);
         // The LandscapeOnly value from the first case does not carry over: the unknown value ANY
         // leaves the field at 0, which the check expects to equal OrientationSupport_Any.
         EXPECT_EQ(c.m_orientationSupport, OrientationSupport_Any);
         EXPECT_EQ(c.m_resumeSong, 0);
         // An empty value is not "0" either, so the switch reads as 1.
         EXPECT_EQ(c.m_exitOnClamshell, 1);
         EXPECT_EQ(c.m_disableVolumeControl, 1);
         EXPECT_EQ(c.m_toggleSoundOnResume, 1);
         EXPECT_EQ(c.m_disableMannerModeDetect, 1);
         EXPECT_EQ(c.m_disableVenueAnimation, 1);
       }},
      {"a file ending inside the key lines leaves the other entries empty",
       "NUM_KEY_CODES=3\nKEYCODE_BACK=0x1b\n",
       [](const CGameConfig& c, const CAppProperties&) {
         ASSERT_EQ(c.m_numKeyCodes, 3u);
         // Only the first of the three entries has a line; the file ends and the other two stay
         // {0, 0}.
         EXPECT_EQ(Entry(c, 0), P(0x1B, KEYCODE_BACK));
         EXPECT_EQ(Entry(c, 1), P(0, 0));
         EXPECT_EQ(Entry(c, 2), P(0, 0));
       }},
      {"blank and '=' lines before the count line are skipped",
       "\n=junk\nNUM_KEY_CODES=1\nKEYCODE_HASH=0x77\nVEX_PORTRAIT=1\n",
       [](const CGameConfig& c, const CAppProperties& p) {
         // VEX_PORTRAIT is no switch, so it is stored as the property string "1".
         ASSERT_EQ(c.m_numKeyCodes, 1u);
         EXPECT_EQ(Entry(c, 0), P(0x77, KEYCODE_HASH));
         EXPECT_STREQ(p.GetString("VEX_PORTRAIT"), "1");
       }},
      {"a negative count and resume delay count as 0",
       "NUM_KEY_CODES=-2\nVEX_RESUME_DELAY=-5\nVEX_TICK_RATE=20\n",
       [](const CGameConfig& c, const CAppProperties&) {
         // -2 as a count gives 0 entries and no table, and -5 as a delay gives 0 ms, while the
         // tick rate on the next line is still read.
         EXPECT_EQ(c.m_numKeyCodes, 0u);
         EXPECT_EQ(c.m_keyTable, nullptr);
         EXPECT_EQ(c.m_resumeDelayMs, 0u);
         EXPECT_EQ(c.m_tickRate, 20);
       }},
      {"lines longer than 4096 characters are read whole",
       "NUM_KEY_CODES=0\nVEX_CONTROL_TEXT=" + std::string(10000, 'c') + "\nVex-Long=" + std::string(5000, 'v') +
           "\nVEX_TICK_RATE=30\n",
       [](const CGameConfig& c, const CAppProperties& p) {
         // 10000 and 5000 characters come back whole, so lines are not cut at 4096.
         EXPECT_EQ(Wide(c.m_controlText), std::u16string(10000, u'c'));
         EXPECT_EQ(std::string(p.GetString("Vex-Long")), std::string(5000, 'v'));
         EXPECT_EQ(c.m_tickRate, 30);
       }},
      {"a line beyond 1 MiB keeps its first 1 MiB; the next line is read",
       "NUM_KEY_CODES=0\nVEX_APP_INTRO_TEXT=" + std::string((1u << 20) + 100, 'i') + "\nVEX_TICK_RATE=30\n",
       [](const CGameConfig& c, const CAppProperties&) {
         // The 1 MiB limit covers the whole line: 1048576 bytes minus the 19-byte name
         // "VEX_APP_INTRO_TEXT=" (sizeof counts 20 with the NUL, hence the + 1) leaves 1048557
         // text characters. The last 119 bytes are dropped rather than read as a line of their
         // own, and VEX_TICK_RATE is still read.
         EXPECT_EQ(Wide(c.m_introText), std::u16string((1u << 20) - sizeof "VEX_APP_INTRO_TEXT=" + 1, u'i'));
         EXPECT_EQ(c.m_tickRate, 30);
       }},
      {"missing file: defaults",
       "",
       [](const CGameConfig& c, const CAppProperties& p) {
         EXPECT_EQ(c.m_keyTable, nullptr);
         EXPECT_EQ(c.m_numKeyCodes, 0u);
         // The defaults that a read sets again when there is no file: tick rate 50, exit on
         // clamshell and resume song 1, force 270 and the numpad switch off.
         EXPECT_EQ(c.m_tickRate, 50);
         EXPECT_EQ(c.m_exitOnClamshell, 1);
         EXPECT_EQ(c.m_resumeSong, 1);
         EXPECT_EQ(c.m_force270, 0);
         EXPECT_FALSE(c.m_disableNumpad);
         EXPECT_EQ(c.m_controlText.GetLength(), 0);
         // With no file the properties table is left empty.
         EXPECT_EQ(p.GetCount(), 0);
       }},
  };
  for (const DeviceConfCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Start each case from a fresh table and from non-default values, so the
    // defaults are seen to be set again.
    delete CAppProperties::GetInstance();
    m_config.m_tickRate = 7;
    m_config.m_exitOnClamshell = 0;
    m_config.m_resumeSong = 0;
    m_config.m_force270 = 1;
    m_config.m_disableNumpad = true;
    m_config.m_controlText = u"old";
    // An empty case text stands for a missing file, so any device.conf left by an earlier case is
    // removed.
    if (tc.text.empty()) {
      std::filesystem::remove(m_dir / "device.conf");
    } else {
      WriteFile("device.conf", tc.text);
    }
    m_config.ReadDeviceConf();
    // The properties table exists after a read even when there was no file.
    CAppProperties* props = CAppProperties::GetInstance();
    ASSERT_NE(props, nullptr);
    tc.check(m_config, *props);
    // No case may raise an assertion.
    EXPECT_EQ(AssertGetCount(), 0u);
  }
}

// The first line is taken as the count line whatever its name: a name other than NUM_KEY_CODES
// raises the assertion "0", but its value 1 still becomes the count. The next line is therefore
// the one key entry, and the third line sets the tick rate to 40.
TEST_F(ConfigTest, CountLineWithAnotherKeyAssertsAndStillCounts) {
  WriteFile("device.conf", "VEX_TICK_RATE=1\nKEYCODE_UP=0x26\nVEX_TICK_RATE=40\n");
  m_config.ReadDeviceConf();
  EXPECT_STREQ(AssertGetLastExpression(), "0");
  ASSERT_EQ(m_config.m_numKeyCodes, 1u);
  EXPECT_EQ(Entry(m_config, 0), P(0x26, KEYCODE_UP));
  EXPECT_EQ(m_config.m_tickRate, 40);
}

// TranslateKey reads the table and the numpad switch from the config it is given.
TEST_F(ConfigTest, KeyTableAndNumpadSwitchDriveTheShellsKeyTranslation) {
  WriteFile("device.conf", "NUM_KEY_CODES=2\nKEYCODE_SOFT1=0x41\nKEYCODE_STAR=0x35\nVEX_DISABLE_NUMPAD=1\n");
  m_config.ReadDeviceConf();
  EXPECT_EQ(TranslateKey(0x41, &m_config), KEYCODE_SOFT1);
  // The digit switch wins over the table.
  EXPECT_EQ(TranslateKey('5', &m_config), KEYCODE_NONE);
  // A second read replaces the table.
  WriteFile("device.conf", "NUM_KEY_CODES=1\nKEYCODE_SOFT2=0x42\n");
  m_config.ReadDeviceConf();
  EXPECT_EQ(TranslateKey(0x42, &m_config), KEYCODE_SOFT2);
  // 0x41 is no longer in the table after the second read, and comes back as its own value, the
  // character 'A'.
  EXPECT_EQ(TranslateKey(0x41, &m_config), u16{'A'});
  // The second file lacks VEX_DISABLE_NUMPAD, so the read turns the switch off again and '5' maps
  // to KEYCODE_5.
  EXPECT_EQ(TranslateKey('5', &m_config), KEYCODE_5);
}

// One device.conf and one properties.dat, read in that order, with a check on the config after the
// properties are applied.
struct PrecedenceCase {
  const char* name;
  std::string deviceConf;
  std::string propertiesDat;
  std::function<void(const CGameConfig&)> check;
};

TEST_F(ConfigTest, DeviceConfPropertiesWinOverPropertiesDat) {
  const PrecedenceCase cases[] = {
      {"device.conf's value stands", "NUM_KEY_CODES=0\nVex-Touchscreen=false\n", "Vex-Touchscreen=true\n",
       [](const CGameConfig& c) { EXPECT_FALSE(c.IsTouchscreen()); }},
      {"properties.dat alone", "NUM_KEY_CODES=0\n",
       "# comment\n! comment\nVex-Touchscreen=TRUE\nVex-Chunk-Multiple = 3\nVex-Stream-Buffer-MS: 900\n"
       "Vex-Network-Warning-Enabled=true\nVex-Force-Locale-Chooser=True\n",
       [](const CGameConfig& c) {
         // The '#' and '!' lines are comments, "TRUE" and "True" count as true, spaces around '='
         // are trimmed, and ':' separates like '='.
         EXPECT_TRUE(c.IsTouchscreen());
         EXPECT_EQ(c.GetChunkMultiple(), 3);
         EXPECT_EQ(c.m_streamBufferMs, 900);
         EXPECT_EQ(c.m_networkWarning, 1);
         EXPECT_EQ(c.m_forceLocaleChooser, 1);
       }},
      {"cheats: TRUE enables, 1 does not", "NUM_KEY_CODES=0\nVex-Cheats-Enable=1\n", "Vex-Cheats-Enable=TRUE\n",
       [](const CGameConfig& c) { EXPECT_EQ(c.m_cheats[Cheat_Enabled], 0); }},
      {"cheats from properties.dat", "", "Vex-Cheats-Enable=TRUE\n",
       [](const CGameConfig& c) { EXPECT_EQ(c.m_cheats[Cheat_Enabled], 1); }},
      {"touchscreen forces the single-keypress and chord options on", "", "Vex-Touchscreen=true\n",
       [](const CGameConfig& c) {
         // Touchscreen mode also turns on both input options in the player stats.
         EXPECT_TRUE(c.IsTouchscreen());
         EXPECT_EQ(CPlayerStats::GetInstance()->m_singleKeypress, 1);
         EXPECT_EQ(CPlayerStats::GetInstance()->m_chordFilter, 1);
       }},
      {"Vex-Single-Keypress decides after the touchscreen", "",
       "Vex-Touchscreen=true\nVex-Single-Keypress=false\n",
       [](const CGameConfig& c) {
         // Vex-Single-Keypress=false is applied after the touchscreen and turns both options off
         // again.
         EXPECT_TRUE(c.IsTouchscreen());
         EXPECT_EQ(CPlayerStats::GetInstance()->m_singleKeypress, 0);
         EXPECT_EQ(CPlayerStats::GetInstance()->m_chordFilter, 0);
       }},
      {"options untouched without either", "", "Vex-Other=1\n",
       [](const CGameConfig&) {
         EXPECT_EQ(CPlayerStats::GetInstance()->m_singleKeypress, 0);
         EXPECT_EQ(CPlayerStats::GetInstance()->m_chordFilter, 0);
       }},
      {"queue exit disabled", "", "Vex-Queue-Exit-Disable=true\n",
       [](const CGameConfig& c) { EXPECT_EQ(c.m_queueExit, 0); }},
      {"queue exit kept when false", "", "Vex-Queue-Exit-Disable=false\n",
       [](const CGameConfig& c) { EXPECT_EQ(c.m_queueExit, 1); }},
  };
  for (const PrecedenceCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Each case starts from an empty properties table and resets the config and player-stats
    // fields that ApplyProperties may change.
    delete CAppProperties::GetInstance();
    CGameConfig* config = &m_config;
    config->m_cheats[Cheat_Enabled] = 0;
    config->m_touchscreen = 0;
    config->m_queueExit = 1;
    CPlayerStats::GetInstance()->m_singleKeypress = 0;
    CPlayerStats::GetInstance()->m_chordFilter = 0;
    // The old device.conf is removed so that an empty deviceConf means there is no file.
    std::filesystem::remove(m_dir / "device.conf");
    if (!tc.deviceConf.empty()) WriteFile("device.conf", tc.deviceConf);
    WriteFile("properties.dat", tc.propertiesDat);
    // ReadDeviceConf fills the table first, LoadPropertiesFile adds to it without replacing names
    // already there, and ApplyProperties copies the table into the config.
    config->ReadDeviceConf();
    EXPECT_TRUE(config->LoadPropertiesFile());
    config->ApplyProperties();
    tc.check(*config);
  }
}

TEST_F(ConfigTest, MissingPropertiesFileLoadsNothing) {
  // With no properties.dat the load returns false; applying the empty table leaves exit queueing
  // on and the chunk multiple at 0.
  EXPECT_FALSE(m_config.LoadPropertiesFile());
  m_config.ApplyProperties();
  EXPECT_EQ(CAppProperties::GetInstance()->GetCount(), 0);
  EXPECT_EQ(m_config.m_queueExit, 1);
  EXPECT_EQ(m_config.GetChunkMultiple(), 0);
}

struct SoftkeyCase {
  const char* name;
  std::string text;
  // The expected positions, indexed by the SoftkeyX values.
  i32 expected[SoftkeyX_Count];
};

// The last line needs no line end, and a name over 31 bytes is skipped even when it ends in a
// known name.
TEST_F(ConfigTest, SoftkeyConfTable) {
  const SoftkeyCase cases[] = {
      {"LF", "LSK_PORTRAIT_X=5\nRSK_PORTRAIT_X=7\nLSK_LANDSCAPE_X=9\nRSK_LANDSCAPE_X=-3\n", {5, 7, 9, -3}},
      {"CR LF", "LSK_PORTRAIT_X=5\r\nRSK_PORTRAIT_X=7\r\nLSK_LANDSCAPE_X=9\r\nRSK_LANDSCAPE_X=-3\r\n", {5, 7, 9, -3}},
      {"CR alone", "LSK_PORTRAIT_X=5\rRSK_PORTRAIT_X=7\rLSK_LANDSCAPE_X=9\rRSK_LANDSCAPE_X=-3", {5, 7, 9, -3}},
      {"other names, lines without '=' and over-long names are skipped",
       "FOO=1\nNOEQUALS\nLSK_PORTRAIT_X=12\nTHIS_NAME_IS_LONGER_THAN_31_BYTES_LSK_PORTRAIT_X=4\nRSK_LANDSCAPE_X=8",
       {12, kSoftkeyXUnset, kSoftkeyXUnset, 8}},
      {"missing file", "", {kSoftkeyXUnset, kSoftkeyXUnset, kSoftkeyXUnset, kSoftkeyXUnset}},
  };
  for (const SoftkeyCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Every entry is reset to unset, so a position the file does not give shows as kSoftkeyXUnset.
    for (i32& x : m_config.m_softkeyX) x = kSoftkeyXUnset;
    std::filesystem::remove(m_dir / "softkey.conf");
    if (!tc.text.empty()) WriteFile("softkey.conf", tc.text);
    m_config.ReadSoftkeyConf();
    for (u32 i = 0; i < SoftkeyX_Count; ++i) EXPECT_EQ(m_config.m_softkeyX[i], tc.expected[i]) << i;
  }
}

struct SoftkeyXCase {
  u32 width;
  u32 height;
  i32 left;
  i32 right;
};

// GetSoftkeyX(true) gives the left softkey position and GetSoftkeyX(false) the right one, chosen
// by the screen shape: landscape only when width is greater than height.
TEST_F(ConfigTest, SoftkeyXFollowsTheScreensOrientation) {
  m_config.m_softkeyX[SoftkeyX_LeftPortrait] = 3;
  m_config.m_softkeyX[SoftkeyX_RightPortrait] = 4;
  m_config.m_softkeyX[SoftkeyX_LeftLandscape] = 13;
  m_config.m_softkeyX[SoftkeyX_RightLandscape] = kSoftkeyXUnset;
  // No graphics: a 0 x 0 screen counts as portrait.
  EXPECT_EQ(m_config.GetSoftkeyX(true), 3);
  const SoftkeyXCase cases[] = {
      {240, 320, 3, 4},   // portrait
      {200, 200, 3, 4},   // square: portrait
      {320, 240, 13, 0},  // landscape; the unset right position gives 0
  };
  for (const SoftkeyXCase& tc : cases) {
    SCOPED_TRACE(testing::Message() << tc.width << "x" << tc.height);
    // Creating and initialising a memory graphics object is what lets GetSoftkeyX see the screen
    // size; it is shut down before it is deleted.
    CGraphics_Memory* graphics = new CGraphics_Memory(tc.width, tc.height);
    ASSERT_TRUE(graphics->Init(nullptr));
    EXPECT_EQ(m_config.GetSoftkeyX(true), tc.left);
    EXPECT_EQ(m_config.GetSoftkeyX(false), tc.right);
    graphics->Shutdown();
    delete graphics;
  }
}

TEST_F(ConfigTest, ExitIsQueuedOnceOrPerformedAtOnce) {
  // The test core counts the exits it is asked to perform.
  datatest::CTestCore core;
  EXPECT_EQ(CGameConfig::GetInstance(), &m_config);
  // With m_queueExit at 1 a request only sets m_exitPending, so two requests leave it at 1 and
  // perform no exit.
  m_config.RequestExit();
  m_config.RequestExit();
  EXPECT_EQ(m_config.m_exitPending, 1);
  EXPECT_EQ(core.m_exits, 0);
  // The pending flag is cleared so the immediate path can be seen not to set it.
  m_config.m_exitPending = 0;
  m_config.m_queueExit = 0;
  m_config.RequestExit();
  EXPECT_EQ(core.m_exits, 1);
  EXPECT_EQ(m_config.m_exitPending, 0);
}

TEST_F(ConfigTest, OneInstanceAtATime) {
  {
    // A second config raises the assertion "s_pInstance == NULL" and does not take over the
    // instance; its destruction leaves the fixture's config registered.
    CGameConfig second;
    EXPECT_STREQ(AssertGetLastExpression(), "s_pInstance == NULL");
    EXPECT_EQ(CGameConfig::GetInstance(), &m_config);
  }
  EXPECT_EQ(CGameConfig::GetInstance(), &m_config);
  // The assertion here was expected, so the record is cleared.
  AssertReset();
}

}  // namespace
