// The root node with stand-in scenes: entering, the transition table by the
// finished scene's result, the exit requests, routing before the start, the
// resource bank it shares through CGameData, and its programming errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CGameConfig.h"
#include "CGameData.h"
#include "CGameScene.h"
#include "CIntroScene.h"
#include "CShellScene.h"
#include "CRootNode.h"
#include "Debug.h"
#include "EventIds.h"
#include "SceneTestSupport.h"
#include "TestApp.h"

using scenetest::CTestRootNode;
using scenetest::SceneLog;

namespace {

// Counts the application's exit requests.
class CCountingConfig : public CGameConfig {
 public:
  void RequestExit() override { ++m_exitRequests; }
  int m_exitRequests = 0;
};

class RootNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AssertReset();
    ASSERT_EQ(m_app.Init(), 0);
    m_root = std::make_unique<CTestRootNode>(&m_log);
  }
  void TearDown() override {
    m_root.reset();
    m_app.Shutdown();
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
    AssertReset();
  }

  // Enters the root and lets it reach the state: the intro, then the shell
  // (intro result 1), then the game (shell result 1).
  void ReachState(u32 state) {
    ASSERT_EQ(m_root->Enter(), 0);
    m_root->Update(50);
    for (u32 s = RootState_Intro; s < state; ++s) Finish(1);
    ASSERT_EQ(m_root->GetCurrentState(), state);
  }
  // The current scene ends with the result; the root reads it in one update
  // and applies its request in the next.
  void Finish(u32 result) {
    ASSERT_NE(m_root->GetCurrentNode(), nullptr);
    m_root->GetCurrentNode()->SetResult(result);
    m_root->Update(50);
    m_root->Update(50);
  }

  CTestApp m_app;
  CCountingConfig m_config;
  SceneLog m_log;
  std::unique_ptr<CTestRootNode> m_root;
};

TEST_F(RootNodeTest, EnterHandsTheBankToGameDataAndStartsTheIntro) {
  ASSERT_EQ(m_root->Enter(), 0);
  EXPECT_EQ(CGameData::GetInstance()->m_pResBank, &m_root->GetResBank());
  EXPECT_EQ(m_root->GetPendingState(), RootState_Intro);
  EXPECT_EQ(m_root->GetPendingTransition(), Transition_Push);
  EXPECT_EQ(m_root->GetStateCount(), 0);

  m_root->Update(50);
  EXPECT_EQ(m_root->GetStateCount(), 1);
  EXPECT_EQ(m_root->CurrentName(), "intro");
  EXPECT_EQ(m_log.calls, (std::vector<std::string>{"intro.Enter", "intro.Activate"}));

  // The flags outlive the root; they forget its bank with it.
  m_root.reset();
  EXPECT_EQ(CGameData::GetInstance()->m_pResBank, nullptr);
}

TEST_F(RootNodeTest, TheFinishedScenesResultChoosesTheNext) {
  const struct {
    const char* what;
    u32 from;
    u32 result;
    const char* next;  // the scene on the stack afterwards ("" = none)
    int exitRequests;  // after two updates
    u32 assertions;
  } cases[] = {
      {"intro accepted", RootState_Intro, 1, "shell", 0, 0},
      {"intro declined", RootState_Intro, 2, "", 1, 0},
      {"intro, other result", RootState_Intro, 9, "", 1, 0},
      {"shell plays", RootState_Shell, 1, "game", 0, 0},
      {"shell result 2", RootState_Shell, 2, "game", 0, 0},
      // The shell stays and reports again at every update: each report asks
      // again.
      {"shell exits", RootState_Shell, 3, "shell", 2, 0},
      {"shell, unknown result", RootState_Shell, 4, "shell", 0, 2},
      {"game completed", RootState_Game, 1, "shell", 0, 0},
      {"game paused", RootState_Game, 2, "shell", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_root = std::make_unique<CTestRootNode>(&m_log);
    m_log = SceneLog();
    m_config.m_exitRequests = 0;
    ReachState(c.from);
    const int made = m_log.made(c.next);
    const std::string finished = m_root->CurrentName();

    Finish(c.result);
    EXPECT_EQ(m_root->CurrentName(), c.next);
    EXPECT_EQ(m_root->GetStateCount(), *c.next == 0 ? 0 : 1);
    EXPECT_EQ(m_config.m_exitRequests, c.exitRequests);
    EXPECT_EQ(AssertGetCount(), c.assertions);
    if (c.assertions != 0) {
      EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
    }
    AssertReset();
    // A scene is made anew every time its state is entered.
    if (*c.next != 0) {
      EXPECT_EQ(m_log.made(c.next), made + (finished == c.next ? 0 : 1));
    }
  }
}

TEST_F(RootNodeTest, TheRootMakesItsScenesAndAStateWithoutOneStacksNothing) {
  // The root's own scene makers.
  struct Makers : public CRootNode {
    using CRootNode::CreateGameScene;
    using CRootNode::CreateIntroScene;
    using CRootNode::CreateShellScene;
  } makers;
  const struct {
    CNode* (Makers::*make)();
    u32 classId;
  } scenes[] = {{&Makers::CreateIntroScene, ClassId_CIntroScene},
                {&Makers::CreateShellScene, ClassId_CShellScene},
                {&Makers::CreateGameScene, ClassId_CGameScene}};
  for (const auto& scene : scenes) {
    std::unique_ptr<CNode> node((makers.*scene.make)());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetClassId(), scene.classId);
  }

  // A state whose scene is not made stacks nothing.
  struct NoIntro : public CRootNode {
    CNode* CreateIntroScene() override { return nullptr; }
  } root;
  ASSERT_EQ(root.Enter(), 0);
  root.Update(50);
  EXPECT_EQ(root.GetStateCount(), 0);
  EXPECT_EQ(root.GetCurrentNode(), nullptr);
  // Nothing to report, nothing to ask.
  root.Update(50);
  EXPECT_EQ(m_config.m_exitRequests, 0);
  root.Exit();
}

TEST_F(RootNodeTest, MessagesBeforeTheStartFindAnEmptyStack) {
  const struct {
    u32 id;
    bool handled;
  } cases[] = {
      {EventId_Repaint, true},       {EventId_LayoutChanged, true}, {EventId_AppResume, true},
      {EventId_ClamshellOpen, true}, {EventId_InputAction, false},  {EventId_KeyPressed, false},
  };
  for (const auto& c : cases) EXPECT_EQ(m_root->HandleMessage(c.id, 1, 2), c.handled) << c.id;
  EXPECT_TRUE(m_log.messages.empty());
}

TEST_F(RootNodeTest, ExitDeletesTheSceneAndUnloadsTheBank) {
  ReachState(RootState_Shell);
  // A bank whose keyset the archive does not have ends failed; only an unload
  // makes it idle again.
  m_root->GetResBank().Load(0x12345);
  ASSERT_EQ(m_root->GetResBank().GetState(), ResBank_Failed);
  m_log.calls.clear();

  m_root->Exit();
  EXPECT_EQ(m_log.calls, (std::vector<std::string>{"shell.Deactivate", "shell.Exit", "shell.~"}));
  EXPECT_EQ(m_root->GetStateCount(), 0);
  EXPECT_EQ(m_root->GetResBank().GetState(), ResBank_Idle);
}

TEST_F(RootNodeTest, ProgrammingErrorsBuildAndRequestNothing) {
  ASSERT_EQ(m_root->Enter(), 0);
  m_root->Update(50);
  // A state beyond the exit.
  m_root->RequestTransition(RootState_Exit + 1, Transition_Replace);
  m_root->Update(50);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  AssertReset();
  EXPECT_EQ(m_root->GetStateCount(), 0);
  // A finished state without a node.
  m_root->OnStateDone(RootState_Intro, nullptr);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "pState != NULL");
  AssertReset();
  EXPECT_EQ(m_root->GetPendingTransition(), Transition_None);
  EXPECT_EQ(m_config.m_exitRequests, 0);
}

}  // namespace
