// The program's entry on the host: starts the host layer from the
// environment, runs the platform binding's WinMain and returns its exit code.
#include <cstdio>

#include "HostScript.h"
#include "HostWin32.h"

int main() {
  if (!HostInit(HostConfigFromEnvironment())) {
    std::fprintf(stderr, "host: cannot start\n");
    return 1;
  }
  WCHAR commandLine[1] = {0};
  const int code = WinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOW);
  HostShutdown();
  return code;
}
