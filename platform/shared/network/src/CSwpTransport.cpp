/*
 * Sends one prepared message over a raw socket and reads back one framed reply. Step sends the
 * message, then receives the 6-byte reply head. The whole reply is sized from the head's
 * header-words and body-length fields, and the rest is received into that block until it is full.
 */
#include "CSwpTransport.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "Debug.h"
#include "ICSocket.h"

CSwpTransport::CSwpTransport()
    : CSocketTransport(State_Finishing, State_Done),
      m_message(nullptr),
      m_messageLength(0),
      m_head{0, 0, 0, 0},
      m_received(0) {}

i32 CSwpTransport::Send(const WNetConfig* config, const char* url, const u8* message, u32 length,
                        u8 keepConnection) {
  if (IsBusy()) return WNET_BUSY;
  if (url == nullptr || message == nullptr) return WNET_BAD_ARGUMENT;
  const i32 begun = Begin(config, url, keepConnection);
  if (begun != WNET_OK) return begun;
  // The message pointer is kept, not copied, so the message must stay valid until the request
  // ends.
  m_message = message;
  m_messageLength = length;
  m_state = State_Started;
  return WNET_OK;
}

void CSwpTransport::Reset() {
  CSocketTransport::Reset();
  m_message = nullptr;
  m_messageLength = 0;
  std::memset(m_head, 0, sizeof(m_head));
  m_received = 0;
}

void CSwpTransport::ContinueReceiving() {
  // Receives the missing tail. Each completed receive adds its BytesDone and comes back here, so a
  // reply may arrive in any number of parts.
  if (m_received < m_replyLength) {
    m_state = State_Receiving;
    Fail(m_socket->Recv(m_reply + m_received, m_replyLength - m_received, m_ioTimeout));
    return;
  }
  m_state = State_Finishing;
}

void CSwpTransport::Step() {
  switch (m_state) {
    case State_Connecting:
      m_state = State_MessageSent;
      Fail(m_socket->Send(m_message, m_messageLength, m_ioTimeout));
      break;
    case State_MessageSent:
      m_state = State_HeadReceived;
      Fail(m_socket->Recv(m_head, sizeof(m_head), m_ioTimeout));
      break;
    case State_HeadReceived: {
      // The head has to arrive whole in one receive.
      if (m_socket->BytesDone() != sizeof(m_head)) {
        Fail(WNET_BAD_DATA);
        break;
      }
      // Header words and body length, as in every WNetReplyHeader.
      constexpr u32 kWords = offsetof(WNetReplyHeader, headerWords);
      constexpr u32 kBody = offsetof(WNetReplyHeader, bodyLength);
      // Example: head bytes 01 03 00 0A give 3 * 2 + 10 = 16 bytes in all, 10 of them still to
      // receive. Because of the field widths, the length is at most 510 + 65535.
      const u32 length =
          static_cast<u32>(m_head[kWords]) * 2 + ((static_cast<u32>(m_head[kBody]) << 8) | m_head[kBody + 1]);
      // A length without room for the head itself is malformed.
      if (length < sizeof(m_head)) {
        Fail(WNET_BAD_DATA);
        break;
      }
      m_reply = new (std::nothrow) u8[length];
      if (m_reply == nullptr) {
        Fail(WNET_OUT_OF_MEMORY);
        break;
      }
      m_replyLength = length;
      // The head already received becomes the start of the reply, so the reply holds the whole
      // frame.
      std::memcpy(m_reply, m_head, sizeof(m_head));
      m_received = sizeof(m_head);
      ContinueReceiving();
      break;
    }
    case State_Receiving:
      m_received += m_socket->BytesDone();
      ContinueReceiving();
      break;
    default:
      ASSERT_NOT_REACHED();
      break;
  }
}

i32 CSwpTransport::StepProgress(u64* percent) const {
  switch (m_state) {
    case State_MessageSent:
      if (m_messageLength != 0) *percent = static_cast<u64>(m_received) * 100 / m_messageLength;
      return WNetPhase_Sending;
    case State_HeadReceived:
      return WNetPhase_Receiving;
    case State_Receiving:
      if (m_replyLength != 0) *percent = static_cast<u64>(m_received) * 100 / m_replyLength;
      return WNetPhase_Receiving;
    default:
      ASSERT_NOT_REACHED();
      return WNetPhase_Idle;
  }
}
