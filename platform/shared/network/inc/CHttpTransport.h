#pragma once
// Carries one framed message to the server as the body of an HTTP/1.1 POST
// and returns the response body as the reply. A state machine over the
// platform's non-blocking socket, started by Send and moved on by Tick.
#include "CSocketTransport.h"
#include "CStrChar.h"
#include "SvTypes.h"
#include "WNetTypes.h"

class CHttpTransport : public CSocketTransport {
 public:
  // The fixed receive buffer: every head line and chunk-size line must fit.
  static constexpr u32 RECV_BUFFER_SIZE = 320000;

  enum State : u32 {
    State_Idle = kStateIdle,
    State_Started = kStateStarted,
    State_Connecting = kStateConnecting,
    State_RequestSent,
    State_BodySent,
    State_FirstRecv,
    State_Head,
    State_Body,
    State_ChunkSize,
    State_ChunkData,
    State_ChunkEnd,
    State_Trailers,
    State_Finishing,
    State_Done,
  };

  CHttpTransport();
  ~CHttpTransport() override;

  // -1 busy, 1 NULL url, or the URL split's result; 0 started. A NULL body
  // makes a GET. The body is kept by the caller until the request ends.
  i32 Send(const WNetConfig* config, const char* url, const u8* body, u32 bodyLength, u8 keepConnection,
           const char* userAgent = nullptr, const char* contentType = nullptr);
  i32 Get(const WNetConfig* config, const char* url, u8 keepConnection, const char* userAgent = nullptr);
  i32 Post(const WNetConfig* config, const char* url, const u8* body, u32 bodyLength, u8 keepConnection,
           const char* userAgent = nullptr, const char* contentType = nullptr);
  void Reset() override;

  // For tests and the library: the request text and status.
  const CStrChar& GetRequestText() const { return m_requestText; }
  u32 GetStatus() const { return m_status; }

 private:
  void Step() override;
  i32 StepProgress(u64* percent) const override;
  void RecvMore();
  void Consume(u32 n);
  void ParseHeadLines();
  bool ParseHeaderLine(const char* line);
  void CheckBody();
  // Works through every chunk-size line, chunk data and line end held in
  // the receive buffer, in a loop, then receives more (or reads the
  // trailers after the last chunk).
  void ReadChunks();
  // Makes room for `more` bytes of chunk data beyond the chunk total; false
  // when out of memory.
  bool GrowChunkData(u32 more);
  void FreeChunkData();
  // Finds "\r\n" in the held bytes from start; -1 when none.
  i32 FindLineEnd(u32 start) const;

  // The reply length (m_replyLength) holds the head's Content-Length until
  // the body is in. A chunked body is gathered into one block
  // (m_chunkData, m_chunkCapacity bytes, grown as sizes are announced) that
  // becomes the reply after the last chunk; the chunk total is the sum of
  // the sizes announced so far, m_chunkFilled the bytes of them received.
  CStrChar m_requestText;
  const u8* m_body;
  u32 m_bodyLength;
  u32 m_status;
  u8 m_chunked;
  u8* m_chunkData;
  u32 m_chunkCapacity;
  u32 m_chunkTotal;
  u32 m_chunkFilled;
  u8 m_recvBuffer[RECV_BUFFER_SIZE + 1];
  u32 m_byteCount;
};
