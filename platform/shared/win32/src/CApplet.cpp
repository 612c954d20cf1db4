/*
 * Keeps the single applet in s_pInstance from construction to destruction, so the static helpers
 * reach its window, event queue and foreground flag. Each helper answers null or false, or does
 * nothing, while no applet exists.
 */
#include "CApplet.h"

#include "Debug.h"

CApplet* CApplet::s_pInstance = nullptr;

CApplet::CApplet(HINSTANCE instance) : m_hInstance(instance) {
  ASSERT_TEXT(s_pInstance == nullptr, "s_pInstance == NULL");
  s_pInstance = this;
}

CApplet::~CApplet() {
  if (s_pInstance == this) s_pInstance = nullptr;
}

bool CApplet::HandleWindowMessage(HWND, UINT, WPARAM, LPARAM) { return false; }

bool CApplet::ReservedOp() { return false; }

HWND CApplet::GetWindow() { return s_pInstance != nullptr ? s_pInstance->m_hWnd : nullptr; }

// Without an applet the event is dropped.
void CApplet::PostEvent(u32 eventId, u32 p1, u32 p2) {
  if (s_pInstance != nullptr) s_pInstance->m_eventQueue.Post(eventId, p1, p2);
}

bool CApplet::IsForeground() { return s_pInstance != nullptr && s_pInstance->m_foreground; }
