#pragma once
// The Winsock calls and the connection manager of the platform binding,
// supplied on Linux by the host layer over POSIX sockets: start-up and clean
// up, IPv4 TCP stream sockets (socket, ioctlsocket FIONBIO, connect, select,
// getsockopt SO_ERROR, send, recv, shutdown, closesocket), the last error,
// host-name resolution (gethostbyname, inet_addr) and the connection
// manager's establish, status and release operations. Names, constants,
// error values and records are those the binding is written against.
//
// Differences from the phone that callers can see:
// - a SOCKET is the system's descriptor number; select takes sockets of any
//   number (it waits with poll), FD_SETSIZE is 64 sockets per set as on the
//   phone;
// - select reports readiness the way Linux does: a connect that failed makes
//   the socket readable and writable (not a member of the exception set), so
//   a writable socket has connected only when SO_ERROR is 0; the exception
//   set reports out-of-band data only;
// - send never raises SIGPIPE: a send to a connection the peer has closed or
//   reset fails with WSAECONNRESET;
// - like Winsock, gethostbyname does not take dotted addresses (use
//   inet_addr for those); names in the reserved top-level domain "invalid"
//   are refused at once (WSAHOST_NOT_FOUND) without asking a name server;
//   an empty name is not found either (Winsock would give the local host);
// - timeval and u_long are the C library's (u_long is 64 bits here);
//   addresses are u32 in network order;
// - the connection manager is connected at once (unless a test asks for
//   "still waiting" answers first, HostConnMgrAnswerWaiting);
//   CONNMGR_CONNECTIONINFO holds its window handle and message parameter in
//   pointer-sized fields, so it is larger here than the phone's 64 bytes
//   (sizeof is always right);
// - only IPv4 TCP sockets are made; getsockopt knows SO_ERROR only and
//   ioctlsocket FIONBIO only.
//
// The C library declares its own fd_set, FD_SET and the like (and select) in
// every program, through <stdlib.h>. They are pulled in first here, and the
// Winsock fd_set (a counted array of sockets) and its macros take their
// names for the rest of any file that includes this header.
#include <sys/select.h>
#include <sys/types.h>

#include <bit>

#include "HostWin32.h"

// ---------------------------------------------------------------------------
// Sockets and results

typedef uptr SOCKET;
inline constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
inline constexpr int SOCKET_ERROR = -1;

// Winsock error values (WSAGetLastError).
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAENETRESET = 10052;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSASYSCALLFAILURE = 10107;  // any other system error
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

// The calling thread's last error: the same value as GetLastError.
int WSAGetLastError();
void WSASetLastError(int error);

// ---------------------------------------------------------------------------
// Start-up

#ifndef MAKEWORD
#define MAKEWORD(lo, hi) static_cast<WORD>(((lo) & 0xFF) | (((hi) & 0xFF) << 8))
#endif

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

// Versions 1.1 to 2.2 are taken (the record gets the lower of the request and
// 2.2); below 1.1 the result is WSAVERNOTSUPPORTED, a NULL record WSAEFAULT.
// Every successful call is matched by one WSACleanup; the socket calls and
// gethostbyname fail with WSANOTINITIALISED while no start-up is in force.
// The results are returned, not set as the last error.
int WSAStartup(WORD versionRequested, WSADATA* data);
// 0, or SOCKET_ERROR with WSANOTINITIALISED after the last matching cleanup.
int WSACleanup();

// ---------------------------------------------------------------------------
// Addresses

inline constexpr int AF_INET = 2;
inline constexpr int SOCK_STREAM = 1;
inline constexpr int IPPROTO_TCP = 6;
inline constexpr u32 INADDR_ANY = 0x00000000u;
inline constexpr u32 INADDR_NONE = 0xFFFFFFFFu;

struct in_addr {
  u32 s_addr;  // network order
};

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  short sin_family;
  u_short sin_port;  // network order
  in_addr sin_addr;
  char sin_zero[8];
};

// The result of gethostbyname: one record per thread, overwritten by the
// thread's next call.
struct hostent {
  char* h_name;
  char** h_aliases;    // empty list
  short h_addrtype;    // AF_INET
  short h_length;      // 4
  char** h_addr_list;  // u32 addresses in network order, NULL-terminated
};

inline u_short htons(u_short v) {
  return std::endian::native == std::endian::big ? v : static_cast<u_short>((v >> 8) | (v << 8));
}
inline u_short ntohs(u_short v) { return htons(v); }
inline u32 htonl(u32 v) {
  return std::endian::native == std::endian::big
             ? v
             : ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}
inline u32 ntohl(u32 v) { return htonl(v); }

// The address of a dotted IPv4 text (also the short forms "a.b.c", "a.b",
// "a" and octal or hexadecimal parts), in network order; INADDR_NONE for
// anything else, a NULL or empty text included.
u32 inet_addr(const char* text);

// The IPv4 addresses of a host name, from the system's resolver (which may
// block while it asks a name server). NULL with WSAHOST_NOT_FOUND for an
// unknown name, a dotted address or a name under "invalid"; WSATRY_AGAIN,
// WSANO_RECOVERY or WSANO_DATA for the resolver's other failures.
hostent* gethostbyname(const char* name);

// ---------------------------------------------------------------------------
// Sockets

// af AF_INET, type SOCK_STREAM, protocol 0 or IPPROTO_TCP; anything else
// fails (WSAEAFNOSUPPORT, WSAESOCKTNOSUPPORT, WSAEPROTONOSUPPORT). The new
// socket blocks until FIONBIO says otherwise.
SOCKET socket(int af, int type, int protocol);

// FIONBIO with *argp non-zero makes the socket non-blocking, with 0 blocking.
// Any other command is WSAEINVAL.
inline constexpr long FIONBIO = static_cast<long>(0x8004667Eu);
int ioctlsocket(SOCKET s, long cmd, u_long* argp);

// name must be a sockaddr_in of family AF_INET. A non-blocking socket gives
// SOCKET_ERROR with WSAEWOULDBLOCK while the connect goes on, WSAEALREADY
// for a second call before it ended and WSAEISCONN once connected.
int connect(SOCKET s, const sockaddr* name, int nameLength);

// Winsock's fd_set: a counted array of at most FD_SETSIZE sockets.
#undef FD_SETSIZE
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#undef FD_ZERO
#define FD_SETSIZE 64
#define fd_set WinsockFdSet
struct fd_set {
  u_int fd_count;
  SOCKET fd_array[FD_SETSIZE];
};

// Adds s unless it is there already or the set is full.
inline void WinsockFdAdd(SOCKET s, fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i) {
    if (set->fd_array[i] == s) return;
  }
  if (set->fd_count < FD_SETSIZE) set->fd_array[set->fd_count++] = s;
}
inline void WinsockFdRemove(SOCKET s, fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i) {
    if (set->fd_array[i] == s) {
      for (u_int j = i + 1; j < set->fd_count; ++j) set->fd_array[j - 1] = set->fd_array[j];
      --set->fd_count;
      return;
    }
  }
}
inline int WinsockFdIsSet(SOCKET s, const fd_set* set) {
  for (u_int i = 0; i < set->fd_count && i < FD_SETSIZE; ++i) {
    if (set->fd_array[i] == s) return 1;
  }
  return 0;
}
#define FD_ZERO(set) ((set)->fd_count = 0)
#define FD_SET(s, set) WinsockFdAdd((s), (set))
#define FD_CLR(s, set) WinsockFdRemove((s), (set))
#define FD_ISSET(s, set) WinsockFdIsSet((s), (set))

// Waits until a socket of the sets is ready or the time-out passes (NULL:
// no limit; zero: just looks) and leaves in each set only its ready sockets.
// Returns how many entries stayed in the sets together, 0 after the
// time-out, SOCKET_ERROR with WSAEINVAL when the sets hold no socket at all
// (or more than FD_SETSIZE, or the time-out is negative), WSAENOTSOCK for an
// entry that is not a socket. nfds is ignored.
int select(int nfds, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout);

inline constexpr int SOL_SOCKET = 0xFFFF;
inline constexpr int SO_ERROR = 0x1007;
// SOL_SOCKET / SO_ERROR: the socket's pending error as a Winsock error value
// (0 for none) into an int at optval; reading it clears it. Any other option
// is WSAENOPROTOOPT; *optLength below sizeof(int) is WSAEFAULT.
int getsockopt(SOCKET s, int level, int optName, char* optval, int* optLength);

inline constexpr int MSG_OOB = 0x1;
inline constexpr int MSG_PEEK = 0x2;
inline constexpr int MSG_DONTROUTE = 0x4;
// Bytes sent (possibly fewer than length on a non-blocking socket), or
// SOCKET_ERROR: WSAEWOULDBLOCK when nothing fits now. flags: MSG_OOB,
// MSG_DONTROUTE.
int send(SOCKET s, const char* buffer, int length, int flags);
// Bytes received, 0 once the peer has closed its side (or for length 0), or
// SOCKET_ERROR: WSAEWOULDBLOCK when nothing has arrived. flags: MSG_OOB,
// MSG_PEEK.
int recv(SOCKET s, char* buffer, int length, int flags);

inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);

// ---------------------------------------------------------------------------
// The connection manager (called by ordinal on the phone)

#ifndef GUID_DEFINED
#define GUID_DEFINED
struct GUID {
  u32 Data1;
  u16 Data2;
  u16 Data3;
  u8 Data4[8];
};
#endif

// The Internet as destination network.
inline constexpr GUID IID_DestNetInternet = {
    0x436EF144u, 0xB4FB, 0x4863, {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};

struct CONNMGR_CONNECTIONINFO {
  DWORD cbSize;  // sizeof(CONNMGR_CONNECTIONINFO)
  DWORD dwParams;
  DWORD dwFlags;
  DWORD dwPriority;
  BOOL bExclusive;
  BOOL bDisabled;
  GUID guidDestNet;
  HWND hWnd;
  UINT uMsg;
  LPARAM lParam;
  DWORD ulMaxCost;
  DWORD ulMinRcvBw;
  DWORD ulMaxConnLatency;
};

inline constexpr DWORD CONNMGR_PARAM_GUIDDESTNET = 0x1;
inline constexpr DWORD CONNMGR_PRIORITY_USERINTERACTIVE = 0x08000;
inline constexpr DWORD CONNMGR_STATUS_CONNECTED = 0x10;
inline constexpr DWORD CONNMGR_STATUS_WAITINGCONNECTION = 0x40;

// Ordinal 120: a new connection handle (never NULL or INVALID_HANDLE_VALUE)
// and S_OK; E_INVALIDARG for a NULL record or handle pointer or a record of
// the wrong size.
HRESULT ConnMgrEstablishConnection(CONNMGR_CONNECTIONINFO* info, HANDLE* connection);
// Ordinal 121: CONNMGR_STATUS_CONNECTED and S_OK for a held connection;
// E_INVALIDARG for any other handle or a NULL status pointer.
HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status);
// Ordinal 122: gives the connection back (cache is ignored). S_OK, or
// E_INVALIDARG for a handle that is not held.
HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache);

// How many connections are held (for tests).
u32 HostConnMgrHeldConnections();
// The next n status queries of a held connection answer
// CONNMGR_STATUS_WAITINGCONNECTION, as while the phone brings its data
// connection up (for tests).
void HostConnMgrAnswerWaiting(u32 n);
