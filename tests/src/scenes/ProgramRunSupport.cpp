/*
 * Runs the whole game program headless in a folder of its own and records what each presented
 * frame showed. The constructor makes the folder with mkdtemp, copies in the archive and every
 * .sng file, and writes properties.dat; Ready() is true only once the demo song's part file is
 * there. Run writes the script, sets the environment the host reads, registers FrameCallback,
 * which hands each frame to Look, and then runs WinMain until the program exits. Look reads the
 * live singletons into a Seen and checks each newly settled title against the frame's edge
 * columns. Free functions parse the WAVE output and scores.dat and read memory use from /proc.
 */
#include "ProgramRunSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "CFont.h"
#include "CGameApp.h"
#include "CGameScene.h"
#include "CPlayerStats.h"
#include "CRootNode.h"
#include "CShellScene.h"
#include "CSongListMgr.h"
#include "CUIWidget.h"
#include "CWidgetScreen.h"
#include "HostScript.h"
#include "HostWaveOut.h"
#include "HostWin32.h"
#include "ScopedEnv.h"
#include "Utf8.h"

namespace programrun {

namespace {

// The value of a variable that is set only when the text is not empty.
const char* Unless(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// Null gives an empty string. The length is counted up to the terminator, the buffer is sized by
// Utf8SizeOfWide plus one byte, and it is then cut to the byte count Utf8FromWide reports.
std::string Utf8(const char16_t* text) {
  if (text == nullptr) return std::string();
  u32 n = 0;
  while (text[n] != 0) ++n;
  std::string out(Utf8SizeOfWide(text, n) + 1, '\0');
  out.resize(Utf8FromWide(text, n, reinterpret_cast<u8*>(out.data()), static_cast<u32>(out.size())));
  return out;
}

// The screen a frame shows: the current node of the current node ... of
// the root node.
CNode* InnermostNode(CNode* node) {
  // Descends while the node is a state machine that has a current node. A machine without one is
  // returned itself, as is the first node that is not a machine.
  while (CStateMachineNode* machine = dynamic_cast<CStateMachineNode*>(node)) {
    CNode* inner = machine->GetCurrentNode();
    if (inner == nullptr) break;
    node = inner;
  }
  return node;
}

// The title font's colour.
constexpr u32 kTitleTextRgb = 0xFFFFFF;

// Little-endian reads: the bytes 0x34 0x12 give 0x1234, and Le32 joins two such halves, low half
// first.
u32 Le16(const u8* p) { return static_cast<u32>(p[0] | p[1] << 8); }
u32 Le32(const u8* p) { return Le16(p) | Le16(p + 2) << 16; }

// The score store's checksum: CRC-32, polynomial 0x04C11DB7, not reflected.
u32 Crc32(const u8* data, size_t n) {
  // Works most significant bit first. Each byte is xored into the top 8 bits, then eight shifts
  // apply the polynomial whenever the top bit was set. The register starts all ones and is
  // inverted at the end.
  u32 crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<u32>(data[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return ~crc;
}

// Looks for a line that starts with the field name followed directly by a colon; strtoull skips
// the spaces after it. For example, "VmRSS:   1234 kB" gives 1234. The result is 0 when the file
// cannot be read or has no such line.
u64 StatusKiB(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(f, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
      return std::strtoull(line.c_str() + n + 1, nullptr, 10);
    }
  }
  return 0;
}

}  // namespace

ProgramRun::ProgramRun(const std::string& dirPattern) {
  std::string pattern = dirPattern;
  // mkdtemp fills in the XXXXXX in place. When it fails, m_dir stays empty, so the destructor
  // removes nothing. Every early return leaves m_ready false.
  if (mkdtemp(pattern.data()) == nullptr) return;
  m_dir = pattern;
  // The generated archive and the songs' part files.
  const std::filesystem::path content(SV_GAME_CONTENT_DIR);
  std::error_code ec;
  // The error_code overloads report failure through ec instead of throwing, so any failed copy
  // simply stops the setup.
  std::filesystem::copy_file(content / "strumvale5.big", m_dir / "strumvale5.big", ec);
  if (ec) return;
  for (const auto& entry : std::filesystem::directory_iterator(content, ec)) {
    if (entry.path().extension() != ".sng") continue;
    std::filesystem::copy_file(entry.path(), m_dir / entry.path().filename(), ec);
    if (ec) return;
  }
  // No game server: its address is a closed port of this machine.
  WriteFile("properties.dat", "Vex-Server-Address=http://127.0.0.1:1/fe\n");
  // Readiness depends only on the demo song's part file having been copied.
  m_ready = std::filesystem::exists(m_dir / "65g.sng");
}

ProgramRun::~ProgramRun() {
  // An empty path means mkdtemp failed, so there is no folder to remove.
  if (m_dir.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(m_dir, ec);
}

void ProgramRun::WriteFile(const std::string& name, const std::string& text) const {
  std::ofstream f(m_dir / name, std::ios::binary);
  f << text;
}

std::vector<u8> ProgramRun::ReadFile(const std::string& name) const {
  std::ifstream f(m_dir / name, std::ios::binary);
  return std::vector<u8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

int ProgramRun::Run(const std::string& scriptText, const RunOptions& options) {
  // Records from an earlier run are dropped, so Frames and Titles describe this run only. Clearing
  // the title key lets the first titled screen be checked again.
  m_seen.clear();
  m_titles.clear();
  m_lastTitleKey.clear();
  WriteFile("run.script", scriptText);
  const std::string dir = m_dir.string();
  const std::string scriptPath = (m_dir / "run.script").string();
  // The variables must be set before HostConfigFromEnvironment reads them. Unless turns an empty
  // option into nullptr, and the capture folder is given only when capture ticks are.
  ScopedEnv host("STRUMVALE_HOST", "headless");
  ScopedEnv data("STRUMVALE_DATA_DIR", dir.c_str());
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir.c_str());
  ScopedEnv script("STRUMVALE_SCRIPT", scriptPath.c_str());
  ScopedEnv capture("STRUMVALE_CAPTURE_DIR", options.captureTicks.empty() ? nullptr : dir.c_str());
  ScopedEnv ticks("STRUMVALE_CAPTURE_TICKS", Unless(options.captureTicks));
  ScopedEnv screen("STRUMVALE_SCREEN", Unless(options.screen));
  HostConfig config = HostConfigFromEnvironment();
  // This is applied after the environment is read, so the option wins over anything read from it.
  config.startUnixTime = options.startUnixTime;
  m_pixelStats = options.pixelStats;
  m_keepFrames = options.keepFrames;
  // The WAVE path is set before HostInit. An empty wavName gives an empty path.
  HostWaveOutSetWavPath(options.wavName.empty() ? std::string() : (m_dir / options.wavName).string());
  if (!HostInit(config)) return -1;
  // this is passed as the user pointer, which FrameCallback casts back to reach Look.
  HostSetFrameCallback(&ProgramRun::FrameCallback, this);
  WCHAR commandLine[1] = {0};
  const int code = WinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOW);
  HostShutdown();
  HostWaveOutSetWavPath("");  // completes and closes the file
  return code;
}

void ProgramRun::FrameCallback(const HostFrame& frame, void* user) { static_cast<ProgramRun*>(user)->Look(frame); }

void ProgramRun::Look(const HostFrame& frame) {
  // Every link is checked, so a frame shown before the app, root or scene exists records zeros for
  // the missing parts.
  const CGameApp* app = dynamic_cast<CGameApp*>(CApp::GetInstance());
  CRootNode* root = app != nullptr ? app->m_pRootNode : nullptr;
  CNode* scene = root != nullptr ? root->GetCurrentNode() : nullptr;
  const CShellScene* shell = dynamic_cast<CShellScene*>(scene);
  const CGameScene* game = dynamic_cast<CGameScene*>(scene);
  const CSongListMgr* songs = CSongListMgr::GetInstance();
  const CPlayerStats* stats = CPlayerStats::GetInstance();
  Seen s;
  s.index = frame.index;
  s.tick = frame.tick;
  s.time = frame.time;
  s.rootState = root != nullptr ? root->GetCurrentState() : 0;
  s.shellState = shell != nullptr ? shell->GetCurrentState() : 0;
  s.gameState = game != nullptr ? game->GetCurrentState() : 0;
  s.currentSong = songs != nullptr ? songs->GetCurrentSongId() : 0;
  if (stats != nullptr) {
    s.difficulty = stats->m_difficulty;
    s.songReady = stats->m_songReady;
    s.phase = stats->m_phase;
    s.score = stats->m_score;
    s.notesHit = stats->m_notesHit;
    s.notesMissed = stats->m_notesMissed;
    s.badPresses = stats->m_badPresses;
    s.maxStreak = stats->m_maxStreak;
    s.stars = stats->m_stars;
    s.songEndState = stats->m_songEndState;
  }
  if (m_pixelStats) {
    // pixelSum adds every byte. colours samples every fourth pixel in each direction, so a 320 x
    // 240 frame gives 80 x 60 = 4800 samples.
    for (u8 b : frame.pixels) s.pixelSum += b;
    std::set<u32> colours;
    for (u32 y = 0; y < frame.height; y += 4) {
      for (u32 x = 0; x < frame.width; x += 4) colours.insert(HostFrameRgb(frame, x, y));
    }
    s.colours = static_cast<u32>(colours.size());
  }
  // The Seen is built for every frame, and m_onFrame receives it even when keepFrames is off and
  // it is not stored.
  if (m_keepFrames) m_seen.push_back(s);

  // The title of a settled screen: measured by its font against the
  // surface the game draws on, and looked for in the outermost columns of
  // the frame where its rows are.
  CWidgetScreen* screen = dynamic_cast<CWidgetScreen*>(InnermostNode(root));
  CTextWidget* title = screen != nullptr ? screen->GetTitleWidget() : nullptr;
  CFont* font = title != nullptr ? title->GetFont() : nullptr;
  CRect anchor;
  i32 gameWidth = 0, gameHeight = 0;
  CUIWidget::GetTargetSize(&gameWidth, &gameHeight);
  // A title is checked only when it has a font and text, the screen is idle, the arrows anchor
  // resolves and the target width is known. Otherwise the key is cleared, so the same title is
  // checked again once it settles.
  if (font == nullptr || title->GetText() == nullptr || screen->GetTransitionState() != Transition_Idle ||
      !screen->GetMovie()->GetAnchorRect(static_cast<u32>(screen->GetArrowsAnchor()), &anchor) || gameWidth <= 0) {
    m_lastTitleKey.clear();
  } else if (const std::string text = Utf8(title->GetText()); text != m_lastTitleKey) {
    m_lastTitleKey = text;
    TitleCheck check;
    check.tick = frame.tick;
    check.text = text;
    check.measuredWidth = font->MeasureText(title->GetText(), -1, -1, nullptr);
    check.gameWidth = gameWidth;
    // This is the integer ratio of frame width to game width, at least 1. A 480-wide frame of a
    // 240-wide game gives 2, so each game pixel covers 2 frame columns.
    const u32 scale = std::max<u32>(1, frame.width / static_cast<u32>(gameWidth));
    const u32 top = static_cast<u32>(std::max<i32>(0, anchor.y)) * scale;
    // The rows run from the anchor's top to the top plus the font height, in frame pixels, with
    // the top clamped at 0 and the bottom at the frame height.
    const u32 bottom = std::min<u32>(frame.height, static_cast<u32>(std::max<i32>(0, anchor.y + font->GetHeight())) * scale);
    for (u32 y = top; y < bottom; ++y) {
      // Title-coloured pixels in the leftmost or rightmost scale columns mean the text reached the
      // screen's edge, and any one of them makes Fits() false.
      for (u32 i = 0; i < scale; ++i) {
        if (HostFrameRgb(frame, i, y) == kTitleTextRgb) ++check.edgeTextPixels;
        if (HostFrameRgb(frame, frame.width - 1 - i, y) == kTitleTextRgb) ++check.edgeTextPixels;
      }
    }
    m_titles.push_back(check);
  }
  if (m_onFrame) m_onFrame(frame, s);
}

const Seen* ProgramRun::FirstInGameState(u32 state) const {
  for (const Seen& s : m_seen) {
    // Searches in frame order, and so finds nothing unless frames were kept.
    if (s.rootState == RootState_Game && s.gameState == state) return &s;
  }
  return nullptr;
}

bool ReadWave(const std::vector<u8>& b, Wave* wave, std::string* why) {
  *wave = Wave{};
  const auto fail = [why](const char* reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  // Only the plain 44-byte layout is accepted: "RIFF" at 0, "WAVEfmt " at 8 and "data" at 36, with
  // format, channels and bits per sample at 20, 22 and 34.
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0 ||
      std::memcmp(b.data() + 36, "data", 4) != 0) {
    return fail("not a WAVE file");
  }
  if (Le16(&b[20]) != 1 || Le16(&b[22]) != 1 || Le16(&b[34]) != 16) return fail("not 16-bit mono PCM");
  const u32 size = Le32(&b[40]);
  // The data size has to match the rest of the file exactly, so a file with extra chunks is
  // refused.
  if (size != b.size() - 44) return fail("the data size of the header is not the file's");
  wave->rate = Le32(&b[24]);
  if (wave->rate == 0) return fail("no sample rate");
  // Samples are read as little-endian pairs starting at byte 44. A trailing odd byte is not read.
  for (size_t i = 44; i + 1 < b.size(); i += 2) wave->samples.push_back(static_cast<i16>(Le16(&b[i])));
  return true;
}

double Rms(const Wave& wave, u32 startMs, u32 lengthMs) {
  // Milliseconds become sample indices through rate / 1000: at 8000 Hz, 250 ms is sample 2000. The
  // end is clamped to the sample count, and an empty range gives 0.
  const size_t from = static_cast<size_t>(startMs) * wave.rate / 1000;
  const size_t to = std::min(wave.samples.size(), static_cast<size_t>(startMs + lengthMs) * wave.rate / 1000);
  if (to <= from) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(wave.samples[i]) * wave.samples[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

const SongScore* ScoresFile::Find(u32 songId) const {
  for (const SongScore& s : songs) {
    if (s.songId == songId) return &s;
  }
  return nullptr;
}

bool ReadScores(const std::vector<u8>& b, ScoresFile* scores, std::string* why) {
  *scores = ScoresFile{};
  const auto fail = [why](const char* reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  constexpr size_t kRecord = 80;
  // The tail is 16 header bytes, 128 slots of 8 bytes and the 4-byte checksum. The smallest file,
  // with an empty name and no records, is 4 + 2 + 2 + 1044 = 1052 bytes.
  constexpr size_t kTail = 16 + 128 * 8 + 4;
  if (b.size() < 4 + 2 + 2 + kTail) return fail("too short for scores.dat");
  // The checksum covers every byte except the last four, which hold it little-endian.
  if (Crc32(b.data(), b.size() - 4) != Le32(&b[b.size() - 4])) return fail("the checksum does not match");
  size_t at = 0;
  scores->userId = Le32(&b[at]);
  const u32 nameLength = Le16(&b[at + 4]);
  at += 6;
  // The bound also covers the 2-byte record count that follows the name.
  if (at + 2 * nameLength + 2 > b.size()) return fail("the name runs past the end");
  for (u32 i = 0; i < nameLength; ++i) scores->name.push_back(static_cast<char16_t>(Le16(&b[at + 2 * i])));
  at += 2 * nameLength;
  const u32 count = Le16(&b[at]);
  at += 2;
  // The size has to match exactly, so any trailing byte is refused as well.
  if (b.size() != at + kRecord * count + kTail) return fail("the size does not match the record count");
  for (u32 r = 0; r < count; ++r, at += kRecord) {
    SongScore s;
    s.songId = Le32(&b[at]);
    // Each record holds the id at 0, nine best scores at 4..39, nine star counts at 40..75,
    // unlocked at 76 and plays at 78; byte 77 is not read.
    for (u32 i = 0; i < 9; ++i) {
      s.best[i] = static_cast<i32>(Le32(&b[at + 4 + 4 * i]));
      s.stars[i] = Le32(&b[at + 40 + 4 * i]);
    }
    s.unlocked = b[at + 76];
    s.plays = static_cast<u16>(Le16(&b[at + 78]));
    scores->songs.push_back(s);
  }
  scores->unlockedAppearance = Le32(&b[at]);
  scores->achievements = Le32(&b[at + 4]);
  // Only the first 8 of the tail's 16 header bytes are read.
  at += 16;
  for (u32 i = 0; i < 128; ++i, at += 8) {
    const u32 key = Le32(&b[at]);
    const u32 value = Le32(&b[at + 4]);
    // A slot whose key and value are both zero is left out, so songRecords lists only filled
    // slots, in slot order.
    if (key != 0 || value != 0) scores->songRecords.push_back({key, value});
  }
  return true;
}

u64 ResidentKiB() { return StatusKiB("VmRSS"); }
u64 PeakResidentKiB() { return StatusKiB("VmHWM"); }

}  // namespace programrun
