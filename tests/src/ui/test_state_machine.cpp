// The scene node's result and paint brackets, and the state machine's
// transitions, call orders, stack limit, message routing and paint order.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CGraphics2d_Lite.h"
#include "CGraphics_Memory.h"
#include "CStateMachineNode.h"
#include "Debug.h"
#include "EventIds.h"
#include "TestApp.h"

namespace {

using Log = std::vector<std::string>;

// A node that writes every protocol call into a shared log as "<name>.<call>".
class LogNode : public CNode {
 public:
  LogNode(Log* log, std::string name) : m_log(log), m_name(std::move(name)) {}
  ~LogNode() override { Add("~"); }

  i32 Enter() override {
    Add("Enter");
    return m_enterResult;
  }
  void Exit() override { Add("Exit"); }
  void Activate() override { Add("Activate"); }
  void Deactivate() override { Add("Deactivate"); }
  void ClearResult() override {
    Add("ClearResult");
    CNode::ClearResult();
  }
  bool HandleMessage(u32 id, uptr p1, uptr p2) override {
    Add(id == EventId_Repaint ? "Repaint" : "Message");
    m_lastP1 = p1;
    m_lastP2 = p2;
    return m_consumes;
  }
  bool Update(u32 elapsedMs) override {
    ++m_updates;
    m_lastElapsed = elapsedMs;
    return true;
  }
  bool Paint() override {
    Add("Paint");
    return m_paints;
  }

  void Add(const char* call) { m_log->push_back(m_name + "." + call); }

  Log* m_log;
  std::string m_name;
  i32 m_enterResult = 0;
  bool m_consumes = false;
  bool m_paints = false;
  int m_updates = 0;
  u32 m_lastElapsed = 0;
  uptr m_lastP1 = 0;
  uptr m_lastP2 = 0;
};

// States are letters; a state's node is named after it. kExit has no node,
// kBroken fails to build its node, kBadEnter builds a node whose Enter fails.
constexpr u32 kExit = 'x';
constexpr u32 kBroken = '!';
constexpr u32 kBadEnter = '?';

class LogMachine : public CStateMachineNode {
 public:
  explicit LogMachine(Log* log) : m_log(log) {}

  // Returns the new node through outNode along with a status. The exit state gives 0 and a null
  // node, which the push row shows leaves the stack as it was after reactivating the top. kBroken
  // still allocates a node but returns 7, and the machine then deletes it without calling Enter,
  // as the "!.~" row shows.
  i32 CreateStateNode(CNode** outNode, u32 stateId) override {
    if (stateId == kExit) {
      *outNode = nullptr;
      return 0;
    }
    // The node's name is the state's single character, so state 'B' logs calls such as "B.Enter".
    LogNode* node = new LogNode(m_log, std::string(1, static_cast<char>(stateId)));
    node->m_enterResult = stateId == kBadEnter ? 1 : 0;
    *outNode = node;
    return stateId == kBroken ? 7 : 0;
  }
  // Records each report as it arrives. When m_next holds a kind, this also queues that transition,
  // and the test below shows it takes effect at the following update rather than the current one.
  void OnStateDone(u32 stateId, CNode* node) override {
    m_done.push_back({stateId, node->GetResult()});
    if (m_next.kind != Transition_None) RequestTransition(m_next.state, m_next.kind);
  }

  // Assumes the entry at i is a LogNode. GetNodeAt gives null outside the stack, and the cast
  // keeps it null.
  LogNode* Node(i32 i) const { return static_cast<LogNode*>(GetNodeAt(i)); }
  // Spells the stack from bottom to top, so "ZA" means Z lies underneath and A is the current
  // state.
  std::string States() const {
    std::string s;
    for (i32 i = 0; i < GetStateCount(); ++i) s += static_cast<char>(GetStateAt(i));
    return s;
  }
  // Pushes each state in turn, one update each.
  void Build(const std::string& states) {
    // Each push gets its own update because a later request overwrites an earlier one. Requesting
    // every state and then updating once would push only the last state.
    for (char c : states) {
      RequestTransition(static_cast<u32>(c), Transition_Push);
      Update(0);
    }
  }

  struct Done {
    u32 state;
    u32 result;
    bool operator==(const Done& o) const { return state == o.state && result == o.result; }
  };
  Log* m_log;
  std::vector<Done> m_done;
  // A kind of Transition_None means OnStateDone reports only and requests nothing.
  struct {
    u32 state = 0;
    u32 kind = Transition_None;
  } m_next;
};

// Splits on single spaces and drops empty pieces. So "" gives an empty log and "a  b" gives {"a",
// "b"}, which lets empty expectations compare equal to a cleared log.
Log Split(const std::string& s) {
  Log out;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t end = s.find(' ', pos);
    if (end == std::string::npos) end = s.size();
    if (end > pos) out.push_back(s.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

class StateMachineTest : public ::testing::Test {
 protected:
  // Clears the assertion record, so a test's checks of AssertGetCount and AssertGetLastExpression
  // see only its own assertions.
  void SetUp() override { AssertReset(); }
  void TearDown() override {
    // Deleting the machine deletes the nodes it still holds, and their destructors write into
    // m_log, which is still alive here. The assertion record is reset afterwards.
    m_machine.reset();
    AssertReset();
  }
  Log m_log;
  std::unique_ptr<LogMachine> m_machine = std::make_unique<LogMachine>(&m_log);
};

}  // namespace

// Trace: SetResult(0) leaves 0, then 1 is kept over 2, and only after ClearResult does 2 take
// hold. So a zero does not block a later code, but the first nonzero code does block later ones
// until cleared.
TEST(NodeTest, ResultKeepsTheFirstCodeUntilCleared) {
  CNode node;
  EXPECT_EQ(node.GetClassId(), ClassId_CNode);
  EXPECT_EQ(node.GetResult(), 0u);
  node.SetResult(0);
  EXPECT_EQ(node.GetResult(), 0u);
  node.SetResult(1);
  node.SetResult(2);
  EXPECT_EQ(node.GetResult(), 1u);
  node.ClearResult();
  node.SetResult(2);
  EXPECT_EQ(node.GetResult(), 2u);
  // The defaults of the protocol calls.
  EXPECT_EQ(node.Enter(), 0);
  EXPECT_FALSE(node.HandleMessage(EventId_Repaint, 0, 0));
  EXPECT_FALSE(node.Update(50));
  EXPECT_FALSE(node.Paint());
}

TEST(NodeTest, NoOwnSurfaceAndPaintBracketsOnly) {
  AssertReset();
  CTestApp app;
  ASSERT_EQ(app.Init(), 0);
  CGraphics_Memory graphics(16, 16, RSBFormat_R5G6B5);
  ASSERT_TRUE(graphics.Init(nullptr));
  CGraphics2d_Lite g2d;
  ASSERT_TRUE(g2d.Init());
  // Both states are switched off here so the test can see BeginPaint switch them back on.
  g2d.Disable(G2dState_ColorKeyTest);
  g2d.Disable(G2dState_ConfigStateBasedOnSrcFormat);

  CNode node;
  // The platform gives no surface: false, and the surface mode stays.
  EXPECT_FALSE(node.CreateSurface(3, 256, 102400, 0, 0, 0));
  EXPECT_EQ(node.GetSurface(), nullptr);
  EXPECT_EQ(node.GetSurfaceMode(), 0u);

  // BeginPaint starts rendering on both the graphics object and the 2D renderer, and EndPaint ends
  // it on both. The graphics objects must already be initialised when these are called.
  node.BeginPaint();
  EXPECT_TRUE(graphics.m_hasRenderingBegun);
  EXPECT_TRUE(g2d.HasRenderingBegun());
  EXPECT_TRUE(g2d.IsEnabled(G2dState_ConfigStateBasedOnSrcFormat));
  EXPECT_TRUE(g2d.IsEnabled(G2dState_ColorKeyTest));  // the software renderer
  node.EndPaint();
  EXPECT_FALSE(graphics.m_hasRenderingBegun);
  EXPECT_FALSE(g2d.HasRenderingBegun());
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();

  g2d.Shutdown();
  graphics.Shutdown();
}

// Each case builds a stack, requests one transition, and checks the calls
// the next update makes and the stack it leaves.
TEST_F(StateMachineTest, TransitionCallOrders) {
  // stack is pushed bottom-up before the request, calls is the expected log split on spaces, and
  // after is the stack left behind.
  struct Case {
    const char* name;
    const char* stack;
    u32 state;
    u32 kind;
    const char* calls;
    const char* after;
  };
  // Reading the rows: a push enters the new node before deactivating the old top. A replace is a
  // pop followed by a push, so Z is reactivated and repainted before B enters. Pop-to pops one
  // entry at a time and reactivates each node it reveals. A state that is not stacked empties the
  // stack and is then pushed. Reset deactivates every entry bottom-up before exiting any of them.
  const Case cases[] = {
      {"push onto A", "A", 'B', Transition_Push,
       "B.Enter A.Deactivate B.ClearResult B.Activate A.Repaint B.Repaint", "AB"},
      {"push onto nothing", "", 'B', Transition_Push, "B.Enter B.ClearResult B.Activate B.Repaint", "B"},
      {"replace A over Z", "ZA", 'B', Transition_Replace,
       "A.Deactivate A.Exit A.~ Z.ClearResult Z.Activate Z.Repaint "
       "B.Enter Z.Deactivate B.ClearResult B.Activate Z.Repaint B.Repaint",
       "ZB"},
      {"pop A over Z", "ZA", 0, Transition_Pop, "A.Deactivate A.Exit A.~ Z.ClearResult Z.Activate Z.Repaint", "Z"},
      {"pop the last", "A", 0, Transition_Pop, "A.Deactivate A.Exit A.~", ""},
      {"pop nothing", "", 0, Transition_Pop, "", ""},
      {"reset", "ZA", 'B', Transition_Reset,
       "Z.Deactivate A.Deactivate Z.Exit Z.~ A.Exit A.~ B.Enter B.ClearResult B.Activate B.Repaint", "B"},
      {"pop to Z", "ZAB", 'Z', Transition_PopTo,
       "B.Deactivate B.Exit B.~ A.ClearResult A.Activate Z.Repaint A.Repaint "
       "A.Deactivate A.Exit A.~ Z.ClearResult Z.Activate Z.Repaint",
       "Z"},
      {"pop to a state not stacked", "ZA", 'C', Transition_PopTo,
       "A.Deactivate A.Exit A.~ Z.ClearResult Z.Activate Z.Repaint Z.Deactivate Z.Exit Z.~ "
       "C.Enter C.ClearResult C.Activate C.Repaint",
       "C"},
      {"pop to the top", "ZA", 'A', Transition_PopTo, "", "ZA"},
      {"push an exit state", "A", kExit, Transition_Push, "A.Deactivate A.ClearResult A.Activate A.Repaint", "A"},
      {"replace by an exit state", "ZA", kExit, Transition_Replace,
       "A.Deactivate A.Exit A.~ Z.ClearResult Z.Activate Z.Repaint "
       "Z.Deactivate Z.ClearResult Z.Activate Z.Repaint",
       "Z"},
      {"node that cannot be built", "A", kBroken, Transition_Push, "!.~", "A"},
      {"Enter fails: the node stays", "A", kBadEnter, Transition_Push,
       "?.Enter A.Deactivate ?.ClearResult ?.Activate A.Repaint ?.Repaint", "A?"},
      {"no request", "A", 'B', Transition_None, "", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_machine = std::make_unique<LogMachine>(&m_log);
    m_machine->Enter();
    m_machine->Build(c.stack);
    m_log.clear();
    m_machine->RequestTransition(c.state, c.kind);
    m_machine->Update(0);
    EXPECT_EQ(m_log, Split(c.calls));
    EXPECT_EQ(m_machine->States(), c.after);
    const i32 n = m_machine->GetStateCount();
    // Whatever the transition, the current node and state are the top entry, or null and 0 when
    // the stack is empty. No request stays pending after the update.
    EXPECT_EQ(m_machine->GetCurrentNode(), n > 0 ? m_machine->GetNodeAt(n - 1) : nullptr);
    EXPECT_EQ(m_machine->GetCurrentState(), n > 0 ? m_machine->GetStateAt(n - 1) : 0u);
    EXPECT_EQ(m_machine->GetPendingTransition(), u32{Transition_None});
  }
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(StateMachineTest, UnknownKindChangesNothing) {
  m_machine->Build("A");
  m_log.clear();
  // The kind 6 is not one the machine handles. The update raises an assertion whose expression is
  // "FALSE" and makes no node calls.
  m_machine->RequestTransition('B', 6);
  m_machine->Update(0);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  EXPECT_TRUE(m_log.empty());
  EXPECT_EQ(m_machine->States(), "A");
}

TEST_F(StateMachineTest, LastRequestWins) {
  m_machine->Build("A");
  m_machine->RequestTransition('B', Transition_Push);
  // The second request overwrites the first, so A is replaced by C and B is never created.
  m_machine->RequestTransition('C', Transition_Replace);
  EXPECT_EQ(m_machine->GetPendingState(), u32{'C'});
  m_machine->Update(0);
  EXPECT_EQ(m_machine->States(), "C");
  // Applied once: the next update has nothing to do.
  m_machine->Update(0);
  EXPECT_EQ(m_machine->States(), "C");
}

// The stack holds CStateMachineNode::kMaxStates entries. Here that is ten, filled by A through J.
TEST_F(StateMachineTest, TenEntriesAtMost) {
  m_machine->Build("ABCDEFGHIJ");
  ASSERT_EQ(m_machine->GetStateCount(), CStateMachineNode::kMaxStates);
  m_log.clear();
  m_machine->RequestTransition('K', Transition_Push);
  m_machine->Update(0);
  // The top is activated again (and every stacked node repaints), then the
  // node that found no room is deleted.
  Log expected = {"J.Deactivate", "J.ClearResult", "J.Activate"};
  for (char c : std::string("ABCDEFGHIJ")) expected.push_back(std::string(1, c) + ".Repaint");
  expected.push_back("K.~");
  EXPECT_EQ(m_log, expected);
  EXPECT_EQ(m_machine->States(), "ABCDEFGHIJ");
  EXPECT_EQ(m_machine->GetCurrentState(), u32{'J'});
}

TEST_F(StateMachineTest, UpdatesTheCurrentNodeAndReportsItsResult) {
  m_machine->Build("AB");
  LogNode* a = m_machine->Node(0);
  LogNode* b = m_machine->Node(1);
  // Build already updated A while it was on top, so the count is taken now to show that the update
  // below skips it.
  const int aUpdates = a->m_updates;
  m_machine->Update(40);
  EXPECT_EQ(b->m_lastElapsed, 40u);
  EXPECT_EQ(a->m_updates, aUpdates);  // only the top is updated
  EXPECT_TRUE(m_machine->m_done.empty());

  // A result is reported at every update while nothing is requested.
  b->SetResult(2);
  m_machine->Update(10);
  m_machine->Update(10);
  EXPECT_EQ(m_machine->m_done, (std::vector<LogMachine::Done>{{'B', 2}, {'B', 2}}));
  // Popping back to B itself leaves the result, so it reports again.
  m_machine->m_done.clear();
  // Popping to the state already on top makes no node calls, like the "pop to the top" row. B's
  // result therefore survives and is reported again at this update.
  m_machine->RequestTransition('B', Transition_PopTo);
  m_machine->Update(10);
  EXPECT_EQ(m_machine->m_done, (std::vector<LogMachine::Done>{{'B', 2}}));
  // A request from OnStateDone is applied at the next update, where the
  // revealed node's result is cleared.
  m_machine->m_done.clear();
  m_machine->m_next = {0, Transition_Pop};
  a->SetResult(5);
  // This update reports B's result of 2 and, through m_next, queues a pop. A's result of 5 is not
  // reported because A is not on top.
  m_machine->Update(0);
  EXPECT_EQ(m_machine->m_done.size(), 1u);
  m_machine->m_next = {0, Transition_None};
  // Now the pop is applied. A's ClearResult resets its 5 to 0, so A, now on top, reports nothing.
  m_machine->Update(0);
  EXPECT_EQ(m_machine->States(), "A");
  EXPECT_EQ(a->GetResult(), 0u);
  EXPECT_EQ(m_machine->m_done.size(), 1u);
}

TEST_F(StateMachineTest, BroadcastsReachEveryNodeOthersOnlyTheTop) {
  const u32 broadcast[] = {EventId_Repaint,   EventId_LayoutChanged, EventId_ClamshellClose, EventId_ClamshellOpen,
                           EventId_AppSuspend, EventId_AppRefocus,    EventId_AppResume,      EventId_AppInterrupt};
  // With an empty stack a broadcast still counts as handled; other ids not.
  for (u32 id : broadcast) EXPECT_TRUE(m_machine->HandleMessage(id, 0, 0));
  EXPECT_FALSE(m_machine->HandleMessage(EventId_InputUp, 0, 0));

  m_machine->Build("ABC");
  m_machine->Node(1)->m_consumes = true;  // the middle node would consume
  for (u32 id : broadcast) {
    SCOPED_TRACE(id);
    m_log.clear();
    EXPECT_TRUE(m_machine->HandleMessage(id, 0, 0));
    const char* what = id == EventId_Repaint ? "Repaint" : "Message";
    EXPECT_EQ(m_log, (Log{std::string("A.") + what, std::string("B.") + what, std::string("C.") + what}));
  }
  const struct {
    u32 id;
    bool topConsumes;
  } others[] = {{EventId_InputUp, false}, {EventId_InputAction, true}, {EventId_KeyPressed, true},
                {EventId_WidgetAction, false}};
  // For non-broadcast ids the machine's return value is the top node's own return value.
  for (const auto& o : others) {
    SCOPED_TRACE(o.id);
    m_machine->Node(2)->m_consumes = o.topConsumes;
    m_log.clear();
    // The address of the test object fills a full pointer width, which shows that p2 passes
    // through uptr without being cut.
    const uptr pointer = reinterpret_cast<uptr>(this);
    EXPECT_EQ(m_machine->HandleMessage(o.id, 11, pointer), o.topConsumes);
    EXPECT_EQ(m_log, Log{"C.Message"});
    EXPECT_EQ(m_machine->Node(2)->m_lastP1, 11u);
    EXPECT_EQ(m_machine->Node(2)->m_lastP2, pointer);  // pointer-sized arguments arrive whole
  }
}

// Nodes paint bottom-up. Once one node has painted, every node above it gets a Repaint message
// just before its own Paint. The machine returns true if any node painted. Trace "B": A paints
// nothing, B paints, then C gets Repaint and Paint.
TEST_F(StateMachineTest, PaintsBottomUpAndRepaintsWhatLiesAbove) {
  const struct {
    const char* painters;  // which of A, B, C draw
    const char* calls;
    bool result;
  } cases[] = {
      {"", "A.Paint B.Paint C.Paint", false},
      {"A", "A.Paint B.Repaint B.Paint C.Repaint C.Paint", true},
      {"B", "A.Paint B.Paint C.Repaint C.Paint", true},
      {"C", "A.Paint B.Paint C.Paint", true},
  };
  m_machine->Build("ABC");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.painters);
    for (i32 i = 0; i < 3; ++i) {
      // A node paints when its letter appears in the painters string. For "B" only the middle node
      // does.
      m_machine->Node(i)->m_paints = std::string(c.painters).find(static_cast<char>('A' + i)) != std::string::npos;
    }
    m_log.clear();
    EXPECT_EQ(m_machine->Paint(), c.result);
    EXPECT_EQ(m_log, Split(c.calls));
  }
}

TEST_F(StateMachineTest, LowestEntryOfAState) {
  m_machine->Build("ABA");
  // With the stack "ABA", 'A' maps to index 0, the lowest of its two entries, not to the top
  // entry.
  EXPECT_EQ(m_machine->GetStateNode('A'), m_machine->GetNodeAt(0));
  EXPECT_EQ(m_machine->GetStateNode('B'), m_machine->GetNodeAt(1));
  EXPECT_EQ(m_machine->GetStateNode('Q'), nullptr);
  EXPECT_EQ(m_machine->GetNodeAt(3), nullptr);
  EXPECT_EQ(m_machine->GetNodeAt(-1), nullptr);
}

TEST_F(StateMachineTest, ActivateDeactivateExitAndDestruction) {
  m_machine->Build("AB");
  m_log.clear();
  // Deactivate and Activate reach only the top node.
  m_machine->Deactivate();
  m_machine->Activate();
  EXPECT_EQ(m_log, (Log{"B.Deactivate", "B.Activate"}));
  m_log.clear();
  // Exit deactivates every node bottom-up and then exits and deletes each one bottom-up, leaving
  // no current node.
  m_machine->Exit();
  EXPECT_EQ(m_log, Split("A.Deactivate B.Deactivate A.Exit A.~ B.Exit B.~"));
  EXPECT_EQ(m_machine->GetStateCount(), 0);
  EXPECT_EQ(m_machine->GetCurrentNode(), nullptr);
  // Deleting a machine that still holds nodes clears them the same way.
  m_machine->Build("C");
  m_log.clear();
  m_machine.reset();
  EXPECT_EQ(m_log, Split("C.Deactivate C.Exit C.~"));
}

TEST_F(StateMachineTest, EnterStartsEmpty) {
  m_machine->Build("AB");
  // The pending request is dropped by the Enter below, not applied.
  m_machine->RequestTransition('C', Transition_Push);
  m_log.clear();
  EXPECT_EQ(m_machine->Enter(), 0);
  // Nodes still stacked are exited and deleted rather than lost.
  EXPECT_EQ(m_log, Split("A.Deactivate B.Deactivate A.Exit A.~ B.Exit B.~"));
  EXPECT_EQ(m_machine->GetStateCount(), 0);
  EXPECT_EQ(m_machine->GetPendingTransition(), u32{Transition_None});
  // Activating an empty machine activates nothing.
  m_log.clear();
  m_machine->Activate();
  EXPECT_TRUE(m_log.empty());
}

namespace {

// An outer machine whose state 'S' is an inner machine that pushes 'a' on
// Enter.
class InnerMachine : public LogMachine {
 public:
  using LogMachine::LogMachine;
  // The base Enter empties the stack and drops any pending request, so the request has to come
  // after it or it would be lost.
  i32 Enter() override {
    CStateMachineNode::Enter();
    RequestTransition('a', Transition_Push);
    return 0;
  }
};

class OuterMachine : public LogMachine {
 public:
  using LogMachine::LogMachine;
  // Only 'S' builds an inner machine, and every other state falls back to LogNode. m_inner is only
  // an observer, because the outer machine deletes the node it holds.
  i32 CreateStateNode(CNode** outNode, u32 stateId) override {
    if (stateId != 'S') return LogMachine::CreateStateNode(outNode, stateId);
    m_inner = new InnerMachine(m_log);
    *outNode = m_inner;
    return 0;
  }
  InnerMachine* m_inner = nullptr;
};

}  // namespace

TEST_F(StateMachineTest, MachineInMachineStartsInTheSameUpdate) {
  // outer lives on the stack and is destroyed at the end of the test, deleting the inner machine
  // and its 'a' node while the fixture's log still exists.
  OuterMachine outer(&m_log);
  outer.Enter();
  outer.RequestTransition('S', Transition_Push);
  outer.Update(0);
  ASSERT_NE(outer.m_inner, nullptr);
  EXPECT_EQ(outer.GetCurrentNode(), outer.m_inner);
  // The inner machine was entered and activated with an empty stack; its
  // first state came at its first update, which the outer update ran.
  EXPECT_EQ(m_log, Split("a.Enter a.ClearResult a.Activate a.Repaint"));
  EXPECT_EQ(outer.m_inner->States(), "a");
}
