#pragma once
// The vertical menu of the front end and of the pause flow: an optional
// header line with a thin spacer under it, and up to ten selectable items
// whose labels are text resources or wide texts given by the owner. The
// owner reads the node result (1 an item was accepted, 2 back) and the
// selected index, or the selected text id in the menus that keep their own
// id table (help topics, options, settings).
//
// Set-up before the screen is entered, in this order: title, margins,
// softkeys, SetItems then SetItemText / SetSelected (they depend on the
// item count), style (bit 0: transparent widgets), layout movie, surface.
// Build runs on every Enter, so what was set before Enter is what shows.
//
// Sounds: moving the focus plays the move sound, accepting the select sound
// (unless the menu accepts silently), backing out the back sound.
//
// UI thread only.
#include "CProgressWidget.h"
#include "CSelectItemGroupWidget.h"
#include "CSelectItemWidget.h"
#include "CStrWChar.h"
#include "CTextWidget.h"
#include "CWidgetScreen.h"

class CMenuScreen : public CWidgetScreen {
 public:
  static constexpr i32 kMaxMenuItems = 10;

  CMenuScreen();
  ~CMenuScreen() override;

  // A WidgetAction or WidgetBack that arrives while the screen idles waits
  // for the outro. Up and Down play the move sound and go on to the page;
  // a layout change re-evaluates the movie, lays out and repaints the page;
  // an accepted item becomes the selection (select sound unless silent,
  // result 1); back selects item 0 (back sound, result 2). Anything else
  // is the widget screen's.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The widget screen's paint, then the touch areas follow the page's
  // arrows. The base's result.
  bool Paint() override;
  // The page wraps around; header and spacer when there is a header; the
  // item group (single selection, wrapping) with one row per item in font
  // 0; the focus on the selected item; rows are the height of font 0; the
  // page's scroll arrows.
  void Build() override;
  // Touch areas on the page's up and down arrows.
  void OnReady() override;

  // The header text from a text resource, or copied from a wide text.
  void SetHeader(u32 textId);
  void SetHeader(const char16_t* text);
  // n items; labels from the text ids (or copied from the texts) when the
  // array is given. More than kMaxMenuItems is an assertion when built.
  void SetItems(const u32* textIds, i32 n);
  void SetItems(const char16_t* const* texts, i32 n);
  // Label i; ignored for i outside the items set so far.
  void SetItemText(i32 i, u32 textId);
  void SetItemText(i32 i, const char16_t* text);
  // Assertions "idx >= 0" and "idx < m_items"; stored either way.
  void SetSelected(i32 idx);
  i32 GetSelected() const { return m_selected; }
  // Accepting an item plays no sound.
  void SetSilentAccept() { m_silentAccept = 1; }

  i32 GetItemCount() const { return m_items; }
  const CStrWChar& GetHeader() const { return m_header; }
  const CStrWChar& GetItemLabel(i32 i) const { return m_labels[i]; }
  CTextWidget* GetHeaderWidget() { return &m_headerWidget; }
  CSpacerWidget* GetSpacerWidget() { return &m_spacer; }
  CSelectItemGroupWidget* GetItemGroup() { return &m_group; }
  CSelectItemWidget* GetItemWidget(i32 i) { return &m_itemWidgets[i]; }
  bool IsSilentAccept() const { return m_silentAccept != 0; }

 protected:
  // The accepted row of a WidgetAction (assertions "pSI" and its class)
  // becomes the selection; the select sound unless silent; result 1.
  void AcceptItem(uptr widget);

  i32 m_items;
  i32 m_selected;
  CStrWChar m_header;
  CTextWidget m_headerWidget;
  CSpacerWidget m_spacer;
  CSelectItemGroupWidget m_group;
  CSelectItemWidget m_itemWidgets[kMaxMenuItems];
  CStrWChar m_labels[kMaxMenuItems];
  u8 m_silentAccept;
  u8 m_spacerFlag;
};

// A menu that keeps the text ids of its items in display order, so its
// owner reads the chosen one with GetSelectedTextId.
class CTextIdMenuScreen : public CMenuScreen {
 public:
  CTextIdMenuScreen();

  // Back: result 2 without a sound (the owners of these menus play it, or
  // not); else the menu's.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;

  // The id at the selected index; 0 outside the items.
  u32 GetSelectedTextId() const;

 protected:
  // Keeps the ids and sets the items from them.
  void SetItemIds(const u32* textIds, i32 n);

  u32 m_itemIds[kMaxMenuItems];
};

// The help topics; accepting one stores its id as the help topic of the
// player statistics.
class CHelpMenuScreen : public CTextIdMenuScreen {
 public:
  static const u32 kTopics[6];

  // Accept as the menu's, then the help topic; back plays the back sound
  // and keeps the selection.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The topics as items, then the menu's build.
  void Build() override;
};

// The shell's options menu: help and about.
class COptionsMenuScreen : public CTextIdMenuScreen {
 public:
  static constexpr u32 kHelp = 0x21FF0114;
  static constexpr u32 kAbout = 0x21FF0130;

  void Build() override;
};

// The settings menu: the volume (or sound switch when the device.conf
// disables volume control), vibration on Smartphone devices that allow it,
// deleting the downloads and resetting everything. While it is entered the
// application leaves the volume keys alone; leaving it gives them back.
class CSettingsMenuScreen : public CTextIdMenuScreen {
 public:
  static constexpr u32 kSound = 0x21FF0133;
  static constexpr u32 kVolume = 0x21FF0134;
  static constexpr u32 kVibration = 0x21FF0113;
  static constexpr u32 kDeleteDownloads = 0x21FF012B;
  static constexpr u32 kResetAll = 0x21FF012C;

  // The menu's Enter, then the volume keys are left to the screens.
  i32 Enter() override;
  // The menu's Exit, then the volume keys go back to the application.
  void Exit() override;
  void Build() override;
};
