#pragma once
// A picture menu that shows one item at a time: the current item's image
// with its caption; left and right (keys or the arrow touch areas) slide to
// the previous or next item through a chapter of the layout movie (2 to the
// previous, 4 to the next; anchor 4 shows the incoming item meanwhile).
// Accepting an unlocked item ends the screen with result 1 and its index as
// the selection; back ends it with result 2. A locked item is shown but not
// accepted: the accept then reaches the widget screen's handling, whose
// result the owner clears.
//
// Set-up before Enter: SetItems (or SetImageSet), then SetItemUnlocked,
// title, softkeys, style (bit 3: pictures stand on the anchor's bottom),
// layout movie, surface.
//
// UI thread only.
#include "CImageWidget.h"
#include "CStrWChar.h"
#include "CTextWidget.h"
#include "CWidgetScreen.h"

class CResourceKeyList;

class CImageMenuScreen : public CWidgetScreen {
 public:
  // The anchors this screen reads beside the base's: the incoming item
  // during a move, and the two arrows.
  static constexpr u32 kIncomingAnchor = 4;
  static constexpr u32 kLeftArrowAnchor = 5;
  static constexpr u32 kRightArrowAnchor = 6;
  // The chapters of the moves.
  static constexpr i32 kPreviousChapter = 2;
  static constexpr i32 kNextChapter = 4;
  // Pending moves.
  enum : u8 { Move_None = 0, Move_Previous = 1, Move_Next = 2 };

  CImageMenuScreen();
  // Gives back what is still held and frees the items.
  ~CImageMenuScreen() override;

  // The widget screen's, then no move is pending.
  void Activate() override;
  // The widget screen's, then the idle chapter, and a move under way is
  // completed at once.
  void Deactivate() override;
  // A WidgetAction or WidgetBack that arrives while the screen idles waits
  // for the outro (an action on a locked item does not: the screen stays).
  // A layout change re-evaluates the movie, lays out and renews the touch
  // areas. Accept (widget or key) on an unlocked item: select sound, result
  // 1; on a locked one the widget screen's handling. Back: back sound,
  // result 2. Right / left start a move when there is more than one item
  // and none is under way (move sound); both are handled always.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The widget screen's update; a move whose chapter has ended makes the
  // incoming item current and returns to the idle chapter.
  bool Update(u32 elapsedMs) override;
  // The widget screen's load; one image widget per item (from the image set
  // or the image keys); the arrows when there is more than one item.
  void Load() override;
  // The widget screen's unload; every image and the image set given back,
  // the image widgets deleted.
  void Unload() override;
  // The image widgets and the captions (font 0, centred) on the root
  // container.
  void Build() override;
  // The current item on the item anchor (the base's frame anchor, kept
  // below the caption anchor, the base's title anchor), the incoming one on
  // anchor 4 during a move with the softkeys following its lock, and the
  // arrows on anchors 5 and 6.
  void Layout() override;
  // Touch areas: the arrows' bounds (left and right), and the current
  // image cut to end 5 pixels above the right arrow (accept; none when
  // nothing is left of it).
  void OnReady() override;

  // The items: image keys (each non-zero) and, when given, the caption
  // text ids (each non-zero); none locked. Assertions "pImageIds",
  // "count > 0", "pImageIds[i]", "pTextIds[i]"; a failed one leaves the
  // items as they were.
  void SetItems(const u32* imageKeys, const u32* textIds, i32 count);
  // The items are the keys of a key-list resource instead (no captions).
  void SetImageSet(u32 key) { m_imageSetKey = key; }
  void SetItemUnlocked(i32 index, bool unlocked);
  // False outside the items.
  bool IsItemUnlocked(i32 index) const;
  i32 GetSelected() const { return m_current; }
  i32 GetItemCount() const { return m_count; }
  i32 NextIndex() const { return NextIndex(m_current); }
  i32 PrevIndex() const { return PrevIndex(m_current); }
  i32 NextIndex(i32 index) const { return m_count > 0 ? (index + 1) % m_count : 0; }
  i32 PrevIndex(i32 index) const { return index <= 0 ? m_count - 1 : index - 1; }
  u8 GetPendingMove() const { return m_pendingMove; }

  // Item i's widgets (NULL outside the items or before they exist).
  CImageWidget* GetImageWidget(i32 i) const {
    return m_pImages != nullptr && i >= 0 && i < m_count ? &m_pImages[i] : nullptr;
  }
  CTextWidget* GetCaptionWidget(i32 i) const {
    return m_pTexts != nullptr && i >= 0 && i < m_count ? &m_pTexts[i] : nullptr;
  }

 protected:
  // Frees the item arrays (not the widgets).
  void FreeItems();
  // Gives back the images and the image set; deletes the image widgets.
  void ReleaseImages();
  // Item index on the anchor's rectangle; false when the anchor is hidden.
  bool PlaceItem(i32 index, u32 anchor);
  // A move's end: the incoming item becomes current.
  void CompleteMove();
  // Starts a move when one can start.
  void StartMove(u8 move, i32 chapter);

  u32 m_imageSetKey;
  CTextWidget* m_pTexts;    // owned, m_count entries
  CImageWidget* m_pImages;  // owned, m_count entries
  u8 m_pendingMove;
  i32 m_current;
  i32 m_count;
  CResourceKeyList* m_pImageSet;  // held while m_imageSetHeld
  u32 m_imageSetHeld;
  u32* m_pImageKeys;       // owned, from SetItems
  CStrWChar* m_pCaptions;  // owned, from SetItems with text ids
  u8* m_pLocked;           // owned, m_count entries
  u32* m_pHeldImages;      // owned: the image ids held, 0 for none
};
