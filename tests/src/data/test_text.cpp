// Text operations (string resources from an archive built at test time,
// part insertion, numbers, instruction and About texts), screen geometry and
// the data files that end in a CRC-32.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAppProperties.h"
#include "CCrc32.h"
#include "CGameConfig.h"
#include "CGraphics_Memory.h"
#include "CResourceManager.h"
#include "CheckedDataFile.h"
#include "DataTestSupport.h"
#include "Debug.h"
#include "FileUtil.h"
#include "GameText.h"
#include "ResourceIds.h"
#include "ScreenGeometry.h"

namespace {

using datatest::DataFolderTest;

// Converts a CStrWChar to a std::u16string; a null buffer gives an empty string, so an empty
// result compares equal to u"".
std::u16string W(const CStrWChar& s) {
  return s.GetBuffer() != nullptr ? std::u16string(s.GetBuffer(), static_cast<size_t>(s.GetLength())) : u"";
}

// Builds the full string id from a key, e.g. Text(0x109) gives 0x21FF0109, the form the
// instruction cases spell out in full.
constexpr u32 Text(u32 key) { return 0x21FF0000 | key; }

class TextTest : public DataFolderTest {
 protected:
  // One config per test; the instruction cases set its touchscreen flag and control text before
  // each call.
  CGameConfig m_config;
};

// The archive holds two strings and one binary resource. Appending keeps the text already held,
// while ids without text (the binary 0x20, the absent 0x1FF) leave it unchanged.
TEST_F(TextTest, StringResourcesAreAppendedAndReleased) {
  bigpack::Archive archive = datatest::TextArchive({{0x109, "Hello"}, {0x10A, "W\xC3\xB6rld"}});
  bigpack::Resource binary;
  binary.id = 0x20;
  binary.attribute = ClassId_CBinary;
  binary.data = {'b', 'i', 'n'};
  archive.resources.push_back(binary);
  ASSERT_TRUE(StartArchive(archive));

  CStrWChar out(u"old ");
  AppendStringResource(out, Text(0x109));
  EXPECT_EQ(W(out), u"old Hello");
  AppendStringResource(out, Text(0x10A));
  EXPECT_EQ(W(out), u"old HelloW\u00F6rld");
  // A binary resource holds no text; a missing one appends nothing.
  AppendStringResource(out, 0x20);
  EXPECT_EQ(W(out), u"old HelloW\u00F6rld");
  // The assert count is cleared after the fetches of the binary and the missing id, so no case
  // carries its count into the next.
  AssertReset();
  AppendStringResource(out, Text(0x1FF));
  EXPECT_EQ(W(out), u"old HelloW\u00F6rld");
  AssertReset();
  // Unlike the append, loading replaces the contents: "old HelloWörld" becomes "Hello", and a
  // missing id leaves the string empty.
  LoadStringResource(out, Text(0x109));
  EXPECT_EQ(W(out), u"Hello");
  LoadStringResource(out, Text(0x1FF));
  EXPECT_EQ(out.GetLength(), 0);
  AssertReset();
  // Every fetch was released again.
  EXPECT_EQ(m_manager->GetResourceCount(), 0u);
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 0u);
}

// One formatting case: a format string, the parts handed in for its %s markers, and the expected
// output.
struct FormatCase {
  const char16_t* format;
  std::vector<const char16_t*> parts;
  std::u16string expected;
};

// Only %s takes a part, in order. A %s without a part yields nothing, %% yields one %, other
// specifiers and a lone trailing % stay literal, and a null part inserts nothing. The "stale"
// start shows the output is replaced.
TEST_F(TextTest, FormatTextInsertsOnlyTheGivenParts) {
  const FormatCase cases[] = {
      {u"Hit %s, then %s.", {u"A", u"B"}, u"Hit A, then B."},
      {u"%s%s%s", {u"one"}, u"one"},
      {u"100%% done %d %x %n", {u"x"}, u"100% done %d %x %n"},
      {u"trailing %", {}, u"trailing %"},
      {u"[%s]", {nullptr}, u"[]"},
      {u"", {u"unused"}, u""},
  };
  for (const FormatCase& tc : cases) {
    CStrWChar out(u"stale");
    // For the case with no parts, data() may be null; the count of 0 keeps it from being read.
    FormatText(out, tc.format, tc.parts.data(), static_cast<u32>(tc.parts.size()));
    // The trace message narrows the format by truncating each char16_t to char, which is enough
    // for these ASCII formats.
    EXPECT_EQ(W(out), tc.expected) << std::string(tc.format, tc.format + std::char_traits<char16_t>::length(tc.format));
  }
  // The result is cut at 1999 characters.
  const std::u16string longPart(3000, u'x');
  const char16_t* parts[] = {longPart.c_str()};
  CStrWChar out;
  FormatText(out, u"<%s>", parts, 1);
  // "<" plus 3000 x's plus ">" is 3002 characters, cut to the limit: the opening bracket survives
  // and the closing one is lost.
  EXPECT_EQ(out.GetLength(), kMaxFormattedChars);
  EXPECT_EQ(out.GetBuffer()[0], u'<');
}

struct NumberCase {
  u32 value;
  u32 base;
  std::u16string expected;
};

// Digits come out lowercase with no prefix or padding. Base 0x110 keeps only its low 8 bits, 0x10,
// so 0x2A prints as "2a".
TEST_F(TextTest, FormatNumberTable) {
  const NumberCase cases[] = {
      {255, 16, u"ff"},
      {0, 10, u"0"},
      {0xDEADBEEF, 16, u"deadbeef"},
      {0xFFFFFFFF, 2, std::u16string(32, u'1')},
      {35, 36, u"z"},
      {4294967295u, 10, u"4294967295"},
      {0x2A, 0x110, u"2a"},  // the low 8 bits of the base count
  };
  for (const NumberCase& tc : cases) {
    CStrWChar out;
    FormatNumber(out, tc.value, tc.base);
    EXPECT_EQ(W(out), tc.expected) << tc.value << " base " << tc.base;
  }
  EXPECT_EQ(AssertGetCount(), 0u);
  // Bases 0 and 1, 37, and 0x100 (whose low 8 bits are 0) each empty the output and add one
  // assert, four in all.
  for (u32 base : {0u, 1u, 37u, 0x100u}) {
    CStrWChar out(u"stale");
    FormatNumber(out, 12, base);
    EXPECT_EQ(out.GetLength(), 0) << base;
  }
  EXPECT_EQ(AssertGetCount(), 4u);
}

// One instruction case: the id asked for, the touchscreen flag, the app properties to add, and an
// optional control text written with '|' for each line break.
struct InstructionCase {
  const char* name;
  u32 id;
  bool touch;
  std::vector<std::pair<const char*, const char*>> properties;
  const char* controlText;
  std::u16string expected;
};

// Instruction texts pick touch or key variants of their parts, take parts from properties when
// present, and let the softkey properties choose the pause text. A configured control text
// replaces the controls text whole; other ids return their string unformatted.
TEST_F(TextTest, InstructionTextsTable) {
  ASSERT_TRUE(StartArchive(datatest::TextArchive({
      {0x116, "Controls: %s / %s / %s / %s"},
      {0x121, "notes"}, {0x122, "bar"}, {0x123, "star"}, {0x124, "pause"}, {0x125, "pause-rev"},
      {0x126, "pause-nosk"}, {0x127, "t-notes"}, {0x128, "t-bar"}, {0x129, "t-star"}, {0x12A, "t-pause"},
      {0x15C, "press"}, {0x15D, "t-press"}, {0x1AD, "star-hud"}, {0x1AE, "t-star-hud"},
      {0x1FB, "Hint <%s>"}, {0x1FC, "Bar hint <%s>"}, {0x20B, "Sustain <%s>"}, {0x1FD, "Plain %s"},
      {0x20F, "sustain"}, {0x210, "lanes"}, {0x211, "the bar"}, {0x212, "t-sustain"}, {0x213, "t-lanes"},
      {0x214, "t-the bar"},
  })));
  const InstructionCase cases[] = {
      {"notes part", 0x21FF01FB, false, {}, nullptr, u"Hint <lanes>"},
      {"notes part, touch", 0x21FF01FB, true, {}, nullptr, u"Hint <t-lanes>"},
      {"notes part from the property", 0x21FF01FB, true, {{"Vex-Text-Notes", "keys"}}, nullptr, u"Hint <keys>"},
      {"bar part", 0x21FF01FC, false, {}, nullptr, u"Bar hint <the bar>"},
      {"sustain part, touch", 0x21FF020B, true, {}, nullptr, u"Sustain <t-sustain>"},
      {"star read-out", 0x21FF01AD, false, {}, nullptr, u"star-hud"},
      {"star read-out, touch", 0x21FF01AD, true, {}, nullptr, u"t-star-hud"},
      {"star read-out property", 0x21FF01AD, true, {{"Vex-Text-Hud-Star", "S!"}}, nullptr, u"S!"},
      {"press key, touch", 0x21FF015C, true, {}, nullptr, u"t-press"},
      {"press key property", 0x21FF015C, false, {{"Vex-Text-Press-Key", "Go"}}, nullptr, u"Go"},
      {"controls", 0x21FF0116, false, {}, nullptr, u"Controls: notes / bar / star / pause"},
      {"controls, touch", 0x21FF0116, true, {{"Vex-Softkey-Disable", "true"}}, nullptr,
       u"Controls: t-notes / t-bar / t-star / t-pause"},
      {"controls, softkeys disabled", 0x21FF0116, false,
       {{"Vex-Softkey-Disable", "true"}, {"Vex-Softkey-Reverse", "true"}}, nullptr,
       u"Controls: notes / bar / star / pause-nosk"},
      {"controls, softkeys reversed", 0x21FF0116, false, {{"Vex-Softkey-Reverse", "TRUE"}}, nullptr,
       u"Controls: notes / bar / star / pause-rev"},
      {"controls, parts from properties", 0x21FF0116, false,
       {{"Vex-Text-Instructions-Notes", "N"}, {"Vex-Text-Instructions-Bar", "B"},
        {"Vex-Text-Instructions-Star", "S"}, {"Vex-Text-Instructions-Pause", "P"}},
       nullptr, u"Controls: N / B / S / P"},
      {"controls from device.conf", 0x21FF0116, false, {{"Vex-Text-Instructions-Notes", "N"}}, "Own|text",
       u"Own\ntext"},
      {"any other id: the text as it stands", 0x21FF01FD, false, {}, nullptr, u"Plain %s"},
      {"id 0", 0, false, {}, nullptr, u""},
  };
  for (const InstructionCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The properties instance is deleted so that properties added by an earlier case do not carry
    // into this one.
    delete CAppProperties::GetInstance();
    CAppProperties* props = CAppProperties::GetInstance();
    for (const auto& [key, value] : tc.properties) props->Add(key, value);
    m_config.m_touchscreen = tc.touch ? 1 : 0;
    m_config.m_controlText.Clear();
    if (tc.controlText != nullptr) {
      std::string text = tc.controlText;
      // '|' becomes '\n', so "Own|text" matches the expected u"Own\ntext".
      for (char& c : text) c = c == '|' ? '\n' : c;
      m_config.m_controlText = text.c_str();
    }
    CStrWChar out(u"stale");
    // GetInstructionText returns a reference to the string it was given, which the address
    // comparison checks.
    EXPECT_EQ(&m_config.GetInstructionText(out, tc.id), &out);
    EXPECT_EQ(W(out), tc.expected);
  }
  // Every string fetched while building instruction texts has been released again.
  EXPECT_EQ(m_manager->GetResourceCount(), 0u);
}

// The version text is a newline and "v" before the version; the Vex-About-Version property
// overrides the default. The build info text is fixed.
TEST_F(TextTest, AboutTexts) {
  CStrWChar out;
  GetAboutVersionText(out);
  EXPECT_EQ(W(out), u"\nv9.1.0");
  CAppProperties::GetInstance()->Add("Vex-About-Version", "2.0 beta");
  GetAboutVersionText(out);
  EXPECT_EQ(W(out), u"\nv2.0 beta");
  GetBuildInfoText(out);
  EXPECT_EQ(W(out), u"\n\n\n$Name:  $\nNov 13 2009 18:00:14");
}

// With no graphics target the screen reads as zero size; a 240x320 memory target sets it. Clipping
// trims to the screen: {-10,-5,30,40} loses 10 and 5, giving {0,0,20,35}, and {200,300,100,100}
// keeps 240-200 by 320-300, giving width 40 and height 20.
TEST_F(TextTest, ScreenGeometryFollowsTheTarget) {
  CRect r;
  r.Set(5, 5, 5, 5);
  GetScreenRect(&r);
  EXPECT_EQ(r.w, 0);
  EXPECT_EQ(GetScreenWidth(), 0);
  CGraphics_Memory* graphics = new CGraphics_Memory(240, 320);
  ASSERT_TRUE(graphics->Init(nullptr));
  GetScreenRect(&r);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.w, 240);
  EXPECT_EQ(r.h, 320);
  EXPECT_EQ(GetScreenWidth(), 240);
  EXPECT_EQ(GetScreenHeight(), 320);
  struct ClipCase {
    CRect in;
    CRect out;
  };
  const ClipCase clips[] = {
      {{10, 20, 30, 40}, {10, 20, 30, 40}},
      {{-10, -5, 30, 40}, {0, 0, 20, 35}},
      {{200, 300, 100, 100}, {200, 300, 40, 20}},
  };
  for (const ClipCase& c : clips) {
    CRect rect = c.in;
    ClipToScreen(&rect);
    EXPECT_EQ(rect.x, c.out.x);
    EXPECT_EQ(rect.y, c.out.y);
    EXPECT_EQ(rect.w, c.out.w);
    EXPECT_EQ(rect.h, c.out.h);
  }
  // The target is shut down before it is deleted.
  graphics->Shutdown();
  delete graphics;
}

// A payload followed by its CRC-32, little-endian.
std::vector<u8> WithCrc(std::vector<u8> payload, u32 damage = 0) {
  // A nonzero damage value is XORed into the CRC, so the trailer no longer matches; 0x100 flips
  // bit 8.
  const u32 crc = CCrc32::GetInstance()->Compute(payload.data(), static_cast<u32>(payload.size())) ^ damage;
  // The trailer is stored low byte first.
  for (int i = 0; i < 4; ++i) payload.push_back(static_cast<u8>(crc >> (8 * i)));
  return payload;
}

// One checked-file case: the bytes written (none means no file), whether the read succeeds, the
// payload expected, and whether the file is deleted.
struct CheckedCase {
  const char* name;
  std::vector<u8> file;  // empty: no file
  bool ok;
  std::vector<u8> payload;
  bool deleted;
};

// A file needs at least one payload byte ahead of its 4-byte CRC; a 4-byte file fails but is kept.
// Only a CRC mismatch deletes the file.
TEST_F(TextTest, CheckedDataFileTable) {
  const CheckedCase cases[] = {
      {"a 1-byte payload", WithCrc({0x42}), true, {0x42}, false},
      {"a longer payload", WithCrc({1, 2, 3, 4, 5, 6, 7}), true, {1, 2, 3, 4, 5, 6, 7}, false},
      {"4 bytes are too short", {1, 2, 3, 4}, false, {}, false},
      {"a wrong CRC deletes the file", WithCrc({1, 2, 3}, 0x100), false, {}, true},
      {"missing", {}, false, {}, false},
  };
  CStrWChar path;
  MakeWritablePath(path, u"scores.dat");
  for (const CheckedCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::filesystem::remove(m_dir / "scores.dat");
    if (!tc.file.empty()) WriteFile("scores.dat", tc.file);
    // The outputs start non-null and nonzero so a failed read is seen to reset them to nullptr and
    // 0.
    u8* data = reinterpret_cast<u8*>(1);
    u32 size = 99;
    ASSERT_EQ(ReadCheckedDataFile(path.GetBuffer(), &data, &size), tc.ok);
    if (tc.ok) {
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(std::vector<u8>(data, data + size), tc.payload);
    } else {
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(size, 0u);
    }
    delete[] data;
    // The file remains unless none was written or its CRC did not match.
    EXPECT_EQ(FileExists("scores.dat"), !tc.file.empty() && !tc.deleted);
  }
}

}  // namespace
