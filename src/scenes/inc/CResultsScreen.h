#pragma once
// The screen after a song: the difficulty and the part that were played,
// the song's title and artist, and either the score with the star rating,
// the best streak and the hit rate, or, for a failed song, how far into the
// song the player came. Everything is drawn into the anchors of the layout
// movie: 2 the difficulty, 3 the part, 4 the song, and the screen's content
// anchor the statistics. A title wider than the content anchor scrolls.
//
// Set-up before Enter (the game scene does it): title, softkeys, layout
// movie, SetFailed for a failed song. The results are read once, at Build,
// from the player statistics and the catalogue's current song.
//
// UI thread only.
#include "CMarqueeText.h"
#include "CStrWChar.h"
#include "CWidgetScreen.h"

class SG_Presenter;

class CResultsScreen : public CWidgetScreen {
 public:
  // The star icon: menu sprites, star animation.
  static constexpr i32 kStarArchetype = 3;
  static constexpr i32 kStarAnimation = 15;
  // The anchors of the layout movie beside the content anchor.
  static constexpr u32 kDifficultyAnchor = 2;
  static constexpr u32 kPartAnchor = 3;
  static constexpr u32 kSongAnchor = 4;
  // Fonts: the title, the labels (and the names and the artist), the values.
  static constexpr i32 kTitleFont = 0;
  static constexpr i32 kLabelFont = 3;
  static constexpr i32 kValueFont = 4;

  // One line of the statistics: a label followed by its value.
  struct Line {
    const CStrWChar* label;
    const CStrWChar* value;
  };

  CResultsScreen();
  ~CResultsScreen() override;

  // A layout change makes the scrolling title start again from its
  // beginning; then the action and back softkeys wait for the outro while
  // the screen idles, else the widget screen's handling.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The widget screen's update, then the scrolling title.
  bool Update(u32 elapsedMs) override;
  // The widget screen's paint, then the difficulty, the part, the song and
  // (once the movie is ready) the statistics, each where its anchor shows.
  bool Paint() override;
  // The widget screen's load, then the star icon and its size.
  void Load() override;
  // The widget screen's unload, then the star icon is deleted.
  void Unload() override;
  // The widget screen's build, then the texts from the player statistics.
  void Build() override;

  // The song failed: only the progress line shows.
  void SetFailed() { m_failed = 1; }
  bool IsFailed() const { return m_failed != 0; }

  // The statistics lines in drawing order into lines (room for
  // kMaxLines); their count. A failed song has the progress line only; a
  // finished one the score, streak and hit lines (the stars go on the score
  // line).
  static constexpr i32 kMaxLines = 3;
  i32 GetLines(Line* lines) const;

  const CStrWChar& GetPartText() const { return m_partText; }
  const CStrWChar& GetDifficultyText() const { return m_difficultyText; }
  const CStrWChar& GetScoreValue() const { return m_scoreValue; }
  const CStrWChar& GetStreakValue() const { return m_streakValue; }
  const CStrWChar& GetStarsValue() const { return m_starsValue; }
  const CStrWChar& GetHitValue() const { return m_hitValue; }
  const CStrWChar& GetProgressValue() const { return m_progressValue; }
  const CMarqueeText& GetMarquee() const { return m_marquee; }
  SG_Presenter* GetStarIcon() const { return m_pStarIcon; }
  i32 GetStarIconWidth() const { return m_starIconWidth; }
  i32 GetStarIconHeight() const { return m_starIconHeight; }
  // Whether the last paint scrolled the title (it was wider than the
  // content anchor).
  bool IsTitleScrolling() const { return m_titleScrolls != 0; }

  // The progress value shown for a failed song: the rows passed in percent
  // of the chart's rows, at most 100; 0 for a chart without rows.
  static i32 ProgressPercent(u32 rowsHit, u32 rowsMissed, u32 rowCount);

 protected:
  // The anchor's rectangle when it is visible.
  bool AnchorRect(u32 anchor, CRect* out);
  void PaintSong(const CRect& songRect);
  void PaintStatistics(const CRect& area);

  CStrWChar m_partText;
  CStrWChar m_difficultyText;
  CStrWChar m_scoreLabel;
  CStrWChar m_streakLabel;
  CStrWChar m_hitLabel;
  CStrWChar m_progressLabel;
  CStrWChar m_scoreValue;
  CStrWChar m_streakValue;
  CStrWChar m_starsValue;
  CStrWChar m_hitValue;
  CStrWChar m_progressValue;
  SG_Presenter* m_pStarIcon;  // owned, between Load and Unload
  i32 m_starIconWidth;
  i32 m_starIconHeight;
  u8 m_failed;
  u8 m_titleScrolls;
  CMarqueeText m_marquee;
};
