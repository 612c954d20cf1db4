// The pictures the screens show: softkey labels, arrows, the scroll
// indicator, frame edges, the logo and the two splash pictures, the
// achievement pictures and the appearance previews. Each is drawn from plain
// shapes and the 5x7 font; magenta is keyed out where a picture is not a
// rectangle.
#include "ContentBuilder.h"

namespace gamecontent {

namespace {

constexpr u32 kInk = 0xFFF0F0F0;
constexpr u32 kPanel = 0xFF203050;
constexpr u32 kEdge = 0xFF7E9092;
constexpr u32 kAccent = 0xFF00A7C7;
constexpr u32 kGold = 0xFFF0C020;
constexpr u32 kGrey = 0xFF707070;

// A softkey label: the word on a framed panel.
fixtures::Image Label(const std::string& word) {
  const i32 w = TextWidth(word) + 8;
  fixtures::Image image = Canvas(static_cast<u32>(w), 13, kPanel);
  FrameRect(image, 0, 0, w, 13, kEdge);
  DrawText(image, 4, 3, word, kInk);
  return image;
}

// A solid triangle pointing left or right, w wide and h high.
fixtures::Image Arrow(i32 w, i32 h, bool right, u32 colour) {
  fixtures::Image image = Canvas(static_cast<u32>(w), static_cast<u32>(h), kKeyColour);
  for (i32 x = 0; x < w; ++x) {
    const i32 reach = right ? w - x : x + 1;           // column length shrinks towards the tip
    const i32 half = (h * reach) / (2 * w);
    FillRect(image, x, h / 2 - half, 1, 2 * half + (h % 2), colour);
  }
  return image;
}

// A small perspective highway: three lanes converging to the top, in the
// given surface, edge and lane colours. The picture menus give an item's
// caption the width of its picture, so the picture is wide enough for the
// longest name in the title font (8 characters of 12 pixels) to stand on
// one line under it.
fixtures::Image Highway(u32 surface, u32 edge, u32 lane, bool locked) {
  constexpr i32 kWidth = 112;
  constexpr i32 kHeight = 72;
  constexpr i32 cx = kWidth / 2;
  fixtures::Image image = Canvas(kWidth, kHeight, 0xFF000000);
  for (i32 y = 0; y < kHeight; ++y) {
    const i32 half = 8 + (y * 26) / kHeight;
    FillRect(image, cx - half, y, 2 * half, 1, surface);
    FillRect(image, cx - half, y, 2, 1, edge);
    FillRect(image, cx + half - 2, y, 2, 1, edge);
    FillRect(image, cx - half / 3, y, 1, 1, lane);
    FillRect(image, cx + half / 3, y, 1, 1, lane);
    if (y % 12 == 0) FillRect(image, cx - half, y, 2 * half, 1, lane);
  }
  if (locked) {
    FillRect(image, cx - 14, 26, 28, 22, 0xFF303030);
    FrameRect(image, cx - 14, 26, 28, 22, kGrey);
    FrameRect(image, cx - 8, 16, 16, 14, kGrey);
    FillRect(image, cx - 2, 33, 4, 8, kGrey);
  }
  return image;
}

// An achievement picture: a medal with its number, or the locked medal.
fixtures::Image Medal(i32 size, i32 number, bool locked) {
  fixtures::Image image = Canvas(static_cast<u32>(size), static_cast<u32>(size), kKeyColour);
  const i32 c = size / 2;
  static constexpr u32 kRibbons[] = {0xFFD03030, 0xFF3070D0, 0xFF30A040, 0xFFA040C0, 0xFFE08020};
  const u32 ribbon = locked ? kGrey : kRibbons[(number < 0 ? 0 : number) % 5];
  FillRect(image, c - size / 6, 0, size / 3, size / 2, ribbon);
  FillDisc(image, c, c + size / 8, size * 3 / 8, locked ? 0xFF505050 : kGold);
  FillDisc(image, c, c + size / 8, size * 3 / 8 - 2, locked ? 0xFF404040 : 0xFFC09010);
  if (locked) {
    DrawText(image, c - 2, c + size / 8 - 3, "?", kGrey);
  } else if (number >= 0) {
    const std::string text = std::to_string(number + 1);
    const i32 scale = size >= 48 ? 2 : 1;
    DrawText(image, c - TextWidth(text, scale) / 2, c + size / 8 - 7 * scale / 2, text, kInk, scale);
  } else {
    FillStar(image, c, c + size / 8, size / 4, kInk);
  }
  return image;
}

}  // namespace

void AddPictures(Builder& b) {
  b.Comment("Pictures: surfaces over BMPs drawn by the tool.");
  // Softkey labels.
  b.Picture(614, Label("Select"));
  b.Picture(693, Label("Back"));
  // Chooser and table arrows (left 676 = 0x2A4, right 656 = 0x290).
  b.Picture(676, Arrow(8, 11, false, kAccent));
  b.Picture(656, Arrow(8, 11, true, kAccent));
  // The scroll indicator: thumb, track, top and bottom caps.
  {
    fixtures::Image thumb = Canvas(12, 13, kAccent);
    FrameRect(thumb, 0, 0, 12, 13, kInk);
    b.Picture(603, thumb);
    fixtures::Image track = Canvas(6, 14, 0xFF304050);
    FillRect(track, 2, 0, 2, 14, kEdge);
    b.Picture(632, track);
    fixtures::Image top = Canvas(12, 14, kKeyColour);
    for (i32 y = 0; y < 14; ++y) FillRect(top, 6 - y * 6 / 14, y, 2 * (y * 6 / 14) + 1, 1, kEdge);
    b.Picture(691, top);
    fixtures::Image bottom = Canvas(12, 14, kKeyColour);
    for (i32 y = 0; y < 14; ++y) FillRect(bottom, 6 - (13 - y) * 6 / 14, y, 2 * ((13 - y) * 6 / 14) + 1, 1, kEdge);
    b.Picture(699, bottom);
  }
  // Frame edge pieces.
  for (u32 id : {585u, 715u, 692u, 706u, 704u, 718u, 638u, 703u}) {
    fixtures::Image piece = Canvas(6, 6, kEdge);
    FillRect(piece, 1, 1, 4, 4, kPanel);
    b.Picture(id, piece);
  }
  // The logo (710): revealed 97, then 129 pixels, then whole.
  {
    fixtures::Image logo = Canvas(176, 52, 0xFF101828);
    FrameRect(logo, 0, 0, 176, 52, kAccent);
    FillStar(logo, 22, 26, 18, kGold);
    DrawText(logo, 44, 8, "STRUM", kInk, 2);
    DrawText(logo, 44, 28, "VALE", kInk, 2);
    DrawText(logo, 132, 8, "5", kGold, 5);
    b.Picture(710, logo);
  }
  // First splash (on white): the engine's card.
  {
    fixtures::Image card = Canvas(200, 96, 0xFFFFFFFF);
    FillRect(card, 20, 20, 160, 4, kAccent);
    DrawText(card, 100 - TextWidth("STRUMVALE", 2) / 2, 36, "STRUMVALE", 0xFF203040, 2);
    DrawText(card, 100 - TextWidth("ENGINE") / 2, 58, "ENGINE", 0xFF506070);
    FillRect(card, 20, 72, 160, 4, kAccent);
    b.Picture(0x2C9, card);
  }
  // Second splash (on black): the title picture with a highway.
  {
    fixtures::Image title = Canvas(220, 180, 0xFF000000);
    for (i32 y = 60; y < 180; ++y) {
      const i32 half = 20 + (y - 60) * 70 / 120;
      FillRect(title, 110 - half, y, 2 * half, 1, 0xFF202028);
      FillRect(title, 110 - half, y, 2, 1, kEdge);
      FillRect(title, 110 + half - 2, y, 2, 1, kEdge);
      if ((y - 60) % 20 == 0) FillRect(title, 110 - half, y, 2 * half, 1, 0xFF4E4E4E);
    }
    FillDisc(title, 80, 150, 7, 0xFF30C030);
    FillDisc(title, 110, 130, 6, 0xFFE03030);
    FillDisc(title, 140, 160, 7, 0xFFE8D020);
    DrawText(title, 110 - TextWidth("STRUMVALE", 3) / 2, 8, "STRUMVALE", kInk, 3);
    DrawText(title, 110 - TextWidth("5", 4) / 2, 34, "5", kGold, 4);
    b.Picture(0x250, title);
  }
  // Achievements: the locked picture, the new badge, the plain pictures of
  // the neighbours, and one picture per achievement.
  b.Picture(0x21D, Medal(56, -1, true));
  {
    fixtures::Image badge = Canvas(40, 18, kKeyColour);
    FillRect(badge, 0, 0, 40, 18, 0xFFD02020);
    FrameRect(badge, 0, 0, 40, 18, kGold);
    DrawText(badge, 20 - TextWidth("NEW!") / 2, 6, "NEW!", kInk);
    b.Picture(0x21E, badge);
  }
  b.Picture(0x21F, Medal(28, -1, false));
  b.Picture(0x220, Medal(28, -1, true));
  for (i32 i = 0; i < 31; ++i) b.Picture(0x221 + static_cast<u32>(i), Medal(56, i, false));
  // Appearance: the two looks, four highways (and the locked one), four
  // finishes (and the locked one).
  b.Picture(709, Highway(0xFF202028, kEdge, 0xFF4E4E4E, false));
  b.Picture(663, Highway(0xFF3A2A18, 0xFFB08040, 0xFF806040, false));
  b.Picture(698, Highway(0xFF202028, 0xFFC0C0C0, 0xFF4E4E4E, false));
  b.Picture(716, Highway(0xFF100828, 0xFFFF40FF, 0xFF40FFFF, false));
  b.Picture(653, Highway(0xFF301008, 0xFFFF6020, 0xFFFFB020, false));
  b.Picture(677, Highway(0xFF102838, 0xFFA0E0FF, 0xFFFFFFF0, false));
  b.Picture(724, Highway(0xFF181818, kGrey, 0xFF303030, true));
  b.Picture(682, Highway(0xFF202028, 0xFF9098A0, 0xFF606870, false));
  b.Picture(623, Highway(0xFF202028, kGold, 0xFFA08020, false));
  b.Picture(639, Highway(0xFF202028, 0xFFE0E0F0, 0xFFA0A0B0, false));
  b.Picture(621, Highway(0xFF202028, 0xFF80F0FF, 0xFFC0F8FF, false));
  b.Picture(670, Highway(0xFF181818, kGrey, 0xFF303030, true));
}

}  // namespace gamecontent
