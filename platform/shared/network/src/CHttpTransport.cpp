/*
 * Runs one HTTP/1.1 GET or POST over the base transport's socket as a state machine that the base
 * Tick advances by calling Step. Send builds the whole request text up front. Step sends that
 * text, then the body, then receives into a fixed line buffer, which ParseHeadLines splits into
 * the status line and the headers. After the blank line, the body goes either straight into an
 * exact-size reply (Content-Length) or through ReadChunks, which gathers the chunks into a growing
 * block that becomes the reply. Every error goes through Fail, which moves the request to the
 * finishing state.
 */
#include "CHttpTransport.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Debug.h"
#include "ICSocket.h"
#include "ICStdUtil.h"

namespace {

// strncmp compares only the prefix's length, so the match is case-sensitive, and text shorter than
// the prefix never matches.
bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A decimal length header value: optional blanks then digits only up to the
// end or a blank. False for a sign, no digits, or a value above the reply cap.
bool ParseLength(const char* text, u32* out) {
  while (*text == ' ' || *text == '\t') ++text;
  if (*text < '0' || *text > '9') return false;
  u64 v = 0;
  while (*text >= '0' && *text <= '9') {
    // Checking the cap after every digit keeps v far below u64 overflow. Parsing stops at the
    // first non-digit, so "  1234" gives 1234.
    v = v * 10 + static_cast<u64>(*text - '0');
    if (v > kWNetMaxReplyBytes) return false;
    ++text;
  }
  *out = static_cast<u32>(v);
  return true;
}

// The leading hexadecimal digits of a chunk-size line (anything after them,
// such as an extension, is ignored). False when the value exceeds 32 bits.
bool ParseChunkHex(const u8* line, u32 length, u32* out) {
  u64 v = 0;
  for (u32 i = 0; i < length; ++i) {
    const u8 c = line[i];
    u32 d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    // Example: "1a;x" gives 0x1a = 26 and stops at ';'. A line with no leading hex digit gives 0
    // and true.
    v = (v << 4) | d;
    // Checked after each digit, so v holds at most 36 bits and the shift never loses bits.
    if (v > 0xFFFFFFFFull) return false;
  }
  *out = static_cast<u32>(v);
  return true;
}

}  // namespace

CHttpTransport::CHttpTransport()
    : CSocketTransport(State_Finishing, State_Done),
      m_body(nullptr),
      m_bodyLength(0),
      m_status(0),
      m_chunked(0),
      m_chunkData(nullptr),
      m_chunkCapacity(0),
      m_chunkTotal(0),
      m_chunkFilled(0),
      m_byteCount(0) {
  // An empty C string, so the buffer reads as text before anything is received.
  m_recvBuffer[0] = 0;
}

// The chunk block is freed here; the base destructor frees the reply.
CHttpTransport::~CHttpTransport() { FreeChunkData(); }

i32 CHttpTransport::Send(const WNetConfig* config, const char* url, const u8* body, u32 bodyLength,
                         u8 keepConnection, const char* userAgent, const char* contentType) {
  if (IsBusy()) return WNET_BUSY;
  if (url == nullptr) return WNET_BAD_ARGUMENT;
  // Begin resets the base and splits the URL into m_host, m_port and m_path, which the request
  // text uses below.
  const i32 begun = Begin(config, url, keepConnection);
  if (begun != WNET_OK) return begun;
  m_body = body;
  // A null body forces the length to 0, so a GET never sends body bytes.
  m_bodyLength = body != nullptr ? bodyLength : 0;

  char number[16];
  m_requestText = body != nullptr ? "POST " : "GET ";
  m_requestText += m_path.GetBuffer();
  m_requestText += " HTTP/1.1\r\nHost: ";
  m_requestText += m_host.GetBuffer();
  // The Host line always carries the port, even the default 80.
  std::snprintf(number, sizeof(number), ":%u\r\n", static_cast<unsigned>(m_port));
  m_requestText += number;
  m_requestText += "User-Agent: ";
  m_requestText += userAgent != nullptr ? userAgent : "Vex Native";
  m_requestText += "\r\n";
  // The content headers go out only with a body. A non-null body of length 0 is announced as
  // Content-Length: 0, and Step then sends no body bytes.
  if (body != nullptr) {
    m_requestText += "Content-Type: ";
    m_requestText += contentType != nullptr ? contentType : "application/octet-stream";
    m_requestText += "\r\nContent-Length: ";
    std::snprintf(number, sizeof(number), "%u", static_cast<unsigned>(m_bodyLength));
    m_requestText += number;
    m_requestText += "\r\n";
  }
  m_requestText += "\r\n";
  // Only from the started state does the base Tick begin the connect; nothing is sent before that.
  m_state = State_Started;
  return WNET_OK;
}

i32 CHttpTransport::Get(const WNetConfig* config, const char* url, u8 keepConnection, const char* userAgent) {
  return Send(config, url, nullptr, 0, keepConnection, userAgent, nullptr);
}

i32 CHttpTransport::Post(const WNetConfig* config, const char* url, const u8* body, u32 bodyLength,
                         u8 keepConnection, const char* userAgent, const char* contentType) {
  // Post refuses an empty body, so a POST always carries bytes.
  if (body == nullptr || bodyLength == 0) return WNET_BAD_ARGUMENT;
  return Send(config, url, body, bodyLength, keepConnection, userAgent, contentType);
}

void CHttpTransport::FreeChunkData() {
  delete[] m_chunkData;
  m_chunkData = nullptr;
  // Zero capacity makes the next GrowChunkData allocate afresh.
  m_chunkCapacity = 0;
}

void CHttpTransport::Reset() {
  // The base Reset frees the reply and returns to idle. The lines below clear this class's parse
  // state, so a reused transport starts with an empty buffer.
  CSocketTransport::Reset();
  m_requestText.Clear();
  m_body = nullptr;
  m_bodyLength = 0;
  m_status = 0;
  m_chunked = 0;
  FreeChunkData();
  m_chunkTotal = 0;
  m_chunkFilled = 0;
  m_byteCount = 0;
  m_recvBuffer[0] = 0;
}

void CHttpTransport::RecvMore() {
  // A full buffer leaves no room to receive into: the line cannot fit.
  if (m_byteCount >= RECV_BUFFER_SIZE) {
    Fail(WNET_BAD_DATA);
    return;
  }
  // Receives into the free tail after the bytes already held. Fail ignores WNET_OK, so only a
  // receive that cannot start ends the request; the next Step adds BytesDone to the count.
  Fail(m_socket->Recv(m_recvBuffer + m_byteCount, RECV_BUFFER_SIZE - m_byteCount, m_ioTimeout));
}

void CHttpTransport::Consume(u32 n) {
  // Clamped, so asking to consume more than is held just empties the buffer.
  if (n > m_byteCount) n = m_byteCount;
  // Moves the rest to the front and terminates it again, so a partial line always starts at index
  // 0.
  std::memmove(m_recvBuffer, m_recvBuffer + n, m_byteCount - n);
  m_byteCount -= n;
  m_recvBuffer[m_byteCount] = 0;
}

i32 CHttpTransport::FindLineEnd(u32 start) const {
  // Returns the index of the '\r' of the first CRLF at or after start. A '\r' that is the last
  // byte held does not count until its '\n' arrives.
  for (u32 i = start; i + 1 < m_byteCount; ++i)
    if (m_recvBuffer[i] == '\r' && m_recvBuffer[i + 1] == '\n') return static_cast<i32>(i);
  return -1;
}

void CHttpTransport::Step() {
  // Each case sets the next state before it starts the socket operation. When the base Tick sees
  // that operation done, it calls Step in the state that handles its outcome.
  switch (m_state) {
    case State_Connecting:
      m_state = State_RequestSent;
      Fail(m_socket->Send(reinterpret_cast<const u8*>(m_requestText.GetBuffer()),
                          static_cast<u32>(m_requestText.GetLength()), m_ioTimeout));
      break;
    case State_RequestSent:
      // Without a body, this same step falls through to the first receive.
      if (m_body != nullptr && m_bodyLength > 0) {
        m_state = State_BodySent;
        Fail(m_socket->Send(m_body, m_bodyLength, m_ioTimeout));
        break;
      }
      [[fallthrough]];
    case State_BodySent:
      m_state = State_FirstRecv;
      RecvMore();
      break;
    case State_FirstRecv:
      // The first receive's bytes are handled like any other head bytes.
      m_state = State_Head;
      [[fallthrough]];
    case State_Head:
    case State_Trailers:
      m_byteCount += m_socket->BytesDone();
      // Clamped so the count never passes the buffer, whatever the socket reports.
      if (m_byteCount > RECV_BUFFER_SIZE) m_byteCount = RECV_BUFFER_SIZE;
      ParseHeadLines();
      break;
    case State_Body:
      // Body bytes land directly in m_reply, so the count measures body progress.
      m_byteCount += m_socket->BytesDone();
      CheckBody();
      break;
    case State_ChunkSize:
    case State_ChunkData:
    case State_ChunkEnd:
      m_byteCount += m_socket->BytesDone();
      ReadChunks();
      break;
    default:
      ASSERT_NOT_REACHED();
      break;
  }
}

void CHttpTransport::ParseHeadLines() {
  // Terminates the bytes held, so each line becomes a C string once it is cut at its CRLF.
  m_recvBuffer[m_byteCount] = 0;
  u32 pos = 0;
  bool foundLine = false;
  for (;;) {
    const i32 end = FindLineEnd(pos);
    if (end < 0) break;
    foundLine = true;
    const u32 lineEnd = static_cast<u32>(end);
    m_recvBuffer[lineEnd] = 0;  // cut the line at its "\r\n"
    // lineEnd equal to pos means no characters before the CRLF, which is an empty line.
    if (lineEnd == pos) {
      // The empty line ends the head (or the trailers).
      const u32 headEnd = lineEnd + 2;
      if (m_state == State_Trailers) {
        Consume(headEnd);
        m_state = State_Finishing;
        return;
      }
      if (m_chunked) {
        Consume(headEnd);
        m_state = State_ChunkSize;
        if (m_status != 200) {
          Fail(WNET_HTTP_STATUS);
          return;
        }
        ReadChunks();
        return;
      }
      // Example: Content-Length 100 with 30 body bytes behind the blank line copies those 30, sets
      // the count to 30, and CheckBody then receives the other 70.
      if (m_replyLength > 0) {
        m_reply = new (std::nothrow) u8[m_replyLength];
        if (m_reply == nullptr) {
          Fail(WNET_OUT_OF_MEMORY);
          return;
        }
        u32 held = m_byteCount - headEnd;
        // Bytes beyond the announced length are dropped.
        if (held > m_replyLength) held = m_replyLength;
        std::memcpy(m_reply, m_recvBuffer + headEnd, held);
        Consume(m_byteCount);
        // From here the byte count counts the body bytes in the reply.
        m_byteCount = held;
      } else {
        // With no length and no chunking the body is empty, and CheckBody finishes at once if the
        // status is 200.
        Consume(m_byteCount);
      }
      CheckBody();
      return;
    }
    // A head line; trailer lines are read and ignored.
    if (m_state == State_Head && !ParseHeaderLine(reinterpret_cast<const char*>(m_recvBuffer + pos))) {
      Fail(WNET_BAD_DATA);
      return;
    }
    pos = lineEnd + 2;
  }
  // A full buffer without one complete line holds a line longer than the buffer, which can never
  // complete.
  if (m_byteCount >= RECV_BUFFER_SIZE && !foundLine) {
    Fail(WNET_BAD_DATA);
    return;
  }
  // Complete lines are dropped, a partial last line moves to the front, and more bytes are
  // received after it.
  Consume(pos);
  RecvMore();
}

bool CHttpTransport::ParseHeaderLine(const char* line) {
  ASSERT_TEXT(line != nullptr, "szLine != NULL");
  if (line == nullptr) return false;
  // The first line sets m_status: "HTTP/1.1 200 OK" gives 200. It needs two spaces after "HTTP/",
  // and the number after the first space must be positive.
  if (m_status == 0) {
    if (!StartsWith(line, "HTTP/")) return false;
    const char* first = std::strchr(line + 5, ' ');
    if (first == nullptr) return false;
    const char* second = std::strchr(first + 1, ' ');
    if (second == nullptr) return false;
    const i32 status = ICStdUtil::Atoi(first + 1);
    if (status <= 0) return false;
    m_status = static_cast<u32>(status);
    return true;
  }
  // Once a length or chunked encoding is known, later headers are ignored, so whichever comes
  // first decides how the body is read.
  if (m_replyLength != 0 || m_chunked) return true;
  if (StartsWith(line, "Content-Length: ")) {
    // The length comes from the network: a negative, non-numeric or
    // oversized value is malformed, never a huge allocation.
    u32 length = 0;
    if (!ParseLength(line + 16, &length)) return false;
    m_replyLength = length;
  } else if (StartsWith(line, "Transfer-Encoding: ")) {
    // Only the exact value "chunked" counts; any other value leaves the body read by length, or as
    // empty.
    if (std::strcmp(line + 19, "chunked") == 0) m_chunked = 1;
  }
  return true;
}

void CHttpTransport::CheckBody() {
  // Any status other than 200 fails, whether or not a body came with it.
  if (m_status != 200) {
    Fail(WNET_HTTP_STATUS);
    return;
  }
  // A zero length, or a body already complete, goes straight to finishing.
  if (m_replyLength != 0 && m_byteCount < m_replyLength) {
    m_state = State_Body;
    Fail(m_socket->Recv(m_reply + m_byteCount, m_replyLength - m_byteCount, m_ioTimeout));
    return;
  }
  m_state = State_Finishing;
}

bool CHttpTransport::GrowChunkData(u32 more) {
  // Callers keep the chunk total plus more within the reply cap.
  const u32 need = m_chunkTotal + more;
  if (need <= m_chunkCapacity) return true;
  // Doubling keeps a body of many small chunks to a few allocations.
  u64 capacity = static_cast<u64>(m_chunkCapacity) * 2;
  if (capacity < need) capacity = need;
  if (capacity > kWNetMaxReplyBytes) capacity = kWNetMaxReplyBytes;
  u8* data = new (std::nothrow) u8[capacity];
  if (data == nullptr) return false;
  // Only the filled bytes are copied; the rest are written as chunk data arrives.
  if (m_chunkFilled > 0) std::memcpy(data, m_chunkData, m_chunkFilled);
  delete[] m_chunkData;
  m_chunkData = data;
  m_chunkCapacity = static_cast<u32>(capacity);
  return true;
}

void CHttpTransport::ReadChunks() {
  // Every chunk held is read in this one pass; what it used is consumed
  // once at the end, so a body of many small chunks costs neither a call
  // nor a move of the buffer per chunk.
  u32 pos = 0;
  for (;;) {
    if (m_state == State_ChunkSize) {
      const i32 found = FindLineEnd(pos);
      if (found < 0) break;  // receive more (5 when the buffer is full)
      const u32 end = static_cast<u32>(found);
      u32 size = 0;
      // An empty size line, or one over 32 bits, is malformed. Example: "4\r\nWiki\r\n0\r\n\r\n"
      // passes through size, data and end, then reaches the last chunk.
      if (end == pos || !ParseChunkHex(m_recvBuffer + pos, end - pos, &size)) {
        Fail(WNET_BAD_DATA);
        return;
      }
      pos = end + 2;
      if (size == 0) {
        // The last chunk: the gathered data is the reply.
        m_reply = m_chunkData;
        m_chunkData = nullptr;
        m_chunkCapacity = 0;
        m_replyLength = m_chunkTotal;
        m_state = State_Trailers;
        Consume(pos);
        // Bytes after the last-chunk line are trailer lines or the final blank line, parsed in the
        // trailer state; with nothing held, more bytes are received.
        if (m_byteCount > 0) ParseHeadLines();
        else RecvMore();
        return;
      }
      // The sizes come from the network: their sum is capped before
      // anything is allocated for them.
      if (size > kWNetMaxReplyBytes - m_chunkTotal) {
        Fail(WNET_BAD_DATA);
        return;
      }
      if (!GrowChunkData(size)) {
        Fail(WNET_OUT_OF_MEMORY);
        return;
      }
      // m_chunkTotal counts the announced bytes and m_chunkFilled the copied ones; the data state
      // copies until the two match.
      m_chunkTotal += size;
      m_state = State_ChunkData;
    } else if (m_state == State_ChunkData) {
      u32 n = m_chunkTotal - m_chunkFilled;
      // Copies at most the bytes held after pos. A chunk split across receives continues on the
      // next pass.
      if (n > m_byteCount - pos) n = m_byteCount - pos;
      std::memcpy(m_chunkData + m_chunkFilled, m_recvBuffer + pos, n);
      m_chunkFilled += n;
      pos += n;
      if (m_chunkFilled < m_chunkTotal) break;
      m_state = State_ChunkEnd;
    } else {
      // This is the CRLF after the chunk data. With fewer than two bytes held, the loop stops and
      // waits for more.
      if (m_byteCount - pos < 2) break;
      if (m_recvBuffer[pos] != '\r' || m_recvBuffer[pos + 1] != '\n') {
        Fail(WNET_BAD_DATA);
        return;
      }
      pos += 2;
      m_state = State_ChunkSize;
    }
  }
  // Drops everything this pass used and receives after whatever remains.
  Consume(pos);
  RecvMore();
}

i32 CHttpTransport::StepProgress(u64* percent) const {
  switch (m_state) {
    case State_RequestSent:
      return WNetPhase_Sending;
    case State_BodySent:
      // The figure may exceed 100; GetProgress clamps it.
      if (m_bodyLength != 0) *percent = static_cast<u64>(m_byteCount) * 100 / m_bodyLength;
      return WNetPhase_Sending;
    case State_FirstRecv:
    case State_Head:
      return WNetPhase_Receiving;
    case State_Body:
      if (m_replyLength != 0) *percent = static_cast<u64>(m_byteCount) * 100 / m_replyLength;
      return WNetPhase_Receiving;
    case State_ChunkSize:
    case State_ChunkData:
    case State_ChunkEnd:
      // m_replyLength stays 0 until the last chunk, so until then the caller's initial 0 is left
      // as it is.
      if (m_replyLength != 0) *percent = static_cast<u64>(m_chunkTotal) * 100 / m_replyLength;
      return WNetPhase_Receiving;
    case State_Trailers:
      *percent = 100;
      return WNetPhase_Receiving;
    default:
      ASSERT_NOT_REACHED();
      return WNetPhase_Idle;
  }
}
