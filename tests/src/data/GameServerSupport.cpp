/*
 * Runs a loopback game server on top of ScriptServer. Each connection goes to Serve, which reads
 * one message with ReadExchange, records it, asks the responder, and then replies, holds or just
 * closes. ReadExchange takes the message either from an HTTP POST body or as a raw header followed
 * by a length-sized body, and recomputes the keyed checksum. Requests and RequestCount copy the
 * record under the same mutex that Serve locks. The free helpers build big-endian fields and table
 * replies.
 */
#include "GameServerSupport.h"

#include "CNetworkMgr.h"
#include "CWUtil.h"
#include "WNetTypes.h"

namespace gameserver {

Answer ReplyWith(u8 type, Bytes payload) { return {Answer::Reply, type, std::move(payload)}; }
Answer HoldOn() { return {Answer::Hold, 0, {}}; }
Answer CloseAtOnce() { return {Answer::Close, 0, {}}; }

GameServer::GameServer(bool http, Responder responder, int maxConnections)
    : m_http(http),
      m_responder(std::move(responder)),
      m_server([this](ScriptServer& s, int fd, int) { Serve(s, fd); }, maxConnections) {}

std::string GameServer::Url() const {
  const std::string address = "127.0.0.1:" + std::to_string(m_server.Port());
  return m_http ? "http://" + address + "/strumvale/fe" : address;
}

std::vector<Exchange> GameServer::Requests() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

size_t GameServer::RequestCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests.size();
}

bool GameServer::ReadExchange(int fd, Exchange* ex) {
  Bytes message;
  if (m_http) {
    const std::string request = ScriptServer::ReadHttpRequest(fd);
    const size_t head = request.find("\r\n\r\n");
    if (head == std::string::npos) return false;
    // The message is everything after the blank line that ends the headers; a request without that
    // line is rejected.
    message.assign(request.begin() + static_cast<long>(head) + 4, request.end());
  } else {
    message.resize(kWNetHeaderSize);
    if (!ConnReadExactly(fd, message.data(), message.size(), 4000)) return false;
    // Header bytes 2 and 3 hold the body length, high byte first: 0x01 0x02 means 258 body bytes.
    message.resize(kWNetHeaderSize + (message[2] << 8 | message[3]));
    if (!ConnReadExactly(fd, message.data() + kWNetHeaderSize, message.size() - kWNetHeaderSize, 4000)) {
      return false;
    }
  }
  // Guards HTTP bodies shorter than the header before byte 16 is read.
  if (message.size() < kWNetHeaderSize) return false;
  ex->type = message[16];
  ex->body.assign(message.begin() + kWNetHeaderSize, message.end());
  // The server's check of the keyed checksum.
  u8 key[8];
  CWUtil::MakeKey(key, kNetAppId, 0, 0, 0, 0, 0, "ferro");
  Bytes head(message.begin(), message.begin() + kWNetHeaderSize);
  // The checksum is computed over a header copy whose own checksum bytes are zero, and it is
  // compared high byte first. Only its low 16 bits are compared.
  head[14] = head[15] = 0;
  const u32 sum = CWUtil::Checksum(key, 8, head.data(), kWNetHeaderSize, nullptr, 0, ex->body.data(),
                                   static_cast<i32>(ex->body.size()));
  ex->checksumOk = message[14] == (sum >> 8) && message[15] == (sum & 0xFF);
  // A bad checksum still counts as a received exchange; the test reads checksumOk.
  return true;
}

void GameServer::Serve(ScriptServer& s, int fd) {
  Exchange ex;
  if (ReadExchange(fd, &ex)) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // The exchange is recorded before the responder runs, and the inner scope releases the lock
      // first, so the responder is never called under it.
      m_requests.push_back(ex);
    }
    const Answer answer = m_responder(ex);
    if (answer.kind == Answer::Reply) {
      const std::string payload(answer.payload.begin(), answer.payload.end());
      const std::string message = ReplyMessage(answer.type, payload);
      ScriptServer::SendSegments(fd, {m_http ? HttpOk(message) : message});
      ConnWaitForEnd(fd, 2000);
    } else if (answer.kind == Answer::Hold) {
      // A Close answer skips both branches and goes straight to closing.
      ConnWaitForEnd(fd, 4000);  // until the client gives the request up
    }
  }
  // Every path, including a failed read, ends here with the connection closed.
  s.Server().Close(fd);
}

// Big-endian: bytes 00 00 01 02 at `at` give 258. The caller must ensure that at + 3 is inside b.
u32 Get32(const Bytes& b, size_t at) {
  return static_cast<u32>(b[at]) << 24 | static_cast<u32>(b[at + 1]) << 16 | static_cast<u32>(b[at + 2]) << 8 |
         b[at + 3];
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes Be32(u32 x) {
  Bytes b;
  songtest::Put32(&b, x, true);
  return b;
}

Bytes Be16(u16 x) {
  Bytes b;
  songtest::Put16(&b, x, true);
  return b;
}

// Layout: u16 table count; for each table a u32 id and u16 entry count; for each entry u32 user
// id, u32 rank, u16 name length, the name bytes and a u32 score.
Bytes TablesReply(const std::vector<std::pair<u32, std::vector<TableEntry>>>& tables) {
  Bytes b = Be16(static_cast<u16>(tables.size()));
  for (const auto& [id, entries] : tables) {
    b = Concat({b, Be32(id), Be16(static_cast<u16>(entries.size()))});
    for (const TableEntry& e : entries) {
      b = Concat({b, Be32(e.userId), Be32(e.rank), Be16(static_cast<u16>(e.name.size()))});
      b.insert(b.end(), e.name.begin(), e.name.end());
      b = Concat({b, Be32(e.score)});
    }
  }
  return b;
}

}  // namespace gameserver
