# Tests of the platform binding: files, the program shell, sockets, the graphics binding.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
sv_test(test_files
  SOURCES
    platform/shared/win32/test_files.cpp
  DEPS sv_win32 bigpack_lib
)
target_include_directories(test_files PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
# The program shell of the platform binding and the device services, run on
# the headless host with a test application; shell_app is the same shell as
# a program (see tests/support/shell_app/ShellApp.cpp).
add_executable(shell_app
  support/shell_app/ShellApp.cpp
  support/ShellTestApp.cpp
  support/TestApp.cpp
)
target_include_directories(shell_app PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(shell_app PRIVATE sv_host_main sv_win32 sv_framework sv_systems)
sv_test(test_applet
  SOURCES
    platform/shared/win32/test_applet.cpp
    platform/shared/win32/test_applet_input.cpp
    platform/shared/win32/test_core.cpp
    platform/shared/win32/AppletFactory.cpp
    support/ShellTestApp.cpp
    support/TestApp.cpp
  DEPS sv_win32 sv_framework sv_host sv_systems
)
target_include_directories(test_applet PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_compile_definitions(test_applet PRIVATE SV_SHELL_APP_PATH="$<TARGET_FILE:shell_app>")
add_dependencies(test_applet shell_app)
# The scripted run: Return becomes an action in the frame step of its tick,
# the End key ends the program after AppExit, with exit code 0 (a pass
# expression makes CTest ignore the exit code, so the shell reports it). Its
# single-instance lock lies in a folder of its own, so that other programs of
# the shell may run at the same time.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/shell_app_run)
add_test(NAME test_applet.shell_app_headless
  COMMAND sh -c "\"$1\" && echo 'shell_app exited with 0'" shell_app $<TARGET_FILE:shell_app>)
set_tests_properties(test_applet.shell_app_headless PROPERTIES
  ENVIRONMENT "STRUMVALE_HOST=headless;XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR}/shell_app_run;STRUMVALE_SCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/support/shell_app/end_key.script"
  PASS_REGULAR_EXPRESSION "tick 1 record 0x67542658 0 0.*tick 3 action 0x2074d009 key 11.*exit requested.*record 0x36754280 0 0.*shell_app exited with 0"
  FAIL_REGULAR_EXPRESSION "ERROR: LeakSanitizer;ERROR: AddressSanitizer;runtime error"
  TIMEOUT 60)
# Sockets: the binding's socket and the host's Winsock calls under it,
# against listeners on 127.0.0.1 that the test makes (LoopbackServer).
sv_test(test_socket
  SOURCES
    platform/shared/win32/test_socket.cpp
    platform/shared/win32/LoopbackServer.cpp
  DEPS sv_win32 sv_host
)
# The graphics binding on the headless host: the platform factories, the
# Windows Mobile graphics front, the DirectDraw device and window surface.
# It links the binding's own graphics factories (sv_win32_graphics), never the
# memory device's.
sv_test(test_graphics_binding
  SOURCES
    platform/shared/win32/test_graphics_binding.cpp
    support/TestApp.cpp
  DEPS sv_win32_graphics sv_win32 sv_graphics_front sv_host sv_systems
)
target_include_directories(test_graphics_binding PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
