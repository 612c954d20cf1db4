#pragma once
// The two on-screen softkey labels of a screen (an image or a text each),
// placed at two of the four screen corners; a tap on one posts the same key
// release the device's softkey would (key code 15 for the left, 16 for the
// right key), which the menu key mapping turns into the softkey action or
// back input.
//
// The widget knows which key is the action key: normally the right one;
// Vex-Softkey-Reverse swaps them. Vex-Softkey-Disable keeps the labels from
// being drawn (layout and taps work as usual); Vex-Softkey-Offset moves both
// labels further from the edges. The three are read at construction.
//
// A key is present when it has an image, or both a font and a text; an
// image wins over a text. Images, fonts and texts are not owned (nor copied).
//
// UI thread only.
#include "CRect.h"
#include "CUIWidget.h"

class CFont;
class ICRenderSurface;

constexpr u32 ClassId_CSoftkeyWidget = StringToKey("CSoftkeyWidget");
static_assert(ClassId_CSoftkeyWidget == 0x267AB009);

// Screen corners of the softkeys.
enum : i32 {
  SOFTKEY_POSITION_TOP_LEFT = 1,
  SOFTKEY_POSITION_TOP_RIGHT = 2,
  SOFTKEY_POSITION_BOTTOM_LEFT = 3,
  SOFTKEY_POSITION_BOTTOM_RIGHT = 4,
};

class CSoftkeyWidget : public CUIWidget {
 public:
  // How far a release may stray from the pressed key and still count.
  static constexpr i32 kTapTolerance = 5;

  // Left key bottom-left, right key bottom-right; reads the configuration.
  CSoftkeyWidget();
  ~CSoftkeyWidget() override;

  // Places the two keys for the position pair (bottom left / bottom right,
  // bottom right / top right, top right / top left, or top left / bottom
  // left): along the long side of the widget, each at its own end, centred
  // across. The content size spans the strip (fill along it, the larger key
  // across it).
  void Layout() override;
  // Nothing unless shown: the background (unless transparent), then each
  // present key's image (moved by the image offset, mirrored in x for the
  // right key) or text.
  void Draw() override;
  // While enabled and visible: a press inside marks the key under it (and
  // focuses and selects the widget), a release inside within 5 pixels of the
  // marked key posts its key release; a press or release outside forgets
  // the mark. True for presses and releases inside.
  bool OnMouse(u32 id, uptr p1, uptr p2) override;

  // The action setters write the right key while the action is on the
  // right, else the left key; the back setters the other one. Each stores
  // the value, then InvalidateLayout.
  void SetActionImage(ICRenderSurface* image);
  void SetActionFont(CFont* font);
  void SetActionText(const char16_t* text);
  void SetBackImage(ICRenderSurface* image);
  void SetBackFont(CFont* font);
  void SetBackText(const char16_t* text);
  void SetLeftPosition(i32 position);
  void SetRightPosition(i32 position);
  i32 GetLeftPosition() const { return m_leftPosition; }
  i32 GetRightPosition() const { return m_rightPosition; }

  bool HasActionKey() const { return IsPresent(ActionKey()); }
  bool HasBackKey() const { return IsPresent(BackKey()); }
  bool IsActionOnRight() const { return m_actionOnRight != 0; }
  bool IsShown() const { return m_shown != 0; }
  i32 GetOffset() const { return m_offset; }
  // Key rectangles from the last layout, in the widget's coordinates.
  const CRect& GetLeftRect() const { return m_left.rect; }
  const CRect& GetRightRect() const { return m_right.rect; }
  bool IsLeftPressed() const { return m_leftPressed != 0; }
  bool IsRightPressed() const { return m_rightPressed != 0; }

  // Moves both key images (not the texts) when they are drawn: the left
  // image by (x, y), the right one by (-x, y). The widget screen sets it
  // during its layout.
  i32 m_imageOffsetX;
  i32 m_imageOffsetY;

 private:
  struct Key {
    ICRenderSurface* image = nullptr;
    CFont* font = nullptr;
    const char16_t* text = nullptr;
    CRect rect;
  };

  static bool IsPresent(const Key& key) { return key.image != nullptr || (key.font != nullptr && key.text != nullptr); }
  Key& ActionKey() { return m_actionOnRight != 0 ? m_right : m_left; }
  Key& BackKey() { return m_actionOnRight != 0 ? m_left : m_right; }
  const Key& ActionKey() const { return m_actionOnRight != 0 ? m_right : m_left; }
  const Key& BackKey() const { return m_actionOnRight != 0 ? m_left : m_right; }
  // The key's size and its place for the position in a W x H widget.
  void PlaceKey(Key* key, i32 position, i32 width, i32 height);
  void DrawKey(const Key& key, i32 imageOffsetX);

  Key m_left;
  i32 m_leftPosition;
  Key m_right;
  i32 m_rightPosition;
  u8 m_actionOnRight;
  u8 m_shown;
  i32 m_offset;
  u8 m_leftPressed;
  u8 m_rightPressed;
};
