# Tests of the application object, the root node and the game program.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
# The root node with stand-in scenes on the test application.
sv_test(test_root_node
  SOURCES
    src/scenes/test_root_node.cpp
    support/TestApp.cpp
  DEPS sv_scenes sv_graphics_memory
)
target_include_directories(test_root_node PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/scenes)
# The application object on the headless host and the memory graphics
# device, over archives written at test time (bigpack_lib).
sv_test(test_game_app
  SOURCES
    src/scenes/test_game_app.cpp
    src/scenes/GameAppTestSupport.cpp
    src/data/DataTestSupport.cpp
    src/data/SongTestSupport.cpp
    support/TestApp.cpp
  DEPS sv_scenes sv_graphics_memory sv_host bigpack_lib
)
target_include_directories(test_game_app PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/scenes ${CMAKE_CURRENT_SOURCE_DIR}/src/data)
# The same without a usable graphics device: its own graphics factories in
# place of the memory device's.
sv_test(test_game_app_no_graphics
  SOURCES
    src/scenes/test_game_app_no_graphics.cpp
    src/scenes/GameAppTestSupport.cpp
    src/data/DataTestSupport.cpp
    src/data/SongTestSupport.cpp
    support/TestApp.cpp
  DEPS sv_scenes sv_host bigpack_lib
)
target_include_directories(test_game_app_no_graphics PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/scenes ${CMAKE_CURRENT_SOURCE_DIR}/src/data)

# The program itself, headless. Its archive is the smallest the game starts
# on (the resource manager's metadata and the three menu sounds), packed by
# bigpack from the manifest beside these tests. Each run keeps its data and
# single-instance lock in a folder of its own.
set(SV_GAME_RUN_DIR ${CMAKE_CURRENT_BINARY_DIR}/strumvale5_run)
add_custom_command(
  OUTPUT ${SV_GAME_RUN_DIR}/game/strumvale5.big ${SV_GAME_RUN_DIR}/small/strumvale5.big
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SV_GAME_RUN_DIR}/game ${SV_GAME_RUN_DIR}/small
  COMMAND bigpack ${CMAKE_CURRENT_SOURCE_DIR}/src/scenes/program/strumvale5.manifest
          ${SV_GAME_RUN_DIR}/game/strumvale5.big
  COMMAND ${CMAKE_COMMAND} -E copy ${SV_GAME_RUN_DIR}/game/strumvale5.big ${SV_GAME_RUN_DIR}/small/strumvale5.big
  DEPENDS bigpack ${CMAKE_CURRENT_SOURCE_DIR}/src/scenes/program/strumvale5.manifest
  COMMENT "Packing the game program's test archive"
)
add_custom_target(strumvale5_test_archive ALL
  DEPENDS ${SV_GAME_RUN_DIR}/game/strumvale5.big ${SV_GAME_RUN_DIR}/small/strumvale5.big)
file(MAKE_DIRECTORY ${SV_GAME_RUN_DIR}/game ${SV_GAME_RUN_DIR}/empty)
# Starts, ticks (the frame of tick 5 is presented and captured), and the End
# key ends the run with 0; without the End key the run would not end.
add_test(NAME strumvale5.headless_end_key
  COMMAND sh -c "rm -f \"$2/tick-000005.png\" && \"$1\" && test -f \"$2/tick-000005.png\" && echo 'strumvale5 ran and exited with 0'"
          strumvale5 $<TARGET_FILE:strumvale5> ${SV_GAME_RUN_DIR}/game)
set_tests_properties(strumvale5.headless_end_key PROPERTIES
  ENVIRONMENT "STRUMVALE_HOST=headless;XDG_RUNTIME_DIR=${SV_GAME_RUN_DIR}/game;STRUMVALE_DATA_DIR=${SV_GAME_RUN_DIR}/game;STRUMVALE_SCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/src/scenes/program/end_key.script;STRUMVALE_CAPTURE_DIR=${SV_GAME_RUN_DIR}/game;STRUMVALE_CAPTURE_TICKS=5"
  PASS_REGULAR_EXPRESSION "strumvale5 ran and exited with 0"
  FAIL_REGULAR_EXPRESSION "ERROR: LeakSanitizer;ERROR: AddressSanitizer;runtime error;the game is made for"
  TIMEOUT 60)
# On a display smaller than the 480 x 640 the game is made for the program
# still runs, and says so once.
add_test(NAME strumvale5.small_display
  COMMAND sh -c "out=$(\"$1\" 2>&1); code=$?; echo \"$out\"; test $code -eq 0 && test $(echo \"$out\" | grep -c 'the game is made for 480x640') -eq 1 && echo 'strumvale5 ran and said it once'"
          strumvale5 $<TARGET_FILE:strumvale5>)
set_tests_properties(strumvale5.small_display PROPERTIES
  ENVIRONMENT "STRUMVALE_HOST=headless;STRUMVALE_SCREEN=240x320;XDG_RUNTIME_DIR=${SV_GAME_RUN_DIR}/small;STRUMVALE_DATA_DIR=${SV_GAME_RUN_DIR}/small;STRUMVALE_SCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/src/scenes/program/end_key.script"
  PASS_REGULAR_EXPRESSION "strumvale5 ran and said it once"
  FAIL_REGULAR_EXPRESSION "ERROR: LeakSanitizer;ERROR: AddressSanitizer;runtime error"
  TIMEOUT 60)
# Without its archive the program ends with 1 at once.
add_test(NAME strumvale5.missing_archive
  COMMAND sh -c "\"$1\"; code=$?; echo \"strumvale5 exited with $code\"; test $code -eq 1"
          strumvale5 $<TARGET_FILE:strumvale5>)
set_tests_properties(strumvale5.missing_archive PROPERTIES
  ENVIRONMENT "STRUMVALE_HOST=headless;XDG_RUNTIME_DIR=${SV_GAME_RUN_DIR}/empty;STRUMVALE_DATA_DIR=${SV_GAME_RUN_DIR}/empty"
  PASS_REGULAR_EXPRESSION "strumvale5 exited with 1"
  FAIL_REGULAR_EXPRESSION "ERROR: LeakSanitizer;ERROR: AddressSanitizer;runtime error"
  TIMEOUT 60)
# The scenes and their screens on the application object over an archive
# written at test time (texts, fonts, menu sprites, layout movies, images,
# sounds and songs).
sv_test(test_scenes
  SOURCES
    src/scenes/SceneFixture.cpp
    src/scenes/GameAppTestSupport.cpp
    src/scenes/test_set_list.cpp
    src/scenes/test_high_scores.cpp
    src/scenes/test_shell.cpp
    src/scenes/test_results_screen.cpp
    src/scenes/test_intro.cpp
    src/scenes/test_achievements.cpp
    src/data/DataTestSupport.cpp
    src/data/SongTestSupport.cpp
    src/vexMovie/MovieWriter.cpp
    platform/shared/graphics/front/FontTestSupport.cpp
    support/ImageFixtures.cpp
    support/TestApp.cpp
  DEPS sv_scenes sv_graphics_memory sv_host bigpack_lib spritedb_lib PNG::PNG ZLIB::ZLIB
)
target_include_directories(test_scenes PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/scenes ${CMAKE_CURRENT_SOURCE_DIR}/src/data ${CMAKE_CURRENT_SOURCE_DIR}/src/vexMovie
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/graphics/front)

# The game's screens and the settings scenes on an archive built at test
# time (texts, three fonts, images, layout movies, a sample sound and the
# sprites of the menus and the progress bar), on the memory graphics device,
# with a media player that records what it is asked and the key mappings of
# the test application.
sv_test(test_game_screens
  SOURCES
    src/scenes/ScreenTestSupport.cpp
    support/ScreenFixtures.cpp
    src/scenes/test_menu_screens.cpp
    src/scenes/test_message_screens.cpp
    src/scenes/test_progress_screen.cpp
    src/scenes/test_image_menu_screen.cpp
    src/scenes/test_options_screen.cpp
    src/scenes/test_settings_scenes.cpp
    src/data/DataTestSupport.cpp
    src/vexMovie/MovieWriter.cpp
    platform/shared/graphics/front/FontTestSupport.cpp
    support/ImageFixtures.cpp
    support/ImageResources.cpp
    support/TestApp.cpp
  DEPS sv_scenes sv_graphics_memory sv_graphics_resources sv_win32 sv_systems bigpack_lib spritedb_lib PNG::PNG
    ZLIB::ZLIB
)
target_include_directories(test_game_screens PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/scenes ${CMAKE_CURRENT_SOURCE_DIR}/src/data
  ${CMAKE_CURRENT_SOURCE_DIR}/src/vexMovie ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/graphics/front)

# The game program as its main() runs it (host from the environment, the
# binding's WinMain, the game's application factory), headless on the
# generated content archive with a script of keys and frame capture
# (program_run_lib, tools/soak), at the default display.
sv_test(test_program_run
  SOURCES
    src/scenes/test_program_run.cpp
  DEPS program_run_lib sv_win32_graphics
)

# The game scene with its game and results screens on the application over
# the game's generated content (gamecontent_lib: archive and demo song part
# files, made at test time), on a fixed clock with scripted key presses, up
# to the demo song played through with the autoplay cheat; and the front
# end's screens over the same content as the player sees them (title bars,
# the menus' up arrow, the appearance pickers' captions, the set list's
# panel, the results' star rating).
sv_test(test_game_scene
  SOURCES
    src/scenes/test_game_scene.cpp
    src/scenes/test_content_screens.cpp
    src/scenes/SceneFixture.cpp
    src/scenes/GameAppTestSupport.cpp
    src/data/DataTestSupport.cpp
    src/data/SongTestSupport.cpp
    src/vexMovie/MovieWriter.cpp
    platform/shared/graphics/front/FontTestSupport.cpp
    support/ImageFixtures.cpp
    support/TestApp.cpp
  DEPS sv_scenes gamecontent_lib sv_graphics_memory sv_host bigpack_lib spritedb_lib PNG::PNG ZLIB::ZLIB
)
target_include_directories(test_game_scene PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/scenes ${CMAKE_CURRENT_SOURCE_DIR}/src/data ${CMAKE_CURRENT_SOURCE_DIR}/src/vexMovie
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/graphics/front)
if(SV_HAVE_SHADER_RECORDS)
  target_compile_definitions(test_game_scene PRIVATE SV_SHADER_RECORD_DIR="${SV_SHADER_RECORD_DIR}")
  add_dependencies(test_game_scene shader_records)
endif()

# The online scenes and screens: the online progress scene, the name editor
# and the registration scene against a game server on 127.0.0.1 (the data
# tests' game server on the socket tests' LoopbackServer), frame by frame on
# the test clock; the leaderboard screen over tables read from replies.
sv_test(test_online_scenes
  SOURCES
    src/scenes/test_net_progress_scene.cpp
    src/scenes/test_registration_scene.cpp
    src/scenes/test_leaderboard_screen.cpp
    src/scenes/OnlineSceneSupport.cpp
    src/scenes/ScreenTestSupport.cpp
    support/ScreenFixtures.cpp
    src/data/GameServerSupport.cpp
    src/data/SongTestSupport.cpp
    src/data/DataTestSupport.cpp
    src/vexMovie/MovieWriter.cpp
    platform/shared/graphics/front/FontTestSupport.cpp
    platform/shared/win32/LoopbackServer.cpp
    support/ImageFixtures.cpp
    support/ImageResources.cpp
    support/TestApp.cpp
  DEPS sv_scenes sv_graphics_memory sv_graphics_resources sv_win32 sv_host sv_systems bigpack_lib spritedb_lib
    PNG::PNG ZLIB::ZLIB
)
target_include_directories(test_online_scenes PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/scenes ${CMAKE_CURRENT_SOURCE_DIR}/src/data
  ${CMAKE_CURRENT_SOURCE_DIR}/src/vexMovie ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/graphics/front
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/win32 ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/network)

# The demo song played through by keys on the program as its main() runs
# it (as test_program_run), without lane keys, and twice for identical
# replays; the key times and the score come from the chart by the test's
# own reading of the notes package.
sv_test(test_playthrough
  SOURCES
    src/scenes/test_playthrough.cpp
  DEPS program_run_lib sv_win32_graphics ZLIB::ZLIB
)
