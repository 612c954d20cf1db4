#pragma once
// The network library object: sends one framed request at a time to the
// game server through one of two transports and holds the reply until the
// caller takes it. A singleton, driven from the caller's tick.
#include "CHttpTransport.h"
#include "CSingleton.h"
#include "CStringToKey.h"
#include "CSwpTransport.h"
#include "SvTypes.h"
#include "WNetTypes.h"

constexpr u32 ClassId_CWNet = StringToKey("CWNet");

class CWNet : public CSingleton {
 public:
  enum : u32 { State_Idle = 0, State_Busy = 1, State_Complete = 2 };
  enum : u32 { Transport_Http = 1, Transport_Swp = 2 };
  static constexpr u32 URL_CHARS = 100;

  CWNet();
  ~CWNet() override;

  void SetConfig(const WNetConfig* config);
  const WNetConfig& GetConfig() const { return m_config; }

  // Starts a request: -1 busy, 1 bad argument, 2 out of memory, 5 the
  // header could not be written; 0 started. Body and extra header are copied.
  i32 Send(u32 transport, u8 messageType, u32 expectedReplyType, const char* url, u8 loadBalanced, u8 serverId,
           u8 keepConnection, i32 attempts, const u8* extraHeader, u32 extraHeaderLength, const u8* body,
           u32 bodyLength);
  void Tick(u32 elapsedMs);
  bool IsBusy() const { return m_state == State_Busy; }
  i32 GetResult() const { return IsBusy() ? WNET_BUSY : m_result; }
  i32 GetSystemError() const { return m_systemError; }
  i32 GetProgress(u32* percent) const;

  u32 GetReplyType() const { return m_replyType; }
  u8* GetReply() const { return m_reply; }
  u32 GetReplyLength() const { return m_replyLength; }
  void FreeReply();
  void DetachReply();

  void Cancel();
  void Reset();

  static const char* GetVersionString() { return "WNet Library Version: 1.2.1.0"; }
  static u32 GetVersion() { return 0x01010200; }

  // A u16 big-endian byte count then exactly that many bytes of UTF-8 into
  // dst. 1 bad argument, 5 a blob shorter than 2 bytes or of another length
  // than the count announces (dst then empty), else 0.
  static i32 ReadBlobString(const WNetBlob* blob, char16_t* dst, i32 dstChars);
  static void FreeBlob(WNetBlob* blob);

  // The request in flight (tests and diagnostics).
  const char* GetUrl() const { return m_url; }
  const u8* GetMessage() const { return m_message; }
  u32 GetMessageLength() const { return m_messageLength; }
  i32 GetAttemptsLeft() const { return m_attemptsLeft; }
  CHttpTransport& GetHttpTransport() { return m_http; }
  CSwpTransport& GetSwpTransport() { return m_swp; }

 private:
  bool IsHttp() const { return m_transport == Transport_Http; }
  CSocketTransport& ActiveTransport() { return IsHttp() ? static_cast<CSocketTransport&>(m_http) : m_swp; }
  const CSocketTransport& ActiveTransport() const {
    return IsHttp() ? static_cast<const CSocketTransport&>(m_http) : m_swp;
  }
  i32 StartTransport();
  void OnTransportDone();

  WNetConfig m_config;
  // Both transports are embedded; the HTTP one carries its receive buffer,
  // so this is a large object that exists once.
  CSwpTransport m_swp;
  CHttpTransport m_http;
  u32 m_state;
  i32 m_result;
  i32 m_systemError;
  char m_url[URL_CHARS];
  u8* m_message;
  u32 m_messageLength;
  u32 m_transport;
  u8 m_keepConnection;
  i32 m_attemptsLeft;
  u32 m_expectedReplyType;
  u32 m_replyType;
  u8* m_reply;
  u32 m_replyLength;
};
