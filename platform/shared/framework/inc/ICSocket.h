#pragma once
// One TCP connection for the network library, driven from the tick of the UI
// thread. Every operation only starts a request and returns at once; Tick
// moves the request on by one step per call, and the caller polls IsBusy and
// GetResult. A request that succeeds keeps the socket (and the data
// connection under it) open for the next one until it has been idle for
// IDLE_TIMEOUT_MS of ticks; a request that fails closes both. The platform
// binding supplies the object (CreateSocket); whoever creates it deletes it,
// which closes it.
#include "CClass.h"
#include "SvTypes.h"

constexpr u32 ClassId_ICSocket = StringToKey("ICSocket");
static_assert(ClassId_ICSocket == 0xD6595D28);

class ICSocket : public CClass {
 public:
  // Results: GetResult and the returns of the starting operations.
  enum : i32 {
    RESULT_BUSY = -1,                  // a request is under way
    RESULT_OK = 0,                     // success (or the request was started)
    RESULT_BAD_ARGUMENT = 1,           // NULL buffer, or zero length
    RESULT_HOST_NOT_FOUND = 241,       // the host name could not be resolved
    RESULT_NOT_CONNECTED = 242,        // no socket, or the peer closed it
    RESULT_TIMEOUT = 243,              // the request's time-out ran out
    RESULT_NO_SOCKET = 244,            // the socket could not be made
    RESULT_CONNECTION_MANAGER = 245,   // no data connection
    RESULT_CONNECT_FAILED = 246,       // the connect failed (refused, unreachable)
    RESULT_RECV_FAILED = 247,          // receiving failed
    RESULT_SEND_FAILED = 248,          // sending failed
  };

  // Ticks a kept connection may stay idle before it is closed.
  static constexpr u32 IDLE_TIMEOUT_MS = 30000;

  ICSocket() : CClass(ClassId_ICSocket) {}
  ~ICSocket() override {}

  ICSocket(const ICSocket&) = delete;
  ICSocket& operator=(const ICSocket&) = delete;

  // True while a request is under way.
  virtual bool IsBusy() = 0;
  // RESULT_BUSY while busy, else the result of the last request.
  virtual i32 GetResult() = 0;
  // The platform's error value taken when the last request failed.
  virtual u32 GetSystemError() = 0;
  // The buffer of the last Send or Recv, and how many of its bytes moved.
  virtual void* GetBuffer() = 0;
  virtual u32 BytesDone() = 0;

  // Starts connecting to host (a name or a dotted IPv4 address) at port.
  // RESULT_BUSY while busy (the running request goes on), an error when the
  // request cannot start, else RESULT_OK. timeoutMs 0: no time-out.
  virtual i32 Connect(const char* host, u16 port, u32 timeoutMs) = 0;
  // Closes the socket, gives the data connection back and forgets any
  // request (not busy, result RESULT_OK).
  virtual void Close() = 0;
  // Starts sending all length bytes of buffer (kept by the caller until the
  // request ends). RESULT_BUSY, RESULT_NOT_CONNECTED without a socket,
  // RESULT_BAD_ARGUMENT for a NULL buffer or length 0, else RESULT_OK.
  virtual i32 Send(const void* buffer, u32 length, u32 timeoutMs) = 0;
  // Starts receiving into buffer; the request ends as soon as at least one
  // byte (at most length) has arrived: BytesDone tells how many. Results as
  // for Send.
  virtual i32 Recv(void* buffer, u32 length, u32 timeoutMs) = 0;
  // Advances the request by one step; elapsedMs counts down its time-out, or
  // while idle the time-out of the kept connection.
  virtual void Tick(u32 elapsedMs) = 0;

  // The network library's form of Connect, with a leading reserved word (0).
  i32 Connect(u32 reserved, const char* host, u16 port, u32 timeoutMs) {
    (void)reserved;
    return Connect(host, port, timeoutMs);
  }
};

// A new socket of the platform binding; NULL when it cannot be allocated.
ICSocket* CreateSocket();
