#pragma once
// What both transports share: one request at a time over the platform's
// non-blocking socket, started by the transport's Send and moved on by Tick.
// The base owns the socket, the split URL, the time-outs, the reply and the
// result; it connects, records the first failure and finishes the request
// (the connection is kept when asked and all went well). Each transport
// adds its own protocol steps between the connect and the finish.
#include "CStrChar.h"
#include "SvTypes.h"
#include "WNetTypes.h"

class ICSocket;

class CSocketTransport {
 public:
  virtual ~CSocketTransport();
  CSocketTransport(const CSocketTransport&) = delete;
  CSocketTransport& operator=(const CSocketTransport&) = delete;

  void Tick(u32 elapsedMs);
  bool IsBusy() const { return m_state != kStateIdle && m_state != m_doneState; }
  i32 GetResult() const { return IsBusy() ? WNET_BUSY : m_result; }
  i32 GetSystemError() const { return m_systemError; }
  i32 GetProgress(u32* percent) const;

  u8* GetReply() const { return m_reply; }
  u32 GetReplyLength() const { return m_replyLength; }
  void DetachReply();
  void FreeReply();
  void Cancel();
  virtual void Reset();

  u32 GetState() const { return m_state; }
  ICSocket* GetSocket() const { return m_socket; }

 protected:
  // The states every transport begins with; its own states follow them,
  // then its finishing and its done state, in that order.
  static constexpr u32 kStateIdle = 0;
  static constexpr u32 kStateStarted = 1;
  static constexpr u32 kStateConnecting = 2;

  CSocketTransport(u32 finishingState, u32 doneState);

  // Resets, splits the URL and takes the time-outs (0 without a
  // configuration) and the keep-connection choice: the split's result.
  i32 Begin(const WNetConfig* config, const char* url, u8 keepConnection);
  // Records the first failure (nothing for WNET_OK or once finishing):
  // the result, the socket's system error, the socket closed.
  void Fail(i32 code);

  // One step of the transport's own states, each time the socket's last
  // operation has completed without failure.
  virtual void Step() = 0;
  // The progress phase of one of the transport's own states; *percent
  // holds 0 on entry.
  virtual i32 StepProgress(u64* percent) const = 0;

  ICSocket* m_socket;
  CStrChar m_host;
  u16 m_port;
  CStrChar m_path;
  u32 m_ioTimeout;
  u32 m_connectTimeout;
  u8 m_keepConnection;
  u8* m_reply;
  u32 m_replyLength;
  u32 m_state;
  i32 m_result;
  i32 m_systemError;

 private:
  const u32 m_finishingState;
  const u32 m_doneState;
};
