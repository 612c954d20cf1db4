// The song's data for play: the tracks and note tracks of a song whose part
// files the catalogue has loaded.
#include <gtest/gtest.h>

#include "CGameplay.h"
#include "CPlayerStats.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "Debug.h"
#include "GameplayTestSupport.h"
#include "SongTestSupport.h"

namespace {

using gameplaytest::ChartPlan;
using songtest::Bytes;

// A notes package (big-endian): counts 3 and 3, the ten sizes, the tracks.
Bytes Package(const std::vector<Bytes>& tracks) {
  // The two count bytes are followed by every track's size, then the track bytes in the same
  // order.
  Bytes p{3, 3};
  for (const Bytes& t : tracks) songtest::Put32(&p, static_cast<u32>(t.size()), true);
  for (const Bytes& t : tracks) p.insert(p.end(), t.begin(), t.end());
  return p;
}

class SongDataTest : public songtest::SongFolderTest {
 protected:
  // Null when no resource of that name exists or the lookup gives none; otherwise the resource's
  // object, cast to CMedia.
  CMedia* Track(const char* name) {
    CResource* resource = nullptr;
    if (!CApp::GetResourceManager()->FindResourceByName(name, &resource) || resource == nullptr) return nullptr;
    return static_cast<CMedia*>(resource->GetObject());
  }
};

// songType picks the catalogue and mediaMode is what LoadSongData should return. The instrument
// and difficulty choose the notes track, and audioFiles are written as the song's audio parts.
struct MediaCase {
  int songType;
  u32 mediaMode;
  i32 instrument, difficulty;
  std::vector<const char*> audioFiles;
};

class SongDataByMediaTest : public SongDataTest, public testing::WithParamInterface<MediaCase> {};

TEST_P(SongDataByMediaTest, ALoadedSongGivesItsTracksAndChart) {
  const MediaCase& c = GetParam();
  ASSERT_TRUE(StartSongArchive({}));
  CSongListMgr* list = Catalogue(c.songType);
  LoadSongs(list, {songtest::Song(101, "song")});
  ChartPlan plan;
  plan.Phrase(48, 48).Note(48, 1).Note(96, 2, 240);
  // Every other track is a single 0xEE byte. Only track 1 + 3 x instrument + difficulty holds
  // notes: track 6 for the first case, track 2 for the second.
  std::vector<Bytes> tracks(NUM_NOTESTRACKS, Bytes{0xEE});
  tracks[0] = plan.Header();
  tracks[1 + 3 * c.instrument + c.difficulty] = plan.Notes();
  WriteFile("65g.sng", Package(tracks));
  for (const char* name : c.audioFiles) WriteFile(name, songtest::Negated(songtest::Pattern(64)));
  CSong* song = list->FindSong(101);
  song->RefreshPresentParts();
  ASSERT_TRUE(song->RequestMedia(c.instrument, c.difficulty));
  auto loaded = [&] { return song->GetMedia() != nullptr && song->GetMedia()->state == SONGMEDIA_STATE_LOADED; };
  // At most ten loading steps, and each step must succeed.
  for (int step = 0; step < 10 && !loaded(); ++step) ASSERT_TRUE(list->StepSongLoading(nullptr));
  ASSERT_TRUE(loaded());

  CGameplay game(*CPlayerStats::GetInstance());
  EXPECT_EQ(game.LoadSongData(), c.mediaMode);
  EXPECT_EQ(game.m_pSong, song);
  ASSERT_NE(game.m_mainTrack, nullptr);
  EXPECT_EQ(game.m_mainTrack, Track("mainTrack"));
  EXPECT_EQ(game.m_instrumentTrack, c.mediaMode == 2 ? Track("instrumentTrack") : nullptr);
  ASSERT_TRUE(game.ParseChart());
  EXPECT_EQ(game.m_chart.At(1, 48), NoteByte_Head | NoteByte_PhraseLast);
  EXPECT_EQ(game.m_chart.At(2, 96), NoteByte_Head | NoteByte_Sustain);
  // Two notes at 50 each plus 125 for the 240-long sustained one. They lie at ticks 48 and 96, so
  // there are two rows.
  EXPECT_EQ(CPlayerStats::GetInstance()->m_baseScore, 50u + 50u + 125u);
  EXPECT_EQ(CPlayerStats::GetInstance()->m_rowCount, 2u);
}

INSTANTIATE_TEST_SUITE_P(
    MediaModes, SongDataByMediaTest,
    testing::Values(MediaCase{5, 2, 1, 2, {"65j.sng", "65k.sng"}},  // main and instrument track of instrument 1
                    MediaCase{0, 1, 0, 1, {"65h.sng"}}));           // one audio part, no instrument track

// With no media requested, LoadSongData still returns 2 for song type 5. It raises exactly one
// assertion, "FALSE", takes no main track, and ParseChart then fails. The final reset clears that
// expected assertion.
TEST_F(SongDataTest, WithoutALoadedSongNothingIsTaken) {
  CSongListMgr* list = Catalogue(5);
  LoadSongs(list, {songtest::Song(101, "song")});
  CGameplay game(*CPlayerStats::GetInstance());
  AssertReset();
  EXPECT_EQ(game.LoadSongData(), 2u);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  EXPECT_EQ(game.m_mainTrack, nullptr);
  EXPECT_FALSE(game.ParseChart());
  AssertReset();
}

}  // namespace
