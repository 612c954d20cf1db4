/*
 * Base of the socket transports: it owns the socket, the URL parts, the time-outs and the reply,
 * and its Tick drives each request. Tick starts the connect from the started state, waits while
 * the socket is busy in every state from the connect up to the finish, and hands each completed
 * operation to the subclass's Step. Fail records the first error, closes the socket and jumps to
 * the finishing state. From there Tick closes or keeps the connection and ends in the done state.
 * Each subclass passes its own finishing and done state numbers to the constructor.
 */
#include "CSocketTransport.h"

#include "CWUtil.h"
#include "ICSocket.h"

namespace {

// The result when no socket object could be made.
constexpr i32 kNoSocket = 244;

}  // namespace

CSocketTransport::CSocketTransport(u32 finishingState, u32 doneState)
    : m_socket(CreateSocket()),
      m_port(0),
      m_ioTimeout(0),
      m_connectTimeout(0),
      m_keepConnection(0),
      m_reply(nullptr),
      m_replyLength(0),
      m_state(kStateIdle),
      m_result(WNET_OK),
      m_systemError(0),
      m_finishingState(finishingState),
      m_doneState(doneState) {}

CSocketTransport::~CSocketTransport() {
  FreeReply();
  delete m_socket;
}

i32 CSocketTransport::Begin(const WNetConfig* config, const char* url, u8 keepConnection) {
  Reset();
  const i32 split = CWUtil::SplitUrl(url, &m_host, &m_port, &m_path);
  // On a bad URL the transport stays idle after the Reset.
  if (split != WNET_OK) return split;
  // A null configuration leaves both time-outs at 0.
  m_ioTimeout = config != nullptr ? config->ioTimeoutMs : 0;
  m_connectTimeout = config != nullptr ? config->connectTimeoutMs : 0;
  m_keepConnection = keepConnection;
  return WNET_OK;
}

void CSocketTransport::DetachReply() {
  // The caller has taken the block, so it is forgotten here, not freed.
  m_reply = nullptr;
  m_replyLength = 0;
}

void CSocketTransport::FreeReply() {
  delete[] m_reply;
  m_reply = nullptr;
  m_replyLength = 0;
}

void CSocketTransport::Cancel() {
  if (m_socket != nullptr) m_socket->Close();
  Reset();
}

void CSocketTransport::Reset() {
  m_host.Clear();
  m_port = 0;
  m_path.Clear();
  m_ioTimeout = 0;
  m_connectTimeout = 0;
  m_keepConnection = 0;
  FreeReply();
  m_state = kStateIdle;
  m_result = WNET_OK;
  m_systemError = 0;
}

void CSocketTransport::Fail(i32 code) {
  // Socket results are passed straight in, so WNET_OK is ignored. Once the state is finishing or
  // done, a later error cannot replace the first.
  if (code == WNET_OK || m_state == m_finishingState || m_state == m_doneState) return;
  m_result = code;
  m_systemError = m_socket != nullptr ? static_cast<i32>(m_socket->GetSystemError()) : 0;
  if (m_socket != nullptr) m_socket->Close();
  m_state = m_finishingState;
}

void CSocketTransport::Tick(u32 elapsedMs) {
  // The socket is ticked even while the transport is idle or done.
  if (m_socket != nullptr) m_socket->Tick(elapsedMs);
  if (m_state == kStateIdle || m_state == m_doneState) return;
  if (m_socket == nullptr) {
    m_result = kNoSocket;
    m_state = m_doneState;
    return;
  }
  // Every state from the connect up to the finish waits for the socket's
  // operation, and its failure ends the request.
  if (m_state >= kStateConnecting && m_state < m_finishingState) {
    if (m_socket->IsBusy()) return;
    Fail(m_socket->GetResult());
    if (m_state == m_finishingState) return;
  }
  if (m_state == kStateStarted) {
    m_state = kStateConnecting;
    Fail(m_socket->Connect(0, m_host.GetBuffer() != nullptr ? m_host.GetBuffer() : "", m_port, m_connectTimeout));
  } else if (m_state == m_finishingState) {
    // The connection is kept only when that was asked for, the socket is idle and the request
    // succeeded; in every other case it is closed.
    if (!(m_keepConnection && !m_socket->IsBusy() && m_result == WNET_OK)) m_socket->Close();
    m_state = m_doneState;
  } else {
    Step();
  }
}

i32 CSocketTransport::GetProgress(u32* percent) const {
  i32 phase = WNetPhase_Idle;
  u64 pct = 0;
  if (m_state == kStateIdle) {
    phase = WNetPhase_Idle;
  } else if (m_state == kStateStarted) {
    phase = WNetPhase_Starting;
  } else if (m_state == kStateConnecting) {
    phase = WNetPhase_Connecting;
  } else if (m_state == m_finishingState) {
    phase = WNetPhase_Finishing;
    pct = 100;
  } else if (m_state == m_doneState) {
    phase = WNetPhase_Done;
    pct = 100;
  } else {
    phase = StepProgress(&pct);
  }
  // percent may be null, and the value is clamped to 100.
  if (percent != nullptr) *percent = static_cast<u32>(pct > 100 ? 100 : pct);
  return phase;
}
