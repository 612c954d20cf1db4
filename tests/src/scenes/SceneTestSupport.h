#pragma once
// Stand-in scenes for the root node: scene nodes that record what the root
// and the application hand them, and a root node that builds them in place
// of the intro, shell and game scenes.
#include <ostream>
#include <string>
#include <vector>

#include "CNode.h"
#include "CPlayerStats.h"
#include "CRootNode.h"
#include "EventIds.h"
#include "SvTypes.h"

namespace scenetest {

struct Message {
  u32 id;
  uptr p1;
  uptr p2;
  bool operator==(const Message&) const = default;
};

inline void PrintTo(const Message& m, std::ostream* os) {
  *os << "{0x" << std::hex << m.id << std::dec << ", " << m.p1 << ", " << m.p2 << "}";
}

// What the stand-in scenes did, shared by all of them: "<name>.<call>" for
// the protocol calls and every message each received.
struct SceneLog {
  std::vector<std::string> calls;
  std::vector<Message> messages;
  // CPlayerStats::m_tracksPaused when EventId_AppResume arrived (-1: never).
  int tracksPausedAtResume = -1;
  // Scenes made, by name.
  int made(const std::string& name) const {
    int n = 0;
    for (const std::string& c : calls) n += c == name + ".Enter" ? 1 : 0;
    return n;
  }
};

class CLogScene : public CNode {
 public:
  CLogScene(SceneLog* log, std::string name) : m_log(log), m_name(std::move(name)) {}
  ~CLogScene() override { Add("~"); }

  i32 Enter() override {
    Add("Enter");
    return 0;
  }
  void Exit() override { Add("Exit"); }
  void Activate() override { Add("Activate"); }
  void Deactivate() override { Add("Deactivate"); }
  bool HandleMessage(u32 id, uptr p1, uptr p2) override {
    m_log->messages.push_back({id, p1, p2});
    if (id == EventId_AppResume) {
      const CPlayerStats* stats = CPlayerStats::GetInstance();
      m_log->tracksPausedAtResume = stats != nullptr ? stats->m_tracksPaused : -1;
    }
    return true;
  }
  bool Update(u32) override { return true; }
  bool Paint() override { return false; }

  const std::string& Name() const { return m_name; }

 private:
  void Add(const char* call) { m_log->calls.push_back(m_name + "." + call); }

  SceneLog* m_log;
  std::string m_name;
};

// The root node with the stand-in scenes "intro", "shell" and "game".
class CTestRootNode : public CRootNode {
 public:
  explicit CTestRootNode(SceneLog* log) : m_log(log) {}

  CLogScene* Current() const { return static_cast<CLogScene*>(GetCurrentNode()); }
  std::string CurrentName() const { return Current() != nullptr ? Current()->Name() : ""; }

 protected:
  CNode* CreateIntroScene() override { return new CLogScene(m_log, "intro"); }
  CNode* CreateShellScene() override { return new CLogScene(m_log, "shell"); }
  CNode* CreateGameScene() override { return new CLogScene(m_log, "game"); }

 private:
  SceneLog* m_log;
};

}  // namespace scenetest
