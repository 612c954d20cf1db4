// The program's entry on the host: starts the host layer from the
// environment, runs the platform binding's WinMain and returns its exit code.
#include <algorithm>
#include <cstdio>

#include "HostScript.h"
#include "HostWin32.h"

int main() {
  if (!HostInit(HostConfigFromEnvironment())) {
    std::fprintf(stderr, "host: cannot start\n");
    return 1;
  }
  // A smaller display still runs, but the game's texts and pictures may not
  // fit on it (either way round: a landscape 640x480 is as large).
  const HostConfig& config = HostGetConfig();
  const i32 shorter = std::min(config.screenWidth, config.screenHeight);
  const i32 longer = std::max(config.screenWidth, config.screenHeight);
  if (shorter < kHostDefaultScreenWidth || longer < kHostDefaultScreenHeight) {
    std::fprintf(stderr, "host: the display is %dx%d; the game is made for %dx%d and may not fit on it\n",
                 config.screenWidth, config.screenHeight, kHostDefaultScreenWidth, kHostDefaultScreenHeight);
  }
  WCHAR commandLine[1] = {0};
  const int code = WinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOW);
  HostShutdown();
  return code;
}
