#pragma once
// What the game data needs of the online services: the game's client of the
// game server (song media requests and the download progress) and the
// player's online identity (kept with the leaderboard tables). The network
// manager (CNetworkMgr) and the leaderboard (CLeaderBoard) implement these
// and become the instance when they are constructed. GetInstance makes them
// on first use, as their own getters do, unless another implementation has
// become the instance first; NULL only when they cannot be made (no
// singleton table or no memory): then downloads are not requested and
// scores.dat carries no identity (user id -1, no name).
//
// UI thread only.
#include "SvTypes.h"

// The client of the game server, as the song media uses it.
class ISongMediaClient {
 public:
  // The client, the network manager made on first use when there is none.
  static ISongMediaClient* GetInstance();

  // Asks for one part of a song's media from offset (bytes already held);
  // false when the request was not sent.
  virtual bool RequestSong(u32 songId, u16 chunkMultiple, u32 songType, u32 part, u32 offset) = 0;
  // The download progress 0..100 and the time (ms) of its last change.
  virtual i32 GetPercentCompleted() const = 0;
  virtual void SetPercentCompleted(i32 percent) = 0;
  virtual void SetProgressTime(u32 ms) = 0;

 protected:
  // Becomes the instance unless there is one (assertion "!s_pInstance").
  ISongMediaClient();
  // Stops being the instance.
  virtual ~ISongMediaClient();

 private:
  static ISongMediaClient* s_pInstance;
};

// The player's identity on the game server.
class IPlayerIdentity {
 public:
  static constexpr u32 kUnregistered = 0xFFFFFFFF;

  // The identity, the leaderboard made on first use when there is none.
  static IPlayerIdentity* GetInstance();

  virtual u32 GetUserId() const = 0;
  virtual void SetUserId(u32 id) = 0;
  // NULL when there is no name.
  virtual const char16_t* GetPlayerName() const = 0;
  // A non-empty name replaces the stored one; empty text changes nothing.
  virtual void SetPlayerName(const char16_t* name) = 0;
  // Unregistered, no name, no tables.
  virtual void Reset() = 0;

 protected:
  IPlayerIdentity();
  virtual ~IPlayerIdentity();

 private:
  static IPlayerIdentity* s_pInstance;
};
