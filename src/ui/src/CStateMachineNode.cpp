/*
 * A stack of up to kMaxStates entries, each pairing a state id with a node that the stack owns and
 * deletes on pop or clear. The top entry is the current node, and it alone is active. Transitions
 * are requested with RequestTransition and applied at the start of the next Update, and only the
 * latest request is kept. Broadcast messages reach every stacked node, other messages reach only
 * the current node, and painting goes bottom to top. When the current node sets a result, Update
 * reports it to OnStateDone.
 */
#include "CStateMachineNode.h"

#include "Debug.h"
#include "EventIds.h"

CStateMachineNode::CStateMachineNode() : CStateMachineNode(ClassId_CStateMachineNode) {}

CStateMachineNode::CStateMachineNode(u32 classId)
    : CNode(classId), m_stack(), m_count(0), m_pendingState(0), m_pendingKind(Transition_None), m_pCurrentNode(nullptr),
      m_currentState(0) {}

CStateMachineNode::~CStateMachineNode() { ClearStates(); }

// Messages in this set reach every stacked node instead of only the current one.
bool CStateMachineNode::IsBroadcastMessage(u32 messageId) {
  switch (messageId) {
    case EventId_Repaint:
    case EventId_LayoutChanged:
    case EventId_ClamshellClose:
    case EventId_ClamshellOpen:
    case EventId_AppSuspend:
    case EventId_AppRefocus:
    case EventId_AppResume:
    case EventId_AppInterrupt:
      return true;
    default:
      return false;
  }
}

i32 CStateMachineNode::Enter() {
  // Nodes still stacked would be lost by the reset below.
  if (m_count > 0) ClearStates();
  m_count = 0;
  m_pendingState = 0;
  m_pendingKind = Transition_None;
  m_pCurrentNode = nullptr;
  m_currentState = 0;
  return 0;
}

void CStateMachineNode::Exit() { ClearStates(); }

void CStateMachineNode::Activate() {
  if (m_pCurrentNode != nullptr) {
    m_pCurrentNode->Activate();
  } else {
    ActivateTop();
  }
}

void CStateMachineNode::Deactivate() {
  if (m_pCurrentNode != nullptr) m_pCurrentNode->Deactivate();
}

bool CStateMachineNode::HandleMessage(u32 messageId, uptr p1, uptr p2) {
  if (IsBroadcastMessage(messageId)) {
    // Broadcasts go bottom to top and always count as handled, whatever the nodes answer.
    for (i32 i = 0; i < m_count; ++i) m_stack[i].node->HandleMessage(messageId, p1, p2);
    return true;
  }
  return m_pCurrentNode != nullptr && m_pCurrentNode->HandleMessage(messageId, p1, p2);
}

bool CStateMachineNode::Update(u32 elapsedMs) {
  const u32 state = m_pendingState;
  const u32 kind = m_pendingKind;
  // The request is cleared before the transition runs, so a request made during the transition or
  // the node's update waits for the next Update.
  m_pendingState = 0;
  m_pendingKind = Transition_None;
  switch (kind) {
    case Transition_None:
      break;
    case Transition_Push:
      PushNewState(state);
      break;
    case Transition_Replace:
      // Replace pops the top, which activates the node below for a moment, and then pushes the new
      // state.
      PopState();
      PushNewState(state);
      break;
    case Transition_Reset:
      ClearStates();
      PushNewState(state);
      break;
    case Transition_Pop:
      PopState();
      break;
    case Transition_PopTo:
      PopToState(state);
      break;
    default:
      ASSERT_NOT_REACHED();
      break;
  }
  if (m_pCurrentNode != nullptr) {
    m_pCurrentNode->Update(elapsedMs);
    // OnStateDone is called on every Update while the result stays nonzero. ActivateTop clears the
    // result whenever a node becomes current.
    if (m_pCurrentNode->GetResult() != 0) OnStateDone(m_currentState, m_pCurrentNode);
  }
  return false;
}

bool CStateMachineNode::Paint() {
  bool painted = false;
  for (i32 i = 0; i < m_count; ++i) {
    CNode* node = m_stack[i].node;
    // Once a lower node has painted, each node above it is first told to repaint so it draws again
    // over the fresh content. With three nodes and the bottom one painting, nodes 1 and 2 each get
    // a Repaint.
    if (painted) node->HandleMessage(EventId_Repaint, 0, 0);
    painted |= node->Paint();
  }
  return painted;
}

void CStateMachineNode::RequestTransition(u32 stateId, u32 kind) {
  // A later request in the same frame replaces an earlier one.
  m_pendingState = stateId;
  m_pendingKind = kind;
}

CNode* CStateMachineNode::GetStateNode(u32 stateId) const {
  for (i32 i = 0; i < m_count; ++i) {
    // The search goes from the bottom, so with duplicate state ids the lowest entry wins.
    if (m_stack[i].state == stateId) return m_stack[i].node;
  }
  return nullptr;
}

CNode* CStateMachineNode::GetNodeAt(i32 index) const {
  return index >= 0 && index < m_count ? m_stack[index].node : nullptr;
}

u32 CStateMachineNode::GetStateAt(i32 index) const {
  return index >= 0 && index < m_count ? m_stack[index].state : 0;
}

i32 CStateMachineNode::PushNewState(u32 stateId) {
  CNode* node = nullptr;
  // CreateStateNode may hand back a node even when it returns a nonzero code.
  i32 code = CreateStateNode(&node, stateId);
  bool taken = false;
  if (code == 0) {
    const i32 before = m_count;
    code = PushState(stateId, node);
    taken = m_count > before;
  }
  // Ownership passes only when the stack grew. Otherwise the node is deleted here, whether
  // creation failed, the stack was full or the node was null.
  if (!taken) delete node;
  return code;
}

i32 CStateMachineNode::PushState(u32 stateId, CNode* node) {
  // Code 1 means the node was not stacked. ActivateTop still runs and re-activates the current
  // top.
  i32 code = 1;
  if (node != nullptr && m_count < kMaxStates) {
    m_stack[m_count].state = stateId;
    m_stack[m_count].node = node;
    ++m_count;
    // A node whose Enter fails stays stacked (and is activated like any
    // other); the code goes back to the caller.
    code = node->Enter();
  }
  ActivateTop();
  return code;
}

void CStateMachineNode::PopState() {
  if (m_pCurrentNode != nullptr) {
    m_pCurrentNode->Deactivate();
    m_pCurrentNode->Exit();
  }
  if (m_count > 0) {
    --m_count;
    delete m_stack[m_count].node;
    m_stack[m_count] = Entry{0, nullptr};
  }
  // The current node is cleared before ActivateTop so that it does not call Deactivate on the node
  // just deleted.
  m_pCurrentNode = nullptr;
  m_currentState = 0;
  ActivateTop();
}

i32 CStateMachineNode::PopToState(u32 stateId) {
  while (m_count > 0 && m_stack[m_count - 1].state != stateId) PopState();
  if (m_count == 0) return PushNewState(stateId);
  return 0;
}

void CStateMachineNode::ActivateTop() {
  if (m_pCurrentNode != nullptr) m_pCurrentNode->Deactivate();
  if (m_count > 0) {
    m_pCurrentNode = m_stack[m_count - 1].node;
    m_currentState = m_stack[m_count - 1].state;
    // Clearing the result keeps a code left from before the node was covered from firing
    // OnStateDone again.
    m_pCurrentNode->ClearResult();
    m_pCurrentNode->Activate();
  } else {
    m_pCurrentNode = nullptr;
    m_currentState = 0;
  }
  RepaintAll();
}

void CStateMachineNode::ClearStates() {
  // The current node is dropped first, then all nodes are deactivated before any node exits, and
  // each node is deleted right after its own Exit.
  m_pCurrentNode = nullptr;
  m_currentState = 0;
  for (i32 i = 0; i < m_count; ++i) m_stack[i].node->Deactivate();
  for (i32 i = 0; i < m_count; ++i) {
    m_stack[i].node->Exit();
    delete m_stack[i].node;
    m_stack[i] = Entry{0, nullptr};
  }
  m_count = 0;
}

void CStateMachineNode::RepaintAll() {
  for (i32 i = 0; i < m_count; ++i) m_stack[i].node->HandleMessage(EventId_Repaint, 0, 0);
}
