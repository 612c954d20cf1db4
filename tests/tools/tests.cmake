# Tests of build-time tools.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
sv_test(test_bigpack
  SOURCES
    tools/test_bigpack.cpp
  DEPS bigpack_lib sv_win32
)
target_include_directories(test_bigpack PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_compile_definitions(test_bigpack PRIVATE BIGPACK_EXE="$<TARGET_FILE:bigpack>")
add_dependencies(test_bigpack bigpack)
# The game's generated content, packed through the manifest and opened with
# the engine: every resource as its kind, the texts, the five fonts.
# Lane 3's button is rested by the gameplay's own helper (sv_gameplay); the
# demo song's charts are read by the playthrough tests' own reader.
sv_test(test_gamecontent
  SOURCES
    tools/test_gamecontent.cpp
    src/data/DataTestSupport.cpp
    src/scenes/PlaythroughScript.cpp
    support/TestApp.cpp
  DEPS gamecontent_lib sv_gameplay sv_ui sv_gamedata sv_sprite sv_movie sv_graphics_memory sv_graphics_front sv_graphics_resources
       sv_audio sv_raster sv_win32
       sv_systems bigpack_lib
)
target_include_directories(test_gamecontent PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/data ${CMAKE_CURRENT_SOURCE_DIR}/src/scenes)
if(SV_HAVE_SHADER_RECORDS)
  target_compile_definitions(test_gamecontent PRIVATE SV_SHADER_RECORD_DIR="${SV_SHADER_RECORD_DIR}")
  add_dependencies(test_gamecontent shader_records)
endif()
# The program starts headless on the generated archive and the demo song's
# part files (copied into a data folder of the test's own), presents its
# frames and ends with 0.
set(SV_CONTENT_RUN_DIR ${CMAKE_CURRENT_BINARY_DIR}/gamecontent_run)
add_test(NAME strumvale5.generated_content
  COMMAND sh -c "rm -rf \"$2\" && mkdir -p \"$2\" && cp \"$1/strumvale5.big\" \"$1\"/*.sng \"$2\" && echo 'ticks 40 close' > \"$2/run.script\" && STRUMVALE_SCRIPT=\"$2/run.script\" \"$3\" && test -f \"$2/tick-000020.png\" && echo 'strumvale5 ran on the generated content'"
          strumvale5 $<TARGET_FILE_DIR:strumvale5> ${SV_CONTENT_RUN_DIR} $<TARGET_FILE:strumvale5>)
set_tests_properties(strumvale5.generated_content PROPERTIES
  ENVIRONMENT "STRUMVALE_HOST=headless;XDG_RUNTIME_DIR=${SV_CONTENT_RUN_DIR};STRUMVALE_DATA_DIR=${SV_CONTENT_RUN_DIR};STRUMVALE_CAPTURE_DIR=${SV_CONTENT_RUN_DIR};STRUMVALE_CAPTURE_TICKS=20"
  PASS_REGULAR_EXPRESSION "strumvale5 ran on the generated content"
  FAIL_REGULAR_EXPRESSION "ERROR: LeakSanitizer;ERROR: AddressSanitizer;runtime error"
  TIMEOUT 60)
