/*
 * Shows the results after a song. Build reads the player-stats singleton and turns difficulty,
 * part, score, streak, hit rate, stars and progress into text fields, and Paint draws those fields
 * into the rectangles of the layout movie's anchors. Load and Unload own the star icon presenter,
 * whose size is measured once for positioning. The song title is centered when it fits and handed
 * to a marquee otherwise; the marquee advances in Update and is reset on layout changes. A run
 * with m_failed nonzero shows only the progress line; any other run shows the score, streak and
 * hit lines, with the stars beside the score.
 */
#include "CResultsScreen.h"

#include <new>

#include "CFont.h"
#include "CPlayerStats.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "EventIds.h"
#include "GameText.h"
#include "ICStdUtil.h"
#include "SG_Presenter.h"
#include "SceneSupport.h"

namespace {

// The names of the difficulties and the parts.
constexpr u32 kDifficultyTexts[3] = {0x21FF01A6, 0x21FF01A7, 0x21FF01A8};
constexpr u32 kPartTexts[3] = {0x21FF01DB, 0x21FF01DC, 0x21FF01DD};
// Labels and value formats.
constexpr u32 kHitLabel = 0x21FF01DF;
constexpr u32 kScoreLabel = 0x21FF01E0;
constexpr u32 kStreakLabel = 0x21FF01E1;
constexpr u32 kProgressLabel = 0x21FF01E2;
constexpr u32 kHitFormat = 0x21FF01E3;
constexpr u32 kScoreFormat = 0x21FF01E4;
constexpr u32 kStreakFormat = 0x21FF01E5;
constexpr u32 kStarsFormat = 0x21FF01E6;
constexpr u32 kProgressFormat = 0x21FF01E7;

constexpr i32 kValueChars = 64;

// The numbers into the format of a text resource. The format comes from the
// archive: a directive it has no number for is written as it stands.
void FormatValue(CStrWChar& out, u32 formatId, const CPrintArg* args, u32 count) {
  // The result is written through a buffer of kValueChars wide characters, and a missing format
  // resource is formatted as an empty format string.
  CStrWChar format;
  LoadStringResource(format, formatId);
  char16_t buffer[kValueChars];
  ICStdUtil::SNWPrintfArgs(buffer, kValueChars, format.GetBuffer() != nullptr ? format.GetBuffer() : u"", args,
                           count);
  out = buffer;
}

// Indices 0 to 2 load the matching entry; any other index, such as an out-of-range difficulty,
// gives an empty string instead of reading past the three-entry table.
void LoadName(CStrWChar& out, const u32* table, u32 index) {
  if (index < 3) {
    LoadStringResource(out, table[index]);
  } else {
    out = u"";
  }
}

// Signed arguments for %i: counts beyond the signed range show clamped.
i32 AsInt(u64 v) { return v > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<i32>(v); }

// A missing font or text measures as 0 wide, so callers can center or offset without checking for
// null.
i32 TextWidth(const CFont* font, const char16_t* text) {
  return font != nullptr && text != nullptr ? font->MeasureText(text, -1, -1, nullptr) : 0;
}

void DrawAt(const CFont* font, const CStrWChar& text, i32 x, i32 y) {
  if (font != nullptr && text.GetBuffer() != nullptr) font->DrawText(text.GetBuffer(), -1, x, y, -1, -1);
}

// The text at the rectangle's top left, cut to the rectangle.
void DrawIn(const CFont* font, const CStrWChar& text, const CRect& r) {
  if (font != nullptr && text.GetBuffer() != nullptr) font->DrawText(text.GetBuffer(), -1, r.x, r.y, r.w, r.h);
}

}  // namespace

CResultsScreen::CResultsScreen()
    : m_pStarIcon(nullptr), m_starIconWidth(0), m_starIconHeight(0), m_failed(0), m_titleScrolls(0) {}

CResultsScreen::~CResultsScreen() { delete m_pStarIcon; }

// Counts hit and missed rows as passed and returns their share of rowCount in whole percent,
// rounded down and capped at 100. The sum is widened to 64 bits before multiplying so large counts
// do not overflow. Example: 30 hit and 15 missed out of 60 rows gives 45*100/60 = 75. Zero rows
// gives 0 instead of a division by zero.
i32 CResultsScreen::ProgressPercent(u32 rowsHit, u32 rowsMissed, u32 rowCount) {
  if (rowCount == 0) return 0;
  const u64 passed = static_cast<u64>(rowsHit) + rowsMissed;
  const u64 percent = passed * 100 / rowCount;
  return percent > 100 ? 100 : static_cast<i32>(percent);
}

void CResultsScreen::Load() {
  CWidgetScreen::Load();
  // Loading twice keeps the existing presenter.
  if (m_pStarIcon != nullptr) return;
  m_pStarIcon = new (std::nothrow) SG_Presenter(kStarArchetype, 0);
  if (m_pStarIcon == nullptr) return;
  m_pStarIcon->PlayAnimation(kStarAnimation);
  m_pStarIcon->SetPosition(0, 0);
  // The bounds stay zero when the presenter is not viable, which gives a width of 2 and a height
  // of 0; the stored width always includes 2 extra pixels.
  CRect bounds{};
  if (m_pStarIcon->IsViable()) m_pStarIcon->GetBounds(&bounds);
  m_starIconWidth = bounds.w + 2;
  m_starIconHeight = bounds.h;
}

void CResultsScreen::Unload() {
  CWidgetScreen::Unload();
  // Nulling after delete lets a later Load create the icon again and keeps the destructor's delete
  // from freeing it twice.
  delete m_pStarIcon;
  m_pStarIcon = nullptr;
}

void CResultsScreen::Build() {
  CWidgetScreen::Build();
  const CPlayerStats* stats = CPlayerStats::GetInstance();
  // Without the stats singleton, every text field keeps its previous contents.
  if (stats == nullptr) return;
  LoadName(m_difficultyText, kDifficultyTexts, stats->m_difficulty);
  LoadName(m_partText, kPartTexts, stats->m_instrument);
  LoadStringResource(m_scoreLabel, kScoreLabel);
  LoadStringResource(m_hitLabel, kHitLabel);
  LoadStringResource(m_streakLabel, kStreakLabel);
  LoadStringResource(m_progressLabel, kProgressLabel);

  const CPrintArg score[] = {AsInt(stats->m_score)};
  FormatValue(m_scoreValue, kScoreFormat, score, 1);
  // The hit format takes three arguments: the hit percentage, the rows hit, and the rows passed
  // (hit plus missed, summed in 64 bits before clamping).
  const CPrintArg hit[] = {AsInt(stats->m_hitPercent), AsInt(stats->m_rowsHit),
                           AsInt(static_cast<u64>(stats->m_rowsHit) + stats->m_rowsMissed)};
  FormatValue(m_hitValue, kHitFormat, hit, 3);
  const CPrintArg streak[] = {AsInt(stats->m_maxStreak)};
  FormatValue(m_streakValue, kStreakFormat, streak, 1);
  const CPrintArg stars[] = {AsInt(stats->m_stars)};
  FormatValue(m_starsValue, kStarsFormat, stars, 1);
  const CPrintArg progress[] = {ProgressPercent(stats->m_rowsHit, stats->m_rowsMissed, stats->m_rowCount)};
  FormatValue(m_progressValue, kProgressFormat, progress, 1);
}

// Fills lines from index 0 and returns how many it filled: 1 for a failed run, 3 otherwise. The
// caller's array must hold at least 3 entries. The pointers refer to members of this screen and
// are valid only while it lives.
i32 CResultsScreen::GetLines(Line* lines) const {
  if (m_failed != 0) {
    lines[0] = {&m_progressLabel, &m_progressValue};
    return 1;
  }
  lines[0] = {&m_scoreLabel, &m_scoreValue};
  lines[1] = {&m_streakLabel, &m_streakValue};
  lines[2] = {&m_hitLabel, &m_hitValue};
  return 3;
}

bool CResultsScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  // Runs before the softkey deferral, so the marquee restarts against the new layout even when the
  // message is consumed there.
  if (id == EventId_LayoutChanged) m_marquee.Reset();
  if (DeferSoftkeyMessage(id, p1, p2)) return true;
  return CWidgetScreen::HandleMessage(id, p1, p2);
}

bool CResultsScreen::Update(u32 elapsedMs) {
  const bool result = CWidgetScreen::Update(elapsedMs);
  m_marquee.Update(elapsedMs);
  return result;
}

bool CResultsScreen::AnchorRect(u32 anchor, CRect* out) {
  // Fails when no movie is set or the anchor is hidden, leaving out untouched; callers then skip
  // that part of the drawing.
  if (m_movieId == 0 || !m_movie.IsAnchorVisible(anchor)) return false;
  return m_movie.GetAnchorRect(anchor, out);
}

void CResultsScreen::PaintSong(const CRect& songRect) {
  const CSongListMgr* catalogue = CSongListMgr::GetInstance();
  const CSong* song = catalogue != nullptr ? catalogue->GetCurrentSong() : nullptr;
  if (song == nullptr) return;
  CFont* titleFont = GetSceneFont(kTitleFont);
  const CFont* artistFont = GetSceneFont(kLabelFont);
  const char16_t* title = song->GetTitle();
  const char16_t* artist = song->GetArtist();
  const i32 titleHeight = titleFont != nullptr ? titleFont->GetHeight() : 0;
  const i32 artistHeight = artistFont != nullptr ? artistFont->GetHeight() : 0;
  // Title and artist are centered together vertically. For example, a 100-high rectangle with
  // fonts 20 and 16 high gives y = top + (100 - 36) / 2 = top + 32.
  const i32 y = songRect.y + (songRect.h - titleHeight - artistHeight) / 2;

  CRect content{};
  const bool hasContent = m_frameAnchor >= 0 && AnchorRect(static_cast<u32>(m_frameAnchor), &content);
  const i32 titleWidth = TextWidth(titleFont, title);
  const i32 room = hasContent ? content.w : songRect.w;
  // The title scrolls when it is wider than the frame anchor's content width, or wider than the
  // song rectangle when that anchor is unavailable; the flag is recomputed on every paint.
  m_titleScrolls = titleWidth > room ? 1 : 0;
  if (title != nullptr && titleFont != nullptr) {
    if (m_titleScrolls == 0) {
      titleFont->DrawText(title, -1, songRect.x + (songRect.w - titleWidth) / 2, y, -1, -1);
    } else {
      CRect rect = songRect;
      // The marquee is narrowed to the content area only when the song rectangle starts at a
      // non-negative x.
      if (songRect.x >= 0 && hasContent) {
        rect.x = content.x;
        rect.w = content.w;
      }
      // The text is handed over only while the marquee has no width, so it is not set again on
      // every frame.
      if (m_marquee.GetTextWidth() == 0) m_marquee.SetText(titleFont, title);
      m_marquee.SetRect(rect);
      m_marquee.SetTextY(y);
      m_marquee.Draw();
    }
  }
  if (artist != nullptr && artistFont != nullptr) {
    // The artist is centered under the title, titleHeight pixels lower.
    artistFont->DrawText(artist, -1, songRect.x + (songRect.w - TextWidth(artistFont, artist)) / 2, y + titleHeight, -1,
                         -1);
  }
}

void CResultsScreen::PaintStatistics(const CRect& area) {
  const CFont* labelFont = GetSceneFont(kLabelFont);
  const CFont* valueFont = GetSceneFont(kValueFont);
  const i32 lineHeight = labelFont != nullptr ? labelFont->GetHeight() : 0;
  const i32 valueHeight = valueFont != nullptr ? valueFont->GetHeight() : 0;
  Line lines[kMaxLines];
  const i32 count = GetLines(lines);
  i32 y = area.y;
  // Each line sits one label-font height below the previous one, and the value starts right after
  // its label's measured width.
  for (i32 i = 0; i < count; ++i, y += lineHeight) {
    DrawAt(labelFont, *lines[i].label, area.x, y);
    DrawAt(valueFont, *lines[i].value, area.x + TextWidth(labelFont, lines[i].label->GetBuffer()), y);
    // Only the first line of a run that did not fail, the score line, gets the stars.
    if (m_failed != 0 || i != 0) continue;
    // The stars at the right edge of the score line, the icon before them.
    const i32 starsWidth = TextWidth(valueFont, m_starsValue.GetBuffer());
    const i32 starsX = area.x + area.w - starsWidth;
    DrawAt(valueFont, m_starsValue, starsX, y);
    if (m_pStarIcon != nullptr && m_pStarIcon->IsViable()) {
      // The icon is placed half its stored width to the left of the stars text and half the
      // value-font height below the line top.
      m_pStarIcon->Draw(starsX - m_starIconWidth / 2, y + valueHeight / 2);
    }
  }
}

bool CResultsScreen::Paint() {
  const bool painted = CWidgetScreen::Paint();
  // Text is drawn between BeginPaint and EndPaint, after the widget screen has painted its own
  // content; hidden anchors are skipped.
  BeginPaint();
  CRect r{};
  if (AnchorRect(kDifficultyAnchor, &r)) DrawIn(GetSceneFont(kLabelFont), m_difficultyText, r);
  if (AnchorRect(kPartAnchor, &r)) DrawIn(GetSceneFont(kLabelFont), m_partText, r);
  if (AnchorRect(kSongAnchor, &r)) PaintSong(r);
  // Statistics wait for IsReady and a non-negative frame anchor, and use that anchor's rectangle
  // as their area.
  if (IsReady() && m_frameAnchor >= 0 && AnchorRect(static_cast<u32>(m_frameAnchor), &r)) PaintStatistics(r);
  EndPaint();
  return painted;
}
