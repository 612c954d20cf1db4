# Tests of the scene tree. Included from tests/CMakeLists.txt: paths are
# relative to tests/.
# The scene node and the state machine: transitions and their call orders,
# the stack limit, message routing, paint order.
sv_test(test_state_machine
  SOURCES
    src/ui/test_state_machine.cpp
    support/TestApp.cpp
  DEPS sv_ui sv_graphics_memory sv_graphics_front sv_systems
)
target_include_directories(test_state_machine PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
# The resource bank on an archive written by bigpack.
sv_test(test_res_bank
  SOURCES
    src/ui/test_res_bank.cpp
    support/TestApp.cpp
  DEPS sv_ui sv_graphics_memory sv_systems bigpack_lib
)
target_include_directories(test_res_bank PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
# The softkey screen and the widget screen on an archive built at test time
# (fonts, texts, images and layout movies written by the movie tests' writer)
# on the memory graphics device.
sv_test(test_screens
  SOURCES
    src/ui/test_screens.cpp
    src/data/DataTestSupport.cpp
    src/vexMovie/MovieWriter.cpp
    platform/shared/graphics/front/FontTestSupport.cpp
    support/ImageFixtures.cpp
    support/ImageResources.cpp
    support/ScreenFixtures.cpp
    support/TestApp.cpp
  DEPS sv_ui sv_graphics_memory sv_graphics_resources sv_win32 sv_systems bigpack_lib spritedb_lib PNG::PNG ZLIB::ZLIB
)
target_include_directories(test_screens PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/data ${CMAKE_CURRENT_SOURCE_DIR}/src/vexMovie
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/graphics/front)
