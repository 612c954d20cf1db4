#pragma once
// The simplest text widget: one line of text in one font, placed inside
// the widget by its alignment (left / centre / right, top / middle /
// bottom). Font and text are not owned (the text is not copied).
//
// UI thread only.
#include "CUIWidget.h"

class CFont;

constexpr u32 ClassId_CLabelWidget = StringToKey("CLabelWidget");
static_assert(ClassId_CLabelWidget == 0x39175B50);

class CLabelWidget : public CUIWidget {
 public:
  CLabelWidget();
  ~CLabelWidget() override;

  // With a font and a text: the text's width by one line; else 0 x 0.
  void Layout() override;
  // The focus colour while focused, else the background unless
  // transparent; then the text at its aligned place.
  void Draw() override;

  // Each stores the pointer, then InvalidateLayout.
  void SetFont(CFont* font);
  void SetText(const char16_t* text);
  CFont* GetFont() const { return m_pFont; }
  const char16_t* GetText() const { return m_pText; }

 private:
  CFont* m_pFont;  // not owned
  const char16_t* m_pText;
};
