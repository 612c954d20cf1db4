#include "OnlineClients.h"

#include "Debug.h"

ISongMediaClient* ISongMediaClient::s_pInstance = nullptr;
IPlayerIdentity* IPlayerIdentity::s_pInstance = nullptr;

ISongMediaClient::ISongMediaClient() {
  ASSERT_TEXT(s_pInstance == nullptr, "!s_pInstance");
  if (s_pInstance == nullptr) s_pInstance = this;
}

ISongMediaClient::~ISongMediaClient() {
  if (s_pInstance == this) s_pInstance = nullptr;
}

IPlayerIdentity::IPlayerIdentity() {
  ASSERT_TEXT(s_pInstance == nullptr, "!s_pInstance");
  if (s_pInstance == nullptr) s_pInstance = this;
}

IPlayerIdentity::~IPlayerIdentity() {
  if (s_pInstance == this) s_pInstance = nullptr;
}
