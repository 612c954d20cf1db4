#pragma once
// Scripted servers for the network tests: a listener on 127.0.0.1 (the
// socket tests' LoopbackServer) that serves its connections on a thread of
// its own through a handler, with helpers that read an HTTP request and
// send a reply in segments, and the byte forms of the server's replies.
// Every wait is bounded.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LoopbackServer.h"
#include "SvTypes.h"

// A reply message of the server: 6-byte header (type at byte 4) and payload.
inline std::string ReplyMessage(u8 type, const std::string& payload) {
  std::string m;
  m += static_cast<char>(1);
  m += static_cast<char>(3);
  m += static_cast<char>((payload.size() >> 8) & 0xFF);
  m += static_cast<char>(payload.size() & 0xFF);
  m += static_cast<char>(type);
  m += static_cast<char>(0);
  return m + payload;
}

inline std::string HttpOk(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A server on 127.0.0.1 that serves up to maxConnections connections on a
// thread of its own, each through the handler given.
class ScriptServer {
 public:
  using Handler = std::function<void(ScriptServer&, int fd, int index)>;
  // Later connections are waited for laterWaitMs each.
  explicit ScriptServer(Handler handler, int maxConnections = 1, int laterWaitMs = 4000)
      : m_handler(std::move(handler)) {
    m_thread = std::thread([this, maxConnections, laterWaitMs] {
      for (int i = 0; i < maxConnections; ++i) {
        int fd = m_server.Accept(i == 0 ? 4000 : laterWaitMs);
        if (fd < 0) return;
        ++m_accepted;
        m_handler(*this, fd, i);
      }
    });
  }
  ~ScriptServer() { Join(); }
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }
  u16 Port() const { return m_server.Port(); }
  std::string Url(const std::string& path = "/wnet") const {
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
  }
  int Accepted() const { return m_accepted; }
  LoopbackServer& Server() { return m_server; }

  // Reads an HTTP request: the head, then the body its Content-Length gives.
  static std::string ReadHttpRequest(int fd) {
    std::vector<u8> got;
    for (int i = 0; i < 4000; ++i) {
      if (!ConnReadAvailable(fd, &got)) break;
      std::string s(got.begin(), got.end());
      size_t head = s.find("\r\n\r\n");
      if (head != std::string::npos) {
        size_t at = s.find("Content-Length: ");
        size_t length = at != std::string::npos && at < head ? std::stoul(s.substr(at + 16)) : 0;
        if (s.size() >= head + 4 + length) return s;
      }
      SleepMs(1);
    }
    return std::string(got.begin(), got.end());
  }
  // Sends each segment, with a pause between them so that they arrive apart.
  static void SendSegments(int fd, const std::vector<std::string>& segments, int gapMs = 40) {
    for (size_t i = 0; i < segments.size(); ++i) {
      if (i > 0) SleepMs(gapMs);
      ConnSendAll(fd, segments[i].data(), segments[i].size(), 4000);
    }
  }

  std::vector<std::string> requests;  // written by the server thread only

 private:
  LoopbackServer m_server;
  Handler m_handler;
  std::atomic<int> m_accepted{0};
  std::thread m_thread;
};

// An HTTP server that answers one request with the segments given, then closes.
inline std::unique_ptr<ScriptServer> HttpServer(std::vector<std::string> segments, int maxConnections = 1) {
  return std::make_unique<ScriptServer>(
      [segments](ScriptServer& s, int fd, int) {
        s.requests.push_back(ScriptServer::ReadHttpRequest(fd));
        ScriptServer::SendSegments(fd, segments);
        ConnWaitForEnd(fd, 2000);
        s.Server().Close(fd);
      },
      maxConnections);
}

