#pragma once
// Carries one framed message over a plain TCP connection and reads one
// framed reply back; the reply's own head tells its length.
#include "CSocketTransport.h"
#include "SvTypes.h"
#include "WNetTypes.h"

class CSwpTransport : public CSocketTransport {
 public:
  enum State : u32 {
    State_Idle = kStateIdle,
    State_Started = kStateStarted,
    State_Connecting = kStateConnecting,
    State_MessageSent,
    State_HeadReceived,
    State_Receiving,
    State_Finishing,
    State_Done,
  };

  CSwpTransport();

  // -1 busy, 1 NULL url or message, or the URL split's result; 0 started.
  // The message is kept by the caller until the request ends.
  i32 Send(const WNetConfig* config, const char* url, const u8* message, u32 length, u8 keepConnection);
  void Reset() override;

 private:
  void Step() override;
  i32 StepProgress(u64* percent) const override;
  void ContinueReceiving();

  const u8* m_message;
  u32 m_messageLength;
  u8 m_head[4];
  u32 m_received;
};
