// The sprite database and its 18 archetypes, drawn as clean shapes: almost
// every sprite is a solid rectangle, and three keyed star pictures serve the
// particles, the star icon and the star-power button. Characters of one
// archetype differ by sprite maps that swap one colour family for another.
//
//   0  note heads (characters 0..3: yellow, red, green, star power), sizes
//      as frames of animation 0, star notes as animations 1..4
//   1  lane buttons, hit flames, star particles, the four-lane bar's button
//      (a strike line at rest) and flame
//   2  heads-up display (characters 0..10 show the multiplier x1..x8)
//   3  interface pieces (pointer, arrows, badge, star, highlight bar, title
//      bar, instrument icons)
//   4  the gameplay's layout presenters (danger bars, layout-point tags)
//   5  progress bar        6  lane burst          7  stage lights
//   8, 9  highway base     10 song end            11..14 star-power overlay
//   15..17 venues
#include <algorithm>
#include <map>
#include <tuple>

#include "ContentBuilder.h"
#include "SpriteDb.h"

namespace gamecontent {

namespace {

constexpr u32 kHitArea = 0xFFFFFFFF;  // a rectangle sprite of this colour is never drawn
constexpr u32 kStrikeLine = 0xFF9098A0;

struct Shape {
  i16 x;
  i16 y;
  u16 sprite;
};

// A colour family: body, light and dark.
struct Family {
  u32 body, light, dark;
};
constexpr Family kYellow = {0xFFE8D020, 0xFFFFF0A0, 0xFF806810};
constexpr Family kRed = {0xFFE03030, 0xFFFFA0A0, 0xFF801818};
constexpr Family kGreen = {0xFF30C030, 0xFFA0FFA0, 0xFF186818};
constexpr Family kCyan = {0xFF30D0F0, 0xFFB0F0FF, 0xFF106880};
constexpr Family kMagenta = {0xFFE040E0, 0xFFF0B0F0, 0xFF701870};
constexpr Family kOrange = {0xFFF08020, 0xFFFFC080, 0xFF784010};
constexpr Family kBlue = {0xFF8090FF, 0xFFC0D0FF, 0xFF304080};
constexpr Family kWarm = {0xFFFFC060, 0xFF604020, 0xFF303030};
constexpr Family kCool = {0xFF60C0FF, 0xFF203060, 0xFF303030};
constexpr Family kViolet = {0xFFC060FF, 0xFF402060, 0xFF303030};

class SpriteSet {
 public:
  // Image sprites come first (their ids precede every rectangle's).
  u16 Image(const fixtures::Image& image) {
    const u16 index = static_cast<u16>(m_images.size());
    m_images.push_back(image);
    db.tints.push_back({index, -1});
    db.imageSprites.push_back({index, 0, 0});
    return index;
  }
  // A rectangle sprite (one per colour, size and tag).
  u16 Rect(u32 colour, i32 w, i32 h, i8 tag = 0) {
    const auto key = std::make_tuple(colour, w, h, tag);
    auto it = m_rects.find(key);
    if (it == m_rects.end()) {
      it = m_rects.emplace(key, static_cast<u16>(db.rectSprites.size())).first;
      db.rectSprites.push_back({colour, static_cast<u16>(w), static_cast<u16>(h), tag});
    }
    return static_cast<u16>(db.imageSprites.size() + it->second);
  }
  // A sprite map that draws every rectangle of a from-colour in the paired
  // to-colour, plus the given extra entries.
  i8 Map(const std::vector<std::pair<u32, u32>>& swaps, std::vector<spritedb::SpritemapEntry> extra = {}) {
    const size_t rects = db.rectSprites.size();
    for (size_t i = 0; i < rects; ++i) {
      const spritedb::RectSprite r = db.rectSprites[i];
      for (const auto& [from, to] : swaps) {
        if (r.color != from || from == to) continue;
        const u16 id = static_cast<u16>(db.imageSprites.size() + i);
        extra.push_back({id, Rect(to, r.width, r.height, r.tag), 0, 0, 0});
      }
    }
    std::sort(extra.begin(), extra.end(),
              [](const spritedb::SpritemapEntry& a, const spritedb::SpritemapEntry& b) { return a.spriteID < b.spriteID; });
    db.spritemaps.push_back({extra});
    return static_cast<i8>(db.spritemaps.size() - 1);
  }
  static std::vector<std::pair<u32, u32>> Swap(const Family& from, const Family& to) {
    return {{from.body, to.body}, {from.light, to.light}, {from.dark, to.dark}};
  }

  Shape R(i32 x, i32 y, i32 w, i32 h, u32 colour, i8 tag = 0) {
    return {static_cast<i16>(x), static_cast<i16>(y), Rect(colour, w, h, tag)};
  }
  // Centred on (cx, cy).
  Shape C(i32 cx, i32 cy, i32 w, i32 h, u32 colour) { return R(cx - w / 2, cy - h / 2, w, h, colour); }
  // An outline of 1-pixel rectangles centred on (cx, cy).
  void Outline(std::vector<Shape>& out, i32 cx, i32 cy, i32 w, i32 h, u32 colour) {
    out.push_back(R(cx - w / 2, cy - h / 2, w, 1, colour));
    out.push_back(R(cx - w / 2, cy - h / 2 + h - 1, w, 1, colour));
    out.push_back(R(cx - w / 2, cy - h / 2, 1, h, colour));
    out.push_back(R(cx - w / 2 + w - 1, cy - h / 2, 1, h, colour));
  }

  spritedb::Database db;
  const std::vector<fixtures::Image>& Images() const { return m_images; }

 private:
  std::vector<fixtures::Image> m_images;
  std::map<std::tuple<u32, i32, i32, i8>, u16> m_rects;
};

class Arch {
 public:
  // One frame of one layer; shapes are listed bottom first (the engine
  // draws a layer's first placement on top).
  u16 Frame(const std::vector<Shape>& shapes) {
    spritedb::Layer layer;
    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) layer.placements.push_back({it->sprite, it->x, it->y});
    a.layers.push_back(layer);
    spritedb::Layer frame;
    frame.placements.push_back({static_cast<u16>(a.layers.size() - 1), 0, 0});
    a.frames.push_back(frame);
    return static_cast<u16>(a.frames.size() - 1);
  }
  // Animation index: the frames, each shown for durationCs hundredths.
  void Anim(u32 index, const std::vector<u16>& frames, u16 durationCs) {
    std::vector<std::pair<u16, u16>> timed;
    for (u16 f : frames) timed.push_back({f, durationCs});
    Anim(index, timed);
  }
  // Animation index: each frame with its own duration in hundredths.
  void Anim(u32 index, const std::vector<std::pair<u16, u16>>& frames) {
    if (a.animations.size() <= index) a.animations.resize(index + 1);
    a.animations[index].frames.clear();
    for (const auto& [f, durationCs] : frames) a.animations[index].frames.push_back({f, durationCs});
  }
  void Still(u32 index, const std::vector<Shape>& shapes) { Anim(index, {Frame(shapes)}, 10); }
  // Animations nothing plays get one frame of the given shapes.
  void FillGaps(const std::vector<Shape>& shapes) {
    u16 frame = 0xFFFF;
    for (spritedb::Animation& anim : a.animations) {
      if (!anim.frames.empty()) continue;
      if (frame == 0xFFFF) frame = Frame(shapes);
      anim.frames.push_back({frame, 10});
    }
  }
  void Character(std::vector<u16> images = {}, i8 map = -1) { a.characters.push_back({std::move(images), map}); }

  spritedb::Archetype a;
};

struct Images {
  u16 star12, star8, star20;
};

// ---- note heads --------------------------------------------------------------

void Gem(SpriteSet& s, std::vector<Shape>& out, i32 w, i32 h, const Family& f) {
  out.push_back(s.C(0, 0, w, h, f.dark));
  out.push_back(s.C(0, 0, w - 2, h - 2, f.body));
  out.push_back(s.R(-(w - 4) / 2, -(h - 2) / 2, w - 4, 1, f.light));
}

constexpr i32 kNoteW[4] = {24, 18, 12, 8};
constexpr i32 kNoteH[4] = {9, 7, 5, 4};

Arch Notes(SpriteSet& s) {
  Arch a;
  std::vector<u16> sizes;
  for (i32 k = 0; k < 4; ++k) {
    std::vector<Shape> gem;
    Gem(s, gem, kNoteW[k], kNoteH[k], kYellow);
    sizes.push_back(a.Frame(gem));
  }
  a.Anim(0, sizes, 10);
  for (i32 k = 0; k < 4; ++k) {
    std::vector<Shape> lit;
    Gem(s, lit, kNoteW[k], kNoteH[k], kYellow);
    lit.push_back(s.C(0, 0, std::max(2, kNoteW[k] / 4), std::max(2, kNoteH[k] / 2), 0xFFFFFFF0));
    std::vector<Shape> rim = {s.C(0, 0, kNoteW[k] + 2, kNoteH[k] + 2, 0xFFFFFFF0)};
    Gem(s, rim, kNoteW[k], kNoteH[k], kYellow);
    a.Anim(1 + static_cast<u32>(k), {a.Frame(lit), a.Frame(rim)}, 15);
  }
  return a;
}

// ---- lanes ---------------------------------------------------------------------

Arch Lanes(SpriteSet& s, const Images& img) {
  Arch a;
  const Family& f = kYellow;
  a.Still(0, {s.C(0, 0, 28, 12, f.body), s.C(0, 0, 24, 8, 0xFF101010)});
  a.Still(1, {s.C(0, 0, 28, 12, f.light), s.C(0, 0, 24, 8, f.body)});
  std::vector<u16> flame;
  for (i32 i = 0; i < 4; ++i) {
    const i32 h = 8 + 6 * i;
    flame.push_back(a.Frame({s.R(-8 + i, -h, 16 - 2 * i, h, f.body), s.R(-4 + i / 2, -(h - 2), 8 - i, h - 2, f.light)}));
  }
  a.Anim(2, flame, 4);
  // Star particles.
  const auto star = [&](u16 image, i32 size) { return Shape{static_cast<i16>(-size / 2), static_cast<i16>(-size / 2), image}; };
  a.Anim(3, {a.Frame({star(img.star8, 8)}), a.Frame({s.C(0, 0, 3, 3, 0xFFFFFFF0)})}, 8);
  a.Anim(4, {a.Frame({star(img.star12, 12)}), a.Frame({star(img.star8, 8)})}, 10);
  a.Anim(5, {a.Frame({s.C(0, 0, 4, 4, 0xFFB0F0FF)}), a.Frame({star(img.star8, 8)})}, 6);
  a.Anim(6, {a.Frame({star(img.star12, 12)}), a.Frame({s.C(0, 0, 5, 5, 0xFFFFE080)})}, 12);
  // The four-lane bar's button. It stands at the strike line in every game,
  // resting on its first frame from the song's start; each four-lane press
  // plays it forwards, and it rests on its last frame until the next. So
  // both ends show the same rest look, a thin strike line under the three
  // lane buttons, and the frames between flash the bar.
  const u16 strikeLine = a.Frame({s.C(0, 0, 120, 2, kStrikeLine)});
  std::vector<std::pair<u16, u16>> press = {{strikeLine, 1}};
  for (u32 shade : {0xFFD3D3D3u, 0xFF7F49C9u, 0xFF6A35B3u}) {
    press.push_back({a.Frame({s.C(0, 0, 124, 8, 0xFF572D91), s.C(0, 0, 120, 4, shade)}), 5});
  }
  press.push_back({strikeLine, 1});
  a.Anim(7, press);
  std::vector<u16> barFlame;
  for (i32 i = 0; i < 4; ++i) {
    barFlame.push_back(a.Frame({s.C(0, -4 - 2 * i, 120, 8 + 4 * i, 0xFF7F49C9), s.C(0, -4 - 2 * i, 110, 4 + 2 * i, 0xFFD3D3D3)}));
  }
  a.Anim(8, barFlame, 4);
  a.Anim(9,
         {a.Frame({s.R(-6, -16, 12, 16, f.body), s.R(-3, -12, 6, 12, f.light)}),
          a.Frame({s.R(-6, -20, 12, 20, f.body), s.R(-3, -15, 6, 15, f.light)})},
         6);
  return a;
}

// ---- heads-up display -------------------------------------------------------

// Seven-segment digit: segments a..g as {x, y, horizontal}.
struct Segment {
  i16 x, y;
  bool horizontal;
};
constexpr Segment kSegments[7] = {
    {0, -8, true}, {8, -7, false}, {8, 1, false}, {0, 7, true}, {-2, 1, false}, {-2, -7, false}, {0, -1, true},
};
// Lit segments (bit k = segment k) of the digits the multiplier shows.
u8 DigitSegments(i32 digit) {
  switch (digit) {
    case 1: return 0x06;
    case 2: return 0x5B;
    case 3: return 0x4F;
    case 4: return 0x66;
    case 6: return 0x7D;
    case 8: return 0x7F;
    default: return 0;
  }
}

Arch Hud(SpriteSet& s, const Images& img, std::vector<u16>* segmentSlots) {
  Arch a;
  // Rock meter: green (high, left), yellow, red (low, right); the frame is
  // the zone and lights its third.
  const u32 dim[3] = {0xFF185018, 0xFF605010, 0xFF601010};
  const u32 lit[3] = {0xFF40F040, 0xFFF0E040, 0xFFF04040};
  std::vector<u16> zones;
  for (i32 zone = 0; zone < 3; ++zone) {
    const i32 litThird = 2 - zone;  // zone 0 (low) lights the red third
    std::vector<Shape> meter = {s.C(0, 0, 52, 12, 0xFF202020)};
    for (i32 t = 0; t < 3; ++t) meter.push_back(s.R(-24 + 16 * t, -4, 16, 8, t == litThird ? lit[t] : dim[t]));
    zones.push_back(a.Frame(meter));
  }
  a.Anim(0, zones, 10);
  std::vector<Shape> outline;
  s.Outline(outline, 0, 0, 54, 14, 0xFF9098A0);
  a.Still(1, outline);
  a.Still(2, {s.C(0, 0, 2, 16, 0xFFF0F0F0), s.C(0, -8, 6, 2, 0xFFF0F0F0)});
  // Score panel (tag 2 marks where the score ends, right-aligned) and
  // streak panel (tag 1).
  a.Still(3, {s.R(0, 0, 66, 14, 0xFF182838), s.R(0, 13, 66, 1, 0xFF00A7C7), s.R(62, 7, 1, 1, 0xFF182838, 2)});
  std::vector<u16> streak;
  for (i32 w : {8, 36, 66}) {
    streak.push_back(a.Frame({s.R(0, 16, w, 14, 0xFF382818), s.R(0, 29, w, 1, 0xFFFF9030), s.R(62, 23, 1, 1, 0xFF382818, 1)}));
  }
  a.Anim(5, streak, 5);
  // Star-power meter: back, meter, ready (pulsing), glow, front. The
  // display shows the meter (7, or 8 once star power is ready) clipped to
  // the filled part, which grows leftwards from the right edge. Animation 9
  // is drawn twice: clipped in the same way at the fill's position (half the
  // meter's width and the fill left of the filled part), where it shows
  // nothing, and unclipped while star power is ready, one pixel right of
  // the filled part's left edge, where it lights that edge. So it is the
  // one column left of its position: the ready glow stays on the filled
  // part of the meter, or just right of it while the fill is under a pixel.
  a.Still(6, {s.C(0, 0, 44, 8, 0xFF101828)});
  a.Still(7, {s.C(0, 0, 40, 4, 0xFF3098C0)});
  a.Anim(8, {a.Frame({s.C(0, 0, 40, 4, 0xFF60E0FF)}), a.Frame({s.C(0, 0, 40, 4, 0xFFA0F0FF)})}, 20);
  a.Anim(9, {a.Frame({s.R(-1, -2, 1, 4, 0xFFF0FFFF)}), a.Frame({s.R(-1, -2, 1, 4, 0xFFA0F0FF)})}, 15);
  std::vector<Shape> front;
  s.Outline(front, 0, 0, 44, 8, 0xFF9098A0);
  a.Still(10, front);
  // Multiplier: an x, one digit whose segments are slots the character's
  // sprite map lights, and the multiplier meter as a bar (frame = meter).
  for (i32 k = 0; k < 7; ++k) {
    segmentSlots->push_back(s.Rect(kHitArea, kSegments[k].horizontal ? 8 : 2, kSegments[k].horizontal ? 2 : 7,
                                   static_cast<i8>(100 + k)));
  }
  std::vector<u16> meter;
  for (i32 m = 0; m < 10; ++m) {
    std::vector<Shape> shapes;
    for (const auto& [x, y] : std::initializer_list<std::pair<i32, i32>>{{-12, -3}, {-8, -3}, {-10, -1}, {-12, 1}, {-8, 1}}) {
      shapes.push_back(s.R(x, y, 2, 2, 0xFFC0C0C0));
    }
    for (i32 k = 0; k < 7; ++k) shapes.push_back({kSegments[k].x, kSegments[k].y, (*segmentSlots)[static_cast<size_t>(k)]});
    shapes.push_back(s.R(-12, 11, 24, 2, 0xFF303030));
    if (m > 0) shapes.push_back(s.R(-12, 11, m * 24 / 9, 2, 0xFFF0C020));
    meter.push_back(a.Frame(shapes));
  }
  a.Anim(11, meter, 10);
  // Star-power button of touch play: ready (pulsing) and idle.
  const Shape star{-10, -10, img.star20};
  a.Anim(13,
         {a.Frame({s.C(0, 0, 30, 30, 0xFF30D0F0), s.C(0, 0, 26, 26, 0xFF101010), star}),
          a.Frame({s.C(0, 0, 30, 30, 0xFFB0F0FF), s.C(0, 0, 26, 26, 0xFF101010), star})},
         20);
  a.Still(14, {s.C(0, 0, 30, 30, 0xFF304050), s.C(0, 0, 26, 26, 0xFF101010), star});
  a.FillGaps({s.R(0, 0, 1, 1, kHitArea)});
  return a;
}

// The multiplier characters: 0..3 x1, 4 x2, 5 x2 (star power), 6 x3, 7 x4,
// 8 x4 (star power), 9 x6, 10 x8.
void HudCharacters(SpriteSet& s, Arch& hud, const std::vector<u16>& slots, u16 starImage) {
  constexpr struct {
    i32 digit;
    bool starPower;
  } kShown[11] = {{1, false}, {1, false}, {1, false}, {1, false}, {2, false}, {2, true},
                  {3, false}, {4, false}, {4, true},  {6, true},  {8, true}};
  for (const auto& shown : kShown) {
    const u32 colour = shown.starPower ? 0xFF60E0FF : 0xFFF0F0E0;
    std::vector<spritedb::SpritemapEntry> entries;
    const u8 lit = DigitSegments(shown.digit);
    for (i32 k = 0; k < 7; ++k) {
      if ((lit >> k) & 1) {
        const u16 visible = s.Rect(colour, kSegments[k].horizontal ? 8 : 2, kSegments[k].horizontal ? 2 : 7);
        entries.push_back({slots[static_cast<size_t>(k)], visible, 0, 0, 0});
      }
    }
    hud.Character({starImage}, s.Map({}, entries));
  }
}

// ---- interface pieces ----------------------------------------------------------

// A triangle of 1-pixel columns (or rows) centred on (cx, cy).
void Triangle(SpriteSet& s, std::vector<Shape>& out, i32 cx, i32 cy, i32 length, i32 base, char points, u32 colour) {
  for (i32 i = 0; i < length; ++i) {
    const i32 reach = std::max(1, base * (length - i) / length);
    switch (points) {
      case 'r': out.push_back(s.R(cx - length / 2 + i, cy - reach / 2, 1, reach, colour)); break;
      case 'l': out.push_back(s.R(cx + length / 2 - i, cy - reach / 2, 1, reach, colour)); break;
      case 'u': out.push_back(s.R(cx - reach / 2, cy + length / 2 - i, reach, 1, colour)); break;
      default: out.push_back(s.R(cx - reach / 2, cy - length / 2 + i, reach, 1, colour)); break;
    }
  }
}

Arch Interface(SpriteSet& s, const Images& img) {
  Arch a;
  constexpr u32 kAccent = 0xFF00A7C7;
  constexpr u32 kLight = 0xFF80E0F0;
  auto arrow = [&](i32 dx, i32 dy, i32 length, i32 base, char points, u32 colour) {
    std::vector<Shape> shapes;
    Triangle(s, shapes, dx, dy, length, base, points, colour);
    return a.Frame(shapes);
  };
  a.Anim(7, {arrow(0, 0, 6, 9, 'r', kAccent), arrow(2, 0, 6, 9, 'r', kLight)}, 25);
  a.Anim(8, {arrow(0, 0, 6, 11, 'u', kAccent), arrow(0, -2, 6, 11, 'u', kLight)}, 25);
  a.Anim(9, {arrow(0, 0, 6, 11, 'd', kAccent), arrow(0, 2, 6, 11, 'd', kLight)}, 25);
  a.Anim(10, {arrow(0, 0, 6, 11, 'l', kAccent), arrow(-2, 0, 6, 11, 'l', kLight)}, 25);
  a.Anim(11, {arrow(0, 0, 6, 11, 'r', kAccent), arrow(2, 0, 6, 11, 'r', kLight)}, 25);
  a.Still(12, {s.R(0, 0, 8, 8, 0xFF30C030), s.R(2, 2, 4, 4, 0xFFA0FFA0)});
  // The star of a star rating, centred on its position: the screens stand
  // it half its width left of the number.
  a.Still(15, {Shape{-6, -6, img.star12}});
  // Highlight bar: middle tile, left cap, right cap (centred on the row).
  a.Still(17, {s.R(0, -8, 8, 16, 0xFF005A70), s.R(0, -8, 8, 1, kAccent), s.R(0, 7, 8, 1, kAccent)});
  a.Still(18, {s.R(-4, -8, 4, 16, kAccent)});
  a.Still(19, {s.R(0, -8, 4, 16, kAccent)});
  // Title bar: middle piece and left and right caps. The pieces stand 18
  // apart from the title's left edge while they start left of its right
  // edge, so the last may reach up to 17 past it; each piece is centred on
  // its position (9 either side) and each cap covers 9 either side of its
  // own, bracket outermost. So the caps, drawn over the pieces, close the
  // bar 9 past the title's edges on both sides, whatever its width.
  constexpr u32 kBar = 0xFF203050;
  a.Still(21, {s.R(-9, 0, 18, 20, kBar), s.R(-9, 19, 18, 1, kAccent)});
  a.Still(22,
          {s.R(-3, 0, 12, 20, kBar), s.R(-3, 19, 12, 1, kAccent), s.R(-9, 0, 6, 20, kAccent), s.R(-7, 2, 4, 16, kBar)});
  a.Still(23,
          {s.R(-9, 0, 12, 20, kBar), s.R(-9, 19, 12, 1, kAccent), s.R(3, 0, 6, 20, kAccent), s.R(3, 2, 4, 16, kBar)});
  // Image-menu arrows.
  a.Anim(28, {arrow(0, 0, 9, 16, 'l', kAccent), arrow(-2, 0, 9, 16, 'l', kLight)}, 25);
  a.Anim(29, {arrow(0, 0, 9, 16, 'r', kAccent), arrow(2, 0, 9, 16, 'r', kLight)}, 25);
  // Instrument icons, complete (30..32) and incomplete (33..35), and the
  // chosen instrument's backdrop (36); each is centred on its position. The
  // set list stands them half an icon below its title row, with the
  // instrument's name, best score and star rating on the line right under
  // them.
  const u32 colours[3] = {0xFFE05050, 0xFF5080E0, 0xFF50C050};
  for (i32 part = 0; part < 3; ++part) {
    for (i32 complete = 1; complete >= 0; --complete) {
      const u32 c = complete ? colours[part] : 0xFF606060;
      std::vector<Shape> icon;
      if (part == 0) {  // lead: short neck, round body
        icon = {s.R(-1, -9, 3, 11, c), s.C(0, 5, 12, 10, c), s.C(0, 5, 4, 4, 0xFF101010)};
      } else if (part == 1) {  // bass: long neck, narrow body
        icon = {s.R(-1, -10, 3, 14, c), s.C(0, 6, 10, 8, c), s.R(-2, -10, 5, 2, c)};
      } else {  // rhythm: keys
        icon = {s.R(-9, -6, 18, 12, c)};
        for (i32 k = 0; k < 4; ++k) icon.push_back(s.R(-7 + 4 * k, -4, 2, 8, 0xFF101010));
      }
      a.Still(static_cast<u32>(complete ? 30 + part : 33 + part), icon);
    }
  }
  a.Still(36, {s.R(-12, -10, 24, 20, 0xFF304050)});
  a.FillGaps({s.R(0, 0, 1, 1, kHitArea)});
  return a;
}

// ---- gameplay layout presenters ----------------------------------------------

Arch Layout(SpriteSet& s) {
  Arch a;
  a.Still(0, {s.R(-118, -60, 4, 60, 0xFF401010)});
  a.Still(1, {s.R(114, -60, 4, 60, 0xFF401010)});
  // Anchor A reports layout point 1 (tag 12: the star-power overlay, above
  // the highway's middle) and point 3 (tag 48: the touch star button);
  // tagged sprites are never drawn.
  a.Still(2, {s.R(0, 0, 1, 1, kHitArea), s.R(-1, -171, 2, 2, kHitArea, 12), s.R(-91, -25, 2, 2, kHitArea, 48)});
  a.Still(3, {s.R(0, 0, 1, 1, kHitArea)});
  a.Still(4, {s.R(0, 0, 1, 1, kHitArea)});
  a.Anim(5, {a.Frame({s.R(-118, -60, 4, 60, 0xFFF03030)}), a.Frame({s.R(-118, -60, 4, 60, 0xFF801818)})}, 15);
  a.Anim(6, {a.Frame({s.R(114, -60, 4, 60, 0xFFF03030)}), a.Frame({s.R(114, -60, 4, 60, 0xFF801818)})}, 15);
  return a;
}

// ---- scenery ---------------------------------------------------------------------

Arch ProgressBar(SpriteSet& s) {
  // Drawn from the target's right edge leftwards, centred on the anchor's
  // middle line; the fill is clipped to the progress.
  Arch a;
  a.Still(0, {s.R(-480, -6, 480, 12, 0xFF5A6A70), s.R(-480, -5, 480, 10, 0xFF101820)});
  a.Still(1, {s.R(-480, -4, 480, 8, 0xFF0090B0), s.R(-480, -4, 480, 2, 0xFF60D0F0)});
  return a;
}

Arch Burst(SpriteSet& s) {
  Arch a;
  std::vector<u16> frames;
  for (i32 size : {8, 14, 20, 26}) {
    std::vector<Shape> ring;
    s.Outline(ring, 0, 0, size, size / 2 + 2, 0xFFB0F0FF);
    frames.push_back(a.Frame(ring));
  }
  a.Anim(0, frames, 4);
  return a;
}

Arch StageLights(SpriteSet& s) {
  Arch a;
  std::vector<u16> frames;
  for (i32 f = 0; f < 4; ++f) {
    std::vector<Shape> shapes;
    for (i32 lamp = 0; lamp < 5; ++lamp) {
      const i32 x = -100 + 50 * lamp;
      const bool on = (lamp + f) % 2 == 0;
      shapes.push_back(s.R(x - 5, -266, 10, 6, kWarm.dark));
      shapes.push_back(s.R(x - 3, -260, 6, on ? 14 : 4, on ? kWarm.body : kWarm.light));
    }
    frames.push_back(a.Frame(shapes));
  }
  a.Anim(0, frames, 20);
  return a;
}

Arch HighwayBase(SpriteSet& s, u32 body, u32 edge) {
  Arch a;
  a.Still(0, {s.R(-120, -6, 240, 6, body), s.R(-120, -6, 240, 1, edge)});
  return a;
}

Arch SongEnd(SpriteSet& s) {
  // The outro draws it at the middle of its message, in the screen's
  // middle: confetti falls down both sides of the screen, beside the
  // highway, clear of the display at the top and of the lane buttons at the
  // bottom, and passes behind the message's line, which is wider than the
  // highway. Each piece falls the band's height once a loop, swaying a
  // little, and comes in again at its top.
  Arch a;
  a.Still(0, {s.R(0, 0, 1, 1, kHitArea)});
  const u32 colours[4] = {0xFFE03030, 0xFF30C030, 0xFFE8D020, 0xFF30D0F0};
  constexpr i32 kTop = -80;      // the band, from the middle of the message
  constexpr i32 kHeight = 180;
  constexpr i32 kInner = 74;     // its columns, either side of the middle
  constexpr i32 kWidth = 38;
  constexpr i32 kFrames = 20;
  constexpr i32 kPieces = 8;     // per side
  constexpr i32 kMessageTop = -12;  // the message's line, with a margin
  constexpr i32 kMessageBottom = 10;
  std::vector<u16> frames;
  for (i32 f = 0; f < kFrames; ++f) {
    std::vector<Shape> confetti;
    for (i32 side = 0; side < 2; ++side) {
      for (i32 i = 0; i < kPieces; ++i) {
        const i32 x = kInner + (i * 17 + side * 7) % kWidth + ((f + i) % 4 < 2 ? 0 : 2);
        const i32 y = kTop + (i * kHeight / kPieces + side * 11 + f * kHeight / kFrames) % kHeight;
        if (y + 4 > kMessageTop && y < kMessageBottom) continue;
        confetti.push_back(s.R(side == 0 ? -x - 4 : x, y, 4, 4, colours[(i + side) % 4]));
      }
    }
    frames.push_back(a.Frame(confetti));
  }
  a.Anim(1, frames, 5);
  return a;
}

Arch StarOverlay(SpriteSet& s, const Family& f) {
  // Drawn at layout point 1: nothing in the normal state, a widening flash
  // when star power starts, glowing edges while it runs.
  Arch a;
  a.Still(0, {s.R(0, 0, 1, 1, kHitArea)});
  std::vector<u16> flash;
  for (i32 i = 0; i < 4; ++i) {
    std::vector<Shape> ring;
    s.Outline(ring, 0, 0, 40 + 30 * i, 40 + 30 * i, i % 2 ? f.light : f.body);
    flash.push_back(a.Frame(ring));
  }
  a.Anim(1, flash, 5);
  a.Anim(2,
         {a.Frame({s.R(-70, -80, 4, 160, f.body), s.R(66, -80, 4, 160, f.body)}),
          a.Frame({s.R(-70, -80, 4, 160, f.light), s.R(66, -80, 4, 160, f.light)})},
         20);
  return a;
}

Arch Venue(SpriteSet& s, u32 backdrop, u32 crowd) {
  Arch a;
  std::vector<u16> frames;
  for (i32 f = 0; f < 2; ++f) {
    std::vector<Shape> shapes = {s.R(-120, -320, 240, 58, backdrop), s.R(-120, -262, 240, 3, 0xFF5A6A70),
                                 s.R(-112, -300, 20, 38, 0xFF181818), s.R(92, -300, 20, 38, 0xFF181818),
                                 s.C(-102, -290, 12, 12, 0xFF303030), s.C(102, -290, 12, 12, 0xFF303030)};
    for (i32 head = 0; head < 9; ++head) {
      const i32 bob = ((head + f) % 2) * 2;
      shapes.push_back(s.R(-84 + 21 * head, -252 - bob, 8, 8, crowd));
    }
    frames.push_back(a.Frame(shapes));
  }
  a.Anim(0, frames, 30);
  return a;
}

fixtures::Image StarPicture(i32 size, u32 colour) {
  fixtures::Image image = Canvas(static_cast<u32>(size), static_cast<u32>(size), kKeyColour);
  FillStar(image, size / 2, size / 2, size / 2, colour);
  return image;
}

}  // namespace

bool AddSprites(Builder& b, std::string* error) {
  SpriteSet s;
  Images img;
  img.star12 = s.Image(StarPicture(12, 0xFFF0C020));
  img.star8 = s.Image(StarPicture(8, 0xFFFFFFF0));
  img.star20 = s.Image(StarPicture(20, 0xFF60E0FF));

  // The shapes of every archetype first (they create the rectangles the
  // colour-swapping sprite maps then walk).
  std::vector<Arch> arch;
  std::vector<u16> segmentSlots;
  arch.push_back(Notes(s));
  arch.push_back(Lanes(s, img));
  arch.push_back(Hud(s, img, &segmentSlots));
  arch.push_back(Interface(s, img));
  arch.push_back(Layout(s));
  arch.push_back(ProgressBar(s));
  arch.push_back(Burst(s));
  arch.push_back(StageLights(s));
  arch.push_back(HighwayBase(s, 0xFF3A2A18, 0xFFB08040));
  arch.push_back(HighwayBase(s, 0xFF282830, 0xFF9098A0));
  arch.push_back(SongEnd(s));
  const Family overlays[4] = {kOrange, kMagenta, kCyan, kBlue};
  for (const Family& f : overlays) arch.push_back(StarOverlay(s, f));
  arch.push_back(Venue(s, 0xFF301018, 0xFF502830));
  arch.push_back(Venue(s, 0xFF101830, 0xFF283850));
  arch.push_back(Venue(s, 0xFF201030, 0xFF402850));

  // Characters.
  const i8 toRed = s.Map(SpriteSet::Swap(kYellow, kRed));
  const i8 toGreen = s.Map(SpriteSet::Swap(kYellow, kGreen));
  const i8 toCyan = s.Map(SpriteSet::Swap(kYellow, kCyan));
  arch[0].Character();
  arch[0].Character({}, toRed);
  arch[0].Character({}, toGreen);
  arch[0].Character({}, toCyan);
  for (i8 map : {static_cast<i8>(-1), toRed, toGreen}) arch[1].Character({img.star8, img.star12}, map);
  HudCharacters(s, arch[2], segmentSlots, img.star20);
  arch[3].Character({img.star12});
  for (size_t i = 4; i <= 6; ++i) arch[i].Character();
  arch[7].Character();
  arch[7].Character({}, s.Map(SpriteSet::Swap(kWarm, kCool)));
  arch[7].Character({}, s.Map(SpriteSet::Swap(kWarm, kViolet)));
  for (size_t i = 8; i <= 10; ++i) arch[i].Character();
  for (size_t k = 0; k < 4; ++k) {
    for (size_t style = 0; style < 4; ++style) {
      arch[11 + k].Character({}, style == k ? static_cast<i8>(-1) : s.Map(SpriteSet::Swap(overlays[k], overlays[style])));
    }
  }
  for (size_t i = 15; i <= 17; ++i) arch[i].Character();

  s.db.archetypeCount = static_cast<u8>(arch.size());
  std::vector<u8> bytes;
  if (!spritedb::WriteDatabase(s.db, &bytes, error)) return false;
  b.Comment("Sprites: the keyset, the database, 18 archetypes and the star pictures.");
  b.Resource(kSpriteKeyset, kAttrKeyset, Kind::Keyset,
             spritedb::WriteKeyset({kSpriteDatabaseId, kArchetypeBase, kSpriteImageBase}), false);
  b.Resource(kSpriteDatabaseId, spritedb::kDatabaseAttribute, Kind::SpriteData, bytes);
  for (size_t i = 0; i < arch.size(); ++i) {
    bytes.clear();
    if (!spritedb::WriteArchetype(arch[i].a, static_cast<u32>(s.db.imageSprites.size()), &bytes, error)) {
      *error = "archetype " + std::to_string(i) + ": " + *error;
      return false;
    }
    b.Resource(kArchetypeBase + static_cast<u32>(i), spritedb::kArchetypeAttribute, Kind::SpriteData, bytes);
  }
  for (size_t i = 0; i < s.Images().size(); ++i) b.SpriteImage(static_cast<u32>(i), s.Images()[i]);
  return true;
}

}  // namespace gamecontent
