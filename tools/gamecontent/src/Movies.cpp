// The layout movies 0x03000100..0x03000108 the widget screens are laid out
// on. Each movie is designed for a 240 x 320 screen with its origin at the
// screen's centre and scales to the real screen (every key sets the four
// scaling flags). Every movie has seven chapters of the same table:
//
//   0 intro (the content slides up into place)   1 idle
//   2 outro of the menus / move to the previous item of the picture menus
//   3 spare   4 move to the next item   5 outro of the main menu
//   6 outro of the picture menus
//
// The anchors of each movie, by index, are listed in the table below and in
// tools/gamecontent/README.md.
#include "ContentBuilder.h"
#include "MovieWriter.h"

namespace gamecontent {

namespace {

using movietest::AnchorKey;
using movietest::MovieWriter;
using movietest::RectKey;

constexpr i16 kDesignW = 240;
constexpr i16 kDesignH = 320;
constexpr u8 kScaled = 0xF0;  // x, y, width and height follow the screen size
constexpr u32 kChapters[] = {300, 1300, 1600, 1900, 2200, 2500};
constexpr u32 kLength = 2800;
constexpr u32 kIntroEnd = 300;
constexpr u32 kMovePrev = 1300, kMovePrevEnd = 1600, kMoveNext = 1900, kMoveNextEnd = 2200;

struct Box {
  i16 x, y;
  u16 w, h;
};

AnchorKey Key(u32 time, const Box& b, i16 dx = 0, i16 dy = 0, bool visible = true) {
  AnchorKey k;
  k.time = time;
  k.x = static_cast<i16>(b.x + dx);
  k.y = static_cast<i16>(b.y + dy);
  k.flags = kScaled;
  k.width = b.w;
  k.height = b.h;
  k.visible = visible ? 1 : 0;
  return k;
}

// Where an anchor stands, and how it moves.
enum class Motion {
  Still,      // in place all the time
  Rise,       // the intro lifts it 40 pixels into place; the outro (chapter outro) lowers it again
  Carousel,   // the picture-menu item: leaves to the right (previous) or left (next) while moving
  Incoming,   // the picture-menu's incoming item: shown only while moving
};

std::vector<AnchorKey> Keys(const Box& b, Motion motion, u32 outroChapter) {
  switch (motion) {
    case Motion::Still: return {Key(0, b)};
    case Motion::Rise: {
      const u32 outroStart = kChapters[outroChapter - 1];
      const u32 outroEnd = outroChapter < 6 ? kChapters[outroChapter] : kLength;
      return {Key(0, b, 0, 40), Key(kIntroEnd, b), Key(outroStart, b), Key(outroEnd - 1, b, 0, 40)};
    }
    case Motion::Carousel:
      return {Key(0, b),        Key(kMovePrev, b), Key(kMovePrevEnd - 1, b, 240), Key(kMovePrevEnd, b),
              Key(kMoveNext, b), Key(kMoveNextEnd - 1, b, -240), Key(kMoveNextEnd, b)};
    case Motion::Incoming:
      return {Key(0, b, 0, 0, false),          Key(kMovePrev, b, -240), Key(kMovePrevEnd - 1, b),
              Key(kMovePrevEnd, b, 0, 0, false), Key(kMoveNext, b, 240),  Key(kMoveNextEnd - 1, b),
              Key(kMoveNextEnd, b, 0, 0, false)};
  }
  return {};
}

struct AnchorPlan {
  Box box;
  Motion motion;
};

struct MoviePlan {
  u32 id;
  u32 outroChapter;
  std::vector<AnchorPlan> anchors;  // by anchor index
};

// Title bar (the title and its bar stand on it), title (its x moves the
// softkey pictures; 0 = the screen's left edge), content frame. The menus'
// up arrow stands half its height above the frame (8 pixels with its bob),
// so the frame begins 12 below the title bar.
constexpr Box kTitleBar = {-120, -156, 240, 20};
constexpr Box kTitle = {-120, -160, 240, 24};
constexpr Box kFrame = {-114, -124, 228, 240};

std::vector<MoviePlan> Movies() {
  using M = Motion;
  return {
      // Main menu: 0 frame, 1 title.
      {0x03000100, 5, {{{-100, -90, 200, 200}, M::Rise}, {kTitle, M::Still}}},
      // Menus and messages: 0 frame, 1 title bar, 2 title.
      {0x03000101, 2, {{kFrame, M::Rise}, {kTitleBar, M::Still}, {kTitle, M::Still}}},
      // Set list: 0 title bar, 1 list, 2 scroll bar, 3 title.
      {0x03000102,
       2,
       {{kTitleBar, M::Still}, {{-116, -128, 216, 244}, M::Rise}, {{104, -112, 8, 212}, M::Still}, {kTitle, M::Still}}},
      // Start-up loading: 0 frame, 1 progress bar.
      {0x03000103, 2, {{kFrame, M::Still}, {{-110, 60, 220, 12}, M::Still}}},
      // Progress: 0 frame, 1 title bar, 2 picture, 3 progress bar, 4 title.
      {0x03000104,
       2,
       {{kFrame, M::Still},
        {kTitleBar, M::Still},
        {{-60, -100, 120, 80}, M::Still},
        {{-110, 60, 220, 12}, M::Still},
        {kTitle, M::Still}}},
      // Results: 0 title bar, 1 statistics, 2 difficulty, 3 part, 4 song,
      // 5 title.
      {0x03000105,
       2,
       {{kTitleBar, M::Still},
        {{-110, -30, 220, 110}, M::Rise},
        {{-110, -128, 108, 12}, M::Still},
        {{2, -128, 108, 12}, M::Still},
        {{-110, -110, 220, 60}, M::Still},
        {kTitle, M::Still}}},
      // Achievements: 0 description, 1 picture, 2 title bar, 3 previous,
      // 4 next, 5 two before, 6 two after, 7 counter, 8 badge area, 9 left
      // arrow, 10 right arrow, 11 title, 12 three away (moving), 13 picture
      // while moving.
      {0x03000106,
       6,
       {{{-114, -14, 228, 44}, M::Still},
        {{-36, -124, 72, 72}, M::Still},
        {kTitleBar, M::Still},
        {{-94, -104, 28, 28}, M::Still},
        {{66, -104, 28, 28}, M::Still},
        {{-122, -100, 28, 28}, M::Still},
        {{94, -100, 28, 28}, M::Still},
        {{-40, -44, 80, 19}, M::Still},
        {{-36, -124, 72, 72}, M::Still},
        {{-76, -44, 16, 19}, M::Still},
        {{60, -44, 16, 19}, M::Still},
        {kTitle, M::Still},
        {{-150, -100, 28, 28}, M::Still},
        {{-36, -124, 72, 72}, M::Still}}},
      // Leaderboards: 0 title bar, 1 table title, 2 frame, 3 scroll bar,
      // 4 table, 5 left arrow, 6 right arrow, 7 player row, 8 award icons,
      // 9 title.
      {0x03000107,
       2,
       {{kTitleBar, M::Still},
        {{-96, -132, 192, 20}, M::Still},
        {{-114, -108, 228, 168}, M::Still},
        {{106, -104, 8, 160}, M::Still},
        {{-110, -104, 210, 160}, M::Still},
        {{-118, -132, 16, 20}, M::Still},
        {{102, -132, 16, 20}, M::Still},
        {{-110, 62, 220, 20}, M::Still},
        {{-60, 88, 120, 24}, M::Still},
        {kTitle, M::Still}}},
      // Picture menus: 0 item, 1 title bar, 2 title, 3 caption, 4 incoming
      // item, 5 left arrow, 6 right arrow.
      {0x03000108,
       6,
       {{{-60, -116, 120, 96}, M::Carousel},
        {kTitleBar, M::Still},
        {kTitle, M::Still},
        {{-110, -8, 220, 20}, M::Still},
        {{-60, -116, 120, 96}, M::Incoming},
        {{-112, -76, 16, 16}, M::Still},
        {{96, -76, 16, 16}, M::Still}}},
  };
}

RectKey Band(i16 y, u16 h, u8 top, u8 bottom) {
  RectKey k;
  k.x = -120;
  k.y = y;
  k.flags = kScaled;
  k.width = 240;
  k.height = h;
  k.top[0] = static_cast<u8>(top / 3);
  k.top[1] = static_cast<u8>(top / 2);
  k.top[2] = top;
  k.bottom[0] = static_cast<u8>(bottom / 3);
  k.bottom[1] = static_cast<u8>(bottom / 2);
  k.bottom[2] = bottom;
  return k;
}

}  // namespace

void AddMovies(Builder& b) {
  b.Comment("Layout movies: anchors, chapters and two gradient bands.");
  for (const MoviePlan& plan : Movies()) {
    MovieWriter movie(kDesignW, kDesignH, kLength);
    movie.Chapters(std::vector<u32>(std::begin(kChapters), std::end(kChapters)));
    movie.Rect(255, {Band(-160, 28, 96, 24)});
    movie.Rect(255, {Band(140, 20, 16, 64)});
    for (const AnchorPlan& anchor : plan.anchors) movie.Anchor(255, Keys(anchor.box, anchor.motion, plan.outroChapter));
    b.Resource(plan.id, kAttrBinary, Kind::Movie, movie.Bytes());
  }
}

}  // namespace gamecontent
