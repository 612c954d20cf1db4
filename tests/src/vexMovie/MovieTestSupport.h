/*
 * A gtest fixture that builds the application in SetUp, then a 240 by 320 memory screen, and tears
 * them down in the reverse order.
 */
#pragma once
// The application object and a memory graphics device whose target gives
// the movies their screen size.
#include <gtest/gtest.h>

#include <memory>

#include "CGraphics_Memory.h"
#include "Debug.h"
#include "TestApp.h"

namespace movietest {

class ScreenFixture : public ::testing::Test {
 protected:
  void StartScreen(u32 width, u32 height) {
    // Any screen already present is shut down first, so a test may call this again to change the
    // size.
    StopScreen();
    m_graphics = new CGraphics_Memory(width, height, RSBFormat_R5G6B5);
    ASSERT_TRUE(m_graphics->Init(nullptr));
    ASSERT_NE(m_graphics->GetTargetSurface(), nullptr);
  }
  void StopScreen() {
    if (m_graphics == nullptr) return;
    m_graphics->Shutdown();
    delete m_graphics;
    m_graphics = nullptr;
  }
  void SetUp() override {
    m_app = std::make_unique<CTestApp>();
    ASSERT_EQ(m_app->Init(), 0);
    StartScreen(240, 320);
    // Clears the assertion record left by setup so each test starts counting from zero.
    AssertReset();
  }
  void TearDown() override {
    StopScreen();
    m_app.reset();
    AssertReset();
  }

  std::unique_ptr<CTestApp> m_app;
  CGraphics_Memory* m_graphics = nullptr;
};

}  // namespace movietest
