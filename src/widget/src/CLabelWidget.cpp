/*
 * Draws one text in one font, aligned in its rectangle; the text pointer is stored, not copied, so
 * the string must stay alive.
 */
#include "CLabelWidget.h"

#include "CFont.h"
#include "CPaintContext.h"

CLabelWidget::CLabelWidget() : CUIWidget(ClassId_CLabelWidget), m_pFont(nullptr), m_pText(nullptr) {}

CLabelWidget::~CLabelWidget() {}

void CLabelWidget::SetFont(CFont* font) {
  m_pFont = font;
  InvalidateLayout();
}

void CLabelWidget::SetText(const char16_t* text) {
  m_pText = text;
  InvalidateLayout();
}

void CLabelWidget::Layout() {
  if (m_pFont == nullptr || m_pText == nullptr) return;
  m_contentWidth = m_pFont->MeasureText(m_pText, -1, -1, nullptr);
  m_contentHeight = m_pFont->GetHeight();
}

void CLabelWidget::Draw() {
  FillBackground(true);
  if (m_pFont == nullptr || m_pText == nullptr) return;
  // Aligns by the width measured in the last layout and the font's line height.
  const i32 x = AlignX(0, m_rect.w, m_contentWidth);
  const i32 y = AlignY(0, m_rect.h, m_pFont->GetHeight());
  TouchPaintSurface(CPaintContext::GetInstance());
  m_pFont->DrawText(m_pText, -1, x, y, -1, -1);
}
