# Tests of end-to-end programs.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
# The end-to-end frame program: the program shell with an application that
# draws a picture and a line of text from a bigpack archive through the
# graphics binding and checks the last presented frame (see
# tests/support/frame_app/FrameApp.cpp). The archive is built next to the
# program: frame_app_assets writes the files and the manifest, bigpack packs
# them into strumvale5.big.
set(SV_FRAME_APP_DIR ${CMAKE_CURRENT_BINARY_DIR}/frame_app)
add_executable(frame_app_assets
  support/frame_app/FrameAssets.cpp
  support/frame_app/FrameScene.cpp
  support/ImageFixtures.cpp
)
target_include_directories(frame_app_assets PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(frame_app_assets PRIVATE sv_graphics PNG::PNG ZLIB::ZLIB)
add_custom_command(
  OUTPUT ${SV_FRAME_APP_DIR}/strumvale5.big
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SV_FRAME_APP_DIR}/assets
  COMMAND frame_app_assets ${SV_FRAME_APP_DIR}/assets
  COMMAND bigpack ${SV_FRAME_APP_DIR}/assets/manifest.txt ${SV_FRAME_APP_DIR}/strumvale5.big
  DEPENDS frame_app_assets bigpack
  COMMENT "Packing the frame program's archive"
)
add_custom_target(frame_app_archive DEPENDS ${SV_FRAME_APP_DIR}/strumvale5.big)
add_executable(frame_app
  support/frame_app/FrameApp.cpp
  support/frame_app/FrameScene.cpp
  support/ImageFixtures.cpp
  support/TestApp.cpp
)
set_target_properties(frame_app PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SV_FRAME_APP_DIR})
target_include_directories(frame_app PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(frame_app PRIVATE sv_host_main sv_win32_graphics sv_win32 sv_graphics_resources sv_graphics_front
                      sv_raster sv_audio sv_framework sv_systems PNG::PNG ZLIB::ZLIB)
add_dependencies(frame_app frame_app_archive)
# Headless on a 240 x 320 display, unscaled and with scaled rendering by 3
# (an 80 x 106 target, two rows of border). Every pixel of the last frame
# is compared with the frame the scene description gives on its own; the
# golden CRC-32 values were recorded once from runs that matched it, and
# guard against any change of the presented bytes.
# Each run keeps its single-instance lock in a folder of its own, so that the
# runs (and other programs of the shell) may go on at the same time.
file(MAKE_DIRECTORY ${SV_FRAME_APP_DIR}/run-unscaled ${SV_FRAME_APP_DIR}/run-scaled)
add_test(NAME frame_app.headless COMMAND frame_app)
set_tests_properties(frame_app.headless PROPERTIES
  ENVIRONMENT "STRUMVALE_HOST=headless;STRUMVALE_SCREEN=240x320;XDG_RUNTIME_DIR=${SV_FRAME_APP_DIR}/run-unscaled;FRAME_APP_GOLDEN=0x770fe6f2"
  PASS_REGULAR_EXPRESSION "frame_app: PASS"
  FAIL_REGULAR_EXPRESSION "FAILED;ERROR: LeakSanitizer;ERROR: AddressSanitizer;runtime error"
  TIMEOUT 60)
add_test(NAME frame_app.headless_scaled COMMAND frame_app)
set_tests_properties(frame_app.headless_scaled PROPERTIES
  ENVIRONMENT "STRUMVALE_HOST=headless;STRUMVALE_SCREEN=240x320;XDG_RUNTIME_DIR=${SV_FRAME_APP_DIR}/run-scaled;FRAME_APP_SCALE=3;FRAME_APP_GOLDEN=0x01771208"
  PASS_REGULAR_EXPRESSION "frame_app: PASS"
  FAIL_REGULAR_EXPRESSION "FAILED;ERROR: LeakSanitizer;ERROR: AddressSanitizer;runtime error"
  TIMEOUT 60)
