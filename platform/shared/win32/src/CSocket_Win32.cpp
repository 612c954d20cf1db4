/*
 * A non-blocking TCP client run as a state machine. Connect, Send and Recv only check and record a
 * request, set a state and return at once. Each Tick counts down the time-out and runs the step
 * for the current state. Every step either moves on, finishes with m_result set, or calls Fail,
 * and all of these reach STATE_FINISH. The finishing step then keeps the socket and
 * connection-manager handle under an idle time-out or tears both down. Callers poll GetResult,
 * which answers RESULT_BUSY until STATE_FINISHED is reached.
 */
#include "CSocket_Win32.h"

#include <climits>
#include <cstring>
#include <new>
#include <type_traits>

#include "Debug.h"
#include "HostWinsock.h"

// The socket handle is held in a uptr field. This stops the build if SOCKET is any other type, so
// a stored handle and the INVALID_SOCKET comparisons are never narrowed.
static_assert(std::is_same_v<SOCKET, uptr>, "m_socket holds a SOCKET");

// Returns NULL when allocation fails, since the nothrow new is used.
ICSocket* CreateSocket() { return new (std::nothrow) CSocket_Win32(); }

CSocket_Win32::CSocket_Win32()
    : m_hConnection(INVALID_HANDLE_VALUE),
      m_socket(INVALID_SOCKET),
      m_port(0),
      m_connectedAddr(0),
      m_connectedPort(0),
      m_pBuffer(nullptr),
      m_length(0),
      m_bytesDone(0),
      m_state(STATE_IDLE),
      m_result(RESULT_OK),
      m_systemError(0),
      m_timeoutMs(0),
      m_started(false) {
  WSADATA data;
  // Remembers whether startup succeeded, so the destructor calls WSACleanup only for a startup
  // that took effect.
  m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

CSocket_Win32::~CSocket_Win32() {
  // Close runs first so the socket is closed while Winsock is still started.
  Close();
  if (m_started) WSACleanup();
}

// Only IDLE and FINISHED are resting states. STATE_FINISH still counts as busy, so a result is not
// reported before its finishing step has run.
bool CSocket_Win32::IsBusy() { return m_state != STATE_IDLE && m_state != STATE_FINISHED; }

i32 CSocket_Win32::GetResult() { return IsBusy() ? RESULT_BUSY : m_result; }

u32 CSocket_Win32::GetSystemError() { return m_systemError; }

void* CSocket_Win32::GetBuffer() { return m_pBuffer; }

u32 CSocket_Win32::BytesDone() { return m_bytesDone; }

// Zeroing m_timeoutMs here also cancels the idle time-out of a kept socket once a new request
// begins.
void CSocket_Win32::ClearRequest() {
  m_pBuffer = nullptr;
  m_length = 0;
  m_bytesDone = 0;
  m_state = STATE_IDLE;
  m_result = RESULT_OK;
  m_systemError = 0;
  m_timeoutMs = 0;
}

// m_timeoutMs is signed, so larger values are clamped. For example, 3000000000 becomes 2147483647
// instead of wrapping to a negative count that would never run out.
static i32 TimeoutField(u32 timeoutMs) { return timeoutMs > INT_MAX ? INT_MAX : static_cast<i32>(timeoutMs); }

// RESULT_OK means only that the request started; the outcome comes from GetResult after later
// Ticks. Without a connection-manager handle one is requested and waited for. With a kept handle
// the request goes straight to resolving.
i32 CSocket_Win32::Connect(const char* host, u16 port, u32 timeoutMs) {
  if (IsBusy()) return RESULT_BUSY;
  ClearRequest();
  m_host = host;
  m_port = port;
  if (m_hConnection == INVALID_HANDLE_VALUE) {
    CONNMGR_CONNECTIONINFO info = {};
    info.cbSize = sizeof(info);
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.dwFlags = 0;
    info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    info.bExclusive = FALSE;
    info.bDisabled = FALSE;
    info.guidDestNet = IID_DestNetInternet;
    HANDLE connection = INVALID_HANDLE_VALUE;
    if (FAILED(ConnMgrEstablishConnection(&info, &connection))) {
      // Not started: the result stays readable as well as returned.
      m_result = RESULT_CONNECTION_MANAGER;
      return RESULT_CONNECTION_MANAGER;
    }
    m_hConnection = connection;
    m_state = STATE_WAIT_CONNECTION;
  } else {
    m_state = STATE_RESOLVE;
  }
  m_timeoutMs = TimeoutField(timeoutMs);
  return RESULT_OK;
}

void CSocket_Win32::CloseSocket() {
  if (m_socket != INVALID_SOCKET) {
    shutdown(m_socket, SD_SEND);
    shutdown(m_socket, SD_BOTH);
    closesocket(m_socket);
    m_socket = INVALID_SOCKET;
  }
  // Cleared so that StepResolve never mistakes a closed socket for a kept one at the same host and
  // port.
  m_connectedAddr = 0;
  m_connectedPort = 0;
}

void CSocket_Win32::ReleaseConnection() {
  if (m_hConnection != INVALID_HANDLE_VALUE) {
    ConnMgrReleaseConnection(m_hConnection, 1);
    m_hConnection = INVALID_HANDLE_VALUE;
  }
}

void CSocket_Win32::Close() {
  CloseSocket();
  ReleaseConnection();
  // Also drops any pending request and returns to STATE_IDLE.
  ClearRequest();
}

// Only the pointer is stored, so the buffer must stay valid until the request finishes. A refused
// request leaves the state idle but sets m_result, so GetResult reports the refusal too.
i32 CSocket_Win32::Send(const void* buffer, u32 length, u32 timeoutMs) {
  if (IsBusy()) return RESULT_BUSY;
  ClearRequest();
  i32 refused = RESULT_OK;
  if (m_socket == INVALID_SOCKET) {
    refused = RESULT_NOT_CONNECTED;
  } else if (buffer == nullptr || length == 0) {
    refused = RESULT_BAD_ARGUMENT;
  }
  if (refused != RESULT_OK) {
    m_result = refused;
    return refused;
  }
  m_pBuffer = const_cast<void*>(buffer);
  m_length = length;
  m_timeoutMs = TimeoutField(timeoutMs);
  m_state = STATE_SENDING;
  return RESULT_OK;
}

// Finishes on the first read that returns bytes, so BytesDone can be less than length.
i32 CSocket_Win32::Recv(void* buffer, u32 length, u32 timeoutMs) {
  if (IsBusy()) return RESULT_BUSY;
  ClearRequest();
  i32 refused = RESULT_OK;
  if (m_socket == INVALID_SOCKET) {
    refused = RESULT_NOT_CONNECTED;
  } else if (buffer == nullptr || length == 0) {
    // A receive of nothing would read as the peer's close.
    refused = RESULT_BAD_ARGUMENT;
  }
  if (refused != RESULT_OK) {
    m_result = refused;
    return refused;
  }
  m_pBuffer = buffer;
  m_length = length;
  m_timeoutMs = TimeoutField(timeoutMs);
  m_state = STATE_RECEIVING;
  return RESULT_OK;
}

// Fail moves to STATE_FINISH, not FINISHED; StepFinish runs on the next pass through Tick's
// switch.
void CSocket_Win32::Fail(i32 result, u32 systemError) {
  m_result = result;
  m_systemError = systemError;
  m_state = STATE_FINISH;
}

static u32 LastSystemError() { return static_cast<u32>(WSAGetLastError()); }

// When not busy, m_timeoutMs holds the idle time-out that StepFinish set. For example, with 500 ms
// left and elapsedMs of 700, left is -200, so the socket is closed and the connection released.
void CSocket_Win32::Tick(u32 elapsedMs) {
  if (!IsBusy()) {
    // The idle time-out of a kept socket and connection.
    if (m_timeoutMs > 0) {
      // Computed in 64 bits so that an elapsedMs larger than the time left gives a negative value
      // instead of wrapping.
      i64 left = static_cast<i64>(m_timeoutMs) - elapsedMs;
      if (left <= 0) {
        m_timeoutMs = 0;
        CloseSocket();
        ReleaseConnection();
      } else {
        m_timeoutMs = static_cast<i32>(left);
      }
    }
    return;
  }

  // The request's time-out (0 never runs out). A request that is over
  // (state 6) only waits for its finishing step: what it did stands.
  if (m_timeoutMs > 0 && m_state != STATE_FINISH) {
    i64 left = static_cast<i64>(m_timeoutMs) - elapsedMs;
    if (left <= 0) {
      m_timeoutMs = 0;
      Fail(RESULT_TIMEOUT, 0);
    } else {
      m_timeoutMs = static_cast<i32>(left);
    }
  }

  switch (m_state) {
    case STATE_WAIT_CONNECTION:
      StepWaitConnection();
      break;
    case STATE_RESOLVE:
      StepResolve();
      break;
    case STATE_CONNECTING:
      StepConnecting();
      break;
    case STATE_SENDING:
      StepSend();
      break;
    case STATE_RECEIVING:
      StepRecv();
      break;
    case STATE_FINISH:
      StepFinish();
      break;
    case STATE_FINISHED:
      break;
    default:
      ASSERT_NOT_REACHED();
      break;
  }
}

// Leaves the wait on any status other than CONNMGR_STATUS_WAITINGCONNECTION; no other status is
// told apart here.
void CSocket_Win32::StepWaitConnection() {
  DWORD status = 0;
  if (FAILED(ConnMgrConnectionStatus(m_hConnection, &status))) {
    Fail(RESULT_CONNECTION_MANAGER, 0);
  } else if (status != CONNMGR_STATUS_WAITINGCONNECTION) {
    m_state = STATE_RESOLVE;
  }
}

// A zero-wait select checks the socket. Nothing readable or exceptional means it is still up. A
// pending socket error or a failed select means it is down. Otherwise a one-byte peek settles it:
// bytes waiting or WSAEWOULDBLOCK mean up, and 0 means the peer closed.
bool CSocket_Win32::KeptSocketIsUp() {
  fd_set readSet;
  fd_set exceptSet;
  FD_ZERO(&readSet);
  FD_ZERO(&exceptSet);
  FD_SET(m_socket, &readSet);
  FD_SET(m_socket, &exceptSet);
  timeval now = {0, 0};
  int n = select(0, &readSet, nullptr, &exceptSet, &now);
  if (n == 0) return true;
  if (n == SOCKET_ERROR) return false;
  int pending = 0;
  int length = sizeof(pending);
  if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length) == SOCKET_ERROR ||
      pending != 0) {
    return false;
  }
  // Readable: either bytes the peer sent (still up) or its close.
  char probe;
  int got = recv(m_socket, &probe, 1, MSG_PEEK);
  return got > 0 || (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK);
}

void CSocket_Win32::StepResolve() {
  // Dotted addresses need no resolver (and no reverse lookup): inet_addr
  // first, names through gethostbyname.
  const char* host = m_host.GetBuffer() != nullptr ? m_host.GetBuffer() : "";
  u32 addr = inet_addr(host);
  if (addr == INADDR_NONE) {
    if (host[0] == '\0') {
      Fail(RESULT_HOST_NOT_FOUND, static_cast<u32>(WSAHOST_NOT_FOUND));
      return;
    }
    hostent* entry = gethostbyname(host);
    // Only an IPv4 entry with a 4-byte address is accepted, and only its first address is used.
    if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_length != 4 || entry->h_addr_list == nullptr ||
        entry->h_addr_list[0] == nullptr) {
      Fail(RESULT_HOST_NOT_FOUND, LastSystemError());
      return;
    }
    std::memcpy(&addr, entry->h_addr_list[0], sizeof(addr));  // network order
  }

  if (m_socket != INVALID_SOCKET) {
    if (addr == m_connectedAddr && m_port == m_connectedPort) {
      // Kept from an earlier request and still connected there: nothing to
      // do. A kept socket the peer has closed meanwhile is replaced.
      if (KeptSocketIsUp()) {
        m_result = RESULT_OK;
        m_state = STATE_FINISH;
        return;
      }
    }
    // Only the socket goes: the data connection serves the new one.
    CloseSocket();
  }
  // Recorded so that a later Connect to the same address and port can reuse this socket.
  m_connectedAddr = addr;
  m_connectedPort = m_port;

  m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (m_socket == INVALID_SOCKET) {
    Fail(RESULT_NO_SOCKET, LastSystemError());
    return;
  }
  // Non-blocking, so connect, send and recv never stall a Tick; WSAEWOULDBLOCK means still in
  // progress.
  u_long nonBlocking = 1;
  if (ioctlsocket(m_socket, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
    Fail(RESULT_CONNECT_FAILED, LastSystemError());
    return;
  }
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(m_port);
  sa.sin_addr.s_addr = addr;
  // A connect can succeed at once; otherwise STATE_CONNECTING polls it on later Ticks.
  if (connect(m_socket, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0) {
    m_result = RESULT_OK;
    m_state = STATE_FINISH;
  } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
    m_state = STATE_CONNECTING;
  } else {
    Fail(RESULT_CONNECT_FAILED, LastSystemError());
  }
}

// Polls with a zero-wait select on each Tick. No ready socket leaves the state unchanged, so only
// the request's time-out bounds the wait.
void CSocket_Win32::StepConnecting() {
  if (m_socket == INVALID_SOCKET) {
    Fail(RESULT_NOT_CONNECTED, 0);
    return;
  }
  fd_set readSet;
  fd_set writeSet;
  fd_set exceptSet;
  FD_ZERO(&readSet);
  FD_ZERO(&writeSet);
  FD_ZERO(&exceptSet);
  FD_SET(m_socket, &readSet);
  FD_SET(m_socket, &writeSet);
  FD_SET(m_socket, &exceptSet);
  timeval now = {0, 0};
  int n = select(0, &readSet, &writeSet, &exceptSet, &now);
  if (n == 0) return;
  if (n == SOCKET_ERROR) {
    Fail(RESULT_CONNECT_FAILED, LastSystemError());
    return;
  }
  if (n < 0) {
    ASSERT_NOT_REACHED();
    return;
  }
  // The connect has ended one way or the other. Being writable is not enough
  // (a refused connect is writable too): the socket's error decides.
  int pending = 0;
  int length = sizeof(pending);
  if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length) == SOCKET_ERROR) {
    Fail(RESULT_CONNECT_FAILED, LastSystemError());
  } else if (pending != 0) {
    Fail(RESULT_CONNECT_FAILED, static_cast<u32>(pending));
  } else if (FD_ISSET(m_socket, &writeSet)) {
    m_result = RESULT_OK;
    m_state = STATE_FINISH;
  } else {
    Fail(RESULT_CONNECT_FAILED, 0);
  }
}

// send and recv take an int length, so longer remainders go in pieces. For example, 3000000000
// bytes left gives a first chunk of 2147483647.
static int ChunkLength(u32 remaining) { return remaining > INT_MAX ? INT_MAX : static_cast<int>(remaining); }

// One send per Tick, repeated until all m_length bytes are out. WSAEWOULDBLOCK just waits for the
// next Tick.
void CSocket_Win32::StepSend() {
  if (m_socket == INVALID_SOCKET) {
    Fail(RESULT_NOT_CONNECTED, 0);
    return;
  }
  const char* data = static_cast<const char*>(m_pBuffer) + m_bytesDone;
  int n = send(m_socket, data, ChunkLength(m_length - m_bytesDone), 0);
  if (n > 0) {
    m_bytesDone += static_cast<u32>(n);
    if (m_bytesDone >= m_length) {
      m_result = RESULT_OK;
      m_state = STATE_FINISH;
    }
  } else if (n == 0) {
    Fail(RESULT_NOT_CONNECTED, 0);
  } else if (n == SOCKET_ERROR) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) Fail(RESULT_SEND_FAILED, LastSystemError());
  } else {
    ASSERT_NOT_REACHED();
  }
}

// A return of 0 is the peer's close. WSAEWOULDBLOCK leaves the request waiting for the next Tick.
void CSocket_Win32::StepRecv() {
  if (m_socket == INVALID_SOCKET) {
    Fail(RESULT_NOT_CONNECTED, 0);
    return;
  }
  char* data = static_cast<char*>(m_pBuffer) + m_bytesDone;
  int n = recv(m_socket, data, ChunkLength(m_length - m_bytesDone), 0);
  if (n > 0) {
    m_bytesDone += static_cast<u32>(n);
    m_result = RESULT_OK;
    m_state = STATE_FINISH;
  } else if (n == 0) {
    Fail(RESULT_NOT_CONNECTED, 0);
  } else if (n == SOCKET_ERROR) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) Fail(RESULT_RECV_FAILED, LastSystemError());
  } else {
    ASSERT_NOT_REACHED();
  }
}

// On success the socket and connection stay open under IDLE_TIMEOUT_MS, which Tick counts down
// while idle. On failure both are torn down. STATE_FINISHED then ends the busy state.
void CSocket_Win32::StepFinish() {
  if (m_result == RESULT_OK) {
    m_timeoutMs = static_cast<i32>(IDLE_TIMEOUT_MS);
  } else {
    CloseSocket();
    ReleaseConnection();
  }
  m_state = STATE_FINISHED;
}
