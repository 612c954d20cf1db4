// Fuzz target of the chart parser and of the play logic over what it parses.
//
// Input: a u16 little-endian length h, then h bytes of the header track
// (fewer when the input ends first), then the note track. A chart that
// parses is armed and played: the clock runs on frames of 20..147 ms while
// the lanes are pressed and held in a pattern taken from the input, with
// autoplay and star power asked for on the way, until the song ends or 400
// frames have passed. The last byte picks the part played (four lanes for
// parts 1 and 2).
#include <cstddef>
#include <cstdint>

#include "CGameConfig.h"
#include "CGameplay.h"
#include "CPlayerStats.h"
#include "TestApp.h"

namespace {

// Charts longer than this are parsed but not played, to keep one input quick.
constexpr i32 kMaxPlayTicks = 1000 * kTicksPerBeat;
constexpr u32 kFrames = 400;

// The application with its singleton table, the configuration (for the
// cheat switches) and the player statistics, kept for the whole run.
struct World {
  World() {
    if (app.Init() == 0) stats = CPlayerStats::GetInstance();
  }
  CTestApp app;
  CGameConfig config;
  CPlayerStats* stats = nullptr;
};

void Play(CGameplay& game, CGameConfig& config, const uint8_t* data, size_t size) {
  u32 state = SongEnd_Playing;
  for (u32 frame = 0; frame < kFrames && state == SongEnd_Playing; ++frame) {
    const u8 b = data[frame % size];
    for (u32 lane = 0; lane < 3; ++lane) game.SetKeypadKey(lane + 1, (b >> lane & 1) != 0);
    game.SetKeypadKey(7, (b & 8) != 0);
    config.m_cheats[Cheat_Autoplay] = (b & 0x30) == 0x30 ? 1 : 0;
    if (b & 0x80) game.ActivateStarPower();
    game.LatchTouch();
    game.RunPlayStep(20 + (b & 0x7F));
    state = game.CheckSongEnd((b & 0x7F) == 0x7F);
  }
  config.m_cheats[Cheat_Autoplay] = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World();
  if (size < 2 || world->stats == nullptr) return 0;
  const size_t body = size - 2;
  size_t headerSize = static_cast<size_t>(data[0] | data[1] << 8);
  if (headerSize > body) headerSize = body;
  CGameplay game(*world->stats);
  game.SetChartBlobs(data + 2, static_cast<u32>(headerSize), data + 2 + headerSize,
                     static_cast<u32>(body - headerSize));
  if (!game.ParseChart()) return 0;
  game.ArmNoteGrid();
  world->stats->m_instrument = data[size - 1] % 3;
  game.ResetPlayState();
  if (game.m_chart.m_gridTicks <= kMaxPlayTicks) Play(game, world->config, data, size);
  return 0;
}
