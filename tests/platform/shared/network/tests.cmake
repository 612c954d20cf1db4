# Tests of the network library: message framing and its checksum, the
# library's readers, and both transports against listeners on 127.0.0.1
# made by the test (the socket tests' LoopbackServer).
# The device description reads the graphics target, so the test links the
# binding's graphics factories as a program does.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
sv_test(test_network
  SOURCES
    platform/shared/network/test_network.cpp
    platform/shared/win32/LoopbackServer.cpp
    support/FailingAllocation.cpp
  DEPS sv_network sv_win32_graphics sv_win32 sv_host sv_systems
)
target_include_directories(test_network PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/win32)
