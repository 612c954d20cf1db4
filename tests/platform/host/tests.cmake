# Tests of the stand-in platform layer.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
sv_test(test_host
  SOURCES
    platform/host/test_host_messages.cpp
    platform/host/test_host_timers.cpp
    platform/host/test_host_services.cpp
    platform/host/test_host_sdl.cpp
    platform/host/test_host_ddraw.cpp
  DEPS sv_host
)
target_include_directories(test_host PRIVATE ${PROJECT_SOURCE_DIR}/platform/host/src)
find_package(PNG REQUIRED)
target_link_libraries(test_host PRIVATE PkgConfig::SDL2 PNG::PNG)
