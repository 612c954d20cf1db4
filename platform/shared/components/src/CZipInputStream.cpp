/*
 * Inflates zlib data from a source stream on demand. Open sets up the inflater with the entry's
 * compressed and uncompressed sizes. Read and Skip both go through Pull, which drains the output
 * buffer and calls Refill whenever it is empty. Refill keeps unconsumed input at the start of the
 * input buffer, tops it up from the source without passing compressedSize, and runs one inflate
 * step. Available counts the uncompressed bytes not yet delivered. When IsWindow() holds, each of
 * these calls is handed to the CInputStream base instead.
 */
#include "CZipInputStream.h"

#include <cstring>

#include "Debug.h"

CZipInputStream::CZipInputStream()
    : m_open(false),
      m_z(),
      m_inFilled(0),
      m_inConsumed(0),
      m_outCount(0),
      m_outPos(0),
      m_pSource(nullptr),
      m_compressedSize(0),
      m_compressedRead(0),
      m_uncompressedSize(0),
      m_delivered(0) {}

CZipInputStream::~CZipInputStream() { EndInflater(); }

void CZipInputStream::EndInflater() {
  if (m_open) inflateEnd(&m_z);
  m_open = false;
}

bool CZipInputStream::Open(CInputStream* source, u32 compressedSize, u32 uncompressedSize) {
  Close();
  // Gives the base class's window the same length.
  m_length = uncompressedSize;
  m_uncompressedSize = uncompressedSize;
  m_compressedSize = compressedSize;
  m_pSource = source;
  if (source == nullptr) {
    m_fail = true;
    return false;
  }
  ASSERT_TEXT(!m_open, "!m_open");
  std::memset(&m_z, 0, sizeof(m_z));
  m_z.zalloc = Z_NULL;
  m_z.zfree = Z_NULL;
  m_z.opaque = Z_NULL;
  m_z.next_in = m_in;
  m_z.avail_in = 0;
  m_open = inflateInit(&m_z) == Z_OK;
  m_fail = !m_open;
  return !m_fail;
}

void CZipInputStream::Close() {
  CInputStream::Close();
  EndInflater();
  m_inFilled = 0;
  m_inConsumed = 0;
  m_outCount = 0;
  m_outPos = 0;
  m_pSource = nullptr;
  m_compressedSize = 0;
  m_compressedRead = 0;
  m_uncompressedSize = 0;
  m_delivered = 0;
}

bool CZipInputStream::IsOpen() {
  if (IsWindow()) return CInputStream::IsOpen();
  return m_open;
}

u32 CZipInputStream::Available() {
  if (IsWindow()) return CInputStream::Available();
  if (m_fail || m_delivered >= m_uncompressedSize) return 0;
  return m_uncompressedSize - m_delivered;
}

void CZipInputStream::Refill() {
  m_outCount = 0;
  m_outPos = 0;
  if (!m_open) {
    m_fail = true;
    return;
  }
  // Keep the unconsumed input at the start of the buffer and top it up.
  const u32 left = m_inFilled - m_inConsumed;
  // The regions overlap, hence memmove. With 100 bytes filled and 60 consumed, the last 40 move to
  // the front.
  if (left > 0 && m_inConsumed > 0) std::memmove(m_in, m_in + m_inConsumed, left);
  m_inFilled = left;
  m_inConsumed = 0;
  if (m_inFilled < kInputBufferBytes && m_compressedRead < m_compressedSize) {
    u32 k = kInputBufferBytes - m_inFilled;
    // The source is never read past the end of the compressed data.
    if (k > m_compressedSize - m_compressedRead) k = m_compressedSize - m_compressedRead;
    m_pSource->Read(m_in + m_inFilled, k);
    if (m_pSource->GetFail()) {
      // The zero-filled bytes of a failed read are never inflated.
      m_fail = true;
      EndInflater();
      return;
    }
    m_inFilled += k;
    m_compressedRead += k;
  }

  m_z.next_in = m_in;
  m_z.avail_in = m_inFilled;
  m_z.next_out = m_out;
  m_z.avail_out = kOutputBufferBytes;
  const int r = inflate(&m_z, Z_NO_FLUSH);
  if (r == Z_OK || r == Z_STREAM_END) {
    m_outCount = kOutputBufferBytes - m_z.avail_out;
    m_inConsumed = m_inFilled - m_z.avail_in;
    // Z_OK with no input used and no output made means no progress. Treating it as failure stops
    // Pull from looping forever.
    if (r == Z_OK && m_outCount == 0 && m_inConsumed == 0) m_fail = true;
  } else {
    m_fail = true;
  }
  // After Z_STREAM_END the bytes already in m_out are still delivered, but the next Refill finds
  // the inflater closed and fails.
  if (r != Z_OK) EndInflater();
  if (m_fail) {
    EndInflater();
    m_outCount = 0;
  }
}

bool CZipInputStream::Pull(u8* dst, u32 n) {
  // A request for more than the uncompressed bytes left fails before anything is consumed.
  if (Available() < n) {
    m_fail = true;
    return false;
  }
  u32 remaining = n;
  while (!m_fail && remaining > 0) {
    if (m_outPos >= m_outCount) {
      Refill();
      continue;
    }
    u32 k = m_outCount - m_outPos;
    if (k > remaining) k = remaining;
    // A NULL dst is how Skip discards bytes.
    if (dst != nullptr) {
      std::memcpy(dst, m_out + m_outPos, k);
      dst += k;
    }
    m_outPos += k;
    m_delivered += k;
    remaining -= k;
  }
  return !m_fail;
}

void CZipInputStream::Skip(u32 n) {
  if (IsWindow()) {
    CInputStream::Skip(n);
    return;
  }
  if (n == 0) return;
  Pull(nullptr, n);
}

void CZipInputStream::Read(void* buf, u32 n) {
  if (IsWindow()) {
    CInputStream::Read(buf, n);
    return;
  }
  if (buf == nullptr || n == 0) return;
  // On failure the whole buffer is zeroed, including any part already copied.
  if (!Pull(static_cast<u8*>(buf), n)) std::memset(buf, 0, n);
}
