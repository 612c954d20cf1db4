#pragma once
// A vertical stack of select rows (CSelectItemWidget) that moves the focus
// with Up and Down (asking its parent to scroll the focused row into view,
// and optionally wrapping around), turns Action into an activation or a
// change of checked states by its selection mode, and draws an animated
// highlight bar of sprite presenters behind the focused row with a pointer
// beside it.
//
// Selection modes:
//   0 focus selects: Action notifies an action (a = the event's first
//     argument, b = the focused row); the focused row is the checked one.
//   1 single check: Action checks the focused row alone.
//   2 multiple checks: Action toggles the focused row, checking it only
//     while fewer rows than the maximum are checked (no limit below 1).
//
// The rows are not owned; the bar's presenters are, made on the first
// update.
//
// UI thread only.
#include "CSelectItemWidget.h"
#include "CVerticalContainerWidget.h"

class SG_Presenter;

constexpr u32 ClassId_CSelectItemGroupWidget = StringToKey("CSelectItemGroupWidget");
static_assert(ClassId_CSelectItemGroupWidget == 0x39598B58);

// Selection modes (SetSelectMode).
enum : u32 {
  SelectMode_FocusSelects = 0,
  SelectMode_SingleCheck = 1,
  SelectMode_MultipleChecks = 2,
};

class CSelectItemGroupWidget : public CVerticalContainerWidget {
 public:
  // Sprite archetype and animations of the highlight bar.
  static constexpr i32 kBarArchetype = 3;
  static constexpr i32 kPointerAnimation = 7;
  static constexpr i32 kMiddleAnimation = 17;
  static constexpr i32 kLeftCapAnimation = 18;
  static constexpr i32 kRightCapAnimation = 19;
  // The middle piece is drawn every kTileStep pixels along the bar.
  static constexpr i32 kTileStep = 12;

  CSelectItemGroupWidget();
  // Deletes the bar's presenters.
  ~CSelectItemGroupWidget() override;

  // The vertical container's layout, then the bar's width and its place
  // behind the focused row.
  void Layout() override;
  // The bar (once its presenters exist), the rows over it, then the pointer
  // over everything.
  void Draw() override;
  // Makes the bar's missing presenters and runs the pointer's clock. The
  // rows and the scroll arrows are not updated. True.
  bool OnUpdate(u32 elapsedMs) override;
  // The focused row first (Left / Right check it); then Up and Down move
  // the focus and Action acts by the mode. Handled input repaints.
  bool OnInput(u32 id, uptr p1, uptr p2) override;
  // The container's focus; in mode 0 the focused row is then checked.
  bool SetFocused(bool on) override;

  // Ignored for NULL. The row becomes focusable and selectable and is added
  // after the rows before it; then InvalidateLayout.
  void AddItem(CSelectItemWidget* item);
  // 0, 1 or 2; then InvalidateLayout.
  void SetSelectMode(u32 mode);
  u32 GetSelectMode() const { return m_selectMode; }
  // false: mode 0 (the focused row is the chosen one); true: mode 2.
  void SetMultiSelect(bool multi);
  void SetWrapAround(bool on) { m_wrapAround = on ? 1 : 0; }
  bool GetWrapAround() const { return m_wrapAround != 0; }
  // The mode 2 limit (none below 1); then InvalidateLayout.
  void SetMaxChecked(i32 n);

  // The index-th row in list order; NULL out of range.
  CSelectItemWidget* GetItem(i32 index) const;
  i32 GetItemCount() const { return m_itemCount; }
  // The row at index takes the focus; nothing out of range.
  void FocusItem(i32 index);
  CSelectItemWidget* GetFocusedItem() const;
  void SetAllChecked(bool checked);
  i32 GetCheckedCount() const;
  void SetItemChecked(i32 index, bool checked);
  // False for a missing row.
  bool IsItemChecked(i32 index) const;
  // The first checked row after the given one (from the first without
  // one); NULL when there is none.
  CSelectItemWidget* GetNextChecked(CSelectItemWidget* after) const;

  // The bar as the last layout measured it, and its presenters (NULL before
  // the first update).
  i32 GetBarWidth() const { return m_barWidth; }
  SG_Presenter* GetLeftCap() const { return m_pLeftCap; }
  SG_Presenter* GetMiddle() const { return m_pMiddle; }
  SG_Presenter* GetRightCap() const { return m_pRightCap; }
  SG_Presenter* GetPointer() const { return m_pPointer; }

 private:
  static CSelectItemWidget* AsItem(CUIWidget* widget);
  // Up / Down: moves the focus one row (wrapping when allowed) and asks the
  // parent to scroll the new row into view. True when anything happened.
  bool MoveFocus(bool down);
  // Action by the selection mode.
  void Act(CSelectItemWidget* focused, uptr p1);

  i32 m_itemCount;
  u8 m_wrapAround;
  u32 m_selectMode;
  i32 m_maxChecked;
  SG_Presenter* m_pLeftCap;   // owned
  SG_Presenter* m_pMiddle;    // owned
  SG_Presenter* m_pRightCap;  // owned
  SG_Presenter* m_pPointer;   // owned
  i32 m_barWidth;
};
