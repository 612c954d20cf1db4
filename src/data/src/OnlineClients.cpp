/*
 * Keeps one registered instance for each of two interfaces: a constructor registers the first
 * object made, its destructor clears the slot, and GetInstance, when the slot is empty, calls
 * another class's GetInstance before reading the slot.
 */
#include "OnlineClients.h"

#include "CLeaderBoard.h"
#include "CNetworkMgr.h"
#include "Debug.h"

ISongMediaClient* ISongMediaClient::s_pInstance = nullptr;
IPlayerIdentity* IPlayerIdentity::s_pInstance = nullptr;

ISongMediaClient* ISongMediaClient::GetInstance() {
  // The network manager becomes the instance when it is constructed.
  if (s_pInstance == nullptr) CNetworkMgr::GetInstance();
  return s_pInstance;
}

IPlayerIdentity* IPlayerIdentity::GetInstance() {
  // The leaderboard becomes the instance when it is constructed.
  if (s_pInstance == nullptr) CLeaderBoard::GetInstance();
  return s_pInstance;
}

ISongMediaClient::ISongMediaClient() {
  ASSERT_TEXT(s_pInstance == nullptr, "!s_pInstance");
  if (s_pInstance == nullptr) s_pInstance = this;
}

ISongMediaClient::~ISongMediaClient() {
  // Only the registered object clears the slot, so destroying a second, unregistered one leaves
  // the first in place.
  if (s_pInstance == this) s_pInstance = nullptr;
}

IPlayerIdentity::IPlayerIdentity() {
  ASSERT_TEXT(s_pInstance == nullptr, "!s_pInstance");
  if (s_pInstance == nullptr) s_pInstance = this;
}

IPlayerIdentity::~IPlayerIdentity() {
  if (s_pInstance == this) s_pInstance = nullptr;
}
