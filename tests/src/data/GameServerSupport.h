#pragma once
// A game server on 127.0.0.1 for the tests of the game's client and of the
// scenes that follow its requests: it serves one request per connection,
// over HTTP (POST bodies) or plain TCP (bare messages), checks each
// message's keyed checksum, records what it received and answers as its
// responder says. Also the byte forms of the server's table replies. Every
// wait is bounded.
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ScriptServer.h"
#include "SongTestSupport.h"
#include "SvTypes.h"

namespace gameserver {

using songtest::Bytes;

// One request as the server received it: the message type and the body
// behind the 18-byte header (the checksum checked on the way).
struct Exchange {
  u8 type = 0;
  Bytes body;
  bool checksumOk = false;
};

// How the server answers one request.
struct Answer {
  enum Kind { Reply, Hold, Close } kind = Reply;
  u8 type = 0;
  Bytes payload;
};
Answer ReplyWith(u8 type, Bytes payload);
// Keeps the connection open without answering until the client gives up.
Answer HoldOn();
Answer CloseAtOnce();

// The game server: serves up to maxConnections requests, one per
// connection.
class GameServer {
 public:
  using Responder = std::function<Answer(const Exchange&)>;
  GameServer(bool http, Responder responder, int maxConnections);

  // The address the client sends to.
  std::string Url() const;
  std::vector<Exchange> Requests();
  size_t RequestCount();
  void Join() { m_server.Join(); }

 private:
  bool ReadExchange(int fd, Exchange* ex);
  void Serve(ScriptServer& s, int fd);

  bool m_http;
  Responder m_responder;
  std::mutex m_mutex;
  std::vector<Exchange> m_requests;
  ScriptServer m_server;
};

// Big-endian fields and their concatenation.
u32 Get32(const Bytes& b, size_t at);
Bytes Concat(std::initializer_list<Bytes> parts);
Bytes Be32(u32 x);
Bytes Be16(u16 x);

// A table reply: tables of {id, entries {user id, rank, name, score}}.
struct TableEntry {
  u32 userId;
  u32 rank;
  std::string name;
  u32 score;
};
Bytes TablesReply(const std::vector<std::pair<u32, std::vector<TableEntry>>>& tables);

}  // namespace gameserver
