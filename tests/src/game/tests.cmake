# Tests of the gameplay's logic.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
# The chart from generated tracks (tempo map, grid, phrases, damaged tracks),
# the song clock against a recording media player and against the
# platform's player mixing real tracks on the headless host, judging,
# sustains and lane input, score, streak, star power and mute, star rating
# and achievements over a catalogue, the song data of a song loaded from its
# part files (the song tests' builders), and scripted replays of small
# generated songs. All on a fixed clock: the tests set the ticks and song
# times themselves, or move the host's virtual clock.
sv_test(test_gameplay
  SOURCES
    src/game/test_chart.cpp
    src/game/test_song_clock.cpp
    src/game/test_judging.cpp
    src/game/test_scoring.cpp
    src/game/test_rating.cpp
    src/game/test_song_data.cpp
    src/game/test_replay.cpp
    src/game/GameplayTestSupport.cpp
    src/game/ChartBuilder.cpp
    src/data/SongTestSupport.cpp
    src/data/DataTestSupport.cpp
    support/TestApp.cpp
  DEPS sv_gameplay sv_gamedata sv_audio sv_graphics_memory sv_win32 sv_systems bigpack_lib
)
target_include_directories(test_gameplay PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/game ${CMAKE_CURRENT_SOURCE_DIR}/src/data)
# The game node on the memory graphics device with an archive built at test
# time (sprite data, fonts, texts, sounds) and a song loaded from its part
# files: the phase machine, song loading, the heads-up display, the star
# particles, the highway's layout and drawing, and a scripted replay.
sv_test(test_game_node
  SOURCES
    src/game/test_game_node.cpp
    src/game/test_hud.cpp
    src/game/test_highway.cpp
    src/game/GameNodeTestSupport.cpp
    src/game/GameplayTestSupport.cpp
    src/game/ChartBuilder.cpp
    src/data/SongTestSupport.cpp
    src/data/DataTestSupport.cpp
    platform/shared/graphics/front/FontTestSupport.cpp
    support/ImageFixtures.cpp
    support/TestApp.cpp
  DEPS sv_gameplay sv_ui sv_gamedata sv_sprite sv_audio sv_graphics_memory sv_graphics_resources sv_graphics_front
       sv_win32 sv_systems spritedb_lib bigpack_lib PNG::PNG ZLIB::ZLIB
)
target_include_directories(test_game_node PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/game ${CMAKE_CURRENT_SOURCE_DIR}/src/data
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/graphics/front)
