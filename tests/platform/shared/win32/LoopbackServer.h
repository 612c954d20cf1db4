#pragma once
// Test support for the socket tests: a TCP listener on 127.0.0.1 with its
// accepted connections, a port that refuses connections, and a way to make
// the next descriptor the process opens lie above 1023. Only
// LoopbackServer.cpp calls the system's socket functions, so the tests
// themselves can use the Winsock names of HostWinsock.h. Every wait is
// bounded by the milliseconds given; nothing leaves the loopback interface.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "SvTypes.h"

// Sleeps for ms milliseconds of real time.
void SleepMs(int ms);

// Runs work on a thread of its own with a stack of stackBytes and waits for
// it: work whose stack grows with its input overflows there. False when no
// such thread could be made.
bool RunOnStackOf(size_t stackBytes, const std::function<void()>& work);

class LoopbackServer {
 public:
  // Listens on 127.0.0.1 at a port the system picks. A receiveBufferBytes
  // above 0 is the receive buffer (SO_RCVBUF) of the accepted connections,
  // so that a peer that does not read soon stops taking bytes.
  explicit LoopbackServer(int receiveBufferBytes = 0);
  // Closes the listener and every accepted connection still open.
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool IsListening() const { return m_listenFd >= 0; }
  u16 Port() const { return m_port; }

  // Whether a connection is waiting to be accepted within waitMs.
  bool HasPendingConnection(int waitMs);
  // The next connection (waiting up to waitMs); -1 when none came.
  int Accept(int waitMs);
  // Closes an accepted connection (an orderly close; bytes that reach it
  // afterwards are answered with a reset).
  void Close(int fd);

 private:
  int m_listenFd;
  u16 m_port;
  std::vector<int> m_accepted;
};

// The accepted connection fd. Sends all n bytes (false on an error or when
// they do not fit within waitMs).
bool ConnSendAll(int fd, const void* data, size_t n, int waitMs);
// Reads exactly n bytes (false on the end of the stream, an error or when
// they have not all come within waitMs).
bool ConnReadExactly(int fd, void* data, size_t n, int waitMs);
// Appends what can be read now (without waiting) to out; false once the
// stream has ended or failed.
bool ConnReadAvailable(int fd, std::vector<u8>* out);
// Whether something (bytes or the end of the stream) can be read within waitMs.
bool ConnReadable(int fd, int waitMs);
// Reads and drops bytes until the stream ends (the peer closed or reset);
// false when it has not ended within waitMs.
bool ConnWaitForEnd(int fd, int waitMs);
// The peer's port (host order), 0 on failure.
u16 ConnPeerPort(int fd);
// Whether fd is an IPv4 socket bound to local port port (host order).
bool SocketHasLocalPort(int fd, u16 port);
// Sets the send buffer (SO_SNDBUF) of this process's socket bound to local
// port port (host order), such as the far end of an accepted connection
// (ConnPeerPort); false when there is none or the system refuses.
bool SetSendBufferOfLocalPort(u16 port, int bytes);

// A port on 127.0.0.1 held by a bound socket that never listens: connects
// to it are refused.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  bool IsBound() const { return m_fd >= 0; }
  u16 Port() const { return m_port; }

 private:
  int m_fd;
  u16 m_port;
};

// A port on 127.0.0.1 whose listener never accepts and whose queue is
// already full: the system drops further connection requests, so a connect
// to it stays under way.
class StallingPort {
 public:
  StallingPort();
  ~StallingPort();
  StallingPort(const StallingPort&) = delete;
  StallingPort& operator=(const StallingPort&) = delete;
  bool IsReady() const { return m_filler >= 0; }
  u16 Port() const { return m_port; }

 private:
  int m_listenFd;
  int m_filler;
  u16 m_port;
};

// Fills every free descriptor below 1024 (raising the soft limit on open
// files when it is too low), so that the next descriptor the process opens
// is NextFd(), at least 1024. The destructor closes the fillers and puts the
// limit back.
class HighDescriptors {
 public:
  HighDescriptors();
  ~HighDescriptors();
  HighDescriptors(const HighDescriptors&) = delete;
  HighDescriptors& operator=(const HighDescriptors&) = delete;

  bool IsReady() const { return m_nextFd >= 1024; }
  int NextFd() const { return m_nextFd; }
  // Why it could not be done (empty when it could).
  const std::string& Why() const { return m_why; }

 private:
  std::vector<int> m_fillers;
  int m_nextFd;
  bool m_limitRaised;
  unsigned long long m_oldSoftLimit;
  std::string m_why;
};
