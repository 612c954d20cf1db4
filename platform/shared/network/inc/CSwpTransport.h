#pragma once
// Carries one framed message over a plain TCP connection and reads one
// framed reply back; the reply's own head tells its length.
#include "CStrChar.h"
#include "SvTypes.h"
#include "WNetTypes.h"

class ICSocket;

class CSwpTransport {
 public:
  enum State : u32 {
    State_Idle = 0,
    State_Started,
    State_Connecting,
    State_MessageSent,
    State_HeadReceived,
    State_Receiving,
    State_Finishing,
    State_Done,
  };

  CSwpTransport();
  virtual ~CSwpTransport();
  CSwpTransport(const CSwpTransport&) = delete;
  CSwpTransport& operator=(const CSwpTransport&) = delete;

  // -1 busy, 1 NULL url or message, or the URL split's result; 0 started.
  // The message is kept by the caller until the request ends.
  i32 Send(const WNetConfig* config, const char* url, const u8* message, u32 length, u8 keepConnection);
  void Tick(u32 elapsedMs);
  bool IsBusy() const { return m_state != State_Idle && m_state != State_Done; }
  i32 GetResult() const { return IsBusy() ? WNET_BUSY : m_result; }
  i32 GetSystemError() const { return m_systemError; }
  i32 GetProgress(u32* percent) const;

  u8* GetReply() const { return m_reply; }
  u32 GetReplyLength() const { return m_replyLength; }
  void DetachReply();
  void FreeReply();
  void Cancel();
  void Reset();

  u32 GetState() const { return m_state; }
  ICSocket* GetSocket() const { return m_socket; }

 private:
  void Fail(i32 code);
  void ContinueReceiving();

  ICSocket* m_socket;
  CStrChar m_host;
  u16 m_port;
  CStrChar m_path;
  u32 m_ioTimeout;
  u32 m_connectTimeout;
  const u8* m_message;
  u32 m_messageLength;
  u8 m_keepConnection;
  u8 m_head[4];
  u8* m_reply;
  u32 m_replyLength;
  u32 m_received;
  u32 m_state;
  i32 m_result;
  i32 m_systemError;
};
