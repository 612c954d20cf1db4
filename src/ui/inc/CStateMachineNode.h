#pragma once
// A node that owns a stack of child nodes, one per state: the root node and
// every scene are state machines whose states are screens, sub-scenes or the
// gameplay node.
//
// A derived class says how the node of a state is built (CreateStateNode)
// and what follows when the current node has finished (OnStateDone).
// Transitions are requested at any time and applied at the start of the
// machine's next Update; one request is pending at a time, a later one
// replaces it. All stacked nodes are painted bottom-up and all receive the
// broadcast events (repaint, layout change, clamshell, suspend, refocus,
// resume, interrupt); only the top one, the current node, gets the other
// messages and the updates.
//
// The stack owns its nodes: a node leaves it through a pop or a clear,
// which exit and delete it. After every push or pop the top becomes the
// current node, its result is cleared and it is activated, and every stacked
// node is asked to repaint.
//
// UI thread only.
#include "CNode.h"

constexpr u32 ClassId_CStateMachineNode = 0x42621BD4;

// The kinds of RequestTransition.
enum : u32 {
  Transition_None = 0,
  Transition_Push = 1,     // create the state's node and push it
  Transition_Replace = 2,  // pop the top, then create and push
  Transition_Reset = 3,    // clear the whole stack, then create and push
  Transition_Pop = 4,      // pop the top (the state id is not used)
  Transition_PopTo = 5,    // pop until the state is on top; when the stack
                           // runs empty, create and push it
};

class CStateMachineNode : public CNode {
 public:
  static constexpr i32 kMaxStates = 10;

  CStateMachineNode();
  // Clears the stack.
  ~CStateMachineNode() override;

  // Forgets the current node and the pending request and starts with an
  // empty stack (a machine is exited before it is entered again; anything
  // still stacked is cleared first). 0.
  i32 Enter() override;
  // Clears the stack.
  void Exit() override;
  // The current node's Activate; without one, the top is activated.
  void Activate() override;
  // The current node's Deactivate, if any.
  void Deactivate() override;
  // The broadcast ids go to every stacked node from the bottom up (true);
  // any other id to the current node (its result; false without one).
  bool HandleMessage(u32 messageId, uptr p1, uptr p2) override;
  // Applies the pending request, updates the current node and, when its
  // result is set, calls OnStateDone. False.
  bool Update(u32 elapsedMs) override;
  // Paints the stacked nodes from the bottom up; once one has drawn, each
  // node above it is first asked to repaint. True when any drew.
  bool Paint() override;

  // Builds the node of a state into *outNode; 0 on success. A state without
  // a node (an exit state) stores NULL and returns 0.
  virtual i32 CreateStateNode(CNode** outNode, u32 stateId) = 0;
  // The current node has a non-zero result: read it and request what comes
  // next. Called at every update while the result stays set.
  virtual void OnStateDone(u32 stateId, CNode* node) = 0;

  // Stores the request; the next Update applies it.
  void RequestTransition(u32 stateId, u32 kind);
  // The node of the lowest stack entry with the state id, NULL when none.
  CNode* GetStateNode(u32 stateId) const;

  CNode* GetCurrentNode() const { return m_pCurrentNode; }
  u32 GetCurrentState() const { return m_currentState; }
  i32 GetStateCount() const { return m_count; }
  // Entry index (0 = bottom); NULL / 0 outside the stack.
  CNode* GetNodeAt(i32 index) const;
  u32 GetStateAt(i32 index) const;
  u32 GetPendingState() const { return m_pendingState; }
  u32 GetPendingTransition() const { return m_pendingKind; }

  // True for the ids that every stacked node receives.
  static bool IsBroadcastMessage(u32 messageId);

 protected:
  explicit CStateMachineNode(u32 classId);

  // Creates the state's node and pushes it at once, as a push request does
  // at the next Update, without touching the pending request: for a scene
  // that opens with several states stacked. 0, else the code of
  // CreateStateNode or of the node's Enter (1 when no node was stacked).
  i32 PushStateNow(u32 stateId) { return PushNewState(stateId); }

 private:
  struct Entry {
    u32 state;
    CNode* node;  // owned
  };

  i32 PushNewState(u32 stateId);
  i32 PushState(u32 stateId, CNode* node);
  void PopState();
  i32 PopToState(u32 stateId);
  void ActivateTop();
  void ClearStates();
  void RepaintAll();

  Entry m_stack[kMaxStates];
  i32 m_count;
  u32 m_pendingState;
  u32 m_pendingKind;
  CNode* m_pCurrentNode;
  u32 m_currentState;
};
