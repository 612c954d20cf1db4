// The audio factories of the binding.
#include <new>

#include "CMediaPlayer_WinMobile.h"
#include "CSoftwareChannel.h"
#include "CVibration_WinMobile.h"

// Each factory returns a new object, or null when memory runs out (nothrow new); the caller owns
// and deletes it.
CSoftwareChannel* CreateSoundChannel() { return new (std::nothrow) CSoftwareChannel(); }

CVibration* CreateVibration() { return new (std::nothrow) CVibration_WinMobile(); }

ICMediaPlayer* CreateMediaPlayer() { return new (std::nothrow) CMediaPlayer_WinMobile(); }
