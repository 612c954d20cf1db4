// The system half of the host's Winsock: POSIX sockets, poll and the
// resolver behind plain functions (see HostWinsockPosix.h).
#include "HostWinsockPosix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace host::wsposix {

// SOCK_CLOEXEC in the type keeps the socket out of executed children; *err is written only on
// failure.
int OpenTcpSocket(int* err) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) *err = errno;
  return fd;
}

// A negative fd is rejected before fstat is called.
bool IsSocket(int fd) {
  struct stat st;
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

int SetNonBlocking(int fd, bool nonBlocking, int* err) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) {
    *err = errno;
    return -1;
  }
  int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  // F_SETFL runs only when O_NONBLOCK must change, so an already matching socket costs one call.
  if (wanted != flags && ::fcntl(fd, F_SETFL, wanted) < 0) {
    *err = errno;
    return -1;
  }
  return 0;
}

int Connect(int fd, u32 addr, u16 port, int* err) {
  sockaddr_in sa;
  // Zeroing first leaves the structure's padding bytes at zero.
  std::memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = port;
  sa.sin_addr.s_addr = addr;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0) return 0;
  *err = errno;
  return -1;
}

int TakeSocketError(int fd, int* pending, int* err) {
  int value = 0;
  socklen_t length = sizeof(value);
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &value, &length) < 0) {
    *err = errno;
    return -1;
  }
  *pending = value;
  return 0;
}

// Maps the header's own bits to the system's MSG_ values, so the two need not agree; unknown bits
// are dropped.
static int SystemFlags(u32 flags) {
  int out = 0;
  if (flags & kMsgOob) out |= MSG_OOB;
  if (flags & kMsgPeek) out |= MSG_PEEK;
  if (flags & kMsgDontRoute) out |= MSG_DONTROUTE;
  return out;
}

long Send(int fd, const void* buffer, size_t length, u32 flags, int* err) {
  // MSG_NOSIGNAL turns a send to a closed peer into EPIPE instead of SIGPIPE.
  ssize_t n = ::send(fd, buffer, length, SystemFlags(flags) | MSG_NOSIGNAL);
  if (n < 0) *err = errno;
  return static_cast<long>(n);
}

long Recv(int fd, void* buffer, size_t length, u32 flags, int* err) {
  ssize_t n = ::recv(fd, buffer, length, SystemFlags(flags));
  if (n < 0) *err = errno;
  return static_cast<long>(n);
}

int Shutdown(int fd, int how, int* err) {
  // Any value other than kShutRead or kShutWrite shuts both directions.
  int systemHow = how == kShutRead ? SHUT_RD : how == kShutWrite ? SHUT_WR : SHUT_RDWR;
  if (::shutdown(fd, systemHow) == 0) return 0;
  *err = errno;
  return -1;
}

int Close(int fd, int* err) {
  // After EINTR the descriptor is gone all the same on Linux.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  *err = errno;
  return -1;
}

int Poll(PollItem* items, size_t count, int timeoutMs, int* err) {
  std::vector<pollfd> fds(count);
  for (size_t i = 0; i < count; ++i) {
    fds[i].fd = items[i].fd;
    fds[i].events = static_cast<short>((items[i].wantRead ? POLLIN : 0) | (items[i].wantWrite ? POLLOUT : 0) |
                                       (items[i].wantExcept ? POLLPRI : 0));
    fds[i].revents = 0;
  }
  int n = ::poll(fds.data(), static_cast<nfds_t>(count), timeoutMs);
  if (n < 0) {
    *err = errno;
    return -1;
  }
  int found = 0;
  for (size_t i = 0; i < count; ++i) {
    short r = fds[i].revents;
    PollItem& item = items[i];
    item.invalid = (r & POLLNVAL) != 0;
    // A hang-up or error marks a wanted read ready, so a reader wakes and sees end of stream or
    // the error; invalid is set whatever was asked.
    item.read = item.wantRead && (r & (POLLIN | POLLHUP | POLLERR)) != 0;
    item.write = item.wantWrite && (r & (POLLOUT | POLLERR)) != 0;
    item.except = item.wantExcept && (r & POLLPRI) != 0;
    // found counts items, not flags: an item both readable and writable adds one.
    if (item.read || item.write || item.except) ++found;
  }
  return found;
}

bool ParseIPv4(const char* text, u32* addr) {
  in_addr a;
  // inet_aton also takes short forms, e.g. "10.1" gives 10.0.0.1.
  if (text == nullptr || ::inet_aton(text, &a) == 0) return false;
  *addr = a.s_addr;
  return true;
}

ResolveResult ResolveIPv4(const char* name, u32* addrs, u32 maxAddrs, u32* count, std::string* canonicalName) {
  *count = 0;
  addrinfo hints;
  std::memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET;
  // SOCK_STREAM keeps getaddrinfo from listing each address once per socket type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(name, nullptr, &hints, &list);
  if (rc != 0) {
    switch (rc) {
      case EAI_AGAIN:
        return ResolveResult::TryAgain;
      case EAI_FAIL:
      case EAI_MEMORY:
      case EAI_SYSTEM:
        return ResolveResult::NoRecovery;
#ifdef EAI_NODATA
      case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
      case EAI_ADDRFAMILY:
#endif
        return ResolveResult::NoData;
      // EAI_NONAME and any code not listed above end up here as not found.
      default:
        return ResolveResult::NotFound;
    }
  }
  *canonicalName = (list->ai_canonname != nullptr && list->ai_canonname[0] != '\0') ? list->ai_canonname : name;
  // Entries of another family or too short are skipped; collection stops at maxAddrs.
  for (addrinfo* ai = list; ai != nullptr && *count < maxAddrs; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET || ai->ai_addr == nullptr || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
    sockaddr_in sa;
    std::memcpy(&sa, ai->ai_addr, sizeof(sa));
    bool seen = false;
    // Repeated addresses are dropped, so count is the number of distinct ones.
    for (u32 i = 0; i < *count; ++i) seen = seen || addrs[i] == sa.sin_addr.s_addr;
    if (!seen) addrs[(*count)++] = sa.sin_addr.s_addr;
  }
  ::freeaddrinfo(list);
  // When every entry was skipped the name resolved yet gave no IPv4 address, reported as NoData.
  return *count > 0 ? ResolveResult::Found : ResolveResult::NoData;
}

}  // namespace host::wsposix
