/*
 * Exercises event delivery through listeners, posted messages and the executor's registry, each
 * test on a fresh AppFixture application. TestListener wraps a CEventListener whose static
 * callback writes a log line and may run an action, so tests compare the log, or a string of
 * names, against the expected delivery order. Send delivers a message at once through
 * CExecutable::Update. CEvent::Post queues it in the executor's registry for the next Frame after
 * Start. DispatchChangesTest reruns the callback-mutation cases with m_eventQueryTableSize set and
 * unset, and SmallPoolTest shrinks the message pool to two fixed blocks so that it can be
 * exhausted.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CEventListener.h"
#include "CEventPool.h"
#include "CExecutableRegistry.h"
#include "CHandleGenerator.h"
#include "CMessage.h"
#include "CMessagePool.h"
#include "CRegistry.h"
#include "SystemsTestUtil.h"

namespace {

// Two distinct ids whose low bytes show in the log lines: 0x0A0A0A0A & 0xFF is 10, and kEventB
// gives 11.
constexpr u32 kEventA = 0x0A0A0A0A;
constexpr u32 kEventB = 0x0B0B0B0B;

// A listener that logs "<name>:<event id low byte>:<p1>" and runs an action.
struct TestListener {
  // A zero handle draws a fresh one from the handle generator, so only tests that target a
  // listener pass a fixed one. The user data is this object, so a TestListener must stay where it
  // was built, which is why the tests hold them on the stack or in unique_ptr.
  explicit TestListener(std::string n, std::vector<std::string>* l, u32 handle = 0) : name(std::move(n)), log(l) {
    listener.Init(handle != 0 ? handle : CHandleGenerator::GetInstance()->NextHandle(), this, &TestListener::Callback);
  }
  // Reads a first parameter only from CMessage events that have one, so any other delivery logs 0
  // as p1.
  static bool Callback(CEvent* event, CEventListener* listener) {
    auto* self = static_cast<TestListener*>(listener->GetUserData());
    u32 p1 = 0;
    if (event->GetClassId() == ClassId_CMessage && static_cast<CMessage*>(event)->GetParameterCount() > 0) {
      p1 = static_cast<u32>(static_cast<CMessage*>(event)->GetParam(0)->value);
    }
    // For example, listener L receiving kEventA with p1 7 logs "L:10:7".
    if (self->log != nullptr) self->log->push_back(self->name + ":" + std::to_string(event->GetId() & 0xFF) + ":" + std::to_string(p1));
    // Read before the action runs, because the action may destroy this listener and self with it.
    const bool handled = self->handles;
    // A copy, so that the action may delete its own listener.
    if (std::function<void(CEvent*)> act = self->action) act(event);
    // In TargetedAndBroadcastDelivery a true result sets the message's handled flag but does not
    // stop a broadcast from reaching the later listeners.
    return handled;
  }
  CEventListener listener;
  std::string name;
  std::vector<std::string>* log;
  std::function<void(CEvent*)> action;
  bool handles = false;
};

// Two uint32 parameter triples, p1 and a zero, and no sender; returns null once a non-growable
// pool is exhausted, as SmallPoolTest shows.
CMessage* NewMessage(u32 id, u32 target = 0, u32 p1 = 0) {
  return new CMessage(nullptr, id, target, 2, ParamType_uint32, 0, p1, ParamType_uint32, 0, 0);
}

// Sends at once, as the application's HandleEvent does.
void Send(u32 id, u32 target = 0, u32 p1 = 0) {
  CMessage* m = NewMessage(id, target, p1);
  // A failing ASSERT in this void helper returns from the helper only, not from the calling test.
  ASSERT_NE(m, nullptr);
  CExecutable::Update(m);
}

// True while the event registry holds an entry under id; tests use it to see when removing the
// last listening of an id removed that id's registry.
bool HasIdRegistry(u32 id) {
  CRegistry* events = GetEventRegistry();
  return events != nullptr && events->Query(0, id, nullptr);
}

class EventsTest : public AppFixture {
 protected:
  std::vector<std::string> m_log;
};

TEST_F(EventsTest, PostedMessageArrivesAtTheNextFrameStepAndIsFreed) {
  Start();
  TestListener l("L", &m_log);
  ASSERT_TRUE(l.listener.Listen(kEventA));
  // Posting adds one element to the executor's registry, and the next frame step takes it away
  // again.
  CExecutableRegistry* reg = Executor()->GetRegistry();
  const u32 before = reg->GetCount();
  ASSERT_TRUE(CEvent::Post(NewMessage(kEventA, 0, 7)));
  EXPECT_EQ(reg->GetCount(), before + 1);
  CRegistryElement* posted = reg->GetHead();  // ahead of the default priority
  EXPECT_EQ(posted->GetClassKey(), ClassId_CMessage);
  EXPECT_EQ(posted->GetPriority(), kPriorityPostedEvent);
  // Posted elements get a generated handle: bit 30 set and bit 31 clear.
  EXPECT_EQ(posted->GetHandle() & 0xC0000000u, 0x40000000u);
  EXPECT_TRUE(m_log.empty());
  // The first frame after Start delivers and removes the message; the second frame shows that it
  // is not delivered again.
  Frame(50);
  EXPECT_EQ(m_log, (std::vector<std::string>{"L:10:7"}));
  EXPECT_EQ(reg->GetCount(), before);
  Frame(50);
  EXPECT_EQ(m_log.size(), 1u);
}

TEST_F(EventsTest, PostedMessagesKeepTheirOrderAndPostsDuringTheRunLandByPriority) {
  Start();
  TestListener a("A", &m_log);
  TestListener b("B", &m_log);
  a.listener.Listen(kEventA);
  b.listener.Listen(kEventB);
  // A posted message whose delivery posts another: that one lands behind it
  // (same priority) and arrives in the same pass.
  a.action = [](CEvent* e) {
    // Only the delivery of the message with p1 1 posts, so the chain stops after one extra
    // message.
    if (static_cast<CMessage*>(e)->GetParam(0)->value == 1) CEvent::Post(NewMessage(kEventB, 0, 3));
  };
  CEvent::Post(NewMessage(kEventA, 0, 1));
  CEvent::Post(NewMessage(kEventA, 0, 2));
  Frame(50);
  // A:1 and A:2 keep their posting order, and B:3, posted while A:1 was delivered, follows them
  // within the same frame.
  EXPECT_EQ(m_log, (std::vector<std::string>{"A:10:1", "A:10:2", "B:11:3"}));

  // An executable of default priority posting during the run: the message
  // lands ahead of it and waits for the next frame step.
  m_log.clear();
  auto* poster = new CTestExecutable("poster", &m_log);
  poster->SetRuns(1);
  poster->SetAutoDelete(true);
  poster->m_onExecute = [](CTestExecutable*) { CEvent::Post(NewMessage(kEventB, 0, 4)); };
  CExecutableRegistry* reg = Executor()->GetRegistry();
  // Registered at kPriorityDefault, so it runs behind posted-priority elements, and its post lands
  // ahead of it, already passed in this run.
  reg->Register(reg->CreateElement(0x55, poster, ClassId_CExecutable, kPriorityDefault));
  Frame(50);
  // The message posted by poster is not yet delivered in the frame that ran poster.
  EXPECT_EQ(m_log, (std::vector<std::string>{"poster"}));
  Frame(50);
  EXPECT_EQ(m_log, (std::vector<std::string>{"poster", "B:11:4"}));
}

// There is no Start here: Update delivers synchronously, so the executor's state plays no part.
TEST_F(EventsTest, TargetedAndBroadcastDelivery) {
  TestListener l1("1", &m_log, 0x101);
  TestListener l2("2", &m_log, 0x102);
  TestListener l3("3", &m_log, 0x103);
  // Only listener 2 reports handled, which decides the handled flag expected in each case below.
  l2.handles = true;
  // Listen order 1, 2, 3 at equal priority; 3 also at a higher priority.
  l1.listener.Listen(kEventA);
  l2.listener.Listen(kEventA);
  l3.listener.Listen(kEventA);
  TestListener hi("hi", &m_log, 0x104);
  hi.listener.Listen(kEventA, kPriorityDefault + 1);
  // Target 0 broadcasts to every listener, hi first by its higher priority and then in listen
  // order. A non-zero target reaches only the listener with that handle, and both handled and
  // delivered follow that listener's result: 0x102 gives true, 0x103 gives false.
  const struct {
    u32 target;
    std::vector<std::string> got;
    bool handled;
  } cases[] = {
      {0, {"hi:10:0", "1:10:0", "2:10:0", "3:10:0"}, true},
      {0x102, {"2:10:0"}, true},
      {0x103, {"3:10:0"}, false},
      {0x999, {}, false},  // no listener with that handle: dropped
  };
  for (const auto& c : cases) {
    m_log.clear();
    auto* m = NewMessage(kEventA, c.target);
    // Kept alive past Update so that its flags can still be read; the loop deletes it.
    m->SetAutoDelete(false);
    CExecutable::Update(m);
    EXPECT_EQ(m_log, c.got) << c.target;
    EXPECT_EQ(m->IsHandled(), c.handled) << c.target;
    EXPECT_EQ(m->IsDelivered(), c.handled) << c.target;
    delete m;
  }
  // An id nobody listens to.
  m_log.clear();
  Send(kEventB);
  EXPECT_TRUE(m_log.empty());
}

TEST_F(EventsTest, PostedMessageToAnAbsentTargetIsDroppedSilently) {
  Start();
  TestListener l("L", &m_log, 0x300);
  l.listener.Listen(kEventA);
  const u32 before = Executor()->GetRegistry()->GetCount();
  // 0x301 has no listener, so nothing is delivered, yet the posted element still leaves the
  // registry.
  CEvent::Post(NewMessage(kEventA, 0x301));
  Frame(50);
  EXPECT_TRUE(m_log.empty());
  EXPECT_EQ(Executor()->GetRegistry()->GetCount(), before);
}

TEST_F(EventsTest, ListeningTwiceDeliversTwiceUnlistenRemovesOneAndTheDestructorTheRest) {
  {
    TestListener l("L", &m_log);
    l.listener.Listen(kEventA);
    // Listening twice to one id makes one message reach the listener twice.
    l.listener.Listen(kEventA);
    Send(kEventA);
    EXPECT_EQ(m_log.size(), 2u);
    l.listener.Unlisten(kEventA);  // one listening goes
    m_log.clear();
    Send(kEventA);
    EXPECT_EQ(m_log.size(), 1u);
    // Left listening so that the destructor has an element to remove.
    l.listener.Listen(kEventA);
  }  // the destructor leaves no element of the listener behind
  EXPECT_FALSE(HasIdRegistry(kEventA));
  m_log.clear();
  Send(kEventA);
  EXPECT_TRUE(m_log.empty());
}

TEST_F(EventsTest, LastListenerGoneRemovesTheIdRegistryAndListenMakesItAgain) {
  // The terminating zero ends the list for ListenList and UnlistenList.
  const u32 ids[] = {kEventA, kEventB, 0};
  {
    TestListener l("L", &m_log);
    EXPECT_TRUE(l.listener.ListenList(ids));
    EXPECT_TRUE(HasIdRegistry(kEventA));
    EXPECT_TRUE(HasIdRegistry(kEventB));
    // Removing each id's last listening removes that id's registry too.
    l.listener.UnlistenList(ids);
    EXPECT_FALSE(HasIdRegistry(kEventA));
    EXPECT_FALSE(HasIdRegistry(kEventB));
    // Listen makes the removed registry again when it is needed.
    EXPECT_TRUE(l.listener.Listen(kEventA));
    EXPECT_TRUE(HasIdRegistry(kEventA));
  }  // the destructor unlistens everywhere
  EXPECT_FALSE(HasIdRegistry(kEventA));
  // Three registries were made: one for A and one for B by ListenList, then A again by Listen.
  EXPECT_EQ(m_app->m_queryParamCalls, 3u);  // asked once per registry made
}

// Listener set-ups whose callbacks change the listeners of the id being
// delivered. Run with plain and accelerated per-id registries.
class DispatchChangesTest : public EventsTest, public ::testing::WithParamInterface<bool> {
 protected:
  // GetParam() true sets m_eventQueryTableSize to 7 and false sets it to 0, so every case runs
  // under both settings.
  void Configure(CTestApp& app) override { app.m_eventQueryTableSize = GetParam() ? 7 : 0; }
};

TEST_P(DispatchChangesTest, CallbacksMayUnlistenAndDeleteListeners) {
  const struct {
    const char* name;
    int actor;                 // index of the listener whose callback acts
    bool listensNew;           // it first adds a listener (lands at the tail)
    std::vector<int> deletes;  // then deletes these listeners (itself included)
    std::string got;
    bool idRegistryLeft;
  } cases[] = {
      {"self", 1, false, {1}, "abc", true},
      {"next", 1, false, {2}, "ab", true},
      {"self and next", 1, false, {1, 2}, "ab", true},
      {"previous", 1, false, {0}, "abc", true},
      {"every one, the last acting", 2, false, {0, 1, 2}, "abc", false},
      {"every one, the first acting", 0, false, {0, 1, 2}, "a", false},
      {"a new one, then every old one", 0, true, {0, 1, 2}, "an", true},
      {"a new one behind", 0, true, {}, "abcn", true},
  };
  // Each case builds listeners a, b and c on kEventA in that order. Every callback appends its
  // name, and the actor then adds and deletes listeners. For example, in "next" b deletes c, so c
  // is never called and got is "ab". In "previous" a has already run, giving "abc". In "a new one
  // behind" n lands at the tail and is reached in the same delivery, giving "abcn".
  for (const auto& c : cases) {
    std::string got;
    std::vector<std::unique_ptr<TestListener>> ls;
    for (char n = 'a'; n <= 'c'; ++n) {
      ls.push_back(std::make_unique<TestListener>(std::string(1, n), nullptr));
      ls.back()->listener.Listen(kEventA);
    }
    std::unique_ptr<TestListener> added;
    TestListener* actor = ls[static_cast<size_t>(c.actor)].get();
    for (auto& l : ls) {
      TestListener* self = l.get();
      // self is captured by value because the lambda lives inside the listener that it may
      // destroy; everything else is this iteration's locals, by reference.
      l->action = [&, self](CEvent*) {
        got += self->name;
        if (self != actor) return;
        if (c.listensNew) {
          added = std::make_unique<TestListener>("n", nullptr);
          added->action = [&got](CEvent*) { got += "n"; };
          added->listener.Listen(kEventA);
        }
        // Resetting destroys the listener while its id is being delivered, which is the case under
        // test.
        for (int i : c.deletes) ls[static_cast<size_t>(i)].reset();
      };
    }
    Send(kEventA);
    EXPECT_EQ(got, c.got) << c.name;
    EXPECT_EQ(HasIdRegistry(kEventA), c.idRegistryLeft) << c.name;
    // The survivors still listen to kEventA, so the Send below would run their actions again;
    // clearing them leaves that Send to logging only.
    for (auto& l : ls) {
      if (l) l->action = nullptr;
    }
    if (added) added->action = nullptr;
    // A later Listen finds or makes the id's registry, and delivery works.
    TestListener after("z", &m_log);
    ASSERT_TRUE(after.listener.Listen(kEventA));
    m_log.clear();
    Send(kEventA);
    // Survivors log to null, so only z shows up in m_log.
    EXPECT_EQ(m_log, (std::vector<std::string>{"z:10:0"})) << c.name;
  }
}

TEST_P(DispatchChangesTest, NestedDeliveryOfTheSameIdWhileItsListenersGo) {
  std::string got;
  auto a = std::make_unique<TestListener>("a", nullptr);
  auto b = std::make_unique<TestListener>("b", nullptr);
  a->listener.Listen(kEventA);
  b->listener.Listen(kEventA);
  // depth lets only the outer call to a start a nested delivery.
  int depth = 0;
  a->action = [&](CEvent*) {
    got += "a";
    if (depth++ == 0) {
      Send(kEventA);  // inner delivery: a again, then b, which deletes both
    }
  };
  b->action = [&](CEvent*) {
    got += "b";
    a.reset();
    b.reset();
  };
  Send(kEventA);
  // Outer a, nested a, then nested b deletes both listeners; the outer pass then calls no one
  // else, which gives "aab" and leaves no registry for the id.
  EXPECT_EQ(got, "aab");
  EXPECT_FALSE(HasIdRegistry(kEventA));
}

// Bool() runs each DispatchChangesTest case once with false and once with true.
INSTANTIATE_TEST_SUITE_P(PlainAndAccelerated, DispatchChangesTest, ::testing::Bool());

TEST_F(EventsTest, MessageParameters) {
  int object = 0;
  // Three triples of type, reserved and value: 5, -1 and the address of a local.
  std::unique_ptr<CMessage> m(new CMessage(nullptr, kEventA, 0, 3, ParamType_uint32, 0, 5u, ParamType_uint32, 0, -1,
                                           ParamType_uint32, 0, &object));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetClassId(), ClassId_CMessage);
  EXPECT_EQ(m->GetEventId(), kEventA);
  EXPECT_EQ(m->GetParameterCount(), 3);
  EXPECT_EQ(m->GetParam(0)->type, ParamType_uint32);
  EXPECT_EQ(m->GetParam(0)->reserved, 0u);
  EXPECT_EQ(m->GetParam(0)->value, 5u);
  EXPECT_EQ(m->GetParam(1)->value, 0xFFFFFFFFu);  // a 32-bit value, whatever its sign
  EXPECT_EQ(reinterpret_cast<int*>(m->GetParam(2)->value), &object);
  // A new message runs once, deletes itself after running and has the default priority.
  EXPECT_EQ(m->GetRuns(), 1u);
  EXPECT_TRUE(m->GetAutoDelete());
  EXPECT_EQ(m->GetPriority(), kPriorityDefault);

  // Bounds: 0..count-1 answer, anything else asserts and reads zeros.
  m->Set(this, kEventB, 9, 2, ParamType_uint32, 0, 1, ParamType_uint32, 0, 2);
  EXPECT_EQ(m->GetParameterCount(), 2);
  EXPECT_EQ(m->GetTarget(), 9u);
  EXPECT_EQ(m->GetSender(), this);
  EXPECT_EQ(m->GetParam(1)->value, 2u);
  EXPECT_EQ(AssertGetCount(), 0u);
  // Index 2 equals the count, 3 and 8 lie beyond it, and -1 is negative. Each call returns a
  // non-null, zeroed parameter and raises one assertion.
  for (i32 bad : {2, 3, 8, -1}) {
    const CMessageParameter* p = m->GetParam(bad);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, 0u);
    EXPECT_EQ(p->value, 0u);
    EXPECT_STREQ(AssertGetLastExpression(), "paramId < m_nOfParameters");
  }
  EXPECT_EQ(TakeAsserts(), 4u);

  // A count that disagrees with the triples given keeps what is there.
  m->Set(nullptr, kEventA, 0, 3, ParamType_uint32, 0, 1);
  EXPECT_EQ(m->GetParameterCount(), 1);
  EXPECT_EQ(TakeAsserts(), 1u);
  m->Set(nullptr, kEventA, 0, 0);
  EXPECT_EQ(m->GetParameterCount(), 0);
  EXPECT_EQ(TakeAsserts(), 0u);
}

TEST_F(EventsTest, EventsAndMessagesComeFromTheirPools) {
  CMessagePool* mp = CMessagePool::Find();
  CEventPool* ep = CEventPool::Find();
  ASSERT_NE(mp, nullptr);
  ASSERT_NE(ep, nullptr);
  // Each pool's block size is exactly the size of the object it serves.
  EXPECT_EQ(mp->GetBlockSize(), sizeof(CMessage));
  EXPECT_EQ(ep->GetBlockSize(), sizeof(CEvent));
  // Storage from Allocate, constructed in place, goes back with delete.
  void* block = CMessage::Allocate(sizeof(CMessage));
  ASSERT_NE(block, nullptr);
  CMessage* m = new (block) CMessage(nullptr, kEventA, 0, 0);
  delete m;
  void* again = CMessage::Allocate();
  EXPECT_EQ(again, block);  // the freed block is reused first
  CMessage::Free(again);
  // Too big for a block.
  EXPECT_EQ(CMessage::Allocate(sizeof(CMessage) + 1), nullptr);
  EXPECT_EQ(TakeAsserts(), 1u);
  std::unique_ptr<CEvent> e(new CEvent(nullptr, kEventA, 0, 0x10000, 3));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetClassId(), ClassId_CEvent);
  // The period 0x10000 and the 3 runs passed to the constructor read back unchanged.
  EXPECT_EQ(e->GetPeriod(), 0x10000);
  EXPECT_EQ(e->GetRuns(), 3u);
}

class SmallPoolTest : public EventsTest {
 protected:
  void Configure(CTestApp& app) override {
    // Two blocks that cannot grow, so the third NewMessage below fails.
    app.m_messagePoolCapacity = 2;
    app.m_messagePoolGrowable = false;
  }
};

TEST_F(SmallPoolTest, AnExhaustedPoolGivesNullMessagesCleanly) {
  Start();
  TestListener l("L", &m_log);
  l.listener.Listen(kEventA);
  // HandleEvent borrowed and returned a block for AppStart already.
  CMessage* a = NewMessage(kEventA, 0, 1);
  CMessage* b = NewMessage(kEventA, 0, 2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both blocks are out, so c is null and Post refuses it.
  CMessage* c = NewMessage(kEventA, 0, 3);
  EXPECT_EQ(c, nullptr);
  EXPECT_FALSE(CEvent::Post(c));
  m_app->HandleEvent(kEventA, 4, 0);  // cannot send either: nothing happens
  EXPECT_TRUE(CEvent::Post(a));
  EXPECT_TRUE(CEvent::Post(b));
  // Delivering both posted messages returns their blocks, which the HandleEvent below needs.
  Frame(50);
  EXPECT_EQ(m_log, (std::vector<std::string>{"L:10:1", "L:10:2"}));
  // Both blocks are back.
  m_app->HandleEvent(kEventA, 5, 0);
  EXPECT_EQ(m_log.back(), "L:10:5");
}

TEST_F(EventsTest, PostingWithoutAnExecutorFailsAndFreesTheMessage) {
  Executor()->Stop();
  EXPECT_FALSE(CEvent::Post(NewMessage(kEventA)));
  EXPECT_EQ(TakeAsserts(), 1u);  // "CApp::GetExecutor()->GetRegistry()"
  void* block = CMessage::Allocate();
  EXPECT_NE(block, nullptr);  // the pool is whole again
  CMessage::Free(block);
}

TEST_F(EventsTest, ListenerMisuse) {
  TestListener l("L", &m_log);
  // l already ran Init in its constructor, so this second Init asserts.
  l.listener.Init(5, nullptr, nullptr);  // second Init
  EXPECT_STREQ(AssertGetLastExpression(), "m_handle == (Handle)NULL");
  EXPECT_EQ(TakeAsserts(), 1u);
  l.listener.Listen(0);
  EXPECT_STREQ(AssertGetLastExpression(), "eventId");
  EXPECT_EQ(TakeAsserts(), 1u);
  // A listener without handle.
  CEventListener bare;
  bare.Listen(kEventA);
  EXPECT_STREQ(AssertGetLastExpression(), "m_handle");
  EXPECT_EQ(TakeAsserts(), 1u);
  // Tidies the bare listener after its failed Listen.
  bare.UnlistenAll();
  // Without an event registry Listen says no.
  DestroyEventRegistry();
  EXPECT_FALSE(l.listener.Listen(kEventA));
  EXPECT_TRUE(CreateEventRegistry());
  EXPECT_FALSE(CreateEventRegistry());  // only one
  EXPECT_EQ(TakeAsserts(), 0u);
}

TEST_F(EventsTest, HandleEventSendsAtOnceWithTwoParameters) {
  std::vector<std::pair<u32, u32>> got;
  CEventListener l;
  struct Sink {
    std::vector<std::pair<u32, u32>>* got;
  } sink{&got};
  // The callback must be a captureless lambda to convert to the callback pointer, so the result
  // vector travels through the user data instead.
  l.Init(0x77, &sink, [](CEvent* e, CEventListener* self) {
    auto* m = static_cast<CMessage*>(e);
    EXPECT_EQ(m->GetParameterCount(), 2);
    EXPECT_EQ(m->GetSender(), CApp::GetInstance());
    static_cast<Sink*>(self->GetUserData())->got->emplace_back(static_cast<u32>(m->GetParam(0)->value),
                                                               static_cast<u32>(m->GetParam(1)->value));
    return true;
  });
  l.Listen(EventId_MouseMove);
  // HandleEvent's two arguments become the message's two parameters, 3 and 0x00140010, and the
  // application instance is its sender.
  m_app->HandleEvent(EventId_MouseMove, 3, 0x00140010);
  EXPECT_EQ(got, (std::vector<std::pair<u32, u32>>{{3, 0x00140010}}));
}

}  // namespace
