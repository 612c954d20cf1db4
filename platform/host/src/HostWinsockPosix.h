#pragma once
// The system half of the host's Winsock (HostWinsock.cpp). Winsock's names
// (socket, sockaddr_in, fd_set, SOL_SOCKET, ...) and the C library's cannot
// share a source file, so the calls that reach the system live in
// HostWinsockPosix.cpp behind these plain functions. A failure returns -1
// and leaves the system's errno value in *err, which HostWinsock.cpp turns
// into a Winsock error. Descriptors are the system's.
#include <cstddef>
#include <string>

#include "SvTypes.h"

namespace host::wsposix {

// A new IPv4 TCP stream socket (close-on-exec, blocking).
int OpenTcpSocket(int* err);
// Whether fd is an open socket.
bool IsSocket(int fd);
int SetNonBlocking(int fd, bool nonBlocking, int* err);
// addr and port in network order.
int Connect(int fd, u32 addr, u16 port, int* err);
// The pending error (SO_ERROR, an errno value, 0 for none) into *pending.
int TakeSocketError(int fd, int* pending, int* err);

inline constexpr u32 kMsgOob = 1;
inline constexpr u32 kMsgPeek = 2;
inline constexpr u32 kMsgDontRoute = 4;
// Never raises SIGPIPE.
long Send(int fd, const void* buffer, size_t length, u32 flags, int* err);
long Recv(int fd, void* buffer, size_t length, u32 flags, int* err);

inline constexpr int kShutRead = 0;
inline constexpr int kShutWrite = 1;
inline constexpr int kShutBoth = 2;
int Shutdown(int fd, int how, int* err);
int Close(int fd, int* err);

// One descriptor of a wait: what is asked, and what the wait found, by the
// readiness rules of Linux's select: readable on data, end of stream or an
// error; writable on room to send or an error; exceptional on urgent data.
struct PollItem {
  int fd;
  bool wantRead, wantWrite, wantExcept;
  bool read, write, except;
  bool invalid;  // not an open descriptor
};
// Waits up to timeoutMs (-1: no limit) with poll. The number of items with
// anything found, 0 after the time-out, -1 on failure.
int Poll(PollItem* items, size_t count, int timeoutMs, int* err);

// The address of a dotted IPv4 text in network order (inet_aton's forms).
bool ParseIPv4(const char* text, u32* addr);

enum class ResolveResult { Found, NotFound, TryAgain, NoRecovery, NoData };
// Up to maxAddrs distinct IPv4 addresses of name (network order) and its
// canonical name (the name itself when the resolver gives none).
ResolveResult ResolveIPv4(const char* name, u32* addrs, u32 maxAddrs, u32* count, std::string* canonicalName);

}  // namespace host::wsposix
