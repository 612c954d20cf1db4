/*
 * Frames a request as a header, an optional extra header and a body, signs it with a keyed
 * checksum, and sends it through the HTTP or the socket transport. Send builds the message into
 * m_message from the configuration given earlier through SetConfig. Tick must then be called until
 * the transport is no longer busy. OnTransportDone then takes the reply, checks its type, and
 * either completes or restarts the transport for another attempt. The same message buffer serves
 * every attempt and is freed only by Reset.
 */
#include "CWNet.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "CArrayOutputStream.h"
#include "CWUtil.h"
#include "Debug.h"
#include "Utf8.h"

namespace {

// The header-words field is one byte and the body-length field two: larger
// extra headers and bodies cannot be framed.
constexpr u32 kMaxExtraHeaderBytes = 255 * 2 - kWNetHeaderSize + 1;
// With the largest extra header, 493 bytes, the header words come to (18 + 493) / 2 = 255, the
// most the byte holds. The body must fit the 16-bit length field.
constexpr u32 kMaxBodyBytes = 0xFFFF;

// The header's fields in wire order through the (byte-swapping) stream.
void WriteHeader(COutputStream& out, const WNetHeader& h) {
  // Written one field at a time, so each multi-byte field is swapped, in the order of WNetHeader.
  out.WriteUInt8(h.version);
  out.WriteUInt8(h.headerWords);
  out.WriteUInt16(h.bodyLength);
  out.WriteUInt8(h.id1);
  out.WriteUInt8(h.id2);
  out.WriteUInt8(h.id3);
  out.WriteUInt8(h.id5);
  out.WriteUInt16(h.id4);
  out.WriteUInt16(h.id0);
  out.WriteUInt16(h.reserved);
  out.WriteUInt16(h.checksum);
  out.WriteUInt8(h.messageType);
  out.WriteUInt8(h.flags);
}

}  // namespace

CWNet::CWNet()
    : CSingleton(ClassId_CWNet),
      m_config{},
      m_state(State_Idle),
      m_result(WNET_OK),
      m_systemError(0),
      m_url{},
      m_message(nullptr),
      m_messageLength(0),
      m_transport(0),
      m_keepConnection(0),
      m_attemptsLeft(0),
      m_expectedReplyType(0),
      m_replyType(0),
      m_reply(nullptr),
      m_replyLength(0) {}

CWNet::~CWNet() { Cancel(); }

void CWNet::SetConfig(const WNetConfig* config) {
  // A null pointer is ignored, and the previous configuration stays.
  if (config != nullptr) m_config = *config;
}

void CWNet::FreeReply() {
  delete[] m_reply;
  m_reply = nullptr;
  m_replyLength = 0;
}

void CWNet::DetachReply() {
  m_reply = nullptr;
  m_replyLength = 0;
}

void CWNet::Reset() {
  m_state = State_Idle;
  m_result = WNET_OK;
  m_systemError = 0;
  m_url[0] = 0;
  delete[] m_message;
  m_message = nullptr;
  m_messageLength = 0;
  m_transport = 0;
  m_keepConnection = 0;
  m_attemptsLeft = 0;
  m_expectedReplyType = 0;
  m_replyType = 0;
  FreeReply();
}

void CWNet::Cancel() {
  // Both transports are cancelled, whichever one was active, before Reset frees the message they
  // may still point to.
  m_swp.Cancel();
  m_http.Cancel();
  Reset();
}

i32 CWNet::StartTransport() {
  if (IsHttp()) return m_http.Send(&m_config, m_url, m_message, m_messageLength, m_keepConnection);
  return m_swp.Send(&m_config, m_url, m_message, m_messageLength, m_keepConnection);
}

i32 CWNet::Send(u32 transport, u8 messageType, u32 expectedReplyType, const char* url, u8 loadBalanced,
                u8 serverId, u8 keepConnection, i32 attempts, const u8* extraHeader, u32 extraHeaderLength,
                const u8* body, u32 bodyLength) {
  if (IsBusy()) return WNET_BUSY;
  // Reset comes first, so even a refused call leaves no earlier message or reply behind.
  Reset();
  if (url == nullptr || body == nullptr || bodyLength == 0) return WNET_BAD_ARGUMENT;
  // An extra header needs both a pointer and a length, or neither.
  if ((extraHeader == nullptr) != (extraHeaderLength == 0)) return WNET_BAD_ARGUMENT;
  if (extraHeaderLength > kMaxExtraHeaderBytes || bodyLength > kMaxBodyBytes) return WNET_BAD_ARGUMENT;

  const u32 length = kWNetHeaderSize + extraHeaderLength + bodyLength;
  m_message = new (std::nothrow) u8[length];
  if (m_message == nullptr) return WNET_OUT_OF_MEMORY;
  m_messageLength = length;
  m_expectedReplyType = expectedReplyType;
  m_transport = transport;
  m_keepConnection = keepConnection;
  m_attemptsLeft = attempts;

  if (loadBalanced) {
    ASSERT_TEXT(serverId != 0, "Load balanced servers should always use a server ID!");
    // A server id of 0 becomes 1. The server id is then formatted into the URL text, which serves
    // as the format.
    if (serverId == 0) serverId = 1;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
    std::snprintf(m_url, sizeof(m_url), url, static_cast<int>(serverId));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  } else {
    // A longer URL is cut to fit the buffer.
    std::strncpy(m_url, url, sizeof(m_url) - 1);
    m_url[sizeof(m_url) - 1] = 0;
  }

  u8 flags = 0;
  if (keepConnection) flags |= WNetFlag_KeepConnection;
  if ((m_config.flagWord9 & 0xFF) != 0) flags |= WNetFlag_Word9;
  // Only bits 0x18 of flagBits pass; for example, 0x1F gives 0x18.
  flags |= static_cast<u8>(m_config.flagBits & WNetFlag_Bits);
  if ((m_config.flagWord11 & 0xFF) != 0) flags |= WNetFlag_Word11;

  CArrayOutputStream out;
  out.Open(m_message, length);
  out.SetByteSwap(true);
  WNetHeader header{};
  header.version = kWNetVersion;
  header.headerWords = static_cast<u8>((kWNetHeaderSize + extraHeaderLength) / 2);
  header.bodyLength = static_cast<u16>(bodyLength);
  header.id1 = static_cast<u8>(m_config.id1);
  header.id2 = static_cast<u8>(m_config.id2);
  header.id3 = static_cast<u8>(m_config.id3);
  header.id5 = static_cast<u8>(m_config.id5);
  header.id4 = static_cast<u16>(m_config.id4);
  header.id0 = static_cast<u16>(m_config.id0);
  header.reserved = 0;
  header.checksum = 0;  // hashed as 0, filled in below
  header.messageType = messageType;
  header.flags = flags;
  WriteHeader(out, header);
  if (extraHeaderLength != 0) out.Write(extraHeader, extraHeaderLength);
  out.Write(body, bodyLength);

  u8 key[8];
  CWUtil::MakeKey(key, m_config.id4, m_config.id5, m_config.id1, m_config.id2, m_config.id0, m_config.id3,
                  m_config.appKey);
  // Hashes the header with its checksum field still 0, then the extra header, then the body. A
  // null extra header is skipped.
  const u32 sum = CWUtil::Checksum(key, 8, m_message, kWNetHeaderSize, extraHeader,
                                   static_cast<i32>(extraHeaderLength), body, static_cast<i32>(bodyLength));
  CArrayOutputStream sumOut;
  // A second stream writes the 16-bit sum big-endian over the zero at the checksum offset, after
  // the hash is done.
  sumOut.Open(m_message + kWNetChecksumOffset, 2);
  sumOut.SetByteSwap(true);
  sumOut.WriteUInt16(static_cast<u16>(sum));

  // A stream failure leaves the state idle, and the message stays allocated until the next Reset.
  if (out.GetFail() || sumOut.GetFail()) return WNET_BAD_DATA;
  m_state = State_Busy;
  StartTransport();
  return WNET_OK;
}

void CWNet::Tick(u32 elapsedMs) {
  if (m_state == State_Idle || m_state == State_Complete) return;
  if (m_state != State_Busy) {
    ASSERT_NOT_REACHED();
    return;
  }
  CSocketTransport& transport = ActiveTransport();
  transport.Tick(elapsedMs);
  // OnTransportDone runs in the same tick in which the transport stops being busy.
  if (!transport.IsBusy()) OnTransportDone();
}

void CWNet::OnTransportDone() {
  CSocketTransport& transport = ActiveTransport();
  m_result = transport.GetResult();
  m_systemError = transport.GetSystemError();
  if (m_result == WNET_OK) {
    FreeReply();
    m_reply = transport.GetReply();
    m_replyLength = transport.GetReplyLength();
    // The reply now belongs to this object; detaching it keeps the transport's Reset from freeing
    // it.
    transport.DetachReply();
    if (m_reply == nullptr || m_replyLength < kWNetReplyHeaderSize) {
      m_result = WNET_BAD_DATA;
    } else {
      // Types from 240 up are error replies of the server. An expected type of 0 accepts any type
      // below that.
      m_replyType = m_reply[kWNetReplyTypeOffset];
      if (m_replyType >= kWNetErrorReplyType) m_result = WNET_ERROR_REPLY;
      else if (m_expectedReplyType == 0 || m_expectedReplyType == m_replyType) m_result = WNET_OK;
      else m_result = WNET_BAD_DATA;
    }
  }
  // Only results from 240 up, other than the time-out, are retried; error replies (7) and bad data
  // are final. With 3 attempts there are at most three runs, and 1 attempt or fewer means a single
  // run.
  if (m_result >= 240 && m_result != WNET_TIMEOUT) {
    --m_attemptsLeft;
    if (m_attemptsLeft > 0) {
      FreeReply();
      m_replyType = 0;
      m_result = WNET_OK;
      m_systemError = 0;
      // Resends the same message. A start that fails ends the request with the start's result.
      const i32 started = StartTransport();
      if (started == WNET_OK) return;  // still busy
      m_result = started;
    }
  }
  m_state = State_Complete;
}

i32 CWNet::GetProgress(u32* percent) const {
  return ActiveTransport().GetProgress(percent);
}

i32 CWNet::ReadBlobString(const WNetBlob* blob, char16_t* dst, i32 dstChars) {
  if (blob == nullptr || blob->data == nullptr || dst == nullptr || dstChars < 1) return WNET_BAD_ARGUMENT;
  if (blob->length < 2) return WNET_BAD_DATA;
  // Example: bytes 00 03 followed by three bytes give a count of 3, and the blob's length must
  // then be exactly 5.
  const u32 count = (static_cast<u32>(blob->data[0]) << 8) | blob->data[1];
  if (blob->length != 2 + count) {
    // The count does not match the blob: the text is not there.
    dst[0] = 0;
    return WNET_BAD_DATA;
  }
  dst[0] = 0;
  // dst is emptied first, so it holds empty text if decoding writes nothing.
  WideFromUtf8(blob->data + 2, count, dst, static_cast<u32>(dstChars));
  return WNET_OK;
}

void CWNet::FreeBlob(WNetBlob* blob) { CWUtil::FreeBlob(blob); }
