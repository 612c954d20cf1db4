/*
 * Provides the application's single media player. GetInstance returns the player cached in CApp,
 * else a registered singleton, else a newly created one, and caches the result. The destructor
 * clears that cache.
 */
#include "ICMediaPlayer.h"

#include "CApp.h"

ICMediaPlayer::ICMediaPlayer() : CSingleton(ClassId_ICMediaPlayer) {}

ICMediaPlayer::~ICMediaPlayer() {
  CApp* app = CApp::GetInstance();
  if (app != nullptr && app->m_pMediaPlayer == this) app->m_pMediaPlayer = nullptr;
}

ICMediaPlayer* ICMediaPlayer::GetInstance() {
  CApp* app = CApp::GetInstance();
  // Nothing is created before the application and its singleton table exist.
  if (app == nullptr || CApp::GetSingletonTable() == nullptr) return nullptr;
  if (app->m_pMediaPlayer != nullptr) return static_cast<ICMediaPlayer*>(app->m_pMediaPlayer);
  ICMediaPlayer* player = Find();
  if (player == nullptr) player = CreateMediaPlayer();
  app->m_pMediaPlayer = player;
  return player;
}

ICMediaPlayer* ICMediaPlayer::Find() {
  CApp* app = CApp::GetInstance();
  if (app == nullptr) return nullptr;
  if (app->m_pMediaPlayer != nullptr) return static_cast<ICMediaPlayer*>(app->m_pMediaPlayer);
  return static_cast<ICMediaPlayer*>(CSingleton::Find(ClassId_ICMediaPlayer));
}
