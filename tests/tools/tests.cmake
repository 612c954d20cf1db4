# Tests of build-time tools.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
sv_test(test_bigpack
  SOURCES
    tools/test_bigpack.cpp
  DEPS bigpack_lib sv_win32
)
target_compile_definitions(test_bigpack PRIVATE BIGPACK_EXE="$<TARGET_FILE:bigpack>")
add_dependencies(test_bigpack bigpack)
# The game's generated content, packed through the manifest and opened with
# the engine: every resource as its kind, the texts, the five fonts.
sv_test(test_gamecontent
  SOURCES
    tools/test_gamecontent.cpp
    src/data/DataTestSupport.cpp
    support/TestApp.cpp
  DEPS gamecontent_lib sv_gamedata sv_sprite sv_movie sv_graphics_memory sv_graphics_front sv_graphics_resources
       sv_audio sv_raster sv_win32
       sv_systems bigpack_lib
)
target_include_directories(test_gamecontent PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/data)
if(SV_HAVE_SHADER_RECORDS)
  target_compile_definitions(test_gamecontent PRIVATE SV_SHADER_RECORD_DIR="${SV_SHADER_RECORD_DIR}")
  add_dependencies(test_gamecontent shader_records)
endif()
