// The factories the binding supplies, made here for the portable tests: the
// scripted player and vibration of AudioTestSupport.
#include <new>

#include "AudioTestSupport.h"

CSoftwareChannel* CreateSoundChannel() { return new (std::nothrow) CSoftwareChannel(); }
CVibration* CreateVibration() { return new (std::nothrow) CTestVibration(); }
ICMediaPlayer* CreateMediaPlayer() { return new (std::nothrow) CTestMediaPlayer(); }
