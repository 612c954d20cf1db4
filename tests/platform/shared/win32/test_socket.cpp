// The binding's socket (CSocket_Win32 through ICSocket) and the host's
// Winsock calls under it, against listeners on 127.0.0.1 made by the test.
// Requests are driven tick by tick; the game's clock is the test clock, and
// real time only passes in short sleeps while the system moves bytes along,
// every loop bounded.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CSocket_Win32.h"
#include "Debug.h"
#include "HostWinsock.h"
#include "ICSocket.h"
#include "LoopbackServer.h"

namespace {

constexpr u32 kLong = 5000;  // a request time-out that is never reached here

// Fixture for the binding's socket: each test gets the manual clock installed, a fresh loopback
// listener and a reset assert counter. TearDown fails the test if any Debug assertion fired during
// it and prints the last failing expression.
class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A send to a closed peer must not raise SIGPIPE: keep its default
    // action, which would end the test program.
    std::signal(SIGPIPE, SIG_DFL);
    // The clock is installed before GetSystemTicks is read, so m_lastTicks comes from the test
    // clock and the first TickClock passes exactly the milliseconds it advanced.
    m_clock.Install();
    m_lastTicks = GetSystemTicks();
    // Connections the host's connection manager already holds are noted here, so Held() counts
    // only what this test took.
    m_heldBefore = HostConnMgrHeldConnections();
    // Clears the assert count so TearDown sees only assertions raised by this test.
    AssertReset();
    // A fatal failure in SetUp stops the test body from running, so no test runs without a
    // listener.
    ASSERT_TRUE(m_server.IsListening());
  }
  void TearDown() override { EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression(); }

  // One tick of ms on the test clock; the socket gets the elapsed time.
  void TickClock(ICSocket* s, u32 ms) {
    // Starting from 100000, Advance(50) makes now 100050 and the socket is ticked with 50. The
    // unsigned difference stays right even if the tick count wraps.
    m_clock.Advance(ms);
    u32 now = GetSystemTicks();
    s->Tick(now - m_lastTicks);
    m_lastTicks = now;
  }

  // Ticks without game time passing until the request ends, with a
  // millisecond of real time between ticks. False when it has not ended
  // after maxTicks ticks.
  static bool Finish(ICSocket* s, int maxTicks = 4000) {
    for (int i = 0; i < maxTicks; ++i) {
      // A tick of zero passes no game time, so no time-out can run out here; only the socket's own
      // progress can end the request.
      s->Tick(0);
      if (!s->IsBusy()) return true;
      // The sleep gives the system real time to move bytes over loopback. With 4000 ticks the loop
      // waits at least about four seconds before it gives up.
      SleepMs(1);
    }
    return false;
  }

  // Connects s to server and returns the accepted connection.
  static int ConnectTo(ICSocket* s, LoopbackServer& server) {
    // A result of OK from Connect only means the request was started; how it ended is read from
    // GetResult once Finish returns.
    EXPECT_EQ(s->Connect("127.0.0.1", server.Port(), kLong), ICSocket::RESULT_OK);
    EXPECT_TRUE(Finish(s));
    EXPECT_EQ(s->GetResult(), ICSocket::RESULT_OK);
    // A negative value means nothing was accepted in 2000 ms. The EXPECTs above do not stop the
    // test, so every caller checks the returned connection itself.
    return server.Accept(2000);
  }

  // Sends text through s and checks that the server's connection gets it.
  static void SendAndCheck(ICSocket* s, int conn, const std::string& text) {
    ASSERT_EQ(s->Send(text.data(), static_cast<u32>(text.size()), kLong), ICSocket::RESULT_OK);
    ASSERT_TRUE(Finish(s));
    ASSERT_EQ(s->GetResult(), ICSocket::RESULT_OK);
    // A send that ends with OK has moved every byte, so BytesDone equals the whole length.
    EXPECT_EQ(s->BytesDone(), text.size());
    std::string got(text.size(), '\0');
    // Reads on the server's side until all the bytes have come or 2000 ms have passed.
    ASSERT_TRUE(ConnReadExactly(conn, got.data(), got.size(), 2000));
    EXPECT_EQ(got, text);
  }

  // Unsigned difference from the count taken in SetUp.
  u32 Held() const { return HostConnMgrHeldConnections() - m_heldBefore; }

  // The game clock starts at 100000 ms, not at zero.
  CManualClock m_clock{100000};
  u32 m_lastTicks = 0;
  u32 m_heldBefore = 0;
  LoopbackServer m_server;
};

// A new socket is idle and holds no connection. A tick of 40000 ms, longer than the 30000 ms idle
// limit, changes neither.
TEST_F(SocketTest, FactoryMakesAnIdleSocket) {
  std::unique_ptr<ICSocket> s(CreateSocket());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetClassId(), ClassId_ICSocket);
  EXPECT_FALSE(s->IsBusy());
  EXPECT_EQ(s->GetResult(), ICSocket::RESULT_OK);
  EXPECT_EQ(s->GetSystemError(), 0u);
  EXPECT_EQ(s->GetBuffer(), nullptr);
  EXPECT_EQ(s->BytesDone(), 0u);
  TickClock(s.get(), 40000);
  EXPECT_FALSE(s->IsBusy());
  EXPECT_EQ(Held(), 0u);
}

// With no connection, the not-connected result comes before any argument check: a NULL buffer or a
// length of zero gives it too, not the bad-argument result of the next test.
TEST_F(SocketTest, RequestsBeforeAnyConnectionGive242) {
  std::unique_ptr<ICSocket> s(CreateSocket());
  char buffer[8] = {};
  struct Case {
    const char* what;
    bool send;
    void* buffer;
    u32 length;
  } cases[] = {
      {"send", true, buffer, 4},
      {"send NULL", true, nullptr, 4},
      {"recv", false, buffer, 4},
      {"recv of nothing", false, buffer, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each refused start sets GetResult to the refused code and leaves the socket idle.
    i32 r = c.send ? s->Send(c.buffer, c.length, kLong) : s->Recv(c.buffer, c.length, kLong);
    EXPECT_EQ(r, ICSocket::RESULT_NOT_CONNECTED);
    EXPECT_FALSE(s->IsBusy());
    EXPECT_EQ(s->GetResult(), ICSocket::RESULT_NOT_CONNECTED);
  }
}

// Once connected, bad arguments are refused at the start. The connection stays, and the server
// gets nothing but the later text.
TEST_F(SocketTest, BadArgumentsGive1AndKeepTheConnection) {
  std::unique_ptr<ICSocket> s(CreateSocket());
  int conn = ConnectTo(s.get(), m_server);
  ASSERT_GE(conn, 0);
  char buffer[8] = {};
  struct Case {
    const char* what;
    bool send;
    void* buffer;
    u32 length;
  } cases[] = {
      {"send NULL", true, nullptr, 4},
      {"send of nothing", true, buffer, 0},
      {"recv NULL", false, nullptr, 4},
      // A receive of nothing is refused too; started, it would read as the
      // peer's close and drop the connection.
      {"recv of nothing", false, buffer, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    i32 r = c.send ? s->Send(c.buffer, c.length, kLong) : s->Recv(c.buffer, c.length, kLong);
    EXPECT_EQ(r, ICSocket::RESULT_BAD_ARGUMENT);
    EXPECT_FALSE(s->IsBusy());
    EXPECT_EQ(s->GetResult(), ICSocket::RESULT_BAD_ARGUMENT);
    // A few ticks show that no request was left running by the refused start.
    for (int i = 0; i < 3; ++i) s->Tick(0);
  }
  SendAndCheck(s.get(), conn, "still connected");
  // Nothing beyond "still connected" reached the server, so no refused request sent anything.
  EXPECT_FALSE(ConnReadable(conn, 0));
}

TEST_F(SocketTest, ConnectSendAndPartialReceive) {
  std::unique_ptr<ICSocket> s(CreateSocket());
  ASSERT_EQ(s->Connect("127.0.0.1", m_server.Port(), kLong), ICSocket::RESULT_OK);
  // The socket is busy right after Connect, before any tick.
  EXPECT_TRUE(s->IsBusy());
  EXPECT_EQ(s->GetResult(), ICSocket::RESULT_BUSY);
  // The connection manager's connection is taken in Connect itself, before the first tick.
  EXPECT_EQ(Held(), 1u);
  ASSERT_TRUE(Finish(s.get()));
  ASSERT_EQ(s->GetResult(), ICSocket::RESULT_OK);
  int conn = m_server.Accept(2000);
  ASSERT_GE(conn, 0);

  const std::string request = "POST /songs HTTP/1.1\r\n\r\n";
  SendAndCheck(s.get(), conn, request);

  // Ten bytes arrive for a receive of up to 100: the request ends with them.
  const char reply[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  ASSERT_TRUE(ConnSendAll(conn, reply, sizeof(reply), 2000));
  char buffer[100] = {};
  ASSERT_EQ(s->Recv(buffer, sizeof(buffer), kLong), ICSocket::RESULT_OK);
  ASSERT_TRUE(Finish(s.get()));
  EXPECT_EQ(s->GetResult(), ICSocket::RESULT_OK);
  // The receive ends with the 10 bytes that arrived, not the 100 it could hold.
  EXPECT_EQ(s->BytesDone(), 10u);
  EXPECT_EQ(s->GetBuffer(), buffer);
  EXPECT_EQ(std::memcmp(buffer, reply, sizeof(reply)), 0);
  // A finished receive keeps the connection.
  EXPECT_EQ(Held(), 1u);

  // The peer closes: the next receive ends with 242 and everything is closed.
  m_server.Close(conn);
  // The receive starts with OK; the peer's close shows only when it ends.
  ASSERT_EQ(s->Recv(buffer, sizeof(buffer), kLong), ICSocket::RESULT_OK);
  ASSERT_TRUE(Finish(s.get()));
  EXPECT_EQ(s->GetResult(), ICSocket::RESULT_NOT_CONNECTED);
  // Ending with not-connected also gives the connection manager's connection back.
  EXPECT_EQ(Held(), 0u);
  EXPECT_EQ(s->Send(request.data(), 4, kLong), ICSocket::RESULT_NOT_CONNECTED);
}

TEST_F(SocketTest, ConnectWaitsWhileTheConnectionManagerIsStillConnecting) {
  // The host's connection manager is made to report that it is still connecting. The socket then
  // stays in STATE_WAIT_CONNECTION for three ticks and moves to STATE_RESOLVE on the fourth.
  HostConnMgrAnswerWaiting(3);
  CSocket_Win32 s;
  ASSERT_EQ(s.Connect("127.0.0.1", m_server.Port(), kLong), ICSocket::RESULT_OK);
  for (int tick = 1; tick <= 3; ++tick) {
    s.Tick(0);
    EXPECT_EQ(s.GetState(), CSocket_Win32::STATE_WAIT_CONNECTION) << "tick " << tick;
  }
  // No TCP connect has been made while the socket waits for the connection manager.
  EXPECT_FALSE(m_server.HasPendingConnection(0));
  s.Tick(0);
  EXPECT_EQ(s.GetState(), CSocket_Win32::STATE_RESOLVE);
  ASSERT_TRUE(Finish(&s));
  EXPECT_EQ(s.GetResult(), ICSocket::RESULT_OK);
  int conn = m_server.Accept(2000);
  ASSERT_GE(conn, 0);
  SendAndCheck(&s, conn, "up");
}

TEST_F(SocketTest, DottedAddressIsTakenWithoutTheResolver) {
  // The host's gethostbyname, like Winsock's, does not take dotted
  // addresses, so a connect to one works only through inet_addr.
  WSADATA data;
  // Winsock is started only for this direct check and cleaned up again before the binding's socket
  // is used.
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  EXPECT_EQ(gethostbyname("127.0.0.1"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
  EXPECT_EQ(WSACleanup(), 0);

  std::unique_ptr<ICSocket> s(CreateSocket());
  int conn = ConnectTo(s.get(), m_server);
  ASSERT_GE(conn, 0);
  SendAndCheck(s.get(), conn, "x");
}

TEST_F(SocketTest, LargeSendArrivesWhole) {
  std::unique_ptr<ICSocket> s(CreateSocket());
  int conn = ConnectTo(s.get(), m_server);
  ASSERT_GE(conn, 0);
  // 3 MiB: far more than a single send call is likely to take.
  std::vector<u8> data(3u << 20);
  // The i >> 11 term changes the pattern every 2048 bytes, so a block that is lost, repeated or
  // shifted shows up as a mismatch.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 131 + (i >> 11));
  ASSERT_EQ(s->Send(data.data(), static_cast<u32>(data.size()), kLong), ICSocket::RESULT_OK);
  std::vector<u8> got;
  // The server reads on every tick so the peer's buffers drain and the send can go on. The loop
  // ends when the send is over and all bytes are in, or after 5000 ticks.
  for (int i = 0; i < 5000 && (s->IsBusy() || got.size() < data.size()); ++i) {
    s->Tick(0);
    ASSERT_TRUE(ConnReadAvailable(conn, &got));
    // The loop sleeps only while the socket is still sending; after that it just collects what
    // remains.
    if (s->IsBusy()) SleepMs(1);
  }
  EXPECT_FALSE(s->IsBusy());
  EXPECT_EQ(s->GetResult(), ICSocket::RESULT_OK);
  EXPECT_EQ(s->BytesDone(), data.size());
  EXPECT_TRUE(got == data);
}

// A peer with a small receive buffer that reads late, and a small send
// buffer here: the send takes several steps and stays under way (state 4)
// until its last byte is out, each step going on from where the last one
// stopped.
TEST_F(SocketTest, ASendStaysUnderWayUntilEveryByteIsOut) {
  LoopbackServer slow(4096);
  ASSERT_TRUE(slow.IsListening());
  CSocket_Win32 s;
  int conn = ConnectTo(&s, slow);
  ASSERT_GE(conn, 0);
  // The binding's local port is the server connection's peer port, and that port is how its send
  // buffer is found and made 4096 bytes.
  ASSERT_TRUE(SetSendBufferOfLocalPort(ConnPeerPort(conn), 4096));
  std::vector<u8> data(1u << 20);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 131 + (i >> 11));
  ASSERT_EQ(s.Send(data.data(), static_cast<u32>(data.size()), kLong), ICSocket::RESULT_OK);
  // For 20 ticks the server does not read, so 1 MiB cannot get through 4096-byte buffers.
  for (int i = 0; i < 20; ++i) {
    s.Tick(0);
    SleepMs(1);
  }
  EXPECT_EQ(s.GetState(), CSocket_Win32::STATE_SENDING);
  EXPECT_GT(s.BytesDone(), 0u);
  // Some bytes have gone out but not all: BytesDone counts progress while the send is still under
  // way.
  EXPECT_LT(s.BytesDone(), data.size());
  std::vector<u8> got;
  // Now the server reads on every tick; there is no sleep, and the loop is bounded by 20000 ticks.
  for (int i = 0; i < 20000 && (s.IsBusy() || got.size() < data.size()); ++i) {
    s.Tick(0);
    ASSERT_TRUE(ConnReadAvailable(conn, &got));
  }
  EXPECT_EQ(s.GetResult(), ICSocket::RESULT_OK);
  EXPECT_EQ(s.BytesDone(), data.size());
  EXPECT_TRUE(got == data);
}

TEST_F(SocketTest, TimeOutOf250msEndsOnTheFifthTickOf50ms) {
  std::unique_ptr<ICSocket> s(CreateSocket());
  int conn = ConnectTo(s.get(), m_server);
  ASSERT_GE(conn, 0);
  char buffer[100];
  // The receive is started with nothing on its way, so only the time-out can end it.
  ASSERT_EQ(s->Recv(buffer, sizeof(buffer), 250), ICSocket::RESULT_OK);
  // After four ticks of 50 ms, 200 of the 250 ms have passed and the request is still busy.
  for (int tick = 1; tick <= 4; ++tick) {
    TickClock(s.get(), 50);
    EXPECT_TRUE(s->IsBusy()) << "tick " << tick;
    EXPECT_EQ(s->GetResult(), ICSocket::RESULT_BUSY);
  }
  // The fifth tick brings the total to 250 ms: the time-out runs out when the elapsed time reaches
  // the limit, not only when it goes past it.
  TickClock(s.get(), 50);
  EXPECT_FALSE(s->IsBusy());
  EXPECT_EQ(s->GetResult(), ICSocket::RESULT_TIMEOUT);
  EXPECT_EQ(s->BytesDone(), 0u);
  // A failed request closes the socket and gives the connection back.
  EXPECT_TRUE(ConnWaitForEnd(conn, 2000));
  EXPECT_EQ(Held(), 0u);
}

TEST_F(SocketTest, ARequestOverIsNotTimedOutBeforeItFinishes) {
  CSocket_Win32 s;
  int conn = ConnectTo(&s, m_server);
  ASSERT_GE(conn, 0);
  ASSERT_TRUE(ConnSendAll(conn, "abc", 3, 2000));
  char buffer[100];
  ASSERT_EQ(s.Recv(buffer, sizeof(buffer), 250), ICSocket::RESULT_OK);
  // The state is polled with ticks of zero, so no time counts toward the 250 ms until the bytes
  // are in.
  for (int i = 0; i < 2000 && s.GetState() == CSocket_Win32::STATE_RECEIVING; ++i) {
    s.Tick(0);
    SleepMs(1);
  }
  ASSERT_EQ(s.GetState(), CSocket_Win32::STATE_FINISH);
  // The bytes are in; the finishing tick comes after the time-out.
  TickClock(&s, 300);
  EXPECT_FALSE(s.IsBusy());
  EXPECT_EQ(s.GetResult(), ICSocket::RESULT_OK);
  EXPECT_EQ(std::string(buffer, s.BytesDone()), "abc");
  // The connection is kept and still carries data afterwards.
  EXPECT_EQ(Held(), 1u);
  SendAndCheck(&s, conn, "kept");
}

TEST_F(SocketTest, TimeOutOfZeroNeverRunsOut) {
  std::unique_ptr<ICSocket> s(CreateSocket());
  int conn = ConnectTo(s.get(), m_server);
  ASSERT_GE(conn, 0);
  char buffer[4];
  // A time-out of zero means the request has no time limit.
  ASSERT_EQ(s->Recv(buffer, sizeof(buffer), 0), ICSocket::RESULT_OK);
  // 100 ticks of 1000 ms pass 100000 ms of game time, well past the 30000 ms idle limit, yet the
  // busy receive goes on and still finishes with the byte sent afterwards.
  for (int tick = 0; tick < 100; ++tick) TickClock(s.get(), 1000);
  EXPECT_TRUE(s->IsBusy());
  ASSERT_TRUE(ConnSendAll(conn, "z", 1, 2000));
  ASSERT_TRUE(Finish(s.get()));
  EXPECT_EQ(s->GetResult(), ICSocket::RESULT_OK);
  EXPECT_EQ(s->BytesDone(), 1u);
  EXPECT_EQ(buffer[0], 'z');
}

TEST_F(SocketTest, KeptConnectionClosesAfter30000IdleMs) {
  std::unique_ptr<ICSocket> s(CreateSocket());
  int conn = ConnectTo(s.get(), m_server);
  ASSERT_GE(conn, 0);
  SendAndCheck(s.get(), conn, "k");
  // 599 ticks of 50 ms.
  for (int tick = 1; tick < 600; ++tick) TickClock(s.get(), 50);  // 29,950 ms
  EXPECT_EQ(Held(), 1u);
  // Nothing reached the server while the socket sat idle.
  EXPECT_FALSE(ConnReadable(conn, 0));
  TickClock(s.get(), 50);  // 30,000 ms
  EXPECT_EQ(Held(), 0u);
  // The idle close also ends the TCP connection, which the server sees.
  EXPECT_TRUE(ConnWaitForEnd(conn, 2000));
  EXPECT_FALSE(s->IsBusy());
  // After the idle close the socket is no longer connected.
  EXPECT_EQ(s->Send("k", 1, kLong), ICSocket::RESULT_NOT_CONNECTED);
}

TEST_F(SocketTest, StartsWhileBusyGiveMinusOneAndTheRequestGoesOn) {
  std::unique_ptr<ICSocket> s(CreateSocket());
  int conn = ConnectTo(s.get(), m_server);
  ASSERT_GE(conn, 0);
  char buffer[16] = {};
  char other[16] = {};
  ASSERT_EQ(s->Recv(buffer, sizeof(buffer), kLong), ICSocket::RESULT_OK);
  // One tick gets the receive under way before the refused starts.
  s->Tick(0);
  ASSERT_TRUE(s->IsBusy());
  // Connect, Send and Recv are all refused with the busy result while a request runs, and none of
  // them replaces the running request's buffer.
  EXPECT_EQ(s->Connect("127.0.0.1", m_server.Port(), kLong), ICSocket::RESULT_BUSY);
  EXPECT_EQ(s->Send("abc", 3, kLong), ICSocket::RESULT_BUSY);
  EXPECT_EQ(s->Recv(other, sizeof(other), kLong), ICSocket::RESULT_BUSY);
  EXPECT_TRUE(s->IsBusy());
  EXPECT_EQ(s->GetBuffer(), buffer);

  ASSERT_TRUE(ConnSendAll(conn, "abc", 3, 2000));
  ASSERT_TRUE(Finish(s.get()));
  EXPECT_EQ(s->GetResult(), ICSocket::RESULT_OK);
  EXPECT_EQ(s->GetBuffer(), buffer);
  EXPECT_EQ(s->BytesDone(), 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  // The refused Connect made no connection to the server.
  EXPECT_FALSE(m_server.HasPendingConnection(0));
}

TEST_F(SocketTest, RefusedPortGives246) {
  RefusingPort refusing;
  ASSERT_TRUE(refusing.IsBound());
  std::unique_ptr<ICSocket> s(CreateSocket());
  // Connect starts with OK; the refusal comes only when the request ends.
  ASSERT_EQ(s->Connect("127.0.0.1", refusing.Port(), kLong), ICSocket::RESULT_OK);
  ASSERT_TRUE(Finish(s.get()));
  // Linux also reports the refused socket as writable: only its error tells.
  EXPECT_EQ(s->GetResult(), ICSocket::RESULT_CONNECT_FAILED);
  // GetSystemError keeps the Winsock error behind the failure.
  EXPECT_EQ(s->GetSystemError(), static_cast<u32>(WSAECONNREFUSED));
  // A failed connect gives the connection manager's connection back, and the socket is not
  // connected afterwards.
  EXPECT_EQ(Held(), 0u);
  EXPECT_EQ(s->Send("x", 1, kLong), ICSocket::RESULT_NOT_CONNECTED);
}

TEST_F(SocketTest, UnresolvableNamesGive241) {
  // Names under the reserved domain "invalid" never reach a name server.
  const char* names[] = {"no-such-host.invalid", "Strumvale.INVALID.", ""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::unique_ptr<ICSocket> s(CreateSocket());
    ASSERT_EQ(s->Connect(name, 80, kLong), ICSocket::RESULT_OK);
    // Twenty ticks are enough, since the lookup fails at once.
    ASSERT_TRUE(Finish(s.get(), 20));
    EXPECT_EQ(s->GetResult(), ICSocket::RESULT_HOST_NOT_FOUND);
    EXPECT_EQ(s->GetSystemError(), static_cast<u32>(WSAHOST_NOT_FOUND));
    EXPECT_EQ(Held(), 0u);
  }
  std::unique_ptr<ICSocket> s(CreateSocket());
  // A NULL host name also ends with host-not-found; its system error is not checked.
  ASSERT_EQ(s->Connect(nullptr, 80, kLong), ICSocket::RESULT_OK);
  ASSERT_TRUE(Finish(s.get(), 20));
  EXPECT_EQ(s->GetResult(), ICSocket::RESULT_HOST_NOT_FOUND);
}

TEST_F(SocketTest, ReconnectToTheKeptHostKeepsTheSocket) {
  CSocket_Win32 s;
  int conn = ConnectTo(&s, m_server);
  ASSERT_GE(conn, 0);
  SendAndCheck(&s, conn, "first");

  // Connect to the host and port the kept socket already has.
  ASSERT_EQ(s.Connect("127.0.0.1", m_server.Port(), kLong), ICSocket::RESULT_OK);
  // The request moves STATE_RESOLVE, STATE_FINISH, STATE_FINISHED, one tick each, without making a
  // new socket.
  EXPECT_EQ(s.GetState(), CSocket_Win32::STATE_RESOLVE);
  s.Tick(0);
  EXPECT_EQ(s.GetState(), CSocket_Win32::STATE_FINISH);
  s.Tick(0);
  EXPECT_EQ(s.GetState(), CSocket_Win32::STATE_FINISHED);
  EXPECT_EQ(s.GetResult(), ICSocket::RESULT_OK);
  // The server sees no new connection within 50 ms, and the old connection carries the second
  // text.
  EXPECT_FALSE(m_server.HasPendingConnection(50));
  EXPECT_EQ(Held(), 1u);
  SendAndCheck(&s, conn, "second");
}

TEST_F(SocketTest, ReconnectAfterThePeerClosedTheKeptSocketMakesANewOne) {
  std::unique_ptr<ICSocket> s(CreateSocket());
  int first = ConnectTo(s.get(), m_server);
  ASSERT_GE(first, 0);
  SendAndCheck(s.get(), first, "first");
  m_server.Close(first);
  SleepMs(20);  // the close reaches the client over loopback

  // The kept socket's peer has closed, so this connect makes a new socket and the server accepts a
  // second connection.
  int second = ConnectTo(s.get(), m_server);
  ASSERT_GE(second, 0);
  SendAndCheck(s.get(), second, "second");
  // Both sockets went through one connection-manager connection.
  EXPECT_EQ(Held(), 1u);
}

TEST_F(SocketTest, ConnectElsewhereClosesTheOldSocketAndKeepsTheDataConnection) {
  LoopbackServer other;
  ASSERT_TRUE(other.IsListening());
  std::unique_ptr<ICSocket> s(CreateSocket());
  int first = ConnectTo(s.get(), m_server);
  ASSERT_GE(first, 0);
  int second = ConnectTo(s.get(), other);
  ASSERT_GE(second, 0);
  // Connecting to the other listener ends the first TCP connection, which that server sees.
  EXPECT_TRUE(ConnWaitForEnd(first, 2000));
  // The connection manager's connection is kept across the move.
  EXPECT_EQ(Held(), 1u);
  SendAndCheck(s.get(), second, "moved");
}

TEST_F(SocketTest, PeerClosingMidTransferFailsWithoutASignal) {
  std::unique_ptr<ICSocket> s(CreateSocket());
  int conn = ConnectTo(s.get(), m_server);
  ASSERT_GE(conn, 0);
  SendAndCheck(s.get(), conn, "part 1");
  m_server.Close(conn);

  // Go on sending: the peer answers with a reset, and later sends hit the
  // closed connection (where Linux would raise SIGPIPE).
  std::vector<u8> chunk(64 * 1024, 0x5A);
  i32 result = ICSocket::RESULT_OK;
  // The first sends after the close may still go out without error, so sending repeats, up to 200
  // chunks of 64 KiB, until one fails.
  for (int i = 0; i < 200 && result == ICSocket::RESULT_OK; ++i) {
    ASSERT_EQ(s->Send(chunk.data(), static_cast<u32>(chunk.size()), kLong), ICSocket::RESULT_OK);
    ASSERT_TRUE(Finish(s.get()));
    result = s->GetResult();
    SleepMs(2);
  }
  EXPECT_EQ(result, ICSocket::RESULT_SEND_FAILED);
  EXPECT_TRUE(s->GetSystemError() == static_cast<u32>(WSAECONNRESET) ||
              s->GetSystemError() == static_cast<u32>(WSAECONNABORTED))
      << s->GetSystemError();
  // A failed send gives the connection manager's connection back. SIGPIPE keeps its default
  // action, so a signal here would have ended the test program.
  EXPECT_EQ(Held(), 0u);
}

TEST_F(SocketTest, DescriptorAbove1023) {
  RefusingPort refusing;
  ASSERT_TRUE(refusing.IsBound());
  HighDescriptors high;
  // The test is skipped, with the reason, when high descriptors cannot be set up.
  if (!high.IsReady()) GTEST_SKIP() << high.Why();

  CSocket_Win32 s;
  ASSERT_EQ(s.Connect("127.0.0.1", m_server.Port(), kLong), ICSocket::RESULT_OK);
  ASSERT_TRUE(Finish(&s));
  ASSERT_EQ(s.GetResult(), ICSocket::RESULT_OK);
  int conn = m_server.Accept(2000);
  ASSERT_GE(conn, 0);
  // The binding's socket is the descriptor above 1023.
  EXPECT_GE(high.NextFd(), 1024);
  // The descriptor NextFd names has the local port the server sees as its peer, so it is the
  // binding's socket.
  EXPECT_TRUE(SocketHasLocalPort(high.NextFd(), ConnPeerPort(conn)));

  SendAndCheck(&s, conn, "high");
  ASSERT_TRUE(ConnSendAll(conn, "low", 3, 2000));
  char buffer[8] = {};
  ASSERT_EQ(s.Recv(buffer, sizeof(buffer), kLong), ICSocket::RESULT_OK);
  ASSERT_TRUE(Finish(&s));
  EXPECT_EQ(s.GetResult(), ICSocket::RESULT_OK);
  EXPECT_EQ(std::string(buffer, s.BytesDone()), "low");

  // The kept socket is looked at with select.
  ASSERT_EQ(s.Connect("127.0.0.1", m_server.Port(), kLong), ICSocket::RESULT_OK);
  ASSERT_TRUE(Finish(&s));
  EXPECT_EQ(s.GetResult(), ICSocket::RESULT_OK);
  // The kept high descriptor was checked and reused: no new connection reached the server.
  EXPECT_FALSE(m_server.HasPendingConnection(0));

  // A refused connect on a high descriptor.
  s.Close();
  ASSERT_EQ(s.Connect("127.0.0.1", refusing.Port(), kLong), ICSocket::RESULT_OK);
  ASSERT_TRUE(Finish(&s));
  EXPECT_EQ(s.GetResult(), ICSocket::RESULT_CONNECT_FAILED);
  EXPECT_EQ(s.GetSystemError(), static_cast<u32>(WSAECONNREFUSED));
}

// ---------------------------------------------------------------------------
// The host's Winsock calls

class WinsockTest : public ::testing::Test {
 protected:
  // Every test starts Winsock once, so the one cleanup in TearDown must return 0.
  void SetUp() override {
    std::signal(SIGPIPE, SIG_DFL);
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    ASSERT_TRUE(m_server.IsListening());
  }
  void TearDown() override { EXPECT_EQ(WSACleanup(), 0); }

  // A non-blocking socket whose connect to port has been started.
  static SOCKET StartConnect(u16 port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_NE(s, INVALID_SOCKET);
    u_long on = 1;
    // FIONBIO makes the socket non-blocking, so connect returns at once and the test waits with
    // select.
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // inet_addr is used because the host's gethostbyname refuses dotted addresses.
    sa.sin_addr.s_addr = inet_addr("127.0.0.1");
    int r = connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
    // Zero or WSAEWOULDBLOCK both mean the connect has started.
    EXPECT_TRUE(r == 0 || WSAGetLastError() == WSAEWOULDBLOCK) << WSAGetLastError();
    return s;
  }

  LoopbackServer m_server;
};

TEST(WinsockStartup, CallsNeedAStartupAndVersionsAreChecked) {
  // Before any startup, socket and WSACleanup both fail with WSANOTINITIALISED.
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

  WSADATA data;
  // Version 1.0 is refused and a NULL WSADATA gives WSAEFAULT.
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
  EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), nullptr), WSAEFAULT);
  // A request for 3.1 is taken and answered with 2.2, the highest version there is; 1.1 is given
  // as asked.
  ASSERT_EQ(WSAStartup(MAKEWORD(3, 1), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
  EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
  // Each successful startup needs its own cleanup; the third cleanup, with none left, fails.
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

TEST(WinsockAddresses, InetAddrTable) {
  struct Case {
    const char* text;
    // Held in host order here and put into network order before the compare, since inet_addr
    // returns network order.
    u32 hostOrder;  // INADDR_NONE: refused
  } cases[] = {
      {"127.0.0.1", 0x7F000001u},
      {"10.1.2.3", 0x0A010203u},
      {"0x7f.1", 0x7F000001u},
      {"255.255.255.255", INADDR_NONE},
      {"256.0.0.1", INADDR_NONE},
      {"1.2.3.4.5", INADDR_NONE},
      {"localhost", INADDR_NONE},
      {"", INADDR_NONE},
      {nullptr, INADDR_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "NULL");
    // INADDR_NONE is used unchanged.
    u32 want = c.hostOrder == INADDR_NONE ? INADDR_NONE : htonl(c.hostOrder);
    EXPECT_EQ(inet_addr(c.text), want);
  }
}

// Here fd_set is a count with a list of sockets, so values such as 2000 fit. It takes only the
// first 64 distinct values and stores each value once.
TEST(WinsockAddresses, FdSetHoldsAtMost64DistinctSockets) {
  fd_set set;
  FD_ZERO(&set);
  for (SOCKET s = 2000; s < 2000 + 70; ++s) FD_SET(s, &set);
  // Setting 2000 a second time does not add a second entry.
  FD_SET(static_cast<SOCKET>(2000), &set);
  EXPECT_EQ(set.fd_count, 64u);
  EXPECT_TRUE(FD_ISSET(static_cast<SOCKET>(2063), &set));
  EXPECT_FALSE(FD_ISSET(static_cast<SOCKET>(2064), &set));
  // FD_CLR removes only 2010 and leaves its neighbours.
  FD_CLR(static_cast<SOCKET>(2010), &set);
  EXPECT_EQ(set.fd_count, 63u);
  EXPECT_FALSE(FD_ISSET(static_cast<SOCKET>(2010), &set));
  EXPECT_TRUE(FD_ISSET(static_cast<SOCKET>(2011), &set));
}

TEST_F(WinsockTest, GethostbynameRefusesDottedAndReservedNames) {
  const char* names[] = {"127.0.0.1", "x.invalid", "INVALID", "a.b.invalid.", ""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // The last error is cleared first, so the check shows that gethostbyname set it.
    WSASetLastError(0);
    EXPECT_EQ(gethostbyname(name), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
  }
  // For NULL only the null return is checked.
  EXPECT_EQ(gethostbyname(nullptr), nullptr);
}

TEST_F(WinsockTest, SelectChecksItsArguments) {
  fd_set empty;
  FD_ZERO(&empty);
  timeval zero = {0, 0};
  // The first argument of select is 0 in every call here, as Winsock ignores it. Sets that are
  // empty are refused with WSAEINVAL.
  EXPECT_EQ(select(0, &empty, &empty, nullptr, &zero), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);

  fd_set notSockets;
  FD_ZERO(&notSockets);
  FD_SET(INVALID_SOCKET, &notSockets);
  // A set holding INVALID_SOCKET is refused with WSAENOTSOCK.
  EXPECT_EQ(select(0, &notSockets, nullptr, nullptr, &zero), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);

  SOCKET s = StartConnect(m_server.Port());
  fd_set writeSet;
  FD_ZERO(&writeSet);
  FD_SET(s, &writeSet);
  timeval negative = {-1, 0};
  // A negative time-out is refused with WSAEINVAL, even with a real socket in the set.
  EXPECT_EQ(select(0, nullptr, &writeSet, nullptr, &negative), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  EXPECT_EQ(closesocket(s), 0);
  // A socket that is already closed gives WSAENOTSOCK.
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinsockTest, SelectWaitsOnADescriptorAbove1023) {
  HighDescriptors high;
  if (!high.IsReady()) GTEST_SKIP() << high.Why();
  SOCKET s = StartConnect(m_server.Port());
  // The socket StartConnect made got the high descriptor.
  EXPECT_EQ(s, static_cast<SOCKET>(high.NextFd()));
  fd_set readSet;
  fd_set writeSet;
  FD_ZERO(&readSet);
  FD_ZERO(&writeSet);
  FD_SET(s, &readSet);
  FD_SET(s, &writeSet);
  // Two seconds bound each wait.
  timeval wait = {2, 0};
  // Only the finished connect is ready: select returns 1 and removes the socket from the read set,
  // leaving it empty.
  EXPECT_EQ(select(0, &readSet, &writeSet, nullptr, &wait), 1);
  EXPECT_TRUE(FD_ISSET(s, &writeSet));
  EXPECT_EQ(readSet.fd_count, 0u);

  int conn = m_server.Accept(2000);
  ASSERT_GE(conn, 0);
  ASSERT_TRUE(ConnSendAll(conn, "r", 1, 2000));
  FD_ZERO(&readSet);
  FD_SET(s, &readSet);
  // The byte sent by the server makes the socket readable.
  EXPECT_EQ(select(0, &readSet, nullptr, nullptr, &wait), 1);
  char c = 0;
  EXPECT_EQ(recv(s, &c, 1, 0), 1);
  EXPECT_EQ(c, 'r');
  EXPECT_EQ(closesocket(s), 0);
}

TEST_F(WinsockTest, RefusedConnectIsWritableAndCarriesItsError) {
  RefusingPort refusing;
  ASSERT_TRUE(refusing.IsBound());
  SOCKET s = StartConnect(refusing.Port());
  fd_set writeSet;
  FD_ZERO(&writeSet);
  FD_SET(s, &writeSet);
  timeval wait = {2, 0};
  // A refused connect still shows as writable; only SO_ERROR tells it failed.
  EXPECT_EQ(select(0, nullptr, &writeSet, nullptr, &wait), 1);
  EXPECT_TRUE(FD_ISSET(s, &writeSet));
  int pending = 0;
  int length = sizeof(pending);
  EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length), 0);
  EXPECT_EQ(pending, WSAECONNREFUSED);
  // getsockopt sets the length to the size of an int.
  EXPECT_EQ(length, static_cast<int>(sizeof(int)));
  // An option the host does not take gives WSAENOPROTOOPT.
  EXPECT_EQ(getsockopt(s, SOL_SOCKET, 0x1008, reinterpret_cast<char*>(&pending), &length), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
  EXPECT_EQ(closesocket(s), 0);
}

TEST_F(WinsockTest, SendToAClosedPeerFailsWithoutASignal) {
  SOCKET s = StartConnect(m_server.Port());
  int conn = m_server.Accept(2000);
  ASSERT_GE(conn, 0);
  m_server.Close(conn);
  std::vector<char> chunk(16 * 1024, 'q');
  int r = 0;
  for (int i = 0; i < 200 && r != SOCKET_ERROR; ++i) {
    r = send(s, chunk.data(), static_cast<int>(chunk.size()), 0);
    // WSAEWOULDBLOCK only means the buffers are full; it is counted as 0 so the loop goes on.
    if (r == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) r = 0;
    SleepMs(2);
  }
  // The send failed within 200 tries, and the error is a reset.
  EXPECT_EQ(r, SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
  // Once more on the dead connection: still no signal.
  EXPECT_EQ(send(s, chunk.data(), 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
  EXPECT_EQ(closesocket(s), 0);
}

TEST(WinsockConnMgr, AlwaysConnected) {
  // The count is taken first, so connections held by other tests do not matter.
  const u32 before = HostConnMgrHeldConnections();
  CONNMGR_CONNECTIONINFO info = {};
  HANDLE h = nullptr;
  info.cbSize = 64;  // the phone's size, not this record's
  EXPECT_EQ(ConnMgrEstablishConnection(&info, &h), E_INVALIDARG);
  info.cbSize = sizeof(info);
  // A NULL record and a NULL handle pointer are each refused with E_INVALIDARG.
  EXPECT_EQ(ConnMgrEstablishConnection(nullptr, &h), E_INVALIDARG);
  EXPECT_EQ(ConnMgrEstablishConnection(&info, nullptr), E_INVALIDARG);
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
  info.guidDestNet = IID_DestNetInternet;
  ASSERT_EQ(ConnMgrEstablishConnection(&info, &h), S_OK);
  EXPECT_NE(h, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  // Each established connection raises the held count by one until it is released.
  EXPECT_EQ(HostConnMgrHeldConnections(), before + 1);
  DWORD status = 0;
  EXPECT_EQ(ConnMgrConnectionStatus(h, &status), S_OK);
  EXPECT_EQ(status, CONNMGR_STATUS_CONNECTED);
  EXPECT_EQ(ConnMgrConnectionStatus(h, nullptr), E_INVALIDARG);
  EXPECT_EQ(ConnMgrReleaseConnection(h, 1), S_OK);
  EXPECT_EQ(HostConnMgrHeldConnections(), before);
  // A released handle is no longer valid, either for a status query or for a second release.
  EXPECT_EQ(ConnMgrConnectionStatus(h, &status), E_INVALIDARG);
  EXPECT_EQ(ConnMgrReleaseConnection(h, 1), E_INVALIDARG);
}

}  // namespace
