#include "CSwpTransport.h"

#include <cstring>
#include <new>

#include "CWUtil.h"
#include "Debug.h"
#include "ICSocket.h"

CSwpTransport::CSwpTransport()
    : m_socket(CreateSocket()),
      m_port(0),
      m_ioTimeout(0),
      m_connectTimeout(0),
      m_message(nullptr),
      m_messageLength(0),
      m_keepConnection(0),
      m_head{0, 0, 0, 0},
      m_reply(nullptr),
      m_replyLength(0),
      m_received(0),
      m_state(State_Idle),
      m_result(WNET_OK),
      m_systemError(0) {}

CSwpTransport::~CSwpTransport() {
  Reset();
  delete m_socket;
}

i32 CSwpTransport::Send(const WNetConfig* config, const char* url, const u8* message, u32 length,
                        u8 keepConnection) {
  if (IsBusy()) return WNET_BUSY;
  if (url == nullptr || message == nullptr) return WNET_BAD_ARGUMENT;
  Reset();
  const i32 split = CWUtil::SplitUrl(url, &m_host, &m_port, &m_path);
  if (split != WNET_OK) return split;
  m_message = message;
  m_messageLength = length;
  m_ioTimeout = config != nullptr ? config->ioTimeoutMs : 0;
  m_connectTimeout = config != nullptr ? config->connectTimeoutMs : 0;
  m_keepConnection = keepConnection;
  m_state = State_Started;
  return WNET_OK;
}

void CSwpTransport::DetachReply() {
  m_reply = nullptr;
  m_replyLength = 0;
}

void CSwpTransport::FreeReply() {
  delete[] m_reply;
  m_reply = nullptr;
  m_replyLength = 0;
}

void CSwpTransport::Cancel() {
  if (m_socket != nullptr) m_socket->Close();
  Reset();
}

void CSwpTransport::Reset() {
  m_host.Clear();
  m_port = 0;
  m_path.Clear();
  m_ioTimeout = 0;
  m_connectTimeout = 0;
  m_message = nullptr;
  m_messageLength = 0;
  m_keepConnection = 0;
  std::memset(m_head, 0, sizeof(m_head));
  FreeReply();
  m_received = 0;
  m_state = State_Idle;
  m_result = WNET_OK;
  m_systemError = 0;
}

void CSwpTransport::Fail(i32 code) {
  if (code == WNET_OK || m_state == State_Finishing || m_state == State_Done) return;
  m_result = code;
  m_systemError = m_socket != nullptr ? static_cast<i32>(m_socket->GetSystemError()) : 0;
  if (m_socket != nullptr) m_socket->Close();
  m_state = State_Finishing;
}

void CSwpTransport::ContinueReceiving() {
  if (m_received < m_replyLength) {
    m_state = State_Receiving;
    Fail(m_socket->Recv(m_reply + m_received, m_replyLength - m_received, m_ioTimeout));
    return;
  }
  m_state = State_Finishing;
}

void CSwpTransport::Tick(u32 elapsedMs) {
  if (m_socket != nullptr) m_socket->Tick(elapsedMs);
  if (m_state == State_Idle || m_state == State_Done) return;
  if (m_socket == nullptr) {
    m_result = 244;  // no socket object could be made
    m_state = State_Done;
    return;
  }
  if (m_state >= State_Connecting && m_state <= State_Receiving) {
    if (m_socket->IsBusy()) return;
    Fail(m_socket->GetResult());
    if (m_state == State_Finishing) return;
  }
  switch (m_state) {
    case State_Started:
      m_state = State_Connecting;
      Fail(m_socket->Connect(0, m_host.GetBuffer() != nullptr ? m_host.GetBuffer() : "", m_port, m_connectTimeout));
      break;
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
      const u32 length = static_cast<u32>(m_head[1]) * 2 + ((static_cast<u32>(m_head[2]) << 8) | m_head[3]);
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
      std::memcpy(m_reply, m_head, sizeof(m_head));
      m_received = sizeof(m_head);
      ContinueReceiving();
      break;
    }
    case State_Receiving:
      m_received += m_socket->BytesDone();
      ContinueReceiving();
      break;
    case State_Finishing:
      if (!(m_keepConnection && !m_socket->IsBusy() && m_result == WNET_OK)) m_socket->Close();
      m_state = State_Done;
      break;
    default:
      ASSERT_NOT_REACHED();
      break;
  }
}

i32 CSwpTransport::GetProgress(u32* percent) const {
  i32 phase = WNetPhase_Idle;
  u64 pct = 0;
  switch (m_state) {
    case State_Idle: phase = WNetPhase_Idle; break;
    case State_Started: phase = WNetPhase_Starting; break;
    case State_Connecting: phase = WNetPhase_Connecting; break;
    case State_MessageSent:
      phase = WNetPhase_Sending;
      if (m_messageLength != 0) pct = static_cast<u64>(m_received) * 100 / m_messageLength;
      break;
    case State_HeadReceived: phase = WNetPhase_Receiving; break;
    case State_Receiving:
      phase = WNetPhase_Receiving;
      if (m_replyLength != 0) pct = static_cast<u64>(m_received) * 100 / m_replyLength;
      break;
    case State_Finishing: phase = WNetPhase_Finishing; pct = 100; break;
    case State_Done: phase = WNetPhase_Done; pct = 100; break;
    default: ASSERT_NOT_REACHED(); break;
  }
  if (percent != nullptr) *percent = static_cast<u32>(pct > 100 ? 100 : pct);
  return phase;
}
