// The host's Winsock and connection manager (HostWinsock.h): Winsock's
// arguments, results and error values over the system calls of
// HostWinsockPosix.cpp.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "HostWinsock.h"
#include "HostWinsockPosix.h"

namespace ws = host::wsposix;

namespace {

// Count of WSAStartup calls not yet matched by WSACleanup; every socket and resolver entry point
// refuses to work while it is zero, so nesting startups keeps Winsock usable until the last
// cleanup.
std::atomic<int> g_startups{0};

bool Started() { return g_startups.load() > 0; }

// The Winsock value of a system errno value.
int WinsockError(int e) {
  // Errno values with no case here all become WSASYSCALLFAILURE, and 0 maps to 0 so a clear
  // SO_ERROR reads back as no error.
  switch (e) {
    case 0:
      return 0;
    case EINTR:
      return WSAEINTR;
    case EACCES:
    case EPERM:
      return WSAEACCES;
    case EFAULT:
      return WSAEFAULT;
    case EINVAL:
      return WSAEINVAL;
    case EMFILE:
    case ENFILE:
      return WSAEMFILE;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:  // a non-blocking connect under way
      return WSAEWOULDBLOCK;
    case EALREADY:
      return WSAEALREADY;
    case EBADF:
    case ENOTSOCK:
      return WSAENOTSOCK;
    case EMSGSIZE:
      return WSAEMSGSIZE;
    case ENOPROTOOPT:
      return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
      return WSAEPROTONOSUPPORT;
    case EOPNOTSUPP:
      return WSAEOPNOTSUPP;
    case EAFNOSUPPORT:
      return WSAEAFNOSUPPORT;
    case EADDRINUSE:
      return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
      return WSAEADDRNOTAVAIL;
    case ENETDOWN:
      return WSAENETDOWN;
    case ENETUNREACH:
      return WSAENETUNREACH;
    case ENETRESET:
      return WSAENETRESET;
    case ECONNABORTED:
      return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE:  // Linux's answer to a send on a connection the peer closed
      return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
      return WSAENOBUFS;
    case EISCONN:
      return WSAEISCONN;
    case ENOTCONN:
      return WSAENOTCONN;
    case ETIMEDOUT:
      return WSAETIMEDOUT;
    case ECONNREFUSED:
      return WSAECONNREFUSED;
    case EHOSTDOWN:
      return WSAEHOSTDOWN;
    case EHOSTUNREACH:
      return WSAEHOSTUNREACH;
    default:
      return WSASYSCALLFAILURE;
  }
}

// Stores the error as the thread's last error, the same slot GetLastError reads, and hands back
// SOCKET_ERROR so callers can finish with a single return.
int FailWith(int error) {
  WSASetLastError(error);
  return SOCKET_ERROR;
}

int FailWithErrno(int e) { return FailWith(WinsockError(e)); }

// The descriptor of s, or -1 when s cannot be one.
int Descriptor(SOCKET s) { return s <= static_cast<SOCKET>(INT_MAX) ? static_cast<int>(s) : -1; }

// The descriptor of s for a socket call, or -1 with the last error set.
int CheckedSocket(SOCKET s) {
  // Callers return SOCKET_ERROR at once on -1, so the last error must already be set here for both
  // the not-started case and the out-of-range handle.
  if (!Started()) {
    FailWith(WSANOTINITIALISED);
    return -1;
  }
  int fd = Descriptor(s);
  if (fd < 0) FailWith(WSAENOTSOCK);
  return fd;
}

// True when name lies in the reserved top-level domain "invalid" (any case,
// with or without the closing dot).
bool InReservedInvalidDomain(const char* name) {
  // Trace: "Host.INVALID." drops its dot (n = 12), name[4] is '.', and the last seven characters
  // fold to "invalid", so it is true; "myinvalid" fails because name[1] is not a dot; "invalid"
  // alone is true.
  size_t n = std::strlen(name);
  if (n > 0 && name[n - 1] == '.') --n;
  static const char kLabel[] = "invalid";
  const size_t k = sizeof(kLabel) - 1;
  if (n < k) return false;
  if (n > k && name[n - k - 1] != '.') return false;
  for (size_t i = 0; i < k; ++i) {
    char c = name[n - k + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kLabel[i]) return false;
  }
  return true;
}

// gethostbyname's record, one per thread.
constexpr u32 kMaxHostAddrs = 16;
// thread_local keeps threads from sharing a record, but each call on a thread overwrites what its
// last call returned; addrList has one more slot than addrs for the closing null.
struct HostEntStorage {
  hostent entry;
  char name[256];
  char* aliases[1];
  u32 addrs[kMaxHostAddrs];
  char* addrList[kMaxHostAddrs + 1];
};
thread_local HostEntStorage t_hostEnt;

// The connection manager's held connections.
std::mutex g_connMutex;
std::set<uptr> g_connections;
// Handles start at 0x10000 and step by 4, and the counter never goes back, so a released handle is
// not given out again.
uptr g_nextConnection = 0x10000;
// How many coming status queries answer "waiting" before "connected"; it is one count shared by
// all connections, not kept per handle.
u32 g_waitingAnswers = 0;

}  // namespace

// ---------------------------------------------------------------------------
// Errors and start-up

int WSAGetLastError() { return static_cast<int>(GetLastError()); }
void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

// The low byte is the major version: a request of MAKEWORD(1,1) or later is accepted,
// MAKEWORD(1,0) is refused, and anything above 2.2 (say 3.0) is granted as 2.2. Errors are
// returned directly and do not set the last error.
int WSAStartup(WORD versionRequested, WSADATA* data) {
  const u32 major = versionRequested & 0xFF;
  const u32 minor = (versionRequested >> 8) & 0xFF;
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  if (data == nullptr) return WSAEFAULT;
  std::memset(data, 0, sizeof(*data));
  data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : versionRequested;
  data->wHighVersion = MAKEWORD(2, 2);
  std::strncpy(data->szDescription, "Host sockets over POSIX", sizeof(data->szDescription) - 1);
  std::strncpy(data->szSystemStatus, "Running", sizeof(data->szSystemStatus) - 1);
  g_startups.fetch_add(1);
  return 0;
}

int WSACleanup() {
  int count = g_startups.load();
  // compare_exchange_weak reloads count when it fails, so a race with another cleanup retries; the
  // count only drops while it is positive, and an unbalanced call fails.
  while (count > 0) {
    if (g_startups.compare_exchange_weak(count, count - 1)) return 0;
  }
  return FailWith(WSANOTINITIALISED);
}

// ---------------------------------------------------------------------------
// Addresses

u32 inet_addr(const char* text) {
  u32 addr = 0;
  if (text == nullptr || text[0] == '\0' || !ws::ParseIPv4(text, &addr)) return INADDR_NONE;
  return addr;
}

hostent* gethostbyname(const char* name) {
  if (!Started()) {
    WSASetLastError(WSANOTINITIALISED);
    return nullptr;
  }
  u32 dotted = 0;
  // Dotted text and names under the "invalid" domain fail as not found without reaching the
  // resolver.
  if (name == nullptr || name[0] == '\0' || ws::ParseIPv4(name, &dotted) || InReservedInvalidDomain(name)) {
    WSASetLastError(WSAHOST_NOT_FOUND);
    return nullptr;
  }
  HostEntStorage& h = t_hostEnt;
  u32 count = 0;
  std::string canonical;
  // ResolveIPv4 writes at most kMaxHostAddrs addresses, which keeps addrList[count] below inside
  // the array.
  switch (ws::ResolveIPv4(name, h.addrs, kMaxHostAddrs, &count, &canonical)) {
    case ws::ResolveResult::Found:
      break;
    case ws::ResolveResult::NotFound:
      WSASetLastError(WSAHOST_NOT_FOUND);
      return nullptr;
    case ws::ResolveResult::TryAgain:
      WSASetLastError(WSATRY_AGAIN);
      return nullptr;
    case ws::ResolveResult::NoRecovery:
      WSASetLastError(WSANO_RECOVERY);
      return nullptr;
    case ws::ResolveResult::NoData:
      WSASetLastError(WSANO_DATA);
      return nullptr;
  }
  std::memset(h.name, 0, sizeof(h.name));
  std::strncpy(h.name, canonical.c_str(), sizeof(h.name) - 1);
  h.aliases[0] = nullptr;
  for (u32 i = 0; i < count; ++i) h.addrList[i] = reinterpret_cast<char*>(&h.addrs[i]);
  h.addrList[count] = nullptr;
  h.entry.h_name = h.name;
  h.entry.h_aliases = h.aliases;
  h.entry.h_addrtype = static_cast<short>(AF_INET);
  h.entry.h_length = 4;
  h.entry.h_addr_list = h.addrList;
  return &h.entry;
}

// ---------------------------------------------------------------------------
// Sockets

SOCKET socket(int af, int type, int protocol) {
  if (!Started()) {
    WSASetLastError(WSANOTINITIALISED);
    return INVALID_SOCKET;
  }
  int error = 0;
  // Checked in this order, so the first mismatch decides the error: a UDP socket of another family
  // reports WSAEAFNOSUPPORT.
  if (af != AF_INET) {
    error = WSAEAFNOSUPPORT;
  } else if (type != SOCK_STREAM) {
    error = WSAESOCKTNOSUPPORT;
  } else if (protocol != 0 && protocol != IPPROTO_TCP) {
    error = WSAEPROTONOSUPPORT;
  }
  if (error != 0) {
    WSASetLastError(error);
    return INVALID_SOCKET;
  }
  int e = 0;
  int fd = ws::OpenTcpSocket(&e);
  if (fd < 0) {
    FailWithErrno(e);
    return INVALID_SOCKET;
  }
  return static_cast<SOCKET>(fd);
}

int ioctlsocket(SOCKET s, long cmd, u_long* argp) {
  int fd = CheckedSocket(s);
  if (fd < 0) return SOCKET_ERROR;
  if (!ws::IsSocket(fd)) return FailWith(WSAENOTSOCK);
  // Only FIONBIO is served; a nonzero *argp makes the socket non-blocking, zero makes it blocking.
  if (cmd != FIONBIO) return FailWith(WSAEINVAL);
  if (argp == nullptr) return FailWith(WSAEFAULT);
  int e = 0;
  if (ws::SetNonBlocking(fd, *argp != 0, &e) != 0) return FailWithErrno(e);
  return 0;
}

int connect(SOCKET s, const sockaddr* name, int nameLength) {
  int fd = CheckedSocket(s);
  if (fd < 0) return SOCKET_ERROR;
  if (name == nullptr || nameLength < static_cast<int>(sizeof(sockaddr_in))) return FailWith(WSAEFAULT);
  sockaddr_in sa;
  std::memcpy(&sa, name, sizeof(sa));
  if (sa.sin_family != AF_INET) return FailWith(WSAEAFNOSUPPORT);
  int e = 0;
  // The address and port pass through in network order, unchanged; a non-blocking connect still
  // under way comes back as WSAEWOULDBLOCK through WinsockError.
  if (ws::Connect(fd, sa.sin_addr.s_addr, sa.sin_port, &e) != 0) return FailWithErrno(e);
  return 0;
}

int select(int /*nfds*/, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout) {
  if (!Started()) return FailWith(WSANOTINITIALISED);
  fd_set* sets[3] = {readSet, writeSet, exceptSet};
  u32 total = 0;
  for (fd_set* set : sets) {
    if (set == nullptr) continue;
    if (set->fd_count > FD_SETSIZE) return FailWith(WSAEINVAL);
    total += set->fd_count;
  }
  // nfds is ignored; with no socket in any set the call fails even when a timeout is given.
  if (total == 0) return FailWith(WSAEINVAL);

  int timeoutMs = -1;
  if (timeout != nullptr) {
    if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return FailWith(WSAEINVAL);
    // Whole milliseconds, rounded up so that a short wait is not a mere look.
    if (timeout->tv_sec >= INT_MAX / 1000 || timeout->tv_usec >= INT_MAX) {
      timeoutMs = INT_MAX;
    } else {
      // Example: 1 s and 1 µs gives 1000 + 1 = 1001 ms; 500 µs alone gives 1 ms, not 0. A null
      // timeout keeps -1, no limit.
      long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
      timeoutMs = ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
    }
  }

  // One poll entry per distinct socket.
  ws::PollItem items[3 * FD_SETSIZE];
  size_t itemCount = 0;
  for (int which = 0; which < 3; ++which) {
    fd_set* set = sets[which];
    if (set == nullptr) continue;
    for (u_int i = 0; i < set->fd_count; ++i) {
      int fd = Descriptor(set->fd_array[i]);
      if (fd < 0 || !ws::IsSocket(fd)) return FailWith(WSAENOTSOCK);
      size_t k = 0;
      while (k < itemCount && items[k].fd != fd) ++k;
      if (k == itemCount) {
        // items holds 3 * FD_SETSIZE, enough since each set was checked for at most FD_SETSIZE; a
        // socket named in several sets gets one entry with several wants.
        items[itemCount++] = ws::PollItem{fd, false, false, false, false, false, false, false};
      }
      if (which == 0) items[k].wantRead = true;
      if (which == 1) items[k].wantWrite = true;
      if (which == 2) items[k].wantExcept = true;
    }
  }

  int e = 0;
  if (ws::Poll(items, itemCount, timeoutMs, &e) < 0) return FailWithErrno(e);

  int ready = 0;
  for (int which = 0; which < 3; ++which) {
    fd_set* set = sets[which];
    if (set == nullptr) continue;
    u_int kept = 0;
    for (u_int i = 0; i < set->fd_count; ++i) {
      // Every descriptor here passed Descriptor in the first loop and got an item, so the search
      // below finds one.
      int fd = static_cast<int>(set->fd_array[i]);
      size_t k = 0;
      while (items[k].fd != fd) ++k;
      if (items[k].invalid) return FailWith(WSAENOTSOCK);
      bool isReady = which == 0 ? items[k].read : which == 1 ? items[k].write : items[k].except;
      // Each set is compacted in place to its ready sockets; a socket ready in both the read and
      // write sets counts twice in the total.
      if (isReady) set->fd_array[kept++] = set->fd_array[i];
    }
    set->fd_count = kept;
    ready += static_cast<int>(kept);
  }
  return ready;
}

int getsockopt(SOCKET s, int level, int optName, char* optval, int* optLength) {
  int fd = CheckedSocket(s);
  if (fd < 0) return SOCKET_ERROR;
  // Only SO_ERROR is served; reading it takes the pending error off the socket, so a failed
  // non-blocking connect reports, say, WSAECONNREFUSED once.
  if (level != SOL_SOCKET || optName != SO_ERROR) return FailWith(WSAENOPROTOOPT);
  if (optval == nullptr || optLength == nullptr || *optLength < static_cast<int>(sizeof(int))) {
    return FailWith(WSAEFAULT);
  }
  int pending = 0;
  int e = 0;
  if (ws::TakeSocketError(fd, &pending, &e) != 0) return FailWithErrno(e);
  int value = WinsockError(pending);
  std::memcpy(optval, &value, sizeof(value));
  *optLength = static_cast<int>(sizeof(value));
  return 0;
}

int send(SOCKET s, const char* buffer, int length, int flags) {
  int fd = CheckedSocket(s);
  if (fd < 0) return SOCKET_ERROR;
  if (length < 0) return FailWith(WSAEINVAL);
  // A null buffer is accepted when length is 0.
  if (buffer == nullptr && length > 0) return FailWith(WSAEFAULT);
  if ((flags & ~(MSG_OOB | MSG_DONTROUTE)) != 0) return FailWith(WSAEOPNOTSUPP);
  u32 f = ((flags & MSG_OOB) ? ws::kMsgOob : 0u) | ((flags & MSG_DONTROUTE) ? ws::kMsgDontRoute : 0u);
  int e = 0;
  long n = ws::Send(fd, buffer, static_cast<size_t>(length), f, &e);
  if (n < 0) return FailWithErrno(e);
  return static_cast<int>(n);
}

int recv(SOCKET s, char* buffer, int length, int flags) {
  int fd = CheckedSocket(s);
  if (fd < 0) return SOCKET_ERROR;
  if (length < 0) return FailWith(WSAEINVAL);
  if (buffer == nullptr && length > 0) return FailWith(WSAEFAULT);
  if ((flags & ~(MSG_OOB | MSG_PEEK)) != 0) return FailWith(WSAEOPNOTSUPP);
  u32 f = ((flags & MSG_OOB) ? ws::kMsgOob : 0u) | ((flags & MSG_PEEK) ? ws::kMsgPeek : 0u);
  int e = 0;
  // A result of 0 means the peer closed its side and is returned as is.
  long n = ws::Recv(fd, buffer, static_cast<size_t>(length), f, &e);
  if (n < 0) return FailWithErrno(e);
  return static_cast<int>(n);
}

int shutdown(SOCKET s, int how) {
  int fd = CheckedSocket(s);
  if (fd < 0) return SOCKET_ERROR;
  if (how != SD_RECEIVE && how != SD_SEND && how != SD_BOTH) return FailWith(WSAEINVAL);
  // The SD_ values are mapped by name, so they need not equal the system half's constants.
  int systemHow = how == SD_RECEIVE ? ws::kShutRead : how == SD_SEND ? ws::kShutWrite : ws::kShutBoth;
  int e = 0;
  if (ws::Shutdown(fd, systemHow, &e) != 0) return FailWithErrno(e);
  return 0;
}

int closesocket(SOCKET s) {
  int fd = CheckedSocket(s);
  if (fd < 0) return SOCKET_ERROR;
  // Only sockets: a stray number must not close another descriptor.
  if (!ws::IsSocket(fd)) return FailWith(WSAENOTSOCK);
  int e = 0;
  // After this the descriptor number may be handed out again by the system, so a later call with
  // the same SOCKET reaches whatever now holds it.
  if (ws::Close(fd, &e) != 0) return FailWithErrno(e);
  return 0;
}

// ---------------------------------------------------------------------------
// The connection manager

HRESULT ConnMgrEstablishConnection(CONNMGR_CONNECTIONINFO* info, HANDLE* connection) {
  // cbSize must equal the structure's size exactly; a larger or smaller one is refused.
  if (info == nullptr || connection == nullptr || info->cbSize != sizeof(CONNMGR_CONNECTIONINFO)) {
    return E_INVALIDARG;
  }
  std::lock_guard<std::mutex> lock(g_connMutex);
  uptr id = g_nextConnection;
  g_nextConnection += 4;
  g_connections.insert(id);
  *connection = reinterpret_cast<HANDLE>(id);
  return S_OK;
}

HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status) {
  if (status == nullptr) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(g_connMutex);
  if (g_connections.count(reinterpret_cast<uptr>(connection)) == 0) return E_INVALIDARG;
  if (g_waitingAnswers > 0) {
    --g_waitingAnswers;
    *status = CONNMGR_STATUS_WAITINGCONNECTION;
  } else {
    *status = CONNMGR_STATUS_CONNECTED;
  }
  return S_OK;
}

HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG /*cache*/) {
  std::lock_guard<std::mutex> lock(g_connMutex);
  // Releasing an unknown or already released handle fails; cache is ignored.
  if (g_connections.erase(reinterpret_cast<uptr>(connection)) == 0) return E_INVALIDARG;
  return S_OK;
}

// The number of handles established and not yet released.
u32 HostConnMgrHeldConnections() {
  std::lock_guard<std::mutex> lock(g_connMutex);
  return static_cast<u32>(g_connections.size());
}

void HostConnMgrAnswerWaiting(u32 n) {
  std::lock_guard<std::mutex> lock(g_connMutex);
  g_waitingAnswers = n;
}
