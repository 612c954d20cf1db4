/*
 * Test helpers for TCP over 127.0.0.1. LoopbackServer binds a port the system picks, listens, and
 * keeps each accepted descriptor until Close or its destructor. The Conn functions do non-blocking
 * I/O bounded by a deadline, waiting with poll before each call. StallingPort takes its own listen
 * queue with a connection that is never accepted, and RefusingPort binds a port without listening.
 * HighDescriptors fills the descriptor numbers below 1024 so that the next one opened lands at or
 * above it, and RunOnStackOf runs work on a thread with a chosen stack size.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Blocks until work has finished on a new thread; returns false, without running work, if the
// stack size or the thread is refused. The join before returning keeps work alive for the whole
// run.
bool RunOnStackOf(size_t stackBytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  bool made = pthread_attr_setstacksize(&attr, stackBytes) == 0 &&
              pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                    (*static_cast<const std::function<void()>*>(p))();
                    return nullptr;
                  },
                  const_cast<std::function<void()>*>(&work)) == 0;
  // The attributes are needed only by pthread_create, so they are destroyed whether or not the
  // thread started.
  pthread_attr_destroy(&attr);
  if (made) pthread_join(thread, nullptr);
  return made;
}

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Clamped to 0 so that an expired deadline makes poll return at once instead of waiting forever,
  // which a negative timeout would do.
  return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitFor(int fd, short events, int waitMs) {
  pollfd p = {fd, events, 0};
  int n = ::poll(&p, 1, waitMs);
  // False on timeout or poll error; any returned event, including an error or hangup, counts as
  // ready so that the following call can report it.
  return n > 0;
}

sockaddr_in Loopback(u16 port) {
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return sa;
}

// A TCP socket bound to 127.0.0.1 at a port the system picks; -1 on failure.
int BindLoopback(u16* port) {
  // Port 0 asks the system for a free port, which getsockname then reads back into *port.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in sa = Loopback(0);
  socklen_t length = sizeof(sa);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(sa.sin_port);
  return fd;
}

}  // namespace

// m_listenFd stays -1 if binding, the buffer option or listen fails.
LoopbackServer::LoopbackServer(int receiveBufferBytes) : m_listenFd(-1), m_port(0) {
  int fd = BindLoopback(&m_port);
  if (fd < 0) return;
  // Set before listening, so that the window offered to the peer fits it.
  if ((receiveBufferBytes > 0 &&
       ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof(receiveBufferBytes)) != 0) ||
      ::listen(fd, 8) != 0) {
    ::close(fd);
    return;
  }
  m_listenFd = fd;
}

LoopbackServer::~LoopbackServer() {
  for (int fd : m_accepted) ::close(fd);
  if (m_listenFd >= 0) ::close(m_listenFd);
}

bool LoopbackServer::HasPendingConnection(int waitMs) {
  return m_listenFd >= 0 && WaitFor(m_listenFd, POLLIN, waitMs);
}

// Returns -1 on timeout or when accept fails; accepted descriptors are tracked so that Close and
// the destructor can close them.
int LoopbackServer::Accept(int waitMs) {
  if (!HasPendingConnection(waitMs)) return -1;
  int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) m_accepted.push_back(fd);
  return fd;
}

// Descriptors that Accept did not hand out are ignored, so closing the same one twice closes it
// once.
void LoopbackServer::Close(int fd) {
  for (size_t i = 0; i < m_accepted.size(); ++i) {
    if (m_accepted[i] == fd) {
      ::close(fd);
      m_accepted.erase(m_accepted.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// One deadline covers the whole send; MSG_NOSIGNAL turns a closed peer into an error return
// instead of SIGPIPE, and partial sends continue from where they stopped.
bool ConnSendAll(int fd, const void* data, size_t n, int waitMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  const u8* p = static_cast<const u8*>(data);
  while (n > 0) {
    if (!WaitFor(fd, POLLOUT, MsLeft(deadline))) return false;
    ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    p += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

bool ConnReadExactly(int fd, void* data, size_t n, int waitMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  u8* p = static_cast<u8*>(data);
  while (n > 0) {
    if (!WaitFor(fd, POLLIN, MsLeft(deadline))) return false;
    ssize_t got = ::recv(fd, p, n, MSG_DONTWAIT);
    // A result of 0 means the peer closed before n bytes arrived, so the read fails.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Drains whatever is queued without waiting; true once the queue is empty, false on end of stream
// or error, with the bytes read so far already appended.
bool ConnReadAvailable(int fd, std::vector<u8>* out) {
  u8 chunk[65536];
  for (;;) {
    ssize_t got = ::recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (got > 0) {
      out->insert(out->end(), chunk, chunk + got);
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    return false;
  }
}

bool ConnReadable(int fd, int waitMs) { return WaitFor(fd, POLLIN, waitMs); }

// Discards data until the peer closes or resets the connection; false only when the deadline
// passes first.
bool ConnWaitForEnd(int fd, int waitMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  u8 chunk[4096];
  for (;;) {
    if (!WaitFor(fd, POLLIN, MsLeft(deadline))) return false;
    ssize_t got = ::recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (got == 0) return true;
    if (got < 0 && errno != EAGAIN && errno != EINTR) return true;  // reset
  }
}

u16 ConnPeerPort(int fd) {
  sockaddr_in sa;
  socklen_t length = sizeof(sa);
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) return 0;
  return ntohs(sa.sin_port);
}

bool SocketHasLocalPort(int fd, u16 port) {
  sockaddr_in sa;
  socklen_t length = sizeof(sa);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) return false;
  return sa.sin_family == AF_INET && ntohs(sa.sin_port) == port;
}

// Finds a socket by its local port by trying each descriptor number below the soft limit (1024
// when the limit is unlimited or at least 65536) and sets the buffer on the first match.
bool SetSendBufferOfLocalPort(u16 port, int bytes) {
  rlimit limit;
  int last = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 65536) {
    last = static_cast<int>(limit.rlim_cur);
  }
  for (int fd = 0; fd < last; ++fd) {
    if (SocketHasLocalPort(fd, port)) return ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes)) == 0;
  }
  return false;
}

StallingPort::StallingPort() : m_listenFd(-1), m_filler(-1), m_port(0) {
  int fd = BindLoopback(&m_port);
  if (fd < 0) return;
  // A queue of one: the filler's connection takes it.
  if (::listen(fd, 0) != 0) {
    ::close(fd);
    return;
  }
  m_listenFd = fd;
  int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // On failure the listening socket is kept and m_filler stays -1.
  if (filler < 0) return;
  sockaddr_in sa = Loopback(m_port);
  if (::connect(filler, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
    ::close(filler);
    return;
  }
  // The filler is never accepted, so it holds a place in the listen queue for as long as this
  // object lives.
  m_filler = filler;
}

StallingPort::~StallingPort() {
  if (m_filler >= 0) ::close(m_filler);
  if (m_listenFd >= 0) ::close(m_listenFd);
}

// Bound but never listening, so connections to m_port are refused while the port stays taken.
RefusingPort::RefusingPort() : m_fd(-1), m_port(0) { m_fd = BindLoopback(&m_port); }

RefusingPort::~RefusingPort() {
  if (m_fd >= 0) ::close(m_fd);
}

// The soft limit is raised to 1100 so that descriptor 1024 can exist; m_why states the reason when
// m_nextFd stays -1.
HighDescriptors::HighDescriptors() : m_nextFd(-1), m_limitRaised(false), m_oldSoftLimit(0) {
  const rlim_t kWanted = 1100;
  rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    m_why = "getrlimit failed";
    return;
  }
  m_oldSoftLimit = limit.rlim_cur;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < kWanted) {
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kWanted) {
      m_why = "the hard limit on open files is below 1100";
      return;
    }
    rlimit raised = limit;
    raised.rlim_cur = kWanted;
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
      m_why = "the soft limit on open files cannot be raised";
      return;
    }
    m_limitRaised = true;
  }
  int base = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (base < 0) {
    m_why = "/dev/null cannot be opened";
    return;
  }
  m_fillers.push_back(base);
  // Each duplicate takes the lowest free number; at most 1100 of them.
  for (int i = 0; i < 1100; ++i) {
    int fd = ::fcntl(base, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      m_why = "descriptors ran out below 1024";
      return;
    }
    // With 0 to 2 in use, base is 3 and the duplicates fill 4 to 1023, so the next one is 1024; it
    // is closed at once, leaving it the lowest free number for the next descriptor opened.
    if (fd >= 1024) {
      ::close(fd);
      m_nextFd = fd;
      return;
    }
    m_fillers.push_back(fd);
  }
  m_why = "no free descriptor at or above 1024";
}

HighDescriptors::~HighDescriptors() {
  for (int fd : m_fillers) ::close(fd);
  // The old soft limit is restored only when it was raised, after the fillers are closed.
  if (m_limitRaised) {
    rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
      limit.rlim_cur = static_cast<rlim_t>(m_oldSoftLimit);
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
  }
}
