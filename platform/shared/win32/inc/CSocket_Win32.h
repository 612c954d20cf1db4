#pragma once
// The Winsock binding of ICSocket: one non-blocking TCP socket, polled with
// select, over a data connection of the connection manager. Requests move
// through these states, one step per Tick:
//   0 idle, 1 waiting for the connection manager, 2 resolve the host and
//   start connecting, 3 waiting for the connect, 4 sending, 5 receiving,
//   6 request over (finish on the next step), 7 finished.
#include "CStrChar.h"
#include "HostWin32.h"
#include "ICSocket.h"

class CSocket_Win32 : public ICSocket {
 public:
  enum : u32 {
    STATE_IDLE = 0,
    STATE_WAIT_CONNECTION = 1,
    STATE_RESOLVE = 2,
    STATE_CONNECTING = 3,
    STATE_SENDING = 4,
    STATE_RECEIVING = 5,
    STATE_FINISH = 6,
    STATE_FINISHED = 7,
  };

  // Starts the socket library (version 2.2); nothing is open yet.
  CSocket_Win32();
  // Closes, then stops the socket library.
  ~CSocket_Win32() override;

  using ICSocket::Connect;

  bool IsBusy() override;
  i32 GetResult() override;
  u32 GetSystemError() override;
  void* GetBuffer() override;
  u32 BytesDone() override;
  i32 Connect(const char* host, u16 port, u32 timeoutMs) override;
  void Close() override;
  i32 Send(const void* buffer, u32 length, u32 timeoutMs) override;
  i32 Recv(void* buffer, u32 length, u32 timeoutMs) override;
  void Tick(u32 elapsedMs) override;

  u32 GetState() const { return m_state; }

 private:
  void ClearRequest();
  // Ends the request with an error (state 6); systemError is the platform's
  // error value behind it, 0 when no platform call failed.
  void Fail(i32 result, u32 systemError);
  void CloseSocket();
  void ReleaseConnection();
  // True when the kept socket has neither a pending error nor the peer's
  // close waiting to be read.
  bool KeptSocketIsUp();

  void StepWaitConnection();
  void StepResolve();
  void StepConnecting();
  void StepSend();
  void StepRecv();
  void StepFinish();

  HANDLE m_hConnection;   // INVALID_HANDLE_VALUE when none is held
  uptr m_socket;          // a SOCKET; INVALID_SOCKET when none
  CStrChar m_host;        // host name or dotted address of the last Connect
  u16 m_port;
  u32 m_connectedAddr;    // IPv4 address (network order) m_socket is connected to
  u16 m_connectedPort;
  void* m_pBuffer;
  u32 m_length;
  u32 m_bytesDone;
  u32 m_state;
  i32 m_result;
  u32 m_systemError;
  i32 m_timeoutMs;
  bool m_started;         // the socket library was started
};
